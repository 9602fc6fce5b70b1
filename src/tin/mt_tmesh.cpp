/*
 * Builds a triangulated mesh over points in plan by inserting them one at a time into a large
 * surrounding rectangle and swapping diagonals around each new point. AddPoint screens incoming
 * points for duplicates; Triangulate then takes the pending list, inserts the breakline ends,
 * forces the breaklines in as edges and adds the remaining points. Triangles run counterclockwise,
 * nb[i] lies across the side from c[i] to c[(i + 1) % 3], and a vertex's owner must be a triangle
 * that touches it, because walks around a vertex start there. Breaklines are recorded as partner
 * links on both end points, which the swapping code consults before it turns an edge. Flips and
 * splits rewrite triangles in place, so work that spans a flip is queued as point pairs, not as
 * triangles.
 */
#include "tin/mt_tmesh.h"

#include "geometry/predicates.h"
#include "tin/tin_services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <random>

namespace {

// Triangulate returns this on every exit, including too few points and a user break, so callers
// cannot tell the outcome from the return value.
constexpr int kRtNorm = 5100;
// Records per allocation for triangles and links. A block never moves once allocated, so pointers
// into it stay valid while the mesh grows.
constexpr int kBlock = 4096;
// Limit on swapCounter, which counts the swap tests started from one outer side of a new point,
// recursion included.
constexpr int kSwapCap = 247;

// Positive when c lies to the left of the line from a to b, zero when the three are in line.
// Callers here use only the sign, never the size.
double orient(const TMeshPoint* a, const TMeshPoint* b, const TMeshPoint* c)
{
    const double pa[2] = {a->x, a->y}, pb[2] = {b->x, b->y}, pc[2] = {c->x, c->y};
    return orient2d(pa, pb, pc);
}

// The -1 for a point that is not a corner doubles as a membership test; callers that use the
// result as an index must already know that p belongs to t.
int indexOf(const TMeshTriangle* t, const TMeshPoint* p)
{
    for (int i = 0; i < 3; ++i)
        if (t->c[i] == p) return i;
    return -1;
}

// Keeps adjacency two-sided: when a side of one triangle passes to another, the neighbour beyond
// it must name the new one. A null t is the outer boundary and needs nothing.
void repoint(TMeshTriangle* t, const TMeshTriangle* from, TMeshTriangle* to)
{
    if (t == nullptr) return;
    for (TMeshTriangle*& n : t->nb)
        if (n == from) n = to;
}

double dist2(const TMeshPoint* a, const TMeshPoint* b)
{
    double dx = a->x - b->x, dy = a->y - b->y;
    return dx * dx + dy * dy;
}

// Cosine of the angle at v between a and b, in plan.
double cosineAt(const TMeshPoint* v, const TMeshPoint* a, const TMeshPoint* b)
{
    double ax = a->x - v->x, ay = a->y - v->y, bx = b->x - v->x, by = b->y - v->y;
    double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
    // A zero-length arm counts as an angle of zero, so the sliver tests in ResolveCocircular treat
    // a collapsed corner as a sliver instead of dividing by zero.
    if (la == 0.0 || lb == 0.0) return 1.0;
    return (ax * bx + ay * by) / (la * lb);
}

}  // namespace

// Interleaves two fractions of the extents into one sort key. Each is scaled to 21 bits and bit i
// moves to bit 3i, so 3 (binary 11) becomes 9 (binary 1001); y is then shifted up by one. Every
// third bit stays zero, which does not disturb the order.
uint64_t mortonKey(double fx, double fy)
{
    auto spread = [](double f) {
        // The clamp keeps the value within 21 bits, as the masks below have room for no more.
        uint64_t v = uint64_t(std::clamp(f, 0.0, 1.0) * 2097151.0);
        v = (v | v << 32) & 0x1F00000000FFFFull;
        v = (v | v << 16) & 0x1F0000FF0000FFull;
        v = (v | v << 8) & 0x100F00F00F00F00Full;
        v = (v | v << 4) & 0x10C30C30C30C30C3ull;
        v = (v | v << 2) & 0x1249249249249249ull;
        return v;
    };
    return spread(fx) | spread(fy) << 1;
}

TMeshPoint* newTMeshPoint(double x, double y, double z)
{
    // Zeroed memory gives state 0 and null links, which is what a point not yet inserted looks
    // like. It comes from calloc because the destructor releases listed points with free.
    auto* p = static_cast<TMeshPoint*>(std::calloc(1, sizeof(TMeshPoint)));
    if (p == nullptr) return nullptr;
    p->x = x;
    p->y = y;
    p->z = z;
    return p;
}

TMeshSegment* newTMeshSegment(TMeshPoint* start, TMeshPoint* end)
{
    auto* s = static_cast<TMeshSegment*>(std::calloc(1, sizeof(TMeshSegment)));
    if (s == nullptr) return nullptr;
    s->start = start;
    s->end = end;
    return s;
}

MtTMesh::MtTMesh() = default;

// The mesh owns the points on its two lists, the four corners, all listed segments and the record
// blocks. Triangles and links go with their blocks and are never freed singly.
MtTMesh::~MtTMesh()
{
    for (TMeshPoint* list : {pending, insertedWithBreaklines})
        while (list != nullptr) {
            // The successor must be read before the record that holds it is freed.
            TMeshPoint* next = list->next;
            std::free(list);
            list = next;
        }
    for (TMeshPoint* p : corners) std::free(p);
    while (segments != nullptr) {
        TMeshSegment* next = segments->next;
        std::free(segments);
        segments = next;
    }
    for (TMeshTriangle* b : triangleBlocks) std::free(b);
    for (TMeshLink* b : linkBlocks) std::free(b);
}

// ---- records ----

