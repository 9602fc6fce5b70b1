// The resource library "mtres.dll" for the time a dialog is built, and the dialog placement file.
//
// State:
//   dialogLibraryInstance  the module's instance, stored at the MFC extension start-up; not
//                          used further
#pragma once
#include "cadhost/mfc_dialogs.h"

// Loads "<lspdir$>mtres.dll" (or dllName) and keeps MFC's resource handle to put back.
class ResourceLibrarySwitch {
public:
    // quiet 0 shows "Failed to load resource library:\n<path>" when the library cannot be loaded.
    ResourceLibrarySwitch(int quiet, const char* dllName);
    ~ResourceLibrarySwitch();
    ResourceLibrarySwitch(const ResourceLibrarySwitch&) = delete;
    ResourceLibrarySwitch& operator=(const ResourceLibrarySwitch&) = delete;
    // The library becomes MFC's resource module (the module's own instance when it did not load).
    void UseLibraryResources();
    void UseAcadResources();
    HMODULE Library() const { return m_library; }

private:
    HINSTANCE m_acadInstance;
    HINSTANCE m_moduleInstance;
    HMODULE m_library;
    HINSTANCE m_savedHandle;
};

void SetDialogLibraryInstance(HINSTANCE module);

// Records the window's screen rectangle and maximised flag under name in "dialogs.ini" of the
// user folder: other lines are kept unchanged, the new line "name,left,top,right,bottom,flag"
// is appended. The file is written to a temporary file beside it and renamed over it; a minimised
// window, or a new file that cannot be written, leaves "dialogs.ini" as it was.
void SaveDialogPlacement(HWND window, const char* name);
// The same in the given folder (with or without a trailing separator). 1 when recorded.
int save_dialog_placement_in(const char* folder, HWND window, const char* name);
