// Resource libraries and MFC's current resource module.
//
// A resource library of the host is a text file; each line "bitmap ID WIDTH HEIGHT" holds a
// bitmap of that size (light grey), "bitmap ID WIDTH HEIGHT linetype NAME PATTERN [LABEL]" the
// picture of a linetype (white, NAME at the top, a line through the middle after PATTERN: dashes
// > 0, gaps < 0, dots 0, as in a .lin file, one unit 24 pixels, with LABEL written in the gaps),
// "icon ID" an icon, "dialog ID" an empty dialog template; other lines are ignored. A shared object is a code library: loaded with dlopen, its exports found
// with GetProcAddress.
//
// State:
//   libraries       the libraries loaded with LoadLibraryA and not yet freed
//   resourceHandle  MFC's current resource module (the host's own instance at first)
#include "cadhost/painter.h"
#include "window_internal.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

// The picture of a linetype bitmap.
struct LinetypePicture {
    std::string name;
    std::vector<double> pattern;  // dash > 0, gap < 0, dot 0
    std::string label;
};

struct Library {
    std::string path;
    std::map<int, SIZE> bitmaps;
    std::map<int, LinetypePicture> linetypes;
    std::set<int> icons;
    std::set<int> dialogs;
    void* code = nullptr;  // dlopen handle of a code library, else null
};

std::set<Library*> libraries;

Library* acad_resources()
{
    static Library own{"acad resources", {}, {}, {}, {}};
    return &own;
}

HINSTANCE resourceHandle = nullptr;

constexpr int kPixelsPerUnit = 24;
constexpr int kMaxPatternItems = 12;

bool read_linetype_picture(std::istringstream& words, LinetypePicture& out)
{
    std::string kind, pattern;
    if (!(words >> kind) || kind != "linetype" || !(words >> out.name >> pattern)) return false;
    std::istringstream items(pattern);
    for (std::string item; std::getline(items, item, ',');) {
        char* end = nullptr;
        const double v = std::strtod(item.c_str(), &end);
        if (end == item.c_str() || *end || !std::isfinite(v) || std::fabs(v) > 100) return false;
        if (out.pattern.size() >= kMaxPatternItems) return false;
        out.pattern.push_back(v);
    }
    words >> out.label;
    return !out.pattern.empty();
}

// The linetype's picture: its name, and the line with its pattern and label.
cadhost::Picture linetype_picture(const LinetypePicture& lt, SIZE size)
{
    cadhost::Picture p(size.cx, size.cy, RGB(255, 255, 255));
    cadhost::draw_text(p, 3, 2, lt.name, 11, RGB(0, 0, 0));
    const int y = size.cy / 2 + 4, left = 4, right = size.cx - 4;
    const int labelHeight = 10;
    const bool solid = lt.pattern.size() == 1 && lt.pattern[0] > 0;
    double x = left;
    for (size_t i = 0; x < right; i = (i + 1) % lt.pattern.size()) {
        const double v = lt.pattern[i];
        const int from = static_cast<int>(std::lround(x));
        double step = std::fabs(v) * kPixelsPerUnit;
        if (v > 0) {
            const int to = solid ? right : std::min(right, static_cast<int>(std::lround(x + step)));
            for (int px = from; px < to; ++px) {
                p.set(px, y, RGB(0, 0, 0));
                p.set(px, y + 1, RGB(0, 0, 0));
            }
            if (solid) break;
        } else if (v == 0) {
            p.set(from, y, RGB(0, 0, 0));
            p.set(from, y + 1, RGB(0, 0, 0));
            step = 1;
        } else if (!lt.label.empty()) {
            const int w = cadhost::text_width(lt.label, labelHeight);
            step = std::max(step, w + 6.0);  // the gap holds its label
            if (from + step <= right) cadhost::draw_text(p, from + (static_cast<int>(step) - w) / 2, y - 6, lt.label, labelHeight, RGB(0, 0, 0));
        }
        x += step;
    }
    return p;
}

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
            if (s.cx > 0 && s.cy > 0 && s.cx <= 4096 && s.cy <= 4096) {
                lib->bitmaps[id] = s;
                LinetypePicture lt;
                if (read_linetype_picture(words, lt)) lib->linetypes[id] = std::move(lt);
            }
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
    auto lt = l->linetypes.find(id);
    if (lt != l->linetypes.end()) {
        const cadhost::Picture p = linetype_picture(lt->second, it->second);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) SetPixel(dc, x, y, p.at(x, y));
    } else {
        HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
        FillRect(dc, &r, grey);
        DeleteObject(reinterpret_cast<HGDIOBJ>(grey));
    }
    SelectObject(dc, old);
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
