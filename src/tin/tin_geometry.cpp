// Plan-geometry primitives, chains and boundary polygons of the TIN.
#include "tin/tin_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tingeo {

namespace {

// Shared by the join in appendNodes and the vertex, horizontal-side and edgeInside tests of
// pointInChain, so a change moves what counts as touching in all of them.
constexpr double kChainTol = 1e-6;
constexpr double kNoValue = 98765432.1;

// Projects p onto the side and measures to the foot. A foot beyond either end fails even when p is
// within tol of that end; pointInChain has already accepted such points by its vertex test.
bool onSide(const double p[2], const VertexNode* a, const VertexNode* b, double tol)
{
    double ax = a->x, ay = a->y, bx = b->x, by = b->y;
    double dx = bx - ax, dy = by - ay;
    double len2 = dx * dx + dy * dy;
    if (len2 == 0.0) return std::hypot(p[0] - ax, p[1] - ay) <= tol;
    double t = ((p[0] - ax) * dx + (p[1] - ay) * dy) / len2;
    if (t < 0.0 || t > 1.0) return false;
    return std::hypot(p[0] - (ax + t * dx), p[1] - (ay + t * dy)) <= tol;
}

}  // namespace

int samePoint2d(const double a[2], const double b[2], double tol)
{
    if (b == nullptr) return 0;
    double dx = std::fabs(a[0] - b[0]);
    double dy = std::fabs(a[1] - b[1]);
    // The axis tests alone would accept a square. With tol 1 an offset of (0.8, 0.8) passes both,
    // but 1.28 > 1 rejects it.
    return dx <= tol && dy <= tol && dx * dx + dy * dy <= tol * tol ? 1 : 0;
}

double dist2dSq(const double a[2], const double b[2])
{
    double dx = a[0] - b[0];
    double dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

double triangleArea2d(double x1, double y1, double x2, double y2, double x3, double y3)
{
    // Half the cross product of the two sides leaving point 1. (0,0), (4,0), (0,3) give (4*3 -
    // 0*0) / 2 = 6, and swapping the last two points gives -6.
    return ((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)) / 2.0;
}

double triangleArea3d(const double a[3], const double b[3], const double c[3])
{
    double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2.0;
}

int pointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3,
                    double tol)
{
    if (px < std::min({x1, x2, x3}) - tol || px > std::max({x1, x2, x3}) + tol) return 0;
    if (py < std::min({y1, y2, y3}) - tol || py > std::max({y1, y2, y3}) + tol) return 0;
    double area = triangleArea2d(x1, y1, x2, y2, x3, y3);
    // Also keeps the division by area below away from zero.
    if (std::fabs(area) < tol * tol) return 0;
    double a1 = triangleArea2d(x1, y1, x2, y2, px, py);
    double a2 = triangleArea2d(px, py, x2, y2, x3, y3);
    double a3 = triangleArea2d(x1, y1, px, py, x3, y3);
    // Each part replaces one corner by p and keeps the winding, so for a point inside no part has
    // the sign opposite to the whole. A zero part passes, which lets border points through.
    for (double a : {a1, a2, a3})
        if ((a < 0.0 && area > 0.0) || (a > 0.0 && area < 0.0)) return 0;
    double sum = std::fabs(a1) + std::fabs(a2) + std::fabs(a3);
    // Here tol is a ratio of the whole area, not a length as in the box test above: an area of 6
    // and parts adding up to 6.03 give 0.005.
    return std::fabs((std::fabs(area) - sum) / area) < tol ? 1 : 0;
}

int pointOnSegment(const double a[2], const double b[2], const double p[2], double tol, int perpendicular)
{
    if (perpendicular) {
        double dx = b[0] - a[0], dy = b[1] - a[1];
        double len2 = dx * dx + dy * dy;
        if (len2 == 0.0) return std::sqrt(dist2dSq(a, p)) <= tol ? 1 : 0;
        double t = ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2;
        if (t < 0.0 || t > 1.0) return 0;
        double foot[2] = {a[0] + t * dx, a[1] + t * dy};
        return std::sqrt(dist2dSq(foot, p)) <= tol ? 1 : 0;
    }
    double ab = std::sqrt(dist2dSq(a, b));
    double ap = std::sqrt(dist2dSq(a, p));
    double pb = std::sqrt(dist2dSq(p, b));
    // The detour over p grows only slowly with its sideways offset, so this mode is much looser
    // than the perpendicular one. For a length of 10 and p 0.1 off the middle the detour is about
    // 0.002: with tol 0.01 it passes here, while the perpendicular test rejects 0.1.
    return std::fabs(ab - ap - pb) < tol / 2.0 ? 1 : 0;
}

