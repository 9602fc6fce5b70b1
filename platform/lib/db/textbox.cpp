// acedTextBox on the fixed text-metrics model described in cadhost/geometry.h.
#include "drawing.h"

#include "cadhost/geometry.h"
#include "cadhost/sysvar.h"

#include <cstring>

using namespace cadhost::db;

namespace {

const resbuf* find_group(const resbuf* rb, int code)
{
    for (; rb; rb = rb->rbnext)
        if (rb->restype == code) return rb;
    return nullptr;
}

}  // namespace

int acedTextBox(const resbuf* args, ads_point p1, ads_point p2)
{
    if (!args || !p1 || !p2) return RTERROR;
    const resbuf* text = find_group(args, 1);
    if (!text) return RTERROR;
    const char* s = text->resval.rstring ? text->resval.rstring : "";
    const Record* style = nullptr;
    if (const resbuf* st = find_group(args, 7); st && st->resval.rstring)
        style = drawing().table_record("STYLE", st->resval.rstring);
    else
        style = drawing().table_record("STYLE", cadhost::sysvar_str("TEXTSTYLE", "Standard"));
    double h = 0.0;
    if (const resbuf* g = find_group(args, 40)) h = g->resval.rreal;
    if (h <= 0.0 && style && first_group(style->data, 40)) h = first_group(style->data, 40)->pt[0];
    if (h <= 0.0) h = cadhost::sysvar_real("TEXTSIZE", 0.2);
    double w = 0.0;
    if (const resbuf* g = find_group(args, 41)) w = g->resval.rreal;
    if (w <= 0.0 && style && first_group(style->data, 41)) w = first_group(style->data, 41)->pt[0];
    if (w <= 0.0) w = 1.0;
    p1[X] = p1[Y] = p1[Z] = 0.0;
    p2[X] = p2[Y] = p2[Z] = 0.0;
    size_t n = std::strlen(s);
    if (n == 0) return RTNORM;
    p2[X] = static_cast<double>(n) * cadhost::kTextAdvance * h * w;
    p2[Y] = h;
    if (std::strpbrk(s, "gjpqy,;")) p1[Y] = -cadhost::kTextDescent * h;
    return RTNORM;
}
