// Passes over whole vertex chains.
//
// State: none.
#include "geometry/chain_passes.h"

#include "geometry/arcs.h"
#include "geometry/primitives.h"
#include "geometry/node_helpers.h"
#include "geometry/vertex_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using namespace geometry_nodes;

constexpr int kMaxArcPoints = 5000;  // chord points inserted for one arc at most
// Doubles as a length tolerance and, in straightHolds, as an angle tolerance in radians.
constexpr double kTol = 1e-6;
// The square of kTol, for comparing squared distances without taking a root.
constexpr double kTolSq = 1e-12;

// Looks at the last node too, although its bulge starts no segment, so a leftover value there
// makes a straight chain count as curved.
bool hasBulge(const VertexNode* head)
{
    for (; head; head = head->next)
        if (head->bulge != 0.0) return true;
    return false;
}

VertexNode* lastNode(VertexNode* head)
{
    while (head && head->next) head = head->next;
    return head;
}

// The arc of the segment that starts at s.
struct Arc {
    double centre[3] = {0, 0, 0};
    double start = 0, end = 0, radius = 0;
    int dir = -1;
};

// Needs s->next and a non-zero bulge. The angles start to end run counter-clockwise whatever the
// bulge's sign, so a clockwise segment begins at a.end.
Arc arcOf(const VertexNode* s)
{
    Arc a;
    double p[3], q[3];
    pointOf(s, p);
    pointOf(s->next, q);
    arcFromBulge(p, q, s->bulge, a.centre, &a.start, &a.end, &a.radius, &a.dir);
    return a;
}

// Wraps an arc that passes angle 0: start 6.0 and end 0.5 give -5.5, which becomes about 0.78.
double sweepOf(const Arc& a)
{
    double sweep = a.end - a.start;
    if (sweep < 0) sweep += kGeomTwoPi;
    return sweep;
}

double segmentLength(const VertexNode* s)
{
    if (s->bulge == 0.0) return planDistance(s, s->next);
    const Arc a = arcOf(s);
    return sweepOf(a) * a.radius;
}

// Smallest difference of two directions, wrap-around at 2pi included.
double angleDifference(double a, double b)
{
    // Folds the difference into 0 to pi: directions 0.1 and 6.2 differ by 6.1, which folds to
    // about 0.18.
    double d = std::fmod(std::fabs(a - b), kGeomTwoPi);
    return std::min(d, kGeomTwoPi - d);
}

// The unit vector on the right of the chord a->b.
void chordRightNormal(const VertexNode* a, const VertexNode* b, double n[2])
{
    double x = b->x - a->x, y = b->y - a->y;
    // The normal is built from x / y, so a horizontal chord gets a tiny y whose sign keeps the
    // normal on the right: travel along +x gives very nearly (0, -1). Coincident points end up
    // with (1, 0).
    if (y == 0.0) y = x > 0 ? -1e-7 : 1e-7;
    double len = std::hypot(x, y);
    if (len == 0.0) len = 1e-7;
    x *= 5 / len, y *= 5 / len;
    const double rx = y >= 0 ? 1.0 : -1.0;
    const double ry = y >= 0 ? -x / y : x / y;
    const double rl = std::hypot(rx, ry);
    n[0] = rx / rl, n[1] = ry / rl;
}

double directionOf(double cx, double cy, double px, double py)
{
    const double dx = px - cx, dy = py - cy;
    const double len = std::hypot(dx, dy);
    if (len == 0.0) return 0.0;
    // The arc cosine covers just the upper half turn; a point below the centre is mirrored into pi
    // to 2pi.
    const double a = safeAcos(dx / len);
    return dy < 0 ? kGeomTwoPi - a : a;
}

