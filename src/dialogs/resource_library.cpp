#include "dialogs/resource_library.h"

#include "engine/tarnex.h"
#include "host/entry.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"
#include "util/qlstring.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

HINSTANCE dialogLibraryInstance = nullptr;

std::string in_folder(const char* folder, const char* file)
{
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + file;
}

}  // namespace

void SetDialogLibraryInstance(HINSTANCE module) { dialogLibraryInstance = module; }

ResourceLibrarySwitch::ResourceLibrarySwitch(int quiet, const char* dllName)
    : m_acadInstance(acedGetAcadResourceInstance()),
      m_moduleInstance(module_instance),
      m_library(nullptr),
      m_savedHandle(AfxGetResourceHandle())
{
    char folder[kFolderSize] = "";
    get_lisp_str(folder, sizeof folder, "lspdir$");
    std::string path = std::string(folder) + (dllName ? dllName : "mtres.dll");
    m_library = LoadLibraryA(path.c_str());
    if (!m_library && !quiet) {
        qlString text;
        text.Format("Failed to load resource library:\n%s", path.c_str());
        message_box(text.buffer);
    }
}

ResourceLibrarySwitch::~ResourceLibrarySwitch()
{
    if (m_library) FreeLibrary(m_library);
    AfxSetResourceHandle(m_savedHandle);
}

void ResourceLibrarySwitch::UseLibraryResources() { AfxSetResourceHandle(m_library ? m_library : m_moduleInstance); }
void ResourceLibrarySwitch::UseAcadResources() { AfxSetResourceHandle(m_acadInstance); }

int save_dialog_placement_in(const char* folder, HWND window, const char* name)
{
    CWnd* w = CWnd::FromHandle(window);
    if (!w || !name || w->IsIconic()) return 0;
    const std::string prefix = std::string(name) + ",";
    const std::string iniPath = in_folder(folder, "dialogs.ini");
    const std::string newPath = in_folder(folder, "dialogs.new");
    std::FILE* out = std::fopen(newPath.c_str(), "wb");
    if (!out) return 0;
    std::ifstream in(iniPath, std::ios::binary);
    bool ok = true;
    for (std::string line; in && std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0) continue;
        // Kept lines are copied as they are; a last line without its line feed gets one.
        ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size() && std::fputc('\n', out) != EOF;
    }
    RECT r;
    w->GetWindowRect(&r);
    int maximised = (w->GetStyle() & WS_MAXIMIZE) ? 1 : 0;
    ok = ok && std::fprintf(out, "%s,%ld,%ld,%ld,%ld,%d\n", name, static_cast<long>(r.left), static_cast<long>(r.top),
                            static_cast<long>(r.right), static_cast<long>(r.bottom), maximised) > 0;
    ok = std::fclose(out) == 0 && ok;
    in.close();
    if (!ok || std::rename(newPath.c_str(), iniPath.c_str()) != 0) {
        std::remove(newPath.c_str());
        return 0;
    }
    return 1;
}

void SaveDialogPlacement(HWND window, const char* name) { save_dialog_placement_in(usrdir, window, name); }
