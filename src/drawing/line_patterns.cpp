// Special line patterns through entity data lists and host commands.
#include "drawing/line_patterns.h"
#include "drawing/tags.h"
#include "engine/settings.h"
#include "util/db_helpers.h"
#include "util/progress.h"
#include "util/unit_text.h"

#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The kind decides more than the shape. Wall steps by the symbol size and fits that step to the
// segment, Dash pairs up pattern points and keeps a host command open between them, and the other
// kinds draw a complete symbol at one point.
enum class Kind { Tie, Dash, Ball, Guard, Triangle, Wall, Text };

// The comparison is exact and case-sensitive. Any other label, such as "X", falls through to Text,
// where the label itself is written at the pattern points, so an unknown label still draws
// something.
Kind kind_of(const std::string& l)
{
    if (l == "railroad" || l == "railrd2") return Kind::Tie;
    if (l == "dash") return Kind::Dash;
    if (l == "ball") return Kind::Ball;
    if (l == "guard") return Kind::Guard;
    if (l == "triang") return Kind::Triangle;
    if (l == "wall") return Kind::Wall;
    return Kind::Text;
}

// One segment P -> Q of the chain with its frame.
struct Segment {
    double p[3], q[3];
    double length;
    double u[2], n[2];
    const double* r;  // the end with the larger x (P on equal x)
};

// The length is measured in plan; z is carried along but does not count. A segment of zero length
// keeps the direction (1, 0), which avoids a division by zero.
Segment segment_of(const BasePoint& a, const BasePoint& b)
{
    Segment s{{a.x, a.y, a.z}, {b.x, b.y, b.z}, std::hypot(b.x - a.x, b.y - a.y), {1, 0}, {0, 0}, nullptr};
    if (s.length > 0) s.u[0] = (b.x - a.x) / s.length, s.u[1] = (b.y - a.y) / s.length;
    segment_normal_right(s.p, s.q, &s.n[0], &s.n[1]);
    s.r = b.x > a.x ? s.q : s.p;
    return s;
}

// State that outlives a segment while the chain is walked. draw_line_pattern sets the first six
// fields by position, so their order matters; the rest start from the defaults here.
struct Pattern {
    Kind kind;
    const char* label;
    const char* layer;
    double size;
    double z0;  // elevation of the chain's first vertex
    PointNumberList* tag;
    bool pen = false;      // a dash is open
    ads_name beforeDash = {0, 0};  // the last entity before the open dash began
    bool havePrevious = false;
    double previous[2] = {0, 0};  // the last pattern point
};

// Converts local coordinates at x, measured along the segment and along its right-hand normal,
// into drawing coordinates. Negative values go backwards or to the left.
void at(const double x[2], const Segment& s, double alongU, double alongN, double out[2])
{
    out[0] = x[0] + alongU * s.u[0] + alongN * s.n[0];
    out[1] = x[1] + alongU * s.u[1] + alongN * s.n[1];
}

void line_by(Pattern& pt, const Segment& s, const double x[2], double u1, double n1, double u2, double n2)
{
    double a[2], b[2];
    at(x, s, u1, n1, a);
    at(x, s, u2, n2, b);
    make_pattern_line(pt.layer, a, b, pt.tag);
}

// Runs a host command and tags what it made.
template <typename... Args>
void command_tagged(PointNumberList* tag, Args... args)
{
    ads_name before;
    // The marker must be taken before the command runs, because tag_made finds the new entities by
    // comparing with it.
    last_entity_or_null(before);
    acedCommand(args..., 0);
    tag_made(before, tag);
}

// a and b are the ends of one axis and c fixes the half-length of the other, in the order the
// ELLIPSE prompts expect.
void ellipse(Pattern& pt, const double a[2], const double b[2], const double c[2])
{
    ads_point A = {a[0], a[1], pt.z0}, B = {b[0], b[1], pt.z0}, C = {c[0], c[1], pt.z0};
    command_tagged(pt.tag, RTSTR, "_.ELLIPSE", RT3DPOINT, A, RT3DPOINT, B, RT3DPOINT, C);
}

// The empty answer ends the PLINE that dash_point left waiting. The polyline exists only after
// that, so width and tags come second; a PLINE that made no entity is passed over, with the pen
// already marked closed.
void end_dash(Pattern& pt)
{
    acedCommand(RTSTR, "", 0);
    pt.pen = false;
    ads_name dash;
    if (!entity_made_since(pt.beforeDash, dash)) return;
    acedCommand(RTSTR, "_.PEDIT", RTENAME, dash, RTSTR, "_Width", RTREAL, pt.size / 2, RTSTR, "_X", 0);
    tag_entity(dash, CRDName, pt.tag, nullptr);
}