TMeshTriangle* MtTMesh::NewTriangle(TMeshPoint* a, TMeshPoint* b, TMeshPoint* c)
{
    if (freshTriangleCount == 0) {
        freshTriangles = static_cast<TMeshTriangle*>(std::malloc(sizeof(TMeshTriangle) * kBlock));
        if (freshTriangles == nullptr) std::abort();
        triangleBlocks.push_back(freshTriangles);
        freshTriangleCount = kBlock;
    }
    TMeshTriangle* t = freshTriangles++;
    --freshTriangleCount;
    *t = TMeshTriangle{{a, b, c}, {nullptr, nullptr, nullptr}, triangles};
    triangles = t;
    return t;
}

TMeshLink* MtTMesh::NewLink(TMeshPoint* p, TMeshLink* next)
{
    TMeshLink* l;
    // Links given back by FreeLink are used first; a new block is taken only when there are none
    // and the current block is used up.
    if (freeLinks != nullptr) {
        l = freeLinks;
        freeLinks = l->next;
    } else {
        if (freshLinkCount == 0) {
            freshLinks = static_cast<TMeshLink*>(std::malloc(sizeof(TMeshLink) * kBlock));
            if (freshLinks == nullptr) std::abort();
            linkBlocks.push_back(freshLinks);
            freshLinkCount = kBlock;
        }
        l = freshLinks++;
        --freshLinkCount;
    }
    l->point = p;
    l->next = next;
    return l;
}

void MtTMesh::FreeLink(TMeshLink* l)
{
    l->next = freeLinks;
    freeLinks = l;
}

// Points on a side or corner count as inside, so neighbouring triangles can both claim a point on
// their shared side. The test relies on counterclockwise corners.
int MtTMesh::Contains(const TMeshTriangle* t, const TMeshPoint* q)
{
    return orient(t->c[0], t->c[1], q) >= 0 && orient(t->c[1], t->c[2], q) >= 0 && orient(t->c[2], t->c[0], q) >= 0;
}

// ---- intake and partners ----

void MtTMesh::Widen(const TMeshPoint* p)
{
    if (p->x > maxX) maxX = p->x;
    if (p->x < minX) minX = p->x;
    if (p->y > maxY) maxY = p->y;
    if (p->y < minY) minY = p->y;
}

// Intake: an open-addressed hash of plan cells, so that a duplicate is found whatever the order
// of the input. The cells are wider than the duplicate box, which thus meets at most four; a slot
// holds the hash of its point's cell, so that probing reads no point that is not a candidate.
namespace {

constexpr double kIntakeCell = 1e-4;

// The clamp keeps the floor within what int64_t can hold, since converting an out-of-range double
// is undefined.
int64_t cellOf(double v) { return int64_t(std::clamp(std::floor(v * (1.0 / kIntakeCell)), -4e18, 4e18)); }

uint64_t cellKey(int64_t cx, int64_t cy)
{
    uint64_t h = uint64_t(cx) * 0x9E3779B97F4A7C15ull ^ (uint64_t(cy) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    // Folds high bits into the low ones, because the table mask looks only at the low bits.
    return h ^ (h >> 29);
}

uint64_t cellKey(double x, double y) { return cellKey(cellOf(x), cellOf(y)); }

}  // namespace

// Returns an earlier point within 1e-6 in both x and y, or null. Elevation is not compared, so the
// first point at a position wins whatever its z.
TMeshPoint* MtTMesh::FindTwin(const TMeshPoint* p) const
{
    if (intake.empty()) return nullptr;
    const size_t mask = intake.size() - 1;
    // The box can straddle a cell border: x = 0.00009995 gives 0.9895 and 1.0095 cell widths for
    // its two ends, hence cells 0 and 1, and a twin may have been filed under either.
    const int64_t x0 = cellOf(p->x - 1e-6), x1 = cellOf(p->x + 1e-6), y0 = cellOf(p->y - 1e-6), y1 = cellOf(p->y + 1e-6);
    for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy) {
            const uint64_t key = cellKey(cx, cy);
            // An empty slot ends the search. That is sound because slots are never emptied one by
            // one, and the loop must end because KeepForIntake leaves at least half of the table
            // free.
            for (size_t i = key & mask; intake[i].point != nullptr; i = (i + 1) & mask) {
                if (intake[i].key != key) continue;
                TMeshPoint* q = intake[i].point;
                // The coordinates decide, so two cells that happen to share a hash cost only an
                // extra comparison.
                if (q->x > p->x - 1e-6 && q->x < p->x + 1e-6 && q->y > p->y - 1e-6 && q->y < p->y + 1e-6) return q;
            }
        }
    return nullptr;
}

// Files p under its cell. The table size is a power of two, from 65536 upwards, so that size - 1
// works as a mask. The table stores the bare pointer, so p must stay alive while lookups go on.
void MtTMesh::KeepForIntake(TMeshPoint* p)
{
    auto put = [](std::vector<IntakeSlot>& table, const IntakeSlot& s) {
        const size_t mask = table.size() - 1;
        size_t i = s.key & mask;
        while (table[i].point != nullptr) i = (i + 1) & mask;
        table[i] = s;
    };
    // Doubles before the table would be more than half full; the first doubling comes with point
    // 32769. An empty table also lands here and gets its first slots.
    if (2 * (intakeCount + 1) > intake.size()) {
        std::vector<IntakeSlot> grown(intake.empty() ? size_t(1) << 16 : 2 * intake.size(), IntakeSlot{0, nullptr});
        // Slots are placed again from their stored key, without touching the points.
        for (const IntakeSlot& s : intake)
            if (s.point != nullptr) put(grown, s);
        intake.swap(grown);
    }
    put(intake, {cellKey(p->x, p->y), p});
    ++intakeCount;
}

