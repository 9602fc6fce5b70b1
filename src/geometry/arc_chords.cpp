// Arcs to chords, the collinear-vertex pass and Bezier smoothing of vertex chains.
//
// State: none (every function works on the chain it is given).
#include "geometry/arc_chords.h"
#include "geometry/vertex_chain.h"
#include "util/lisp_vars.h"

#include "cadhost/console.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxArcPoints = 5000;       // chord points inserted for one arc at most
constexpr int kMaxShrinkSteps = 400;      // shrinkings of one Bezier control distance at most
// Used both as a length (shortest chord, coincident ends) and squared, where squared distances are
// compared.
constexpr double kSameTol = 1e-6;

// Ignores z, because a bulge describes an arc in the xy plane; heights are interpolated
// separately.
double planDistance(const VertexNode* a, const VertexNode* b)
{
    return std::hypot(b->x - a->x, b->y - a->y);
}

double squaredDistance3d(const VertexNode* a, const VertexNode* b)
{
    const double dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
    return dx * dx + dy * dy + dz * dz;
}

// Squared 3-D distance of p from the line through a and b (not limited to the segment).
double squaredDistanceFromLine(const double p[3], const double a[3], const double b[3])
{
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // When a and b coincide there is no direction to divide by, so t stays 0 and the result is the
    // squared distance from a.
    const double t = dd > 0 ? (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dd : 0.0;
    const double r[3] = {v[0] - t * d[0], v[1] - t * d[1], v[2] - t * d[2]};
    return r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
}

void pointOf(const VertexNode* n, double p[3])
{
    p[0] = n->x, p[1] = n->y, p[2] = n->z;
}

// The unit vector on the right of the chord a->b.
void chordRightNormal(const VertexNode* a, const VertexNode* b, double n[2])
{
    double x = b->x - a->x, y = b->y - a->y;
    // A horizontal chord gets a tiny y of the sign that keeps the result on the right: for +x it
    // becomes negative and the normal comes out as about (0, -1). Without it the divisions by y
    // below would fail.
    if (y == 0.0) y = x > 0 ? -1e-7 : 1e-7;
    double len = std::hypot(x, y);
    if (len == 0.0) len = 1e-7;
    x *= 5 / len, y *= 5 / len;
    double rx = y >= 0 ? 1.0 : -1.0;
    double ry = y >= 0 ? -x / y : x / y;
    const double rl = std::hypot(rx, ry);
    n[0] = rx / rl, n[1] = ry / rl;
}

// Angle of p seen from c, counter-clockwise from +x, from 0 to 2 pi; 0 when both points coincide.
// The cosine is clamped because rounding just past 1 would make acos return NaN.
double directionOf(double cx, double cy, double px, double py)
{
    const double dx = px - cx, dy = py - cy;
    const double len = std::hypot(dx, dy);
    if (len == 0.0) return 0.0;
    double ux = dx / len;
    if (ux > 1) ux = 1;
    if (ux < -1) ux = -1;
    const double a = std::acos(ux);
    return dy < 0 ? 2 * kPi - a : a;
}

// Links a new node behind at and returns it. When newVertex gives null the chain is unchanged and
// null is returned, so callers must test the result before walking on from it.
VertexNode* insertAfter(VertexNode* at, const double p[3], int keep)
{
    VertexNode* n = newVertex(p);
    if (!n) return nullptr;
    n->keep = keep;
    n->next = at->next;
    at->next = n;
    return n;
}

// Chord points of the arc s->e (s carries the bulge); returns the node after which the walk
// continues (the last inserted point, or s).
VertexNode* flattenOneArc(VertexNode* s, double tol)
{
    VertexNode* e = s->next;
    const double bulge = s->bulge;
    const double c = planDistance(s, e);
    // A chord this short gives no usable direction for the centre. The end node is unlinked and
    // freed, so no pointer to it may be kept across this call.
    if (c < kSameTol) {
        s->next = e->next;
        std::free(e);
        s->bulge = 0;
        return s;
    }
    const double sag = std::fabs(c * bulge * 0.5);
    // The bulge is the tangent of a quarter of the arc's angle, so theta is half that angle and d,
    // the distance from chord to centre, is c / (2 tan theta). With c = 2 and bulge 1, sag is 1, d
    // is practically 0 and the radius is 1.
    const double theta = 2 * std::atan(bulge);
    const double tanTheta = std::tan(theta);
    double d = tanTheta != 0.0 ? std::fabs(c / (2 * tanTheta)) : 0.0;
    // Past a half circle the centre lies on the same side of the chord as the arc, so d turns
    // negative. With c = 2 and bulge 2, sag is 2, d is -0.75 and the radius 1.25.
    if (sag > c / 2) d = -d;
    const double radius = d + sag;
    double n[2];
    chordRightNormal(s, e, n);
    const double side = bulge <= 0 ? 1.0 : -1.0;
    const double cx = (s->x + e->x) / 2 + side * d * n[0];
    const double cy = (s->y + e->y) / 2 + side * d * n[1];

    const double startAngle = directionOf(cx, cy, s->x, s->y);
    double a1 = startAngle, a2 = directionOf(cx, cy, e->x, e->y);
    // A negative bulge runs clockwise; swapping the ends lets the sweep be measured
    // counter-clockwise and stay positive. From 270 to 0 degrees, the end is then raised to 360
    // and the sweep is 90.
    if (bulge < 0) std::swap(a1, a2);
    if (a2 < a1) a2 += 2 * kPi;
    const double sweep = a2 - a1;
    const double length = radius * sweep;
    s->keep = 2;
    s->bulge = 0;

    // Points lie a thousandth of the radius apart along the arc, but never closer than 10 * tol or
    // 1e-6. With tol 0.0001, radius 10 gives 0.01, while radius 0.5 gives 0.001 instead of 0.0005.
    double step = radius * 0.001;
    if (step < 1e-6) step = 1e-6;
    if (step < 10 * tol) step = 10 * tol;
    const double turn = bulge > 0 ? 1.0 : -1.0;
    const double z0 = s->z, z1 = e->z;
    VertexNode* last = s;
    int made = 0;
    for (double t = radius * 0.001; t < length && made < kMaxArcPoints; t += step, ++made) {
        const double f = t / length;
        const double ang = startAngle + turn * f * sweep;
        const double p[3] = {cx + radius * std::cos(ang), cy + radius * std::sin(ang), z0 + f * (z1 - z0)};
        // Keep 0 leaves the point open to removal by the collinear pass, while the arc's start was
        // marked 2 above and survives it in mode 0.
        VertexNode* added = insertAfter(last, p, 0);
        if (!added) break;
        last = added;
    }
    return last;
}

// Bezier smoothing: a control node (keep 1) at p inserted after at.
VertexNode* insertControl(VertexNode* at, const double p[3])
{
    return insertAfter(at, p, 1);
}

// C = P + sign * t * h, shrunk by 0.9 until it lies within limit of the line a-b.
void controlPoint(const VertexNode* p, const double t[3], double h, double sign, const VertexNode* a,
                  const VertexNode* b, double limit, double out[3])
{
    double pa[3], pb[3];
    pointOf(a, pa);
    pointOf(b, pb);
    const bool degenerate = squaredDistance3d(a, b) == 0.0;
    // p is an end of the line a-b, so shrinking h draws the candidate towards that line. The limit
    // is a squared distance; if no step meets it, out holds the last candidate.
    for (int i = 0; i <= kMaxShrinkSteps; ++i, h *= 0.9) {
        out[0] = p->x + sign * t[0] * h;
        out[1] = p->y + sign * t[1] * h;
        out[2] = p->z + sign * t[2] * h;
        if (degenerate || squaredDistanceFromLine(out, pa, pb) <= limit) return;
    }
}

// Inserts two control nodes into each segment, giving the order vertex, c1, c2, vertex that
// bezierEvaluate expects. The caller must ensure at least 3 vertices and a smoothing above 0,
// which is a divisor here.
void bezierControlPoints(VertexNode* head, double smoothing)
{
    // The original vertices are collected first, so neighbours are still found by index while
    // control nodes are being linked in between.
    std::vector<VertexNode*> v;
    for (VertexNode* n = head; n; n = n->next) v.push_back(n);
    const size_t count = v.size();
    // Despite the plain distances read here, avg is built from squared lengths, so limit grows
    // with the fourth power of the segment length.
    double avg = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        const double d = planDistance(v[i], v[i + 1]);
        avg += d * d;
    }
    avg /= static_cast<double>(count);
    if (avg == 0.0) avg = 1;
    const VertexNode* first = v.front();
    const VertexNode* lastV = v.back();
    const bool closed = std::fabs(lastV->x - first->x) < kSameTol && std::fabs(lastV->y - first->y) < kSameTol &&
                        std::fabs(lastV->z - first->z) < kSameTol;
    const double k = (10 - smoothing) * 1.27;
    const double limit = k * k * k * avg * avg * 0.0012858428700012858 + 0.1;

    VertexNode* previousC1 = nullptr;
    for (size_t i = 0; i < count; ++i) {
        VertexNode* p = v[i];
        // In a closed chain the last vertex repeats the first, so the neighbours across the seam
        // are v[1] and v[count - 2]; taking the duplicate would give no tangent across it.
        VertexNode* nx = i + 1 < count ? v[i + 1] : (closed ? v[1] : p);
        VertexNode* q = i > 0 ? v[i - 1] : (closed ? v[count - 2] : p);
        const double dn = planDistance(p, nx), dq = planDistance(p, q);
        // The tangent t is divided by the squared distance between the neighbours, which these
        // squared lengths balance. For vertices at x = 0, 10 and 20 with smoothing 5, h is 20 and
        // t is 0.05, so the controls land at 9 and 11.
        const double h1 = dn * dn / smoothing, h2 = dq * dq / smoothing;
        const double nq = squaredDistance3d(q, nx);
        double t[3] = {0, 0, 0};
        if (nq > 0) t[0] = (nx->x - q->x) / nq, t[1] = (nx->y - q->y) / nq, t[2] = (nx->z - q->z) / nq;
        if (i > 0) {
            double c2[3];
            // The free ends of an open chain have no tangent, so their control point is the vertex
            // itself.
            if (!closed && i + 1 == count) pointOf(p, c2);
            else controlPoint(p, t, h2, -1.0, q, p, limit, c2);
            // c2 must follow the c1 made in the previous round, otherwise the two controls would
            // stand in reverse order.
            insertControl(previousC1 ? previousC1 : v[i - 1], c2);
        }
        previousC1 = nullptr;
        if (i + 1 < count) {
            double c1[3];
            if (!closed && i == 0) pointOf(p, c1);
            else controlPoint(p, t, h1, 1.0, p, nx, limit, c1);
            previousC1 = insertControl(p, c1);
        }
        if ((i + 1) % 100 == 0) acutPrintf(".");
    }
}