int pointInsideSegment(const double a[2], const double b[2], const double p[2], double tol)
{
    if (samePoint2d(a, p, tol) || samePoint2d(b, p, tol)) return 0;
    double ap = std::sqrt(dist2dSq(a, p));
    double pb = std::sqrt(dist2dSq(p, b));
    if (ap < tol || pb < tol) return 0;
    return std::fabs(std::sqrt(dist2dSq(a, b)) - ap - pb) < tol / 2.0 ? 1 : 0;
}

int perpendicularFoot(const double a[2], const double b[2], const double p[2], double out[3])
{
    double dx = b[0] - a[0], dy = b[1] - a[1];
    double len2 = dx * dx + dy * dy;
    // When a and b coincide the foot is a itself and the result is 1. The foot is not clamped, so
    // out is filled even when the result is 0.
    double t = len2 > 0.0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2 : 0.0;
    out[0] = a[0] + t * dx;
    out[1] = a[1] + t * dy;
    out[2] = 0.0;
    return t >= -1e-6 && t < 1.000001 ? 1 : 0;
}

int segIntersect(const double a[3], const double b[3], const double c[3], const double d[3], double out1[3],
                 double out2[3], double tol)
{
    // A cheap rejection in y only; segments apart in x are left to the parameter tests below.
    if (std::max(a[1], b[1]) + tol < std::min(c[1], d[1]) || std::max(c[1], d[1]) + tol < std::min(a[1], b[1]))
        return 0;
    double rx = b[0] - a[0], ry = b[1] - a[1], sx = d[0] - c[0], sy = d[1] - c[1];
    double lr = std::sqrt(rx * rx + ry * ry), ls = std::sqrt(sx * sx + sy * sy);
    double qx = c[0] - a[0], qy = c[1] - a[1];
    double denom = rx * sy - ry * sx;
    auto along = [&](double t, double out[3]) {
        out[0] = a[0] + t * rx;
        out[1] = a[1] + t * ry;
        out[2] = a[2] + t * (b[2] - a[2]);
    };
    if (lr == 0.0 || ls == 0.0) return 0;
    // Scaled by both lengths, so the limit applies to the sine of the angle between the segments
    // and does not depend on their size.
    if (std::fabs(denom) <= 1e-12 * lr * ls) {
        // Parallel: they meet only when on one line, along their common part.
        if (std::fabs(qx * ry - qy * rx) / lr > tol) return 0;
        // Ends of c-d as parameters along a-b, then cut to 0..1. With a-b from x 0 to 10 and c-d
        // from 12 to 6 on the same line, t0 = 1.2 and t1 = 0.6, so the common part is 0.6 to 1.0,
        // from x 6 to 10, and the result is 2.
        double t0 = (qx * rx + qy * ry) / (lr * lr);
        double t1 = ((d[0] - a[0]) * rx + (d[1] - a[1]) * ry) / (lr * lr);
        double lo = std::max(0.0, std::min(t0, t1)), hi = std::min(1.0, std::max(t0, t1));
        double slack = tol / lr;
        if (lo > hi + slack) return 0;
        along(lo, out1);
        // Across a gap within tol lo exceeds hi; taking the larger makes both points the same and
        // the result 1.
        along(std::max(lo, hi), out2);
        return (hi - lo) * lr > tol ? 2 : 1;
    }
    // Solves a + t*r = c + u*s, with t along a-b and u along c-d.
    double t = (qx * sy - qy * sx) / denom;
    double u = (qx * ry - qy * rx) / denom;
    // Multiplying by the lengths turns the overshoot past an end into a distance, so tol means the
    // same for short and long segments. The clamp then keeps out1 on a-b; out2 is not written for
    // a plain crossing.
    if (t * lr < -tol || (t - 1.0) * lr > tol || u * ls < -tol || (u - 1.0) * ls > tol) return 0;
    along(std::clamp(t, 0.0, 1.0), out1);
    return 1;
}

namespace {

struct Bisector {
    double mx, my, dx, dy;  // a point and the direction of the perpendicular bisector of a side
};

// Starts at the middle of the side; the direction is the side turned a quarter turn to the left
// and not normalised.
Bisector bisectorOf(const double a[3], const double b[3])
{
    return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, -(b[1] - a[1]), b[0] - a[0]};
}

