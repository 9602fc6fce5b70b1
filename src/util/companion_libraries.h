// Companion libraries of the family: ARX modules that define further AutoLISP functions, loaded by
// stem from the program folder, and the settings library "DuRerevede.dll" bound at run time.
//
// The settings library is loaded by its full path in the program folder (the "lspdir$" folder), never
// by its bare name through a search order. It is looked for again at every call while it is not
// usable, so a library installed later is taken up at the next call; once the module-wide instance
// is destroyed at unload it is never used again.
#pragma once
#include "cadhost/win32types.h"

#include <string>

// Companion ARX modules by stem ("cogoutil"): loaded from the "lspdir$" folder with the release
// suffix of "moltver" (1 when loaded, already or now), and unloaded (1 when not loaded afterwards).
int arx_load(const char* module);
int arx_unload(const char* module);

constexpr char kSettingsLibraryName[] = "DuRerevede.dll";

class SettingsLibrary {
public:
    using InitFn = int (*)();
    using OpenFn = int (*)(const char*, const char*, const char*);
    using StoreCharFn = int (*)(const char*, const char*);
    using StoreDoubleFn = int (*)(const char*, double);
    using StoreLongFn = int (*)(const char*, long);
    using ReadCharFn = int (*)(const char*, char*, int);
    using ReadDoubleFn = int (*)(const char*, double*);
    using ReadLongFn = int (*)(const char*, long*);
    using CategoryFn = int (*)(const char*);
    using CommitFn = int (*)();
    using LoadFn = int (*)(const char*);
    using UnLoadFn = int (*)();

    SettingsLibrary() = default;
    ~SettingsLibrary();
    SettingsLibrary(const SettingsLibrary&) = delete;
    SettingsLibrary& operator=(const SettingsLibrary&) = delete;

    // 0 after shut-down; otherwise binds the library and answers whether all twelve entry points
    // were found.
    int IsUsable();
    // Frees the library (the instance stays usable for a new binding).
    void Release();

    InitFn InitIni = nullptr;
    OpenFn OpenIni = nullptr;
    StoreCharFn StoreIniChar = nullptr;
    StoreDoubleFn StoreIniDouble = nullptr;
    StoreLongFn StoreIniLong = nullptr;
    ReadCharFn ReadIniChar = nullptr;
    ReadDoubleFn ReadIniDouble = nullptr;
    ReadLongFn ReadIniLong = nullptr;
    CategoryFn CategoryStorageIni = nullptr;
    CommitFn CommitIni = nullptr;
    LoadFn LoadIni = nullptr;
    UnLoadFn UnLoadIni = nullptr;
    HMODULE module = nullptr;
    int usable = 0;

private:
    void Bind();
};

extern SettingsLibrary settings_library;
extern int settingsShutDown;

// The library's full path: the program folder and kSettingsLibraryName; empty when the folder is
// unset or the path too long.
std::string settings_library_path();

// Wrappers: 0 without calling anything when the library is not usable.
int settings_open_ini(const char* a, const char* b, const char* iniPath);
int settings_store_ini_char(const char* key, const char* text);
int settings_store_ini_long(const char* key, long value);
int settings_commit_ini();
