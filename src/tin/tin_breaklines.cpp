// MtTIN: a breakline segment forced into the triangulation by a walk across the edges it
// crosses, the crossed edges deleted and the two cavities filled.
#include "tin/mt_tin.h"
#include "tin/tin_diagnostics.h"
#include "tin/tin_services.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Forces one segment into the triangulation between its two end points. InsertBreaklineSegment
// gets both ends into the triangulation, then walks from one to the other, noting the crossed
// edges and, in two rings, the corners on either side. The crossed edges go only once the walk has
// reached the far end; TriangulatePolygon then cuts each ring down to quadrilaterals and
// triangles, while a single crossed edge is handled directly. Fill edges gather in the shared
// edgeSet, which the swap check uses afterwards. A vertex or another breakline on the way can end
// the walk, and SplitBreakline then replaces the segment with two pieces.
constexpr double kSegmentTol = 1e-6;

void pos(const MtPoint* p, double out[3])
{
    out[0] = p->x;
    out[1] = p->y;
    out[2] = p->z;
}

void appendOnce(MtListLong* list, int v)
{
    // List positions count from 1, so a Find result of 0 means the value is absent.
    if (list->Find(v) == 0) list->Append(v);
}

}  // namespace

// With diagnostics set, the event becomes a record of 15 values (two for the place, one for the
// height difference, twelve for the four ends) and nothing is printed, whatever quiet says. The
// record holds the difference without its sign; the printed text keeps the sign, and shownZ
// appears only in the 'T' text.
void MtTIN::ReportBarrier(const char* type, const double at[3], double delta, double shownZ, MtPoint* v, MtPoint* b,
                          MtPoint* c, MtPoint* d)
{
    bool tee = std::string(type) == "t-intersect";
    if (diagnostics != nullptr) {
        auto* record = new MtDiagnosticRecord;
        record->type = type;
        record->values = {{"cross[0]", at[0]}, {"cross[1]", at[1]}, {"delta_elev", std::fabs(delta)}};
        const char* names[4] = {"barrier1.point1", "barrier1.point2", "barrier2.point1", "barrier2.point2"};
        MtPoint* ends[4] = {v, b, c, d};
        for (int i = 0; i < 4; ++i) {
            const double xyz[3] = {ends[i]->x, ends[i]->y, ends[i]->z};
            for (int k = 0; k < 3; ++k)
                record->values.emplace_back(std::string(names[i]) + "[" + std::to_string(k) + "]", xyz[k]);
        }
        diagnostics->AddRecord(record);
        return;
    }
    if (quiet) return;
    if (tee)
        tinPrintf("\nFound 'T' intersection at (%.3f,%.3f), elevation difference of %.5f, using elevation %.3f...\n",
                  at[0], at[1], delta, shownZ);
    else
        tinPrintf("\nCrossing barrier lines at (%.3f,%.3f), elevation difference of %.5f\n", at[0], at[1], delta);
}

// Replaces e by the pieces v-w and w-b and hands result back unchanged, so the caller's code for
// the kind of split passes straight through. The pieces are only added as edges here; this call
// does not walk them into the triangulation.
int MtTIN::SplitBreakline(int e, int v, int w, int b, int result)
{
    // e goes first, so that the long segment is no longer there when the pieces are looked for and
    // made.
    DeleteEdge(e);
    for (auto [from, to] : {std::pair{v, w}, std::pair{w, b}}) {
        // A piece that existing edges already cover from end to end needs no edge of its own.
        if (WalkEdgesToward(from, to)) continue;
        if (MtUniEdge* piece = Edge(AddEdge(from, to, 0.0))) {
            piece->breakFlags |= 2;
            piece->mark = 0;
        }
    }
    return result;
}

