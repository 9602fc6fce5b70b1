/*
 * Makes triangular 3D faces from corner points or from the triangles of a TIN, and supplies the
 * frame in which a tilted outline can be triangulated. Faces take one of two roads: with a record
 * list they are appended to it, otherwise they are added to model space, where the newest entity
 * is picked up for tagging or for a selection set. FacePlaneFrame must first be built from a ring;
 * outline and holes are then moved into the plane, and the finished TIN and the holes are moved
 * back with the inverse matrix. The transforms change coordinates in place.
 */
#include "drawing/face3d_output.h"
#include "drawing/entity_records.h"
#include "drawing/tags.h"

#include "geometry/chain_passes.h"
#include "geometry/polygon_sets.h"
#include "geometry/vertex_chain.h"
#include "tin/mt_tin.h"

#include "cadhost/db.h"
#include "cadhost/dbentities.h"
#include "cadhost/selection.h"

#include <cmath>

namespace {

// The fourth component 1 makes the translation take effect. The resulting fourth component is
// dropped, which suits the matrices built here, as they have no perspective part.
void transform_point(const Matrix4& m, double& x, double& y, double& z)
{
    Vector4 out;
    m.Apply(&out, {{x, y, z, 1.0}});
    x = out.v[0], y = out.v[1], z = out.v[2];
}

// Measures on a transformed copy, so the caller's ring keeps its world coordinates.
int ring_orientation_in(const Matrix4& m, const VertexNode* ring)
{
    VertexNode* copy = copyChain(ring, 0);
    transform_chain(copy, &m);
    const int orientation = chainOrientation(copy, 0);
    freeChain(copy);
    return orientation;
}

Vector4 vec(const double p[3]) { return {{p[0], p[1], p[2], 0.0}}; }

}  // namespace

// Without keepOrder the second and third corners change places, which turns the face's normal
// round. Colour -1 leaves the entity's colour unset.
int add_3dface(const double p1[3], const double p2[3], const double p3[3], int colour, int keepOrder)
{
    const double* b = keepOrder ? p2 : p3;
    const double* c = keepOrder ? p3 : p2;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk || !table) return 0;
    AcDbBlockTableRecord* model = nullptr;
    const Acad::ErrorStatus opened = table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite);
    // The table is only needed to reach model space and is closed on success and failure alike; an
    // object left open would block later access.
    table->close();
    if (opened != Acad::eOk || !model) return 0;
    auto* face = new AcDbFace(AcGePoint3d(p1[0], p1[1], p1[2]), AcGePoint3d(b[0], b[1], b[2]),
                              AcGePoint3d(c[0], c[1], c[2]));
    if (colour != -1) face->setColorIndex(colour);
    const bool appended = model->appendAcDbEntity(face) == Acad::eOk;
    model->close();
    // Until the append succeeds the face belongs to this function and must be deleted. Afterwards
    // the database owns it, and it may only be closed.
    if (!appended) {
        delete face;
        return 0;
    }
    face->close();
    return 1;
}

// Corner order is settled by the caller, so it is always kept here. A point number without a point
// gives no face.
int tin_triangle_face(MtTIN* tin, int a, int b, int c, int colour)
{
    MtPoint* pa = tin->Point(a);
    MtPoint* pb = tin->Point(b);
    MtPoint* pc = tin->Point(c);
    if (!pa || !pb || !pc) return 0;
    const double p1[3] = {pa->x, pa->y, pa->z}, p2[3] = {pb->x, pb->y, pb->z}, p3[3] = {pc->x, pc->y, pc->z};
    return add_3dface(p1, p2, p3, colour, 1);
}

int tin_triangle_to_face(MtTIN* tin, int triangle, int colour, int keepOrder)
{
    int a = 0, b = 0, c = 0;
    if (!tin->TriangleVertices(triangle, &a, &b, &c)) return 0;
    return keepOrder ? tin_triangle_face(tin, a, b, c, colour) : tin_triangle_face(tin, a, c, b, colour);
}