// Chord points of the arc s->e (s carries the bulge); returns the node after which the walk
// continues (the last inserted point, or s).
VertexNode* flattenOneArc(VertexNode* s, double tol)
{
    VertexNode* e = s->next;
    const double bulge = s->bulge;
    const double c = planDistance(s, e);
    // Ends this close give no usable chord direction, so e is unlinked and freed, and s runs
    // straight on to the node after it. Pointers to e are dead afterwards.
    if (c < kTol) {
        s->next = e->next;
        std::free(e);
        s->bulge = 0;
        return s;
    }
    // The bulge is the tangent of a quarter of the arc's angle, so sag is the arc's height over
    // the chord and theta half its angle. The centre lies d from the chord. A chord of 2 with
    // bulge 1 gives sag 1, d practically 0 and radius 1.
    const double sag = std::fabs(c * bulge * 0.5);
    const double theta = 2 * std::atan(bulge);
    const double tanTheta = std::tan(theta);
    double d = tanTheta != 0.0 ? std::fabs(c / (2 * tanTheta)) : 0.0;
    // Past a half circle the centre lies on the arc's own side of the chord, so d turns negative.
    // A chord of 2 with bulge 2 has sag 2 and d -0.75, hence radius 1.25.
    if (sag > c / 2) d = -d;
    const double radius = d + sag;
    double n[2];
    chordRightNormal(s, e, n);
    // Up to a half circle, a clockwise arc has its centre to the right of the chord and a
    // counter-clockwise one to the left; a negative d reverses this.
    const double side = bulge <= 0 ? 1.0 : -1.0;
    const double cx = (s->x + e->x) / 2 + side * d * n[0];
    const double cy = (s->y + e->y) / 2 + side * d * n[1];

    const double startAngle = directionOf(cx, cy, s->x, s->y);
    double a1 = startAngle, a2 = directionOf(cx, cy, e->x, e->y);
    // Orders the angles counter-clockwise so that the sweep comes out positive. startAngle stays
    // the angle at s, from which the points are laid out in the direction of travel.
    if (bulge < 0) std::swap(a1, a2);
    if (a2 < a1) a2 += kGeomTwoPi;
    const double sweep = a2 - a1;
    const double length = radius * sweep;
    // A non-zero keep protects this vertex from removeCollinearVertices in mode 0, which
    // flattenArcs runs afterwards.
    s->keep = 2;
    s->bulge = 0;

    // The spacing is a thousandth of the radius, but at least 1e-6 and at least 10 * tol. With tol
    // 0.0001, radius 100 gives 0.1, while radius 0.5 is raised from 0.0005 to 0.001.
    double step = radius * 0.001;
    if (step < 1e-6) step = 1e-6;
    if (step < 10 * tol) step = 10 * tol;
    const double turn = bulge > 0 ? 1.0 : -1.0;
    const double z0 = s->z, z1 = e->z;
    VertexNode* last = s;
    int made = 0;
    // Stops short of the full length because e already closes the arc. If the point limit is
    // reached or an insertion fails, one straight chord covers the rest and the chain stays
    // linked.
    for (double t = radius * 0.001; t < length && made < kMaxArcPoints; t += step, ++made) {
        const double f = t / length;
        const double ang = startAngle + turn * f * sweep;
        // z changes linearly with the distance along the arc, from s to e.
        const double p[3] = {cx + radius * std::cos(ang), cy + radius * std::sin(ang), z0 + f * (z1 - z0)};
        VertexNode* added = insertAfter(last, p, 0);
        if (!added) break;
        last = added;
    }
    return last;
}

// The straight segment s->e holds p (station walk): within the segment's length and on its
// direction from either end.
bool straightHolds(const VertexNode* s, const VertexNode* e, const double p[2])
{
    const double sp[2] = {s->x, s->y}, ep[2] = {e->x, e->y};
    const double se = dist2d(sp, ep), dsp = dist2d(sp, p);
    if (dsp > se) return false;
    const double dirSE = polarAngle(sp, ep);
    // An angle tolerance lets the sideways slack grow with distance, to about 1e-4 at 100 units
    // from s.
    if (angleDifference(polarAngle(sp, p), dirSE) < kTol) return true;
    // On or very near s the direction from s to p is not dependable, so the direction from p to e
    // decides instead.
    return dist2d(ep, p) - se < kTol && angleDifference(polarAngle(p, ep), dirSE) < kTol;
}

