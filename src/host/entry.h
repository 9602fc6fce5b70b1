// The module's entry: DLL and MFC extension-module set-up, the ObjectARX message entry, and the
// table of the module's AutoLISP functions with their definition, removal and dispatch.
//
// State:
//   module_instance   the module's instance handle, stored by every DllMain call.
//   extension_module  the one MFC extension-module state; set up at application load, torn
//                     down at application unload (so every drawing load still has it).
#pragma once
#include "cadhost/mfc.h"
#include "cadhost/win32types.h"

extern HINSTANCE module_instance;
extern AFX_EXTENSION_MODULE extension_module;

// One AutoLISP function of the module; its function code is its index in lisp_functions.
struct LispFunction {
    const char* name;
    int (*handler)();
};
constexpr int kLispFunctionCount = 3;
extern const LispFunction lisp_functions[kLispFunctionCount];

BOOL DllMain(HINSTANCE module, DWORD reason, void* reserved);
// attach 1: initialise the extension module (0 when that fails), hand the instance to the
// resource library, link a CDynLinkLibrary; attach 0: tear it down. 1 otherwise.
int init_extension_module(HINSTANCE module, int attach);
// RTNORM, or RTERROR when acedDefun fails.
int define_functions();
int undefine_functions();
// RSRSLT after a handler ran; 0 for a negative or unknown function code.
int dispatch_function();

extern "C" int acrxEntryPoint(int msg, void* appPacket);
