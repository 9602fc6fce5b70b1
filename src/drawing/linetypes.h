// Linetypes in the drawing: AutoCAD's own ones loaded from "acad.lin" (the host's support path),
// and the complex linetypes of rows 51-108 of LinetypeTable generated into "mttmp.lin" in the user
// folder and loaded from there.
//
// A generated linetype is named after its row, spacing L and size S to one decimal each
// ("GAS_5-0.0_1-0.0"), so a second request for the same three reuses the linetype already in the
// drawing. "mttmp.lin" holds exactly one linetype: "*NAME", a line end, the definition line.
#pragma once
#include "drawing/linetype_table.h"

// Capacity of a generated linetype name (with the terminator); outName buffers hold this many.
constexpr int kGeneratedLinetypeNameSize = 64;

// Makes sure an AutoCAD linetype (rows 0-25, or a name the table lacks) is in the drawing:
// "._linetype" "_load" name "acad.lin" "" when the LTYPE table lacks it. "0" and rows 26-108 do
// nothing. With a record list a CLineType record is appended instead of loading.
void load_acad_linetype(const char* name, EntityRecordList* list);

// Query mode (spacingApplies non-null): *spacingApplies and *kind (may be null) for the name.
// Otherwise makes or reuses the generated linetype for (name, spacing, size) and copies its name
// into outName (kGeneratedLinetypeNameSize bytes, may be null). folder is the user folder with its
// trailing separator. A size or spacing of 0 or less generates nothing: "\nError: linetype %s needs
// a size and a spacing above 0.\n" and outName becomes "continuous". With a record list a new
// linetype is not written or loaded: a CLineType record (name, definition line) is appended.
void ValidateLineTypeName(const char* folder, const char* name, double size, double spacing, char* outName,
                          int* spacingApplies, int* kind, EntityRecordList* list);

// Creates the text style "wingdings" (font "Wingdings") when the drawing lacks it.
void make_wingdings_style();

// In-place cleaners of a user text for a linetype: the first replaces @ # % ^ & * ( ) + | \ { } [ ]
// ~ ' < > / ? : ; and ` by '_' and a double quote by "%%34" (s must have room: three more bytes per
// quote; sSize is its capacity, the text is cut to fit); the second replaces blanks by '_' and a
// double quote by "INCH" (same growth rule).
void clean_linetype_text(char* s, int sSize);
void clean_linetype_name(char* s, int sSize);