// radialTol limits the distance off the circle. The station walk and trimChainAfter pass a loose
// 0.1, splitChainAt its caller's tolerance.
bool arcHolds(const Arc& a, const double p[2], double radialTol)
{
    return a.radius > 0 && angleInArc(a.centre, p, a.start, a.end, kNoValue) &&
           std::fabs(a.radius - dist2d(a.centre, p)) < radialTol;
}

// Arc distance of p from the start of the arc of s.
double arcDistanceFromStart(const VertexNode* s, const Arc& a, const double p[2])
{
    const double ang = polarAngle(a.centre, p);
    // A clockwise segment begins at a.end and is measured backwards from there. With angles 0 to
    // pi/2 and radius 10, a point at pi/3 is pi/6 along, a distance of about 5.24.
    double turned = s->bulge <= 0 ? a.end - ang : ang - a.start;
    if (turned < 0) turned += kGeomTwoPi;
    return a.radius * turned;
}

// Bulges of the two part arcs when the arc of s (centre c) is cut at p.
void splitBulges(double bulge, const double s[2], const double p[2], const double e[2], const double c[2],
                 double* first, double* second)
{
    // Both parts keep the turning sense of the whole: a counter-clockwise arc negates the helper's
    // value for points in travel order, a clockwise one passes them in reverse order.
    if (bulge >= 0) {
        *first = -bulgeFromCenter(s, p, c);
        *second = -bulgeFromCenter(p, e, c);
    } else {
        *first = bulgeFromCenter(p, s, c);
        *second = bulgeFromCenter(e, p, c);
    }
}

// Crossings of segment sa (of chain a) with segment sb; up to two points.
int segmentCrossings(const VertexNode* sa, const VertexNode* sb, double x[2][3])
{
    double a0[3], a1[3], b0[3], b1[3];
    pointOf(sa, a0), pointOf(sa->next, a1), pointOf(sb, b0), pointOf(sb->next, b1);
    // Crossings are sought in plan, so chains at different heights still cross.
    a0[2] = a1[2] = b0[2] = b1[2] = 0;
    const bool arcA = sa->bulge != 0.0, arcB = sb->bulge != 0.0;
    if (!arcA && !arcB) return segIntersect(a0, a1, b0, b1, x[0], x[1], kTol);
    // The mixed cases share one routine that takes the straight segment first, so the roles of sa
    // and sb swap between them. An arc without a positive radius yields no crossing.
    if (!arcA) {
        const Arc b = arcOf(sb);
        return b.radius > 0 ? segArcIntersect(a0, a1, b.centre, b.radius, b.start, b.end, x[0], x[1]) : 0;
    }
    const Arc a = arcOf(sa);
    if (a.radius <= 0) return 0;
    if (!arcB) return segArcIntersect(b0, b1, a.centre, a.radius, a.start, a.end, x[0], x[1]);
    const Arc b = arcOf(sb);
    if (b.radius <= 0) return 0;
    return arcArcIntersect(a.centre, a.radius, a.start, a.end, b.centre, b.radius, b.start, b.end, x[0], x[1]);
}

// Direction of travel of segment s at p.
double travelDirection(const VertexNode* s, const double p[2])
{
    if (s->bulge == 0.0) {
        const double e[2] = {s->next->x, s->next->y};
        const double st[2] = {s->x, s->y};
        // At the segment's end there is no direction left from p to e, so the whole segment's
        // direction is used.
        return samePoint2dEps(p, e) ? polarAngle(st, e) : polarAngle(p, e);
    }
    const Arc a = arcOf(s);
    const double radial = polarAngle(a.centre, p);
    // The tangent is a quarter turn ahead of the radius when counter-clockwise and behind it when
    // clockwise. The angle may leave 0 to 2pi, which is harmless to chainCrossing because it takes
    // a sine.
    return s->bulge > 0 ? radial + kGeomPi / 2 : radial - kGeomPi / 2;
}

}  // namespace

