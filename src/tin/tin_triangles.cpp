// MtTIN: triangles made from edges, found, deleted and measured; traced shapes.
#include "geometry/predicates.h"
#include "tin/mt_allocator.h"
#include "tin/mt_tin.h"
#include "tin/tin_services.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <unordered_set>
#include <utility>

namespace {

// directionAngle returns radians while AngleAt reports degrees, so this factor belongs at that one
// conversion.
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;

// Takes the components of a direction that AngleAt has already scaled to length one, so the 1e-12
// limit is relative to the vector and not to the size of the coordinates. Within the limit the
// result is exactly plus or minus a quarter turn, and y of zero counts as up.
double directionAngle(double x, double y)
{
    if (std::fabs(x) < 1e-12) return y >= 0.0 ? kPi / 2.0 : -kPi / 2.0;
    return std::atan2(y, x);
}

// Start and end point of an edge walked with the sign of its handle.
struct Walked {
    int start, end;
};

// A positive handle walks the edge from Lower to Higher, a negative one from Higher to Lower. An
// edge with Lower 3 and Higher 8 under handle 12 gives 3 to 8, and under -12 gives 8 to 3.
Walked walkOf(const MtUniEdge* edge, int signedHandle)
{
    return signedHandle > 0 ? Walked{edge->Lower(), edge->Higher()} : Walked{edge->Higher(), edge->Lower()};
}

// The triangle on the side the signed handle claims: posTri for a positive handle, negTri for a
// negative one. The stored value may carry a sign, so the plain handle is taken; 0 means that side
// is free.
int nearSide(const MtUniEdge* edge, int signedHandle) { return std::abs(signedHandle > 0 ? edge->posTri : edge->negTri); }
int farSide(const MtUniEdge* edge, int signedHandle) { return std::abs(signedHandle > 0 ? edge->negTri : edge->posTri); }

}  // namespace

MtTri* MtTIN::NewTriangle(int e1, int e2, int e3) { return NewPooled<MtTri>(trianglePool, e1, e2, e3); }

// Takes a triangle whose e1 to e3 are already signed. A side of 0, or one whose edge is not found,
// stays null and is simply not connected, so a partly bounded triangle is still stored.
int MtTIN::AddTriangleObject(MtTri* triangle, int reuse)
{
    if (triangle == nullptr) return 0;
    DropOutline();
    MtUniEdge* sides[3];
    const int e[3] = {triangle->e1, triangle->e2, triangle->e3};
    for (int i = 0; i < 3; ++i) sides[i] = e[i] != 0 ? Edge(std::abs(e[i])) : nullptr;
    return StoreTriangle(triangle, reuse, sides);
}

// Last step of every way to add a triangle here. It does not drop the outline itself, so both
// callers call DropOutline first.
int MtTIN::StoreTriangle(MtTri* triangle, int reuse, MtUniEdge* const sides[3])
{
    int h = reuse ? triangles.Add(triangle) : triangles.Append(triangle);
    triangle->id = h;
    const int e[3] = {triangle->e1, triangle->e2, triangle->e3};
    // The sign of the side tells the edge which of its two sides the triangle lies on.
    // DeleteTriangle must pass the same sign to undo this.
    for (int i = 0; i < 3; ++i)
        if (sides[i] != nullptr) sides[i]->AddConnect(e[i] > 0 ? h : -h);
    // Held as long long so that the square cannot overflow an int. With a capacity of 100 the
    // 10001st triangle doubles it to 200, after which it no longer grows.
    long long bound = work.maxCapacity;
    if (triangles.count > bound * bound && work.maxCapacity < 200) work.maxCapacity *= 2;
    return h;
}

// All three edges are looked up before anything is changed, so a missing one returns 0 and leaves
// the TIN as it was. The signs given are only a starting guess, as AddTriangleOfSides sets them
// again.
int MtTIN::AddTriangleFromEdges(int e1, int e2, int e3, int reuse, int orient)
{
    int e[3] = {e1, e2, e3};
    MtUniEdge* edge[3];
    for (int i = 0; i < 3; ++i) {
        edge[i] = Edge(std::abs(e[i]));
        if (edge[i] == nullptr) return 0;
    }
    return AddTriangleOfSides(e, edge, reuse, orient);
}

