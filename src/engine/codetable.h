// Field-code definitions and the module-wide code table.
//
// A definition says how points with a field code are drawn. Texts are NUL-terminated arrays of
// the stated capacity (one character less of text); every copy into them is cut to fit
// (bounded_copy). short is 16-bit, int 32-bit.
//
// A code that begins with '@' makes a category row (its description is the category's name);
// a code that ends with '*' is a wildcard definition for every code that begins with the text
// before the '*'. "CLAYER" (any case) as a layer means the current layer.
#pragma once
#include "util/qlstring.h"

#include <cstddef>

constexpr int kCodeTextSize = 256;     // code, description, full name, sequence codes, text style
constexpr int kDefPathSize = 260;      // symbol, template file
constexpr int kDefLayerSize = 140;     // every layer field
constexpr int kDefLinetypeSize = 80;   // linetype
constexpr int kAffixSize = 12;         // label prefixes and suffixes
constexpr int kPointDescSize = 32;     // descriptions of multi-point symbol points
constexpr int kPointGroupsSize = 64;   // point groups
constexpr int kSequenceCodeCount = 12;
constexpr int kEntityTypeNameSize = 16;  // output of entity_type_name
constexpr int kPointBlockNameSize = 32;  // output of PointBlockName
constexpr double kUnsetPlacement = 98765432.1;  // "no value" of a placement point

// One custom attribute of a definition. Created with new; the definition owns its list.
struct AttributePair {
    qlString tag;
    qlString value;
    AttributePair* next = nullptr;

    AttributePair() = default;
    AttributePair(const AttributePair&) = delete;
    AttributePair& operator=(const AttributePair&) = delete;
    void ReleaseStrings();  // value, then tag, become empty
};