// The first and last nodes always stay. tolSq is a squared distance, so 0.0001 removes vertices
// less than 0.01 from the line through their neighbours. Mode 1 also removes vertices whose keep
// is set.
void removeCollinearVertices(VertexNode* head, double tolSq, int mode)
{
    // After a removal the walk jumps to b without testing it, so a pass cannot take two neighbours
    // in a row. Passes repeat until one removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        for (VertexNode* a = head; a && a->next && a->next->next;) {
            VertexNode* m = a->next;
            VertexNode* b = m->next;
            double pa[3], pm[3], pb[3];
            pointOf(a, pa), pointOf(m, pm), pointOf(b, pb);
            const bool candidate = squaredDistance3d(a, b) > 0 && squaredDistanceFromLine(pm, pa, pb) < tolSq &&
                                   (mode == 1 || m->keep == 0);
            bool take = candidate;
            if (candidate && (m->bulge != 0.0 || a->bulge != 0.0)) {
                // Next to an arc, being near the chord says nothing about the curve, so m goes
                // just when it coincides with a. Then a takes over m's bulge, which preserves the
                // segment to b.
                take = squaredDistance3d(a, m) < kTolSq;
                if (take) a->bulge = m->bulge;
            }
            if (take) {
                a->next = b;
                std::free(m);
                removed = true;
                a = b;
            } else {
                a = m;
            }
        }
    }
}

// Returns 0 and leaves the chain untouched when no node has a bulge; otherwise works in place,
// thins out collinear vertices and returns 1.
int flattenArcs(VertexNode* head, double tol)
{
    if (!hasBulge(head)) return 0;
    for (VertexNode* s = head; s && s->next;) {
        if (s->bulge == 0.0) {
            s = s->next;
            continue;
        }
        s = flattenOneArc(s, tol);  // its bulge is 0 now: the walk moves on to the arc's end
    }
    // hasBulge counts this value as well; left set, it would make chainArea flatten and call
    // itself again without end.
    lastNode(head)->bulge = 0;
    removeCollinearVertices(head, tol, 0);
    return 1;
}

// Adds up the stored segments, without the gap from the last node back to the head. A null chain
// or a single node gives 0.
double chainLength(const VertexNode* head)
{
    double total = 0;
    for (const VertexNode* n = head; n && n->next; n = n->next) total += segmentLength(n);
    return total;
}

double chainArea(const VertexNode* head)
{
    if (!head) return 0;
    if (hasBulge(head)) {
        // Arcs are flattened on a copy, so the caller's chain keeps them.
        VertexNode* flat = copyChain(head, 0);
        flattenArcs(flat, 0.0001);
        const double area = chainArea(flat);
        freeChain(flat);
        return area;
    }
    double sum = 0;
    for (const VertexNode* p = head; p; p = p->next) {
        // The last node is joined to the head, so an open chain is measured as if closed. The
        // result has no sign: a square of side 2 sums to 8 and gives 4 in either direction.
        const VertexNode* q = p->next ? p->next : head;
        if (p->x == q->x && p->y == q->y) continue;
        sum += q->y * p->x - p->y * q->x;
    }
    return std::fabs(sum / 2);
}