// With records the triangle is only noted, and neither tag nor crdName is used. Otherwise the new
// face is the last entity in the drawing, which is how it is found for its tag.
int make_3dface(const double p1[3], const double p2[3], const double p3[3], int colour, int keepOrder,
                EntityRecordList* records, PointNumberList* tag, const char* crdName)
{
    if (records) {
        records->Append(new CTriangle(p1, p2, p3, colour, keepOrder));
        return 1;
    }
    if (!add_3dface(p1, p2, p3, colour, keepOrder)) return 0;
    ads_name last;
    if (tag && acdbEntLast(last) == RTNORM) tag_entity(last, crdName, tag, nullptr);
    return 1;
}

// The triangle's corners as a record (second and third swapped unless keepOrder); 0 when a
// corner is missing.
int record_tin_triangle(MtTIN* tin, int triangle, int keepOrder, EntityRecordList* records)
{
    int a = 0, b = 0, c = 0;
    if (!tin->TriangleVertices(triangle, &a, &b, &c)) return 0;
    if (!keepOrder) std::swap(b, c);
    const MtPoint* pa = tin->Point(a);
    const MtPoint* pb = tin->Point(b);
    const MtPoint* pc = tin->Point(c);
    if (!pa || !pb || !pc) return 0;
    const double p1[3] = {pa->x, pa->y, pa->z}, p2[3] = {pb->x, pb->y, pb->z}, p3[3] = {pc->x, pc->y, pc->z};
    records->Append(new CTriangle(p1, p2, p3, -1, keepOrder));
    return 1;
}

// Triangle numbers run from 1 and may have gaps where triangles were deleted, so each is tested.
// Returns the number of faces made. set is optional and is not touched when records are kept.
int draw_tin_faces(MtTIN* tin, int keepOrder, ads_name* set, EntityRecordList* records)
{
    int made = 0;
    if (records) {
        for (int t = 1; t <= tin->triangles.count; ++t)
            if (tin->Triangle(t)) made += record_tin_triangle(tin, t, keepOrder, records);
        return made;
    }
    for (int t = 1; t <= tin->triangles.count; ++t) {
        // Skipping on failure matters: acdbEntLast would otherwise return an older entity and put
        // it in the set.
        if (!tin->Triangle(t) || !tin_triangle_to_face(tin, t, -1, keepOrder)) continue;
        ++made;
        ads_name last;
        if (set && acdbEntLast(last) == RTNORM) acedSSAdd(last, *set, *set);
    }
    return made;
}

FacePlaneFrame::FacePlaneFrame() : matrices(std::make_unique<PlaneMatrices>()) {}

FacePlaneFrame::~FacePlaneFrame() = default;

// The translation acts first, then the axes, so origin becomes (0,0,0) and a point's plane
// coordinates are its offsets along x, y and z. Invert returning 0 means there is no inverse; the
// frame must not be used then.
int FacePlaneFrame::SetAxes(const double x[3], const double y[3], const double z[3], const double origin[3])
{
    matrices->Reset();
    const Matrix4 t = Matrix4::Translation(-origin[0], -origin[1], -origin[2]);
    const Matrix4 r(vec(x), vec(y), vec(z), {{0, 0, 0, 1}});
    matrices->toPlane = r * t;
    return matrices->toPlane.Invert(matrices->fromPlane) == 0.0 ? 0 : 1;
}

