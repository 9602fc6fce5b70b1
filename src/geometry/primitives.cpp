// Geometry primitives.
//
// State: none.
#include "geometry/primitives.h"

#include "geometry/arcs.h"
#include "geometry/chain_passes.h"
#include "geometry/vertex_chain.h"

#include <algorithm>
#include <cmath>

namespace {

// kTolSq must stay the square of kTol: samePoint2dEps and samePoint3d compare the axis differences
// with the one and the squared distance with the other.
constexpr double kTol = 1e-6;
constexpr double kTolSq = 1e-12;

// Adds or subtracts a single turn, so the input must lie within one turn of the range 0 to 2π:
// -π/2 becomes 3π/2, but 5π only comes down to 3π. Exactly 2π is kept rather than folded to 0,
// which lets angleInArc take 0 to 2π as a full circle.
double normalizeOnce(double a)
{
    if (a < 0) a += kGeomTwoPi;
    else if (a > kGeomTwoPi) a -= kGeomTwoPi;
    return a;
}

// Plan length of a->b and its direction with every component divided by that length.
struct SegmentFrame {
    double len = 0;
    double u[3] = {0, 0, 0};
};

// The third component is the rise per unit of plan length, so u has length 1 in plan only: (0,0,5)
// to (3,4,10) gives len 5 and u (0.6, 0.8, 1). When a and b coincide in plan, u stays zero and
// every position along the segment maps back to a.
SegmentFrame frameOf(const double a[3], const double b[3])
{
    SegmentFrame f;
    f.len = dist2d(a, b);
    if (f.len > 0) {
        f.u[0] = (b[0] - a[0]) / f.len;
        f.u[1] = (b[1] - a[1]) / f.len;
        f.u[2] = (b[2] - a[2]) / f.len;
    }
    return f;
}

// Dot product with the plan direction: the plan distance from a to the foot of p on the line,
// negative behind a and above f.len beyond the segment's end.
double alongOf(const double a[2], const SegmentFrame& f, const double p[2])
{
    return (p[0] - a[0]) * f.u[0] + (p[1] - a[1]) * f.u[1];
}

// Signed offset of p from the line a + s*u, positive on the left.
double offsetOf(const double a[2], const SegmentFrame& f, const double p[2])
{
    return (p[1] - a[1]) * f.u[0] - (p[0] - a[0]) * f.u[1];
}

// s is a plan distance; z follows the slope of the segment because u[2] is rise per plan length.
void pointAlong(const double a[3], const SegmentFrame& f, double s, double out[3])
{
    out[0] = a[0] + s * f.u[0];
    out[1] = a[1] + s * f.u[1];
    out[2] = a[2] + s * f.u[2];
}

void copyPoint(const double p[3], double out[3])
{
    out[0] = p[0], out[1] = p[1], out[2] = p[2];
}

void pointOfNode(const VertexNode* n, double p[3])
{
    p[0] = n->x, p[1] = n->y, p[2] = n->z;
}

void pointAtAngle(const double centre[2], double angle, double radius, double out[3])
{
    out[0] = centre[0] + radius * std::cos(angle);
    out[1] = centre[1] + radius * std::sin(angle);
    out[2] = 0;
}

bool anyBulge(const VertexNode* head)
{
    for (; head; head = head->next)
        if (head->bulge != 0.0) return true;
    return false;
}

// head must not be null, and the chain must end in a null next.
const VertexNode* lastOf(const VertexNode* head)
{
    while (head->next) head = head->next;
    return head;
}

// One edge of the even-odd walk. Returns 1 (inside at once), -1 (outside at once) or 0 (go on),
// flipping *parity when the edge lies left of p on p's height. strict: the boundary answers -1.
int walkEdge(const double s[2], const double e[2], const double p[2], int edgeFlag, bool strict, int* parity)
{
    // Ordering the ends by height makes the crossing test below independent of the direction in
    // which the edge is walked.
    const double* hi = s[1] >= e[1] ? s : e;
    const double* lo = hi == s ? e : s;
    if (strict) {
        if (samePoint2d(p, s, kTol) || samePoint2d(p, e, kTol)) return -1;
    } else if (samePoint2dEps(e, p)) {
        // Testing e alone is enough, since chainParity presents each vertex as the end of exactly
        // one edge. A vertex therefore counts as inside even with edgeFlag 0; the flag governs
        // just the foot test below.
        return 1;
    }
    if (std::fabs(hi[1] - lo[1]) < kTol) {
        if (std::fabs(p[1] - lo[1]) < kTol && p[0] >= std::min(s[0], e[0]) && p[0] <= std::max(s[0], e[0]))
            return strict ? -1 : 1;
    }
    // The half-open height range counts a vertex once where the chain passes through it: at height
    // 1, an edge from 0 to 1 is skipped and its neighbour from 1 to 2 is taken. It also excludes
    // hi[1] == lo[1], so the division below cannot be by zero.
    if (lo[1] <= p[1] && p[1] < hi[1]) {
        if (strict || edgeFlag) {
            double foot[3];
            if (perpendicularFoot(lo, hi, p, foot) && samePoint2d(foot, p, kTol)) return strict ? -1 : 1;
        }
        // The x at which the edge reaches p's height: for (0,0) to (4,2) and p (3,1) it is 2, left
        // of p, so the parity flips.
        const double x = lo[0] + (hi[0] - lo[0]) * (p[1] - lo[1]) / (hi[1] - lo[1]);
        if (x < p[0]) *parity ^= 1;
    }
    return 0;
}

// Needs a chain that is not null and treats each edge as straight, whatever its bulge. The walk
// starts with the edge from the last vertex to the first, so an open chain is closed implicitly;
// if the chain repeats its first point, that edge has no height and leaves the parity alone.
int chainParity(const double p[2], const VertexNode* chain, int edgeFlag, bool strict)
{
    int parity = 0;
    double s[3], e[3];
    pointOfNode(lastOf(chain), s);
    pointOfNode(chain, e);
    int r = walkEdge(s, e, p, edgeFlag, strict, &parity);
    for (const VertexNode* n = chain; r == 0 && n->next; n = n->next) {
        pointOfNode(n, s);
        pointOfNode(n->next, e);
        r = walkEdge(s, e, p, edgeFlag, strict, &parity);
    }
    if (r != 0) return r > 0 ? 1 : 0;
    return parity;
}

// The perpendicular bisector of a-b as a long segment (ends kNoValue from the midpoint).
void bisectorOf(const double a[3], const double b[3], double s[3], double e[3])
{
    const double m[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    const double alpha = polarAngle(a, b);
    polarPoint(m, alpha + kGeomPi / 2, kNoValue, s);
    polarPoint(m, alpha - kGeomPi / 2, kNoValue, e);
}

}  // namespace

double dist2dSq(const double a[2], const double b[2])
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    return dx * dx + dy * dy;
}

