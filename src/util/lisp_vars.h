// AutoLISP variables and system variables by type, object snap around point picking, companion
// module names by release, and result-buffer chains (copies and long texts).
//
// State:
//   remembered OSMODE (lisp_vars.cpp)  -1 when nothing is remembered; written by osnap_off,
//                                      cleared by osnap_restore.
#pragma once
#include "cadhost/adscodes.h"

#include <cstddef>

class qlString;

// AutoLISP variables. Every getter empties or zeroes its output first and returns 1 or 0.
// get_lisp_str: RTSTR copied, RTSHORT "%d", RTREAL "%f", RTLONG "%ld", cut to outSize - 1
// characters; when the symbol is exactly "lspdir$" and unset or nil, "cc_lspdir$" is read.
// Use get_lisp_qlstring where the whole text is needed.
int get_lisp_str(char* out, size_t outSize, const char* symbol);
int get_lisp_qlstring(qlString* out, const char* symbol);
int get_lisp_int(long* out, const char* symbol);    // RTSHORT or RTLONG
int get_lisp_real(double* out, const char* symbol); // RTREAL, RTSHORT or RTLONG
// Sets the variable to the text; prints "Unable to set AutoLisp variable\n" on failure.
void set_lisp_str(const char* symbol, const char* text);

// System variables; the outputs are untouched on failure.
int get_sysvar_str(char* out, size_t outSize, const char* name);  // RTSTR, cut to outSize - 1
int get_sysvar_qlstring(qlString* out, const char* name);
int set_sysvar_str(const char* name, const char* text);
int get_sysvar_real(double* out, const char* name);   // RTREAL only
int get_sysvar_int(int* out, const char* name);       // RTSHORT or RTLONG
int set_sysvar_short(const char* name, short value);
int get_sysvar_point(double out[3], const char* name); // RTPOINT or RT3DPOINT
int get_windows_major_version();

// OSMODE off around point picking, with (vx:set_pointsnap 0) and (vx:set_pointsnap 1).
void osnap_off();
void osnap_restore();

// Appends the release suffix chosen by "moltver" to a module stem in name (size bytes):
// "15" -> "15.arx", "16" -> "16.arx" ("160.arx" for crdutil and poly3d), "17" -> "17.arx".
void arx_version_suffix(char* name, size_t size);
// 1 when a loaded ARX application has that file name (without case).
int arx_is_loaded(const char* name);

// A deep copy of a chain (texts of RTSTR, 1000, 1001 and 1005 duplicated); null gives null.
struct resbuf* copy_resbuf_chain(const struct resbuf* src);

// Long texts in chains of string buffers: every piece but the last holds 502 characters and
// the byte 7 at index 502; the last piece holds the rest (a rest below 504 is one piece).
constexpr int kLongTextPiece = 502;
constexpr char kLongTextMark = 7;
// Appends the pieces of text at the end of chain; returns the chain's head.
struct resbuf* rb_append_long_string(const char* text, struct resbuf* chain);
// Joins the pieces starting at rb into out; returns the buffer after the last piece, or null
// when rb is no string buffer or a continued text has no next piece.
struct resbuf* rb_read_long_string(const struct resbuf* rb, qlString* out);