// Compares, at the lowest vertex, the directions to the next and previous vertices. A
// counter-clockwise square starting at (0,0) has its successor at angle 0 and its predecessor at
// pi/2, giving -1; clockwise gives 1. Too few nodes give 0.
int chainOrientation(const VertexNode* closedChain, int retry)
{
    if (!closedChain || !closedChain->next) return 0;
    if (hasBulge(closedChain)) {
        VertexNode* flat = copyChain(closedChain, 0);
        flattenArcs(flat, 0.0001);
        const int r = hasBulge(flat) ? 0 : chainOrientation(flat, retry);
        freeChain(flat);
        return r;
    }
    const VertexNode* low = closedChain;
    for (const VertexNode* n = closedChain; n; n = n->next)
        if (n->y < low->y) low = n;
    const double L[2] = {low->x, low->y};
    const VertexNode* pred = nullptr;
    const VertexNode* last = closedChain;
    for (const VertexNode* n = closedChain; n; n = n->next) {
        if (!n->next) last = n;
        const double q[2] = {n->next ? n->next->x : 0, n->next ? n->next->y : 0};
        // Matching by position also finds the predecessor when the chain repeats its first point
        // at the end.
        if (!pred && n->next && samePoint2d(q, L, kTol)) pred = n;
    }
    // No segment leads to the lowest vertex when it is the head and is not repeated, so the last
    // node precedes it.
    if (!pred) pred = last;
    const VertexNode* succ = chainNextCyclic(low, closedChain);
    // Skips nodes lying on the lowest point, which give no direction. The guard ends the walk when
    // all nodes coincide.
    for (int guard = chainCount(closedChain); succ && guard > 0; --guard) {
        const double q[2] = {succ->x, succ->y};
        if (dist2dSq(q, L) >= kTolSq) break;
        succ = chainNextCyclic(succ, closedChain);
    }
    if (!succ) return 0;
    const double Su[2] = {succ->x, succ->y}, Pr[2] = {pred->x, pred->y};
    // Neighbours with the same x are first treated as doubtful: a copy at z 0 is weeded and tested
    // again. The retry flag makes that second answer final, so this happens once at most.
    if (std::fabs(Su[0] - Pr[0]) >= kTol || retry) return polarAngle(L, Su) <= polarAngle(L, Pr) ? -1 : 1;
    VertexNode* flat = copyChain(closedChain, 0);
    setChainZ(flat, 0);
    weedChain(flat, kTol);
    const int r = chainOrientation(flat, 1);
    freeChain(flat);
    return r;
}

// Returns a squared distance and puts the nearest point in out; minEndSq receives the smallest
// squared distance to a segment end. A null chain returns kNoValue and writes neither.
double closestPointOnChain(const double p[2], const VertexNode* head, double* minEndSq, double out[2])
{
    if (!head) return kNoValue;
    double best = kNoValue * kNoValue;
    double endSq = kNoValue * kNoValue;
    auto tryPoint = [&](double x, double y) {
        const double q[2] = {x, y};
        const double d = dist2dSq(p, q);
        if (d < best) best = d, out[0] = x, out[1] = y;
    };
    const VertexNode* n = head;
    for (; n->next; n = n->next) {
        const VertexNode* e = n->next;
        const double S[2] = {n->x, n->y}, E[2] = {e->x, e->y};
        endSq = std::min({endSq, dist2dSq(p, S), dist2dSq(p, E)});
        if (n->bulge == 0.0) {
            const double ex = E[0] - S[0], ey = E[1] - S[1];
            const double ee = ex * ex + ey * ey;
            if (ee < kTolSq) continue;
            // Position of the perpendicular foot as a fraction of the segment. For (0,0) to (10,0)
            // and p (3,4), t is 0.3, the foot (3,0) and the squared distance 16.
            const double t = ((p[0] - S[0]) * ex + (p[1] - S[1]) * ey) / ee;
            const double F[2] = {S[0] + t * ex, S[1] + t * ey};
            if (t > -1e-6 && t < 1.000001 && dist2dSq(p, F) < best) tryPoint(F[0], F[1]);
            else tryPoint(S[0], S[1]);
            continue;
        }
        const Arc a = arcOf(n);
        if (a.radius > 0) {
            const double D = dist2d(a.centre, p);
            // From the centre each point of the arc is equally far, so the start will do.
            if (D <= 1e-12) {
                tryPoint(S[0], S[1]);
            } else {
                const double ux = (p[0] - a.centre[0]) / D, uy = (p[1] - a.centre[1]) / D;
                const double near[2] = {a.centre[0] + ux * a.radius, a.centre[1] + uy * a.radius};
                const double far[2] = {a.centre[0] - ux * a.radius, a.centre[1] - uy * a.radius};
                // The point on p's side of the circle is nearest if the arc contains it. Otherwise
                // the opposite one is a candidate, and the arc's ends tried below can still beat
                // it.
                if (angleInArc(a.centre, p, a.start, a.end, kNoValue)) tryPoint(near[0], near[1]);
                else if (angleInArc(a.centre, far, a.start, a.end, kNoValue)) tryPoint(far[0], far[1]);
            }
        }
        tryPoint(S[0], S[1]);
        tryPoint(E[0], E[1]);
    }
    tryPoint(n->x, n->y);
    if (minEndSq) *minEndSq = endSq;
    return best;
}