// Works in place on the caller's arrays: signs and order may differ afterwards, but edge[i] stays
// the edge of e[i]. Returns the new handle, the handle of a triangle already on these three edges,
// or 0 when the sides are taken by others.
int MtTIN::AddTriangleOfSides(int (&e)[3], MtUniEdge* (&edge)[3], int reuse, int orient)
{
    // Head to tail: an edge whose start is an end of the next one runs the other way.
    for (int i = 0; i < 3; ++i) {
        // Edges 1-2, 2-3 and 1-3, all walked upwards, show the rule: the first two keep their sign
        // because their starts 1 and 2 are not on the next edge. The third starts at 1, which is
        // on the first edge, so it is turned to run 3 to 1 and the loop closes.
        int next = (i + 1) % 3;
        int start = walkOf(edge[i], e[i]).start;
        if (i < 2 && edge[next]->HasEnd(start)) e[i] = -e[i];
        if (i == 2 && edge[0]->HasEnd(start)) e[i] = -e[i];
    }
    // The three starts are the corners in walking order, so a negative area means a clockwise
    // loop. If a point is missing, the test is skipped and the loop keeps its direction.
    if (orient) {
        MtPoint* s[3];
        for (int i = 0; i < 3; ++i) s[i] = Point(walkOf(edge[i], e[i]).start);
        if (s[0] != nullptr && s[1] != nullptr && s[2] != nullptr &&
            triangleArea2d(s[0]->x, s[0]->y, s[1]->x, s[1]->y, s[2]->x, s[2]->y) < 0.0) {
            e[0] = -e[0];
            // Walking a loop backwards negates each edge and also reverses their order: 1-2, 2-3,
            // 3-1 becomes 2-1, 1-3, 3-2. The first edge stays first, so only the other two change
            // places, in both arrays alike.
            std::swap(edge[1], edge[2]);
            // Both values are taken before either is written, as each goes into the other's slot.
            int second = -e[2], third = -e[1];
            e[1] = second;
            e[2] = third;
        }
    }
    int near[3], far[3];
    for (int i = 0; i < 3; ++i) {
        near[i] = nearSide(edge[i], e[i]);
        far[i] = farSide(edge[i], e[i]);
    }
    // An occupied near side has three outcomes. One triangle on all three near sides is this very
    // triangle and is returned; otherwise, any occupied far side ends the attempt, with the far
    // triangle if it is common to all three and 0 if not. Only when all far sides are free are the
    // signs turned, so that the edges record the new triangle there.
    if (near[0] != 0 || near[1] != 0 || near[2] != 0) {
        if (near[0] != 0 && near[0] == near[1] && near[0] == near[2]) return near[0];
        if (far[0] != 0 || far[1] != 0 || far[2] != 0)
            return far[0] != 0 && far[0] == far[1] && far[0] == far[2] ? far[0] : 0;
        for (int& signedHandle : e) signedHandle = -signedHandle;
    }
    MtTri* triangle = NewTriangle(e[0], e[1], e[2]);
    if (triangle == nullptr) return 0;
    DropOutline();
    return StoreTriangle(triangle, reuse, edge);
}

// Corners are given by position and put in counter-clockwise order first; a zero area takes the
// swapped order. A triangle that already exists gives 0, not its handle, so 0 does not always mean
// that an insertion failed. Points and edges added before a 0 stay in the TIN.
int MtTIN::AddTriangleXYZ(const double u[3], const double v[3], const double w[3], int reuse)
{
    int pa = AddPointXYZ(u);
    bool ccw = triangleArea2d(u[0], u[1], v[0], v[1], w[0], w[1]) > 0.0;
    int pb = AddPointXYZ(ccw ? v : w);
    int pc = AddPointXYZ(ccw ? w : v);
    if (pa == 0 || pb == 0 || pc == 0) return 0;
    int e1 = AddEdge(pa, pb, 0);
    int e2 = AddEdge(pb, pc, 0);
    int e3 = AddEdge(pc, pa, 0);
    if (e1 <= 0 || e2 <= 0 || e3 <= 0) return 0;
    if (TriangleOfEdges(e1, e2, e3) != 0) return 0;
    return AddTriangleFromEdges(e1, e2, e3, reuse, 1);
}

