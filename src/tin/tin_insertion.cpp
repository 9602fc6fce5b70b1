// MtTIN: a point put into the triangulation by splitting a triangle or the edges it lies on,
// then Delaunay edge swaps that never touch a breakline.
#include "tin/mt_tin.h"

#include <cmath>
#include <cstdlib>

namespace {

// Used in two units: as a plan distance for segIntersect and as the threshold of the in-circle
// determinant in SwapTest.
constexpr double kSwapTol = 1e-6;

// Zero means no triangle or edge and is dropped. Refusing repeats is what lets the growing visit
// list in FindEdgesUnder come to an end.
bool pushOnce(MtListLong* list, int v)
{
    if (v == 0 || list->Find(v) != 0) return false;
    list->Append(v);
    return true;
}

}  // namespace

bool MtTIN::PointOnEdge(MtPoint* p, MtUniEdge* edge)
{
    MtPoint* a = Point(edge->Lower());
    MtPoint* b = Point(edge->Higher());
    if (a == nullptr || b == nullptr) return false;
    const double pa[2] = {a->x, a->y}, pb[2] = {b->x, b->y}, pp[2] = {p->x, p->y};
    double l2 = dist2dSq(pa, pb);
    if (l2 > 1.0) {
        double da2 = dist2dSq(pp, pa), db2 = dist2dSq(pp, pb);
        // With da and db the distances to the ends, this is ((da + db)^2 - l2) / l2, the relative
        // detour over p. For l2 = 100 and p 0.1 off the middle, da2 = db2 = 25.01 and x = 0.04 /
        // 100 = 0.0004, which is compared with the squared tolerance.
        double x = (2.0 * std::sqrt(da2 * db2) + da2 + db2 - l2) / l2;
        return std::fabs(x) < tolerance * tolerance;
    }
    double foot[3];
    // Edges up to length 1 are tested by distance instead: the foot must lie on the edge and p
    // close to the foot. The returned flag is not needed, because pointOnSegment checks the range.
    perpendicularFoot(pa, pb, pp, foot);
    return pointOnSegment(pa, pb, foot, tolerance, 0) && dist2dSq(pp, foot) < tolerance * tolerance;
}

// Collects the edges point h lies on, starting from triangle t. False with *isVertex set when h
// is a vertex already and vertices are not accepted.
bool MtTIN::FindEdgesUnder(int h, int t, int acceptVertex, MtListLong* onEdge, bool* isVertex)
{
    MtPoint* p = Point(h);
    MtListLong visit(2), examined(2);
    visit.Append(t);
    // The list grows while it is walked: each edge under h brings in the triangles on both its
    // sides, so the search spreads only across edges that h touches.
    for (int i = 1; i <= visit.count; ++i) {
        MtTri* tri = Triangle(visit.Get(i));
        if (tri == nullptr) continue;
        for (int signedEdge : {tri->e1, tri->e2, tri->e3}) {
            int e = std::abs(signedEdge);
            MtUniEdge* edge = Edge(e);
            if (edge == nullptr || examined.Find(e) != 0) continue;
            if (edge->HasEnd(h)) {
                if (!acceptVertex) {
                    *isVertex = true;
                    return false;
                }
                // An edge ending at h is passed over for splitting, but its triangles are still
                // searched.
                pushOnce(&visit, std::abs(edge->posTri));
                pushOnce(&visit, std::abs(edge->negTri));
            } else if (PointOnEdge(p, edge)) {
                pushOnce(onEdge, e);
                pushOnce(&visit, std::abs(edge->posTri));
                pushOnce(&visit, std::abs(edge->negTri));
            }
            examined.Append(e);
        }
    }
    return true;
}

int MtTIN::ThirdVertex(int t, int a, int b)
{
    int v[3];
    if (t == 0 || !TriangleVertices(t, &v[0], &v[1], &v[2])) return 0;
    for (int q : v)
        if (q != a && q != b) return q;
    return 0;
}

// Only edges made here go on the list, so that SplitEdge, when it fails, deletes its own edges and
// leaves those that were there before.
int MtTIN::EdgeFoundOrAdded(int a, int b, MtListLong* added)
{
    if (int e = FindEdge(a, b)) return e;
    int e = AddEdge(a, b, 0.0);
    if (e > 0) added->Append(e);
    return e;
}

