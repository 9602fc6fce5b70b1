// OFFSET: lines, circles, arcs, lightweight and 2D polylines (with arcs) toward a side point. A
// 3D polyline cannot be offset. The copy keeps the original's layer, colour, linetype and space,
// and a 2D polyline stays a 2D polyline.
#include "cadhost/db.h"
#include "command_internal.h"
#include "geometry2d.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace cadhost::cmd {
namespace {

// Reads a picked entity's data list, finds which side of it a second point lies on, and makes a
// new parallel entity, leaving the source as it was. Lines, circles and arcs are worked straight
// from their group codes. Both polyline kinds are first read into one common form, so a single
// routine does their geometry, and are then written back as the kind they came from. For polylines
// the direction travels as a signed distance, positive to the left of the vertex order.
struct PolyVertex {
    V2 at;
    // Tangent of a quarter of the sweep of the segment starting here: 0 is straight, 1 a
    // counterclockwise half circle, -1 a clockwise one.
    double bulge = 0;
};

struct Polyline {
    std::vector<PolyVertex> v;
    bool closed = false;
    double elevation = 0;
};

// An owned entity data list.
struct EntData {
    // Null when the entity can't be read, which offset_one tests. Pointers returned by find lead
    // into this list and die with it. Copying is deleted because two owners would release it
    // twice.
    resbuf* rb;
    explicit EntData(const long ent[2]) : rb(acdbEntGet(ent)) {}
    ~EntData() { acutRelRb(rb); }
    EntData(const EntData&) = delete;
    EntData& operator=(const EntData&) = delete;
    // Gives the first match only; repeated codes, such as 10 in a lightweight polyline, need a
    // walk over the list.
    const resbuf* find(int code) const
    {
        for (const resbuf* r = rb; r; r = r->rbnext)
            if (r->restype == code) return r;
        return nullptr;
    }
    std::string type() const
    {
        const resbuf* t = find(0);
        return t && t->resval.rstring ? t->resval.rstring : "";
    }
    double real(int code, double fallback = 0) const
    {
        const resbuf* r = find(code);
        return r ? r->resval.rreal : fallback;
    }
    int integer(int code, int fallback = 0) const
    {
        const resbuf* r = find(code);
        return r ? r->resval.rint : fallback;
    }
};

void copy_look(const EntData& d, EntityList& e)
{
    // A code the source lacks is skipped, so the new entity gets no explicit value for it either.
    // Each code must go out through the setter that matches its stored type.
    for (int code : {8, 6, 62, 370, 48, 67}) {
        const resbuf* r = d.find(code);
        if (!r) continue;
        if (code == 8 || code == 6) e.str(code, r->resval.rstring);
        else if (code == 48) e.real(code, r->resval.rreal);
        else e.integer(code, r->resval.rint);
    }
}

Polyline lightweight_vertices(const EntData& d)
{
    Polyline p;
    p.closed = d.integer(70) & 1;
    p.elevation = d.real(38);
    for (const resbuf* r = d.rb; r; r = r->rbnext) {
        // List order matters: a 10 opens a vertex and a later 42 belongs to the vertex opened
        // last.
        if (r->restype == 10) p.v.push_back({plan(r->resval.rpoint), 0});
        else if (r->restype == 42 && !p.v.empty()) p.v.back().bulge = r->resval.rreal;
    }
    return p;
}

// The VERTEX entities after a POLYLINE header (spline frame points left out).
Polyline heavy_vertices(const long ent[2], const EntData& header)
{
    Polyline p;
    p.closed = header.integer(70) & 1;
    const resbuf* at = header.find(10);
    p.elevation = at ? at->resval.rpoint[2] : 0;
    long cur[2] = {ent[0], ent[1]}, next[2];
    while (acdbEntNext(cur, next) == RTNORM) {
        EntData v(next);
        // The vertices follow their header in the database, so the first entity of another type,
        // normally SEQEND, ends the run.
        if (v.type() != "VERTEX") break;
        const resbuf* pos = v.find(10);
        if (pos && !(v.integer(70) & 16)) p.v.push_back({plan(pos->resval.rpoint), v.real(42)});
        cur[0] = next[0], cur[1] = next[1];
    }
    return p;
}

double included(double bulge) { return 4 * std::atan(bulge); }

// +1 when the side point lies left of the polyline's nearest segment, -1 right.
int side_of(const Polyline& p, V2 side)
{
    // An open polyline has one segment fewer than vertices. The count is unsigned, so an empty
    // list would wrap around; the caller turns away fewer than two vertices first.
    const size_t n = p.closed ? p.v.size() : p.v.size() - 1;
    double best = INFINITY;
    int sign = 1;
    for (size_t i = 0; i < n; ++i) {
        V2 a = p.v[i].at, b = p.v[(i + 1) % p.v.size()].at, u = b - a;
        // Clamping keeps the nearest point within the segment, and the tiny floor avoids dividing
        // by zero when two vertices coincide.
        double t = std::clamp(dot(side - a, u) / std::max(dot(u, u), 1e-300), 0.0, 1.0);
        double dist = length(side - (a + u * t));
        if (p.v[i].bulge != 0) {
            double theta = included(p.v[i].bulge);
            double r = length(u) / (2 * std::sin(std::fabs(theta) / 2));
            // The centre lies on the chord's perpendicular bisector, left for a counterclockwise
            // arc. Past a half circle the cosine turns negative and moves it across the chord.
            V2 c = a + u * 0.5 + left_normal(angle_of(u)) * ((theta > 0 ? 1 : -1) * r * std::cos(theta / 2));
            dist = std::fabs(length(side - c) - r);
            // The inside of a counterclockwise arc is on its left, that of a clockwise arc on its
            // right.
            if (dist < best) sign = (theta > 0) == (length(side - c) < r) ? 1 : -1;
        } else if (dist < best) {
            sign = cross(u, side - a) >= 0 ? 1 : -1;
        }
        best = std::min(best, dist);
    }
    return sign;
}

struct Piece {
    V2 a, b;
    double bulge;
};

// The polyline moved by d to its left (d < 0: right); nothing when an arc would vanish. Straight
// neighbours meet at their crossing; where an arc's offset ends miss their neighbour's, a straight
// link joins them.
std::optional<Polyline> offset_polyline(const Polyline& p, double d)
{
    const size_t n = p.closed ? p.v.size() : p.v.size() - 1;
    std::vector<Piece> pieces;
    for (size_t i = 0; i < n; ++i) {
        V2 a = p.v[i].at, b = p.v[(i + 1) % p.v.size()].at;
        // A zero-length segment has no direction to offset along, so its neighbours are joined
        // directly.
        if (length(b - a) < 1e-12) continue;
        double chord = angle_of(b - a), theta = included(p.v[i].bulge);
        if (p.v[i].bulge != 0) {
            double r = length(b - a) / (2 * std::sin(std::fabs(theta) / 2));
            // Moving left shrinks a counterclockwise arc and widens a clockwise one.
            if ((theta > 0 ? r - d : r + d) <= 1e-9) return std::nullopt;
        }
        // The angles are the arc's tangents at its two ends, so both ends move along radii and the
        // sweep, hence the bulge, is unchanged. From (0,0) to (2,0) with bulge 1 and d = 0.25,
        // they land on (0.25,0) and (1.75,0), radius 0.75.
        pieces.push_back({a + left_normal(chord - theta / 2) * d, b + left_normal(chord + theta / 2) * d, p.v[i].bulge});
    }
    if (pieces.empty()) return std::nullopt;
    Polyline out;
    out.closed = p.closed;
    out.elevation = p.elevation;
    auto join = [&](const Piece& s, const Piece& t) {
        if (length(s.b - t.a) < 1e-9) {
            out.v.push_back({t.a, t.bulge});
            return;
        }
        if (s.bulge == 0 && t.bulge == 0) {
            V2 u = s.b - s.a, w = t.b - t.a;
            double den = cross(u, w);
            if (std::fabs(den) > 1e-12 * length(u) * length(w)) {
                // For (0,0), (10,0), (10,10) and d = 1, the factor is 90 / 100, which puts the
                // corner at (9,1).
                out.v.push_back({s.a + u * (cross(t.a - s.a, w) / den), 0});
                return;
            }
        }
        out.v.push_back({s.b, 0});
        out.v.push_back({t.a, t.bulge});
    };
    if (!p.closed) out.v.push_back({pieces[0].a, pieces[0].bulge});
    for (size_t i = 1; i < pieces.size(); ++i) join(pieces[i - 1], pieces[i]);
    if (p.closed) {
        join(pieces.back(), pieces.front());
        // The closing join pushes the first piece's start last, so one step of rotation restores
        // the order.
        std::rotate(out.v.rbegin(), out.v.rbegin() + 1, out.v.rend());  // the first piece's start leads
    } else {
        out.v.push_back({pieces.back().b, 0});
    }
    return out;
}

Outcome made(int rc) { return rc == RTNORM ? Outcome::Done : fail("*Invalid*"); }

Outcome make_lightweight(const Polyline& p, const EntData& d)
{
    EntityList e("LWPOLYLINE", false);
    copy_look(d, e);
    // The count is taken from the offset result, which can differ from the source's when links
    // were added or segments dropped. Bit 128, the linetype generation flag, is carried over.
    e.integer(90, int(p.v.size())).integer(70, (p.closed ? 1 : 0) | (d.integer(70) & 128));
    const resbuf* width = d.find(43);
    if (width) e.real(43, width->resval.rreal);
    if (p.elevation != 0) e.real(38, p.elevation);
    for (const PolyVertex& v : p.v) e.point(10, v.at.x, v.at.y, 0).real(42, v.bulge);
    return made(e.make());
}

Outcome make_heavy(const Polyline& p, const EntData& d)
{
    EntityList h("POLYLINE", false);
    copy_look(d, h);
    // Code 66 announces that vertices follow, so header, VERTEX entities and SEQEND must be made
    // in this order. The curve-fit and spline bits are dropped, as the points written are plain
    // vertices.
    h.integer(66, 1).point(10, 0, 0, p.elevation).integer(70, (p.closed ? 1 : 0) | (d.integer(70) & 128));
    if (h.make() != RTNORM) return fail("*Invalid*");
    for (const PolyVertex& v : p.v) {
        EntityList e("VERTEX", false);
        copy_look(d, e);
        e.point(10, v.at.x, v.at.y, p.elevation).real(42, v.bulge);
        if (e.make() != RTNORM) return fail("*Invalid*");
    }
    EntityList end("SEQEND", false);
    copy_look(d, end);
    return made(end.make());
}

Outcome offset_polyline_entity(const long ent[2], const EntData& d, V2 side, double distance)
{
    const bool heavy = d.type() == "POLYLINE";
    // These bits mark 3D polylines, polygon meshes and polyface meshes.
    if (heavy && (d.integer(70) & (8 | 16 | 64))) return fail("Cannot offset that object.");
    Polyline p = heavy ? heavy_vertices(ent, d) : lightweight_vertices(d);
    if (p.v.size() < 2) return fail("Cannot offset that object.");
    auto out = offset_polyline(p, side_of(p, side) * distance);
    if (!out) return fail("Cannot offset that object.");
    return heavy ? make_heavy(*out, d) : make_lightweight(*out, d);
}

Outcome offset_one(const long ent[2], const double side[3], double distance)
{
    EntData d(ent);
    if (!d.rb) return fail("*Invalid selection*");
    const std::string type = d.type();
    const V2 s = plan(side);
    if (type == "LINE") {
        const double* p3 = d.find(10)->resval.rpoint;
        const double* q3 = d.find(11)->resval.rpoint;
        V2 p = plan(p3), q = plan(q3);
        if (length(q - p) == 0) return fail("Cannot offset that object.");
        // For a line from (0,0) to (10,0) and side point (3,-2) the cross product is -20, so the
        // copy goes below.
        V2 off = left_normal(angle_of(q - p)) * ((cross(q - p, s - p) >= 0 ? 1 : -1) * distance);
        EntityList e("LINE", false);
        copy_look(d, e);
        e.point(10, p.x + off.x, p.y + off.y, p3[2]).point(11, q.x + off.x, q.y + off.y, q3[2]);
        return made(e.make());
    }
    if (type == "CIRCLE" || type == "ARC") {
        const double* c3 = d.find(10)->resval.rpoint;
        double r = d.real(40);
        // With radius 5 and distance 2, a point inside gives 3 and one outside 7. An arc keeps its
        // angles because the copy is concentric.
        double nr = length(s - plan(c3)) < r ? r - distance : r + distance;
        if (nr <= 0) return fail("Cannot offset that object.");
        EntityList e(type.c_str(), false);
        copy_look(d, e);
        e.point(10, c3).real(40, nr);
        if (type == "ARC") e.real(50, d.real(50)).real(51, d.real(51));
        return made(e.make());
    }
    if (type == "LWPOLYLINE" || type == "POLYLINE") return offset_polyline_entity(ent, d, s, distance);
    return fail("Cannot offset that object.");
}

Outcome offset_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double distance = 0;
    // The distance must be positive because the side point alone decides the direction.
    if (!a.number(distance) || distance <= 0) return missing(a);
    while (!a.at_end() && !a.enter()) {
        long ent[2];
        double pick[3], side[3];
        if (!a.entity(ent, pick, nullptr)) return missing(a);
        if (!a.point(side)) return missing(a);
        // The first failure ends the command; copies already made in earlier rounds are not undone
        // here.
        if (offset_one(ent, side, distance) == Outcome::Failed) return Outcome::Failed;
    }
    return Outcome::Done;
}

}  // namespace

void register_modify_commands(std::vector<std::pair<std::string, CommandFn>>& table)
{
    table.push_back({"OFFSET", offset_command});
}

}  // namespace cadhost::cmd
