// MtTIN: crossings and overlaps of edges in plan become points, the edges are split there;
// polylines go in with their crossings.
#include "tin/mt_tin.h"
#include "tin/tin_box_grid.h"
#include "tin/tin_services.h"

#include "geometry/chain_passes.h"
#include "geometry/primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Finds where edges meet in plan, turns each meeting place into a mesh point and replaces the
// edges there by shorter ones. Both passes, over the stored edges and along a vertex chain, work
// alike: a box grid proposes candidate edges, segIntersect answers 0, 1 or 2 points, AddPointXYZ
// stores them and SplitEdgeAtPoint cuts the edges. Edges made on the way get into the same grid
// through a local addNewEdges, which relies on new edges having higher handles than those already
// gridded. The first pass measures with the mesh tolerance, the chain pass with a fixed 1e-6.
void xyzOf(const MtPoint* p, double out[3])
{
    out[0] = p->x;
    out[1] = p->y;
    out[2] = p->z;
}

// Plan box of a segment widened by pad.
void boxOf(const double a[3], const double b[3], double pad, double lo[2], double hi[2])
{
    lo[0] = std::min(a[0], b[0]) - pad;
    lo[1] = std::min(a[1], b[1]) - pad;
    hi[0] = std::max(a[0], b[0]) + pad;
    hi[1] = std::max(a[1], b[1]) + pad;
}

// Boxes that only touch count as meeting, so flat boxes of horizontal or vertical edges are not
// lost.
bool boxesMeet(const double lo1[2], const double hi1[2], const double lo2[2], const double hi2[2])
{
    return lo1[0] <= hi2[0] && lo2[0] <= hi1[0] && lo1[1] <= hi2[1] && lo2[1] <= hi1[1];
}

}  // namespace

// Answers false, with a and b untouched, when the edge or one of its points is gone; callers use
// this to pass over deleted handles. The order is fixed: a is the Lower() end and b the Higher()
// end, which the splitting code depends on.
bool MtTIN::EdgeEnds(int e, double a[3], double b[3])
{
    MtUniEdge* edge = Edge(e);
    if (edge == nullptr) return false;
    MtPoint* p = Point(edge->Lower());
    MtPoint* q = Point(edge->Higher());
    if (p == nullptr || q == nullptr) return false;
    xyzOf(p, a);
    xyzOf(q, b);
    return true;
}

// Answers the number of points segIntersect finds, with 1e-6 in place of the mesh tolerance. A
// missing edge also gives 0, the same as two edges that do not meet.
int MtTIN::EdgesIntersect(int e1, int e2, double out1[3], double out2[3])
{
    double a1[3], a2[3], b1[3], b2[3];
    if (!EdgeEnds(e1, a1, a2) || !EdgeEnds(e2, b1, b2)) return 0;
    return segIntersect(a1, a2, b1, b2, out1, out2, 1e-6);
}

// Replaces edge e by a-p and p-b and answers the piece at the lower end, so that a caller with a
// second, nearer point can go on splitting that one. On 0 from the checks before DeleteEdge the
// edge is unchanged, and p being one of its ends is such a case.
int MtTIN::SplitEdgeAtPoint(int e, int p)
{
    MtUniEdge* edge = Edge(e);
    if (edge == nullptr) return 0;
    int a = edge->Lower(), b = edge->Higher();
    if (p == a || p == b || Point(p) == nullptr || Point(a) == nullptr || Point(b) == nullptr) return 0;
    double dab = std::sqrt(points->DistanceSquared(a, b));
    double dap = std::sqrt(points->DistanceSquared(a, p));
    double dbp = std::sqrt(points->DistanceSquared(b, p));
    // The tolerance limits the detour through p, not its offset from the line: with ends 10 apart,
    // a point 0.1 beside the middle gives 5.001 + 5.001, a detour of about 0.002.
    if (std::fabs(dab - dap - dbp) > tolerance) return 0;
    // Read before DeleteEdge, after which the edge pointer must not be used.
    uint8_t breakline = edge->breakFlags;
    DeleteEdge(e);
    int r = AddEdge(a, p, 0.0);
    int s = AddEdge(p, b, 0.0);
    // The pieces of a breakline are breaklines.
    for (int piece : {r, s})
        if (MtUniEdge* made = piece > 0 ? Edge(piece) : nullptr) made->breakFlags |= breakline;
    return r > 0 ? r : 0;
}

