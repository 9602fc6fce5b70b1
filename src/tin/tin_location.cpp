// MtTIN: point location (work stack, locator TIN, vertex walks, full scan) and surface queries.
#include "geometry/predicates.h"
#include "tin/mt_tin.h"
#include "tin/tin_services.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Finds the triangle under a plan point and derives elevation, normal and slope from it. A query
// runs from cheap to costly: the outline's box, recent hits on the work stack, a start point from
// the coarse locator when there is one, walks over vertices and then triangles, and last a scan of
// the whole TIN. Hits of walks and scan are pushed on the work stack, so a query changes shared
// state and helps later queries nearby. Location answers -1 for a miss, while 0 on an edge's side
// means no triangle there.
constexpr double kNotFoundSq = 98765432.1 * 98765432.1;
constexpr double kWalkSameTol = 1e-6;

double sq(double v) { return v * v; }

double planDistSq(double ax, double ay, double bx, double by) { return sq(ax - bx) + sq(ay - by); }

}  // namespace

// On 0 the handle or one of its corners did not resolve, and corners may be partly filled, so
// callers must not read it.
int MtTIN::ResolveCorners(int t, MtPoint* corners[3])
{
    MtTri* triangle = Triangle(t);
    if (triangle == nullptr) return 0;
    for (int i = 0; i < 3; ++i) {
        corners[i] = triangle->VertexObject(this, i + 1);
        if (corners[i] == nullptr) return 0;
    }
    return 1;
}

// Without closeTest the area test alone decides. With it, p within tolerance of a corner hits
// before that test, and p on an edge within tolerance hits after it.
int MtTIN::PointInTriangle(int t, const double p[3], int closeTest, int anyEdge)
{
    MtPoint* c[3];
    if (!ResolveCorners(t, c)) return 0;
    if (closeTest)
        for (MtPoint* v : c) {
            const double at[2] = {v->x, v->y};
            if (samePoint2d(p, at, tolerance)) return 1;
        }
    if (pointInTriangle(p[0], p[1], c[0]->x, c[0]->y, c[1]->x, c[1]->y, c[2]->x, c[2]->y, tolerance)) return 1;
    if (!closeTest) return 0;
    MtTri* triangle = Triangle(t);
    for (int i = 1; i <= 3; ++i) {
        MtUniEdge* edge = triangle->EdgeObject(this, i);
        // With anyEdge 0, edges that have triangles on both sides are skipped, so this last test
        // widens the surface at its rim alone.
        if (edge == nullptr || (!anyEdge && edge->negTri != 0 && edge->posTri != 0)) continue;
        MtPoint* a = Point(edge->p1);
        MtPoint* b = Point(edge->p2);
        if (a == nullptr || b == nullptr) continue;
        const double pa[2] = {a->x, a->y}, pb[2] = {b->x, b->y};
        if (pointOnSegment(pa, pb, p, tolerance, 0)) return 1;
    }
    return 0;
}

int MtTIN::PushWork(int t)
{
    // The newest hit goes to the end of the list, where TriangleAt begins its scan.
    work.Append(t);
    return t;
}

namespace {

// The triangle across the side a-b of triangle t, or 0.
int triangleAcross(MtTIN& tin, MtTri* triangle, int t, const MtPoint* a, const MtPoint* b)
{
    for (int i = 1; i <= 3; ++i) {
        MtUniEdge* e = triangle->EdgeObject(&tin, i);
        if (e == nullptr || !e->HasEnd(a->id) || !e->HasEnd(b->id)) continue;
        // Handles are compared without their sign. On an outer edge the side away from t holds 0,
        // which becomes the answer.
        const int pos = std::abs(e->posTri), neg = std::abs(e->negTri);
        return pos == t ? neg : pos;
    }
    return 0;
}

}  // namespace