// The plain fields of a definition, in record order (file column in brackets).
struct FieldCodeFields {
    char code[kCodeTextSize] = "";                          // [1]
    char description[kCodeTextSize] = "";                   // [2] "use_code": the point's own
    char fullName[kCodeTextSize] = "";                      // [13]
    char symbol[kDefPathSize] = "";                         // [3] block name or path; empty = none
    char sequenceCodes[kSequenceCodeCount][kCodeTextSize] = {};  // [24-35]
    int zorro = 0;                                          // [36] zigzag order of a sequence
    int unitSymbol = 0;                                     // [48] 1: symbol at size 1.0
    double symbolSize = 0.1;                                // [4] times the drawing scale
    double textSize = 0.1;                                  // [9]
    double lineTextSize = 0.1;                              // [60]
    double lineSpacing = 0.3;                               // [61]
    double lineWidth = 0.0;                                 // [10]
    double spareReal = 0.0;                                 // [49] stored and written back only
    short hardBreakline = 0;                                // [17]
    short multiMark = 0;                                    // run-time mark; not copied, not stored
    short randomRotate = 0;                                 // [38]
    int rotateToLine = 0;                                   // [100]
    short isSequence = 0;                                   // [23]
    int attributeBlock = 1;                                 // [50] block "SRVPNO%d"
    double placeX1 = 0.0, placeY1 = 0.0;                    // [42-47] symbol units
    double placeX2 = kUnsetPlacement, placeY2 = kUnsetPlacement;
    double placeX3 = kUnsetPlacement, placeY3 = kUnsetPlacement;
    char pointDesc1[kPointDescSize] = "";                   // [39-41]
    char pointDesc2[kPointDescSize] = "";
    char pointDesc3[kPointDescSize] = "";
    int decimals = 2;                                       // [19]
    int realZ = 1;                                          // [20]
    int color = 256;                                        // [18] 256 = by layer
    int fixedParam1 = 0, fixedParam2 = 0, fixedParam3 = 0;  // [101-103] meaning of numbers 1-3
    short smooth = 0;                                       // [16]
    short nonSurface = 0;                                   // [56]
    short processingOn = 1;                                 // [11] 0 = not drawn
    short separateLayers = 0;                               // [15] 1 labels, 2 symbols, 3 both
    short distinctLayerOn = 0;                              // [14]
    char templateFile[kDefPathSize] = "NONE";               // [37]
    char layer[kDefLayerSize] = "";                         // [5]
    char distinctPointLayer[kDefLayerSize] = "";            // [21]
    char add3DLayer[kDefLayerSize] = "";                    // [55]
    char symbolLayer[kDefLayerSize] = "";                   // [22]
    char numberLayer[kDefLayerSize] = "";                   // [51]
    char elevLayer[kDefLayerSize] = "";                     // [52]
    char descLayer[kDefLayerSize] = "";                     // [53]
    char companionCodes[kCodeTextSize] = "";                // [54]
    short entityType = 0;                                   // [6] 0 point, 1 line, 2 2D, 3 3D, 7 both
    short connection = 0;                                   // [12] 0 in sequence, 1 nearest found
    short tie = 1;                                          // [7] 1 open, 0 closed
    char linetype[kDefLinetypeSize] = "BYLAYER";            // [8]
    char elevPrefix[kAffixSize] = "";                       // [57]
    char elevSuffix[kAffixSize] = "";                       // [58]
    char pointGroups[kPointGroupsSize] = "";                // [59]
    short showNumber = 1, showNorthing = 1, showEasting = 1, showElev = 1, showDesc = 1;  // [62-66]
    short mtextOn = 0;                                      // [87]
    short attributeFormat = 0;                              // [81]
    int textPosition = 1;                                   // [67] 0-5
    char numberPrefix[kAffixSize] = "PN#=";                 // [68-77]
    char numberSuffix[kAffixSize] = "";
    char northingPrefix[kAffixSize] = "N=";
    char northingSuffix[kAffixSize] = "";
    char eastingPrefix[kAffixSize] = "E=";
    char eastingSuffix[kAffixSize] = "";
    char elevTextPrefix[kAffixSize] = "Z=";
    char elevTextSuffix[kAffixSize] = "";
    char descPrefix[kAffixSize] = "D=";
    char descSuffix[kAffixSize] = "";
    int elevDecimals = 2;                                   // [78]
    int neDecimals = 2;                                     // [79]
    int elevDigits = 0;                                     // [99]
    char numberTextLayer[kDefLayerSize] = "PNTTXT";         // [80]
    char northingTextLayer[kDefLayerSize] = "PNTTXT";       // [83-86]
    char eastingTextLayer[kDefLayerSize] = "PNTTXT";
    char elevTextLayer[kDefLayerSize] = "PNTTXT";
    char descTextLayer[kDefLayerSize] = "PNTTXT";
    char mtextLayer[kDefLayerSize] = "PNTTXT";              // [88]
    char textStyle[kCodeTextSize] = "";                     // [82]
    double numberAngle = 0.0, northingAngle = 0.0, eastingAngle = 0.0, elevAngle = 0.0,
           descAngle = 0.0;                                 // [104-108]
};

// One field-code definition: created with new, freed with delete; owns its attribute list.
struct FieldCodeDef : public FieldCodeFields {
    AttributePair* attributes = nullptr;  // [89-98] custom attributes in order; owned
    FieldCodeDef* next = nullptr;         // next definition of the list

    FieldCodeDef() = default;
    // Linked nowhere (next null); the caller inserts it.
    FieldCodeDef(const FieldCodeDef& src);
    // Copies every field except next and multiMark; the attribute list becomes a copy of src's.
    FieldCodeDef& operator=(const FieldCodeDef& src);
    ~FieldCodeDef();

    void ClearAttributes();
    // Appends a pair at the end; nothing when tag is null or empty.
    void AddAttribute(const char* tag, const char* value);

    // 1.0 when unitSymbol is 1, else drawingScale x symbolSize; 1.0 for a result not above 0.
    double SymbolScale(double drawingScale) const;