// Returns the number of edges crossed, or 1 at once when e is already a side of both its
// triangles. Negative results mean e has been deleted: -1 split where it crosses another
// breakline, -2 split at a vertex lying on it, -3 failed and counted in failedBreaklines.
int MtTIN::InsertBreaklineSegment(int e, int noSwap, int takeCrossedZ)
{
    auto failure = [this, e] {
        ++failedBreaklines;
        DeleteEdge(e);
        return -3;
    };
    MtUniEdge* edge = Edge(e);
    if (edge == nullptr) return failure();
    int occurrences = 0;
    for (int t : {std::abs(edge->negTri), std::abs(edge->posTri)})
        if (MtTri* tri = Triangle(t))
            for (int k : {tri->e1, tri->e2, tri->e3}) occurrences += std::abs(k) == e;
    // Counts how often the two neighbouring triangles name e as a side, in either direction; 2
    // means both do and nothing has to be forced.
    if (occurrences == 2) return 1;
    int end1 = edge->p1, end2 = edge->p2;
    if (!InsertPointInTriangle(end1, 0, 0) || !InsertPointInTriangle(end2, 0, 0)) return failure();
    // Looked up again by handle, since the insertions above change the triangulation and the
    // earlier pointer may no longer hold.
    edge = Edge(e);
    if (edge == nullptr) return failure();
    int a = edge->Lower(), b = edge->Higher();
    MtPoint* pa = Point(a);
    MtPoint* pb = Point(b);
    if (pa == nullptr || pb == nullptr) return failure();

    // Both rings run from a to b along their own side of the segment, so the closing side of each
    // ring is e itself.
    MtListLong crossed(2), right(2), left(2);
    right.Append(a);
    left.Append(a);
    // v stays at a for the whole walk and changes only to b, on arrival. Each intersection is
    // therefore taken on the full segment, not on a remainder of it.
    int v = a;
    bool atVertex = true;
    int presentEdge = 0, presentTriangle = 0;
    int steps = 0;
    bool hit = false;
    double bPos[3];
    pos(pb, bPos);
    for (;;) {
        MtListLong candidates(2), fan(2);
        // From a vertex the segment can leave through any triangle around it, so the candidates
        // are the sides opposite v. Inside a triangle they are the two sides other than the one
        // just crossed.
        if (atVertex) {
            MtPoint* pv = Point(v);
            for (int i = 1; i <= pv->edges.count; ++i)
                if (MtUniEdge* around = Edge(pv->edges.Get(i))) {
                    if (around->negTri) appendOnce(&fan, std::abs(around->negTri));
                    if (around->posTri) appendOnce(&fan, around->posTri);
                }
            for (int i = 1; i <= fan.count; ++i) {
                int q[3];
                if (!TriangleVertices(fan.Get(i), &q[0], &q[1], &q[2])) continue;
                // The side opposite v joins the two corners that are not v.
                int opposite = q[0] == v ? FindEdge(q[1], q[2]) : q[1] == v ? FindEdge(q[0], q[2]) : FindEdge(q[0], q[1]);
                if (opposite) appendOnce(&candidates, opposite);
            }
        } else if (MtTri* tri = Triangle(presentTriangle)) {
            for (int k : {tri->e1, tri->e2, tri->e3})
                if (std::abs(k) != presentEdge) candidates.Append(std::abs(k));
        }
        if (candidates.count == 0) break;
        hit = false;
        MtPoint* pv = Point(v);
        double vPos[3];
        pos(pv, vPos);
        for (int i = 1; i <= candidates.count; ++i) {
            int h = candidates.Get(i);
            MtUniEdge* candidate = Edge(h);
            if (candidate == nullptr) continue;
            int c = candidate->Lower(), d = candidate->Higher();
            MtPoint* pc = Point(c);
            MtPoint* pd = Point(d);
            if (pc == nullptr || pd == nullptr) continue;
            double cPos[3], dPos[3], out[3], other[3];
            pos(pc, cPos);
            pos(pd, dPos);
            // Elevation of the meeting point along v-b.
            int r = segIntersect(vPos, bPos, cPos, dPos, out, other, kSegmentTol);
            if (r == 0) continue;
            hit = true;
            // Any other non-zero result still counts as a hit, so the walk does not fail on it,
            // but its point is not used.
            if (r != 1) continue;
            // A meeting at the start point is no progress along the segment.
            if (samePoint2d(out, vPos, tolerance)) continue;
            int w = samePoint2d(out, cPos, tolerance) ? c : samePoint2d(out, dPos, tolerance) ? d : 0;
            if (w != 0) {
                atVertex = true;
                MtPoint* pw = Point(w);
                // Taking the vertex's height makes the difference below zero, so no report
                // follows.
                if (takeCrossedZ) out[2] = pw->z;
                if (w == b) {
                    v = b;
                    break;
                }
                if (std::fabs(out[2] - pw->z) > 10.0 * tolerance)
                    ReportBarrier("t-intersect", out, out[2] - pw->z, pw->z, pv, pb, pc, pd);
                // A vertex strictly on the way cannot be crossed; the segment is split there and
                // this walk ends before any crossed edge has been deleted.
                if (pointInsideSegment(vPos, bPos, out, tolerance)) return SplitBreakline(e, v, w, b, -2);
                continue;
            }
            if (pointInsideSegment(cPos, dPos, out, tolerance)) {
                if (candidate->breakFlags) {
                    // Height of the crossed breakline at the meeting point, linear in plan
                    // distance. With pc at 10, pd at 20, a length of 10 and the crossing 2.5 from
                    // pc, zH is 10 + 10 * 0.25 = 12.5.
                    double zH = pc->z + (pd->z - pc->z) * std::sqrt(dist2dSq(cPos, out)) /
                                            std::sqrt(dist2dSq(cPos, dPos));
                    if (takeCrossedZ) out[2] = zH;
                    if (std::fabs(out[2] - zH) > 10.0 * tolerance) {
                        ReportBarrier("cross_barrier", out, out[2] - zH, zH, pv, pb, pc, pd);
                        ++crossingBreaklines;
                        // Two breaklines at different heights cannot share a point here. Clearing
                        // hit turns this into a failure after the loop over the candidates.
                        hit = false;
                        break;
                    }
                    if (pointInsideSegment(vPos, bPos, out, tolerance)) {
                        int crossing = AddPointXYZ(out);
                        // A new point that turns out to be one of the segment's own ends gives
                        // nothing to split, and the edge is then crossed like any other.
                        if (crossing != v && crossing != b) return SplitBreakline(e, v, crossing, b, -1);
                    }
                }
                int next;
                // The triangle to enter is the one on the far side of the crossed edge: from a
                // vertex, the one that is not in the fan; otherwise, the one that is not the
                // present triangle.
                if (atVertex) next = fan.Find(std::abs(candidate->negTri)) ? candidate->posTri : std::abs(candidate->negTri);
                else next = std::abs(candidate->negTri) != presentTriangle ? std::abs(candidate->negTri) : candidate->posTri;
                presentEdge = h;
                presentTriangle = next;
                atVertex = false;
                bool cLeft = triangleArea2d(pa->x, pa->y, pb->x, pb->y, pc->x, pc->y) > 0.0;
                // Successive crossed edges share an end, so each corner is appended only if its
                // ring does not hold it yet.
                appendOnce(&left, cLeft ? c : d);
                appendOnce(&right, cLeft ? d : c);
                crossed.Append(h);
                break;
            }
            hit = false;
        }
        ++steps;
        if (v == b) break;
        if (!hit) return failure();
        // Bounds passes that hit something but cross nothing. With 5 edges crossed the walk gives
        // up at step 105, and the test below makes that a failure.
        if (steps >= crossed.count + 100) break;
    }
    // A walk that did not reach the far end is a failure, found before anything is deleted.
    if (!hit || v != b) return failure();

    // One crossed edge leaves the quadrilateral a-c-b-d with e as its new diagonal, so the two
    // triangles can be made without any ring filling.
    if (crossed.count == 1) {
        MtUniEdge* h = Edge(crossed.Get(1));
        int c = h->Lower(), d = h->Higher();
        DeleteEdge(h->id);
        int ac = AddEdge(a, c, 0.0), cb = AddEdge(c, b, 0.0), ad = AddEdge(a, d, 0.0), db = AddEdge(d, b, 0.0);
        PushWork(AddTriangleFromEdges(ac, cb, e, 1, 1));
        PushWork(AddTriangleFromEdges(e, db, ad, 1, 1));
        if (!noSwap)
            for (int s : {ac, cb, ad, db}) CheckSwapEdge(s, 0);
    } else {
        for (int i = 1; i <= crossed.count; ++i) DeleteEdge(crossed.Get(i));
        right.Append(b);
        left.Append(b);
        // edgeSet must hold only the edges of this fill when the swap check runs, and is emptied
        // again afterwards for the next user.
        edgeSet.Clear();
        TriangulatePolygon(&right);
        TriangulatePolygon(&left);
        if (!noSwap) CheckSwapEdgeSet();
        edgeSet.Clear();
    }
    if (MtUniEdge* done = Edge(e)) done->flags |= 0x20;
    return crossed.count;
}