// From triangle t across every side that has p strictly on its far side (exact orientation), the
// side tried first turning from step to step so that no cycle lasts; the triangle that has p on
// or inside its sides, or -1 (p outside the surface, or the steps ran out).
int MtTIN::WalkTrianglesTo(int t, const double p[3])
{
    const double at[2] = {p[0], p[1]};
    // The limit ends a walk that does not settle: with triangles.count at 100 it gives up after
    // 103 steps.
    for (int step = 0, limit = triangles.count + 3; step < limit && t > 0; ++step) {
        MtTri* triangle = Triangle(t);
        MtPoint* c[3];
        if (triangle == nullptr || !ResolveCorners(t, c)) return -1;
        const double q[3][2] = {{c[0]->x, c[0]->y}, {c[1]->x, c[1]->y}, {c[2]->x, c[2]->y}};
        // A clockwise triangle flips the sign, so a negative product below means the far side for
        // either winding.
        const int turn = orient2dSign(q[0], q[1], q[2]) < 0 ? -1 : 1;
        int next = 0;
        for (int k = 0; k < 3 && next == 0; ++k) {
            const int i = (k + step) % 3, j = (i + 1) % 3;
            // A sign of 0, p exactly on the side's line, is no crossing. At step 4 the first side
            // tried is i = (0 + 4) % 3 = 1, from corner 1 to corner 2.
            if (turn * orient2dSign(q[i], q[j], at) < 0) {
                next = triangleAcross(*this, triangle, t, c[i], c[j]);
                if (next == 0) return -1;  // off the surface across an outer side
            }
        }
        if (next == 0) return t;
        t = next;
    }
    return -1;
}

int MtTIN::WalkToTriangle(MtPoint* start, const double p[3], int closeTest)
{
    // A null start gives -1 here, and the next line returns before start is read.
    const int found = WalkVerticesTo(start, p, closeTest);
    if (found != -1 || start == nullptr) return found;
    // The vertex walk can stop short of p; the walk over triangles cannot.
    for (int i = 1; i <= start->edges.count; ++i)
        if (MtUniEdge* e = Edge(start->edges.Get(i)); e != nullptr && (e->posTri != 0 || e->negTri != 0)) {
            const int t = WalkTrianglesTo(std::abs(e->posTri != 0 ? e->posTri : e->negTri), p);
            // The walk decides by exact signs and this test by the TIN's tolerance; a triangle
            // must pass both before it is pushed.
            if (t > 0 && PointInTriangle(t, p, closeTest, 0)) return PushWork(t);
            break;
        }
    return -1;
}

int MtTIN::WalkVerticesTo(MtPoint* start, const double p[3], int closeTest)
{
    // Squared distances are compared throughout, which spares the roots. Starting from kNotFoundSq
    // lets the first edge that has a triangle and comes nearer than that be taken.
    double prev = kNotFoundSq;
    MtPoint* at = start;
    while (at != nullptr) {
        const double here[2] = {at->x, at->y};
        // The walk has arrived at a vertex in p's place, so the triangles around it are tested.
        // Neighbouring edges share a triangle; met keeps it from being tested twice.
        if (samePoint2d(here, p, kWalkSameTol)) {
            std::vector<int> met;
            for (int i = 1; i <= at->edges.count; ++i) {
                MtUniEdge* edge = Edge(at->edges.Get(i));
                if (edge == nullptr) continue;
                for (int t : {std::abs(edge->negTri), std::abs(edge->posTri)}) {
                    if (t == 0 || Triangle(t) == nullptr) continue;
                    bool seen = false;
                    for (int m : met) seen = seen || m == t;
                    if (seen) continue;
                    met.push_back(t);
                    if (PointInTriangle(t, p, closeTest, 0)) return PushWork(t);
                }
            }
            return -1;
        }
        double best = prev;
        MtPoint* nextPoint = nullptr;
        MtUniEdge* nextEdge = nullptr;
        for (int i = 1; i <= at->edges.count; ++i) {
            MtUniEdge* edge = Edge(at->edges.Get(i));
            if (edge == nullptr || (edge->negTri == 0 && edge->posTri == 0)) continue;
            MtPoint* q = Point(at->id == edge->p1 ? edge->p2 : edge->p1);
            if (q == nullptr) continue;
            double ax = p[0] - at->x, ay = p[1] - at->y, bx = q->x - at->x, by = q->y - at->y;
            double bb = bx * bx + by * by;
            if (bb == 0.0) continue;
            // t is the position of p's foot along the edge, 0 at this vertex and 1 at q. With the
            // vertex at (0,0), q at (10,0) and p at (4,3), t is 0.4, the foot is (4,0) and d is 9.
            // With p at (14,3) the foot lies beyond q, so d is taken to q: 16 + 9 = 25.
            double t = (ax * bx + ay * by) / bb;
            double d;
            if (t > 0.0) {
                double fx = at->x + t * bx, fy = at->y + t * by;
                d = bb >= planDistSq(fx, fy, at->x, at->y) ? planDistSq(fx, fy, p[0], p[1])
                                                           : planDistSq(q->x, q->y, p[0], p[1]);
            } else {
                // The edge leads sideways or away from p. Its nearest point would be the present
                // vertex, so q itself is measured.
                d = planDistSq(q->x, q->y, p[0], p[1]);
            }
            if (d < best) {
                best = d;
                nextPoint = q;
                nextEdge = edge;
            }
        }
        // Coming strictly closer at each step rules out cycles. The measure is the distance to the
        // edge, not to its far end, so the walk can stop although a triangle holds p;
        // WalkToTriangle then goes on over triangles.
        if (best >= prev || nextEdge == nullptr) return -1;
        for (int t : {std::abs(nextEdge->negTri), std::abs(nextEdge->posTri)})
            if (Triangle(t) != nullptr && PointInTriangle(t, p, closeTest, 0)) return PushWork(t);
        prev = best;
        at = nextPoint;
    }
    return -1;
}

