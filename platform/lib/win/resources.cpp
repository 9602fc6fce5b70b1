// Resource libraries and MFC's current resource module.
//
// A resource library of the host is a text file; each line "bitmap ID WIDTH HEIGHT" holds a
// bitmap of that size (light grey), "icon ID" an icon, "dialog ID" an empty dialog template;
// other lines are ignored. A shared object is a code library: loaded with dlopen, its exports found
// with GetProcAddress.
//
// State:
//   libraries       the libraries loaded with LoadLibraryA and not yet freed
//   resourceHandle  MFC's current resource module (the host's own instance at first)
#include "window_internal.h"

#include <dlfcn.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

struct Library {
    std::string path;
    std::map<int, SIZE> bitmaps;
    std::set<int> icons;
    std::set<int> dialogs;
    void* code = nullptr;  // dlopen handle of a code library, else null
};

std::set<Library*> libraries;

Library* acad_resources()
{
    static Library own{"acad resources", {}, {}, {}};
    return &own;
}

HINSTANCE resourceHandle = nullptr;

Library* library_of(HINSTANCE h)
{
    Library* l = reinterpret_cast<Library*>(h);
    if (l == acad_resources() || libraries.count(l)) return l;
    return nullptr;
}

}  // namespace

HMODULE LoadLibraryA(const char* path)
{
    std::ifstream in(path ? path : "");
    if (!in) return nullptr;
    auto lib = std::make_unique<Library>();
    lib->path = path;
    char magic[4] = {};
    if (in.read(magic, 4) && std::string(magic, 4) == "\x7f" "ELF") {
        lib->code = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!lib->code) return nullptr;
        Library* l = lib.release();
        libraries.insert(l);
        return reinterpret_cast<HMODULE>(l);
    }
    in.clear();
    in.seekg(0);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        int id = 0;
        words >> kind >> id;
        if (kind == "bitmap") {
            SIZE s{16, 16};
            words >> s.cx >> s.cy;
            if (s.cx > 0 && s.cy > 0 && s.cx <= 4096 && s.cy <= 4096) lib->bitmaps[id] = s;
        } else if (kind == "icon") {
            lib->icons.insert(id);
        } else if (kind == "dialog") {
            lib->dialogs.insert(id);
        }
    }
    Library* l = lib.release();
    libraries.insert(l);
    return reinterpret_cast<HMODULE>(l);
}

BOOL FreeLibrary(HMODULE module)
{
    Library* l = reinterpret_cast<Library*>(module);
    if (!libraries.count(l)) return FALSE;
    libraries.erase(l);
    if (resourceHandle == module) resourceHandle = nullptr;
    if (l->code) dlclose(l->code);
    delete l;
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    Library* l = reinterpret_cast<Library*>(module);
    if (!libraries.count(l) || !l->code || !name) return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(l->code, name));
}

HBITMAP LoadBitmapA(HINSTANCE module, int id)
{
    Library* l = library_of(module);
    if (!l) return nullptr;
    auto it = l->bitmaps.find(id);
    if (it == l->bitmaps.end()) return nullptr;
    HBITMAP b = CreateCompatibleBitmap(nullptr, it->second.cx, it->second.cy);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(b));
    RECT r{0, 0, it->second.cx, it->second.cy};
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(dc, &r, grey);
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(grey));
    DeleteDC(dc);
    return b;
}

HICON LoadIconA(HINSTANCE module, int id)
{
    Library* l = library_of(module);
    if (!l || !l->icons.count(id)) return nullptr;
    return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x10000 + id));
}

HINSTANCE acedGetAcadResourceInstance() { return reinterpret_cast<HINSTANCE>(acad_resources()); }

HINSTANCE AfxGetResourceHandle() { return resourceHandle ? resourceHandle : acedGetAcadResourceInstance(); }
void AfxSetResourceHandle(HINSTANCE module) { resourceHandle = module; }

namespace cadhost {
int loaded_libraries() { return static_cast<int>(libraries.size()); }
}  // namespace cadhost

namespace cadhost {

bool holds_dialog_template(HINSTANCE module, int id)
{
    Library* l = library_of(module);
    return l && l->dialogs.count(id);
}

}  // namespace cadhost
