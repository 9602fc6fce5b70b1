// MtTIN: circumcentres of triangles, the dual segments across edges and the frame corners' removal.
#include "tin/mt_tin.h"

#include <cmath>
#include <cstdlib>

namespace {

// Computes triangle circumcentres and joins those of an edge's two triangles into a segment.
// CentreOf makes a temporary point, SegmentAcross copies two of them into a vertex chain and frees
// them, and FlatSegmentsAtPoint collects the chains around one point. RemoveHelperPoints stands
// apart and deletes the flagged points.
constexpr double kFlatAngle = 0.3141592653589793;  // 18 degrees

// True when one edge is level and the angle opposite it is wider than 18 degrees.
bool flatTriangle(MtPoint* v[3])
{
    for (int k = 0; k < 3; ++k) {
        MtPoint* a = v[k];
        MtPoint* b = v[(k + 1) % 3];
        MtPoint* c = v[(k + 2) % 3];
        // Goes on only when b-c is level and a lies off that level. Both sides from a then have a
        // length above zero, so the division below is sound, and a wholly level triangle yields
        // false.
        if (a->z == b->z || b->z != c->z) continue;
        double u[3] = {b->x - a->x, b->y - a->y, b->z - a->z}, w[3] = {c->x - a->x, c->y - a->y, c->z - a->z};
        double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        double lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        double cosine = (u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) / (lu * lw);
        // Rounding can push the cosine just past 1, where acos has no value.
        if (std::acos(std::fmax(-1.0, std::fmin(1.0, cosine))) > kFlatAngle) return true;
    }
    return false;
}

}  // namespace

// The caller owns the returned point and must free it. Null means a missing triangle or corner, no
// circumcentre, or a triangle refused by flatRule.
MtPoint* MtTIN::CentreOf(int t, bool flatRule)
{
    int h[3];
    if (Triangle(t) == nullptr || !TriangleVertices(t, &h[0], &h[1], &h[2])) return nullptr;
    MtPoint* v[3] = {Point(h[0]), Point(h[1]), Point(h[2])};
    if (v[0] == nullptr || v[1] == nullptr || v[2] == nullptr) return nullptr;
    const double a[3] = {v[0]->x, v[0]->y, v[0]->z}, b[3] = {v[1]->x, v[1]->y, v[1]->z},
                 c[3] = {v[2]->x, v[2]->y, v[2]->z};
    double centre[3];
    if (!triangleCircumcenter(a, b, c, centre)) return nullptr;
    if (flatRule && flatTriangle(v)) return nullptr;
    return NewPoint(centre[0], centre[1], centre[2]);
}

MtPoint* MtTIN::FlatTriangleCentre(int t) { return CentreOf(t, true); }
MtPoint* MtTIN::FlatTrianglePoint(int t) { return CentreOf(t, false); }

VertexNode* MtTIN::SegmentAcross(int e, bool flatRule)
{
    MtUniEdge* edge = Edge(e);
    if (edge == nullptr) return nullptr;
    MtPoint* p = CentreOf(std::abs(edge->negTri), flatRule);
    if (p == nullptr) return nullptr;
    MtPoint* q = CentreOf(std::abs(edge->posTri), flatRule);
    if (q == nullptr) {
        // The first centre would leak if the second one is missing.
        FreePoint(p);
        return nullptr;
    }
    const double from[3] = {p->x, p->y, p->z}, to[3] = {q->x, q->y, q->z};
    VertexNode* first = newVertex(from);
    if (first != nullptr) first->next = newVertex(to);
    FreePoint(p);
    FreePoint(q);
    return first;
}

VertexNode* MtTIN::FlatEdgeSegment(int e) { return SegmentAcross(e, true); }
VertexNode* MtTIN::FlatEdgeSegment2(int e) { return SegmentAcross(e, false); }

BoundaryPolygon* MtTIN::FlatSegmentsAtPoint(int h)
{
    MtPoint* p = Point(h);
    if (p == nullptr || p->edges.Count() == 0) return nullptr;
    BoundaryPolygon* list = nullptr;
    // Running backwards while putting each polygon in front keeps the order of the edge list:
    // edges 5, 8, 9 come out as 5, 8, 9.
    for (int i = p->edges.count; i >= 1; --i) {
        int e = p->edges.Get(i);
        VertexNode* chain = e != 0 ? FlatEdgeSegment2(e) : nullptr;
        if (chain == nullptr) continue;
        BoundaryPolygon* polygon = newBoundaryPolygon(nullptr, 0);
        polygon->chain = chain;
        polygon->next = list;
        list = polygon;
    }
    return list;
}

void MtTIN::RemoveHelperPoints()
{
    if (!helperPoints) return;
    for (int h = 1; h <= points->count; ++h)
        if (MtPoint* p = Point(h); p != nullptr && (p->flags & 2)) DeletePoint(h);
    // Clearing this makes a repeated call return at once.
    helperPoints = 0;
}