int MtTIN::TriangleAt(const double p[3], int closeTest)
{
    // The box is widened by the tolerance so that a point just outside the rim, which closeTest
    // may accept, is not turned away here.
    if (outline != nullptr && (p[0] < outlineMin[0] - tolerance || p[1] < outlineMin[1] - tolerance ||
                               p[0] > outlineMax[0] + tolerance || p[1] > outlineMax[1] + tolerance))
        return -1;
    int n = work.count;
    int found = 0;
    bool walked = false;  // a walk was tried and missed
    if (locator != nullptr) {
        // A recent triangle counts as near when its first corner lies within 21 average spacings
        // of p: at a spacing of 2 that is 42, or 1764 squared.
        double limit = sq(21.0 * AverageSpacing());
        double best = kNotFoundSq;
        MtPoint* start = nullptr;
        int tested = 0;
        for (int i = n; i >= 1; --i) {
            int t = work.Get(i);
            if (t == 0) continue;
            if (Triangle(t) == nullptr) {
                work.Remove(i);
                continue;
            }
            if (PointInTriangle(t, p, closeTest, 0)) return t;
            ++tested;
            if (MtPoint* v = Triangle(t)->VertexObject(this, 1)) {
                double d = planDistSq(v->x, v->y, p[0], p[1]);
                if (d < best) {
                    best = d;
                    start = v;
                    if (d < limit) {
                        found = 1;
                        break;
                    }
                }
            }
            // At most four live triangles are tested before the locator is asked.
            if (tested > 3) break;
        }
        if (!found) {
            // The nearest corner met was still too far off, so it is dropped and the locator's
            // answer replaces it.
            start = nullptr;
            int lt = locator->TriangleAt(p, 0);
            MtPoint* c[3];
            if (lt != -1 && locator->ResolveCorners(lt, c)) {
                double nearest = kNotFoundSq;
                for (MtPoint* v : c) {
                    // The link of a locator corner leads to the point of this TIN where the walk
                    // starts, so a corner without one is of no use.
                    if (v->link == nullptr || (v->flags & 2)) continue;
                    double d = planDistSq(v->x, v->y, p[0], p[1]);
                    if (d < nearest) {
                        nearest = d;
                        start = static_cast<MtPoint*>(v->link);
                    }
                }
            }
        }
        if (start != nullptr) {
            int r = WalkToTriangle(start, p, closeTest);
            if (r != -1) return r;
            walked = true;
        }
    }
    // A walk already made from a near stack triangle counts towards the five allowed below; one
    // started through the locator does not.
    int walks = found;
    for (int i = n; i >= 1; --i) {
        int t = work.Get(i);
        if (t == 0) continue;
        if (Triangle(t) == nullptr) {
            work.Remove(i);
        } else if (walks >= 5) {
            if (PointInTriangle(t, p, closeTest, 0)) return t;
        } else if (MtPoint* v = Triangle(t)->VertexObject(this, 1)) {
            if (PointInTriangle(t, p, closeTest, 0)) return t;
            ++walks;
            int r = WalkToTriangle(v, p, closeTest);
            if (r != -1) return r;
        }
        // The outline test waits until the two newest entries have missed, so a point in a
        // recently used triangle returns without it.
        if (i == n - 1 && outline != nullptr && !pointInPolygonSet(p, outline, 1, 1)) return -1;
    }
    // With an empty stack the loop above made no outline test, so it is made here, before the full
    // scan.
    if (work.Count() == 0 && outline != nullptr && !pointInPolygonSet(p, outline, 1, 1)) return -1;
    for (int t = triangles.count; t >= 1; --t)
        if (Triangle(t) != nullptr && PointInTriangle(t, p, closeTest, 0)) {
            // The counter rises when a walk was tried and missed, even if quiet is set; the
            // message appears for the first such miss alone.
            if ((walked || walks > 0) && walkFailures++ == 0 && !quiet)
                tinPrintf("Warning: the walk to (%.4f,%.4f) did not reach its triangle %d; every triangle was searched.\n",
                          p[0], p[1], t);
            return PushWork(t);
        }
    return -1;
}

