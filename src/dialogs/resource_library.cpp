/*
 * Swaps MFC's resource handle to a library for the life of an object, and separately keeps one
 * line per window name in a placement file. The constructor only loads the library and saves the
 * current handle; resources change when a Use method is called, and the destructor restores the
 * handle. Saving a placement copies the old lines except those of the same name, appends the new
 * one and commits the result.
 */
#include "dialogs/resource_library.h"
#include "util/safe_rewrite.h"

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

// Adds a separator only when one is missing: "u" and "u/" both give "u/a.ini" for "a.ini". A null
// or empty folder gives the bare file name.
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
    // The comma is part of the match, so saving "Main" does not drop the line of "Main2".
    const std::string prefix = std::string(name) + ",";
    const std::string iniPath = in_folder(folder, "dialogs.ini");
    std::ifstream in(iniPath, std::ios::binary);
    SafeRewrite out(iniPath.c_str());
    // If there is no old file the loop copies nothing, and the new file holds just the one line.
    for (std::string line; in && out.Ok() && std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0) continue;
        // Kept lines are copied as they are; a last line without its line feed gets one.
        out.Write(line + "\n");
    }
    // Closed before Commit, since Windows may refuse to replace a file that is still open.
    in.close();
    RECT r;
    w->GetWindowRect(&r);
    int maximised = (w->GetStyle() & WS_MAXIMIZE) ? 1 : 0;
    out.Write(std::string(name) + "," + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
              std::to_string(r.right) + "," + std::to_string(r.bottom) + "," + std::to_string(maximised) + "\n");
    if (!out.Commit()) return 0;
    return 1;
}

void SaveDialogPlacement(HWND window, const char* name) { save_dialog_placement_in(usrdir, window, name); }