// Replaces t by the three triangles h-q1-q2, h-q2-q3 and h-q3-q1, neighbours sharing an edge from
// h. The corners must be read before the triangle is deleted.
int MtTIN::SplitTriangle(int h, int t, int noSwap, int acceptVertex)
{
    int q1, q2, q3;
    if (!TriangleVertices(t, &q1, &q2, &q3)) return 0;
    if (acceptVertex && (h == q1 || h == q2 || h == q3)) {
        Point(h)->flags |= 4;
        return 1;
    }
    DeleteTriangle(t, 0);
    int eA = AddEdge(h, q1, 0.0), eB = AddEdge(h, q2, 0.0), eC = AddEdge(h, q3, 0.0);
    int e12 = AddEdge(q1, q2, 0.0);
    PushWork(AddTriangleFromEdges(eA, e12, eB, 1, 1));
    int e23 = AddEdge(q2, q3, 0.0);
    PushWork(AddTriangleFromEdges(eB, e23, eC, 1, 1));
    int e31 = AddEdge(q3, q1, 0.0);
    PushWork(AddTriangleFromEdges(eC, e31, eA, 1, 1));
    // Swaps wait until all three triangles exist, since a swap needs a triangle on each side of
    // the edge and rearranges both. Only the outer edges are checked here; swaps carry the check
    // further out.
    if (!noSwap) {
        CheckSwapEdge(e12, 0);
        CheckSwapEdge(e23, 0);
        CheckSwapEdge(e31, 0);
    }
    return 1;
}

// Splits edge e at point h with the triangles on both sides. On failure the two triangles are
// made again over the edge, which keeps its breakline flags, and the halves added are deleted.
bool MtTIN::SplitEdge(int h, int e, int noSwap)
{
    MtUniEdge* edge = Edge(e);
    // Counts as success, so the loop in InsertPointInTriangle goes on when an edge has gone since
    // it was collected or already ends at h.
    if (edge == nullptr || edge->HasEnd(h)) return true;
    int a = edge->Lower(), b = edge->Higher();
    int tP = std::abs(edge->posTri), tN = std::abs(edge->negTri);
    // Corners and breakline flags are read now, because the triangles and the edge are deleted
    // next. A corner of 0 means that side has no triangle, and it is skipped below.
    int c1 = ThirdVertex(tP, a, b), c2 = ThirdVertex(tN, a, b);
    uint8_t breakFlags = edge->breakFlags;
    DeleteTriangle(tN, 0);
    DeleteTriangle(tP, 0);
    DeleteEdge(e);

    MtListLong halves(2), side1(2), side2(2);
    int eAP = EdgeFoundOrAdded(a, h, &halves);
    int ePB = EdgeFoundOrAdded(h, b, &halves);
    // Both halves inherit the flags, so a split breakline still resists swapping along its whole
    // length.
    if (breakFlags) {
        Edge(eAP)->breakFlags = breakFlags;
        Edge(ePB)->breakFlags = breakFlags;
    }
    bool failed = false;
    int ta1 = 0, tb1 = 0, ta2 = 0, tb2 = 0;
    if (c1 != 0 && c1 != h) {
        int ePC1 = EdgeFoundOrAdded(h, c1, &side1);
        int eAC1 = EdgeFoundOrAdded(a, c1, &side1);
        ta1 = AddTriangleFromEdges(eAP, ePC1, eAC1, 1, 1);
        int eBC1 = 0;
        // The second half is built only after the first succeeds, which leaves less to undo on
        // failure.
        if (ta1) {
            eBC1 = EdgeFoundOrAdded(b, c1, &side1);
            tb1 = AddTriangleFromEdges(ePB, eBC1, ePC1, 1, 1);
        }
        if (ta1 && tb1) {
            PushWork(ta1);
            PushWork(tb1);
            if (!noSwap) {
                CheckSwapEdge(eAC1, 0);
                CheckSwapEdge(eBC1, 0);
            }
        } else {
            failed = true;
        }
    }
    if (!failed && c2 != 0 && c2 != h) {
        int ePC2 = EdgeFoundOrAdded(h, c2, &side2);
        int eAC2 = EdgeFoundOrAdded(a, c2, &side2);
        ta2 = AddTriangleFromEdges(eAP, eAC2, ePC2, 1, 1);
        int eBC2 = 0;
        if (ta2) {
            eBC2 = EdgeFoundOrAdded(b, c2, &side2);
            tb2 = AddTriangleFromEdges(ePB, ePC2, eBC2, 1, 1);
        }
        if (ta2 && tb2) {
            PushWork(ta2);
            PushWork(tb2);
            if (!noSwap) {
                CheckSwapEdge(eAC2, 0);
                CheckSwapEdge(eBC2, 0);
            }
        } else {
            failed = true;
        }
    }
    if (!failed) return true;

    // Triangles are removed before the edges they are built on.
    for (int t : {ta1, tb1, ta2, tb2})
        if (t > 0) DeleteTriangle(t, 0);
    for (MtListLong* added : {&side1, &side2, &halves})
        for (int i = 1; i <= added->count; ++i) DeleteEdge(added->Get(i));
    int eAB = AddEdge(a, b, 0.0);
    if (eAB > 0) Edge(eAB)->breakFlags = breakFlags;
    if (c1 != 0) AddTriangleFromEdges(eAB, AddEdge(b, c1, 0.0), AddEdge(c1, a, 0.0), 1, 1);
    if (c2 != 0) AddTriangleFromEdges(eAB, AddEdge(a, c2, 0.0), AddEdge(c2, b, 0.0), 1, 1);
    return false;
}