// Null means the point was accepted. A point skipped for zero elevation comes back as itself, and
// a duplicate yields the earlier point that stands for it. Nothing is freed or put on the pending
// list here, so both remain with the caller.
TMeshPoint* MtTMesh::AddPoint(TMeshPoint* p)
{
    if (ignoreZero == 1 && p->z >= -1e-6 && p->z <= 1e-6) {
        ++ignoredCount;
        return p;
    }
    if (contourInterval != 0.0) {
        double whole;
        double f = std::modf(p->z / contourInterval, &whole);
        if (f < 1e-6 || f > 0.999999) p->z += 1e-7;
    }
    p->mark = p->next = p->prev = nullptr;
    p->owner = nullptr;
    p->state = 0;
    if (TMeshPoint* twin = FindTwin(p)) return twin;
    KeepForIntake(p);
    ++total;
    if (++inHundred == 100) {
        inHundred = 0;
        ++hundreds;
        if (!quiet) tinPrintf("\rReading points ... %ld", hundreds * 100);
    }
    return nullptr;
}

// Appends q without looking for an existing link. A breakline given twice therefore holds two
// links in each direction, and one Unpartner call takes away only one of them.
void MtTMesh::Partner(TMeshPoint* p, TMeshPoint* q)
{
    TMeshLink** at = &p->partners;
    while (*at != nullptr) at = &(*at)->next;
    *at = NewLink(q, nullptr);
}

void MtTMesh::Unpartner(TMeshPoint* p, TMeshPoint* q)
{
    // The second pass runs with the ends exchanged, so the link is removed from both points.
    for (int pass = 0; pass < 2; ++pass, std::swap(p, q))
        for (TMeshLink** at = &p->partners; *at != nullptr; at = &(*at)->next)
            if ((*at)->point == q) {
                TMeshLink* gone = *at;
                *at = gone->next;
                // The link has to be out of p's list first, because FreeLink overwrites its next.
                FreeLink(gone);
                break;
            }
}

void MtTMesh::LinkBreakPartners(TMeshSegment* s)
{
    Partner(s->start, s->end);
    Partner(s->end, s->start);
}

// Looking at one end is enough, since partner links are made and removed in both directions.
int MtTMesh::IsBreakPartner(const TMeshPoint* p, const TMeshPoint* q) const
{
    for (const TMeshLink* l = p->partners; l != nullptr; l = l->next)
        if (l->point == q) return 1;
    return 0;
}

// New segments go on the head, so a walk already under way does not meet them. This only lists the
// segment; the partner links are made separately by LinkBreakPartners.
void MtTMesh::AddSegment(TMeshSegment* s)
{
    s->next = segments;
    segments = s;
}

// ---- predicates ----

int MtTMesh::SegmentsCross(const TMeshPoint* a, const TMeshPoint* b, const TMeshPoint* c, const TMeshPoint* d)
{
    double abc = orient(a, b, c), abd = orient(a, b, d);
    if (!((abc > 0 && abd < 0) || (abc < 0 && abd > 0))) return 0;
    double cda = orient(c, d, a), cdb = orient(c, d, b);
    return (cda > 0 && cdb < 0) || (cda < 0 && cdb > 0);
}

// Decides whether diagonal u-v should become w-p, where w is the corner beyond u-v and p the new
// point. The answer is 1 when p lies inside the circle through u, w and v. The order u, w, v is
// counterclockwise, which the sign test depends on.
int MtTMesh::ShouldSwap(TMeshPoint* u, TMeshPoint* w, TMeshPoint* v, TMeshPoint* p, TMeshTriangle* across)
{
    if (u == nullptr || w == nullptr || v == nullptr || p == nullptr) {
        tinPrintf("Error: not NULL assertion failed.");
        return 0;
    }
    if (u == w || u == v || u == p) {
        tinPrintf("\nError: identical points in swap test.");
        return 0;
    }
    if (w == v || w == p || v == p) {
        tinPrintf("\nError: identical points in swap test2.");
        return 0;
    }
    const double pu[2] = {u->x, u->y}, pw[2] = {w->x, w->y}, pv[2] = {v->x, v->y}, pp[2] = {p->x, p->y};
    int s = incircleSign(pu, pw, pv, pp);
    if (s == 0) return SegmentsCross(u, v, w, p) ? ResolveCocircular(u, w, v, p, across) : 0;
    // p inside the circle and across u-v from w: the quadrilateral is convex.
    return s > 0 ? 1 : 0;
}

// Breaks the tie when all four points lie on one circle and either diagonal would be Delaunay. It
// first avoids slivers, then prefers the shorter diagonal, then looks one triangle further.
int MtTMesh::ResolveCocircular(TMeshPoint* u, TMeshPoint* w, TMeshPoint* v, TMeshPoint* p, TMeshTriangle* across)
{
    // Cosine of about 2.56 degrees; a larger cosine means a sharper angle.
    constexpr double T = 0.99899995;
    if (!SegmentsCross(u, v, w, p)) return 0;
    // The present diagonal u-v leaves a sliver at v, so swap. The next line refuses when w-p would
    // make one at w.
    if (cosineAt(v, w, u) > T || cosineAt(v, p, u) > T) return 1;
    if (cosineAt(w, v, p) > T || cosineAt(w, u, p) > T) return 0;
    // How much shorter, in squared length, the new diagonal is. When it is longer, the swap can
    // still pay if it lets side w-v or u-w be replaced by a much shorter edge: with g = -1 and g1
    // = 3 the sum is 2, so swap. A square gives g = 0, and without such a gain the diagonal stays.
    double g = dist2(u, v) - dist2(w, p);
    if (g > 0) return 1;
    double g1 = 0, g2 = 0;
    auto farCorner = [&](TMeshPoint* x, TMeshPoint* y, TMeshPoint** q) -> TMeshTriangle* {
        for (int i = 0; i < 3; ++i) {
            TMeshTriangle* n = across->nb[i];
            if (n == nullptr) continue;
            // Picks the neighbour of across that shares side x-y, told apart by its lacking the
            // remaining corner of u and v.
            if (indexOf(n, x) >= 0 && indexOf(n, y) >= 0 && indexOf(n, u == x ? v : u) < 0) {
                for (TMeshPoint* c : n->c)
                    if (c != x && c != y) *q = c;
                return n;
            }
        }
        return nullptr;
    };
    TMeshPoint* q1 = nullptr;
    TMeshPoint* q2 = nullptr;
    // The follow-up gain counts only if that swap could really happen: the shape must be convex
    // and the side no breakline.
    if (farCorner(w, v, &q1) && SegmentsCross(v, w, p, q1) && !IsBreakPartner(v, w)) g1 = dist2(w, v) - dist2(q1, p);
    if (farCorner(u, w, &q2) && SegmentsCross(u, w, p, q2) && !IsBreakPartner(u, w)) g2 = dist2(w, u) - dist2(q2, p);
    return std::max(g1, g2) + g > 0 ? 1 : 0;
}

