// The erase of earlier output: tagged entities of the current coordinate file, by kind and range.
//
// State: none (the filter and the selection live for one step).
#include "drawing/erase_output.h"
#include "drawing/draw_command.h"

#include "coordfiles/crd_range.h"
#include "engine/settings.h"
#include "util/db_helpers.h"
#include "util/lisp_vars.h"

#include "cadhost/db.h"
#include "cadhost/selection.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

const resbuf* first_of(const resbuf* list, int code)
{
    for (const resbuf* rb = list; rb; rb = rb->rbnext)
        if (rb->restype == code) return rb;
    return nullptr;
}

// The entity's type (group 0).
std::string type_of(const resbuf* data)
{
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if ((rb->restype == 0 || rb->restype == RTDXF0) && rb->resval.rstring) return rb->resval.rstring;
    return "";
}

// The first 1000 group of the TARNEX data: the coordinate-file name.
const resbuf* tarnex_crd(const resbuf* data)
{
    const resbuf* rb = data;
    while (rb && !(rb->restype == 1001 && rb->resval.rstring && !strcasecmp(rb->resval.rstring, "TARNEX")))
        rb = rb->rbnext;
    return rb ? first_of(rb->rbnext, 1000) : nullptr;
}

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

EraseRangeFilter::EraseRangeFilter(const char* range_, int kinds_, int inRangeOnly_)
    : range(range_), kinds(kinds_), inRangeOnly(inRangeOnly_)
{
}

int EraseRangeFilter::InRange(const resbuf* data) const
{
    if (!data) return 0;
    if (!inRangeOnly) return 1;
    const char* r = range.buffer && range.buffer[0] ? range.buffer : "ALL";
    if (const resbuf* brace = first_of(data, 1002)) {
        qlString text;
        rb_read_long_string(brace->rbnext, &text);
        return ranges_overlap(text.buffer ? text.buffer : "", r) ? 1 : 0;
    }
    const resbuf* first = first_of(data, 1000);
    if (!first || !first->rbnext) return 1;
    const resbuf* points = first->rbnext;
    if (points->restype != 1000 || !points->resval.rstring) return 1;
    return ranges_overlap(points->resval.rstring, r) ? 1 : 0;
}

void EraseRangeFilter::EraseIf(int bit, const resbuf* data, ads_name ent)
{
    if ((kinds & bit) && InRange(data) && erase_entity(ent) == RTNORM) ++erased;
}

void EraseRangeFilter::ErasePointBlock(const resbuf* data, ads_name ent)
{
    EraseIf(kDrawPointsBit, data, ent);
}

void EraseRangeFilter::EraseSymbol(const resbuf* data, ads_name ent)
{
    EraseIf(kDrawSymbolsBit, data, ent);
}

void EraseRangeFilter::ErasePointEntity(const resbuf* data, ads_name ent)
{
    EraseIf(kDrawPointsBit, data, ent);
}

void EraseRangeFilter::EraseLinework(const resbuf* data, ads_name ent)
{
    EraseIf(kDrawLineworkBit, data, ent);
}

void EraseRangeFilter::EraseFace(const resbuf* data, ads_name ent)
{
    EraseIf(kDrawFacesBit, data, ent);
}

int erase_tagged_output(const char* crdName, const char* range, int kinds, int inRangeOnly, int mode)
{
    EraseRangeFilter filter(range, kinds, inRangeOnly);
    resbuf* sel = acutBuildList(-3, 1001, "TARNEX", 0);
    ads_name ss = {0, 0};
    const int got = acedSSGet("X", nullptr, nullptr, sel, ss);
    acutRelRb(sel);
    if (got != RTNORM) return 0;
    long count = 0;
    acedSSLength(ss, &count);
    resbuf* apps = acutBuildList(RTSTR, "TARNEX", 0);
    for (long i = 0; i < count; ++i) {
        ads_name ent;
        if (acedSSName(ss, i, ent) != RTNORM) continue;
        resbuf* data = acdbEntGetX(ent, apps);
        if (!data) continue;
        const resbuf* crd = tarnex_crd(data);
        const resbuf* xdata = first_of(data, -3);
        if (crd && crd->resval.rstring && !strcasecmp(crd->resval.rstring, crdName ? crdName : "")) {
            const std::string type = type_of(data);
            const bool spare = mode == kModeCurrentLinework;
            if (!strcasecmp(type.c_str(), "INSERT")) {
                if (!spare) {
                    const resbuf* block = first_of(data, 2);
                    const std::string name = block && block->resval.rstring ? upper(block->resval.rstring) : "";
                    if (name.rfind("SRVPN", 0) == 0) filter.ErasePointBlock(xdata, ent);
                    else if (first_of(data, 1070) || first_of(data, 100)) filter.EraseSymbol(xdata, ent);
                }
            } else if (type == "POINT" || type == "TEXT" || type == "MTEXT") {
                if (!spare) filter.ErasePointEntity(xdata, ent);
            } else if (type == "AECC_POINT") {
                if (!spare) filter.ErasePointBlock(xdata, ent);
            } else if (type == "3DFACE") {
                filter.EraseFace(xdata, ent);
            } else {
                filter.EraseLinework(xdata, ent);
            }
        }
        acutRelRb(data);
    }
    acutRelRb(apps);
    acedSSFree(ss);
    return filter.Erased();
}

void erase_earlier_output(RunState& run)
{
    if (erase_old != 1) return;
    erase_tagged_output(CRDName, rons.buffer ? rons.buffer : "", drawing_mode, erase_old_in_range, run.mode);
}