// Pattern points alternate between opening and closing a dash: with a spacing of 5 the dashes run
// from 5 to 10, 15 to 20 and so on. PLINE stays active in between, so no other command may be
// issued until end_dash has run.
void dash_point(Pattern& pt, const Segment& s, const double x[2], bool firstInSegment)
{
    ads_point X = {x[0], x[1], 0};
    if (!pt.pen) {
        last_entity_or_null(pt.beforeDash);
        acedCommand(RTSTR, "_.PLINE", RT3DPOINT, X, 0);
        pt.pen = true;
        return;
    }
    // An open dash at the first point of a segment began on an earlier one, so the corner is added
    // as a vertex to make the dash follow the chain.
    if (firstInSegment) {
        ads_point P = {s.p[0], s.p[1], pt.z0};
        acedCommand(RT3DPOINT, P, 0);
    }
    acedCommand(RT3DPOINT, X, 0);
    end_dash(pt);
}

void draw_point(Pattern& pt, const Segment& s, const double x[2], bool firstInSegment, bool carried)
{
    const double t = pt.size;
    switch (pt.kind) {
    case Kind::Tie: line_by(pt, s, x, 0, t, 0, -t); break;
    // The two strokes run from an apex beside the line to feet half a size before and after x; the
    // base line closes the triangle.
    case Kind::Triangle:
        line_by(pt, s, x, 0, t, t / 2, 0);
        line_by(pt, s, x, 0, t, -t / 2, 0);
        break;
    // Three sides of a box: the fourth would lie on the base line, which already closes it.
    case Kind::Guard:
        line_by(pt, s, x, t / 2, t, t / 2, 0);
        line_by(pt, s, x, t / 2, t, -t / 2, t);
        line_by(pt, s, x, -t / 2, t, -t / 2, 0);
        break;
    case Kind::Ball: {
        ads_point c = {x[0], x[1], 0};
        // The inside diameter is 0.001 and the outside diameter t, giving a practically filled
        // dot. The empty answer ends the repeated prompt for centres.
        command_tagged(pt.tag, RTSTR, "_.DONUT", RTREAL, 0.001, RTREAL, t, RT3DPOINT, c, RTSTR, "");
        break;
    }
    case Kind::Text: {
        ads_point ins = {x[0], x[1], 0}, rot = {s.r[0], s.r[1], 0};
        ads_name before;
        last_entity_or_null(before);
        if (draw_text_common(pt.label, t, ins, rot, "_MC", 0)) tag_made(before, pt.tag);
        break;
    }
    case Kind::Dash: dash_point(pt, s, x, firstInSegment); break;
    case Kind::Wall: {
        double a[2], b[2], c[2];
        // The ellipse spans a corner here, so it follows the chord from the previous point instead
        // of the segment. For points (0,0) and (6,8) the centre is (3,4) and the long half-axis 5.
        if (firstInSegment && carried && pt.havePrevious) {
            double m[2] = {(pt.previous[0] + x[0]) / 2, (pt.previous[1] + x[1]) / 2};
            double d[2] = {x[0] - pt.previous[0], x[1] - pt.previous[1]}, n[2];
            unit_normal_right(d, n);
            a[0] = m[0] + t / 5 * n[0], a[1] = m[1] + t / 5 * n[1];
            b[0] = m[0] - t / 5 * n[0], b[1] = m[1] - t / 5 * n[1];
            c[0] = x[0], c[1] = x[1];
        } else {
            // The ellipse lies behind x and ends on it. With t = 10 its centre is 5 back, its
            // cross axis reaches 2 to either side and its far end is 10 back.
            at(x, s, -t / 2, t / 5, a);
            at(x, s, -t / 2, -t / 5, b);
            at(x, s, -t, 0, c);
        }
        ellipse(pt, a, b, c);
        break;
    }
    }
    pt.havePrevious = true;
    pt.previous[0] = x[0], pt.previous[1] = x[1];
}

bool broken()
{
    if (!user_break()) return false;
    acutPrintf("\nFunction cancelled at user request.");
    return true;
}

// The last wall ellipse from the last pattern point to the chain's end.
void closing_ellipse(Pattern& pt, const BaseChain& chain)
{
    const BasePoint& e = chain.back();
    double x[2] = {pt.havePrevious ? pt.previous[0] : chain[0].x, pt.havePrevious ? pt.previous[1] : chain[0].y};
    double d[2] = {e.x - x[0], e.y - x[1]}, n[2];
    double len = std::hypot(d[0], d[1]);
    // Written as a negation so that a length that is not a number is rejected as well.
    if (!(len > 1e-6)) return;
    unit_normal_right(d, n);
    double m[2] = {(x[0] + e.x) / 2, (x[1] + e.y) / 2};
    // The ellipse is half as wide as it is long: a remainder of 4 gives a centre 2 along and axis
    // ends 1 to either side.
    double a[2] = {m[0] + len / 4 * n[0], m[1] + len / 4 * n[1]}, b[2] = {m[0] - len / 4 * n[0], m[1] - len / 4 * n[1]};
    double c[2] = {e.x, e.y};
    ellipse(pt, a, b, c);
}

}  // namespace