// ---- swaps ----

void MtTMesh::Flip(TMeshTriangle* t, int side)
{
    TMeshTriangle* n = t->nb[side];
    TMeshPoint* a = t->c[side];
    TMeshPoint* b = t->c[(side + 1) % 3];
    TMeshPoint* c = t->c[(side + 2) % 3];
    TMeshTriangle* tbc = t->nb[(side + 1) % 3];
    TMeshTriangle* tca = t->nb[(side + 2) % 3];
    int j = indexOf(n, b);
    TMeshPoint* d = n->c[(j + 2) % 3];
    TMeshTriangle* nad = n->nb[(j + 1) % 3];
    TMeshTriangle* ndb = n->nb[(j + 2) % 3];
    *t = TMeshTriangle{{c, a, d}, {tca, nad, n}, t->next};
    *n = TMeshTriangle{{d, b, c}, {ndb, tbc, t}, n->next};
    // Only these two outer sides change hands; the neighbours across c-a and d-b already name the
    // right triangle.
    repoint(nad, n, t);
    repoint(tbc, t, n);
    // a has left n and b has left t, so their old owners could now be triangles that no longer
    // touch them.
    a->owner = c->owner = t;
    b->owner = d->owner = n;
}

// Tests side u-v of t = (p, u, v) after p went in. A swap exposes two further sides, u-w and w-v;
// the first is handled by recursion and the second by going round the loop. Reaching the cap
// leaves the mesh connected but stops testing further sides.
void MtTMesh::SwapTest(TMeshPoint* u, TMeshPoint* v, TMeshTriangle* across, TMeshPoint* p, TMeshTriangle* t)
{
    if (++swapCounter > kSwapCap) {
        tinPrintf("\nSwap test maxed out.");
        return;
    }
    for (;;) {
        if (IsBreakPartner(u, v)) return;
        int j = indexOf(across, v);
        // across must run v, u, since neighbours traverse a shared side in opposite directions.
        // Anything else means u-v is not their common side.
        if (j < 0 || across->c[(j + 1) % 3] != u) return;
        TMeshPoint* w = across->c[(j + 2) % 3];
        if (ShouldSwap(u, w, v, p, across) != 1) return;
        Flip(t, indexOf(t, u));                // t = (p, u, w), across = (w, v, p)
        if (TMeshTriangle* n = t->nb[1]) SwapTest(u, w, n, p, t);
        TMeshTriangle* next = across->nb[0];   // beyond w-v
        if (next == nullptr) return;
        t = across;
        across = next;
        u = w;
        if (++swapCounter >= kSwapCap + 1) break;
    }
    tinPrintf("\nSwap test maxed out.");
}

// ---- insertion ----

TMeshTriangle* MtTMesh::Locate(TMeshPoint* q, TMeshTriangle* start)
{
    TMeshTriangle* t = start;
    for (long steps = 0; t != nullptr && steps < 1000000; ++steps) {
        int i = 0;
        for (; i < 3; ++i) {
            // The first side examined rotates with the step count, so the walk does not favour the
            // same side in each triangle.
            int k = int((steps + i) % 3);
            if (orient(t->c[k], t->c[(k + 1) % 3], q) < 0) {
                t = t->nb[k];
                break;
            }
        }
        if (i == 3) return t;
    }
    for (TMeshTriangle* s = triangles; s != nullptr; s = s->next)
        if (Contains(s, q)) return s;
    return nullptr;
}

// Inserts p on side s of t, turning the two triangles there into four, or one into two at the
// outer boundary. In each result p is corner 0, so index 1 is the side facing away from p, the one
// to be tested for swapping.
void MtTMesh::SplitOnSide(TMeshPoint* p, TMeshTriangle* t, int s)
{
    TMeshPoint* a = t->c[s];
    TMeshPoint* b = t->c[(s + 1) % 3];
    TMeshPoint* c = t->c[(s + 2) % 3];
    TMeshTriangle* tbc = t->nb[(s + 1) % 3];
    TMeshTriangle* tca = t->nb[(s + 2) % 3];
    TMeshTriangle* n = t->nb[s];
    TMeshTriangle* t1 = NewTriangle(p, c, a);
    TMeshTriangle* n1 = nullptr;
    TMeshPoint* d = nullptr;
    TMeshTriangle *nad = nullptr, *ndb = nullptr;
    if (n != nullptr) {
        int j = indexOf(n, b);
        d = n->c[(j + 2) % 3];
        nad = n->nb[(j + 1) % 3];
        ndb = n->nb[(j + 2) % 3];
        n1 = NewTriangle(p, d, b);
        *n = TMeshTriangle{{p, a, d}, {t1, nad, n1}, n->next};
        *n1 = TMeshTriangle{{p, d, b}, {n, ndb, t}, n1->next};
        repoint(ndb, n, n1);
        d->owner = n1;
    }
    *t = TMeshTriangle{{p, b, c}, {n1, tbc, t1}, t->next};
    *t1 = TMeshTriangle{{p, c, a}, {t, tca, n}, t1->next};
    // Side c-a moved from t to t1. The neighbours across b-c and a-d need no change, since t and n
    // kept those sides.
    repoint(tca, t, t1);
    a->owner = t1;
    b->owner = c->owner = p->owner = t;
    p->state = 1;
    if (IsBreakPartner(a, b)) {  // the point splits a breakline: both pieces stay breaklines
        Unpartner(a, b);
        Partner(a, p), Partner(p, a), Partner(p, b), Partner(b, p);
    }
    // Each outer side gets a full swap allowance of its own.
    swapCounter = 0;
    if (tbc) SwapTest(b, c, tbc, p, t);
    swapCounter = 0;
    if (tca) SwapTest(c, a, tca, p, t1);
    if (n != nullptr) {
        swapCounter = 0;
        if (nad) SwapTest(a, d, nad, p, n);
        swapCounter = 0;
        if (ndb) SwapTest(d, b, ndb, p, n1);
    }
}