// Uses up dist segment by segment: with lengths 4 and 6, a distance of 7 leaves 3, the middle of
// the second. Returns 0 with out unwritten when dist exceeds the chain by more than kTol or an arc
// has no positive radius.
int pointAtDistance(const VertexNode* head, double dist, double out[3], double* dir)
{
    for (const VertexNode* s = head; s && s->next; s = s->next) {
        const VertexNode* e = s->next;
        double S[3], E[3];
        pointOf(s, S), pointOf(e, E);
        if (s->bulge == 0.0) {
            const double len = dist2d(S, E);
            if (dist <= len + kTol) {
                const double alpha = polarAngle(S, E);
                polarPoint(S, alpha, dist, out);
                // z is interpolated over the plan length; a segment without length keeps its
                // start's z.
                out[2] = len > 0 ? S[2] + dist / len * (E[2] - S[2]) : S[2];
                if (dir) *dir = alpha;
                return 1;
            }
            dist -= len;
            continue;
        }
        const Arc a = arcOf(s);
        if (a.radius <= 0) return 0;
        const double L = sweepOf(a) * a.radius;
        if (L - dist > -kTol) {
            const double ang = s->bulge <= 0 ? a.end - dist / a.radius : a.start + dist / a.radius;
            polarPoint(a.centre, ang, a.radius, out);
            out[2] = L > 0 ? S[2] + dist / L * (E[2] - S[2]) : S[2];
            // Direction of travel: ahead of the radius on a counter-clockwise arc, behind it on a
            // clockwise one.
            if (dir) *dir = s->bulge > 0 ? ang + kGeomPi / 2 : ang - kGeomPi / 2;
            return 1;
        }
        dist -= L;
    }
    return 0;
}

// The outputs describe the segment where the walk stopped. A point that is not on the chain gets
// the full length and the last segment.
double stationOfPoint(const VertexNode* head, const double p[2], double segStart[3], double segEnd[3],
                      double* bulge)
{
    double dummyS[3], dummyE[3], dummyB;
    if (!segStart) segStart = dummyS;
    if (!segEnd) segEnd = dummyE;
    if (!bulge) bulge = &dummyB;
    for (int i = 0; i < 3; ++i) segStart[i] = segEnd[i] = -kNoValue;
    *bulge = -kNoValue;
    if (!head) return 0;
    pointOf(head, segStart);
    if (head->next) pointOf(head->next, segEnd);
    *bulge = head->bulge;
    const double first[2] = {head->x, head->y};
    if (samePoint2d(p, first, kTol)) return 0;
    double s = 0;
    for (const VertexNode* n = head; n->next; n = n->next) {
        const VertexNode* e = n->next;
        pointOf(n, segStart), pointOf(e, segEnd);
        *bulge = n->bulge;
        const double S[2] = {n->x, n->y}, E[2] = {e->x, e->y};
        if (n->bulge == 0.0) {
            const double se = dist2d(S, E);
            // Testing the end before the interior assigns a shared vertex to the segment that
            // arrives there.
            if (samePoint2d(p, E, kTol)) return s + se;
            if (straightHolds(n, e, p)) return s + dist2d(S, p);
            s += se;
            continue;
        }
        const Arc a = arcOf(n);
        if (arcHolds(a, p, 0.1)) return s + arcDistanceFromStart(n, a, p);
        s += sweepOf(a) * a.radius;
        if (dist2dSq(p, E) < kTolSq) return s;
    }
    return s;
}

double stationAt(const VertexNode* head, const double p[2])
{
    return stationOfPoint(head, p, nullptr, nullptr, nullptr);
}