// Triangles are carried over by the coordinates of their corners, because handles of the other TIN
// mean nothing in this one. Incomplete triangles are skipped, results of single insertions are not
// looked at, and the return value is always 0.
int MtTIN::AddTrianglesOf(MtTIN* other, int reuse)
{
    for (int h = 1; h <= other->triangles.count; ++h) {
        int a, b, c;
        if (other->Triangle(h) == nullptr || !other->TriangleVertices(h, &a, &b, &c)) continue;
        MtPoint* pa = other->Point(a);
        MtPoint* pb = other->Point(b);
        MtPoint* pc = other->Point(c);
        if (pa == nullptr || pb == nullptr || pc == nullptr) continue;
        const double u[3] = {pa->x, pa->y, pa->z}, v[3] = {pb->x, pb->y, pb->z}, w[3] = {pc->x, pc->y, pc->z};
        AddTriangleXYZ(u, v, w, reuse);
    }
    return 0;
}

// Needs plain positive handles; a negative or zero one gives 0. A triangle common to all three
// edges must lie beside the first, so only its two neighbours are tried against the other two
// edges.
int MtTIN::TriangleOfEdges(int e1, int e2, int e3)
{
    MtUniEdge* a = e1 > 0 ? Edge(e1) : nullptr;
    MtUniEdge* b = e2 > 0 ? Edge(e2) : nullptr;
    MtUniEdge* c = e3 > 0 ? Edge(e3) : nullptr;
    if (a == nullptr || b == nullptr || c == nullptr) return 0;
    auto onBoth = [b, c](int t) {
        auto has = [t](const MtUniEdge* e) { return std::abs(e->negTri) == t || std::abs(e->posTri) == t; };
        return t != 0 && has(b) && has(c);
    };
    if (int left = std::abs(a->negTri); onBoth(left)) return left;
    if (int right = std::abs(a->posTri); onBoth(right)) return right;
    return 0;
}

// The edges let go of the handle before the record is removed, otherwise their posTri or negTri
// would still name a triangle that is gone.
void MtTIN::DeleteTriangle(int h, int orphanEdges)
{
    MtTri* triangle = Triangle(h);
    if (triangle == nullptr) return;
    DropOutline();
    for (int e : {triangle->e1, triangle->e2, triangle->e3}) {
        if (e == 0) continue;
        MtUniEdge* edge = Edge(std::abs(e));
        if (edge == nullptr) continue;
        edge->RemoveConnect(e > 0 ? h : -h);
        // Tested after the disconnect, so an edge goes only when this was its last triangle; one
        // shared with a neighbour stays.
        if (orphanEdges && edge->posTri == 0 && edge->negTri == 0) DeleteEdge(std::abs(e));
    }
    RemovePooled(triangles, trianglePool, h);
}

void MtTIN::DeleteTrianglesByFlag(int deleteInside, int deleteOutside, int orphanEdges)
{
    for (int h = 1; h <= triangles.count; ++h) {
        MtTri* triangle = Triangle(h);
        if (triangle == nullptr) continue;
        // Both the mark and the switch must match exactly, so a triangle whose inside is neither 0
        // nor 1 is kept whatever the switches say.
        if ((triangle->inside == 1 && deleteInside == 1) || (triangle->inside == 0 && deleteOutside == 1))
            DeleteTriangle(h, orphanEdges);
    }
}