// Returns 1 when p became a vertex. A preset owner is used as the starting guess. State 1 marks a
// point in the mesh and state 2 one that fell on an existing vertex.
int MtTMesh::InsertPoint(TMeshPoint* p)
{
    TMeshTriangle* t = p->owner;
    if (t == nullptr) t = Locate(p, hint != nullptr ? hint : triangles);
    if (t == nullptr) {
        tinPrintf("\nPoint insertion ERROR");
        return 0;
    }
    // A preset owner may be out of date after flips, so it is checked and, if wrong, replaced by a
    // full scan.
    if (!Contains(t, p)) {
        t = nullptr;
        for (TMeshTriangle* s = triangles; s != nullptr && t == nullptr; s = s->next)
            if (Contains(s, p)) t = s;
        if (t == nullptr) {
            tinPrintf("\nUnable to fix insertion ERROR");
            return 0;
        }
        p->owner = t;
    }
    double o[3];
    int zeros = 0, side = -1;
    for (int i = 0; i < 3; ++i) {
        o[i] = orient(t->c[i], t->c[(i + 1) % 3], p);
        // One zero puts p on that side. Two sides meet at a corner, so two zeros put p on a
        // vertex.
        if (o[i] == 0) ++zeros, side = i;
    }
    if (zeros > 1) {  // on a vertex: nothing to insert
        p->state = 2;
        return 0;
    }
    if (zeros == 1) {
        p->state = 1;
        SplitOnSide(p, t, side);
        hint = p->owner;
        return 1;
    }
    TMeshPoint* a = t->c[0];
    TMeshPoint* b = t->c[1];
    TMeshPoint* c = t->c[2];
    TMeshTriangle* nb0 = t->nb[0];
    TMeshTriangle* nb1 = t->nb[1];
    TMeshTriangle* nb2 = t->nb[2];
    // Splits t into (p, c, a), (p, a, b) and (p, b, c), keeping t as the first. The neighbour
    // across c-a still borders t, so only nb0 and nb1 are repointed.
    TMeshTriangle* t2 = NewTriangle(p, b, c);
    TMeshTriangle* t1 = NewTriangle(p, a, b);
    t1->nb[0] = t, t1->nb[1] = nb0, t1->nb[2] = t2;
    t2->nb[0] = t1, t2->nb[1] = nb1, t2->nb[2] = t;
    *t = TMeshTriangle{{p, c, a}, {t2, nb2, t1}, t->next};
    repoint(nb0, t, t1);
    repoint(nb1, t, t2);
    a->owner = t1;
    b->owner = t2;
    c->owner = t;
    p->state = 1;
    p->owner = t1;
    swapCounter = 0;
    if (nb0) SwapTest(a, b, nb0, p, t1);
    swapCounter = 0;
    if (nb1) SwapTest(b, c, nb1, p, t2);
    swapCounter = 0;
    if (nb2) SwapTest(c, a, nb2, p, t);
    // The next search starts here, which is short when successive points lie close together.
    hint = p->owner;
    return 1;
}

// ---- breaklines ----

// The triangle around x that has the side x-y, and that side's index; false when there is none.
bool MtTMesh::FindSide(TMeshPoint* x, TMeshPoint* y, TMeshTriangle** out, int* side)
{
    TMeshTriangle* start = x->owner;
    if (start == nullptr || indexOf(start, x) < 0) return false;
    // Goes round x one way and, if the outer boundary stops it, the other way from the same start.
    // Coming back to the start means every triangle at x was seen. The side found may run x-y or
    // y-x, so callers read the ends from the triangle.
    for (int direction = 0; direction < 2; ++direction) {
        TMeshTriangle* t = start;
        for (int steps = 0; t != nullptr && steps < 100000; ++steps) {
            int k = indexOf(t, x);
            if (t->c[(k + 1) % 3] == y) {
                *out = t, *side = k;
                return true;
            }
            if (t->c[(k + 2) % 3] == y) {
                *out = t, *side = (k + 2) % 3;
                return true;
            }
            t = direction == 0 ? t->nb[(k + 2) % 3] : t->nb[k];
            if (t == start) return false;
        }
    }
    return false;
}

// Restores the Delaunay property over the listed edges; breaklines are never swapped.
void MtTMesh::Legalise(std::vector<std::pair<TMeshPoint*, TMeshPoint*>>& stack)
{
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        TMeshTriangle* t;
        int i;
        // A listed edge may have been flipped away since it was pushed, and then FindSide fails
        // and the entry is dropped.
        if (IsBreakPartner(x, y) || !FindSide(x, y, &t, &i)) continue;
        TMeshTriangle* n = t->nb[i];
        if (n == nullptr) continue;
        TMeshPoint* a = t->c[i];
        TMeshPoint* b = t->c[(i + 1) % 3];
        TMeshPoint* c = t->c[(i + 2) % 3];
        TMeshPoint* d = n->c[(indexOf(n, b) + 2) % 3];
        const double pa[2] = {a->x, a->y}, pb[2] = {b->x, b->y}, pc[2] = {c->x, c->y}, pd[2] = {d->x, d->y};
        // Points exactly on the circle do not flip, otherwise two equal diagonals could replace
        // each other for ever.
        if (incircleSign(pa, pb, pc, pd) <= 0 || !SegmentsCross(a, b, c, d)) continue;
        Flip(t, i);
        // The four outer sides now face different opposite corners and must be tested again.
        stack.push_back({a, d});
        stack.push_back({d, b});
        stack.push_back({b, c});
        stack.push_back({c, a});
    }
}

