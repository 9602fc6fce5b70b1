// The module's entry point and the dispatch of its AutoLISP functions.
#include "host/entry.h"

#include "engine/tarnex.h"
#include "host/pending.h"

#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"

#include <dlfcn.h>

// Two paths of control meet here. Loading and unloading the shared object run DllMain, which
// stores the module's handle; the host's messages enter through acrxEntryPoint and are sorted by
// handle_message. The handle must be stored before the application-load message, because the
// extension module is set up with it. Functions are defined and removed per drawing, while the
// extension module lasts from application load to unload. A function's table index is its code in
// definition, removal and dispatch alike.
HINSTANCE module_instance = nullptr;
AFX_EXTENSION_MODULE extension_module = {FALSE, nullptr, nullptr};

const LispFunction lisp_functions[kLispFunctionCount] = {
    {"vx:tarnex", tarnex},
    {"vx:lookup_tqx", lookup_tqx},
    {"vx:tnx_inspector", tnx_inspector},
};

namespace {

// The loader calls DllMain on Windows; here the shared object's constructor and destructor do,
// with its load address as the instance handle.
HINSTANCE own_instance()
{
    Dl_info info{};
    // Looking up an address inside this module yields the shared object that contains it; a failed
    // lookup gives a null handle.
    if (dladdr(reinterpret_cast<void*>(&DllMain), &info) == 0) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

__attribute__((constructor)) void module_attach() { DllMain(own_instance(), DLL_PROCESS_ATTACH, nullptr); }

__attribute__((destructor)) void module_detach() { DllMain(module_instance, DLL_PROCESS_DETACH, nullptr); }

void application_load(void* appPacket)
{
    AcRxObject* entry = acrxSysRegistry()->at("DynamicLinker");
    // The cast gives null for an absent entry or one of another class; registration is then
    // skipped and the load goes on.
    if (auto* linker = dynamic_cast<AcRxDynamicLinker*>(entry)) linker->registerAppMDIAware(appPacket);
    acrxUnlockApplication(appPacket);
    init_extension_module(module_instance, 1);
}

int handle_message(int msg, void* appPacket)
{
    switch (msg) {
    case AcRx::kInitAppMsg: application_load(appPacket); break;
    case AcRx::kUnloadAppMsg: init_extension_module(module_instance, 0); break;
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

}  // namespace

BOOL DllMain(HINSTANCE module, DWORD, void*)
{
    module_instance = module;
    return TRUE;
}

int init_extension_module(HINSTANCE module, int attach)
{
    if (attach == 1) {
        // A failure leaves before the resource library gets the instance and before anything is
        // linked.
        if (!AfxInitExtensionModule(extension_module, module)) return 0;
        SetDialogLibraryInstance(module);
        new CDynLinkLibrary(extension_module);  // owned by the extension module's state
    } else if (attach == 0) {
        AfxTermExtensionModule(extension_module);
    }
    return 1;
}

int define_functions()
{
    // Stops at the first failure; functions defined before it stay defined.
    for (int i = 0; i < kLispFunctionCount; ++i)
        if (acedDefun(lisp_functions[i].name, i) == 0) return RTERROR;
    return RTNORM;
}

int undefine_functions()
{
    for (int i = 0; i < kLispFunctionCount; ++i) acedUndef(lisp_functions[i].name, i);
    return RTNORM;
}

int dispatch_function()
{
    int code = acedGetFunCode();
    if (code < 0) return 0;
    if (code >= kLispFunctionCount) {
        acdbFail("Received nonexistent function code.");
        return 0;
    }
    // Both bounds were tested above, so the index is 0 to 2 here. The handler's own result is
    // dropped.
    lisp_functions[code].handler();
    return RSRSLT;
}

extern "C" __attribute__((visibility("default"))) int acrxEntryPoint(int msg, void* appPacket)
{
    try {
        return handle_message(msg, appPacket);
    } catch (...) {
        return 0;  // nothing may reach the host
    }
}
