// MtTIN: structure check, comparison of two TINs and surface statistics.
#include "tin/mt_tin.h"
#include "tin/tin_services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Checks the links between a TIN's edges and triangles, marks what two TINs have in common, and
// sums areas, slope and height over triangles. The check follows the links from both ends and
// prints what disagrees. The comparison climbs from points to edges to triangles, each pass
// relying on the flags and links that the pass before left in the objects of both TINs. The
// statistics run on the TIN itself or, when polygons are given, on a temporary clipped copy.
constexpr uint8_t kUndecided = 0xFF;

double planDistance(const MtPoint* a, const MtPoint* b) { return std::hypot(a->x - b->x, a->y - b->y); }

// The sign of a triangle's edge handle tells which side of the edge the triangle lies on, so it is
// dropped here; e must be a positive handle.
bool listsEdge(MtTri* triangle, int e)
{
    return std::abs(triangle->e1) == e || std::abs(triangle->e2) == e || std::abs(triangle->e3) == e;
}

// Tests that each side names an existing triangle which lists this edge; whether the sign fits the
// side is left to checkTriangle. A 0 means no triangle on that side and is no error.
void checkEdgeSides(MtTIN* tin, int h, MtUniEdge* edge)
{
    if (edge->negTri != 0) {
        MtTri* t = tin->Triangle(std::abs(edge->negTri));
        if (t == nullptr) tinPrintf("Missing triangle %d left of edge %d\n", edge->negTri, h);
        else if (!listsEdge(t, h)) tinPrintf("Misconnected edge %d\n", h);
    }
    if (edge->posTri != 0) {
        MtTri* t = tin->Triangle(std::abs(edge->posTri));
        if (t == nullptr) tinPrintf("Missing triangle %d right of edge %d\n", edge->posTri, h);
        else if (!listsEdge(t, h)) tinPrintf("Misconnected edge %d\n", h);
    }
}

void checkTriangle(MtTIN* tin, int h, MtTri* t)
{
    // A positive handle needs the triangle's id in the edge's posTri, a negative one the negated
    // id in negTri. Triangle 7 with edges 3 and -5 must stand as posTri 7 in edge 3 and as negTri
    // -7 in edge 5.
    for (int e : {t->e1, t->e2, t->e3}) {
        MtUniEdge* edge = tin->Edge(std::abs(e));
        if (edge == nullptr) tinPrintf("triangle %d refers to missing edge %d\n", h, e);
        else if (e > 0 && edge->posTri != t->id) tinPrintf("edge %d + wrong right %d %d\n", e, edge->posTri, h);
        else if (e <= 0 && edge->negTri != -t->id)
            tinPrintf("edge %d - wrong left %d %d right %d\n", e, edge->negTri, -h, edge->posTri);
    }
    MtPoint* c[3];
    for (int i = 0; i < 3; ++i) c[i] = t->VertexObject(tin, i + 1);
    if (c[0] == nullptr || c[1] == nullptr || c[2] == nullptr) {
        tinPrintf("triangle refers to missing node\n");
        return;
    }
    double a = triangleArea2d(c[0]->x, c[0]->y, c[1]->x, c[1]->y, c[2]->x, c[2]->y);
    if (a < 0.0) tinPrintf("Triangle %d is flipped\n", h);
    if (a >= tin->tolerance) return;
    double d12 = planDistance(c[0], c[1]), d23 = planDistance(c[1], c[2]), d31 = planDistance(c[2], c[0]);
    // The shortest side gives the largest of the three quotients, so a triangle is tiny only when
    // all three are below the tolerance. With tolerance 0.001, an area of 0.0005 passes on a
    // shortest side of 0.01 (0.05) but is reported on one of 1 (0.0005).
    double m = std::min({d12, d23, d31});
    if (a / m < tin->tolerance)
        tinPrintf("Triangle %d is tiny: heights %.8f %.8f %.8f\n Edges %d %d %d\n Nodes %d %d %d\n Dists %.8f %.8f %.8f", h,
                  a / d12, a / d23, a / d31, t->e1, t->e2, t->e3, c[0]->id, c[1]->id, c[2]->id, d12, d23, d31);
}

}  // namespace

