// Drawing commands: POINT, LINE, ARC, CIRCLE, PLINE, PEDIT, OFFSET, DONUT, ELLIPSE.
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

Outcome line_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double first[3], last[3], p[3];
    if (!a.point(first)) return missing(a);
    for (int i = 0; i < 3; ++i) last[i] = first[i];
    int segments = 0;
    while (!a.at_end() && !a.enter()) {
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
    bool ccw = cross(m - s, e - m) > 0;
    double as = angle_of(s - c), ae = angle_of(e - c);
    return make_arc(c, length(s - c), ccw ? as : ae, ccw ? ae : as, p[0][2]);
}

Outcome make_circle(const double centre[3], double radius)
{
    if (!(radius > 0)) return fail("Value must be positive and nonzero.");
    EntityList e("CIRCLE");
    e.point(10, centre).real(40, radius);
    return e.make() == RTNORM ? Outcome::Done : fail("*Invalid*");
}

Outcome circle_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double p[3][3];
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
    if (a.number(r)) return make_circle(p[0], r);
    if (a.point(p[1])) return make_circle(p[0], length(plan(p[1]) - plan(p[0])));
    return missing(a);
}

// ---- polylines ----

struct Vertex {
    V2 at;
    double startWidth = 0, endWidth = 0, bulge = 0;
};

// Makes a LWPOLYLINE; widths all equal become the constant width (43).
Outcome make_polyline(const std::vector<Vertex>& v, bool closed, double z, bool withCurrent = true,
                      const std::string& layer = "")
{
    bool constant = true;
    for (const Vertex& x : v) constant = constant && x.startWidth == v[0].startWidth && x.endWidth == v[0].startWidth;
    EntityList e("LWPOLYLINE", withCurrent);
    if (!layer.empty()) e.str(8, layer);
    e.integer(90, int(v.size())).integer(70, (closed ? 1 : 0) | (sysvar_int("PLINEGEN") ? 128 : 0));
    if (constant) e.real(43, v[0].startWidth);
    if (z != 0) e.real(38, z);
    for (const Vertex& x : v) e.point(10, x.at.x, x.at.y, 0).real(40, x.startWidth).real(41, x.endWidth).real(42, x.bulge);
    return e.make() == RTNORM ? Outcome::Done : fail("*Invalid*");
}

// PLINE: open across calls until Enter or Close.
class PlineCommand : public PendingCommand {
public:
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

    void cancel() override
    {
        if (v_.size() >= 2) finish(false);
    }