// Splits the prism between the triangle and a horizontal plane into the part above it (cut) and
// the part below (fill). The outputs are zeroed first, so an unresolved triangle reports nothing.
void MtTIN::CutFillInTriangle(int h, double level, double* cutVolume, double* cutArea, double* fillVolume,
                              double* fillArea)
{
    *cutVolume = *cutArea = *fillVolume = *fillArea = 0.0;
    MtPoint* c[3];
    if (ResolveCorners(h, c) == 0) return;
    // Three compare-and-swap steps sort the heights. Only heights are reordered; the area below
    // still uses the corners as they came and is positive when those run counter-clockwise.
    double hi = c[0]->z, mid = c[1]->z, lo = c[2]->z;
    if (hi < mid) std::swap(hi, mid);
    if (mid < lo) std::swap(mid, lo);
    if (hi < mid) std::swap(hi, mid);
    double area = ((c[1]->x - c[0]->x) * (c[2]->y - c[0]->y) - (c[1]->y - c[0]->y) * (c[2]->x - c[0]->x)) / 2.0;
    // The contour through the middle corner divides the triangle in the ratio of the height
    // differences. With heights 10, 4, 0 and area 50, the upper part has 6/10 of it, 30, and the
    // lower part 20. A flat triangle gets 0 for both, which avoids dividing by zero.
    double areaUp = hi > lo ? (hi - mid) * area / (hi - lo) : 0.0;
    double areaDown = hi > lo ? (mid - lo) * area / (hi - lo) : 0.0;
    // Volume down to height zero is area times mean corner height, and each part has two corners
    // at the middle height. In the example this is 18 * 30 / 3 = 180 and 8 * 20 / 3 = 53.33,
    // together 233.33, the same as mean height 4.667 times 50.
    double volumeUp = (2.0 * mid + hi) * areaUp / 3.0;
    double volumeDown = (2.0 * mid + lo) * areaDown / 3.0;
    double mean = (lo + mid + hi) / 3.0;
    if (level >= hi) {
        *fillVolume = (level - mean) * area;
        *fillArea = area;
        return;
    }
    if (level <= lo) {
        *cutVolume = (mean - level) * area;
        *cutArea = area;
        return;
    }
    // The level is now strictly between lowest and highest, so the divisor of the branch taken
    // cannot be zero.
    if (level <= mid) {
        double t = (level - lo) / (mid - lo);
        // The piece below the level is similar to the lower part, so its area shrinks with the
        // square of the height ratio. At level 2 in the example t is 0.5 and the area 5; fill is 5
        // * 2 - 6.67 = 3.33 and cut is 226.67 - 90 = 136.67.
        double a = t * t * areaDown;
        double wedge = (2.0 * level + lo) * a / 3.0;
        *cutArea = area - a;
        *fillArea = a;
        *cutVolume = (volumeDown + volumeUp - wedge) - (area - a) * level;
        *fillVolume = a * level - wedge;
    } else {
        double t = (hi - level) / (hi - mid);
        // The mirrored case, with the small piece at the highest corner. At level 7 t is 0.5, the
        // area 7.5 and the wedge 60, so the cut is 60 - 52.5 = 7.5.
        double a = t * t * areaUp;
        double wedge = (2.0 * level + hi) * a / 3.0;
        *cutArea = a;
        *fillArea = area - a;
        *cutVolume = wedge - a * level;
        *fillVolume = (area - a) * level - (volumeDown + volumeUp - wedge);
    }
    // Differences of nearly equal volumes can round to just below zero when the level is close to
    // a corner.
    if (*cutVolume < 0.0) *cutVolume = 0.0;
    if (*fillVolume < 0.0) *fillVolume = 0.0;
}

// Counter-clockwise angle at p2 from the ray to p1 round to the ray to p3, in degrees from 0 up to
// but not including 360. A missing point or one that coincides with p2 also gives 0, which the
// caller cannot tell from two equal directions.
double MtTIN::AngleAt(int p1, int p2, int p3)
{
    MtPoint* a = Point(p1);
    MtPoint* b = Point(p2);
    MtPoint* c = Point(p3);
    if (a == nullptr || b == nullptr || c == nullptr) return 0.0;
    double ux = a->x - b->x, uy = a->y - b->y, vx = c->x - b->x, vy = c->y - b->y;
    double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lu == 0.0 || lv == 0.0) return 0.0;
    double a1 = directionAngle(ux / lu, uy / lu);
    double a3 = directionAngle(vx / lv, vy / lv);
    // Makes the difference the counter-clockwise turn from p3 back to p1, whose complement is the
    // angle wanted. With p1 to the east and p3 to the north, a1 becomes 360 degrees, the
    // difference 270 and the result 90.
    if (a1 < a3) a1 += 2.0 * kPi;
    double angle = 360.0 - (a1 - a3) * kDegreesPerRadian;
    while (angle < 0.0) angle += 360.0;
    while (angle >= 360.0) angle -= 360.0;
    return angle;
}

