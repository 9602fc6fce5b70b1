// Module loading (dlopen), entry messages, the class registry and companion modules.
#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "module_internal.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

using cadhost::Module;

// Loads modules from shared libraries or takes entry functions directly, and tells each module of
// its life through entry messages. Both routes meet in add_module, which sends kInitAppMsg and,
// with a drawing open, kLoadDwgMsg; unload_module sends the matching messages in reverse. Messages
// go through send_message, which marks the receiver as the current module so that functions it
// defines are recorded as its own. The drawingLoaded flag of each module keeps the drawing
// messages paired, and one LoaderState is shared by everything here.
class DynamicLinker : public AcRxDynamicLinker {
public:
    bool registerAppMDIAware(void*) override
    {
        ++registrations;
        return true;
    }
    bool registerAppNotMDIAware(void*) override
    {
        ++registrations;
        return true;
    }
    int registrations = 0;
};

// Answers to the key "DynamicLinker" alone; another key, or null, gives null. The linker is not
// owned.
class SysRegistry : public AcRxDictionary {
public:
    AcRxObject* at(const char* key) const override
    {
        if (key && std::string(key) == "DynamicLinker") return linker;
        return nullptr;
    }
    DynamicLinker* linker = nullptr;
};

// Loader state: the loaded modules in load order, the module path, whether a drawing is open,
// the class registry with its dynamic linker, and the count of unlock calls.
struct LoaderState {
    // Held by pointer so that a Module keeps its address when the vector grows; the function table
    // and callers keep bare pointers to it.
    std::vector<std::unique_ptr<Module>> modules;
    std::vector<std::string> paths;
    // Starts true, so modules loaded before any drawing call still receive kLoadDwgMsg.
    bool drawingOpen = true;
    DynamicLinker linker;
    SysRegistry registry;
    int unlocks = 0;
    // The registry points into this same object, so a LoaderState must not be copied or moved.
    LoaderState() { registry.linker = &linker; }
};

LoaderState& state()
{
    static LoaderState s;
    return s;
}

