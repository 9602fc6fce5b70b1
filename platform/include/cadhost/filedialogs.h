// File choosers: the host's acedGetFileD, the Windows common open/save dialogs and the family's
// AutoLISP "c:getfiled". Each dialog takes the first "file" event of the answers file whose title
// pattern matches its title, and writes one transcript line "[file dialog] TITLE -> PATH" (or
// "-> cancel"). With the screen open and no "file" event left, the dialog is a window instead: the
// folder, a path edit and the folder's list ("../", the folders "NAME/", the files that the
// extensions or the current filter name) starting at the default path's folder (else the current
// one); a double click enters a folder or picks a file, a typed path with Enter or OK is taken (a
// folder is entered), and the chosen path is absolute. A missing file that must exist is said in a
// message box.
//
// Paths are taken as the answer gives them. A dialog that must open an existing file refuses a
// missing one ("File not found.") and takes the next answer; a save dialog asks the message box
// "%s already exists.\nDo you want to replace it?" before it replaces a file, and on No takes the
// next answer. An answer without an extension gets the default extension.
#pragma once
#include "cadhost/adscodes.h"
#include "cadhost/win32types.h"

// acedGetFileD flags.
enum {
    GETFILED_NEW = 1,          // a file to create (asks before replacing one unless GETFILED_NOWARN)
    GETFILED_NOTYPEIT = 2,
    GETFILED_ANYEXT = 4,       // any extension may be typed
    GETFILED_SEARCHPATH = 8,
    GETFILED_FOLDERDEFAULT = 16,
    GETFILED_NOWARN = 32       // no question before replacing
};

// ext: one extension without the dot ("" or "*" for any; with ';' the first is the default).
// On RTNORM result becomes RTSTR with a malloc'd path (the caller releases it); RTCAN when the
// dialog is cancelled or unanswered; RTERROR for a null result.
int acedGetFileD(const char* title, const char* defawlt, const char* ext, int flags, struct resbuf* result);

typedef uintptr_t UINT_PTR;
typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// The common dialog's structure (up to lpTemplateName); lStructSize must be its sizeof.
struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const char* lpstrFilter;      // pairs "name\0pattern\0" ended by an extra NUL; patterns joined by ';'
    char* lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;           // 1-based; set to the filter that the chosen file matches
    char* lpstrFile;              // in: initial file name; out: the chosen path
    DWORD nMaxFile;               // size of lpstrFile in characters, terminator included
    char* lpstrFileTitle;         // out (may be null): the file-name part
    DWORD nMaxFileTitle;
    const char* lpstrInitialDir;
    const char* lpstrTitle;       // null: "Open" or "Save As"
    DWORD Flags;
    WORD nFileOffset;             // out: where the file name starts in lpstrFile
    WORD nFileExtension;          // out: where its extension starts (0 when none)
    const char* lpstrDefExt;      // added to an answer without an extension
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;       // never called
    const char* lpTemplateName;
};
typedef OPENFILENAMEA OPENFILENAME;
typedef OPENFILENAMEA* LPOPENFILENAMEA;

enum : DWORD {
    OFN_READONLY = 0x1,
    OFN_OVERWRITEPROMPT = 0x2,
    OFN_HIDEREADONLY = 0x4,
    OFN_NOCHANGEDIR = 0x8,
    OFN_ENABLEHOOK = 0x20,
    OFN_ALLOWMULTISELECT = 0x200,
    OFN_PATHMUSTEXIST = 0x800,
    OFN_FILEMUSTEXIST = 0x1000,
    OFN_CREATEPROMPT = 0x2000,
    OFN_NOREADONLYRETURN = 0x8000,
    OFN_EXPLORER = 0x80000,
    OFN_ENABLESIZING = 0x800000
};

// Common-dialog error codes (CommDlgExtendedError); 0 after a plain cancel.
enum : DWORD { CDERR_STRUCTSIZE = 0x0001, CDERR_INITIALIZATION = 0x0002, FNERR_BUFFERTOOSMALL = 0x3003 };

// TRUE with the path in lpstrFile; FALSE on cancel, no answer or an error (see CommDlgExtendedError).
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
DWORD CommDlgExtendedError();
#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA

namespace cadhost {

// Defines the family's AutoLISP file dialog "c:getfiled": (c:getfiled userFolder title default ext flags)
// answers the chosen path as a string, or nil when cancelled.
void define_getfiled_function();

}  // namespace cadhost
