// Stand-in of "vx:cogoutil", the family's coordinate-geometry utility. It fixes nothing: it records
// each call in the companions' call record, on the command line ("vx:cogoutil called: <user
// folder> <option> <range>") and in the AutoLISP variable "cogoutil_calls" (the number of calls),
// and answers T; it fails when "vx:companion_fail" names it.
#include "companions.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"

#include <string>

namespace {

std::string text_of(const resbuf* rb)
{
    if (!rb) return "<none>";
    switch (rb->restype) {
    case RTSTR: return rb->resval.rstring ? rb->resval.rstring : "";
    case RTSHORT: return std::to_string(rb->resval.rint);
    case RTLONG: return std::to_string(rb->resval.rlong);
    default: return "<?>";
    }
}

void count_call()
{
    long calls = 0;
    resbuf* value = nullptr;
    if (acedGetSym("cogoutil_calls", &value) == RTNORM && value) {
        if (value->restype == RTSHORT) calls = value->resval.rint;
        else if (value->restype == RTLONG) calls = value->resval.rlong;
    }
    acutRelRb(value);
    resbuf* next = acutBuildList(RTLONG, calls + 1, 0);
    acedPutSym("cogoutil_calls", next);
    acutRelRb(next);
}

}  // namespace

int cogoutil()
{
    resbuf* args = acedGetArgs();
    record_companion_call("vx:cogoutil", args);
    if (companion_should_fail("vx:cogoutil")) {
        acutRelRb(args);
        acdbFail("companion stand-in told to fail");
        return RSERR;
    }
    const resbuf* folder = args;
    const resbuf* option = folder ? folder->rbnext : nullptr;
    const resbuf* range = option ? option->rbnext : nullptr;
    acutPrintf("\nvx:cogoutil called: %s %s %s", text_of(folder).c_str(), text_of(option).c_str(),
               text_of(range).c_str());
    acutRelRb(args);
    count_call();
    acedRetT();
    return RSRSLT;
}
