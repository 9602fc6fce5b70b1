// Shared between the function registry and the module loader (not part of the host interface).
#pragma once
#include "cadhost/arx.h"

namespace cadhost {

struct Module {
    std::string name;       // file name as loaded, or the attach name
    std::string path;
    void* handle = nullptr; // dlopen handle, null for attached modules
    ArxEntryFn entry = nullptr;
    bool drawingLoaded = false;
};

// The module being sent a message now (null outside messages).
Module* current_module();
void set_current_module(Module* m);
// Removes every function the module defined.
void forget_module_functions(const Module* m);

}  // namespace cadhost