// Entry point for adding a point: finds its triangle, gathers the edges under it, then splits
// either the triangle or each of those edges. Flag 4 marks a point as inserted, so a repeated call
// returns 1 without work. Returns 0 when no triangle is found or a split fails, and then leaves
// the flag unset.
int MtTIN::InsertPointInTriangle(int h, int noSwap, int acceptVertex)
{
    MtPoint* p = Point(h);
    if (p == nullptr) return 0;
    if (p->flags & 4) return 1;
    int t = TriangleOfPoint(p, 1);
    if (t == -1) return 0;
    MtListLong onEdge(2);
    bool isVertex = false;
    // Meeting an existing vertex counts as done and returns 1, though flag 4 is not set here.
    if (!FindEdgesUnder(h, t, acceptVertex, &onEdge, &isVertex)) return isVertex ? 1 : 0;
    if (onEdge.count == 0) {
        if (!SplitTriangle(h, t, noSwap, acceptVertex)) return 0;
    } else {
        for (int i = 1; i <= onEdge.count; ++i)
            if (!SplitEdge(h, onEdge.Get(i), noSwap)) return 0;
    }
    p->flags |= 4;
    return 1;
}

// Tells whether edge p1-p3 should give way to p2-p4, the points being given round the
// quadrilateral. Missing or repeated points answer no.
int16_t MtTIN::SwapTest(MtPoint* p1, MtPoint* p2, MtPoint* p3, MtPoint* p4)
{
    if (p1 == nullptr || p2 == nullptr || p3 == nullptr || p4 == nullptr) return 0;
    if (p1 == p2 || p1 == p3 || p1 == p4 || p2 == p3 || p2 == p4 || p3 == p4) return 0;
    const double a[3] = {p1->x, p1->y, p1->z}, c[3] = {p3->x, p3->y, p3->z};
    const double b[3] = {p2->x, p2->y, p2->z}, d[3] = {p4->x, p4->y, p4->z};
    double cross[3], other[3];
    // The diagonals must cross strictly inside p1-p3. In a quadrilateral that is not convex they
    // do not, and the swapped triangles would overlap.
    if (segIntersect(a, c, b, d, cross, other, kSwapTol) == 0) return 0;
    if (!pointInsideSegment(a, c, cross, tolerance)) return 0;
    // The sign of the determinant depends on the side, so pa is always the point left of p1->p3.
    bool left = triangleArea2d(p1->x, p1->y, p3->x, p3->y, p2->x, p2->y) > 0.0;
    MtPoint* pa = left ? p2 : p4;
    MtPoint* pb = left ? p4 : p2;
    double ax = pa->x - p1->x, ay = pa->y - p1->y, bx = pb->x - p1->x, by = pb->y - p1->y;
    double cx = p3->x - p1->x, cy = p3->y - p1->y;
    double sa = ax * ax + ay * ay, sb = bx * bx + by * by, sc = cx * cx + cy * cy;
    // In-circle determinant relative to p1. For p1 (0,0), p3 (4,0) and the others at (2,1) and
    // (2,-1) it is 32 - 20 + 32 - 20 = 24, so the long diagonal is swapped. The corners of a
    // square give 0 and stay, which also keeps such an edge from flipping back and forth.
    double det = ay * sc * bx - sa * cy * bx + sa * cx * by - ax * sc * by + ax * cy * sb - ay * cx * sb;
    return det > kSwapTol ? 1 : 0;
}