double dist3dSq(const double a[3], const double b[3])
{
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}

double dist2d(const double a[2], const double b[2])
{
    return std::sqrt(dist2dSq(a, b));
}

double dist3d(const double a[3], const double b[3])
{
    return std::sqrt(dist3dSq(a, b));
}

int samePoint2d(const double a[2], const double b[2], double tol)
{
    if (!b) return 0;
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    return std::fabs(dx) <= tol && std::fabs(dy) <= tol && dx * dx + dy * dy <= tol * tol;
}

int samePoint2dEps(const double a[2], const double b[2])
{
    if (!b) return 0;
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    return std::fabs(dx) <= kTol && std::fabs(dy) <= kTol && dx * dx + dy * dy <= kTolSq;
}

int samePoint3d(const double a[3], const double b[3])
{
    // This comes before the pointer comparison, so two null points are not the same point.
    if (!a || !b) return 0;
    if (a == b) return 1;
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::fabs(dx) <= kTol && std::fabs(dy) <= kTol && std::fabs(dz) <= kTol &&
           dx * dx + dy * dy + dz * dz <= kTolSq;
}

// Rounding can push a cosine computed as a ratio just past 1, where acos would return NaN; the
// clamp prevents that.
double safeAcos(double v)
{
    return std::acos(std::clamp(v, -1.0, 1.0));
}