    std::string name() const override { return "PLINE"; }

private:
    void start(const double p[3])
    {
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
            arc_ = true;
        } else if (a.option("CLOSE", arc_ ? 2 : 1)) {
            if (v_.size() < 2) o = fail("*Invalid*");
            else o = finish(true);
        } else if (a.option("WIDTH", 1) || a.option("HALFWIDTH", 1)) {
            double s = 0, e = 0;
            if (!a.number(s) || s < 0) return o = missing(a), true;
            e = s;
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
        Vertex& last = v_.back();
        V2 chord = p - last.at;
        if (length(chord) == 0) return;  // the host ignores a repeated point
        last.startWidth = width_;
        last.endWidth = nextWidth_;
        if (arc_) {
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
        if (!circle_through(last.at, m, p, c)) return add(p);
        double theta = sweep_through(c, last.at, m, p);
        last.startWidth = width_;
        last.endWidth = nextWidth_;
        last.bulge = std::tan(theta / 4);
        dir_ = angle_of(p - c) + (theta > 0 ? kPi / 2 : -kPi / 2);
        push(p);
    }

    void push(V2 p)
    {
        width_ = nextWidth_;
        Vertex next;
        next.at = p;
        v_.push_back(next);
    }

    Outcome finish(bool closed)
    {
        if (closed && arc_) {
            V2 first = v_.front().at;
            double half = signed_angle(angle_of(first - v_.back().at) - dir_);
            v_.back().bulge = std::tan(half / 2);
        }
        if (!v_.empty()) {
            v_.back().startWidth = width_;
            v_.back().endWidth = closed ? nextWidth_ : width_;
        }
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
    if (o == Outcome::Pending) *pending = std::move(p);
    return o;
}

// ---- entity data helpers ----

// An owned data list of an entity.
struct Data {
    resbuf* rb = nullptr;
    explicit Data(const long ent[2]) : rb(acdbEntGet(ent)) {}
    ~Data() { acutRelRb(rb); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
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

// Copies the properties of an entity (layer, colour, linetype, space) into a new list.
void copy_properties(const Data& d, EntityList& e)
{
    for (int code : {8, 6, 62, 370, 48, 67}) {
        resbuf* r = d.find(code);
        if (!r) continue;
        if (code == 8 || code == 6) e.str(code, r->resval.rstring);
        else if (code == 48) e.real(code, r->resval.rreal);
        else e.integer(code, r->resval.rint);
    }
}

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
    auto add = [&](resbuf* rb) {
        if (!list) list = rb;
        else tail->rbnext = rb;
        tail = rb;
    };
    for (resbuf* r = d.rb; r; r = r->rbnext) {
        if (r->restype == 10 || r->restype == 40 || r->restype == 41 || r->restype == 42 || r->restype == 91 ||
            r->restype == 43)
            continue;
        resbuf* c = copy_one(r);
        if (c->restype == 70) c->resval.rint = short((c->resval.rint & ~1) | (closed ? 1 : 0));
        add(c);
    }
    bool constant = true;
    for (const Vertex& x : v) constant = constant && x.startWidth == v[0].startWidth && x.endWidth == v[0].startWidth;
    if (constant) add(acutBuildList(43, v[0].startWidth, 0));
    for (const Vertex& x : v) {
        double p[3] = {x.at.x, x.at.y, 0};
        add(acutBuildList(10, p, 40, x.startWidth, 41, x.endWidth, 42, x.bulge, 0));
        tail = chain_last(tail);
    }
    int rc = acdbEntMod(list);
    acutRelRb(list);
    return rc == RTNORM ? Outcome::Done : fail("*Invalid*");
}

// ---- OFFSET ----

// A segment of a polyline offset to one side: its new ends.
struct OffsetSegment {
    V2 a, b;
    bool arc = false;
};

double included_angle(double bulge) { return 4 * std::atan(bulge); }

// Side of a point to a polyline: +1 left, -1 right of its nearest segment.
int side_of(const std::vector<Vertex>& v, bool closed, V2 side)
{
    size_t n = closed ? v.size() : v.size() - 1;
    double best = INFINITY;
    int sign = 1;
    for (size_t i = 0; i < n; ++i) {
        V2 p = v[i].at, q = v[(i + 1) % v.size()].at;
        V2 u = q - p;
        double t = std::clamp(dot(side - p, u) / std::max(dot(u, u), 1e-300), 0.0, 1.0);
        double dist = length(side - (p + u * t));
        if (dist >= best) continue;
        best = dist;
        if (v[i].bulge == 0) {
            sign = cross(u, side - p) >= 0 ? 1 : -1;
        } else {
            double theta = included_angle(v[i].bulge);
            double r = length(u) / (2 * std::sin(std::fabs(theta) / 2));
            V2 mid = p + u * 0.5;
            double h = r * std::cos(theta / 2);  // centre lies left of the chord for a counter-clockwise arc
            V2 c = mid + left_normal(angle_of(u)) * (theta > 0 ? h : -h);
            bool inside = length(side - c) < r;
            sign = (theta > 0) == inside ? 1 : -1;
        }
    }
    return sign;
}

std::optional<std::vector<Vertex>> offset_vertices(const std::vector<Vertex>& v, bool closed, double d)
{
    size_t n = closed ? v.size() : v.size() - 1;
    std::vector<OffsetSegment> seg;
    for (size_t i = 0; i < n; ++i) {
        V2 p = v[i].at, q = v[(i + 1) % v.size()].at;
        double chord = angle_of(q - p);
        double theta = included_angle(v[i].bulge);
        OffsetSegment s;
        s.arc = v[i].bulge != 0;
        s.a = p + left_normal(chord - theta / 2) * d;
        s.b = q + left_normal(chord + theta / 2) * d;
        if (s.arc) {
            double r = length(q - p) / (2 * std::sin(std::fabs(theta) / 2));
            if ((theta > 0 ? r - d : r + d) <= 1e-12) return std::nullopt;
        }
        seg.push_back(s);
    }
    auto join = [&](const OffsetSegment& s, const OffsetSegment& t) {
        if (s.arc || t.arc) return t.a;
        V2 u = s.b - s.a, w = t.b - t.a;
        double den = cross(u, w);
        if (std::fabs(den) < 1e-12 * length(u) * length(w)) return t.a;
        return s.a + u * (cross(t.a - s.a, w) / den);
    };
    std::vector<Vertex> out = v;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!closed && i == 0) out[i].at = seg.front().a;
        else if (!closed && i == v.size() - 1) out[i].at = seg.back().b;
        else out[i].at = join(seg[(i + n - 1) % n], seg[i % n]);
    }
    return out;
}

Outcome offset_one(const long ent[2], double pick[3], const double side[3], double distance)
{
    (void)pick;
    Data d(ent);
    if (!d.rb) return fail("*Invalid selection*");
    std::string type = d.type();
    V2 s = plan(side);
    if (type == "LINE") {
        V2 p = plan(d.pt(10)), q = plan(d.pt(11));
        if (length(q - p) == 0) return fail("Cannot offset that object.");
        int sign = cross(q - p, s - p) >= 0 ? 1 : -1;
        V2 off = left_normal(angle_of(q - p)) * (sign * distance);
        EntityList e("LINE", false);
        copy_properties(d, e);
        e.point(10, p.x + off.x, p.y + off.y, d.pt(10)[2]).point(11, q.x + off.x, q.y + off.y, d.pt(11)[2]);
        return e.make() == RTNORM ? Outcome::Done : fail("*Invalid*");
    }
    if (type == "CIRCLE" || type == "ARC") {
        V2 c = plan(d.pt(10));
        double r = d.real(40);
        double nr = length(s - c) < r ? r - distance : r + distance;
        if (nr <= 0) return fail("Cannot offset that object.");
        EntityList e(type.c_str(), false);
        copy_properties(d, e);
        e.point(10, d.pt(10)).real(40, nr);
        if (type == "ARC") e.real(50, d.real(50)).real(51, d.real(51));
        return e.make() == RTNORM ? Outcome::Done : fail("*Invalid*");
    }
    if (type == "LWPOLYLINE") {
        bool closed = false;
        std::vector<Vertex> v = polyline_vertices(d, closed);
        if (v.size() < 2) return fail("Cannot offset that object.");
        auto out = offset_vertices(v, closed, side_of(v, closed, s) * distance);
        if (!out) return fail("Cannot offset that object.");
        resbuf* layer = d.find(8);
        return make_polyline(*out, closed, d.real(38), false, layer ? layer->resval.rstring : "");
    }
    return fail("Cannot offset that object.");
}

Outcome offset_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double distance = 0;
    if (!a.number(distance) || distance <= 0) return missing(a);
    while (!a.at_end() && !a.enter()) {
        long ent[2];
        double pick[3], side[3];
        if (!a.entity(ent, pick, nullptr)) return missing(a);
        if (!a.point(side)) return missing(a);
        if (offset_one(ent, pick, side, distance) == Outcome::Failed) return Outcome::Failed;
    }
    return Outcome::Done;
}