// The segment runs through vertex q: it is replaced by the two pieces that meet there.
int MtTMesh::SplitSegmentAt(TMeshSegment* s, TMeshPoint* q)
{
    tinPrintf("\nError: 11 inserting breakline.");
    TMeshPoint* a = s->start;
    TMeshPoint* b = s->end;
    TMeshSegment* s1 = newTMeshSegment(a, q);
    TMeshSegment* s2 = newTMeshSegment(q, b);
    if (s1 == nullptr || s2 == nullptr) {
        std::free(s1);
        std::free(s2);
        ++failedCount;
        return 1;
    }
    Unpartner(a, b);
    AddSegment(s1);
    AddSegment(s2);
    LinkBreakPartners(s1);
    LinkBreakPartners(s2);
    connect_barrier_points(s1, a->owner, q->owner, 0);
    // The owners are read again here, since forcing the first piece may have changed them.
    connect_barrier_points(s2, q->owner, b->owner, 0);
    return 1;
}

// Makes a-b an edge by flipping the edges it crosses. Partner links for a-b must already exist, or
// the closing Legalise could flip the new edge away. With first set, a failure returns 0 so that
// the caller can try a midpoint; otherwise it is counted and 1 is returned.
int MtTMesh::connect_barrier_points(TMeshSegment* s, TMeshTriangle* ta, TMeshTriangle* tb, int first)
{
    TMeshPoint* a = s->start;
    TMeshPoint* b = s->end;
    if (ta == nullptr || indexOf(ta, a) < 0) {
        tinPrintf("\nError 11 connecting breakline segment.");
        return 1;
    }
    if (tb == nullptr || indexOf(tb, b) < 0) {
        tinPrintf("\nError 12 connecting breakline segment.");
        return 1;
    }
    // A triangle that holds both ends already has a-b as a side.
    if (indexOf(ta, b) >= 0 || indexOf(tb, a) >= 0) return 1;
    auto fail = [&]() {
        if (first) return 0;
        ++failedCount;
        return 1;
    };
    // Around a, the triangle whose far side a-b crosses.
    TMeshTriangle* t = ta;
    int k = 0;
    for (;;) {
        k = indexOf(t, a);
        TMeshPoint* x = t->c[(k + 1) % 3];
        TMeshPoint* y = t->c[(k + 2) % 3];
        if (x == b || y == b) return 1;
        double ox = orient(a, x, b), oy = orient(a, y, b);
        // x lies exactly on the line; the positive dot product means towards b, not behind a. Only
        // x is checked, because y becomes x in the next triangle of the rotation.
        if (ox == 0 && (x->x - a->x) * (b->x - a->x) + (x->y - a->y) * (b->y - a->y) > 0)
            return SplitSegmentAt(s, x);
        // b is left of a-x and right of a-y, so the segment leaves through side x-y.
        if (ox > 0 && oy < 0) break;
        t = t->nb[(k + 2) % 3];
        if (t == nullptr || t == ta) {
            tinPrintf("\nintersection error 1");
            return fail();
        }
    }
    // The sides a-b crosses, from a to b, each as (right end, left end).
    std::deque<std::pair<TMeshPoint*, TMeshPoint*>> crossed;
    TMeshPoint* x = t->c[(k + 1) % 3];
    TMeshPoint* y = t->c[(k + 2) % 3];
    TMeshTriangle* cur = t;
    int side = (k + 1) % 3;
    for (;;) {
        // Nothing has been flipped yet during this march, so giving up here leaves the mesh as it
        // was.
        if (IsBreakPartner(x, y)) return fail();  // crosses another breakline
        crossed.push_back({x, y});
        TMeshTriangle* n = cur->nb[side];
        if (n == nullptr) {
            tinPrintf("\nintersection error 2");
            return fail();
        }
        int j = indexOf(n, y);
        TMeshPoint* q = n->c[(j + 2) % 3];
        if (q == b) break;
        double o = orient(a, b, q);
        if (o == 0) return SplitSegmentAt(s, q);
        // q replaces the end on its own side of a-b, so the next crossed side again has one end on
        // each. For a = (0, 0), b = (4, 0), q = (2, 1) the sign is positive and q becomes the new
        // left end.
        if (o > 0) {
            y = q;
            side = (j + 1) % 3;
        } else {
            x = q;
            side = (j + 2) % 3;
        }
        cur = n;
    }
    // Flip every crossed diagonal whose quadrilateral is convex until none crosses.
    std::vector<std::pair<TMeshPoint*, TMeshPoint*>> made;
    // Bounds the work by the square of the crossings: 10 crossed sides allow 6000 rounds.
    long rounds = 0, limit = 1000 + 50L * long(crossed.size()) * long(crossed.size());
    while (!crossed.empty()) {
        if (++rounds > limit) {
            tinPrintf("\nWarning: error L3 in connect_barrier_points");
            return fail();
        }
        auto [u, v] = crossed.front();
        crossed.pop_front();
        TMeshTriangle* e;
        int i;
        if (!FindSide(u, v, &e, &i) || e->nb[i] == nullptr) continue;
        TMeshPoint* p = e->c[i];
        TMeshPoint* q = e->c[(i + 1) % 3];
        TMeshPoint* c = e->c[(i + 2) % 3];
        TMeshTriangle* n = e->nb[i];
        TMeshPoint* d = n->c[(indexOf(n, q) + 2) % 3];
        if (!SegmentsCross(p, q, c, d)) {
            // The shape is not convex yet; flips of other crossed edges can make it so, so it goes
            // to the back of the queue.
            crossed.push_back({u, v});
            continue;
        }
        Flip(e, i);
        double oc = orient(a, b, c), od = orient(a, b, d);
        // A new diagonal that still crosses a-b needs another turn. The rest, including a-b itself
        // once it appears, are kept for Legalise.
        if ((oc > 0 && od < 0) || (oc < 0 && od > 0)) crossed.push_back({c, d});
        else made.push_back({c, d});
    }
    Legalise(made);
    return 1;
}