// Replaces edge a-b by c-d: tN becomes the triangle a, c, d and tP becomes b, c, d, both keeping
// their ids. So a-d moves from tP to tN and b-c from tN to tP. Both triangles and all four points
// must exist, which CheckSwapEdgeAt makes sure of.
void MtTIN::SwapDiagonal(int e, int tN, int tP, int a, int b, int c, int d, int found, int depth)
{
    MtTri* t1 = Triangle(tN);
    MtTri* t2 = Triangle(tP);
    MtPoint* pa = Point(a);
    MtPoint* pb = Point(b);
    pa->RemoveConnect(e);
    pb->RemoveConnect(e);
    // The four outer edges are the other edges of the two triangles: taken from them rather than
    // from the end points' edge lists, which are long at the frame corners.
    MtUniEdge* outer[4] = {nullptr, nullptr, nullptr, nullptr};  // a-c, a-d, b-c, b-d
    for (MtTri* tri : {t1, t2})
        for (int k : {tri->e1, tri->e2, tri->e3}) {
            MtUniEdge* edge = Edge(std::abs(k));
            if (edge == nullptr || edge->id == e) continue;
            // An edge b-c lacks a but has c, giving 2 + 0, the third slot.
            int slot = (edge->HasEnd(a) ? 0 : 2) + (edge->HasEnd(c) ? 0 : 1);
            outer[slot] = edge;
        }
    // tN is walked d-a-c and tP c-b-d. An edge walked from its lower end is stored with a plus
    // sign and names the triangle in posTri; walked the other way it gets a minus sign, and negTri
    // holds the negated triangle id.
    if (MtUniEdge* ac = outer[0]) {
        int h = ac->id;
        if (ac->Lower() == c) t1->e2 = -h, ac->negTri = -tN;
        else t1->e2 = h, ac->posTri = tN;
    }
    if (MtUniEdge* ad = outer[1]) {
        int h = ad->id;
        if (ad->Lower() == d) t1->e1 = h, ad->posTri = tN;
        else t1->e1 = -h, ad->negTri = -tN;
    }
    if (MtUniEdge* bc = outer[2]) {
        int h = bc->id;
        if (bc->Lower() == c) t2->e1 = h, bc->posTri = tP;
        else t2->e1 = -h, bc->negTri = -tP;
    }
    if (MtUniEdge* bd = outer[3]) {
        int h = bd->id;
        if (bd->Lower() == d) t2->e2 = -h, bd->negTri = -tP;
        else t2->e2 = h, bd->posTri = tP;
    }
    MtUniEdge* diagonal;
    // Must come before the ends change below, while the edge still carries the pair a-b.
    ForgetEdgePair(Edge(e));
    // An edge c-d already there becomes the diagonal and keeps its breakline flags, and e is
    // dropped. Its entry in edgeSet goes too, so CheckSwapEdgeSet does not come to it later.
    // Otherwise e itself is reused with new ends.
    if (found != 0) {
        if (int at = edgeSet.Find(e)) edgeSet.Remove(at);
        RemovePooled(*edges, edgePool, e);
        diagonal = Edge(found);
    } else {
        diagonal = Edge(e);
        Point(c)->AddConnect(e);
        Point(d)->AddConnect(e);
    }
    int h = diagonal->id;
    diagonal->p1 = c;
    diagonal->p2 = d;
    if (found == 0) IndexEdgePair(diagonal);
    if (c < d) {
        diagonal->negTri = -tP;
        diagonal->posTri = tN;
        t1->e3 = h;
        t2->e3 = -h;
    } else {
        diagonal->negTri = -tN;
        diagonal->posTri = tP;
        t1->e3 = -h;
        t2->e3 = h;
    }
    // The cached edges and corners must follow the new e1, e2 and e3; the corners are listed in
    // walking order from the start of e1.
    t1->edge1Cache = Edge(std::abs(t1->e1));
    t1->edge2Cache = Edge(std::abs(t1->e2));
    t1->vertexCache[0] = Point(d);
    t1->vertexCache[1] = pa;
    t1->vertexCache[2] = Point(c);
    t2->edge1Cache = Edge(std::abs(t2->e1));
    t2->edge2Cache = Edge(std::abs(t2->e2));
    t2->vertexCache[0] = Point(c);
    t2->vertexCache[1] = pb;
    t2->vertexCache[2] = Point(d);
    PushWork(tN);
    PushWork(tP);
    // The triangles are fetched anew for each call, because a deeper swap may already have changed
    // their edges. The new diagonal itself is not checked again.
    CheckSwapEdge(std::abs(Triangle(tN)->e1), depth + 1);
    CheckSwapEdge(std::abs(Triangle(tN)->e2), depth + 1);
    CheckSwapEdge(std::abs(Triangle(tP)->e1), depth + 1);
    CheckSwapEdge(std::abs(Triangle(tP)->e2), depth + 1);
}

