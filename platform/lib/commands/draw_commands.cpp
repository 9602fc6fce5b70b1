// Drawing commands: POINT, LINE, ARC, CIRCLE, PLINE, PEDIT, DONUT, ELLIPSE (OFFSET: modify_commands.cpp).
#include "cadhost/db.h"
#include "cadhost/sysvar.h"
#include "command_internal.h"
#include "geometry2d.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace cadhost::cmd {
namespace {

// ---- simple entities ----

Outcome point_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double p[3];
    // A failed read leaves the answer in place, so missing can name it in its message, or report a
    // cancel when the answers have run out.
    if (!a.point(p)) return missing(a);
    EntityList e("POINT");
    e.point(10, p);
    return e.make() == RTNORM ? Outcome::Done : fail("*Invalid*");
}

Outcome make_line(const double p[3], const double q[3])
{
    EntityList e("LINE");
    e.point(10, p).point(11, q);
    return e.make() == RTNORM ? Outcome::Done : fail("*Invalid*");
}

// Makes a separate LINE entity for each segment as soon as its end point is read, so segments made
// before a bad answer stay in the drawing. Enter or the end of the answers closes the command,
// even after the first point alone.
Outcome line_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double first[3], last[3], p[3];
    if (!a.point(first)) return missing(a);
    for (int i = 0; i < 3; ++i) last[i] = first[i];
    int segments = 0;
    while (!a.at_end() && !a.enter()) {
        // Closing needs two segments, as with one it would only retrace it. Before that, "C" is
        // tried as a point and fails as an invalid answer.
        if (segments >= 2 && a.option("CLOSE", 1)) return make_line(last, first);
        if (!a.point(p)) return missing(a);
        if (make_line(last, p) == Outcome::Failed) return Outcome::Failed;
        ++segments;
        for (int i = 0; i < 3; ++i) last[i] = p[i];
    }
    return Outcome::Done;
}

Outcome make_arc(V2 centre, double radius, double start, double end, double z)
{
    // An ARC runs counter-clockwise from group 50 to group 51. Angles from atan2 may be negative,
    // so they are brought into [0, 2 pi): -pi/2 is stored as 3 pi/2.
    EntityList e("ARC");
    e.point(10, centre.x, centre.y, z).real(40, radius).real(50, normalize_angle(start)).real(51, normalize_angle(end));
    return e.make() == RTNORM ? Outcome::Done : fail("*Invalid*");
}

Outcome arc_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double p[3][3];
    for (auto& q : p)
        if (!a.point(q)) return missing(a);
    V2 s = plan(p[0]), m = plan(p[1]), e = plan(p[2]), c;
    if (!circle_through(s, m, e, c)) return fail("*Invalid*");
    // The turn at the middle point tells the direction of drawing. A clockwise arc has its ends
    // swapped, since the entity can only run counter-clockwise: (1,0), (0,1), (-1,0) gives 0 to
    // pi, and the same points in reverse order give 0 to pi too. The elevation is that of the
    // first point.
    bool ccw = cross(m - s, e - m) > 0;
    double as = angle_of(s - c), ae = angle_of(e - c);
    return make_arc(c, length(s - c), ccw ? as : ae, ccw ? ae : as, p[0][2]);
}

Outcome make_circle(const double centre[3], double radius)
{
    // Written as a negated test so that a NaN radius is refused along with zero and negative ones.
    // Two equal points given to 2P, or as centre and rim, end here with radius 0.
    if (!(radius > 0)) return fail("Value must be positive and nonzero.");
    EntityList e("CIRCLE");
    e.point(10, centre).real(40, radius);
    return e.make() == RTNORM ? Outcome::Done : fail("*Invalid*");
}