double safeAsin(double v)
{
    return std::asin(std::clamp(v, -1.0, 1.0));
}

// acos covers the upper half turn, and the sign of the y difference selects the lower one: from
// (0,0) to (0,-2), acos(0) is π/2 and the result 3π/2. Points closer than kTol return their tiny
// distance, in effect angle 0.
double polarAngle(const double a[2], const double b[2])
{
    const double len = dist2d(a, b);
    if (len < kTol) return len;
    const double ang = safeAcos((b[0] - a[0]) / len);
    return b[1] - a[1] < 0 ? kGeomTwoPi - ang : ang;
}

// The counter-clockwise sweep from ray b-a to ray b-c, in degrees from 0 up to but not including
// 360. With b at the origin, a (1,0) and c (0,1), aa is raised to 360 degrees, ac is 90, and 360 -
// 270 gives 90; swapping a and c gives 270.
double angleAtVertex(const double a[2], const double b[2], const double c[2])
{
    auto rayDirection = [](const double from[2], const double to[2]) {
        const double dx = to[0] - from[0], dy = to[1] - from[1];
        if (std::fabs(dx) >= kTol) return std::atan2(dy, dx);
        return dy >= 0 ? kGeomPi / 2 : -kGeomPi / 2;
    };
    double aa = rayDirection(b, a);
    const double ac = rayDirection(b, c);
    if (aa < ac) aa += kGeomTwoPi;
    double deg = 360 - (aa - ac) * 57.29577951308232;
    while (deg >= 360) deg -= 360;
    while (deg < 0) deg += 360;
    return deg;
}

// Compares directions alone; that p lies at the arc's radius is for the caller to ensure. The arc
// runs counter-clockwise from startAng to endAng, and a radius that is zero, negative or NaN
// contains nothing.
bool angleInArc(const double centre[2], const double p[2], double startAng, double endAng, double radius)
{
    if (!(radius > 0)) return false;
    const double a = normalizeOnce(polarAngle(centre, p));
    const double s = normalizeOnce(startAng), e = normalizeOnce(endAng);
    if (radius == kNoValue) return s <= e ? (s < a && a < e) : (a > s || a < e);
    // Converts a slack of 1e-6 along the arc into an angle: at radius 100 it is 1e-8 radians.
    const double w = 1e-6 / radius;
    if (s <= e) return a - s > -w && e - a > -w;
    // The arc passes through direction 0, so meeting one limit suffices: from 350 to 10 degrees, a
    // direction of 5 fails the first test but passes the second.
    return a - s > -w || e - a > -w;
}

