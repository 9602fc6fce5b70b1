// The record of the calls the companion stand-ins received, and the failure switch.
//
// State:
//   call record (g_calls)  one text per call, in order; appended by every stand-in, emptied by
//                          (vx:companion_log "clear").
#include "companions.h"

#include "cadhost/adscodes.h"
#include "cadhost/lisp.h"

#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Keeps a readable trace of companion calls and hands it back to AutoLISP. record_companion_call
// turns the argument chain into one string through value_text and appends it to this list, which
// companion_log later returns or empties. The list lives outside any drawing, so calls made in
// different drawings end up in one sequence. companion_should_fail leaves the list alone and reads
// its switch from AutoLISP anew on each call.
std::vector<std::string> g_calls;

// Renders a single node and never follows rbnext; a nested list therefore appears as separate "("
// and ")" tokens among its values.
std::string value_text(const resbuf* rb)
{
    char number[96];
    switch (rb->restype) {
    case RTSTR: return std::string("\"") + (rb->resval.rstring ? rb->resval.rstring : "") + "\"";
    case RTSHORT: return std::to_string(rb->resval.rint);
    case RTLONG: return std::to_string(rb->resval.rlong);
    case RTREAL:
    case RTANG:
        // %g keeps six significant digits, so 1234567.0 is recorded as 1.23457e+06.
        std::snprintf(number, sizeof number, "%g", rb->resval.rreal);
        return number;
    case RTPOINT:
        std::snprintf(number, sizeof number, "(%g %g)", rb->resval.rpoint[0], rb->resval.rpoint[1]);
        return number;
    case RT3DPOINT:
        std::snprintf(number, sizeof number, "(%g %g %g)", rb->resval.rpoint[0], rb->resval.rpoint[1],
                      rb->resval.rpoint[2]);
        return number;
    case RTENAME: return "<Entity>";
    case RTPICKS: return "<Selection set>";
    case RTLB: return "(";
    case RTLE: return ")";
    case RTNIL: return "nil";
    case RTT: return "T";
    default: return "?";
    }
}

}  // namespace

void record_companion_call(const char* function, const resbuf* args)
{
    std::string text = std::string("(") + function;
    // A null chain adds nothing and leaves "(name)"; a string a followed by the short 5 gives
    // (name "a" 5).
    for (const resbuf* rb = args; rb; rb = rb->rbnext) text += " " + value_text(rb);
    g_calls.push_back(text + ")");
}

bool companion_should_fail(const char* function)
{
    resbuf* value = nullptr;
    acedGetSym("vx:companion_fail", &value);
    // The type is tested before the string is read because resval is a union.
    const bool fail = value && value->restype == RTSTR && value->resval.rstring &&
                      strcasecmp(value->resval.rstring, function) == 0;
    acutRelRb(value);
    return fail;
}

int companion_log()
{
    resbuf* args = acedGetArgs();
    // Only the first argument is examined; anything but "clear" falls through to reading the
    // record.
    if (args && args->restype == RTSTR && args->resval.rstring && strcasecmp(args->resval.rstring, "clear") == 0) {
        g_calls.clear();
        acedRetNil();
    } else if (g_calls.empty()) {
        acedRetNil();
    } else {
        resbuf* head = nullptr;
        resbuf* tail = nullptr;
        for (const std::string& call : g_calls) {
            resbuf* rb = acutBuildList(RTSTR, call.c_str(), 0);
            if (!head) head = rb;
            else tail->rbnext = rb;
            tail = rb;
        }
        acedRetList(head);
        acutRelRb(head);
    }
    acutRelRb(args);
    return RSRSLT;
}