Outcome circle_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double p[3][3];
    // The options are tried before the centre point; a word that is not one is not consumed and
    // goes on to the next reader. Both letters are required, so "3" alone does not select 3P.
    if (a.option("3P", 2)) {
        for (auto& q : p)
            if (!a.point(q)) return missing(a);
        V2 c;
        if (!circle_through(plan(p[0]), plan(p[1]), plan(p[2]), c)) return fail("*Invalid*");
        double centre[3] = {c.x, c.y, p[0][2]};
        return make_circle(centre, length(plan(p[0]) - c));
    }
    if (a.option("2P", 2)) {
        if (!a.point(p[0]) || !a.point(p[1])) return missing(a);
        double centre[3] = {(p[0][0] + p[1][0]) / 2, (p[0][1] + p[1][1]) / 2, p[0][2]};
        return make_circle(centre, length(plan(p[1]) - plan(p[0])) / 2);
    }
    if (!a.point(p[0])) return missing(a);
    double r = 0;
    if (a.option("DIAMETER", 1)) {
        if (!a.number(r)) return missing(a);
        return make_circle(p[0], r / 2);
    }
    // A plain number is the radius, while a word such as "5,0" fails as a number because of its
    // comma and is then read as a point on the circle.
    if (a.number(r)) return make_circle(p[0], r);
    if (a.point(p[1])) return make_circle(p[0], length(plan(p[1]) - plan(p[0])));
    return missing(a);
}

// ---- polylines ----

struct Vertex {
    V2 at;
    // These describe the segment that leaves this vertex, not the one that arrives; on the last
    // vertex they matter only when the polyline is closed.
    double startWidth = 0, endWidth = 0, bulge = 0;
};

// Makes a LWPOLYLINE; widths all equal become the constant width (43).
Outcome make_polyline(const std::vector<Vertex>& v, bool closed, double z, bool withCurrent = true,
                      const std::string& layer = "")
{
    // v must not be empty, as v[0] is the reference. Both widths of each vertex are compared with
    // it, so a single taper is enough to leave out group 43.
    bool constant = true;
    for (const Vertex& x : v) constant = constant && x.startWidth == v[0].startWidth && x.endWidth == v[0].startWidth;
    EntityList e("LWPOLYLINE", withCurrent);
    if (!layer.empty()) e.str(8, layer);
    // Bit 1 closes the polyline and bit 128 carries PLINEGEN: a closed one made with PLINEGEN on
    // gets 129.
    e.integer(90, int(v.size())).integer(70, (closed ? 1 : 0) | (sysvar_int("PLINEGEN") ? 128 : 0));
    if (constant) e.real(43, v[0].startWidth);
    if (z != 0) e.real(38, z);
    for (const Vertex& x : v) e.point(10, x.at.x, x.at.y, 0).real(40, x.startWidth).real(41, x.endWidth).real(42, x.bulge);
    return e.make() == RTNORM ? Outcome::Done : fail("*Invalid*");
}

// PLINE: open across calls until Enter or Close.
class PlineCommand : public PendingCommand {
public:
    // Takes answers until they run out, then returns Pending with the vertices kept in this object
    // for the next call. Only the first point is read without options; from then on an option is
    // tried before a point.
    Outcome resume(Answers& a) override
    {
        while (!a.at_end()) {
            if (a.enter()) return finish(false);
            double p[3];
            if (v_.empty()) {
                if (!a.point(p)) return missing(a);
                start(p);
                continue;
            }
            if (Outcome o; option(a, o)) {
                if (o != Outcome::Pending) return o;
                continue;
            }
            if (!a.point(p)) return missing(a);
            add(plan(p));
        }
        return Outcome::Pending;
    }

    // Reached by Esc and also after a bad answer to an open PLINE, so the segments drawn so far
    // are kept as an open polyline.
    void cancel() override
    {
        if (v_.size() >= 2) finish(false);
    }

    std::string name() const override { return "PLINE"; }

private:
    void start(const double p[3])
    {
        // The polyline is flat: the first point sets its elevation, and the z of later points is
        // dropped by plan.
        z_ = p[2];
        width_ = sysvar_real("PLINEWID", 0.0);
        nextWidth_ = width_;
        Vertex first;
        first.at = plan(p);
        v_.push_back(first);
    }