// Returns the number of points written: 0, 1, or 2 for the ends of a collinear overlap. All work
// is done in the frame of a-b, so the results take their z from a-b and not from c-d.
int segIntersect(const double a[3], const double b[3], const double c[3], const double d[3], double out1[3],
                 double out2[3], double tol)
{
    const double tolSq = tol * tol;
    const double yLo = std::min(a[1], b[1]) - tol, yHi = std::max(a[1], b[1]) + tol;
    // A cheap rejection by height before any square root is taken.
    if ((c[1] < yLo && d[1] < yLo) || (c[1] > yHi && d[1] > yHi)) return 0;
    out1[2] = 0;
    out2[2] = 0;
    const double abSq = dist2dSq(a, b), cdSq = dist2dSq(c, d);
    if (abSq < tolSq || cdSq < tolSq || abSq == 0.0 || cdSq == 0.0) return 0;  // also at tol 0
    const SegmentFrame f = frameOf(a, b);
    const double L = f.len;
    const double sc = alongOf(a, f, c), oc = offsetOf(a, f, c);
    const double sd = alongOf(a, f, d), od = offsetOf(a, f, d);
    // Both ends of c-d lie on the line of a-b, so the overlap is found by clipping intervals. With
    // tol 0 the next test fails for exactly collinear segments too, and they answer 0.
    if (std::fabs(od) <= tol && std::fabs(oc) <= tol) {
        if (!(std::fabs(od) < tol) || !(std::fabs(oc) < tol)) return 0;
        double lo = std::min(sc, sd), hi = std::max(sc, sd);
        if (hi < 0 || lo > L) return 0;
        // Clips c-d to a-b: with L 10 and c-d spanning 4 to 15, the overlap is 4 to 10. The points
        // come out in the direction from a to b, whichever way c-d runs.
        if (lo < tol) lo = 0;
        if (hi + tol > L) hi = L;
        pointAlong(a, f, lo, out1);
        if (std::fabs(lo - hi) <= tol) return 1;
        pointAlong(a, f, hi, out2);
        return 2;
    }
    // Nearly parallel segments would make the divisor oc - od below too small to use.
    if (std::fabs(oc - od) < tol) return 0;
    if (std::fabs(od) > tol && std::fabs(oc) > tol && od * oc > 0) return 0;
    // The fraction of c-d at which its offset from the line reaches zero: offsets 2 and -6 give 2
    // / 8 = 0.25.
    const double t = oc / (oc - od);
    const double s = sc + (sd - sc) * t;
    if (s < -tol || s > L + tol) return 0;
    const double cross[2] = {c[0] + (d[0] - c[0]) * t, c[1] + (d[1] - c[1]) * t};
    const double tc = dist2dSq(c, cross) / cdSq, td = dist2dSq(d, cross) / cdSq;
    // Needed when c and d are not on opposite sides, since an end within tol of the line got past
    // the side test. tc and td are squared fractions of c-d, and the sum below is (√tc + √td)² -
    // 1: 0 when the crossing lies between c and d, but 3 at t = 1.5.
    if (tc >= tolSq && td >= tolSq && od * oc >= 0) {
        if (!(2 * std::sqrt(tc * td) + tc + td - 1 < tolSq)) return 0;
    }
    // Near an end the end point itself is copied, so a shared vertex is reproduced exactly, z
    // included.
    if (s < tol) copyPoint(a, out1);
    else if (s >= L - tol) copyPoint(b, out1);
    else pointAlong(a, f, s, out1);
    return 1;
}

// Returns the count of points written, ordered from a towards b. Go by that count: an output may
// hold a rejected candidate. Both points take a's z, without interpolation.
int segArcIntersect(const double a[3], const double b[3], const double centre[2], double radius, double startAng,
                    double endAng, double out1[3], double out2[3])
{
    const SegmentFrame f = frameOf(a, b);
    const double L = f.len;
    const double along = alongOf(a, f, centre), off = offsetOf(a, f, centre);
    auto planPoint = [&](double t, double out[3]) {
        out[0] = a[0] + t * f.u[0];
        out[1] = a[1] + t * f.u[1];
        out[2] = a[2];
    };
    auto inRange = [&](double t) { return t >= -kTol && t <= L + kTol; };
    if (std::fabs(off) - radius > kTol) return 0;
    // A line within kTol of touching the circle yields one point, the foot of the centre, instead
    // of two nearly equal ones.
    if (std::fabs(std::fabs(off) - radius) < kTol) {
        if (!inRange(along)) return 0;
        planPoint(along, out1);
        return angleInArc(centre, out1, startAng, endAng, radius) ? 1 : 0;
    }
    // Half the chord: radius 5 and offset 3 give 4. The max covers an offset exceeding the radius
    // by exactly kTol, which passes both tests above and would make the root NaN.
    const double h = std::sqrt(std::max(0.0, radius * radius - off * off));
    const double t1 = along - h, t2 = along + h;
    double p1[3];
    planPoint(t1, p1);
    if (inRange(t1) && angleInArc(centre, p1, startAng, endAng, radius)) {
        copyPoint(p1, out1);
        if (!inRange(t2)) return 1;
        planPoint(t2, out2);
        return angleInArc(centre, out2, startAng, endAng, radius) ? 2 : 1;
    }
    if (!inRange(t2)) return 0;
    planPoint(t2, out1);
    return angleInArc(centre, out1, startAng, endAng, radius) ? 1 : 0;
}