// Whether the direction cur->q lies further counter-clockwise from cur->prev than cur->than does
// (than 0: any direction but prev's own), by exact orientation: [0, 180) before [180, 360).
bool MtTIN::TurnsFurther(int prev, int cur, int q, int than)
{
    MtPoint *p = Point(prev), *c = Point(cur), *a = Point(q), *b = than != 0 ? Point(than) : nullptr;
    if (p == nullptr || c == nullptr || a == nullptr) return false;
    const double P[2] = {p->x, p->y}, C[2] = {c->x, c->y}, A[2] = {a->x, a->y};
    auto half = [&](const double D[2]) {  // 0: angle in [0, 180), 1: [180, 360); -1: angle 0
        const int side = orient2dSign(C, P, D);
        const double dot = (P[0] - C[0]) * (D[0] - C[0]) + (P[1] - C[1]) * (D[1] - C[1]);
        // On the line through prev and cur the sign alone cannot decide: a positive dot product is
        // the way straight back, a turn of 0, and otherwise the turn is 180 and belongs to the
        // second half.
        if (side == 0) return dot > 0 ? -1 : 1;
        return side > 0 ? 0 : 1;
    };
    const int ha = half(A);
    // Going straight back towards prev is never a turn, even when there is nothing to compare
    // with.
    if (ha < 0) return false;
    if (b == nullptr) return true;
    const double B[2] = {b->x, b->y};
    const int hb = half(B);
    if (ha != hb) return ha > hb;
    // Within one half the two directions are less than 180 degrees apart, so one orientation test
    // orders them. Equal directions give false, which keeps the candidate found earlier.
    return orient2dSign(C, B, A) > 0;
}

// Walks from the given edge, Lower to Higher when side is set, taking the sharpest left turn at
// each point, and so goes round the face on the left of the walk. The shape returned belongs to
// the caller; null means a dead end or a chosen edge whose side is already used.
MtShape* MtTIN::TraceShape(int edge, int side, int mode)
{
    // A TIN of a single triangle is traced like any other: its outline is its three edges.
    MtUniEdge* startEdge = Edge(edge);
    if (startEdge == nullptr) return nullptr;
    auto* shape = new MtShape(nullptr, 0);
    bool positive = side != 0;
    int startPoint = positive ? startEdge->Lower() : startEdge->Higher();
    int prev = startPoint;
    int cur = positive ? startEdge->Higher() : startEdge->Lower();
    int h = edge;
    std::unordered_set<int> traced;  // the ring's edges, for the revisit test
    for (;;) {
        shape->AddConnect(positive ? h : -h);
        traced.insert(h);
        double best = 0.0;
        int nextPoint = 0, nextEdge = 0;
        bool nextPositive = true, blocked = false;
        MtPoint* at = Point(cur);
        for (int i = 1; at != nullptr && i <= at->edges.count; ++i) {
            int f = at->edges.Get(i);
            MtUniEdge* candidate = f != 0 && f != h ? Edge(f) : nullptr;
            if (candidate == nullptr) continue;
            int q = candidate->Lower() != cur ? candidate->Lower() : candidate->Higher();
            MtPoint* qp = Point(q);
            if (qp == nullptr) continue;
            int qEdges = qp->edges.Count();
            // A neighbour with no second edge is a dead end from which the ring could not go on.
            if (qEdges <= 1) {
                if (!quiet) tinPrintf("\nNodeEdges: %d at %.2f,%.2f", qEdges, qp->x, qp->y);
                continue;
            }
            // The largest counter-clockwise angle from prev's direction, compared exactly.
            if (TurnsFurther(prev, cur, q, nextPoint)) {
                best = 1.0;
                nextPoint = q;
                nextEdge = f;
                nextPositive = candidate->Lower() == cur;
                // Judged for the best candidate so far and replaced with it. An edge is blocked
                // when a triangle lies on the side walked, or when OrientShapeEdges has set the
                // flag for that direction.
                blocked = nextPositive ? candidate->posTri != 0 || (candidate->flags & 1)
                                       : candidate->negTri != 0 || (candidate->flags & 2);
            }
        }
        // Here best only tells whether any candidate was found. Mode 0 marks the directions walked
        // so far, so a later trace is blocked on them; mode 1 deletes a triangle beside the
        // blocking edge, together with edges left without one.
        if (best == 0.0 || blocked) {
            if (mode == 0) OrientShapeEdges(shape);
            if (blocked && mode == 1) {
                MtUniEdge* next = Edge(nextEdge);
                int t = std::abs(next->posTri) != 0 ? std::abs(next->posTri) : std::abs(next->negTri);
                MtPoint* c[3];
                if (Triangle(t) != nullptr && ResolveCorners(t, c)) {
                    double area = triangleArea2d(c[0]->x, c[0]->y, c[1]->x, c[1]->y, c[2]->x, c[2]->y);
                    tinPrintf("Error in TIN: Found and removed an offending triangle %d (area %f)\n", t, area);
                    DeleteTriangle(t, 1);
                }
            }
            shape->Release();
            return nullptr;
        }
        int signedNext = nextPositive ? nextEdge : -nextEdge;
        if (nextPoint == startPoint) {
            shape->AddConnect(signedNext);
            return shape;
        }
        // Meeting an edge again without reaching the start would circle forever. The shape is
        // handed back as it stands, without the repeated edge, so a returned shape need not be
        // closed.
        if (traced.count(nextEdge) != 0) return shape;
        prev = cur;
        cur = nextPoint;
        h = nextEdge;
        positive = nextPositive;
    }
}

