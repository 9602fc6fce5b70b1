// Curve makers of the linework: bulges through three points, Bezier curving of field points, the
// two-point tangent curve, the best-fit arc and the arc in a steep plane.
//
// State: none.
#include "drawing/curve_makers.h"

#include "engine/fieldpoint.h"
#include "geometry/arcs.h"
#include "geometry/bezier_curve.h"
#include "geometry/chain_passes.h"
#include "geometry/primitives.h"
#include "geometry/vertex_chain.h"
#include "util/db_helpers.h"
#include "util/unit_text.h"

#include "cadhost/adscodes.h"
#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Stands in for an infinite slope, so two vertical segments compare equal and a horizontal chord
// gets a finite slope for its bisector.
constexpr double kSteepSlope = 1e10;      // slope of a vertical segment
constexpr double kSameSlope = 1e-5;       // slopes this close: collinear; end of the centre search
constexpr double kSteepBisector = 0.01;   // bisector slopes at least this steep are searched along y
// The direction along the bisector is taken to the place where the leading coordinate is 1.1 times
// that of the chord's midpoint, so a step of 1 is a tenth of that coordinate.
constexpr double kSearchReach = 1.1;
constexpr double kFirstStep = 0.0001;
constexpr int kSearchSteps = 1000;
constexpr double kShortest = 1e-6;
constexpr double kSmoothing = 2.7;
constexpr double kBezierStep = 1.0 / 13;
// A squared distance: points nearer than about 0.014 to the line of their neighbours count as
// lying on it.
constexpr double kCollinearSq = 0.0002;
constexpr double kStraightInPlan = 0.01;
constexpr int kPlaneArcSteps = 145;
// Bounds the shrinking of a handle, so a limit that is never met cannot loop for ever.
constexpr int kMostShrinks = 1000;

struct V3 {
    double x = 0, y = 0, z = 0;
};

