// The module's fixed table of 109 linetypes and the lookups over it.
//
// Rows, in an order that stored definition files rely on (a linetype field may hold a row number):
//   0-25   AutoCAD's own linetypes (row 0 is "BYLAYER"), loaded from "acad.lin";
//   26-50  lines the module draws itself, each with the label text written along the line;
//   51-108 complex linetypes generated from shapes of "moltline.shx" or Wingdings characters.
// Any name beginning with "userdash" belongs to row 49 and any name beginning with "hedge" to row
// 39 (both prefixes case-sensitive); other names are compared without case.
#pragma once
#include <cstdint>

constexpr int kLinetypeRowCount = 109;
constexpr int kLinetypeNameSize = 16;   // name capacity, NUL included
constexpr int kLinetypeLabelSize = 12;  // label capacity, NUL included

constexpr int kFirstDrawnLinetypeRow = 26;      // first row the module draws itself
constexpr int kFirstGeneratedLinetypeRow = 51;  // first generated complex linetype
constexpr int kLastLinetypeRow = 108;

struct LinetypeRow {
    int32_t bitmap;                  // resource id of the row's picture: 700 + row
    char name[kLinetypeNameSize];    // linetype name
    char label[kLinetypeLabelSize];  // text along the line (rows 26-50), empty elsewhere
};

extern const LinetypeRow LinetypeTable[kLinetypeRowCount];

// Opaque list of entity records; the lookups here only pass it on and accept null.
class EntityRecordList;

// Row 0-108 of a linetype name; 0 for null or a name the table lacks (indistinguishable from
// "BYLAYER").
int linetype_index(const char* name);

// Pattern kind of a generated linetype name (rows 51-108, any case) and whether the definition's
// line spacing applies to it (*spacingApplies, may be null). A name without a kind group prints
// "\nError: unknown linetype name %s.\n" and is kind 0. This is the query side of the generator.
int linetype_pattern_kind(const char* name, int* spacingApplies);

// The values "vx:tarnex" received that the default sizes of drawn lines depend on.
struct LinetypeScaleState {
    double ltscaler;       // linetype scale factor (argument "ltscaler")
    double ltypeText;      // text size in generated linetypes (argument "ltype_text")
    double drawingScale;   // drawing scale ("wq:sm")
    double ltscale;        // system variable LTSCALE as read at start; 1.0 when unreadable
};

// Line spacing and line text size of a definition read without those columns: spacing 0.3 and
// line text size = textSize, other values for drawn and generated linetypes (by row).
void linetype_default_sizes_with(const LinetypeScaleState& state, const char* name, double textSize,
                                 double* spacing, double* lineTextSize);
// The same over the module's globals. The first argument is not read; list may be null.
void linetype_default_sizes(void* unused, const char* name, double textSize, double* spacing,
                            double* lineTextSize, EntityRecordList* list);

// 1 when a definition's line spacing applies to the linetype; *lineTextSizeApplies 1 when its line
// text size applies.
int linetype_size_flags(const char* name, int* lineTextSizeApplies, EntityRecordList* list);