bool meet(const Bisector& u, const Bisector& v, double* x, double* y)
{
    double det = u.dx * v.dy - u.dy * v.dx;
    // Only exactly parallel bisectors fail, so three nearly collinear points still give a centre,
    // possibly very far away.
    if (det == 0.0) return false;
    double t = ((v.mx - u.mx) * v.dy - (v.my - u.my) * v.dx) / det;
    *x = u.mx + t * u.dx;
    *y = u.my + t * u.dy;
    return true;
}

}  // namespace

int triangleCircumcenter(const double a[3], const double b[3], const double c[3], double out[3])
{
    Bisector ab = bisectorOf(a, b), bc = bisectorOf(b, c), ca = bisectorOf(c, a);
    double x[3], y[3];
    if (!meet(ab, bc, &x[0], &y[0]) || !meet(bc, ca, &x[1], &y[1]) || !meet(ca, ab, &x[2], &y[2])) return 0;
    // In exact arithmetic the three meeting points are one; averaging evens out their rounding.
    out[0] = (x[0] + x[1] + x[2]) / 3;
    out[1] = (y[0] + y[1] + y[2]) / 3;
    out[2] = (a[2] + b[2] + c[2]) / 3;
    return 1;
}

VertexNode* newNode(const double p[3])
{
    // The zeroed memory supplies the null next and zero bulge. Nodes come from calloc and must be
    // released with free, as freeNodes does, never with delete.
    auto* n = static_cast<VertexNode*>(std::calloc(1, sizeof(VertexNode)));
    if (n == nullptr) return nullptr;
    n->x = p[0];
    n->y = p[1];
    n->z = p[2];
    n->flag = 1;
    n->keep = 1;
    return n;
}

VertexNode* freeNodes(VertexNode* head)
{
    while (head != nullptr) {
        VertexNode* next = head->next;
        std::free(head);
        head = next;
    }
    return nullptr;
}

VertexNode* reverseNodes(VertexNode* head)
{
    VertexNode* done = nullptr;
    while (head != nullptr) {
        VertexNode* next = head->next;
        head->next = done;
        done = head;
        head = next;
    }
    return done;
}

int countNodes(const VertexNode* head)
{
    int n = 0;
    for (; head != nullptr; head = head->next) ++n;
    return n;
}

// The head is never freed, so the caller's pointer stays valid. After a removal n stays where it
// is and is compared with its new successor, which lets one node absorb a whole run of repeats.
void weedNodes(VertexNode* head, double tol)
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (VertexNode* n = head; n != nullptr && n->next != nullptr;) {
            VertexNode* s = n->next;
            double dx = s->x - n->x, dy = s->y - n->y;
            if (std::sqrt(dx * dx + dy * dy) < tol && std::fabs(s->z - n->z) < tol) {
                if (n->bulge == 0.0) n->bulge = s->bulge;
                n->next = s->next;
                std::free(s);
                changed = true;
            } else {
                n = s;
            }
        }
    }
}

// Takes over both chains. The first node of b may be freed here, so callers must go on from the
// returned head and not use b again. A b of just one repeated node leaves a with no new node.
VertexNode* appendNodes(VertexNode* a, VertexNode* b)
{
    if (a == nullptr) return b;
    if (b == nullptr) return a;
    VertexNode* last = a;
    while (last->next != nullptr) last = last->next;
    if (std::fabs(last->x - b->x) <= kChainTol && std::fabs(last->y - b->y) <= kChainTol) {
        VertexNode* rest = b->next;
        if (last->bulge == 0.0) last->bulge = b->bulge;
        std::free(b);
        b = rest;
    }
    last->next = b;
    return a;
}

void removeCollinearNodes(VertexNode* head, double tolSq)
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (VertexNode* a = head; a != nullptr && a->next != nullptr && a->next->next != nullptr;) {
            VertexNode* m = a->next;
            VertexNode* c = m->next;
            double v[3] = {c->x - a->x, c->y - a->y, c->z - a->z}, u[3] = {m->x - a->x, m->y - a->y, m->z - a->z};
            double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            // Projects the middle node on the line through its neighbours; when those coincide, t
            // is 0 and off becomes the squared distance to them. For (0,0,0), (5,0.1,0), (10,0,0),
            // t is 0.5 and off is 0.01, which is compared with a squared tolerance.
            double t = vv > 0.0 ? (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / vv : 0.0;
            double off = 0.0;
            for (int i = 0; i < 3; ++i) off += (u[i] - t * v[i]) * (u[i] - t * v[i]);
            if (off < tolSq) {
                a->next = c;
                std::free(m);
                changed = true;
            } else {
                a = m;
            }
        }
    }
}