int MtTIN::CheckSwapEdge(int e, int depth)
{
    // A cascade deeper than 100 swaps goes on from a list instead of leaving its edges unchecked.
    if (depth > 100) {
        deferredSwaps.push_back(e);
        return 0;
    }
    int swapped = CheckSwapEdgeAt(e, depth);
    // Only the outermost call empties the list. Its edges run at depth 1, so whatever they defer
    // lands on the same list and is taken up by this loop. The return value tells only whether e
    // itself was swapped.
    if (depth == 0)
        while (!deferredSwaps.empty()) {
            int next = deferredSwaps.back();
            deferredSwaps.pop_back();
            CheckSwapEdgeAt(next, 1);
        }
    return swapped;
}

// A breakline c-d that crosses a-b forces the swap whatever the in-circle test says.
bool MtTIN::CrossesAsBreakline(int cd, MtPoint* pa, MtPoint* pb, MtPoint* pc, MtPoint* pd)
{
    if (cd == 0 || Edge(cd)->breakFlags == 0) return false;
    const double A[3] = {pa->x, pa->y, pa->z}, B[3] = {pb->x, pb->y, pb->z};
    const double C[3] = {pc->x, pc->y, pc->z}, D[3] = {pd->x, pd->y, pd->z};
    double cross[3], other[3];
    return segIntersect(A, B, C, D, cross, other, kSwapTol) != 0 &&
           pointInsideSegment(A, B, cross, tolerance);
}

int MtTIN::CheckSwapEdgeAt(int e, int depth)
{
    MtUniEdge* edge = Edge(e);
    if (edge == nullptr || edge->breakFlags != 0) return 0;
    int a = edge->Lower(), b = edge->Higher();
    int tN = std::abs(edge->negTri), tP = std::abs(edge->posTri);
    // An edge with a triangle on one side only has nothing to swap with.
    if (tN == 0 || tP == 0) return 0;
    auto opposite = [this, e, a, b](int t) {
        MtTri* tri = Triangle(t);
        if (tri == nullptr) return 0;
        MtUniEdge* other = Edge(std::abs(tri->e1) != e ? std::abs(tri->e1) : std::abs(tri->e2));
        if (other == nullptr) return 0;
        // The other edge shares just one end with e, so its remaining end is the corner opposite
        // e. For e = 4-9 and the edge 7-9, p2 is 9 and the result is 7.
        return other->p2 != a && other->p2 != b ? other->p2 : other->p1;
    };
    int c = opposite(tN), d = opposite(tP);
    MtPoint *pa = Point(a), *pb = Point(b), *pc = Point(c), *pd = Point(d);
    if (pa == nullptr || pb == nullptr || pc == nullptr || pd == nullptr) return 0;
    bool fails = SwapTest(pa, pd, pb, pc) != 0;
    // Without breaklines the in-circle test alone decides, which saves the edge lookup.
    if (!fails && breaklinesAbsent) return 0;
    int found = FindEdge(c, d);  // at most one edge joins c and d
    if (!fails && !CrossesAsBreakline(found, pa, pb, pc, pd)) return 0;
    SwapDiagonal(e, tN, tP, a, b, c, d, found, depth);
    return 1;
}

void MtTIN::CheckPointEdges(int h)
{
    MtPoint* p = Point(h);
    if (p == nullptr) return;
    // The count is read on every pass because swaps change the point's edge list during the walk.
    for (int i = 1; i <= p->edges.count; ++i)
        if (int e = p->edges.Get(i)) CheckSwapEdge(e, 0);
}

// Checks the collected edges and then empties the set, so each batch is worked through once. The
// count is read anew each time, since a swap can remove entries.
void MtTIN::CheckSwapEdgeSet()
{
    for (int i = 1; i <= edgeSet.count; ++i)
        if (int e = edgeSet.Get(i)) CheckSwapEdge(e, 0);
    edgeSet.Clear();
}
