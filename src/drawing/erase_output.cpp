// The erase of earlier output: tagged entities of the current coordinate file, by kind and range.
//
// State: none (the filter and the selection live for one step).
#include "drawing/erase_output.h"
#include "drawing/draw_command.h"
#include "drawing/point_draw.h"
#include "drawing/point_draw_mgr.h"
#include "drawing/point_xdata.h"
#include "util/ename_array.h"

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
    // Ordinary entity groups can precede the extended data, so the search for the name starts
    // after the TARNEX application name. On null the caller leaves the entity alone.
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

void erase_tagged_entities(EraseRangeFilter& filter, const char* crdName, int mode, PointDrawMgr* manager);

// Erases every entity the point names; the number erased.
int erase_point_entities(PointDrawMgr* manager, PointDraw* point)
{
    MtENameArray names;
    // Counted before the erase, while the point still has its entities to list.
    const int count = point->GetEntities(&names, false);
    manager->ErasePoint(point);
    return count;
}

// The points of the drawing that the manager reads back, erased by range and coordinate file.
int erase_managed_points(PointDrawMgr* manager, const char* crdName, const char* range)
{
    manager->SetCompareCrdNames(1);
    if (manager->SelectPoints(0, nullptr, nullptr, nullptr, nullptr, 0) != 0) return 0;
    const char* r = range && range[0] ? range : "ALL";
    int erased = 0;
    PointDraw point;
    while (manager->NextPoint(&point) == 0) {
        char crd[kCrdPathReadSize];
        point.GetCrdName(crd, sizeof crd);
        // A point without a coordinate-file name is taken as belonging to the current file; the
        // tagged pass, in contrast, requires a matching name.
        if (point_in_range(point.pointName.buffer, r) && (!crd[0] || !strcasecmp(crd, crdName ? crdName : "")))
            erased += erase_point_entities(manager, &point);
        point.Reset();
    }
    return erased;
}

}  // namespace

EraseRangeFilter::EraseRangeFilter(const char* range_, int kinds_, int inRangeOnly_)
    : range(range_), kinds(kinds_), inRangeOnly(inRangeOnly_)
{
}

// Works on the extended data from -3 on. Null data is out of range; with inRangeOnly off all other
// data passes. With it on, a tag that has no point list still counts as in range.
int EraseRangeFilter::InRange(const resbuf* data) const
{
    if (!data) return 0;
    if (!inRangeOnly) return 1;
    const char* r = range.buffer && range.buffer[0] ? range.buffer : "ALL";
    // A brace opens a point list that may be split over several strings, so it is read as one long
    // string before the comparison.
    if (const resbuf* brace = first_of(data, 1002)) {
        qlString text;
        rb_read_long_string(brace->rbnext, &text);
        return ranges_overlap(text.buffer ? text.buffer : "", r) ? 1 : 0;
    }
    // Without a brace the first string is the file name and the next one the points. A partial
    // overlap is enough: a tag for points 5 to 9 meets a range of 8 to 20.
    const resbuf* first = first_of(data, 1000);
    if (!first || !first->rbnext) return 1;
    const resbuf* points = first->rbnext;
    if (points->restype != 1000 || !points->resval.rstring) return 1;
    return ranges_overlap(points->resval.rstring, r) ? 1 : 0;
}

void EraseRangeFilter::EraseIf(int bit, const resbuf* data, ads_name ent)
{
    // The tests run left to right, so the entity is touched only after its kind and range pass,
    // and counted only when the erase succeeded.
    if ((kinds & bit) && InRange(data) && erase_entity(ent) == RTNORM) ++erased;
}

void EraseRangeFilter::ErasePointBlock(const resbuf* data, ads_name ent, PointDrawMgr* manager)
{
    if (!manager) return EraseIf(kDrawPointsBit, data, ent);
    if (!(kinds & kDrawPointsBit) || !InRange(data)) return;
    PointDraw point;
    // The block is one part of a point: reading it back gives the entities that belong to it, and
    // they go together. The total grows by their number, not by one.
    manager->ReadPoint(ent, &point, true);
    erased += erase_point_entities(manager, &point);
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

int erase_tagged_output(const char* crdName, const char* range, int kinds, int inRangeOnly, int mode,
                        PointDrawMgr* manager)
{
    EraseRangeFilter filter(range, kinds, inRangeOnly);
    erase_tagged_entities(filter, crdName, mode, manager);
    // Runs second, on points the tagged pass left behind, and adds its count to the same total.
    // The current-linework mode keeps points, so it is skipped there.
    if (manager && mode != kModeCurrentLinework && (kinds & kDrawPointsBit))
        filter.CountErased(erase_managed_points(manager, crdName, range));
    return filter.Erased();
}

namespace {

void erase_tagged_entities(EraseRangeFilter& filter, const char* crdName, int mode, PointDrawMgr* manager)
{
    resbuf* sel = acutBuildList(-3, 1001, "TARNEX", 0);
    ads_name ss = {0, 0};
    const int got = acedSSGet("X", nullptr, nullptr, sel, ss);
    acutRelRb(sel);
    if (got != RTNORM) return;
    long count = 0;
    acedSSLength(ss, &count);
    resbuf* apps = acutBuildList(RTSTR, "TARNEX", 0);
    for (long i = 0; i < count; ++i) {
        ads_name ent;
        if (acedSSName(ss, i, ent) != RTNORM) continue;
        resbuf* data = acdbEntGetX(ent, apps);
        // Erasing a point block can also remove later members of this selection; these give no
        // data here and are passed over.
        if (!data) continue;
        const resbuf* crd = tarnex_crd(data);
        const resbuf* xdata = first_of(data, -3);
        if (crd && crd->resval.rstring && !strcasecmp(crd->resval.rstring, crdName ? crdName : "")) {
            const std::string type = type_of(data);
            // In this mode points, texts and symbols are kept; faces and linework still depend on
            // the kinds.
            const bool spare = mode == kModeCurrentLinework;
            if (!strcasecmp(type.c_str(), "INSERT")) {
                if (!spare) {
                    const resbuf* block = first_of(data, 2);
                    const std::string name = block && block->resval.rstring ? upper(block->resval.rstring) : "";
                    // Upper-cased first because block names ignore case. rfind at position 0
                    // accepts the name only when it starts with SRVPN.
                    if (name.rfind("SRVPN", 0) == 0) filter.ErasePointBlock(xdata, ent, manager);
                    else if (first_of(data, 1070) || first_of(data, 100)) filter.EraseSymbol(xdata, ent);
                }
            } else if (type == "POINT" || type == "TEXT" || type == "MTEXT") {
                if (!spare) filter.ErasePointEntity(xdata, ent);
            } else if (type == "AECC_POINT") {
                // The null manager makes ErasePointBlock erase this single entity instead of
                // reading a point from it.
                if (!spare) filter.ErasePointBlock(xdata, ent, nullptr);
            } else if (type == "3DFACE") {
                filter.EraseFace(xdata, ent);
            } else {
                // Types not named above count as linework, so a new tagged entity type falls under
                // that kind until it gets its own branch.
                filter.EraseLinework(xdata, ent);
            }
        }
        acutRelRb(data);
    }
    acutRelRb(apps);
    acedSSFree(ss);
}

}  // namespace

void erase_earlier_output(RunState& run)
{
    if (erase_old != 1) return;
    // The kinds come from drawing_mode, so a run clears the kinds it is about to draw: with the
    // faces bit alone, points and linework stay.
    erase_tagged_output(CRDName, rons.buffer ? rons.buffer : "", drawing_mode, erase_old_in_range, run.mode,
                        run.eraseManager.get());
}