// Replaces the two controls of each group of four nodes by points on the cubic curve. A group
// whose first vertex has a bulge is passed over, its controls staying until removeControlPoints.
void bezierEvaluate(VertexNode* head, double step)
{
    int groups = 0;
    for (VertexNode* v0 = head; v0 && v0->next && v0->next->next && v0->next->next->next;) {
        VertexNode* c1 = v0->next;
        VertexNode* c2 = c1->next;
        VertexNode* v1 = c2->next;
        if (v0->bulge == 0.0) {
            v0->next = v1;
            VertexNode* at = v0;
            for (double u = step; u < 1; u += step) {
                const double a = (1 - u) * (1 - u) * (1 - u), b = 3 * (1 - u) * (1 - u) * u;
                const double c = 3 * (1 - u) * u * u, d = u * u * u;
                const double p[3] = {a * v0->x + b * c1->x + c * c2->x + d * v1->x,
                                     a * v0->y + b * c1->y + c * c2->y + d * v1->y,
                                     a * v0->z + b * c1->z + c * c2->z + d * v1->z};
                // Keep 2 protects curve points from both removeControlPoints and the collinear
                // pass in mode 0.
                VertexNode* added = insertAfter(at, p, 2);
                if (!added) break;
                at = added;
            }
            // The controls are freed only after the loop, since every curve point is computed from
            // them.
            std::free(c1);
            std::free(c2);
        }
        v0 = v1;
        if (++groups % 100 == 0) acutPrintf(".");
    }
}