int offset_toward(const ads_name entity, double distance, const double pick[2], const double side[2],
                  PointNumberList* tag, ads_name made)
{
    ads_point p = {pick[0], pick[1], 0}, s = {side[0], side[1], 0};
    ads_name before;
    last_entity_or_null(before);
    // Entity and pick point travel as one list, the form of an entity selection. The empty answer
    // ends OFFSET, which would otherwise ask for another object.
    int rc = acedCommand(RTSTR, "_.OFFSET", RTREAL, distance, RTLB, RTENAME, entity, RTPOINT, p, RTLE, RTPOINT, s,
                         RTSTR, "", 0);
    if (rc == RTNORM && entity_made_since(before, made)) {
        tag_entity(made, CRDName, tag, nullptr);
        return 1;
    }
    acutPrintf("\nError unable to offset polyline");
    return 0;
}

int draw_line_pattern(const BaseChain& chain, double spacing, double size, const char* label, const char* layer,
                      PointNumberList* tag, EntityRecordList* records)
{
    if (records || chain.size() < 2) return RTNORM;
    Pattern pt{kind_of(label), label, layer, size, chain[0].z, tag};
    double step = pt.kind == Kind::Wall ? size : spacing;
    // This guards the loop below: a step of zero would never use up the carried length.
    if (!step_usable(step)) return RTNORM;
    // Length walked since the last pattern point. With step 10 and segments of 25 and 15, points
    // fall at 10 and 20, 5 is carried over, and the next segment gets points at 5 and 15.
    double carried = 0;
    bool stopped = false;
    for (size_t i = 0; i + 1 < chain.size() && !stopped; ++i) {
        const Segment s = segment_of(chain[i], chain[i + 1]);
        if ((stopped = broken())) break;
        if (pt.kind == Kind::Wall) {
            // Rounds to whole ellipses, a fraction of exactly one half going down: length 28 and
            // size 10 give k = 3 and a step of 9.33. Below two ellipses the step stays as it was.
            double ratio = s.length / size;
            long k = long(std::floor(ratio)) + (ratio - std::floor(ratio) > 0.5 ? 1 : 0);
            if (k >= 2) step = s.length / double(k);
        }
        // No pattern point falls on this segment, so dash_point will not see it; its start vertex
        // is added here to keep the open dash on the chain.
        if (carried + s.length < step - 1e-6 && pt.pen) {
            ads_point P = {s.p[0], s.p[1], 0};
            acedCommand(RT3DPOINT, P, 0);
        }
        const bool carriedIn = carried != 0;
        // Must be computed before this segment's length is added to carried.
        double next = step - carried;
        carried += s.length;
        // The tolerance keeps a point that rounding would otherwise push just past the segment's
        // end. The break test is skipped for the first point, as it was made on entering the
        // segment.
        for (bool first = true; carried >= step - 1e-6; first = false) {
            if (!first && (stopped = broken())) break;
            double x[2];
            at(s.p, s, next, 0, x);
            draw_point(pt, s, x, first, carriedIn);
            next += step;
            carried -= step;
        }
    }
    // An open PLINE has to be ended even after a cancel, or the host would stay inside the
    // command. Only a completed run extends the dash to the chain's end.
    if (pt.kind == Kind::Dash && pt.pen) {
        if (!stopped) {
            ads_point e = {chain.back().x, chain.back().y, 0};
            acedCommand(RT3DPOINT, e, 0);
        }
        end_dash(pt);
    }
    const Segment last = segment_of(chain[chain.size() - 2], chain.back());
    if (!stopped && pt.kind == Kind::Wall && carried > 1e-6 && last.length > 1e-6) closing_ellipse(pt, chain);
    return RTNORM;
}

void draw_pattern_figure(const ads_name base, const BaseChain& chain, double spacing, double size, const char* label,
                         const char* layer, PointNumberList* tag, EntityRecordList* records)
{
    const Kind kind = kind_of(label);
    // Tested here as well as in draw_line_pattern, so that an unusable step leaves the base
    // without rails and not erased.
    if (!step_usable(kind == Kind::Wall ? size : spacing)) return;
    if (!std::strcmp(label, "railrd2") || kind == Kind::Dash) {
        // Reads two vertices unchecked, so the chain must hold at least two points for these
        // labels.
        const double p[2] = {chain[0].x, chain[0].y}, q[2] = {chain[1].x, chain[1].y};
        double n[2];
        segment_normal_right(p, q, &n[0], &n[1]);
        const double m[2] = {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2};
        // These points only tell OFFSET which side to use; the rail distance is size / 4.
        const double right[2] = {m[0] + 5.7 * n[0], m[1] + 5.7 * n[1]}, left[2] = {m[0] - 5.7 * n[0], m[1] - 5.7 * n[1]};
        ads_name made;
        offset_toward(base, size / 4, m, right, tag, made);
        // The base is erased only after both offsets, since the second one still needs it as its
        // source.
        if (offset_toward(base, size / 4, m, left, tag, made)) acdbEntDel(base);
    }
    draw_line_pattern(chain, spacing, size, label, layer, tag, records);
    if (kind == Kind::Wall) acdbEntDel(base);
}