bool file_exists(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Accepts both separators: "a\b/c.arx" gives "c.arx". A path that ends in a separator gives an
// empty name.
std::string base_name(const std::string& p)
{
    size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

Module* add_module(std::unique_ptr<Module> m)
{
    Module* raw = m.get();
    // Listed before the first message, so a handler that looks for its own module during
    // kInitAppMsg finds it.
    state().modules.push_back(std::move(m));
    cadhost::send_message(raw, AcRx::kInitAppMsg);
    if (state().drawingOpen) {
        cadhost::send_message(raw, AcRx::kLoadDwgMsg);
        raw->drawingLoaded = true;
    }
    return raw;
}

// Tries the name as given, then only its last part in each folder, in the order added: "sub/x.arx"
// with the folder "lib" tries "lib/x.arx". An empty string means not found.
std::string find_on_path(const std::string& file)
{
    if (file_exists(file)) return file;
    std::string base = base_name(file);
    for (const std::string& dir : state().paths) {
        std::string p = dir + "/" + base;
        if (file_exists(p)) return p;
    }
    return "";
}

// Folders are ignored, so two files of the same name in different folders count as one module.
Module* find_loaded(const std::string& file)
{
    std::string base = base_name(file);
    for (auto& m : state().modules)
        if (base_name(m->name) == base) return m.get();
    return nullptr;
}

}  // namespace

namespace cadhost {

int send_message(Module* module, int msg)
{
    if (!module || !module->entry) return AcRx::kRetError;
    // Messages nest when a handler invokes a function of another module, so the outer module has
    // to be put back afterwards.
    Module* previous = current_module();
    set_current_module(module);
    int rc = module->entry(msg, module);
    set_current_module(previous);
    return rc;
}

Module* load_module(const std::string& path, std::string* error)
{
    if (!file_exists(path)) {
        if (error) *error = "module file not found: " + path;
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here instead of in a later call. RTLD_LOCAL keeps the
    // symbols of one module from being used to resolve those of another.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read once into a variable, because dlerror clears its message when it is read.
        const char* why = dlerror();
        if (error) *error = "cannot load module " + path + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    void* sym = dlsym(handle, "acrxEntryPoint");
    if (!sym) {
        dlclose(handle);
        if (error) *error = "module " + path + " has no entry point acrxEntryPoint";
        return nullptr;
    }
    auto m = std::make_unique<Module>();
    m->name = base_name(path);
    m->path = path;
    m->handle = handle;
    m->entry = reinterpret_cast<ArxEntryFn>(sym);
    return add_module(std::move(m));
}

Module* attach_module(const std::string& name, ArxEntryFn entry)
{
    if (!entry) return nullptr;
    auto m = std::make_unique<Module>();
    m->name = name;
    m->entry = entry;
    return add_module(std::move(m));
}

void unload_module(Module* module)
{
    auto& mods = state().modules;
    auto it = std::find_if(mods.begin(), mods.end(), [&](auto& p) { return p.get() == module; });
    // A pointer that is not in the list is ignored, so it is compared here before it is ever
    // dereferenced.
    if (it == mods.end()) return;
    if (module->drawingLoaded) {
        send_message(module, AcRx::kUnloadDwgMsg);
        module->drawingLoaded = false;
    }
    send_message(module, AcRx::kUnloadAppMsg);
    // Comes after the last message, so functions defined during unloading are removed too, and
    // before the Module that they point to is destroyed.
    forget_module_functions(module);
    // Saved because erase destroys the Module. The library is closed last, when none of its code
    // has to run for this module again.
    void* handle = module->handle;
    mods.erase(it);
    if (handle) dlclose(handle);
}

// Goes from the newest module to the oldest, so a module leaves before those that were loaded
// ahead of it.
void unload_all_modules()
{
    while (!state().modules.empty()) unload_module(state().modules.back().get());
}

void open_drawing_in_modules()
{
    state().drawingOpen = true;
    for (auto& m : state().modules) {
        if (m->drawingLoaded) continue;
        send_message(m.get(), AcRx::kLoadDwgMsg);
        m->drawingLoaded = true;
    }
}

void close_drawing_in_modules()
{
    for (auto& m : state().modules) {
        if (!m->drawingLoaded) continue;
        send_message(m.get(), AcRx::kUnloadDwgMsg);
        m->drawingLoaded = false;
    }
    // Cleared after the messages, so drawing_open still says true while modules handle
    // kUnloadDwgMsg.
    state().drawingOpen = false;
}

bool drawing_open() { return state().drawingOpen; }

const std::string& module_name(const Module* module) { return module->name; }

std::vector<Module*> loaded_modules()
{
    std::vector<Module*> out;
    for (auto& m : state().modules) out.push_back(m.get());
    return out;
}

void add_module_path(const std::string& folder)
{
    if (std::find(state().paths.begin(), state().paths.end(), folder) == state().paths.end())
        state().paths.push_back(folder);
}

int dynamic_linker_registrations() { return state().linker.registrations; }
int unlock_calls() { return state().unlocks; }

}  // namespace cadhost

AcRxDictionary* acrxSysRegistry() { return &state().registry; }

bool acrxUnlockApplication(void*)
{
    ++state().unlocks;
    return true;
}

// A module that is already loaded counts as success and gets no second kInitAppMsg.
int acedArxLoad(const char* file)
{
    if (!file || !*file) return RTERROR;
    if (find_loaded(file)) return RTNORM;
    std::string path = find_on_path(file);
    if (path.empty()) {
        acutPrintf("\nUnable to load %s: file not found.", file);
        return RTERROR;
    }
    std::string error;
    if (!cadhost::load_module(path, &error)) {
        acutPrintf("\n%s", error.c_str());
        return RTERROR;
    }
    return RTNORM;
}

int acedArxUnload(const char* file)
{
    if (!file) return RTERROR;
    Module* m = find_loaded(file);
    if (!m) return RTERROR;
    cadhost::unload_module(m);
    return RTNORM;
}

struct resbuf* acedArxLoaded()
{
    resbuf* head = nullptr;
    resbuf** tail = &head;
    for (auto& m : state().modules) {
        *tail = acutBuildList(RTSTR, m->name.c_str(), 0);
        tail = &(*tail)->rbnext;
    }
    return head;
}