    // Layer builders. out holds outSize bytes and is always terminated (cut to fit). A null
    // prefix counts as empty; a null currentLayer as "0".
    void PointLayerName(char* out, const char* prefix, const char* currentLayer,
                        size_t outSize = kDefLayerSize) const;
    void LineLayerName(char* out, int primary, const char* prefix, const char* currentLayer,
                       size_t outSize = kDefLayerSize) const;
    void ElevLayerName(char* out, const char* prefix, size_t outSize = kDefLayerSize) const;
    void DescLayerName(char* out, const char* prefix, size_t outSize = kDefLayerSize) const;
    void NumberLayerName(char* out, const char* prefix, size_t outSize = kDefLayerSize) const;
    void SymbolLayerName(char* out, const char* prefix, const char* currentLayer,
                         size_t outSize = kDefLayerSize) const;
    // True when the symbol layer is the point layer (SymbolLayerName gives PointLayerName).
    bool SymbolOnPointLayer() const { return separateLayers != 2 && separateLayers != 3; }
    // out = alt when description is "use_code" (any case), else description.
    void DescriptionOr(const char* alt, char* out, size_t outSize = kCodeTextSize) const;
    // "SRVPNO%d" with attributeBlock.
    void PointBlockName(char* out, size_t outSize = kPointBlockNameSize) const;
};

// The code table (module-wide).
//   rooter       head of the definitions in file order; owned by the table. Written by the
//                definition reader (read_definitions, CodeTable::Load) and the editor.
//   num_defs     count of rooter, kept by build_def_index and the reader.
//   def_index    num_defs pointers into rooter ordered by compare_def_codes (null when empty);
//                rebuilt by build_def_index; the lookups assume it matches rooter.
//   default_def  the DEFAULT definition of a drawing run or report (set by those callers).
// free_code_table frees all of it and clears defs_changed.
extern FieldCodeDef* rooter;
extern int num_defs;
extern FieldCodeDef** def_index;
extern FieldCodeDef* default_def;

// The first definition "DEFAULT" of rooter (*created 0), else a new unlinked one filled from the
// start-up defaults (*created 1) that the caller owns and deletes. created may be null.
FieldCodeDef* get_default_def(int* created);

// strcmp of the codes of two index elements (pointers to FieldCodeDef*).
int compare_def_codes(const void* a, const void* b);
// Counts rooter into num_defs and rebuilds def_index from it.
void build_def_index();
// Deletes every definition of rooter (and of lists left over from reloads), the index, sets
// num_defs 0 and clears defs_changed, so no later save prompt can write an empty table.
void free_code_table();
// Deletes a list of definitions; null does nothing.
void delete_def_list(FieldCodeDef* list);
// Keeps a list that was replaced by a reload but may still be referenced, until free_code_table.
void retire_def_list(FieldCodeDef* list);
// The invariant of the table: num_defs counts rooter, def_index holds exactly rooter's records in
// compare_def_codes order. 1 when it holds, else 0.
int code_table_consistent();

// Coding methods of find_code.
enum CodingMode { kOwnCoding = 0, kEaglePointCoding = 1, kCaiceCoding = 2 };

// Looks the code word at the start of text up in an index sorted by compare_def_codes: exact hit
// (also after dropping trailing digits and '-' one by one), else the first wildcard definition
// that covers the word; category rows are never the result. Null when nothing fits.
FieldCodeDef* find_code(const char* text, FieldCodeDef** index, int count, int mode);
// find_code over def_index with the mode of the coding toggles (CAiCE first, then Eagle Point).
FieldCodeDef* defined(const char* text);
// Case-insensitive lookup in a list: exact, else wildcard, else trailing digits/'-' stripped.
FieldCodeDef* find_def_in_list(const char* code, FieldCodeDef* list);
// 1 when code may be a new definition's code under the current coding method.
int is_valid_code(const char* code, int allowWildcard);
// strcmp of layer when the editor sorts by layer (sort_by_layer), else of code.
int compare_defs_for_sort(const void* a, const void* b);
// "Category", "Sequence", "Point", "Line", "2DPline", "3DPline", "3D & 2D" or "?bad type?";
// out holds kEntityTypeNameSize bytes.
void entity_type_name(const FieldCodeDef* def, char* out);
// strncmp over the longer length after a final '*' of either text is dropped.
int compare_codes_wildcard(const char** a, const char** b);

// Character helpers.
int is_alnum(char c);  // letter (C library) or ASCII digit
void to_upper(char* s);
// Leading digits give *code (-1 none); after them a 'C' and digits give *line (-1 none). Mode 0:
// 1 when text begins with a digit. Modes 1, 2: 0 without a line number, else scanning on, a blank
// or the end gives 0, a 'C' (mode 1) or 'B' (mode 2) gives 1.
int parse_caice_code(const char* text, int* code, int* line, int mode);