void MtTIN::CheckStructure(MtTIN* tin)
{
    for (int h = 1; h <= tin->edges->count; ++h)
        if (MtUniEdge* edge = tin->Edge(h)) checkEdgeSides(tin, h, edge);
    for (int h = 1; h <= tin->triangles.count; ++h)
        if (MtTri* t = tin->Triangle(h)) checkTriangle(tin, h, t);
}

void MtTIN::CompareTins(MtTIN* a, MtTIN* b)
{
    if (a == nullptr || b == nullptr) return;
    for (int h = 1; h <= a->points->count; ++h)
        if (MtPoint* q = a->Point(h)) {
            // Stands for "no point of b has led here yet". The comparison keeps its results in
            // flags, so earlier values are lost in both TINs.
            q->flags = kUndecided;
            q->link = nullptr;
        }
    for (int h = 1; h <= b->points->count; ++h) {
        MtPoint* p = b->Point(h);
        if (p == nullptr) continue;
        p->flags = 0;
        p->link = nullptr;
        MtPoint* q = a->Point(a->FindPointObject(p));
        if (q == nullptr) continue;
        q->flags = 0;
        const double pp[2] = {p->x, p->y}, pq[2] = {q->x, q->y};
        // The point found in a is only a candidate: the heights must agree too. At tolerance
        // 0.001, points at the same place with heights 10.0 and 10.5 both stay 0.
        if (samePoint2d(pp, pq, b->tolerance) && std::fabs(p->z - q->z) < b->tolerance) {
            p->flags = q->flags = 1;
            p->link = q;
            q->link = p;
        }
    }
    for (int h = 1; h <= a->points->count; ++h)
        if (MtPoint* q = a->Point(h); q != nullptr && q->flags == kUndecided) q->flags = 0;

    for (int h = 1; h <= a->edges->count; ++h)
        if (MtUniEdge* edge = a->Edge(h)) edge->flags = kUndecided;
    for (int h = 1; h <= b->edges->count; ++h) {
        MtUniEdge* edge = b->Edge(h);
        if (edge == nullptr) continue;
        edge->flags = kUndecided;
        MtPoint* p1 = b->Point(edge->p1);
        MtPoint* p2 = b->Point(edge->p2);
        if (p1 != nullptr && p2 != nullptr) {
            if (p1->flags == 1 && p2->flags == 1 && p1->link != nullptr && p2->link != nullptr) {
                // Handles of the two TINs are unrelated, so the edge is looked up through the
                // partners of its ends. Two common points may be unjoined in a, for instance where
                // a quadrilateral is split along its other diagonal; the flag then drops to 0
                // below.
                int partner = a->FindEdge(static_cast<MtPoint*>(p1->link)->id, static_cast<MtPoint*>(p2->link)->id);
                if (MtUniEdge* other = a->Edge(partner)) {
                    edge->flags = other->flags = 1;
                    edge->link = other;
                    other->link = edge;
                }
            } else {
                edge->flags = 0;
            }
        }
        if (edge->flags == kUndecided) edge->flags = 0;
    }
    for (int h = 1; h <= a->edges->count; ++h)
        if (MtUniEdge* edge = a->Edge(h); edge != nullptr && edge->flags == kUndecided) edge->flags = 0;

    // Triangles keep the result in selected, so an earlier selection is overwritten in both TINs.
    for (int h = 1; h <= a->triangles.count; ++h)
        if (MtTri* t = a->Triangle(h)) t->selected = kUndecided;
    for (int h = 1; h <= b->triangles.count; ++h) {
        MtTri* t = b->Triangle(h);
        if (t == nullptr) continue;
        t->selected = kUndecided;
        MtUniEdge* e[3] = {b->Edge(std::abs(t->e1)), b->Edge(std::abs(t->e2)), b->Edge(std::abs(t->e3))};
        bool common = true;
        // Edge links are not cleared beforehand as point links are, so a link counts only together
        // with flags 1.
        for (MtUniEdge* edge : e) common = common && edge != nullptr && edge->flags == 1 && edge->link != nullptr;
        if (common) {
            auto partner = [](MtUniEdge* edge) { return static_cast<MtUniEdge*>(edge->link)->id; };
            int found = a->TriangleOfEdges(partner(e[0]), partner(e[1]), partner(e[2]));
            if (MtTri* other = a->Triangle(found)) {
                t->selected = other->selected = 1;
                t->link = other;
                other->link = t;
            }
        } else {
            t->selected = 0;
        }
        if (t->selected == kUndecided) t->selected = 0;
    }
    for (int h = 1; h <= a->triangles.count; ++h)
        if (MtTri* t = a->Triangle(h); t != nullptr && t->selected == kUndecided) t->selected = 0;
}