V3 at(const FieldPoint* p)
{
    return {p->x, p->y, p->z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator*(double s, V3 a)
{
    return {s * a.x, s * a.y, s * a.z};
}
double dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length_of(V3 a)
{
    const double s = dot(a, a);
    return s > 0 ? std::sqrt(s) : 0.0;
}

// Squared 3-D distance of x from the line through a and b; from a itself when a and b coincide.
double squared_offset(V3 x, V3 a, V3 b)
{
    // Takes the part of w along the line away and measures what is left. The negated test also
    // sends a NaN length to the branch without a division.
    const V3 w = x - a, v = b - a;
    const double vv = dot(v, v);
    if (!(vv > 0)) return dot(w, w);
    const V3 r = w - (dot(v, w) / vv) * v;
    return dot(r, r);
}

void set_at(FieldPoint* p, V3 v)
{
    p->x = v.x, p->y = v.y, p->z = v.z;
}

// The caller owns the point and releases it with acad_free; null when none could be allocated. The
// mark decides later whether the point may be dropped from its list.
FieldPoint* new_marked_point(V3 v, short mark)
{
    FieldPoint* p = new_field_point();
    if (!p) return nullptr;
    set_at(p, v);
    p->extra = mark;
    return p;
}

double slope(const FieldPoint* a, const FieldPoint* b)
{
    const double dx = a->x - b->x;
    return dx == 0 ? kSteepSlope : (a->y - b->y) / dx;
}

double plan_sq(double ax, double ay, double bx, double by)
{
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

// Reversed from the usual comparison: 1 when a is the smaller. side_of_chord builds its sign on
// this.
int sign_of_compare(double a, double b)
{
    return a < b ? 1 : (a == b ? 0 : -1);
}

// The centre search along the chord's perpendicular bisector; false when it ran out of steps.
bool search_centre(const FieldPoint* a, const FieldPoint* b, const FieldPoint* c, double centre[2], bool* major)
{
    // The bisector is y = k x + q through the chord's midpoint, and candidates for the centre are
    // the midpoint plus t times (dx, dy). Stepping along y on a steep bisector and along x on a
    // flat one avoids dividing by a tiny k.
    const double mx = (a->x + c->x) / 2, my = (a->y + c->y) / 2;
    const double mac = slope(a, c);
    const double k = mac == 0 ? kSteepSlope : -1 / mac;
    const double q = my - k * mx;
    double dx, dy;
    if (k >= kSteepBisector || k <= -kSteepBisector) {
        const double Y = kSearchReach * my;
        dx = (Y - q) / k - mx, dy = Y - my;
    } else {
        const double X = kSearchReach * mx;
        dx = X - mx, dy = k * X + q - my;
    }
    *major = plan_sq(mx, my, a->x, a->y) <= plan_sq(mx, my, b->x, b->y);
    double t = kFirstStep;
    // The centre lies on b's side of the chord for a major arc and on the other side for a minor
    // one, so t gets the sign that moves that way.
    const bool approaches = plan_sq(mx + t * dx, my + t * dy, b->x, b->y) < plan_sq(mx, my, b->x, b->y);
    if (approaches ? !*major : *major) t = -t;
    int counter = kSearchSteps;
    double tooNear = 0, tooFar = 0;
    bool haveNear = false, haveFar = false;
    for (;;) {
        centre[0] = mx + t * dx, centre[1] = my + t * dy;
        const double d0 = plan_sq(centre[0], centre[1], a->x, a->y);
        const double d1 = plan_sq(centre[0], centre[1], b->x, b->y);
        if (std::fabs(d0 - d1) <= kSameSlope || counter <= 0) break;
        // A candidate this far out ends the search on the next pass with a negative counter, which
        // is reported as failure even if the distances then agree.
        if (d0 > kNoValue || d1 > kNoValue) counter = 0;
        --counter;
        // Equal distances to a and b mark the centre. On a major arc b starts out farther than a,
        // so a being farther means the step overshot; on a minor arc the test is the other way
        // round.
        if ((d0 > d1 && *major) || (d0 <= d1 && !*major)) {
            tooFar = t, haveFar = true;
            // Until both bounds are known the step halves after an overshoot or doubles after a
            // short one; from then on it is the middle of the two bounds.
            t = haveNear ? (t + tooNear) / 2 : t / 2;
        } else {
            tooNear = t, haveNear = true;
            t = haveFar ? (t + tooFar) / 2 : 2 * t;
        }
    }
    // Agreement reached only when the counter is already used up counts as failure, and getBulge
    // then takes the ARC command.
    return counter >= 1;
}

double finite_or_zero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

bool same_name(const ads_name a, const ads_name b)
{
    return a[0] == b[0] && a[1] == b[1];
}

// Radius and centre (groups 40 and 10) of an entity; false when either is missing.
bool read_circle(const ads_name e, double* radius, double centre[2])
{
    resbuf* data = acdbEntGet(e);
    bool haveR = false, haveC = false;
    for (const resbuf* rb = data; rb; rb = rb->rbnext) {
        if (rb->restype == 40) *radius = rb->resval.rreal, haveR = true;
        if (rb->restype == 10) centre[0] = rb->resval.rpoint[0], centre[1] = rb->resval.rpoint[1], haveC = true;
    }
    // The list from acdbEntGet belongs to the caller, so it is released whether or not both groups
    // were found.
    acutRelRb(data);
    return haveR && haveC;
}

// ---- Bezier control points ----

// Handle at p + sign * h * t, shrunk by 0.9 until within limit of the line a-b.
V3 handle(V3 p, V3 t, double h, double sign, V3 a, V3 b, double limit)
{
    V3 c = p + (sign * h) * t;
    // The point p is an end of the line a-b, so a shorter handle always comes closer to that line
    // and its direction is kept.
    for (int i = 0; i < kMostShrinks && squared_offset(c, a, b) > limit; ++i) {
        h *= 0.9;
        c = p + (sign * h) * t;
    }
    return c;
}

// ---- straightness ----

struct LineSums {
    // The extremes start at 0, which is right only because straightness measures everything from
    // the first point, so 0 is one of the values.
    int n = 0;
    double su = 0, sw = 0, suu = 0, sww = 0, suw = 0, minU = 0, maxU = 0;
};

LineSums accumulate_line_sums(const std::vector<double>& u, const std::vector<double>& w)
{
    LineSums s;
    s.n = static_cast<int>(u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        s.su += u[i], s.sw += w[i], s.suu += u[i] * u[i], s.sww += w[i] * w[i], s.suw += u[i] * w[i];
        s.minU = std::fmin(s.minU, u[i]), s.maxU = std::fmax(s.maxU, u[i]);
    }
    return s;
}

// RMS of the perpendicular distances of the points from the line w = alpha + beta u.
double rms_line_offset(const std::vector<double>& u, const std::vector<double>& w, double alpha, double beta)
{
    if (u.empty()) return 0.0;
    double sum = 0;
    for (size_t i = 0; i < u.size(); ++i) {
        const double d = (w[i] - alpha - beta * u[i]);
        // A vertical offset d from a line of slope beta is a perpendicular one of d / sqrt(1 +
        // beta * beta).
        sum += d * d / (1 + beta * beta);
    }
    return std::sqrt(sum / static_cast<double>(u.size()));
}

// ---- the arc in a steep plane ----

struct PlaneFrame {
    // Three unit vectors at right angles: u from the first point to the last, n the plane's
    // normal, v completing them. Distances and angles are therefore the same in the frame as in
    // space.
    V3 u, v, n;
};

V3 to_frame(const PlaneFrame& f, V3 p)
{
    // No origin is subtracted, so z is the plane's constant distance from the origin. It is the
    // same for the three points and has to be kept, because from_frame needs it to get back to the
    // plane.
    return {dot(f.u, p), dot(f.v, p), dot(f.n, p)};
}

V3 from_frame(const PlaneFrame& f, V3 p)
{
    return p.x * f.u + p.y * f.v + p.z * f.n;
}

bool plane_frame(V3 p0, V3 p1, V3 p2, PlaneFrame* f)
{
    V3 n = cross(p0 - p1, p2 - p1);
    const double nl = length_of(n), ul = length_of(p2 - p0);
    // The cross product vanishes for points on one line, which fix no plane; both lengths are also
    // divisors below.
    if (nl < kShortest || !(ul > 0)) return false;
    f->n = (1 / nl) * n;
    f->u = (1 / ul) * (p2 - p0);
    f->v = cross(f->n, f->u);
    return true;
}

void release_points(FieldPoint* head)
{
    while (head) {
        FieldPoint* next = head->next;
        acad_free(head);
        head = next;
    }
}

// The bulged segment from a to its successor as points (mark 2) every 1/145 of the arc.
void flatten_segment(FieldPoint* a)
{
    FieldPoint* b = a->next;
    const double pa[3] = {a->x, a->y, a->z}, pb[3] = {b->x, b->y, b->z};
    std::vector<ArcSample> samples;
    // Without samples the segment stays as it was, bulge included.
    if (!arc_samples_by_bulge(pa, pb, a->bulge, kPlaneArcSteps, 0, &samples)) return;
    a->bulge = 0;
    FieldPoint* last = a;
    for (const ArcSample& s : samples) {
        FieldPoint* n = new_marked_point({s.p[0], s.p[1], s.p[2]}, kGeneratedMark);
        if (!n) break;
        last->next = n;
        last = n;
    }
    // Runs after a failed allocation too, so the list stays whole with the points made so far.
    last->next = b;
    drop_collinear_points(a, kCollinearSq);
}

bool in_box(const FieldPoint* a, const FieldPoint* b, const FieldPoint* p)
{
    // Both orders of the corners are tested and the borders count, so the box holds its own end
    // points.
    const bool x = (a->x <= p->x && p->x <= b->x) || (b->x <= p->x && p->x <= a->x);
    const bool y = (a->y <= p->y && p->y <= b->y) || (b->y <= p->y && p->y <= a->y);
    return x && y;
}

// Links mid back between the first pair of nodes whose box holds it, else between the pair it
// lies nearest to (the detour through it is shortest).
void put_back_middle(FieldPoint* head, FieldPoint* mid)
{
    // The middle point must not be in the list at this time, since its next pointer is
    // overwritten.
    FieldPoint* best = nullptr;
    double bestDetour = 0;
    for (FieldPoint* a = head; a && a->next; a = a->next) {
        if (in_box(a, a->next, mid)) {
            best = a;
            break;
        }
        const double detour = point_distance3d(a, mid) + point_distance3d(mid, a->next) - point_distance3d(a, a->next);
        if (!best || detour < bestDetour) best = a, bestDetour = detour;
    }
    if (!best) return;
    mid->next = best->next;
    best->next = mid;
}

}  // namespace

// ---- shared with the linework ----

bool arc_samples_about(const double centre[2], double radius, int dir, const double a[3], const double b[3], int count,
                       int includeStart, std::vector<ArcSample>* out)
{
    // Nothing is appended when the answer is false, so a caller may fall back to straight segments
    // with the same list.
    if (!(radius > 0) || !std::isfinite(radius) || count < 1) return false;
    const double startAng = polarAngle(centre, a);
    double span = polarAngle(centre, b) - startAng;
    // Direction -1 runs counter-clockwise and needs a span that is not negative; otherwise the
    // span must not be positive. A difference of -340 degrees with direction -1 becomes 20.
    if (dir == -1) {
        if (span < 0) span += kGeomTwoPi;
    } else {
        if (span > 0) span -= kGeomTwoPi;
    }
    // The end b is never written and is left to the caller. A count of 15 gives the fractions 1/15
    // to 14/15, and 0 as well with includeStart; the elevation runs evenly from a to b.
    for (int k = includeStart ? 0 : 1; k < count; ++k) {
        const double f = static_cast<double>(k) / count;
        const double angle = startAng + f * span;
        out->push_back({{centre[0] + radius * std::cos(angle), centre[1] + radius * std::sin(angle),
                         a[2] + f * (b[2] - a[2])}});
    }
    return true;
}

bool arc_samples_by_bulge(const double a[3], const double b[3], double bulge, int count, int includeStart,
                          std::vector<ArcSample>* out)
{
    double centre[3] = {0, 0, 0}, startAng = 0, endAng = 0, radius = 0;
    int dir = -1;
    if (!(bulge != 0) || !std::isfinite(bulge)) return false;
    arcFromBulge(a, b, bulge, centre, &startAng, &endAng, &radius, &dir);
    return arc_samples_about(centre, radius, dir, a, b, count, includeStart, out);
}

VertexNode* fill_chain_tail(VertexNode* chain, const double p[3], double bulge, double station, const double seed[3])
{
    // The chain ends in an empty vertex with keep 0. That one is filled and a fresh empty one
    // linked behind it, so any vertex of the chain will do as the starting point of the walk.
    VertexNode* t = chain;
    while (t && t->next) t = t->next;
    if (!t) return nullptr;
    // Allocated before anything is written, so a failure leaves the chain as it was.
    VertexNode* tail = newVertex(seed);
    if (!tail) return nullptr;
    tail->keep = 0;
    t->x = p[0], t->y = p[1], t->z = p[2], t->bulge = bulge, t->station = station, t->keep = 1;
    t->next = tail;
    return t;
}

int side_of_chord(double x0, double y0, double x2, double y2, double x1, double y1)
{
    // Answers 1 when the third point lies right of the chord seen from its start, -1 when left, 0
    // when on it. This is the sign of the bulge: a middle point on the right means a
    // counter-clockwise arc.
    if (x2 != x0 && y2 != y0) {
        const double m = (y2 - y0) / (x2 - x0);
        const int s = x0 < x2 ? 1 : -1;
        return s * sign_of_compare(y1 - m * x1, y0 - m * x0);
    }
    if (x2 != x0) return (x2 > x0 ? 1 : -1) * sign_of_compare(y1, y0);
    return (y0 < y2 ? 1 : -1) * sign_of_compare(x0, x1);
}

double plan_distance(const FieldPoint* a, const FieldPoint* b)
{
    const double s = plan_sq(a->x, a->y, b->x, b->y);
    return s > 0 ? std::sqrt(s) : 0.0;
}

double point_distance3d(const FieldPoint* a, const FieldPoint* b)
{
    return length_of(at(b) - at(a));
}

FieldPoint* copy_field_point(const FieldPoint* p)
{
    if (!p) return nullptr;
    FieldPoint* c = new_field_point();
    if (!c) return nullptr;
    std::memcpy(c, p, sizeof(FieldPoint));
    // The block copy also took the link into the source's list; the copy has to stand alone.
    c->next = nullptr;
    return c;
}

double getBulge(FieldPoint* a, FieldPoint* b, FieldPoint* c)
{
    if (!a || !b || !c || a == b || b == c || a == c) {
        acutPrintf("\nERROR: 'getBulge' received bad arguments.");
        return 0.0;
    }
    // Nearly equal slopes from a mean the three points are in line, where the centre would run off
    // to infinity. Two vertical segments both have the slope kSteepSlope and are caught here too.
    if (std::fabs(slope(a, b) - slope(a, c)) < kSameSlope) return 0.0;
    const int s = side_of_chord(a->x, a->y, c->x, c->y, b->x, b->y);
    if (s == 0) return 0.0;
    // Coincident ends make no arc; tested before the search so that no command is issued for them.
    const double chord = plan_distance(a, c);
    if (chord < kShortest) return 0.0;
    double centre[2];
    bool major = false;
    if (!search_centre(a, b, c, centre, &major)) return bulge_by_arc_command(a, b, c);
    const double mx = (a->x + c->x) / 2, my = (a->y + c->y) / 2;
    const double r = std::sqrt(plan_sq(centre[0], centre[1], a->x, a->y));
    const double h = std::sqrt(plan_sq(centre[0], centre[1], mx, my));
    // The height of the arc over its chord: the centre adds to it when it lies on b's side. For
    // (0,10), (5,12), (10,10) the radius is 7.25 and the centre 5.25 below the chord, so the
    // height is 2 and the bulge 2 * -1 * 2 / 10 = -0.4.
    const double sagitta = major ? r + h : r - h;
    return finite_or_zero(2 * s * sagitta / chord);
}

double bulge_by_arc_command(FieldPoint* a, FieldPoint* b, FieldPoint* c)
{
    const int s = side_of_chord(a->x, a->y, c->x, c->y, b->x, b->y);
    if (s == 0) return 0.0;
    ads_name before = {0, 0}, made = {0, 0};
    // Remembered before the command, because an unchanged last entity is how a command that drew
    // nothing is recognised.
    acdbEntLast(before);
    const double pa[3] = {a->x, a->y, 0}, pb[3] = {b->x, b->y, 0}, pc[3] = {c->x, c->y, 0};
    acedCommand(RTSTR, "_.ARC", RT3DPOINT, pa, RT3DPOINT, pb, RT3DPOINT, pc, 0);
    if (acdbEntLast(made) != RTNORM || same_name(before, made)) return 0.0;
    double r = 0, centre[2] = {0, 0};
    double bulge = 0;
    const double chord = plan_distance(a, c);
    if (read_circle(made, &r, centre) && chord >= kShortest) {
        const double mx = (a->x + c->x) / 2, my = (a->y + c->y) / 2;
        const double h = std::sqrt(plan_sq(centre[0], centre[1], mx, my));
        const bool major = plan_sq(b->x, b->y, mx, my) > plan_sq(a->x, a->y, mx, my);
        bulge = finite_or_zero(2 * s * (major ? r + h : r - h) / chord);
    }
    // The arc only served to be measured, so it leaves the drawing even when its circle could not
    // be read.
    erase_entity(made);
    return bulge;
}

void bezier_field_points(FieldPoint* head)
{
    int count = 0;
    // Marking the given points first is what protects them: the last two steps drop points by
    // their mark. The head is one of them, so the caller's pointer to the list stays valid. With
    // fewer than three points only the marks change.
    for (FieldPoint* p = head; p; p = p->next) p->extra = kSurveyedMark, ++count;
    if (count < 3) {
        acutPrintf("\nBezier curving requires at least 3 points.");
        return;
    }
    bezier_control_points(head, kSmoothing);
    bezier_evaluate(head, kBezierStep);
    head = drop_control_points(head);
    drop_collinear_points(head, kCollinearSq);
}

void bezier_control_points(FieldPoint* head, double s)
{
    std::vector<FieldPoint*> v;
    for (FieldPoint* p = head; p; p = p->next) v.push_back(p);
    const size_t n = v.size();
    if (n < 2 || !(s > 0)) return;
    double sum = 0;
    for (size_t i = 0; i + 1 < n; ++i) sum += point_distance3d(v[i], v[i + 1]);
    // Divides by the number of points, not of segments: three points 10 apart give 20 / 3, about
    // 6.67.
    double L = sum / static_cast<double>(n);
    if (L == 0) L = 1;
    const V3 first = at(v.front()), last = at(v.back());
    // On a closed run the first and last points share one place, so the neighbours of each wrap
    // round past its twin: v[1] after the last, v[n - 2] before the first.
    const bool closed = std::fabs(first.x - last.x) < kShortest && std::fabs(first.y - last.y) < kShortest &&
                        std::fabs(first.z - last.z) < kShortest;
    const double k = (10 - s) * 1.27;
    // A squared distance for squared_offset. With a smoothing of 2.7, k is 9.271 and the limit
    // about 1.02 * L * L + 0.1, so handles may stray from their segment by roughly the mean length
    // L.
    const double limit = k * k * k * L * L / 777.7 + 0.1;

    std::vector<V3> forward(n), backward(n);
    for (size_t i = 0; i < n; ++i) {
        const V3 p = at(v[i]);
        const V3 next = at(i + 1 < n ? v[i + 1] : (closed ? v[1] : v[i]));
        const V3 prev = at(i > 0 ? v[i - 1] : (closed ? v[n - 2] : v[i]));
        const double tl = length_of(next - prev);
        // The tangent at a point is parallel to the line between its neighbours; when these
        // coincide it is zero and the handles fall on the point itself.
        const V3 t = tl > 0 ? (1 / tl) * (next - prev) : V3{};
        // A handle starts as the segment's length divided by s, so a segment of 27 with 2.7 gives
        // 10. An open end has no tangent, and its handle is the end point itself.
        if (i + 1 < n)
            forward[i] = (!closed && i == 0) ? p : handle(p, t, length_of(next - p) / s, 1.0, p, next, limit);
        if (i > 0)
            backward[i] = (!closed && i + 1 == n) ? p : handle(p, t, length_of(p - prev) / s, -1.0, prev, p, limit);
        if ((i + 1) % 100 == 0) acutPrintf(".");
    }
    std::vector<FieldPoint*> handles;
    // All handles are made before any is linked, so a failed allocation leaves the list as it was.
    for (size_t i = 0; i + 1 < n; ++i) {
        handles.push_back(new_marked_point(forward[i], kControlMark));
        handles.push_back(new_marked_point(backward[i + 1], kControlMark));
        if (!handles[handles.size() - 1] || !handles[handles.size() - 2]) {
            for (FieldPoint* h : handles) acad_free(h);
            return;
        }
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        // Each segment becomes point, forward handle, backward handle of the next point, next
        // point: the groups of four that bezier_evaluate walks.
        v[i]->next = handles[2 * i];
        handles[2 * i]->next = handles[2 * i + 1];
        handles[2 * i + 1]->next = v[i + 1];
    }
}

void bezier_evaluate(FieldPoint* head, double step)
{
    // A step of zero or less would never bring t to 1.
    if (!(step > 0)) return;
    int groups = 0;
    // Neighbouring groups share a point, the end of one being the start of the next. The list must
    // therefore follow the pattern of point, handle, handle, point from its head on.
    for (FieldPoint* p0 = head; p0 && p0->next && p0->next->next && p0->next->next->next;) {
        FieldPoint* k1 = p0->next;
        FieldPoint* k2 = k1->next;
        FieldPoint* p3 = k2->next;
        // A segment that carries a bulge is not evaluated; its handles stay in the list until
        // drop_control_points removes them.
        if (p0->bulge == 0) {
            const V3 a = at(p0), b = at(k1), c = at(k2), d = at(p3);
            FieldPoint* last = p0;
            for (double t = step; t < 1; t += step) {
                const double u = 1 - t;
                FieldPoint* n =
                    new_marked_point((u * u * u) * a + (3 * t * u * u) * b + (3 * t * t * u) * c + (t * t * t) * d,
                                     kGeneratedMark);
                if (!n) break;
                last->next = n;
                last = n;
            }
            // The new points replace the two handles, which can be freed now that nothing links to
            // them. This also closes the list when an allocation ended the loop early.
            last->next = p3;
            acad_free(k1);
            acad_free(k2);
        }
        p0 = p3;
        if (++groups % 100 == 0) acutPrintf(".");
    }
}

FieldPoint* drop_control_points(FieldPoint* head)
{
    // Leading handles change the head, which is why the new one is returned.
    while (head && head->extra == kControlMark) {
        FieldPoint* next = head->next;
        acad_free(head);
        head = next;
    }
    for (FieldPoint* p = head; p && p->next;) {
        FieldPoint* n = p->next;
        if (n->extra == kControlMark) {
            p->next = n->next;
            acad_free(n);
        } else {
            p = n;
        }
    }
    return head;
}

void drop_collinear_points(FieldPoint* head, double tolSq)
{
    // A removal changes the neighbours of the points left, so the passes repeat until one removes
    // nothing. The first and last points are never candidates.
    for (bool removed = true; removed;) {
        removed = false;
        for (FieldPoint* a = head; a && a->next && a->next->next;) {
            FieldPoint* b = a->next;
            FieldPoint* c = b->next;
            if (b->extra != kSurveyedMark && squared_offset(at(b), at(a), at(c)) < tolSq) {
                a->next = c;
                acad_free(b);
                removed = true;
                // Going on from c keeps the point after a removed one from being judged in the
                // same pass, so a gentle curve is thinned step by step instead of being swallowed
                // at once.
                a = c;
            } else {
                a = b;
            }
        }
    }
}

double straightness(const double x[], const double y[], int n)
{
    if (!x || !y || n < 1) return kNoValue;
    std::vector<double> u(n), w(n);
    // Measured from the first point, which keeps the sums small for large coordinates and gives
    // the extremes their 0.
    for (int i = 0; i < n; ++i) u[i] = x[i] - x[0], w[i] = y[i] - y[0];
    LineSums s = accumulate_line_sums(u, w);
    double suu = n * s.suu - s.su * s.su, sww = n * s.sww - s.sw * s.sw;
    // No spread in either direction means all points share one place, and no line can be fitted.
    if (std::fabs(suu) < kShortest && std::fabs(sww) < kShortest) return kNoValue;
    if (std::fabs(suu) < std::fabs(sww)) {
        // A quarter turn (x' = -y, y' = x) so that the fit runs along the longer spread.
        for (int i = 0; i < n; ++i) {
            const double t = u[i];
            u[i] = -w[i], w[i] = t;
        }
        s = accumulate_line_sums(u, w);
        suu = n * s.suu - s.su * s.su;
    }
    const double beta = (n * s.suw - s.su * s.sw) / suu;
    double alpha = (s.sw - beta * s.su) / n;
    if (std::fabs(alpha) < kShortest) alpha = 0;
    const double fitted = (s.maxU - s.minU) * std::sqrt(1 + beta * beta);
    if (!(fitted > 0)) return kNoValue;
    // The offset relative to the fitted length, so the answer does not depend on the drawing's
    // units.
    return rms_line_offset(u, w, alpha, beta) / fitted;
}

void two_point_curve(const double before[3], FieldPoint* a, FieldPoint* b, const double after[3])
{
    if (!before || !a || !b || !after || a->next != b) return;
    // Both directions point into the curve: at a onward from the point before, at b back from the
    // point after.
    double t1[2] = {a->x - before[0], a->y - before[1]}, t2[2] = {b->x - after[0], b->y - after[1]};
    const double l1 = std::hypot(t1[0], t1[1]), l2 = std::hypot(t2[0], t2[1]);
    // A third of the chord is the handle length when the normals do not meet, as with parallel
    // tangents.
    double L = plan_distance(a, b) / 3;
    // Without a direction at either end, or with the ends together, the segment stays straight.
    if (!(l1 > kShortest) || !(l2 > kShortest) || !(L > 0)) return;
    t1[0] /= l1, t1[1] /= l1, t2[0] /= l2, t2[1] /= l2;
    const double pa[3] = {a->x, a->y, a->z}, pb[3] = {b->x, b->y, b->z};
    Line2 normalA, normalB;
    normalA.SetPointDirection(pa, t1);
    normalA.SetPerpendicular(pa);
    normalB.SetPointDirection(pb, t2);
    normalB.SetPerpendicular(pb);
    double meet[3];
    // The normals at both ends meet at the centre of the arc that fits the tangents. The handle is
    // a third of that arc: for a radius of 10 and 90 degrees, 15.71 / 3 or about 5.24.
    if (normalA.Intersect(normalB, meet)) {
        const double r = (dist2d(pa, meet) + dist2d(pb, meet)) / 2;
        double angle = angleAtVertex(pa, meet, pb);
        if (angle > 180) angle = 360 - angle;
        const double arcL = angle * kGeomPi / 180 * r / 3;
        if (std::isfinite(arcL) && arcL > 0) L = arcL;
    }
    FieldPoint* c1 = new_marked_point({a->x + L * t1[0], a->y + L * t1[1], a->z}, kControlMark);
    FieldPoint* c2 = new_marked_point({b->x + L * t2[0], b->y + L * t2[1], b->z}, kControlMark);
    if (!c1 || !c2) {
        acad_free(c1);
        acad_free(c2);
        return;
    }
    // The list is cut after b, because the steps below walk to the end of whatever they are given;
    // what followed is linked back at the end.
    FieldPoint* rest = b->next;
    b->next = nullptr;
    a->next = c1, c1->next = c2, c2->next = b;
    bezier_evaluate(a, kBezierStep);
    drop_control_points(a);
    drop_collinear_points(a, kCollinearSq);
    b->next = rest;
}

int plane_arc_vertices(VertexNode* chain, FieldPoint* p0, FieldPoint* p1, FieldPoint* p2, const double seed[3],
                       double bulge, double station, int fromStart)
{
    if (!chain || !p0 || !p1 || !p2) return 0;
    const double xs[3] = {p0->x, p1->x, p2->x}, ys[3] = {p0->y, p1->y, p2->y};
    // Only points nearly in line in plan need the steep plane. Over a length of 10, a middle point
    // 0.2 off gives about 0.0094 and passes, 1 off gives about 0.047 and returns 0, which leaves
    // the arc to the caller.
    if (!(straightness(xs, ys, 3) <= kStraightInPlan)) return 0;
    PlaneFrame f;
    if (!plane_frame(at(p0), at(p1), at(p2), &f)) return 0;
    FieldPoint* q0 = new_marked_point(to_frame(f, at(p0)), kSurveyedMark);
    FieldPoint* q1 = new_marked_point(to_frame(f, at(p1)), kSurveyedMark);
    FieldPoint* q2 = new_marked_point(to_frame(f, at(p2)), kSurveyedMark);
    if (!q0 || !q1 || !q2) {
        acad_free(q0), acad_free(q1), acad_free(q2);
        return 0;
    }
    q0->next = q1, q1->next = q2;
    q0->bulge = getBulge(q0, q1, q2);
    if (q0->bulge != 0) {
        // The middle point is taken out so that the arc runs in one piece from end to end. It must
        // come back afterwards: the surveyed point has to be a vertex, and the loop below
        // recognises it to know when the second half begins.
        q0->next = q2;
        flatten_segment(q0);
        put_back_middle(q0, q1);
    }
    bool passedMiddle = false;
    for (FieldPoint* q = q0; q; q = q->next) {
        const V3 p = from_frame(f, at(q));
        const double xyz[3] = {p.x, p.y, p.z};
        if (fromStart == 1 || passedMiddle) fill_chain_tail(chain, xyz, bulge, station, seed);
        // Set after the write, so without fromStart the middle point itself is not repeated, only
        // what follows it.
        if (q == q1) passedMiddle = true;
    }
    release_points(q0);
    return 1;
}

void best_fit_arc(VertexNode* first, int flatten)
{
    std::vector<std::array<double, 3>> pts;
    // Every vertex counts as a point of the curve, so the chain's empty tail has to be detached
    // before the call, as best_fit_run does.
    for (VertexNode* n = first; n; n = n->next) pts.push_back({n->x, n->y, n->z});
    if (pts.size() < 3) return;
    double centre[3] = {0, 0, 0};
    if (pts.size() == 3) {
        if (!triangleCircumcenter(pts[0].data(), pts[1].data(), pts[2].data(), centre)) return;
    } else {
        const auto* raw = reinterpret_cast<const double(*)[3]>(pts.data());
        // Both ways to a centre return before anything is changed, so without a circle the
        // vertices stay as they are.
        if (!(fit_circle(raw, static_cast<int>(pts.size()), centre) > 0)) return;
    }
    VertexNode* second = first->next;
    VertexNode* third = second->next;
    const double f[2] = {first->x, first->y}, s2[2] = {second->x, second->y}, s3[2] = {third->x, third->y};
    // The side the curve bends to is read from the second and third vertices, so it has to be
    // found before the loop below frees them.
    const double side = side_of_line(f, s3, s2);
    VertexNode* last = first;
    while (last->next) last = last->next;
    for (VertexNode* n = first->next; n != last;) {
        VertexNode* next = n->next;
        std::free(n);
        n = next;
    }
    first->next = last;
    const double l[2] = {last->x, last->y};
    // The first and last vertices keep their places; only the centre comes from the fit, and the
    // side chooses the direction and sign of the bulge.
    const double bulge = side >= 0 ? -bulgeFromCenter(f, l, centre) : bulgeFromCenter(l, f, centre);
    first->bulge = finite_or_zero(bulge);
    if (flatten != 1) return;
    flattenArcs(first, getRemoveArcsTol());
    // Vertices added by the flattening must count as written ones, like those fill_chain_tail
    // fills.
    for (VertexNode* n = first; n; n = n->next) n->keep = 1;
}