int arcArcIntersect(const double centre1[2], double r1, double start1, double end1, const double centre2[2],
                    double r2, double start2, double end2, double out1[3], double out2[3])
{
    out1[2] = 0;
    out2[2] = 0;
    const double d = dist2d(centre1, centre2);
    // No contact when the circles lie apart or one lies wholly within the other, beyond kTol.
    if (d - r1 - r2 > kTol || std::fabs(r1 - r2) - d > kTol) return 0;
    auto onBoth = [&](const double p[3]) {
        return angleInArc(centre1, p, start1, end1, r1) && angleInArc(centre2, p, start2, end2, r2);
    };
    if (d >= kTol) {
        const double c1[3] = {centre1[0], centre1[1], 0};
        // Distance from centre1, towards centre2, to the chord the circles share: radii 5 and 5 at
        // distance 6 give x = 3, and then h = 4.
        const double x = (d * d + r1 * r1 - r2 * r2) / (2 * d);
        double p1[3], p2[3];
        bool hasP2 = false;
        if (std::fabs(std::fabs(x) - r1) >= kTol) {
            if (r1 < x) return 0;
            const double h = std::sqrt(std::max(0.0, r1 * r1 - x * x));
            segmentFramePoint(c1, centre2, x, h, p1);
            segmentFramePoint(c1, centre2, x, -h, p2);
            hasP2 = true;
        } else {
            segmentFramePoint(c1, centre2, x, 0, p1);
        }
        p1[2] = 0;
        p2[2] = 0;
        // hasP2 must be tested first, because at a tangency p2 has no x and y set.
        const bool p2Counts = hasP2 && onBoth(p2);
        if (onBoth(p1)) {
            copyPoint(p1, out1);
            if (!p2Counts) return 1;
            copyPoint(p2, out2);
            return 2;
        }
        if (!p2Counts) return 0;
        copyPoint(p2, out1);
        return 1;
    }
    // Same centre: the arcs' end points that lie on the other arc.
    double ends[4][3];
    pointAtAngle(centre1, start1, r1, ends[0]);
    pointAtAngle(centre1, end1, r1, ends[1]);
    pointAtAngle(centre2, start2, r2, ends[2]);
    pointAtAngle(centre2, end2, r2, ends[3]);
    auto onOther = [&](int i) {
        return i < 2 ? angleInArc(centre2, ends[i], start2, end2, r2) : angleInArc(centre1, ends[i], start1, end1, r1);
    };
    // The first two hits in the order of ends are reported. For arcs of 0 to 90 and 45 to 180
    // degrees these are the first arc's end at 90 and the second's start at 45.
    int first = -1;
    for (int i = 0; i < 4 && first < 0; ++i)
        if (onOther(i)) first = i;
    if (first < 0) return 0;
    copyPoint(ends[first], out1);
    for (int i = first + 1; i < 4; ++i) {
        if (onOther(i)) {
            copyPoint(ends[i], out2);
            return 2;
        }
    }
    return 1;
}