int MtTIN::TriangleOfPoint(MtPoint* point, int closeTest)
{
    if (point == nullptr) return -1;
    const double at[3] = {point->x, point->y, point->z};
    // The remembered triangle is a hint and is tested again, since the point or the surface may
    // have changed. A miss stores -1, and the next call searches anew.
    if (point->triangle != -1 && PointInTriangle(point->triangle, at, closeTest, 0)) return point->triangle;
    point->triangle = TriangleAt(at, closeTest);
    return point->triangle;
}

double MtTIN::ElevationAlongEdge(const MtPoint* f, const MtPoint* s, const double p[3])
{
    double length = std::sqrt(planDistSq(f->x, f->y, s->x, s->y));
    if (length == 0.0) return f->z;
    // This distance has no sign, so p must lie between f and s. With z 10 at f, 20 at s, length 5
    // and p at distance 2, the answer is 10 + 10 * 2 / 5 = 14.
    double along = std::sqrt(planDistSq(f->x, f->y, p[0], p[1]));
    return f->z + (s->z - f->z) * along / length;
}

double MtTIN::ElevationInTriangle(int t, const double p[3])
{
    MtPoint* c[3];
    if (!ResolveCorners(t, c)) return kTinNoElevation;
    for (MtPoint* v : c) {
        const double at[2] = {v->x, v->y};
        // At a corner the stored elevation is returned as it is, free of rounding from the plane.
        if (samePoint2d(p, at, tolerance)) return v->z;
    }
    const MtPoint& a = *c[0];
    double ux = c[1]->x - a.x, uy = c[1]->y - a.y, uz = c[1]->z - a.z;
    double vx = c[2]->x - a.x, vy = c[2]->y - a.y, vz = c[2]->z - a.z;
    // Twice the signed plan area; its sign cancels in the division, so winding does not matter.
    // For corners (0,0,0), (4,0,4) and (0,4,8) det is 16 and the plane rises 1 per x and 2 per y,
    // so p at (1,1) gets 3.
    double det = vy * ux - vx * uy;
    if (std::fabs(det) >= tolerance)
        return a.z + ((vz * ux - vx * uz) * (p[1] - a.y) + (vy * uz - vz * uy) * (p[0] - a.x)) / det;
    // Degenerate in plan: the plane is not defined; interpolate along the edge p lies on.
    for (int i = 0; i < 3; ++i) {
        const MtPoint* f = c[i];
        const MtPoint* s = c[(i + 1) % 3];
        const double pf[2] = {f->x, f->y}, ps[2] = {s->x, s->y};
        if (pointOnSegment(pf, ps, p, tolerance, 0)) return ElevationAlongEdge(f, s, p);
    }
    return kTinNoElevation;
}

double MtTIN::ElevationAt(const double p[3])
{
    int t = TriangleAt(p, 1);
    // Off the surface the caller gets its own z back, which cannot be told from a real elevation.
    return t <= 0 ? p[2] : ElevationInTriangle(t, p);
}

int MtTIN::DrapeChain(VertexNode* chain)
{
    for (VertexNode* v = chain; v != nullptr; v = v->next) {
        const double at[3] = {v->x, v->y, v->z};
        int t = TriangleAt(at, 1);
        // The chain is changed in place: vertices before the first one off the surface keep their
        // new z although the answer is 0.
        if (t <= 0) return 0;
        v->z = ElevationInTriangle(t, at);
    }
    return 1;
}

int MtTIN::TriangleVertices(int t, int* v1, int* v2, int* v3)
{
    MtPoint* c[3];
    // On failure the three outputs are left untouched, unlike in NeighbourTriangles, which sets
    // them to 0 first.
    if (!ResolveCorners(t, c)) return 0;
    *v1 = c[0]->id;
    *v2 = c[1]->id;
    *v3 = c[2]->id;
    return 1;
}

