// Polylines read back through the object interface of the drawing.
#include "drawing/polyline_readback.h"
#include "util/linked_list.h"
#include "drawing/entity_utils.h"
#include "drawing/layers_styles.h"
#include "geometry/primitives.h"
#include "util/lisp_vars.h"

#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/dbentities.h"
#include "cadhost/dbobjects.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

// Puts a new vertex in front of the chain; false when memory runs out.
bool push_front(VertexNode** head, const double p[3], double bulge)
{
    // The one place where the readers below add a vertex. Each call costs the same however long
    // the chain is, but the chain ends up in the opposite order of the calls. A caller walking
    // forwards therefore has to reverse it at the end.
    VertexNode* v = newVertex(p);
    if (!v) return false;
    v->bulge = bulge;
    v->next = *head;
    *head = v;
    return true;
}

// Finds the block record that owns the entity and compares its name, ignoring case, with the
// current space's. An entity without an owner passes. A record that cannot be opened counts as a
// refusal, and prints no message.
bool in_current_space(const AcDbEntity* e)
{
    AcDbObjectId owner = e->blockId();
    if (owner.isNull()) return true;
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, owner, AcDb::kForRead) != Acad::eOk || !rec) return false;
    const char* name = nullptr;
    rec->getName(name);
    // The comparison comes before close(), while the record the name was read from is still open.
    bool same = name && !strcasecmp(name, current_space_name());
    rec->close();
    if (!same) acutPrintf("\nError: Object is in wrong space");
    return same;
}

// vertexIterator() hands its iterator to the caller. Holding it in a unique_ptr with this deleter
// releases it on the early returns of the two vertex loops as well as at their end.
struct IteratorDeleter {
    void operator()(AcDbObjectIterator* it) const { delete it; }
};

// Vertices of a 2D polyline, built backwards; false (chain freed) on a refusal.
bool read_2d(AcDb2dPolyline* pl, int allowArcs, VertexNode** head)
{
    std::unique_ptr<AcDbObjectIterator, IteratorDeleter> it(pl->vertexIterator());
    for (it->start(); !it->done(); it->step()) {
        AcDb2dVertex* v = nullptr;
        if (acdbOpenObject(v, it->objectId(), AcDb::kForRead) != Acad::eOk || !v) {
            acutPrintf("\nError: unable to read 2d polyline");
            *head = freeChain(*head);
            return false;
        }
        // Tested before the vertex is added, so a caller that asked for straight segments gets no
        // chain at all rather than one with its arcs flattened.
        if (!allowArcs && v->bulge() != 0) {
            acutPrintf("\nError: unable to handle a polyline with an arc.");
            v->close();
            *head = freeChain(*head);
            return false;
        }
        bool ok = true;
        // Control points of a spline-fitted polyline are only its frame and do not lie on the
        // drawn curve, so they stay out of the chain.
        if (v->vertexType() != AcDb::k2dSplineCtlVertex) {
            // A 2D vertex stores its position in the polyline's own coordinate system. Asking the
            // polyline for it gives the world position that the chain promises.
            AcGePoint3d p = pl->vertexPosition(*v);
            double xyz[3] = {p.x, p.y, p.z};
            ok = push_front(head, xyz, v->bulge());
        }
        v->close();
        if (!ok) return false;
    }
    *head = reverse_vertex_chain(*head);
    return true;
}

bool read_3d(AcDb3dPolyline* pl, VertexNode** head)
{
    std::unique_ptr<AcDbObjectIterator, IteratorDeleter> it(pl->vertexIterator());
    for (it->start(); !it->done(); it->step()) {
        AcDb3dPolylineVertex* v = nullptr;
        Acad::ErrorStatus es = acdbOpenObject(v, it->objectId(), AcDb::kForRead);
        if (es != Acad::eOk || !v) {
            acutPrintf("\nError: unable to read 3d polyline, theErr=%d", int(es));
            *head = freeChain(*head);
            return false;
        }
        bool ok = true;
        if (!(int(v->vertexType()) & 0xD2)) {
            AcGePoint3d p = v->position();
            double xyz[3] = {p.x, p.y, p.z};
            // 3D polylines have no arcs, so the bulge is 0 and there is no allowArcs test here.
            ok = push_front(head, xyz, 0);
        }
        v->close();
        if (!ok) return false;
    }
    *head = reverse_vertex_chain(*head);
    return true;
}

bool read_lightweight(AcDbPolyline* pl, int allowArcs, VertexNode** head)
{
    // Walking from the last vertex to the first cancels the reversal made by push_front, so this
    // reader needs no reverse_vertex_chain. The count is cast to int because an unsigned index
    // would wrap at 0 and the loop would not end.
    for (int i = int(pl->numVerts()) - 1; i >= 0; --i) {
        double bulge = 0;
        pl->getBulgeAt(unsigned(i), bulge);
        if (!allowArcs && bulge != 0) {
            acutPrintf("\nError: unable to handle a polyline with an arc.");
            *head = freeChain(*head);
            return false;
        }
        AcGePoint3d p;
        pl->getPointAt(unsigned(i), p);
        double xyz[3] = {p.x, p.y, p.z};
        if (!push_front(head, xyz, bulge)) return false;
    }
    return true;
}