// Returns 0 without a usable frame for fewer than three vertices or for a ring that spans no
// plane.
int FacePlaneFrame::FromRing(const VertexNode* ring, int clockwise)
{
    if (chainCount(ring) < 3) return 0;
    const MxVector3 o{ring->x, ring->y, ring->z};
    // Newell's normal, summed from O: the cross products of consecutive vertices (O itself and
    // a closing copy of it add nothing); and the vertex farthest from O.
    MxVector3 normal, previous, far;
    double farSq = 0;
    for (const VertexNode* v = ring->next; v; v = v->next) {
        const MxVector3 a = MxVector3{v->x, v->y, v->z} - o;
        // For the unit square (0,0), (1,0), (1,1), (0,1) the products add up to (0,0,2), twice the
        // area along the normal.
        normal = normal + (previous ^ a);
        previous = a;
        if (a * a > farSq) farSq = a * a, far = a;
    }
    // The ring spans a plane when a vertex stands off the line from O to the farthest one.
    MxVector3 span;
    // The limit applies to the squared cross product: with the farthest vertex at (10,0,0), one at
    // (5,0.00005,0) gives 2.5e-7 and counts as on the line. spanSq changes only when something
    // larger replaces it, so the exact comparison below is reliable.
    double spanSq = 1e-6;
    for (const VertexNode* v = ring->next; v; v = v->next) {
        const MxVector3 n = far ^ (MxVector3{v->x, v->y, v->z} - o);
        if (n * n > spanSq) spanSq = n * n, span = n;
    }
    if (spanSq == 1e-6) return 0;
    // A ring whose parts cancel (a figure eight) encloses no area: its plane is that of the span.
    const double normalSq = normal * normal;
    // For (0,0), (2,2), (2,0), (0,2) the products -4 and 4 cancel, and the span (0,0,-4) takes
    // over. The second test is relative, so rounding residue on large rings is also caught.
    if (normalSq <= 1e-6 || normalSq <= 1e-12 * spanSq) normal = span;
    MxVector3 z = normal;
    unitize(z);
    // y: the world axis least along the normal, moved into the plane, so that a ring in a plane
    // of the world axes keeps its coordinates exactly (first Y, then X, then Z on equal terms).
    const double ax = std::fabs(z.x), ay = std::fabs(z.y), az = std::fabs(z.z);
    // The least aligned axis never coincides with the normal, so y cannot vanish. Normal (0,0,1)
    // gives y (0,1,0) and x (1,0,0), plain world axes; normal (0,1,0) gives y (1,0,0) and x
    // (0,0,1).
    const MxVector3 axis = ay <= ax && ay <= az ? MxVector3{0, 1, 0} : ax <= az ? MxVector3{1, 0, 0} : MxVector3{0, 0, 1};
    MxVector3 y = axis - z * (axis * z);
    unitize(y);
    // y and z are perpendicular unit vectors, so x needs no scaling. The frame therefore preserves
    // distances.
    const MxVector3 x = y ^ z;
    const double xa[3] = {x.x, x.y, x.z}, ya[3] = {y.x, y.y, y.z}, origin[3] = {o.x, o.y, o.z};
    double za[3] = {z.x, z.y, z.z};
    if (!SetAxes(xa, ya, za, origin)) return 0;
    if ((ring_orientation_in(matrices->toPlane, ring) == 1) != (clockwise != 0)) {
        za[0] = -za[0], za[1] = -za[1], za[2] = -za[2];
        if (!SetAxes(xa, ya, za, origin)) return 0;
    }
    return 1;
}

void FacePlaneFrame::ChainToPlane(VertexNode* chain) { transform_chain(chain, &matrices->toPlane); }

void FacePlaneFrame::PolygonsToPlane(BoundaryPolygon* list) { transform_polygons(&matrices->toPlane, list); }

void FacePlaneFrame::PolygonsFromPlane(BoundaryPolygon* list) { transform_polygons(&matrices->fromPlane, list); }

void FacePlaneFrame::TinFromPlane(MtTIN* tin) { transform_tin_points(tin, &matrices->fromPlane); }

void transform_chain(VertexNode* chain, const Matrix4* m)
{
    for (VertexNode* v = chain; v; v = v->next) transform_point(*m, v->x, v->y, v->z);
}

void transform_polygons(const Matrix4* m, BoundaryPolygon* list)
{
    for (BoundaryPolygon* p = list; p; p = p->next) transform_chain(p->chain, m);
}

void transform_tin_points(MtTIN* tin, const Matrix4* m)
{
    for (int h = 1; h <= tin->points->count; ++h)
        if (MtPoint* p = tin->Point(h)) transform_point(*m, p->x, p->y, p->z);
    // The points were moved directly, so the point store is rebuilt for their new positions, once
    // after the loop.
    tin->points->Rebuild(tin->tolerance, 1);
}