void MtTIN::NeighbourTriangles(int t, int* n1, int* n2, int* n3)
{
    *n1 = *n2 = *n3 = 0;
    MtTri* triangle = Triangle(t);
    if (triangle == nullptr) return;
    int* out[3] = {n1, n2, n3};
    for (int k = 1; k <= 3; ++k) {
        MtUniEdge* edge = triangle->EdgeObject(this, k);
        if (edge == nullptr) continue;
        int left = std::abs(edge->negTri), right = std::abs(edge->posTri);
        *out[k - 1] = left == t ? right : left;
    }
}

int MtTIN::TriangleNormal(int t, double n[3])
{
    n[0] = 0.0;
    n[1] = 0.0;
    n[2] = 1.0;
    MtPoint* c[3];
    if (!ResolveCorners(t, c)) return 0;
    double ax = c[0]->x - c[1]->x, ay = c[0]->y - c[1]->y, az = c[0]->z - c[1]->z;
    double bx = c[1]->x - c[2]->x, by = c[1]->y - c[2]->y, bz = c[1]->z - c[2]->z;
    // The cross product of two successive sides points up for a triangle counter-clockwise in
    // plan, and its length is twice the area in space.
    n[0] = ay * bz - az * by;
    n[1] = az * bx - ax * bz;
    n[2] = ax * by - ay * bx;
    double len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    // n now holds the raw product, not the upward default, so callers must check the result before
    // using it.
    if (len2 <= 1e-12) return 0;
    double len = std::sqrt(len2);
    for (int i = 0; i < 3; ++i) n[i] /= len;
    return 1;
}

void MtTIN::CollectPointTriangles(MtPoint* point, MtListLong* out)
{
    for (int i = 1; i <= point->edges.count; ++i) {
        MtUniEdge* edge = Edge(point->edges.Get(i));
        if (edge == nullptr) continue;
        for (int t : {std::abs(edge->negTri), std::abs(edge->posTri)})
            if (t != 0 && out->Find(t) == 0) out->Append(t);
    }
}

int MtTIN::NormalAtPoint(int h, double n[3])
{
    MtPoint* point = Point(h);
    if (point == nullptr) return 0;
    MtListLong around(8);
    CollectPointTriangles(point, &around);
    n[0] = n[1] = n[2] = 0.0;
    for (int i = 1; i <= around.count; ++i) {
        int t = around.Get(i);
        MtPoint* c[3];
        double m[3];
        if (!ResolveCorners(t, c) || !TriangleNormal(t, m)) continue;
        const double a[3] = {c[0]->x, c[0]->y, c[0]->z}, b[3] = {c[1]->x, c[1]->y, c[1]->z},
                     d[3] = {c[2]->x, c[2]->y, c[2]->z};
        double area = triangleArea3d(a, b, d);
        // Weighting by area in space lets large triangles dominate, so a sliver hardly turns the
        // normal.
        for (int k = 0; k < 3; ++k) n[k] += m[k] * area;
    }
    double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // No usable triangle, or normals that cancel out, leave a sum too short to give a direction; n
    // is then not a unit vector.
    if (len <= 1e-6) return 0;
    for (int k = 0; k < 3; ++k) n[k] /= len;
    return 1;
}

double MtTIN::SlopeAtPoint(int h)
{
    MtPoint* point = Point(h);
    // An unknown point answers 0, the same as flat ground.
    if (point == nullptr) return 0.0;
    MtListLong around(8);
    CollectPointTriangles(point, &around);
    double sum = 0.0, areaSum = 0.0;
    for (int i = 1; i <= around.count; ++i) {
        int t = around.Get(i);
        MtPoint* c[3];
        double m[3];
        if (!ResolveCorners(t, c) || !TriangleNormal(t, m)) continue;
        // A triangle standing vertically has no finite slope and contributes nothing.
        if (m[2] == 0.0) continue;
        const double a[3] = {c[0]->x, c[0]->y, c[0]->z}, b[3] = {c[1]->x, c[1]->y, c[1]->z},
                     d[3] = {c[2]->x, c[2]->y, c[2]->z};
        double area = triangleArea3d(a, b, d);
        // Slope is rise over run, not an angle: the unit normal (0.6, 0, 0.8) gives 0.6 / 0.8 =
        // 0.75. The absolute value makes it independent of winding.
        double slope = std::sqrt(sq(m[0] / std::fabs(m[2])) + sq(m[1] / std::fabs(m[2])));
        sum += slope * area;
        areaSum += area;
    }
    // Without a usable triangle both sums are 0, and the answer is 0 with no division.
    return areaSum > 1e-6 ? sum / areaSum : sum;
}