// Any other entity by its data list: an AECC_CONTOUR gives its points at its elevation.
VertexNode* read_other(const ads_name entity)
{
    resbuf* data = acdbEntGet(entity);
    VertexNode* head = nullptr;
    const resbuf* type = data;
    while (type && type->restype != 0) type = type->rbnext;
    if (type && type->resval.rstring && !std::strcmp(type->resval.rstring, "AECC_CONTOUR")) {
        acutPrintf("\nSelected entity is AECC_CONTOUR.");
        double elevation = 0;
        // The elevation gets a pass of its own because each point needs it, wherever group 40
        // stands in the list. When there are several, the last one counts.
        for (const resbuf* rb = data; rb; rb = rb->rbnext)
            if (rb->restype == 40) elevation = rb->resval.rreal;
        for (const resbuf* rb = data; rb; rb = rb->rbnext) {
            if (rb->restype != 10) continue;
            double p[3] = {rb->resval.rpoint[0], rb->resval.rpoint[1], elevation};
            if (!push_front(&head, p, 0)) break;
        }
        head = reverse_vertex_chain(head);
    } else {
        acutPrintf("\nSelected entity is not a 2d or 3d polyline.");
    }
    acutRelRb(data);
    return head;
}

// Tiny bulges on short segments go; repeated points collapse into the first of them.
void clean_chain(VertexNode* head)
{
    // The step forward happens only when two neighbours differ. After a collapse the same vertex
    // meets its new successor, so three equal points in a row also become one. The last and first
    // vertices of a closed polyline are not compared, as the chain does not run round.
    for (VertexNode* v = head; v && v->next;) {
        VertexNode* s = v->next;
        double b = std::fabs(v->bulge);
        // Bulge times chord is twice the arc's height, so the test drops arcs too flat to matter.
        // A bulge of 5e-7 over a chord of 1 gives 5e-7 and is cleared; over a chord of 10 it gives
        // 5e-6 and stays.
        if (b > 0 && b < 1e-6 && b * dist2d(&v->x, &s->x) < 1e-6) v->bulge = 0;
        double a[3] = {v->x, v->y, v->z}, c[3] = {s->x, s->y, s->z};
        if (samePoint3d(a, c)) {
            v->next = s->next;
            // The segment that remains is the one leaving the second point, so its bulge has to
            // move to the vertex that is kept.
            v->bulge = s->bulge;
            // freeChain releases everything linked behind its argument, so the vertex is cut loose
            // first. Otherwise the rest of the polyline would go with it.
            s->next = nullptr;
            freeChain(s);
            continue;
        }
        v = s;
    }
}

}  // namespace

VertexNode* reverse_vertex_chain(VertexNode* head) { return reverse_links(head); }

// Opens the entity, lets its class choose the reader and tidies the result with clean_chain.
// *closed is written only for the three polyline classes, so a caller that may pass something else
// has to set it beforehand. The handle is filled in only after the space test has passed.
VertexNode* read_polyline_vertices(const ads_name entity, int allowArcs, int* closed, char* handle, int checkSpace)
{
    AcDbObjectId id;
    AcDbEntity* e = nullptr;
    if (acdbGetObjectId(id, entity) != Acad::eOk || acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk || !e)
        return nullptr;
    if (checkSpace && !in_current_space(e)) {
        e->close();
        return nullptr;
    }
    if (handle) get_entity_handle(entity, handle);
    VertexNode* head = nullptr;
    if (auto* p2 = AcDb2dPolyline::cast(e)) {
        if (closed) *closed = p2->isClosed() ? 1 : 0;
        bool ok = read_2d(p2, allowArcs, &head);
        // The entity is closed before the result is looked at, so a refused polyline is not left
        // open.
        e->close();
        if (!ok) return nullptr;
    } else if (auto* p3 = AcDb3dPolyline::cast(e)) {
        if (closed) *closed = p3->isClosed() ? 1 : 0;
        bool ok = read_3d(p3, &head);
        e->close();
        if (!ok) return nullptr;
    } else if (auto* lw = AcDbPolyline::cast(e)) {
        if (closed) *closed = lw->isClosed() ? 1 : 0;
        bool ok = read_lightweight(lw, allowArcs, &head);
        e->close();
        if (!ok) return nullptr;
    } else {
        e->close();
        head = read_other(entity);
    }
    clean_chain(head);
    return head;
}