// Cuts segments at pending points that lie on them, before anything is triangulated. Passes repeat
// until one makes no cut, because a shortened segment is not searched again within the same pass.
void MtTMesh::SplitBreaklinesAtPoints()
{
    if (!quiet) tinPrintf("\nFinding points on breaklines ...");
    bool split = true;
    while (split) {
        split = false;
        for (TMeshSegment* s = segments; s != nullptr; s = s->next) {
            // Ordering the ends by y lets a simple range test reject most points before the line
            // equation is used.
            TMeshPoint* U = s->start->y >= s->end->y ? s->start : s->end;
            TMeshPoint* L = U == s->start ? s->end : s->start;
            bool vertical = U->x == L->x;
            double m = vertical ? 0.0 : (U->y - L->y) / (U->x - L->x);
            double b0 = U->y - m * U->x;
            for (TMeshPoint* R = pending; R != nullptr; R = R->next) {
                if (R == U || R == L || R->y < L->y || R->y > U->y) continue;
                // For U = (4, 2) and L = (0, 0), m is 0.5 and b0 is 0, so R = (2, 1) has no offset
                // and is on the line. The strict x limits exclude the ends. A vertical segment has
                // no slope and needs an exact match in x.
                bool on = vertical ? R->x == U->x
                                   : std::fabs(R->y - m * R->x - b0) <= 1e-6 &&
                                         R->x > std::min(U->x, L->x) && R->x < std::max(U->x, L->x);
                if (!on) continue;
                TMeshSegment* upper = newTMeshSegment(U, R);
                if (upper == nullptr) break;
                // The upper piece goes on the tail so that this pass still reaches it, while s
                // shrinks to the lower piece.
                TMeshSegment** tail = &segments;
                while (*tail != nullptr) tail = &(*tail)->next;
                *tail = upper;
                // The old links must go while s still names its original ends.
                Unpartner(s->start, s->end);
                s->start = R;
                s->end = L;
                LinkBreakPartners(upper);
                LinkBreakPartners(s);
                split = true;
                break;
            }
        }
    }
}

// ---- triangulation ----

void MtTMesh::Unlink(TMeshPoint* p)
{
    if (p->prev != nullptr) p->prev->next = p->next;
    else if (pending == p) pending = p->next;
    if (p->next != nullptr) p->next->prev = p->prev;
    p->next = p->prev = nullptr;
}

// A breakline end still pending leaves the pending list and is inserted now.
int MtTMesh::InsertPending(TMeshPoint* p)
{
    if (p->state != 0) return p->state == 1;
    // Unlinking comes first because next is then reused for the other list. The move keeps the
    // point owned by the mesh and counted in the elevation extents, while the later pass over
    // pending skips it.
    Unlink(p);
    p->next = insertedWithBreaklines;
    insertedWithBreaklines = p;
    return InsertPoint(p);
}

// Covers both lists, including midpoints added on breaklines, but not the corners, whose zero
// elevation would distort the range. With both lists empty the old values stay.
void MtTMesh::TakeElevationExtents()
{
    bool firstZ = true;
    for (TMeshPoint* list : {pending, insertedWithBreaklines})
        for (TMeshPoint* p = list; p != nullptr; p = p->next) {
            if (firstZ) minZ = maxZ = p->z, firstZ = false;
            else if (p->z < minZ) minZ = p->z;
            else if (p->z > maxZ) maxZ = p->z;
        }
}