// Interpolates z by plan distance from the start of the segment that stationOfPoint reports. On an
// arc this is a ratio of chords, not of arc lengths.
double chainZAtPoint(const VertexNode* head, const double p[2])
{
    double S[3], E[3], bulge;
    stationOfPoint(head, p, S, E, &bulge);
    if (!head) return 0;
    const double d = dist2d(p, S);
    const double len = dist2d(S, E);
    if (d > kTol && len > 0) return S[2] + d / len * (E[2] - S[2]);
    return S[2];
}

// The head keeps the part up to p and the caller owns the returned rest. Unless keepZ is 1, p's
// own z is set to 0 even if nothing is split.
VertexNode* splitChainAt(VertexNode* head, double p[3], int keepZ, double tol)
{
    if (!head || !p) return nullptr;
    if (keepZ != 1) p[2] = 0;
    for (VertexNode* n = head; n->next; n = n->next) {
        VertexNode* e = n->next;
        const double S[2] = {n->x, n->y}, E[2] = {e->x, e->y};
        // At an inner vertex the tail gets its own node there, with the outgoing bulge and the
        // remaining links, while e becomes the end of the first part.
        if (e->next && samePoint2d(p, E, tol)) {
            double q[3];
            pointOf(e, q);
            VertexNode* tail = newVertex(q);
            if (!tail) return nullptr;
            tail->bulge = e->bulge;
            tail->next = e->next;
            e->next = nullptr;
            e->bulge = 0;
            return tail;
        }
        bool holds = false;
        double firstBulge = 0, secondBulge = 0;
        if (n->bulge == 0.0) {
            const double se = dist2d(S, E);
            // Divided by the length, this cross product is the distance from the line: for (0,0)
            // to (10,0) and p (4,0.5) it is 5, hence 0.5.
            const double cross = std::fabs((E[0] - S[0]) * (p[1] - S[1]) - (E[1] - S[1]) * (p[0] - S[0]));
            holds = dist2d(S, p) <= se && se > 0 && cross / se < tol &&
                    p[0] >= std::min(S[0], E[0]) - tol && p[0] <= std::max(S[0], E[0]) + tol &&
                    p[1] >= std::min(S[1], E[1]) - tol && p[1] <= std::max(S[1], E[1]) + tol;
        } else {
            const Arc a = arcOf(n);
            holds = arcHolds(a, p, tol);
            if (holds) splitBulges(n->bulge, S, p, E, a.centre, &firstBulge, &secondBulge);
        }
        if (!holds) continue;
        // Each part needs its own node at p. Both are allocated before any link changes, so a
        // failure leaves the chain as it was.
        VertexNode* end = newVertex(p);
        VertexNode* tail = newVertex(p);
        if (!end || !tail) {
            std::free(end);
            std::free(tail);
            return nullptr;
        }
        n->next = end;
        n->bulge = firstBulge;
        tail->bulge = secondBulge;
        tail->next = e;
        return tail;
    }
    return nullptr;
}

// Cuts at the first place splitChainAt finds and frees everything beyond it. On 0 no node has
// changed, though p's z may have.
int trimChainAt(VertexNode* head, double p[3], int keepZ, double tol)
{
    VertexNode* tail = splitChainAt(head, p, keepZ, tol);
    if (!tail) return 0;
    freeChain(tail);
    return 1;
}