// Sets flag 1 on edges the ring walks from Lower to Higher and flag 2 on the others, judging by
// shared points and not by the stored signs. Flags are added, so an edge walked both ways ends up
// with both.
void MtTIN::OrientShapeEdges(MtShape* shape)
{
    if (shape == nullptr) return;
    MtList& ring = shape->ring;
    int running = 0;
    bool first = true;
    for (int i = ring.Next(0); i != 0; i = ring.Next(i)) {
        MtUniEdge* edge = Edge(std::abs(ring.Get(i)->id));
        if (edge == nullptr) continue;
        bool lowToHigh;
        if (first) {
            int j = ring.Next(i);
            MtUniEdge* next = j != 0 ? Edge(std::abs(ring.Get(j)->id)) : nullptr;
            // The first edge has no predecessor, so its direction comes from the next one: for 4-7
            // followed by 7-9 the shared point 7 is the Higher end, hence upwards. A lone edge
            // counts as upwards too.
            lowToHigh = next == nullptr || next->HasEnd(edge->Higher());
            first = false;
        } else {
            lowToHigh = edge->Lower() == running;
        }
        edge->flags |= lowToHigh ? 1 : 2;
        running = lowToHigh ? edge->Higher() : edge->Lower();
    }
}

// Lists the points of the ring in walking order. A closed ring has its first point again at the
// end, and points that no longer exist are left out.
VertexNode* MtTIN::ShapeToChain(MtShape* shape)
{
    if (shape == nullptr) return nullptr;
    VertexNode* chain = nullptr;
    auto push = [this, &chain](int h) {
        if (MtPoint* p = Point(h)) chain = pushPointVertex(chain, p, 0.0);
    };
    int first = 0, last = 0, seen = 0;
    MtList& ring = shape->ring;
    for (int i = ring.Next(0); i != 0; i = ring.Next(i)) {
        MtUniEdge* edge = Edge(std::abs(ring.Get(i)->id));
        if (edge == nullptr) continue;
        if (++seen == 1) {
            first = edge->p1;
            last = edge->p2;
            continue;
        }
        if (seen == 2) {
            // The first edge is held back until the second shows which end they share. For 5-3
            // followed by 5-8 the ends are swapped, and the chain becomes 3, 5, 8.
            if (!edge->HasEnd(last)) std::swap(first, last);
            push(first);
            push(last);
        }
        int other = edge->p1 != last ? edge->p1 : edge->p2;
        push(other);
        last = other;
    }
    if (seen == 1) {
        push(first);
        push(last);
    }
    // Points were pushed at the front, so the chain is in reverse until here.
    return reverseChain(chain);
}
