// Companion ARX modules and the settings library.
//
// State:
//   settings_library  the one SettingsLibrary; built at load, destroyed at unload
//   settingsShutDown  0 from load, 1 once settings_library has been destroyed
#include "util/companion_libraries.h"

#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"

#include "cadhost/arx.h"
#include "cadhost/windows.h"

// A plain int has no destructor, so it can still be read after settings_library is gone.
int settingsShutDown = 0;
SettingsLibrary settings_library;

namespace {

// The file name of a companion module: the stem with the release suffix.
std::string companion_file(const char* module)
{
    char name[kPathSize];
    bounded_copy(name, module ? module : "");
    arx_version_suffix(name, sizeof name);
    return name;
}

std::string program_folder()
{
    char folder[kPathSize];
    if (!get_lisp_str(folder, sizeof folder, "lspdir$")) return "";
    return folder;
}

// A null module clears the pointer, so no address from a freed library survives a new binding.
template <typename Fn>
void bind_entry(HMODULE module, const char* name, Fn* out)
{
    *out = module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

}  // namespace

int arx_load(const char* module)
{
    // The loaded check goes by file name alone, while loading uses the folder as well.
    if (arx_is_loaded(companion_file(module).c_str())) return 1;
    return acedArxLoad((program_folder() + companion_file(module)).c_str()) == RTNORM ? 1 : 0;
}

int arx_unload(const char* module)
{
    if (!arx_is_loaded(companion_file(module).c_str())) return 1;
    return acedArxUnload((program_folder() + companion_file(module)).c_str()) == RTNORM ? 1 : 0;
}

std::string settings_library_path()
{
    const std::string folder = program_folder();
    if (folder.empty()) return "";
    std::string path = folder;
    // The separator is added only when missing: "C:/app" and "C:/app/" both give "C:/app/" plus
    // the library name.
    if (path.back() != '/' && path.back() != '\\') path += '/';
    path += kSettingsLibraryName;
    // Strictly less leaves room for the terminating zero in a buffer of kPathSize.
    return path.size() < static_cast<size_t>(kPathSize) ? path : "";
}

SettingsLibrary::~SettingsLibrary()
{
    Release();
    settingsShutDown = 1;
}

// The entry pointers keep their old addresses until the next Bind, so they may be called only
// after IsUsable has returned nonzero.
void SettingsLibrary::Release()
{
    if (module) FreeLibrary(module);
    module = nullptr;
    usable = 0;
}

// Loads only while no module is held, but looks up the entries on each call. A library that lacks
// an entry therefore stays loaded and unusable until Release.
void SettingsLibrary::Bind()
{
    if (!module) {
        const std::string path = settings_library_path();
        if (!path.empty()) module = LoadLibraryA(native_path(path.c_str()).c_str());
    }
    bind_entry(module, "InitIni", &InitIni);
    bind_entry(module, "OpenIni", &OpenIni);
    bind_entry(module, "StoreIniChar", &StoreIniChar);
    bind_entry(module, "StoreIniDouble", &StoreIniDouble);
    bind_entry(module, "StoreIniLong", &StoreIniLong);
    bind_entry(module, "ReadIniChar", &ReadIniChar);
    bind_entry(module, "ReadIniDouble", &ReadIniDouble);
    bind_entry(module, "ReadIniLong", &ReadIniLong);
    bind_entry(module, "CategoryStorageIni", &CategoryStorageIni);
    bind_entry(module, "CommitIni", &CommitIni);
    bind_entry(module, "LoadIni", &LoadIni);
    bind_entry(module, "UnLoadIni", &UnLoadIni);
    // All or nothing: one missing entry makes the whole library unusable, so callers need no check
    // per function.
    usable = InitIni && OpenIni && StoreIniChar && StoreIniDouble && StoreIniLong && ReadIniChar && ReadIniDouble &&
             ReadIniLong && CategoryStorageIni && CommitIni && LoadIni && UnLoadIni;
}

int SettingsLibrary::IsUsable()
{
    // Must come before Bind, which would otherwise load the library again after the instance was
    // destroyed, with nothing left to free it.
    if (settingsShutDown) return 0;
    Bind();
    return usable;
}

int settings_open_ini(const char* a, const char* b, const char* iniPath)
{
    if (!settings_library.IsUsable()) return 0;
    // The converted path is a temporary that lives until the call returns. A null iniPath is
    // passed on as null.
    return settings_library.OpenIni(a, b, iniPath ? native_path(iniPath).c_str() : nullptr);
}

int settings_store_ini_char(const char* key, const char* text)
{
    if (!settings_library.IsUsable()) return 0;
    return settings_library.StoreIniChar(key, text);
}

int settings_store_ini_long(const char* key, long value)
{
    if (!settings_library.IsUsable()) return 0;
    return settings_library.StoreIniLong(key, value);
}

// A 0 can mean either that the library is unusable or that CommitIni itself returned 0; callers
// cannot tell which.
int settings_commit_ini()
{
    if (!settings_library.IsUsable()) return 0;
    return settings_library.CommitIni();
}