// ---- cavity filling ----

int MtTIN::AddFillEdge(int p, int q)
{
    // The edge is noted in edgeSet for the later swap check; a result that is not positive is
    // passed on without being noted.
    int e = AddEdge(p, q, 0.0);
    if (e > 0) edgeSet.Append(e);
    return e;
}

int MtTIN::AddFillTriangle(int e1, int e2, int e3)
{
    int t = AddTriangleFromEdges(e1, e2, e3, 1, 1);
    if (t > 0) PushWork(t);
    return t;
}

void MtTIN::ReportUnfilledCavity(int p)
{
    MtPoint* at = Point(p);
    if (!quiet && at != nullptr)
        tinPrintf("\nWarning: Unable to fill the cavity beside a breakline at (%.3f,%.3f)\n", at->x, at->y);
}

// Makes no edges: the three sides must exist already, and a missing one is reported and leaves the
// gap open. Its sides still join edgeSet for the swap check.
void MtTIN::FillTriangle(int p1, int p2, int p3)
{
    int e12 = FindEdge(p1, p2), e23 = FindEdge(p2, p3), e31 = FindEdge(p3, p1);
    if (e12 == 0 || e23 == 0 || e31 == 0 || AddFillTriangle(e31, e23, e12) == 0) {
        ReportUnfilledCavity(p1);
        return;
    }
    edgeSet.Append(e12);
    edgeSet.Append(e23);
    edgeSet.Append(e31);
}

