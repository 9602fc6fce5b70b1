// Polygon records, their indexed point test and the point test of a set.
//
// State: none beyond the records.
#include "geometry/polygon_sets.h"

#include "geometry/arcs.h"
#include "geometry/primitives.h"
#include "geometry/quadtree.h"
#include "geometry/vertex_chain.h"

#include <cmath>

namespace {

constexpr double kTol = 1e-6;

// One straight segment against the leftward ray from p. 1 on the boundary (as the test counts
// it), else 0 with the parity flipped when the segment crosses the ray.
int straightAgainstRay(const double s[2], const double e[2], const double p[2], int edgeFlag, int* parity)
{
    const double* hi = s[1] >= e[1] ? s : e;
    const double* lo = hi == s ? e : s;
    if (std::fabs(hi[1] - lo[1]) < kTol && std::fabs(p[1] - lo[1]) < kTol && p[0] >= std::fmin(s[0], e[0]) &&
        p[0] <= std::fmax(s[0], e[0]))
        return 1;
    if (lo[1] <= p[1] && p[1] < hi[1]) {
        if (edgeFlag) {
            double foot[3];
            if (perpendicularFoot(lo, hi, p, foot) && samePoint2d(foot, p, kTol)) return 1;
        }
        const double x = lo[0] + (hi[0] - lo[0]) * (p[1] - lo[1]) / (hi[1] - lo[1]);
        if (x < p[0]) *parity ^= 1;
    }
    return 0;
}

// One arc against the ray from p to far; the crossing at the arc's start angle is not counted.
int arcAgainstRay(const VertexNode* s, const double p[2], const double far[2], int edgeFlag, int* parity)
{
    const double a[3] = {s->x, s->y, 0}, b[3] = {s->next->x, s->next->y, 0};
    double centre[3] = {0, 0, 0}, sa, ea, r;
    int dir;
    arcFromBulge(a, b, s->bulge, centre, &sa, &ea, &r, &dir);
    if (r <= 0) return 0;
    const double from[3] = {p[0], p[1], 0}, to[3] = {far[0], far[1], 0};
    double x[2][3];
    const int n = segArcIntersect(from, to, centre, r, sa, ea, x[0], x[1]);
    for (int i = n - 1; i >= 0; --i) {
        if (edgeFlag && samePoint2d(x[i], p, kTol)) return 1;
        double ang = polarAngle(centre, x[i]);
        double start = sa < 0 ? sa + kGeomTwoPi : sa;
        if (std::fabs(ang - start) > kTol) *parity ^= 1;
    }
    return 0;
}

}  // namespace

BoundaryPolygon::BoundaryPolygon() = default;

BoundaryPolygon::~BoundaryPolygon()
{
    freeChain(chain);
    freePolygonList(&children);
    delete owned;
    if (segIndex) segIndex->Clear();
    delete segIndex;
}

void BoundaryPolygon::BuildIndex(VertexNode* forChain)
{
    if (!forChain) return;
    chainExtents(forChain, min, max);
    boundsValid = 1;
    delete segIndex;
    segIndex = new ChainSegmentIndex;
    segIndex->Build(forChain, 100);
}

int BoundaryPolygon::Contains(const double p[2], int edgeFlag) const
{
    if (!boundsValid || !segIndex || !segIndex->Tree() || !segIndex->Tree()->IsBuilt())
        return pointInChain(p, chain, edgeFlag);
    return ContainsIndexed(p, edgeFlag);
}

int BoundaryPolygon::ContainsIndexed(const double p[2], int edgeFlag) const
{
    const double far[2] = {min[0] - 1.0, p[1]};
    QuadTreeBox ray;
    ray.SetSegment(p[0], p[1], far[0], far[1], 0);
    const double q[4] = {ray.xmin, ray.ymin, ray.xmax, ray.ymax};
    int* hits = searchScratch(segIndex->Count());
    int count = 0;
    segIndex->Tree()->Search(q, hits, &count, segIndex->Count());
    int parity = 0;
    for (int i = 0; i < count; ++i) {
        const VertexNode* s = segIndex->Segment(hits[i]);
        const double S[2] = {s->x, s->y}, E[2] = {s->next->x, s->next->y};
        if (samePoint2dEps(E, p) || samePoint2dEps(S, p)) return 1;
        const int on = s->bulge == 0.0 ? straightAgainstRay(S, E, p, edgeFlag, &parity)
                                       : arcAgainstRay(s, p, far, edgeFlag, &parity);
        if (on) return 1;
    }
    return parity;
}

BoundaryPolygon* newBoundaryPolygon(const VertexNode* chain, int kind)
{
    auto* record = new BoundaryPolygon;
    record->chain = copyChain(chain, 0);
    record->kind = kind;
    return record;
}

void freePolygonList(BoundaryPolygon** head)
{
    if (!head) return;
    while (*head) {
        BoundaryPolygon* next = (*head)->next;
        delete *head;
        *head = next;
    }
}

bool pointInPolygonSet(const double p[2], BoundaryPolygon* list, int mode, int edgeFlag)
{
    auto contains = [&](const BoundaryPolygon* r) {
        if (!r->chain) return false;
        // Skipped only when p lies beyond the extents in x and in y: a point just outside one side
        // may still be on the boundary within the edge tolerance.
        if (r->boundsValid && (p[0] < r->min[0] || p[0] > r->max[0]) && (p[1] < r->min[1] || p[1] > r->max[1]))
            return false;
        return r->Contains(p, edgeFlag) != 0;
    };
    if (mode != 0) {
        int inside = 0;
        for (const BoundaryPolygon* r = list; r; r = r->next) inside += contains(r);
        return inside % 2 == 1;
    }
    bool anyExclusion = false;
    for (const BoundaryPolygon* r = list; r && !anyExclusion; r = r->next) anyExclusion = r->kind == 1 && r->chain;
    bool included = false;
    for (const BoundaryPolygon* r = list; r; r = r->next) {
        if (!contains(r)) continue;
        if (r->kind == 1) return false;
        included = true;
        if (!anyExclusion) return true;
    }
    return included;
}
