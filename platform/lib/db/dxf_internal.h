// Shared by the DXF reader and writer.
#pragma once
#include "drawing.h"

#include "cadhost/dxf.h"
#include "cadhost/geometry.h"
#include "cadhost/sysvar.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace cadhost::db {

// Shortest text that reads back as the same double (always with a '.' or an exponent).
std::string format_real(double v);
// The same into buf (at least 64 bytes; it may use them past the text), unterminated; its length.
size_t format_real_into(double v, char* buf);
// Caret form of control characters ("^G" for byte 7, "^ " for '^') and back.
std::string encode_dxf_string(const std::string& s);
std::string decode_dxf_string(const std::string& s);
// Angle groups of these entity and record types are degrees in the file and radians in the
// drawing (one table, dxf_angles.cpp); real_to_file and real_from_file convert one real group's
// value and leave every other group as it is.
bool angle_in_degrees(const std::string& type, int code);
// The same for a whole record: the degree groups of a type, bit 0 for code 50 up to bit 3 for 53.
unsigned degree_codes(const std::string& type);
inline bool in_degree_codes(unsigned codes, int code)
{
    return code >= 50 && code <= 53 && ((codes >> (code - 50)) & 1) != 0;
}
// Degrees of an angle group for the file (the value real_to_file gives for a degree group).
double angle_to_file(double radians);
double real_to_file(const std::string& type, int code, double value);
double real_from_file(const std::string& type, int code, double value);
// What a text takes from its text style when it gives no height or no width factor.
struct TextStyleSize {
    bool hasHeight = false, hasWidth = false;  // the style has a height (40), a width factor (41)
    double height = 0.0, width = 0.0;
};
// The size of the text style of a name (case ignored; null: the current style) in the current
// drawing; nothing when there is no such style.
TextStyleSize text_style_size(const char* styleName);
// acedTextBox of text s with a height and a width factor (0 when not given) in a style's size
// (inline: the header's extents take it for every text).
inline void text_box_in_style(const char* s, double h, double w, const TextStyleSize& style, double lo[3], double hi[3])
{
    if (h <= 0.0 && style.hasHeight) h = style.height;
    if (h <= 0.0) h = cadhost::sysvar_real("TEXTSIZE", 0.2);
    if (w <= 0.0 && style.hasWidth) w = style.width;
    if (w <= 0.0) w = 1.0;
    lo[0] = lo[1] = lo[2] = 0.0;
    hi[0] = hi[1] = hi[2] = 0.0;
    size_t n = std::strlen(s);
    if (n == 0) return;
    hi[0] = static_cast<double>(n) * cadhost::kTextAdvance * h * w;
    hi[1] = h;
    if (std::strpbrk(s, "gjpqy,;")) lo[1] = -cadhost::kTextDescent * h;
}

// What one extents pass over many entities of an unchanged drawing (the DXF header's) looks up
// once: the boxes of the blocks that inserts show and the sizes of the text styles that texts
// name. A change to the drawing makes them stale.
class BlockBoxes {
public:
    BlockBoxes();
    ~BlockBoxes();
    BlockBoxes(const BlockBoxes&) = delete;
    BlockBoxes& operator=(const BlockBoxes&) = delete;
    struct Boxes;
    Boxes& boxes() { return *boxes_; }

private:
    std::unique_ptr<Boxes> boxes_;
};
// The records that follow an entity in the list that holds it, when found beforehand (the
// header's extents walk the sequence with its records found once); a null one ends them.
struct FollowingRecords {
    const Record* const* begin = nullptr;
    const Record* const* end = nullptr;
};
// entity_extents with the block boxes kept in blocks (null: none kept) and the records following r
// (null: looked up).
bool entity_extents(const Drawing& d, const Record& r, double lo[3], double hi[3], BlockBoxes* blocks,
                    const FollowingRecords* following = nullptr);

// The bounds of the extents of the main entities of the spaces' sequence (its records found
// once, null for a missing one), taken by so many worker threads slice by slice (0: by this one);
// 1e20 and -1e20 where no entity has any.
void sequence_extents(const Drawing& d, const std::vector<const Record*>& records, unsigned workers, double lo[3],
                      double hi[3]);

// Takes the next piece of a file's content; false when it could not be written.
using DxfSink = std::function<bool(const char* data, size_t size)>;
// The whole drawing as DXF text, in pieces; false when the sink failed.
bool write_dxf(const Drawing& d, const DxfSink& put);
// write_dxf with the entities of the spaces written by so many worker threads (0: by this one).
bool write_dxf(const Drawing& d, const DxfSink& put, unsigned workers);
// Writes the content that write hands its sink beside path (through symbolic links, to the file
// they name) and renames it over that file.
bool write_file_atomically(const std::string& path, const std::function<bool(const DxfSink&)>& write,
                           std::string* error);
// Parses DXF text into a new drawing; null with "line N: expected ..." on failure.
std::unique_ptr<Drawing> parse_dxf(const std::string& text, std::string* error);

// Reads a DXF file into a drawing of its own (null with a message on failure).
std::unique_ptr<Drawing> read_dxf_file(const std::string& path, std::string* error);
// Defines the model space of src as a block of the current drawing.
bool insert_drawing_as_block(const Drawing& src, const std::string& blockName, std::string* error);

}  // namespace cadhost::db