// Cuts a ring of four corners along one diagonal. k becomes the corner where the outline bends
// inwards or lies on the other diagonal, since only the diagonal from that corner stays inside; k
// = 0 means convex, with either diagonal possible.
void MtTIN::FillQuadrilateral(MtListLong* ring)
{
    int q[5] = {0, ring->Get(1), ring->Get(2), ring->Get(3), ring->Get(4)};
    MtPoint* p[5] = {nullptr, Point(q[1]), Point(q[2]), Point(q[3]), Point(q[4])};
    for (int i = 1; i <= 4; ++i)
        if (p[i] == nullptr) return;
    double c[5][3];
    for (int i = 1; i <= 4; ++i) pos(p[i], c[i]);
    double out[3], other[3];
    int r = segIntersect(c[1], c[3], c[2], c[4], out, other, kSegmentTol);
    int k = 0;
    if (r != 0) {
        for (int i = 1; i <= 4 && k == 0; ++i)
            if (samePoint2d(c[i], out, tolerance)) k = i;
        if (k == 0) {
            // The diagonals meet beyond an end of this one, so the end nearer the meeting point is
            // the inward corner.
            if (!pointInsideSegment(c[1], c[3], out, tolerance))
                k = dist2dSq(c[3], out) <= dist2dSq(c[1], out) ? 3 : 1;
            if (!pointInsideSegment(c[2], c[4], out, tolerance))
                k = dist2dSq(c[4], out) <= dist2dSq(c[2], out) ? 4 : 2;
        }
    } else {
        // Without a meeting point, the inward corner is sought as the one off the bounding box.
        // For (0,0), (4,0), (1,1), (0,4) only (1,1) is clear of the box, so k = 3.
        double lo[2] = {c[1][0], c[1][1]}, hi[2] = {c[1][0], c[1][1]};
        for (int i = 2; i <= 4; ++i)
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], c[i][a]);
                hi[a] = std::max(hi[a], c[i][a]);
            }
        int inner[4], innerCount = 0, touching[4], touchingCount = 0;
        for (int i = 1; i <= 4; ++i) {
            bool isInner = true;
            for (int a = 0; a < 2; ++a)
                if (c[i][a] - lo[a] < 1e-6 || hi[a] - c[i][a] < 1e-6) isInner = false;
            if (isInner) inner[innerCount++] = i;
            else touching[touchingCount++] = i;
        }
        if (innerCount == 1) {
            k = inner[0];
        } else if (innerCount == 2 && touchingCount >= 2) {
            // With two corners off the box, the one nearer the line through the two on the box is
            // taken.
            double d0 = DistanceToLineSquared(q[inner[0]], q[touching[0]], q[touching[1]], nullptr);
            double d1 = DistanceToLineSquared(q[inner[1]], q[touching[0]], q[touching[1]], nullptr);
            k = d0 < d1 ? inner[0] : inner[1];
        } else {
            tinPrintf("Unable to detect an inner point of concave quadrilateral\n");
            return;
        }
    }
    if (k != 0) {
        // Renumbers the ring to start at k: k = 3 gives corners 3, 4, 1, 2, and the cut r1-r3 runs
        // from 3 to 1.
        int r1 = q[k], r2 = q[k % 4 + 1], r3 = q[(k + 1) % 4 + 1], r4 = q[(k + 2) % 4 + 1];
        int e31 = AddFillEdge(r3, r1), e12 = AddFillEdge(r1, r2), e23 = AddFillEdge(r2, r3);
        int e34 = AddFillEdge(r3, r4), e41 = AddFillEdge(r4, r1);
        AddFillTriangle(e31, e12, e23);
        AddFillTriangle(e31, e34, e41);
        return;
    }
    int d13 = FindEdge(q[1], q[3]), d24 = FindEdge(q[2], q[4]);
    // A diagonal that already exists decides the cut, 1-3 before 2-4, but only if it is a
    // breakline; otherwise the cavity is reported and left.
    if ((d13 != 0 && !Edge(d13)->breakFlags) || (d13 == 0 && d24 != 0 && !Edge(d24)->breakFlags)) {
        ReportUnfilledCavity(q[1]);
        return;
    }
    int e12 = AddFillEdge(q[1], q[2]), e23 = AddFillEdge(q[2], q[3]);
    if (d13 != 0) {
        int e14 = AddFillEdge(q[1], q[4]), e43 = AddFillEdge(q[4], q[3]);
        AddFillTriangle(e12, e23, d13);
        AddFillTriangle(d13, e43, e14);
    } else if (d24 != 0) {
        int e14 = AddFillEdge(q[1], q[4]), e43 = AddFillEdge(q[4], q[3]);
        AddFillTriangle(e12, d24, e14);
        AddFillTriangle(d24, e23, e43);
    } else if (SwapTest(p[1], p[2], p[3], p[4])) {
        int e34 = AddFillEdge(q[3], q[4]), e24 = AddFillEdge(q[2], q[4]), e14 = AddFillEdge(q[1], q[4]);
        AddFillTriangle(e12, e24, e14);
        AddFillTriangle(e24, e23, e34);
    } else {
        int e34 = AddFillEdge(q[3], q[4]), e13 = AddFillEdge(q[1], q[3]), e14 = AddFillEdge(q[1], q[4]);
        AddFillTriangle(e12, e23, e13);
        AddFillTriangle(e13, e34, e14);
    }
}