    // The options of the segment prompt; true when one was read (o: Pending to go on).
    bool option(Answers& a, Outcome& o)
    {
        o = Outcome::Pending;
        if (arc_ && a.option("LINE", 1)) {
            arc_ = false;
        } else if (!arc_ && a.option("ARC", 1)) {
            // dir_ is left alone here, so the first arc starts tangent to the segment before it,
            // or along +x when there is none.
            arc_ = true;
        } else if (a.option("CLOSE", arc_ ? 2 : 1)) {
            // In arc mode at least "CL" is needed, while in line mode "C" is enough.
            if (v_.size() < 2) o = fail("*Invalid*");
            else o = finish(true);
        } else if (a.option("WIDTH", 1) || a.option("HALFWIDTH", 1)) {
            double s = 0, e = 0;
            // The comma expression stores Failed in o and returns true: the option was recognised,
            // and resume must stop with that outcome instead of trying the answer as a point.
            if (!a.number(s) || s < 0) return o = missing(a), true;
            e = s;
            // Enter takes the starting width as the ending width, which e already holds.
            if (!a.enter() && (!a.number(e) || e < 0)) return o = missing(a), true;
            width_ = s;
            nextWidth_ = e;
        } else if (arc_ && a.option("SECOND", 1)) {
            double m[3], e[3];
            if (!a.point(m) || !a.point(e)) return o = missing(a), true;
            add_three_point(plan(m), plan(e));
        } else {
            return false;
        }
        return true;
    }

    void add(V2 p)
    {
        // The segment's widths and bulge go on the vertex it leaves, which is the last one so far;
        // push then adds its end. The reference must not be used after push, since the vector may
        // move its elements.
        Vertex& last = v_.back();
        V2 chord = p - last.at;
        if (length(chord) == 0) return;  // the host ignores a repeated point
        last.startWidth = width_;
        last.endWidth = nextWidth_;
        if (arc_) {
            // The angle between the tangent at the start of an arc and its chord is half the
            // included angle, so the bulge tan(theta / 4) is tan(half / 2). Travelling along +x
            // from (0,0) to (1,1), half is pi/4, the bulge is tan(pi/8), about 0.414, and the new
            // direction is pi/2.
            double half = signed_angle(angle_of(chord) - dir_);  // half the included angle
            last.bulge = std::tan(half / 2);
            dir_ = dir_ + 2 * half;
        } else {
            dir_ = angle_of(chord);
        }
        push(p);
    }

    void add_three_point(V2 m, V2 p)
    {
        Vertex& last = v_.back();
        V2 c;
        // Without a circle the middle point is dropped and add takes the end point; an end equal
        // to the last vertex also comes this way and is ignored there.
        if (!circle_through(last.at, m, p, c)) return add(p);
        double theta = sweep_through(c, last.at, m, p);
        last.startWidth = width_;
        last.endWidth = nextWidth_;
        last.bulge = std::tan(theta / 4);
        // The tangent at the end is the radius turned a quarter in the sense of travel. From (1,0)
        // through (0,1) to (-1,0), theta is pi, the bulge 1 and the direction 3 pi/2, straight
        // down. dir_ need not be normalized, as signed_angle folds it when it is used.
        dir_ = angle_of(p - c) + (theta > 0 ? kPi / 2 : -kPi / 2);
        push(p);
    }

    void push(V2 p)
    {
        // A taper covers one segment: after widths 0 and 2 the next segment starts and ends at 2.
        width_ = nextWidth_;
        Vertex next;
        next.at = p;
        v_.push_back(next);
    }

    Outcome finish(bool closed)
    {
        // The closing segment has no end vertex of its own, so its bulge is worked out here,
        // tangent to the last direction as in add. In line mode the bulge stays 0.
        if (closed && arc_) {
            V2 first = v_.front().at;
            double half = signed_angle(angle_of(first - v_.back().at) - dir_);
            v_.back().bulge = std::tan(half / 2);
        }
        if (!v_.empty()) {
            // The last vertex has not been given widths yet. Left at 0, it would keep a polyline
            // of one nonzero width from being recognised as constant.
            v_.back().startWidth = width_;
            v_.back().endWidth = closed ? nextWidth_ : width_;
        }
        // v_ is emptied before the entity is made: should that fail, run_answers calls cancel,
        // which would otherwise try to make the same polyline again.
        std::vector<Vertex> v = std::move(v_);
        v_.clear();
        if (v.size() < 2) return Outcome::Done;  // a single point makes nothing
        return make_polyline(v, closed, z_);
    }

    std::vector<Vertex> v_;
    double z_ = 0;
    bool arc_ = false;
    double dir_ = 0;  // direction of travel at the last vertex
    double width_ = 0, nextWidth_ = 0;
};

Outcome pline_command(Answers& a, std::unique_ptr<PendingCommand>* pending)
{
    auto p = std::make_unique<PlineCommand>();
    Outcome o = p->resume(a);
    // Only a PLINE still waiting is handed over; run_answers keeps it and passes the next call's
    // answers to its resume.
    if (o == Outcome::Pending) *pending = std::move(p);
    return o;
}