// Two edges that share an end are compared further only when the far end of one lies on the
// other within the tolerance: they overlap there (even at an angle too small to show), and the
// overlap is merged instead of leaving a sliver of zero area.
bool MtTIN::SharedEndOverlaps(const double a1[3], const double a2[3], const double b1[3], const double b2[3])
{
    const double tolSq = tolerance * tolerance;
    const double* aEnds[2] = {a1, a2};
    const double* bEnds[2] = {b1, b2};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // The first pair of ends that coincide decides. With a from (0,0) to (10,0), b from
            // (0,0) to (4,0) overlaps it because its far end lies on a; b from (0,0) to (0,5) only
            // shares the corner and is dropped.
            if (dist2dSq(aEnds[i], bEnds[j]) >= tolSq) continue;
            const double* aFar = aEnds[1 - i];
            const double* bFar = bEnds[1 - j];
            return pointOnSegment(aEnds[i], aFar, bFar, tolerance, 1) || pointOnSegment(bEnds[j], bFar, aFar, tolerance, 1);
        }
    return true;  // no shared end
}

void MtTIN::AnalyzeIntersections(int firstHandle)
{
    const char* label = "Analyzing TIN intersections...";
    if (!quiet) {
        tinProgressStart(label, 0, 100);
        if (messageCallback != nullptr) messageCallback(label);
    }
    double min[3], max[3];
    if (!Extents(min, max)) {
        if (!quiet) tinProgressEnd();
        return;
    }
    // Mark 0 stands for an edge that does not fit in one cell; such an edge is compared whatever
    // the other's mark.
    for (int i = 1; i <= edges->count; ++i)
        if (MtUniEdge* edge = Edge(i)) edge->mark = 0;
    // The 4 x 4 cell numbers: an edge inside one cell keeps its number.
    const double w = (max[0] - min[0]) / 4, h = (max[1] - min[1]) / 4;
    BoxGrid grid(min, max, edges->count);
    // The next handle to put in the grid. It lives across calls, so a handle is visited once and
    // later calls take only the edges added since.
    int gridded = 1;
    auto addNewEdges = [&]() {
        for (; gridded <= edges->count; ++gridded) {
            double p[3], q[3], lo[2], hi[2];
            if (!EdgeEnds(gridded, p, q)) continue;
            boxOf(p, q, tolerance, lo, hi);
            grid.Add(gridded, lo, hi);
        }
    };
    addNewEdges();
    for (int i = 1; i <= edges->count; ++i) {
        double a[3], b[3];
        if (!EdgeEnds(i, a, b)) continue;
        MtUniEdge* edge = Edge(i);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                double xl = min[0] + c * w, xh = min[0] + (c + 1) * w, yl = min[1] + r * h, yh = min[1] + (r + 1) * h;
                auto in = [&](const double p[3]) { return p[0] >= xl && p[0] <= xh && p[1] >= yl && p[1] <= yh; };
                // Numbers run from 1 to 16, leaving 0 free: row 1, column 2 gives 4 + 2 + 1 = 7.
                if (in(a) && in(b)) edge->mark = static_cast<uint8_t>(4 * r + c + 1);
            }
    }
    std::vector<int> near;
    char text[64];
    // The count is read again each round because splitting adds edges. The last handle needs no
    // round of its own, since partners are sought only above i.
    for (int i = 1; i < edges->count; ++i) {
        if (!quiet && i % 500 == 0) {
            int pct = static_cast<int>(100LL * i / edges->count);
            tinProgressPos(pct);
            if (messageCallback != nullptr) {
                std::snprintf(text, sizeof text, "%d%% intersections calculated", pct);
                messageCallback(text);
            }
        }
        double a1[3], a2[3];
        if (EdgeEnds(i, a1, a2)) {
            double lo1[2], hi1[2];
            boxOf(a1, a2, tolerance, lo1, hi1);
            // Starting at i + 1 looks at a pair from its lower handle only. A larger firstHandle
            // also leaves out pairs whose handles both lie below it.
            grid.Query(lo1, hi1, std::max(i + 1, firstHandle), &near);
            // Once edge i is split, a1 and a2 describe an edge that no longer exists, so its
            // remaining candidates are dropped.
            bool found = false;
            for (size_t n = 0; n < near.size() && !found; ++n) {
                int j = near[n];
                double b1[3], b2[3];
                MtUniEdge* e1 = Edge(i);
                MtUniEdge* e2 = Edge(j);
                // Splitting does not take the old handle out of the grid, so a candidate may have
                // no edge any more.
                if (e1 == nullptr || e2 == nullptr) continue;
                if (e1->mark != 0 && e2->mark != 0 && e1->mark != e2->mark) continue;
                if (!EdgeEnds(j, b1, b2)) continue;
                double lo2[2], hi2[2];
                // No padding here, as the first box already carries the tolerance.
                boxOf(b1, b2, 0.0, lo2, hi2);
                if (!boxesMeet(lo1, hi1, lo2, hi2)) continue;
                if (!SharedEndOverlaps(a1, a2, b1, b2)) continue;
                double o1[3], o2[3];
                int k = segIntersect(a1, a2, b1, b2, o1, o2, tolerance);
                if (k == 0) continue;
                int h1 = AddPointXYZ(o1), h2 = 0;
                int t1 = i;
                if (k == 2) {
                    h2 = AddPointXYZ(o2);
                    // The far point goes first: the piece kept in t1 runs from the lower end to
                    // h2, and h1 is then looked for on it.
                    if (int s = SplitEdgeAtPoint(i, h2)) {
                        t1 = s;
                        found = true;
                    }
                }
                if (SplitEdgeAtPoint(t1, h1)) found = true;
                // e2: the farther point first, then the nearer one on the piece from its lower end.
                int lower = e2->Lower();
                // The second edge may run against the first, so its order is measured from its own
                // lower end. The starting values serve a single crossing, where only h1 is used.
                double d1 = 0, d2 = 1;
                if (k == 2) {
                    d1 = points->DistanceSquared(lower, h1);
                    d2 = points->DistanceSquared(lower, h2);
                }
                int nearPoint = d1 < d2 ? h1 : h2, farPoint = d1 < d2 ? h2 : h1;
                int t2 = j;
                if (k == 2)
                    if (int s = SplitEdgeAtPoint(j, farPoint)) t2 = s;
                int last = k == 2 ? nearPoint : h1;
                SplitEdgeAtPoint(t2, last);
                // The pieces made here go into the grid; they are examined when i reaches them.
                addNewEdges();
            }
        }
        // Stopping keeps the splits made so far, and the progress display is still closed below.
        if (tinUserBreak()) break;
    }
    if (!quiet) tinProgressEnd();
}