// Makes the triangle on the closing side last-first with the corner nearest to it, then recurses
// on what remains to either side. Two corners leave nothing to fill.
void MtTIN::TriangulatePolygon(MtListLong* ring)
{
    int n = ring->count;
    if (n == 3) {
        FillTriangle(ring->Get(1), ring->Get(2), ring->Get(3));
        return;
    }
    if (n == 4) {
        FillQuadrilateral(ring);
        return;
    }
    int first = ring->Get(1), last = ring->Get(n);
    int best = 0;
    double bestDistance = 0.0;
    // A corner inside the chosen triangle would lie nearer the closing side than its apex, so the
    // nearest one is picked; on a tie the earlier corner stays.
    for (int i = 2; i < n; ++i) {
        double d = DistanceToLineSquared(ring->Get(i), last, first, nullptr);
        if (best == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best == 0) return;
    int pBest = ring->Get(best);
    int lf = AddFillEdge(last, first), fb = AddFillEdge(first, pBest), bl = AddFillEdge(pBest, last);
    AddFillTriangle(lf, fb, bl);
    MtListLong head(2), tail(2);
    // Both parts contain the chosen corner and are shorter than the ring, so the recursion ends.
    // With n = 6 and best = 3, head has 3 corners and tail 4.
    for (int i = 1; i <= best; ++i) head.Append(ring->Get(i));
    for (int i = best; i <= n; ++i) tail.Append(ring->Get(i));
    if (head.count >= 3) TriangulatePolygon(&head);
    if (tail.count >= 3) TriangulatePolygon(&tail);
}