// ---- entity data helpers ----

// An owned data list of an entity.
struct Data {
    resbuf* rb = nullptr;
    // Takes ownership of the chain, which is released with this object; copying is barred because
    // two owners would release it twice. rb is null when the entity could not be read.
    explicit Data(const long ent[2]) : rb(acdbEntGet(ent)) {}
    ~Data() { acutRelRb(rb); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    // Gives the first group of the code only; codes repeated for each vertex need a walk of the
    // chain, as in polyline_vertices.
    resbuf* find(int code) const
    {
        for (resbuf* r = rb; r; r = r->rbnext)
            if (r->restype == code) return r;
        return nullptr;
    }
    std::string type() const
    {
        resbuf* t = find(0);
        return t && t->resval.rstring ? t->resval.rstring : "";
    }
    double real(int code, double fallback = 0) const
    {
        resbuf* r = find(code);
        return r ? r->resval.rreal : fallback;
    }
    int integer(int code, int fallback = 0) const
    {
        resbuf* r = find(code);
        return r ? r->resval.rint : fallback;
    }
    const double* pt(int code) const
    {
        resbuf* r = find(code);
        return r ? r->resval.rpoint : nullptr;
    }
};

// Group 10 begins a vertex, and the 40, 41 and 42 after it belong to that vertex until the next
// 10. A constant width (43) replaces the widths of all vertices; the fallback -1 means the entity
// has none.
std::vector<Vertex> polyline_vertices(const Data& d, bool& closed)
{
    std::vector<Vertex> v;
    closed = d.integer(70) & 1;
    double constant = d.real(43, -1);
    for (resbuf* r = d.rb; r; r = r->rbnext) {
        if (r->restype == 10) {
            Vertex x;
            x.at = plan(r->resval.rpoint);
            v.push_back(x);
        } else if (!v.empty() && r->restype == 40) v.back().startWidth = r->resval.rreal;
        else if (!v.empty() && r->restype == 41) v.back().endWidth = r->resval.rreal;
        else if (!v.empty() && r->restype == 42) v.back().bulge = r->resval.rreal;
    }
    if (constant >= 0)
        for (Vertex& x : v) x.startWidth = x.endWidth = constant;
    return v;
}

// ---- PEDIT ----

Outcome pedit_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    long ent[2];
    if (!a.entity(ent, nullptr, nullptr)) return missing(a);
    Data d(ent);
    if (!d.rb || d.type() != "LWPOLYLINE") return fail("Object selected is not a polyline");
    bool closed = false;
    std::vector<Vertex> v = polyline_vertices(d, closed);
    bool changed = false;
    // Edits are gathered in closed and v and written once after the loop, so a bad answer leaves
    // the entity as it was. "E" alone does not exit: EXIT needs two letters, or "X".
    while (!a.at_end() && !a.enter() && !a.option("X", 1) && !a.option("EXIT", 2)) {
        double w = 0;
        if (a.option("WIDTH", 1)) {
            if (!a.number(w) || w < 0) return missing(a);
            for (Vertex& x : v) x.startWidth = x.endWidth = w;
        } else if (a.option("CLOSE", 1)) {
            closed = true;
        } else if (a.option("OPEN", 1)) {
            closed = false;
        } else {
            return missing(a);
        }
        changed = true;
    }
    if (!changed) return Outcome::Done;
    // The changed list: the old one with new flags, widths and vertices.
    resbuf* list = nullptr;
    resbuf* tail = nullptr;
    // Links rb at the end of the new chain. tail must be the chain's last node, or the nodes after
    // it are cut off.
    auto add = [&](resbuf* rb) {
        if (!list) list = rb;
        else tail->rbnext = rb;
        tail = rb;
    };
    for (resbuf* r = d.rb; r; r = r->rbnext) {
        // Vertex groups and the constant width are left out here because they are rebuilt below
        // from v. The vertex count stays valid, as no option adds or removes a vertex.
        if (r->restype == 10 || r->restype == 40 || r->restype == 41 || r->restype == 42 || r->restype == 91 ||
            r->restype == 43)
            continue;
        // The groups are copied because d still owns and releases the originals, while list is
        // released separately.
        resbuf* c = copy_one(r);
        // Only the closed bit changes: opening a polyline with flags 129 leaves 128, so its
        // PLINEGEN bit survives.
        if (c->restype == 70) c->resval.rint = short((c->resval.rint & ~1) | (closed ? 1 : 0));
        add(c);
    }
    bool constant = true;
    for (const Vertex& x : v) constant = constant && x.startWidth == v[0].startWidth && x.endWidth == v[0].startWidth;
    if (constant) add(acutBuildList(43, v[0].startWidth, 0));
    for (const Vertex& x : v) {
        double p[3] = {x.at.x, x.at.y, 0};
        add(acutBuildList(10, p, 40, x.startWidth, 41, x.endWidth, 42, x.bulge, 0));
        // The call above adds four linked nodes, but add leaves tail on the first of them; without
        // this step the next vertex would cut off the widths and the bulge.
        tail = chain_last(tail);
    }
    int rc = acdbEntMod(list);
    acutRelRb(list);
    return rc == RTNORM ? Outcome::Done : fail("*Invalid*");
}

