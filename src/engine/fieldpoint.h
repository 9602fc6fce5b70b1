// Field points: the points of a coordinate file prepared for drawing, in one module-wide list.
//
// A FieldPoint is a plain record allocated with acad_malloc and released with acad_free; every
// text field is NUL-terminated and holds at most kFieldTextSize - 1 characters. The list pt_root
// owns its records; points made elsewhere (curve copies of the linework) are owned by their maker.
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>

struct CrdPoint;
struct FieldCodeDef;

// Capacity of every text field of a field point (255 characters and the terminator).
constexpr int kFieldTextSize = 256;

// Bits of FieldPoint::flags.
constexpr unsigned char kPointMovedBit = 0x02;    // moved by AZI and DIST
constexpr unsigned char kJogInsertedBit = 0x04;   // made by a JOG code
constexpr unsigned char kJogCarrierBit = 0x08;    // carries the JOG code
constexpr unsigned char kNonSurfaceBit = 0x20;    // not a surface point
constexpr unsigned char kCircleMarkBit = 0x40;    // circle_mark: member of a CIR circle

struct FieldPoint {
    char name[kFieldTextSize];       // point name
    double x, y, z;                  // easting, northing, elevation
    char note[kFieldTextSize];       // the part of the description after the note marker
    char desc[kFieldTextSize];       // working description: codes and special codes
    char origDesc[kFieldTextSize];   // the description as read, kept for labels
    short draw_flag;                 // 1 when the drawing run processes the point
    short no_symbol;                 // 1: no symbol is drawn at this point (auxiliary symbol point)
    short figure_state;              // -1 figure ends here, 0 points only, else the figure kind
    short figure_open;               // 1 open, 0 closed
    FieldCodeDef* def;               // the point's definition (not owned); null when made
    double bulge;                    // bulge of the segment from this point to the next
    short extra;                     // used by the drawing command
    unsigned char flags;             // k...Bit values above
    char codeText[kFieldTextSize];   // the point's code text (its first code)
    char savedCode[kFieldTextSize];  // copy of the code text kept by the drawing command
    FieldPoint* splitFrom;           // the point this one was split from, or null
    FieldCodeDef* lineDef;           // the definition whose figure a companion-coded point joins, or null
    FieldPoint* next;                // next point of the list
};

// The module-wide field-point list. Written by the coordinate-file reading, the normalization and
// the drawing command; released by free_defs_and_points (or the next read).
extern FieldPoint* pt_root;  // head; owns the records
extern int num_pnts;         // count of pt_root
extern int num_base_pnts;    // count after the MULT expansion, before codes are split

// The definition of the figure the point belongs to: the companion owner's for a point re-coded
// by companion codes, else the point's own. Its symbol and labels keep the own definition.
inline FieldCodeDef* figure_def(const FieldPoint* p)
{
    return p->lineDef ? p->lineDef : p->def;
}

// A new record: texts empty, numbers 0, pointers null. Released with acad_free.
FieldPoint* new_field_point();
// A new unlinked record with the coordinates, name (at most 255 characters) and description
// (at most 255 characters, trailing white space removed) of a coordinate-file point; a null pt
// gives an empty record.
FieldPoint* new_field_point_from_crd(const CrdPoint* pt);
// Frees the code table (free_code_table: definitions, sorted index, num_defs 0; default_def
// becomes null when it was one of the table's records) and releases every field point; both
// heads null, num_pnts 0.
void free_defs_and_points();
// Releases every field point of pt_root; pt_root null, num_pnts 0.
void release_field_points();

// The point of list whose name is the longest one that text begins with (ignoring case), followed
// by neither a letter nor a digit, with the same leading number as text; a text going on with '.'
// right after the name needs a name holding a '.'. Null when none; bad arguments print a message.
// Inside a PointNameScope over list the point is found through the scope's index.
FieldPoint* FindLongestPointName(FieldPoint* list, const char* text);

// The names of a field-point list (case ignored), each with the first point of the list that has
// it, so that FindLongestPointName's answer is found without a walk of the list.
class PointNameIndex {
public:
    PointNameIndex() = default;
    explicit PointNameIndex(FieldPoint* list);
    FieldPoint* List() const { return list_; }
    // FindLongestPointName(List(), text) for a text that is not empty.
    FieldPoint* Find(const char* text) const;

private:
    FieldPoint* list_ = nullptr;
    std::unordered_map<std::string, FieldPoint*> first_;
    size_t longest_ = 0;
};

// While a scope lives, FindLongestPointName over its list goes through an index made at the first
// such look-up: the list's names and order must not change meanwhile (points that repeat the name
// of an earlier point may be inserted behind it). Scopes nest; the innermost counts.
class PointNameScope {
public:
    explicit PointNameScope(FieldPoint* list);
    ~PointNameScope();
    PointNameScope(const PointNameScope&) = delete;
    PointNameScope& operator=(const PointNameScope&) = delete;

    FieldPoint* List() const { return list_; }
    FieldPoint* Find(const char* text);

private:
    FieldPoint* list_;
    bool built_ = false;
    PointNameIndex index_;
    PointNameScope* outer_;
};

// qsort comparator of FieldPoint pointers: the first code token of codeText (strcmp), then the
// numeric-aware order of the names. Restarts getcode's walk.
int compare_points_by_code(const void* a, const void* b);

// The code of the point's definition when it has one other than default_def, else its code text.
const char* point_code_name(FieldPoint* pt);

// Capacity of the text that build_label_text writes: a base, a blank and a note.
constexpr int kLabelTextSize = 2 * kFieldTextSize;

// The base of a point's description label: the description of its definition, or for the
// default definition (also for a point without one) the description as read when that
// definition's description is "use_code", else the code text; a base "use_code" gives the
// description as read. *usedOriginal (may be null) = 1 when the base is the description as read.
const char* label_base(FieldPoint* pt, FieldCodeDef* defaultDef, int* usedOriginal);
// The description label of a point into out (kLabelTextSize bytes). A note that is a code
// reference ("/CODE") has its white space removed in the point itself.
void build_label_text(FieldPoint* pt, FieldCodeDef* defaultDef, FieldCodeDef* list, char* out);
