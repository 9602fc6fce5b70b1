// A module built for tests only: "test:echo" returns its arguments as a list, "test:ret" returns a
// value of the type its first argument names ("abort" ends the program), "test:count" counts its calls.
#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"

#include <cstdlib>
#include <cstring>

namespace {

// Module state: calls of test:count since load.
int g_count = 0;

// The index is the function code: loading registers each name with it and dispatch switches on it.
// A new name needs a case at its index and a higher bound in both loops of acrxEntryPoint.
const char* const kNames[] = {"test:echo", "test:ret", "test:count"};

// The comparison is case-sensitive, and an unknown kind sets no result.
void ret_kind(const char* kind)
{
    ads_point p = {1.5, 2.5, 3.5};
    ads_name n = {17, 42};
    if (!std::strcmp(kind, "int")) acedRetInt(7);
    else if (!std::strcmp(kind, "long")) acedRetInt(100000);
    else if (!std::strcmp(kind, "real")) acedRetReal(2.25);
    else if (!std::strcmp(kind, "str")) acedRetStr("text \"q\"");
    else if (!std::strcmp(kind, "point")) acedRetPoint(p);
    else if (!std::strcmp(kind, "ename")) acedRetName(n, RTENAME);
    else if (!std::strcmp(kind, "picks")) acedRetName(n, RTPICKS);
    else if (!std::strcmp(kind, "t")) acedRetT();
    else if (!std::strcmp(kind, "nil")) acedRetNil();
    else if (!std::strcmp(kind, "void")) acedRetVoid();
    else if (!std::strcmp(kind, "list")) {
        // Builds (1 "two" (3.0)). The arguments are variadic, so the real must be written 3.0; an
        // int there would be read as a double. The closing 0 ends the list.
        resbuf* l = acutBuildList(RTSHORT, 1, RTSTR, "two", RTLB, RTREAL, 3.0, RTLE, 0);
        acedRetList(l);
        acutRelRb(l);
    } else if (!std::strcmp(kind, "fail")) acdbFail("asked to fail");
    else if (!std::strcmp(kind, "abort")) std::abort();
}

int dispatch()
{
    int code = acedGetFunCode();
    if (code < 0) return 0;
    resbuf* args = acedGetArgs();
    switch (code) {
    case 0:
        if (args) acedRetList(args);
        else acedRetNil();
        break;
    case 1:
        // Without a text as first argument no result is set.
        if (args && args->restype == RTSTR) ret_kind(args->resval.rstring);
        break;
    case 2: acedRetInt(++g_count); break;
    default: acdbFail("Received nonexistent function code."); break;
    }
    // Must come after the switch, because test:echo returns this chain and ret_kind reads its text
    // from it.
    acutRelRb(args);
    return RSRSLT;
}

}  // namespace

extern "C" int acrxEntryPoint(int msg, void* pkt)
{
    switch (msg) {
    case AcRx::kInitAppMsg:
        if (auto* linker = static_cast<AcRxDynamicLinker*>(acrxSysRegistry()->at("DynamicLinker")))
            linker->registerAppMDIAware(pkt);
        acrxUnlockApplication(pkt);
        // Counting restarts when the module is initialised, so the first test:count after that
        // returns 1.
        g_count = 0;
        break;
    case AcRx::kLoadDwgMsg:
        for (int i = 0; i < 3; ++i) acedDefun(kNames[i], i);
        break;
    case AcRx::kUnloadDwgMsg:
        for (int i = 0; i < 3; ++i) acedUndef(kNames[i], i);
        break;
    case AcRx::kInvkSubrMsg: dispatch(); break;
    default: break;
    }
    return AcRx::kRetOK;
}
