// acedTextBox on the fixed text-metrics model described in cadhost/geometry.h.
#include "drawing.h"
#include "dxf_internal.h"

#include "cadhost/geometry.h"
#include "cadhost/sysvar.h"

#include <cstring>

using namespace cadhost::db;

namespace {

// Returns the first buffer with this code, or null. The result points into the caller's list and
// must not be released separately.
const resbuf* find_group(const resbuf* rb, int code)
{
    for (; rb; rb = rb->rbnext)
        if (rb->restype == code) return rb;
    return nullptr;
}

// The box of text s in a style (null: the current one) with a height and a width factor (0 when
// not given).
void text_box_core(const char* s, const char* styleName, double h, double w, ads_point p1, ads_point p2)
{
    text_box_in_style(s, h, w, text_style_size(styleName), p1, p2);
}

}  // namespace

namespace cadhost::db {

// With no name given, the style comes from TEXTSTYLE, with "Standard" as the fallback. A style
// that is not found leaves both flags unset.
TextStyleSize text_style_size(const char* styleName)
{
    const Record* style = drawing().table_record("STYLE", styleName ? styleName : cadhost::sysvar_str("TEXTSTYLE", "Standard"));
    TextStyleSize size;
    auto height = style ? first_group(style->data, 40) : std::nullopt;
    auto width = style ? first_group(style->data, 41) : std::nullopt;
    // The flag is set along with the value, so a stored 0 can be told from a missing group.
    if (height) size.hasHeight = true, size.height = height->pt[0];
    if (width) size.hasWidth = true, size.width = width->pt[0];
    return size;
}

// Takes text, style, height and width factor from groups 1, 7, 40 and 41. Without a group 1 it
// returns false and leaves lo and hi untouched.
bool text_box_of(const Groups& g, double lo[3], double hi[3])
{
    const Group* text = first_group(g, 1);
    if (!text) return false;
    const Group* style = first_group(g, 7);
    const Group* h = first_group(g, 40);
    const Group* w = first_group(g, 41);
    text_box_core(text->text.c_str(), style ? style->text.c_str() : nullptr, h ? h->pt[0] : 0.0, w ? w->pt[0] : 0.0,
                  lo, hi);
    return true;
}

}  // namespace cadhost::db

// The same lookup as text_box_of, but on a resbuf list. Only the text group is required; a missing
// style, height or width is passed on as null or 0, which text_box_core takes as not given.
int acedTextBox(const resbuf* args, ads_point p1, ads_point p2)
{
    if (!args || !p1 || !p2) return RTERROR;
    const resbuf* text = find_group(args, 1);
    if (!text) return RTERROR;
    const resbuf* st = find_group(args, 7);
    const resbuf* h = find_group(args, 40);
    const resbuf* w = find_group(args, 41);
    // A text buffer holding a null string is measured as empty text.
    text_box_core(text->resval.rstring ? text->resval.rstring : "", st ? st->resval.rstring : nullptr,
                  h ? h->resval.rreal : 0.0, w ? w->resval.rreal : 0.0, p1, p2);
    return RTNORM;
}