int pointInsideSegment(const double a[2], const double b[2], const double p[2], double tol)
{
    if (samePoint2d(p, a, tol) || samePoint2d(p, b, tol)) return 0;
    const double ap = dist2d(a, p), bp = dist2d(b, p);
    if (ap < tol || bp < tol) return 0;
    return std::fabs(dist2d(a, b) - ap - bp) < tol / 2 ? 1 : 0;
}

// Without perpendicular, the detour over p may exceed the segment by less than tol / 2, which
// allows a sideways offset larger than tol: about 0.0016 at the middle of a length of 10 with tol
// 1e-6. With it, tol bounds the offset itself and the foot must fall on the segment.
int pointOnSegment(const double a[2], const double b[2], const double p[2], double tol, int perpendicular)
{
    if (!perpendicular) return std::fabs(dist2d(a, b) - dist2d(a, p) - dist2d(p, b)) < tol / 2 ? 1 : 0;
    double foot[3];
    return perpendicularFoot(a, b, p, foot) && dist2d(p, foot) <= tol ? 1 : 0;
}

// out is written even when the answer is 0, and is not clamped to the segment. The slack at the
// ends is a fraction of the length, so on a segment of 1000 it amounts to 0.001.
int perpendicularFoot(const double a[2], const double b[2], const double p[2], double out[3])
{
    const double ex = b[0] - a[0], ey = b[1] - a[1];
    const double dx = p[0] - a[0], dy = p[1] - a[1];
    const double ee = ex * ex + ey * ey, de = dx * ex + dy * ey;
    // Avoids dividing by a vanishing squared length; for coincident a and b, de is 0 and the foot
    // is a.
    const double t = ee > 1e-6 ? de / ee : de;
    out[0] = a[0] + t * ex;
    out[1] = a[1] + t * ey;
    out[2] = 0;
    return t > -1e-6 && t < 1.000001 ? 1 : 0;
}

// The left normal is (-uy, ux): from (0,0) towards (0,10), along 3 and left 2 give (-2,3). When a
// and b coincide there is no direction, and a is returned whatever the offsets.
void segmentFramePoint(const double a[3], const double b[2], double along, double left, double out[3])
{
    const double len = dist2d(a, b);
    if (len < kTol) {
        copyPoint(a, out);
        return;
    }
    const double ux = (b[0] - a[0]) / len, uy = (b[1] - a[1]) / len;
    out[0] = a[0] + along * ux - left * uy;
    out[1] = a[1] + along * uy + left * ux;
    out[2] = a[2];
}

int pointInChain(const double p[2], const VertexNode* chain, int edgeFlag)
{
    if (!chain || !p) return 0;
    if (anyBulge(chain)) {
        // chainParity knows straight edges only, so arcs are flattened on a private copy, which
        // leaves the caller's chain untouched and must be freed here.
        VertexNode* flat = copyChain(chain, 0);
        flattenArcs(flat, 0.0001);
        const int r = chainParity(p, flat, edgeFlag, false);
        freeChain(flat);
        return r;
    }
    return chainParity(p, chain, edgeFlag, false);
}

int pointInChainStrict(const double p[2], const VertexNode* chain)
{
    if (!chain || !p) return 0;
    return chainParity(p, chain, 0, true);
}

// An empty chain leaves min at kNoValue and max at -kNoValue, an inverted box that callers can
// recognise.
void chainExtents(const VertexNode* head, double min[3], double max[3])
{
    for (int i = 0; i < 3; ++i) min[i] = kNoValue, max[i] = -kNoValue;
    for (const VertexNode* n = head; n; n = n->next) {
        const double p[3] = {n->x, n->y, n->z};
        for (int i = 0; i < 3; ++i) {
            if (n == head || p[i] < min[i]) min[i] = p[i];
            if (n == head || p[i] > max[i]) max[i] = p[i];
        }
        if (n->bulge == 0.0 || !n->next) continue;
        const double q[3] = {n->next->x, n->next->y, n->next->z};
        double centre[3] = {0, 0, 0}, sa, ea, r;
        int dir;
        arcFromBulge(p, q, n->bulge, centre, &sa, &ea, &r, &dir);
        if (r <= 0) continue;
        // Takes in the whole circle, so the box may be larger than the arc needs: a quarter arc
        // from (10,0) to (0,10) about the origin extends min to (-10,-10).
        for (int i = 0; i < 2; ++i) {
            min[i] = std::min(min[i], centre[i] - r);
            max[i] = std::max(max[i], centre[i] + r);
        }
    }
}