int MtTIN::SurfaceStatistics(MtTIN* tin, BoundaryPolygon* list, int mode, double* area3d,
                             double* planArea, double* meanSlope, double* meanZ)
{
    if (list == nullptr) return InsideStatistics(tin, area3d, planArea, meanSlope, meanZ);
    // Clipping a copy leaves the triangles of tin as they are; the pointer deletes the copy after
    // the sums are taken.
    std::unique_ptr<MtTIN> copy(tin->Copy(list, tin->LastEdgeHandle(), mode));
    if (copy == nullptr) return 0;
    return InsideStatistics(copy.get(), area3d, planArea, meanSlope, meanZ);
}

int MtTIN::InsideStatistics(MtTIN* tin, double* area3d, double* planArea, double* meanSlope, double* meanZ)
{
    double sumZ = 0.0, sumSlope = 0.0, sumPlan = 0.0, sumSurface = 0.0;
    for (int h = 1; h <= tin->triangles.count; ++h) {
        MtTri* t = tin->Triangle(h);
        if (t == nullptr || t->inside != 1) continue;
        MtPoint* c[3];
        if (!tin->ResolveCorners(h, c)) continue;
        double p = triangleArea2d(c[0]->x, c[0]->y, c[1]->x, c[1]->y, c[2]->x, c[2]->y);
        // Leaves out slivers and triangles with a negative plan area, and keeps the cosine above
        // zero for the division below.
        if (p <= 1e-6) continue;
        const double a[3] = {c[0]->x, c[0]->y, c[0]->z}, b[3] = {c[1]->x, c[1]->y, c[1]->z},
                     d[3] = {c[2]->x, c[2]->y, c[2]->z};
        double s = std::fabs(triangleArea3d(a, b, d));
        // Plan area over surface area is the cosine of the slope angle. Rounding could lift it
        // past 1 and put a negative number under the root. Corners (0,0,0), (1,0,1), (0,1,0) give
        // 0.5 / 0.7071 = 0.7071 and so a slope of 1, a tangent and not an angle.
        double cosine = std::min(p / s, 1.0);
        // Weighting by plan area keeps many small triangles from outweighing a few large ones in
        // the means.
        sumZ += (c[0]->z + c[1]->z + c[2]->z) * p * 0.3333333333333333;
        sumSlope += std::sqrt(1.0 - cosine * cosine) / cosine * p;
        sumPlan += p;
        sumSurface += s;
    }
    // With no triangle counted the four results are left unwritten, so a caller must look at the
    // return value first.
    if (sumPlan == 0.0) return 0;
    *meanZ = sumZ / sumPlan;
    *meanSlope = sumSlope / sumPlan;
    *planArea = sumPlan;
    *area3d = sumSurface;
    return 1;
}