void MtTIN::InsertPolyline(VertexNode* chain)
{
    // The working marks are cleared even when the chain is null.
    for (int h = 1; h <= points->count; ++h)
        if (MtPoint* p = Point(h)) p->state = 0;
    for (int h = 1; h <= edges->count; ++h)
        if (MtUniEdge* e = Edge(h)) e->flags = 0;
    for (int h = 1; h <= triangles.count; ++h)
        if (MtTri* t = Triangle(h)) t->inside = 0;
    if (chain == nullptr) return;
    double min[3], max[3];
    // In a mesh without extents the first chain vertex starts the box; the grid has to cover the
    // chain as well, because its edges are added too.
    bool seeded = Extents(min, max) != 0;
    for (VertexNode* v = chain; v != nullptr; v = v->next) {
        if (!seeded) {
            min[0] = max[0] = v->x;
            min[1] = max[1] = v->y;
            seeded = true;
        }
        min[0] = std::min(min[0], v->x);
        min[1] = std::min(min[1], v->y);
        max[0] = std::max(max[0], v->x);
        max[1] = std::max(max[1], v->y);
    }
    BoxGrid grid(min, max, edges->count + chainCount(chain));
    int gridded = 1;
    auto addNewEdges = [&]() {
        for (; gridded <= edges->count; ++gridded) {
            double p[3], q[3], lo[2], hi[2];
            if (!EdgeEnds(gridded, p, q)) continue;
            boxOf(p, q, 1e-6, lo, hi);
            grid.Add(gridded, lo, hi);
        }
    };
    addNewEdges();
    std::vector<int> near;
    for (VertexNode* n = chain; n != nullptr && n->next != nullptr;) {
        // Kept before crossings are linked in after n, so the outer loop steps over them to the
        // next original vertex.
        VertexNode* successor = n->next;
        const double a[3] = {n->x, n->y, n->z};
        const double b[3] = {successor->x, successor->y, successor->z};
        double lo[2], hi[2];
        boxOf(a, b, 1e-6, lo, hi);
        grid.Query(lo, hi, 1, &near);
        for (int j : near) {
            double p[3], q[3];
            if (!EdgeEnds(j, p, q) || Edge(j)->flags != 0) continue;
            double o1[3], o2[3];
            int k = segIntersect(p, q, a, b, o1, o2, 1e-6);
            if (k == 0) continue;
            int h2 = k == 2 ? AddPointXYZ(o2) : 0;
            int h1 = AddPointXYZ(o1);
            int t = j;
            if (k == 2)
                if (int s = SplitEdgeAtPoint(j, h2)) t = s;
            SplitEdgeAtPoint(t, h1);
            // New nodes go in their order along the segment, between n and its successor.
            for (const double* o : {o1, o2}) {
                if (o == o2 && k != 2) break;
                // A crossing at an end of the segment already has its chain vertex; the mesh edge
                // has been offered for splitting all the same.
                if (samePoint2d(o, a, 1e-6) || samePoint2d(o, b, 1e-6)) continue;
                // Squared distances from a give the place. With nodes at 3 and 7 along the
                // segment, a crossing at 5 has d = 25: it passes 9 and stops before 49.
                double d = dist2dSq(a, o);
                VertexNode* at = n;
                bool duplicate = false;
                while (at->next != successor) {
                    const double next[2] = {at->next->x, at->next->y};
                    // Tested before the distance, since an equal point can lie a trace farther
                    // from a and would otherwise end the walk unnoticed.
                    if (samePoint2d(next, o, 1e-6)) duplicate = true;
                    if (duplicate || dist2dSq(a, next) > d) break;
                    at = at->next;
                }
                if (duplicate) continue;
                VertexNode* u = newVertex(o);
                if (u == nullptr) continue;
                u->next = at->next;
                at->next = u;
            }
            addNewEdges();
        }
        // The segment's own edges go in now, so that a later segment crossing it is split too.
        for (VertexNode* s = n; s != successor; s = s->next) {
            // A piece is added only when both its vertices have keep equal to 1; other pieces
            // leave a gap in the edges.
            if (s->keep != 1 || s->next->keep != 1) continue;
            const double from[3] = {s->x, s->y, s->z};
            const double to[3] = {s->next->x, s->next->y, s->next->z};
            AddEdge(AddPointXYZ(from), AddPointXYZ(to), 0.0);
        }
        addNewEdges();
        n = successor;
    }
}