void removeControlPoints(VertexNode* head)
{
    for (VertexNode* n = head; n && n->next;) {
        VertexNode* m = n->next;
        if (m->keep == 1) {
            n->next = m->next;
            std::free(m);
        } else {
            n = m;
        }
    }
}

}  // namespace

// Drops vertices whose squared distance from the line through their neighbours is below tolSq;
// mode 1 disregards keep, other modes take only keep 0. With tolSq 0.0001, a vertex 0.005 off the
// line goes and one 0.02 off stays. The first and last nodes are never removed, so head stays
// valid.
void removeCollinearVertices(VertexNode* head, double tolSq, int mode)
{
    // After a removal the walk jumps to b without testing it, so passes repeat until one removes
    // nothing.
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
                // Beside an arc, being near the chord says nothing about the shape, so m goes only
                // when it coincides with a. Then a takes over m's bulge, which describes the
                // segment leading on to b.
                take = squaredDistance3d(a, m) < kSameTol * kSameTol;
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

// Returns 0 with the chain untouched when no node has a bulge (also for a null head), otherwise 1.
// Nodes may be freed, but head itself remains.
int flattenArcs(VertexNode* head, double tol)
{
    bool anyBulge = false;
    for (const VertexNode* n = head; n && !anyBulge; n = n->next) anyBulge = n->bulge != 0.0;
    if (!anyBulge) return 0;
    for (VertexNode* s = head; s && s->next;) {
        if (s->bulge == 0.0) {
            s = s->next;
            continue;
        }
        s = flattenOneArc(s, tol);  // its bulge is 0 now: the walk moves on to the arc's end
    }
    // The walk stops before the last node, which starts no segment, so a bulge left there has to
    // be cleared separately.
    VertexNode* tail = head;
    while (tail->next) tail = tail->next;
    tail->bulge = 0;
    // tol serves here as a squared distance: 0.0001 removes points within 0.01 of the line.
    removeCollinearVertices(head, tol, 0);
    return 1;
}

// Falls back to 0.0001 when the variable cannot be read, is empty, or does not convert to a number
// above 0.
double getRemoveArcsTol()
{
    char text[64] = "";
    if (!get_lisp_str(text, sizeof text, "remove_arcs_tol") || !text[0]) return 0.0001;
    const double value = std::atof(text);
    return value > 0 ? value : 0.0001;
}

// Smooths the chain in place and returns the same head. The keep marks are reset even when it then
// refuses the chain. The steps depend on their order: controls are inserted, evaluated, leftovers
// removed, and only then are collinear vertices thinned, where the original vertices, still at
// keep 0, may go too.
VertexNode* bezierCurveChain(VertexNode* head, double smoothing)
{
    for (VertexNode* n = head; n; n = n->next) n->keep = 0;
    if (chainCount(head) < 3) {
        acutPrintf("\nBezier curving requires at least 3 points.");
        return head;
    }
    if (smoothing <= 0) {
        acutPrintf("\nError: Bezier smoothing must be above 0.");
        return head;
    }
    bezierControlPoints(head, smoothing);
    bezierEvaluate(head, 0.1);
    removeControlPoints(head);
    removeCollinearVertices(head, 0.01, 0);
    return head;
}
