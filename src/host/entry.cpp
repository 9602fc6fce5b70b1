// The module's entry point and the dispatch of its AutoLISP functions.
#include "cadhost/arx.h"
#include "cadhost/lisp.h"

namespace {

const char* const lisp_function_names[] = {"vx:tarnex", "vx:lookup_tqx", "vx:tnx_inspector"};
constexpr int kFunctionCount = 3;

int define_functions()
{
    for (int i = 0; i < kFunctionCount; ++i)
        if (acedDefun(lisp_function_names[i], i) == 0) return RTERROR;
    return RTNORM;
}

int undefine_functions()
{
    for (int i = 0; i < kFunctionCount; ++i) acedUndef(lisp_function_names[i], i);
    return RTNORM;
}

int dispatch_function()
{
    int code = acedGetFunCode();
    if (code < 0) return 0;
    if (code >= kFunctionCount) {
        acdbFail("Received nonexistent function code.");
        return 0;
    }
    return RSRSLT;
}

}  // namespace

extern "C" int acrxEntryPoint(int msg, void* appPacket)
{
    switch (msg) {
    case AcRx::kInitAppMsg:
        if (auto* linker = static_cast<AcRxDynamicLinker*>(acrxSysRegistry()->at("DynamicLinker")))
            linker->registerAppMDIAware(appPacket);
        acrxUnlockApplication(appPacket);
        break;
    case AcRx::kLoadDwgMsg: define_functions(); break;
    case AcRx::kUnloadDwgMsg:
        acrxUnlockApplication(appPacket);
        undefine_functions();
        break;
    case AcRx::kInvkSubrMsg: dispatch_function(); break;
    default: break;
    }
    return 0;
}
