// Entity utilities through entity data lists and the object interface.
#include "drawing/entity_utils.h"
#include "drawing/label_box.h"
#include "util/ename_array.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"
#include "util/unit_text.h"

#include "cadhost/commands.h"
#include "cadhost/db.h"
#include "cadhost/dbentities.h"
#include "cadhost/dbobjects.h"
#include "cadhost/geometry.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// The result points into the list, so it is valid until that list is released.
const resbuf* find_group(const resbuf* list, int code)
{
    for (const resbuf* rb = list; rb; rb = rb->rbnext)
        if (rb->restype == code) return rb;
    return nullptr;
}

// Owns the entity's data list for one scope. When the entity cannot be read rb is null; find_group
// then finds nothing and real gives its fallback.
struct DataList {
    resbuf* rb;
    explicit DataList(const ads_name e) : rb(acdbEntGet(e)) {}
    ~DataList() { acutRelRb(rb); }
    DataList(const DataList&) = delete;
    DataList& operator=(const DataList&) = delete;
    double real(int code, double fallback = 0) const
    {
        const resbuf* g = find_group(rb, code);
        return g ? g->resval.rreal : fallback;
    }
};

// The offset of the lower-left corner from the insertion point, and the box's size.
void text_box_size(const DataList& d, const char* type, double offset[2], double* w, double* h)
{
    if (!std::strcmp(type, "TEXT") || !std::strcmp(type, "ATTRIB")) {
        ads_point lo, hi;
        // The box comes back as if the text were unrotated with its insertion point at the origin,
        // so lo is directly the offset to the lower-left corner.
        if (acedTextBox(d.rb, lo, hi) != RTNORM)
            throw std::runtime_error("acad_textbox error attempting to access TEXT or ATTRIB entity");
        *w = hi[0] - lo[0];
        *h = hi[1] - lo[1];
        offset[0] = lo[0];
        offset[1] = lo[1];
        return;
    }
    if (!std::strcmp(type, "MTEXT")) {
        *w = d.real(42);
        *h = d.real(43);
        const resbuf* g = find_group(d.rb, 71);
        int attach = g ? g->resval.rint : 1;
        // Attachment 1 to 9 runs left to right, top to bottom. For 6 (middle right) row is 1 and
        // col is 2, so the offset is (-w, -h/2) from the insertion point.
        int row = (attach - 1) / 3, col = (attach - 1) % 3;
        offset[1] = row == 0 ? -*h : row == 1 ? -*h / 2 : 0;
        offset[0] = col == 0 ? 0 : col == 1 ? -*w / 2 : -*w;
        return;
    }
    // A different exception type from the failed text box: GetBoundingBox reports that one to the
    // user but answers 0 silently for this one.
    throw std::invalid_argument("attempt to compute range of non TEXT, ATTRIB, or MTEXT entity");
}

void turned(double a, double x, double y, double out[2])
{
    out[0] = x * std::cos(a) - y * std::sin(a);
    out[1] = x * std::sin(a) + y * std::cos(a);
}

}  // namespace

int get_entity_extents(const ads_name entity, double min[3], double max[3])
{
    for (int i = 0; i < 3; ++i) min[i] = max[i] = 0;
    AcDbObjectId id;
    AcDbEntity* e = nullptr;
    if (acdbGetObjectId(id, entity) != Acad::eOk || acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk || !e)
        return 0;
    AcDbExtents ext;
    Acad::ErrorStatus es = e->getGeomExtents(ext);
    // Closed before the status is looked at, so a failed extents call does not leave the entity
    // open.
    e->close();
    if (es != Acad::eOk) return 0;
    const AcGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
    min[0] = lo.x, min[1] = lo.y, min[2] = lo.z;
    max[0] = hi.x, max[1] = hi.y, max[2] = hi.z;
    return 1;
}

int get_enames_extents(double min[3], double max[3], MtENameArray* names)
{
    for (int i = 0; i < 3; ++i) {
        // An inverted box, so the first real extents replace both ends.
        min[i] = DBL_MAX;
        max[i] = -DBL_MAX;
    }
    int count = 0;
    for (int k = 0; names && k < names->Count(); ++k) {
        ads_name e;
        names->Get(k, e);
        double lo[3], hi[3];
        // Skipped because its zeroed box would pull the total towards the origin.
        if (!get_entity_extents(e, lo, hi)) continue;
        for (int i = 0; i < 3; ++i) {
            min[i] = std::fmin(min[i], lo[i]);
            max[i] = std::fmax(max[i], hi[i]);
        }
        ++count;
    }
    return count;
}

