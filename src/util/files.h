// Files and paths of the module: the path shim, path splitting, file copy, the file choosers, the
// per-drawing ini file and the search for symbol drawings.
//
// Paths. The module keeps Windows-style paths where its files and settings store them
// ("C:\JOBS\SITE.CRD"). Every file the module opens, tests, removes or renames goes through the
// shim below, and only there are they mapped to this system:
//  - '\' becomes '/';
//  - a drive letter ("C:") is dropped, so "C:\JOBS\A.CRD" is "/JOBS/A.CRD" (drive-relative
//    "C:A.CRD" is relative to the working folder); a UNC prefix "\\server\share" becomes
//    "/server/share";
//  - each component of the path that names an existing entry is matched regardless of case (an
//    exact match wins); the first component that matches nothing and everything after it are kept
//    as given, so a file to be created keeps the letter case the caller gave it.
#pragma once
#include "cadhost/adscodes.h"
#include "cadhost/win32types.h"

#include <cstddef>
#include <cstdio>
#include <string>

constexpr int kPathSize = 260;  // the module's path buffers, terminator included

// ---- The path shim -------------------------------------------------------------------------
// The path of this system for a module path (see above). Null gives the empty text.
std::string native_path(const char* path);
// fopen of the mapped path.
FILE* open_file(const char* path, const char* mode);
// 1 when the path names an existing entry (file or folder), else 0.
int file_exists(const char* path);
// 1 when the path names an existing folder, else 0.
int folder_exists(const char* path);
// Size in bytes of an existing file, -1 when it cannot be read.
long long file_size(const char* path);
// Removes a file: 1 when it is gone afterwards (also when it never existed), 0 on failure.
int remove_file(const char* path);
// Renames from to to, replacing an existing to in one step: 1 on success, 0 on failure.
int rename_file(const char* from, const char* to);
// The name of a temporary file beside path: the same path followed by ".tmp".
std::string temp_path_beside(const char* path);

// ---- Path fields ---------------------------------------------------------------------------
// Copies a file name or path into a field of outSize bytes when it fits whole: 1. A path too
// long for its field is never cut (a cut name can name another file): out is left as it was,
// "\nError: %s is too long (%zu characters, at most %zu): %s\n" is printed with what (the
// field's name, e.g. "Coordinate file name") and the answer is 0. A null path copies "".
int copy_path_field(char* out, size_t outSize, const char* path, const char* what);
template <size_t N>
int copy_path_field(char (&out)[N], const char* path, const char* what)
{
    return copy_path_field(out, N, path, what);
}

// ---- Path splitting (outSize bytes of out, always terminated) ------------------------------
// The text after the last '.' anywhere in the path; empty when there is none.
void get_file_ext(const char* path, char* out, size_t outSize = kPathSize);
// The part after the last '\' or '/'; the whole path when there is none.
void get_file_name(const char* path, char* out, size_t outSize = kPathSize);
// The path up to and including its last '\' or '/'; empty when there is none.
void get_file_folder(const char* path, char* out, size_t outSize = kPathSize);
// Every '/' becomes '\' in place.
void slash_to_backslash(char* s);

// ---- Copying ---------------------------------------------------------------------------------
// Copies src onto dst in blocks of 4096 bytes and gives dst the access and write times of src:
// 1, or 0 when the paths are equal (without case), src cannot be read, dst cannot be created, or
// a read or write failed. dst is written through a temporary file beside it, so a failed copy
// leaves it as it was.
int copy_file(const char* src, const char* dst);
// Gives dst the access and write times of src; nothing when either cannot be reached.
void copy_file_times(const char* src, const char* dst);

// ---- File choosers ---------------------------------------------------------------------------
// Choosers write the chosen path into the caller's buffer at result's string value, which holds
// kPathSize bytes; when that value is null a buffer is allocated with acad_malloc (the caller
// releases it).
//
// The module's replacement of acedGetFileD: invoke_getfiled into a path buffer; on RTNORM the path
// is copied into result's string and result's type set to RTSTR, or to 1000 when the AutoLISP
// variable "molt_new_file" holds a number other than 0. Returns the status.
int my_getfiled(const char* title, const char* defawlt, const char* extensions, int flags, struct resbuf* result);
// Invokes the family's "c:getfiled" with (usrdir title default extensions flags). When it is not
// defined (RTERROR) choose_file runs instead. A non-empty string answer gives RTNORM and out
// (kPathSize bytes) = the path; anything else RTCAN.
int invoke_getfiled(const char* title, const char* defawlt, const char* extensions, short flags, char* out);
// The fallback chooser: Windows' open dialog for several extensions (flags 0), else acedGetFileD;
// starts in the folder the per-drawing ini file records; records the choice there unless "do_ini"
// is 0. RTNORM with the path in result's string, or the dialog's cancel status.
// defawlt is trimmed in place (it may be null); the dialog starts at the improved default.
int choose_file(const char* title, char* defawlt, const char* extensions, int flags, struct resbuf* result);
// The Windows common dialog: one filter entry of every pattern for flags 0 (open, file must exist),
// one entry per extension otherwise (32: open; else save with overwrite prompt). RTNORM with the
// path in result's string, else RTCAN (a dialog error shows "File selection open error: code = %d").
int win32_file_dialog(const char* title, const char* defawlt, const char* extensions, int flags,
                      struct resbuf* result, HWND owner);

// ---- Per-drawing ini file --------------------------------------------------------------------
// The per-drawing ini file of the current drawing (DWGPREFIX + DWGNAME with its extension
// replaced by "ini"); empty for an unsaved drawing (DWGTITLED 0).
std::string dwg_ini_path();
// out (outSize bytes) = the folder that the ini file records for files of that extension, with a
// trailing '\', upper case, backslashes; empty when none or the drawing is not saved.
void dwg_ini_folder(const char* extension, char* out, size_t outSize = kPathSize);
// path (kPathSize bytes) becomes "PROJECT=" + the trimmed path, recorded as the first line of the
// ini file; an older line of that text (without case) is dropped. The file is rewritten through a
// temporary file beside it. 1 when recorded, 0 for an unsaved drawing or a failed write.
int dwg_ini_record(char* path);
// Invokes "vx:openhelp" with the user folder.
void open_help();

// ---- Symbol drawings (out: kPathSize bytes) --------------------------------------------------
// out = name when it holds a '\', else folder + name, upper-cased, ".DWG" appended when missing;
// when that file exists (any letter case) out = the path without ".DWG"; otherwise, unless quiet,
// "\nWarning: Symbol '%s' does not exist.\n" is printed and out becomes empty.
void symbol_dwg_path(char* out, const char* name, int quiet, const char* folder);
// Looks for a symbol drawing in the "psname" folder, the symbol list "%ssymbols.dta" of the user
// folder, then every folder of ACADPREFIX. out is empty when nothing is found.
void find_symbol_dwg(char* out, const char* name, int quiet);