int chainOrientation(const VertexNode* closedChain)
{
    if (closedChain == nullptr || closedChain->next == nullptr) return 0;
    double twice = 0.0;
    const VertexNode* a = closedChain;
    for (const VertexNode* b = a->next; b != nullptr; a = b, b = b->next) twice += a->x * b->y - b->x * a->y;
    // The closing side, which adds nothing when the last node repeats the first. (0,0), (1,0),
    // (1,1) sum to +1, so the result is -1, counter-clockwise.
    twice += a->x * closedChain->y - closedChain->x * a->y;
    if (twice < 0.0) return 1;
    if (twice > 0.0) return -1;
    return 0;
}

void chainExtents(const VertexNode* head, double min[3], double max[3])
{
    for (int i = 0; i < 3; ++i) {
        // Starting inside out lets the first vertex set both bounds; an empty chain leaves min
        // above max.
        min[i] = kNoValue;
        max[i] = -kNoValue;
    }
    for (; head != nullptr; head = head->next) {
        const double c[3] = {head->x, head->y, head->z};
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], c[i]);
            max[i] = std::max(max[i], c[i]);
        }
    }
}

int pointInChain(const double p[2], const VertexNode* closedChain, int edgeInside)
{
    if (closedChain == nullptr) return 0;
    int inside = 0;
    for (const VertexNode* a = closedChain; a != nullptr; a = a->next) {
        const VertexNode* b = a->next != nullptr ? a->next : closedChain;
        const double pa[2] = {a->x, a->y};
        if (samePoint2d(p, pa, kChainTol)) return 1;
        if (std::fabs(a->y - b->y) <= kChainTol && std::fabs(p[1] - a->y) <= kChainTol &&
            p[0] >= std::min(a->x, b->x) - kChainTol && p[0] <= std::max(a->x, b->x) + kChainTol)
            return 1;
        if (edgeInside && onSide(p, a, b, kChainTol)) return 1;
        // Counts sides crossed by a ray towards +x. The one-sided comparison counts a vertex at
        // the height of p once where the chain passes through it, and skips horizontal sides, so
        // the division below never meets a zero height difference.
        if ((a->y > p[1]) != (b->y > p[1])) {
            double x = a->x + (p[1] - a->y) * (b->x - a->x) / (b->y - a->y);
            if (p[0] < x) inside ^= 1;
        }
    }
    return inside;
}

BoundaryPolygon* newBoundaryPolygon(VertexNode* chain, int kind)
{
    auto* polygon = new BoundaryPolygon;
    polygon->chain = chain;
    polygon->kind = kind;
    return polygon;
}

// Frees each chain with its record and leaves *head null, so a second call does nothing.
void freePolygonList(BoundaryPolygon** head)
{
    while (*head != nullptr) {
        BoundaryPolygon* next = (*head)->next;
        freeNodes((*head)->chain);
        delete *head;
        *head = next;
    }
}

// The extents are a snapshot: call this again after changing the chain.
void buildIndex(BoundaryPolygon* polygon)
{
    chainExtents(polygon->chain, polygon->min, polygon->max);
    polygon->extentsValid = 1;
}

int pointInPolygonSet(const double p[2], BoundaryPolygon* list, int mode, int edgeInside)
{
    int inCount = 0;
    int inInclusion = 0;
    for (BoundaryPolygon* q = list; q != nullptr; q = q->next) {
        if (q->chain == nullptr) continue;
        if (q->extentsValid && (p[0] < q->min[0] || p[0] > q->max[0]) && (p[1] < q->min[1] || p[1] > q->max[1]))
            continue;
        if (!pointInChain(p, q->chain, edgeInside)) continue;
        ++inCount;
        // An exclusion decides at once, while an inclusion is only remembered, so the order of the
        // list does not matter. Other modes ignore the kind: inside two nested polygons the count
        // is 2 and the result 0.
        if (mode == 0) {
            if (q->kind == 1) return 0;
            inInclusion = 1;
        }
    }
    if (mode == 0) return inInclusion;
    return inCount % 2;
}

}  // namespace tingeo