// Biased randomised insertion order: rounds of doubling size drawn at random (a fixed seed), each
// sorted along a Morton curve of the extents, so that a walk from the previous point is short
// while the rounds keep the expected work of a random order.
void MtTMesh::SpatialOrder(std::vector<TMeshPoint*>& points) const
{
    std::mt19937_64 rng(20261228);
    std::shuffle(points.begin(), points.end(), rng);
    // The tiny floor avoids dividing by zero when all points share one x or y.
    double w = std::max(maxX - minX, 1e-300), h = std::max(maxY - minY, 1e-300);
    std::vector<std::pair<uint64_t, TMeshPoint*>> keyed(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        keyed[i] = {mortonKey((points[i]->x - minX) / w, (points[i]->y - minY) / h), points[i]};
    size_t end = keyed.size();
    while (end > 0) {
        // With 1000 points the sorted ranges are 500-999, 250-499, 125-249, 62-124 and 0-61,
        // worked from the back.
        size_t begin = end > 64 ? end / 2 : 0;
        std::sort(keyed.begin() + long(begin), keyed.begin() + long(end),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        end = begin;
    }
    for (size_t i = 0; i < points.size(); ++i) points[i] = keyed[i].second;
}

int MtTMesh::Triangulate()
{
    if (ignoredCount > 0) tinPrintf("\nIgnored %d points with zero elevation.\n", ignoredCount);
    if (pending == nullptr) return kRtNorm;
    if (pending->next == nullptr) {
        tinPrintf("Too few points to triangulate.\n");
        return kRtNorm;
    }
    // Inverted extents mean none were gathered yet, so they are taken from the pending points.
    if (minX > maxX)
        for (TMeshPoint* p = pending; p != nullptr; p = p->next) Widen(p);
    TMeshPoint* prev = nullptr;
    for (TMeshPoint* p = pending; p != nullptr; prev = p, p = p->next) {
        p->owner = nullptr;
        p->mark = nullptr;
        p->prev = prev;
        p->state = 0;
    }
    if (splitAtPoints == 1) SplitBreaklinesAtPoints();
    double dx = maxX - minX, dy = maxY - minY;
    // Points on one line parallel to an axis still get a rectangle with an area.
    if (dx <= 0) dx = dy > 0 ? dy : 1.0;
    if (dy <= 0) dy = dx;
    // The rectangle reaches two extents beyond the data on each side: x from 0 to 10 gives corners
    // at -20 and 30. Every data point is thus strictly inside, and the triangles around it form a
    // closed ring.
    const double at[4][2] = {{minX - 2 * dx, minY + 3 * dy},
                             {minX + 3 * dx, minY + 3 * dy},
                             {minX + 3 * dx, minY - 2 * dy},
                             {minX - 2 * dx, minY - 2 * dy}};
    for (int i = 0; i < 4; ++i) {
        std::free(corners[i]);
        corners[i] = newTMeshPoint(at[i][0], at[i][1], 0.0);
        if (corners[i] == nullptr) return kRtNorm;
        corners[i]->state = 1;
    }
    // The two starting triangles share the diagonal between corners 1 and 3, which is side 2 of
    // both.
    TMeshTriangle* t1 = NewTriangle(corners[3], corners[2], corners[1]);
    TMeshTriangle* t0 = NewTriangle(corners[1], corners[0], corners[3]);
    t0->nb[2] = t1;
    t1->nb[2] = t0;
    corners[0]->owner = corners[1]->owner = corners[3]->owner = t0;
    corners[2]->owner = t1;
    hint = t0;
    // The duplicate table is no longer needed; the swap releases its memory, which clear would
    // keep.
    std::vector<IntakeSlot>().swap(intake);
    intakeCount = 0;

    bool cancelled = false;
    if (segments != nullptr) {
        if (!quiet) tinPrintf("\nInserting breaklines ... ");
        inHundred = hundreds = 0;
        failedCount = 0;
        // The ends go in first, in the mesh's own order; the segments are then forced in list order.
        std::vector<TMeshPoint*> ends;
        for (TMeshSegment* s = segments; s != nullptr; s = s->next)
            for (TMeshPoint* e : {s->start, s->end})
                if (e->state == 0 && e->mark == nullptr) {
                    e->mark = e;  // listed once
                    ends.push_back(e);
                }
        SpatialOrder(ends);
        for (TMeshPoint* e : ends) {
            e->mark = nullptr;
            InsertPending(e);
        }
        TMeshSegment* walk = segments;
        for (TMeshSegment* s = walk; s != nullptr; s = s->next) {
            if (++inHundred == 100) {
                inHundred = 0;
                ++hundreds;
                if (!quiet) tinPrintf("\rInserting breaklines ... %ld", hundreds * 100);
                if (tinUserBreak()) {
                    tinPrintf("\nFunction cancelled at user request.");
                    cancelled = true;
                    break;
                }
            }
            // The ends normally went in above, in which case this only reports whether each is a
            // vertex of the mesh.
            int okStart = InsertPending(s->start);
            int okEnd = InsertPending(s->end);
            if (s->start->owner == nullptr || s->end->owner == nullptr) {
                tinPrintf("\nInternal error connecting breakline points.");
                continue;
            }
            if (!okStart || !okEnd) continue;
            // A zero result means the segment was blocked, for instance by another breakline. It
            // is then split at its midpoint, with the mean elevation, and each half is tried once
            // more.
            if (connect_barrier_points(s, s->start->owner, s->end->owner, 1)) continue;
            TMeshPoint* mid = newTMeshPoint((s->start->x + s->end->x) / 2, (s->start->y + s->end->y) / 2,
                                            (s->start->z + s->end->z) / 2);
            if (mid == nullptr) {
                ++failedCount;
                continue;
            }
            // Listed before insertion, so the mesh frees the midpoint even if inserting it fails.
            mid->next = insertedWithBreaklines;
            insertedWithBreaklines = mid;
            mid->owner = Locate(mid, s->start->owner);
            if (!InsertPoint(mid) || mid->state != 1) {
                ++failedCount;
                continue;
            }
            TMeshSegment* s1 = newTMeshSegment(s->start, mid);
            TMeshSegment* s2 = newTMeshSegment(mid, s->end);
            if (s1 == nullptr || s2 == nullptr) {
                std::free(s1);
                std::free(s2);
                ++failedCount;
                continue;
            }
            Unpartner(s->start, s->end);
            // At the head of the list: the walk, which is past it, does not visit them.
            AddSegment(s1);
            AddSegment(s2);
            LinkBreakPartners(s1);
            LinkBreakPartners(s2);
            connect_barrier_points(s1, s1->start->owner, s1->end->owner, 0);
            connect_barrier_points(s2, s2->start->owner, s2->end->owner, 0);
        }
        if (!quiet) tinPrintf("\rInserting breaklines %ld       \n", hundreds * 100 + inHundred);
        if (failedCount > 0) tinPrintf("Warning: unable to connect %d breakline segments\n", failedCount);
    }
    // Points inserted from here on may land on a breakline edge; SplitOnSide then hands the
    // breakline status to both halves.
    if (!cancelled && !tinUserBreak()) {
        TMeshPoint* head = pending;
        if (!quiet) tinPrintf("\nTriangulating points ...      ");
        inHundred = hundreds = 0;
        std::vector<TMeshPoint*> order;
        for (TMeshPoint* p = head; p != nullptr; p = p->next) order.push_back(p);
        SpatialOrder(order);
        for (size_t i = 0; i < order.size(); ++i) {
            TMeshPoint* p = order[i];
            if (i + 16 < order.size()) __builtin_prefetch(order[i + 16]);  // the records lie in the caller's order
            // A point that already has a state was dealt with earlier and must not go in twice.
            if (p->state == 0) InsertPoint(p);
            if (++inHundred == 100) {
                inHundred = 0;
                ++hundreds;
                if (!quiet) tinPrintf("\rTriangulating points ... %ld", hundreds * 100);
                if (tinUserBreak()) {
                    tinPrintf("\nFunction cancelled at user request.");
                    cancelled = true;
                    break;
                }
            }
        }
        if (!cancelled && !quiet) tinPrintf("\rTriangulating points ... %d     ", int(total));
    } else if (!cancelled) {
        tinPrintf("\nFunction cancelled at user request.");
    }
    // Runs after a cancellation as well, so the elevation range is set for a partial mesh too.
    TakeElevationExtents();
    return kRtNorm;
}