// ---- DONUT, ELLIPSE ----

Outcome donut_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double inside = 0, outside = 0, c[3];
    if (!a.number(inside) || inside < 0) return missing(a);
    if (!a.number(outside) || outside <= inside) return missing(a);
    // The two answers are diameters. The polyline follows the middle of the ring, with the ring's
    // thickness as its width: 2 and 4 give r = 1.5 and w = 1, covering radii 1 to 2. An inside of
    // 0 gives a filled disc.
    double r = (inside + outside) / 4, w = (outside - inside) / 2;
    while (!a.at_end() && !a.enter()) {
        if (!a.point(c)) return missing(a);
        Vertex p, q;
        p.at = {c[0] - r, c[1]};
        q.at = {c[0] + r, c[1]};
        // A bulge of 1 is tan(pi/4), a half circle; two of them in a closed polyline make the full
        // ring.
        p.bulge = q.bulge = 1;
        p.startWidth = p.endWidth = q.startWidth = q.endWidth = w;
        if (make_polyline({p, q}, true, c[2]) == Outcome::Failed) return Outcome::Failed;
    }
    return Outcome::Done;
}

Outcome ellipse_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double p[3], q[3], o[3];
    if (!a.point(p) || !a.point(q)) return missing(a);
    V2 m = (plan(p) + plan(q)) * 0.5;
    V2 axis = plan(q) - m;
    double half = length(axis), other = 0;
    // The third answer is either a point, whose distance from the centre counts whatever its
    // direction, or the half length itself.
    if (a.point(o)) other = length(plan(o) - m);
    else if (!a.number(other)) return missing(a);
    if (half == 0 || other <= 0) return fail("*Invalid*");
    V2 major = axis;
    double ratio = other / half;
    // Group 40 is the ratio of minor to major axis and may not exceed 1, so the longer half axis
    // must become the major one. For an axis from (0,0) to (4,0) and 3 as the other half, major
    // becomes (0,3) and the ratio 2/3; with 1 it stays (2,0) and 0.5.
    if (other > half) {
        major = left_normal(angle_of(axis)) * other;
        ratio = half / other;
    }
    EntityList e("ELLIPSE");
    // Group 11 is the end of the major axis relative to the centre, hence its z of 0. The
    // parameters 0 to 2 pi make the ellipse whole.
    e.point(10, m.x, m.y, p[2]).point(11, major.x, major.y, 0).real(40, ratio).real(41, 0).real(42, 2 * kPi);
    return e.make() == RTNORM ? Outcome::Done : fail("*Invalid*");
}

}  // namespace

// Names must be in upper case: find_command upper-cases only the typed word, and it matches whole
// names, so a second spelling such as DOUGHNUT needs an entry of its own.
void register_draw_commands(std::vector<std::pair<std::string, CommandFn>>& table)
{
    table.push_back({"POINT", point_command});
    table.push_back({"LINE", line_command});
    table.push_back({"ARC", arc_command});
    table.push_back({"CIRCLE", circle_command});
    table.push_back({"PLINE", pline_command});
    table.push_back({"PEDIT", pedit_command});
    table.push_back({"DONUT", donut_command});
    table.push_back({"DOUGHNUT", donut_command});
    table.push_back({"ELLIPSE", ellipse_command});
}

}  // namespace cadhost::cmd