void zoom_center_if_outside(const double p1[3], const double p2[3])
{
    double side = std::fmax(p2[0] - p1[0], p2[1] - p1[1]);
    ads_point centre = {(p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2, 0};
    double size = 0, view[3] = {0, 0, 0};
    if (!get_sysvar_real(&size, "VIEWSIZE") || !get_sysvar_point(view, "VIEWCTR")) return;
    // Half the view height is compared with the distance to the centre less half the side. With
    // VIEWSIZE 100, a centre 80 away and a side of 40, 50 < 60 zooms; with a side of 80, 50 < 40
    // does not. The empty last answer accepts the current height.
    if (size / 2 < std::hypot(centre[0] - view[0], centre[1] - view[1]) - side / 2)
        acedCommand(RTSTR, "_.ZOOM", RTSTR, "_C", RT3DPOINT, centre, RTSTR, "", 0);
}

int get_entity_handle(const ads_name entity, char* out)
{
    out[0] = 0;
    DataList d(entity);
    const resbuf* h = find_group(d.rb, 5);
    if (!h || !h->resval.rstring || !h->resval.rstring[0] || !std::strcmp(h->resval.rstring, "0")) return 0;
    std::snprintf(out, 17, "%s", h->resval.rstring);
    return 1;
}

static void set_highlight(const ads_name entity, bool on)
{
    AcDbObjectId id;
    AcDbEntity* e = nullptr;
    if (acdbGetObjectId(id, entity) != Acad::eOk || acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk || !e) return;
    if (on) e->highlight();
    else e->unhighlight();
    e->close();
}

void highlight_entity(const ads_name entity) { set_highlight(entity, true); }
void unhighlight_entity(const ads_name entity) { set_highlight(entity, false); }

bool set_entity_visible(const ads_name entity, bool visible)
{
    AcDbObjectId id;
    AcDbEntity* e = nullptr;
    if (acdbGetObjectId(id, entity) != Acad::eOk || acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk || !e)
        return false;
    const AcDb::Visibility wanted = visible ? AcDb::kVisible : AcDb::kInvisible;
    // An entity that already has the wanted visibility counts as success and is not modified.
    bool ok = e->visibility() == wanted || e->setVisibility(wanted, true) == Acad::eOk;
    e->close();
    return ok;
}

bool hide_entity(const ads_name entity) { return set_entity_visible(entity, false); }
bool show_entity(const ads_name entity) { return set_entity_visible(entity, true); }

// When the answer is 0 the corners, width and height are left unwritten.
int GetBoundingBox(const ads_name text, double corners[4][3], double* width, double* height)
{
    DataList d(text);
    if (!d.rb) return 0;
    const resbuf* type = find_group(d.rb, 0);
    double offset[2] = {0, 0}, w = 0, h = 0;
    try {
        text_box_size(d, type && type->resval.rstring ? type->resval.rstring : "", offset, &w, &h);
    } catch (const std::runtime_error& e) {
        message_box((std::string("::GetBoundingBox: ") + e.what()).c_str());
        return 0;
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (width) *width = w;
    if (height) *height = h;
    double a = d.real(50);
    const resbuf* ins = find_group(d.rb, 10);
    double c[3] = {0, 0, 0};
    if (ins) std::memcpy(c, ins->resval.rpoint, sizeof c);
    const double local[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int k = 0; k < 4; ++k) {
        double t[2];
        // The offset is added before the turn because the text rotates about its insertion point,
        // not its corner. With no offset, w 10 and a quarter turn, the lower-right corner (10, 0)
        // goes to (0, 10).
        turned(a, offset[0] + local[k][0], offset[1] + local[k][1], t);
        corners[k][0] = c[0] + t[0];
        corners[k][1] = c[1] + t[1];
        corners[k][2] = c[2];
    }
    return 1;
}

int text_label_box(const ads_name text, LabelBox* out)
{
    double corners[4][3], w = 0, h = 0;
    // Written as not greater, so a NaN extent is refused along with a flat box.
    if (!GetBoundingBox(text, corners, &w, &h) || !(w > 1e-6) || !(h > 1e-6)) return 0;
    out->Set(corners[0], corners[1], corners[2]);
    return 1;
}

double text_angle_along(const double p0[2], const double p1[2])
{
    double a = direction_angle(p0, p1);
    // Drops the sense of the line: the angle is folded into the half turn from 0, then into -90 to
    // 90 degrees. 200 degrees becomes 20, and 170 becomes -10.
    double r = a - std::floor(a / M_PI) * M_PI;
    if (r > M_PI / 2) r -= M_PI;
    double twist = 0;
    get_sysvar_real(&twist, "VIEWTWIST");
    // The twist decides the flip but is not part of the result, which stays a world angle. With r
    // 80 and a twist of 30 degrees, t is 110, so -100 is returned and shows as -70.
    double t = r + twist;
    if (t > M_PI / 2) return r - M_PI;
    if (t < -M_PI / 2) return r + M_PI;
    return r;
}
