// Module loading: entry-point messages, the class registry and companion modules.
#pragma once
#include "cadhost/adscodes.h"
#include <string>
#include <vector>

// Messages sent to a module's entry point.
namespace AcRx {
enum AppMsgCode {
    kInitAppMsg = 1,    // application load
    kUnloadAppMsg = 2,  // application unload
    kLoadDwgMsg = 3,    // drawing load
    kUnloadDwgMsg = 4,  // drawing unload
    kInvkSubrMsg = 5    // function invocation
};
enum AppRetCode { kRetOK = 0, kRetError = 3 };
}  // namespace AcRx

// Every module exports this entry.
extern "C" int acrxEntryPoint(int msg, void* appPacket);
typedef int (*ArxEntryFn)(int msg, void* appPacket);

class AcRxObject {
public:
    virtual ~AcRxObject() = default;
};

class AcRxDictionary : public AcRxObject {
public:
    // The object registered under the key, or nullptr.
    virtual AcRxObject* at(const char* key) const = 0;
};

class AcRxDynamicLinker : public AcRxObject {
public:
    // Registers the application of the packet as able to serve many drawings.
    virtual bool registerAppMDIAware(void* appPacket) = 0;
    virtual bool registerAppNotMDIAware(void* appPacket) = 0;
};

AcRxDictionary* acrxSysRegistry();
bool acrxUnlockApplication(void* appPacket);

// Companion modules, found by file name on the host's module path. RTNORM or RTERROR.
int acedArxLoad(const char* file);
int acedArxUnload(const char* file);
// The loaded modules' file names as a chain of RTSTR (owned copy; nullptr when none).
struct resbuf* acedArxLoaded();

namespace cadhost {

struct Module;

// Loads a module file (dlopen), sends application load and, while a drawing is open, drawing
// load. nullptr with a message in *error when the file is missing or has no entry point.
Module* load_module(const std::string& path, std::string* error);
// Registers a module linked into the process (tests) with its entry function, then as above.
Module* attach_module(const std::string& name, ArxEntryFn entry);
// Sends drawing unload (while a drawing is open) and application unload, removes its functions.
void unload_module(Module* module);
void unload_all_modules();
// Sends a message to a module as the current module.
int send_message(Module* module, int msg);
// Sends drawing load / drawing unload to every loaded module.
void open_drawing_in_modules();
void close_drawing_in_modules();
bool drawing_open();

const std::string& module_name(const Module* module);
std::vector<Module*> loaded_modules();
// Folders searched by acedArxLoad after the name as given.
void add_module_path(const std::string& folder);

// What the dynamic linker and the unlock call were given (tests).
int dynamic_linker_registrations();
int unlock_calls();

}  // namespace cadhost