namespace {

PlineProps default_props()
{
    PlineProps p;
    initPlineProps(&p);
    // 4 is none of the polyline kinds. It stays when the entity is no polyline, and
    // get_pline_props tests for it at its end.
    p.kind = 4;
    p.startWidth = p.endWidth = 0;
    p.linetypeScale = 1.0;
    p.smoothType = 0;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    // New pieces take the drawing's current colour, or 256, which is BYLAYER, when there is no
    // working database.
    p.colour = db ? db->cecolor().colorIndex() : 256;
    p.thickness = 0;
    p.flags = 0;
    std::snprintf(p.linetype, sizeof p.linetype, "%s", "BYLAYER");
    p.layer[0] = 0;
    p.xdata = nullptr;
    return p;
}

// The NGIS_GIS_2000 items (after the -3 sentinel, when the data hold one) go into p.xdata.
void take_gis_xdata(AcDbEntity* e, PlineProps* p)
{
    resbuf* data = e->xData("NGIS_GIS_2000");
    for (resbuf* rb = data; rb; rb = rb->rbnext) {
        if (rb->restype != -3) continue;
        p->xdata = rb->rbnext;
        // Cutting the list behind the sentinel splits its ownership: the items after it now belong
        // to p->xdata, and the release below frees only the part up to the sentinel. Without the
        // cut p->xdata would point at freed memory.
        rb->rbnext = nullptr;
        break;
    }
    acutRelRb(data);
}

double linetype_scale_of(const ads_name entity)
{
    resbuf* data = acdbEntGet(entity);
    // The scale of an entity whose data hold no group 48.
    double scale = 1.0;
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 48) scale = rb->resval.rreal;
    acutRelRb(data);
    return scale;
}

// Takes over text: it is copied, cut to size if need be, and then freed, so the caller must not
// use it again. Null gives an empty string.
void copy_text(char* out, size_t size, char* text)
{
    std::snprintf(out, size, "%s", text ? text : "");
    if (text) acad_free(text);
}

// Whether the entity's flags (group 70) have linetype generation on.
bool linetype_generation_on(const ads_name entity)
{
    resbuf* data = acdbEntGet(entity);
    bool on = false;
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 70) on = (rb->resval.rint & 128) != 0;
    acutRelRb(data);
    return on;
}

void props_2d(const AcDb2dPolyline* pl, const ads_name entity, PlineProps* p)
{
    p->kind = 0;
    switch (pl->polyType()) {
    case AcDb::k2dFitCurvePoly: p->flags = 2; break;
    case AcDb::k2dQuadSplinePoly: p->smoothType = 5, p->flags = 4; break;
    case AcDb::k2dCubicSplinePoly: p->smoothType = 6, p->flags = 4; break;
    default: break;
    }
    // The bits are added to the curve type set above: a closed cubic spline polyline with linetype
    // generation has 4 + 1 + 128 = 133.
    if (pl->isClosed()) p->flags |= 1;
    if (linetype_generation_on(entity)) p->flags |= 128;
    p->thickness = pl->thickness();
    p->startWidth = pl->defaultStartWidth();
    p->endWidth = pl->defaultEndWidth();
}

void props_lightweight(const AcDbPolyline* pl, const ads_name entity, PlineProps* p)
{
    p->kind = 2;
    if (pl->isClosed()) p->flags |= 1;
    resbuf* data = acdbEntGet(entity);
    for (const resbuf* rb = data; rb; rb = rb->rbnext) {
        if (rb->restype == 70 && (rb->resval.rint & 128)) p->flags |= 128;
        // Group 43 is the constant width. A polyline whose width varies has none, and its pieces
        // keep the default width 0.
        if (rb->restype == 43) p->startWidth = rb->resval.rreal;
    }
    acutRelRb(data);
    p->endWidth = p->startWidth;
    p->thickness = pl->thickness();
}

void props_3d(const AcDb3dPolyline* pl, PlineProps* p)
{
    p->kind = 1;
    p->flags = 8;
    // 12 is the 3D bit 8 plus the spline bit 4. These are plain assignments, so the closed bit has
    // to be added after them.
    if (pl->polyType() == AcDb::k3dQuadSplinePoly) p->smoothType = 5, p->flags = 12;
    if (pl->polyType() == AcDb::k3dCubicSplinePoly) p->smoothType = 6, p->flags = 12;
    if (pl->isClosed()) p->flags |= 1;
}

}  // namespace

// Starts from the defaults and overwrites what the entity can tell, so an early return still gives
// a usable record, with xdata null. A caller that gets xdata has to release it with acutRelRb.
PlineProps get_pline_props(const ads_name entity)
{
    PlineProps p = default_props();
    if (!entity || (entity[0] == 0 && entity[1] == 0)) return p;
    AcDbObjectId id;
    AcDbEntity* e = nullptr;
    if (acdbGetObjectId(id, entity) != Acad::eOk || acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk || !e)
        return p;
    take_gis_xdata(e, &p);
    copy_text(p.layer, sizeof p.layer, e->layer());
    copy_text(p.linetype, sizeof p.linetype, e->linetype());
    p.colour = e->colorIndex();
    if (auto* p2 = AcDb2dPolyline::cast(e)) props_2d(p2, entity, &p);
    else if (auto* lw = AcDbPolyline::cast(e)) props_lightweight(lw, entity, &p);
    else if (auto* p3 = AcDb3dPolyline::cast(e)) props_3d(p3, &p);
    e->close();
    p.linetypeScale = linetype_scale_of(entity);
    int plinegen = 0;
    // A polyline carries its own linetype generation bit, read above. For other entities, such as
    // a LINE, the drawing's PLINEGEN setting decides.
    if (p.kind == 4 && get_sysvar_int(&plinegen, "PLINEGEN") && plinegen == 1) p.flags |= 128;
    return p;
}