int trimChainAfter(VertexNode* head, double p[3], int keepZ)
{
    if (!head || !p) return 0;
    if (keepZ != 1) p[2] = 0;
    VertexNode* holder = nullptr;
    for (VertexNode* n = head; n->next; n = n->next) {
        const VertexNode* e = n->next;
        const double E[2] = {e->x, e->y};
        bool holds = (e->next && samePoint2d(p, E, kTol));
        if (!holds) holds = n->bulge == 0.0 ? straightHolds(n, e, p) : arcHolds(arcOf(n), p, 0.1);
        // No break here: the last segment holding p wins, so a chain that passes p several times
        // is cut at its latest pass, unlike in trimChainAt.
        if (holds) holder = n;
    }
    if (!holder) return 0;
    VertexNode* e = holder->next;
    const double E[2] = {e->x, e->y};
    // At an existing node no new one is needed; e becomes the last node and its bulge is cleared.
    if (samePoint2d(p, E, kTol)) {
        freeChain(e->next);
        e->next = nullptr;
        e->bulge = 0;
        return 1;
    }
    VertexNode* cut = newVertex(p);
    if (!cut) return 0;
    // The shortened bulge must be worked out before e is freed, since arcOf reads the segment's
    // end.
    if (holder->bulge != 0.0) {
        const Arc a = arcOf(holder);
        const double S[2] = {holder->x, holder->y};
        holder->bulge = holder->bulge >= 0 ? -bulgeFromCenter(S, p, a.centre) : bulgeFromCenter(p, S, a.centre);
    }
    freeChain(e);
    holder->next = cut;
    return 1;
}

// Without ref, reports the first crossing in a's direction of travel; with ref, the one nearest to
// it. Returns 0 and leaves the outputs unwritten when there is none.
int chainCrossing(VertexNode* a, VertexNode* b, double* station, int* side, double out[3], double tol,
                  const double ref[2], int sameChain)
{
    if (!a || !b || !a->next || !b->next) return 0;
    if (a == b) sameChain = 1;
    // Runs on the caller's chain, not a copy, so node pointers into a held from before may no
    // longer be valid. The station refers to the chain after this step.
    weedChain(a, kTol);
    bool found = false;
    double bestRef = 0;
    for (VertexNode* sa = a; sa->next; sa = sa->next) {
        if (planDistance(sa, sa->next) < kTol) continue;
        const double S[3] = {sa->x, sa->y, 0}, E[3] = {sa->next->x, sa->next->y, 0};
        const Arc arcA = sa->bulge != 0.0 ? arcOf(sa) : Arc{};
        bool have = false;
        double bestKey = 0, X[3] = {0, 0, 0};
        const VertexNode* crossedB = nullptr;
        for (VertexNode* sb = b; sb->next; sb = sb->next) {
            // Neighbouring segments share a vertex, which would otherwise be reported as the chain
            // crossing itself.
            if (sameChain && (sb == sa || sb == sa->next || sb->next == sa)) continue;
            double x[2][3];
            const int count = segmentCrossings(sa, sb, x);
            for (int i = 0; i < count; ++i) {
                bool counts;
                if (sa->bulge == 0.0 && sb->bulge == 0.0) counts = pointInsideSegment(S, E, x[i], kTol);
                else counts = dist2d(x[i], S) >= tol && dist2d(x[i], E) >= tol;
                // Crossings at a segment's ends are rejected above. Accepting the start of each
                // segment after the first keeps a crossing at an inner vertex of a from being
                // lost.
                if (!counts && !sameChain && sa != a) counts = samePoint2d(x[i], S, tol);
                if (!counts) continue;
                // Crossings compete by distance from ref, or else by distance along sa, because
                // the order of b's segments says nothing about which comes first on a.
                double key;
                if (ref) key = dist2d(ref, x[i]);
                else if (sa->bulge == 0.0) key = dist2d(S, x[i]);
                else key = arcDistanceFromStart(sa, arcA, x[i]);
                if (!have || key < bestKey) {
                    have = true, bestKey = key, crossedB = sb;
                    X[0] = x[i][0], X[1] = x[i][1], X[2] = 0;
                }
            }
        }
        if (!have) continue;
        if (ref && found && bestKey >= bestRef) continue;
        found = true;
        bestRef = bestKey;
        out[0] = X[0], out[1] = X[1], out[2] = 0;
        if (station) *station = stationAt(a, X);
        // Gives 1 when a passes to the right of b: a heading along +x over b heading along +y has
        // sine -1. Parallel directions give -1.
        if (side) *side = std::sin(travelDirection(sa, X) - travelDirection(crossedB, X)) >= 0 ? -1 : 1;
        // Segments are visited in a's order, so without ref the first one with a crossing settles
        // the result.
        if (!ref) return 1;
    }
    return found ? 1 : 0;
}