// Signed, positive for counter-clockwise corners: (0,0), (4,0), (0,3) gives 6, and the reverse
// order -6. pointInTriangle depends on that sign.
double triangleArea2d(double x1, double y1, double x2, double y2, double x3, double y3)
{
    return ((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)) / 2;
}

double triangleArea3d(const double a[3], const double b[3], const double c[3])
{
    const Vector3 u(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
    const Vector3 v(c[0] - a[0], c[1] - a[1], c[2] - a[2]);
    const Vector3 cross(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    return vecLength(cross) / 2;
}

int pointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3,
                    double tol)
{
    if (px < std::min({x1, x2, x3}) - tol || px > std::max({x1, x2, x3}) + tol) return 0;
    if (py < std::min({y1, y2, y3}) - tol || py > std::max({y1, y2, y3}) + tol) return 0;
    const double A = triangleArea2d(x1, y1, x2, y2, x3, y3);
    if (std::fabs(A) < tol * tol) return 0;
    // Each partial area replaces one corner by p and keeps the order, so for an inside point all
    // three carry the sign of A. A zero area passes, so points on an edge count; tol gives these
    // sign tests no slack.
    const double a1 = triangleArea2d(x1, y1, x2, y2, px, py);
    const double a2 = triangleArea2d(px, py, x2, y2, x3, y3);
    const double a3 = triangleArea2d(x1, y1, px, py, x3, y3);
    if (a1 * A < 0 || a2 * A < 0 || a3 * A < 0) return 0;
    return std::fabs((std::fabs(A) - std::fabs(a1) - std::fabs(a2) - std::fabs(a3)) / A) < tol ? 1 : 0;
}

// Averages the three pairwise crossings of the side bisectors to even out rounding. Collinear
// corners have parallel bisectors without a single crossing; the answer is then 0 and out is
// untouched.
int triangleCircumcenter(const double a[3], const double b[3], const double c[3], double out[3])
{
    const double* pts[3] = {a, b, c};
    double bs[3][3], be[3][3];
    for (int i = 0; i < 3; ++i) bisectorOf(pts[i], pts[(i + 1) % 3], bs[i], be[i]);
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        double x[3], unused[3];
        if (segIntersect(bs[i], be[i], bs[j], be[j], x, unused, 1e-6) != 1) return 0;
        for (int k = 0; k < 3; ++k) sum[k] += x[k];
    }
    for (int k = 0; k < 3; ++k) out[k] = sum[k] / 3;
    return 1;
}

bool vecNormalize(Vector3* v)
{
    const double len = vecLength(*v);
    // Written as a negation so that a NaN length is refused as well; on false, v keeps its values.
    if (!(len > 0) || !std::isfinite(len)) return false;
    const double inv = 1 / len;
    v->x *= inv, v->y *= inv, v->z *= inv;
    return true;
}

// Very large components overflow to infinity when squared, which vecNormalize catches with its
// isfinite test.
double vecLength(Vector3 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vector3 vecAdd(Vector3 a, Vector3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3 vecSub(Vector3 a, Vector3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 vecScale(double s, Vector3 v)
{
    return {s * v.x, s * v.y, s * v.z};
}

double vecDot(Vector3 a, Vector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double vecDistance(Vector3 a, Vector3 b)
{
    return vecLength(vecSub(a, b));
}