// ---- DONUT, ELLIPSE ----

Outcome donut_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double inside = 0, outside = 0, c[3];
    if (!a.number(inside) || inside < 0) return missing(a);
    if (!a.number(outside) || outside <= inside) return missing(a);
    double r = (inside + outside) / 4, w = (outside - inside) / 2;
    while (!a.at_end() && !a.enter()) {
        if (!a.point(c)) return missing(a);
        Vertex p, q;
        p.at = {c[0] - r, c[1]};
        q.at = {c[0] + r, c[1]};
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
    if (a.point(o)) other = length(plan(o) - m);
    else if (!a.number(other)) return missing(a);
    if (half == 0 || other <= 0) return fail("*Invalid*");
    V2 major = axis;
    double ratio = other / half;
    if (other > half) {
        major = left_normal(angle_of(axis)) * other;
        ratio = half / other;
    }
    EntityList e("ELLIPSE");
    e.point(10, m.x, m.y, p[2]).point(11, major.x, major.y, 0).real(40, ratio).real(41, 0).real(42, 2 * kPi);
    return e.make() == RTNORM ? Outcome::Done : fail("*Invalid*");
}

}  // namespace

void register_draw_commands(std::vector<std::pair<std::string, CommandFn>>& table)
{
    table.push_back({"POINT", point_command});
    table.push_back({"LINE", line_command});
    table.push_back({"ARC", arc_command});
    table.push_back({"CIRCLE", circle_command});
    table.push_back({"PLINE", pline_command});
    table.push_back({"PEDIT", pedit_command});
    table.push_back({"OFFSET", offset_command});
    table.push_back({"DONUT", donut_command});
    table.push_back({"DOUGHNUT", donut_command});
    table.push_back({"ELLIPSE", ellipse_command});
}

}  // namespace cadhost::cmd
