// Special lines: the dispatch over the linetype rows, base chains and the label-line cutting.
#include "drawing/program_lines.h"
#include "drawing/curve_makers.h"
#include "drawing/drawing_services.h"
#include "drawing/polyline_readback.h"
#include "drawing/scallop_lines.h"
#include "drawing/line_patterns.h"
#include "drawing/tags.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/db_helpers.h"
#include "util/unit_text.h"

#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/input.h"
#include "cadhost/selection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kArcSteps = 145;
// A squared distance in drawing units: points closer than about 0.014 to the straight line go.
constexpr double kThinTolSq = 0.0002;
constexpr int kTypedLabelSize = 512;  // more than the command line takes in one answer

// The text of group 0, or an empty string when the entity's data cannot be read, which then
// matches no type.
std::string entity_type_of(const ads_name e)
{
    resbuf* data = acdbEntGet(e);
    std::string type;
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 0 && rb->resval.rstring) type = rb->resval.rstring;
    acutRelRb(data);
    return type;
}

bool is_polyline_type(const std::string& t) { return t == "POLYLINE" || t == "LWPOLYLINE"; }

// A LINE's ends as a two-point chain.
BaseChain line_chain(const ads_name e)
{
    resbuf* data = acdbEntGet(e);
    BaseChain c;
    BasePoint a{0, 0, 0, 0}, b{0, 0, 0, 0};
    for (const resbuf* rb = data; rb; rb = rb->rbnext) {
        if (rb->restype == 10) a = {rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2], 0};
        if (rb->restype == 11) b = {rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2], 0};
    }
    acutRelRb(data);
    c.push_back(a);
    c.push_back(b);
    return c;
}

double plan_dist(const BasePoint& a, const BasePoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Squared plan distance of m from the segment a-b.
double dist_sq_from_segment(const BasePoint& m, const BasePoint& a, const BasePoint& b)
{
    double ux = b.x - a.x, uy = b.y - a.y, l2 = ux * ux + uy * uy;
    // Clamping t keeps the nearest point on the segment. With a (0,0), b (10,0) and m (12,1), t
    // falls from 1.2 to 1 and the result is 4 + 1 = 5, not 1. The tip of a line that doubles back
    // is therefore not taken for a point in between. A segment without length measures from a.
    double t = l2 > 0 ? std::clamp(((m.x - a.x) * ux + (m.y - a.y) * uy) / l2, 0.0, 1.0) : 0;
    double dx = a.x + t * ux - m.x, dy = a.y + t * uy - m.y;
    return dx * dx + dy * dy;
}

// Drops points lying within tolSq of the line through their neighbours, until none goes. Each
// pass walks the chain once, tested against the last point kept; the point after a dropped one
// is kept untested in that pass.
void drop_collinear(BaseChain& c, double tolSq)
{
    // Five points at x = 0, 1, 2, 3, 4 on one line become 0, 2, 4 in the first pass and 0, 4 in
    // the second. The first and last points survive, and two points end the loop.
    for (bool dropped = true; dropped && c.size() > 2;) {
        dropped = false;
        size_t kept = 1;  // c[0, kept) is the chain so far
        size_t i = 1;
        while (i + 1 < c.size()) {
            if (dist_sq_from_segment(c[i], c[kept - 1], c[i + 1]) < tolSq) {
                dropped = true;
                // Writing in place is possible because kept does not overtake i, so no point is
                // overwritten before it has been read.
                c[kept++] = c[i + 1];
                i += 2;
            } else {
                c[kept++] = c[i++];
            }
        }
        while (i < c.size()) c[kept++] = c[i++];
        c.resize(kept);
    }
}

// The points inside the arc a -> b (not a and b themselves), every 1/145 of the arc.
void arc_points(const BasePoint& a, const BasePoint& b, BaseChain& out)
{
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    std::vector<ArcSample> samples;
    // When the arc cannot be sampled nothing is added, and the segment becomes its chord.
    if (!arc_samples_by_bulge(pa, pb, a.bulge, kArcSteps, 0, &samples)) return;
    for (const ArcSample& s : samples) out.push_back({s.p[0], s.p[1], s.p[2], 0});
}

// ---- label-line cutting ----

struct Cutting {
    // Held by reference: the chain must outlive the Cutting and stay unchanged, or the stations no
    // longer fit. It needs at least two points, since segment_at counts back from the end.
    const BaseChain& chain;
    std::vector<double> station;  // plan distance of each vertex from the first
    Cutting(const BaseChain& c) : chain(c)
    {
        station.push_back(0);
        for (size_t i = 1; i < c.size(); ++i) station.push_back(station.back() + plan_dist(c[i - 1], c[i]));
    }
    double length() const { return station.back(); }
    // The segment holding distance t (the first one that does).
    size_t segment_at(double t) const
    {
        // With stations 0, 10 and 25, distance 10 still belongs to the first segment and 12 to the
        // second. Distances past the end fall to the last one.
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            if (t <= station[i + 1]) return i;
        return chain.size() - 2;
    }
    BasePoint point_at(double t) const
    {
        size_t i = segment_at(t);
        // Distance 16 between stations 10 and 25 gives f = 6 / 15 = 0.4, applied to z as well. A
        // segment of no length gives its start instead of dividing by zero.
        double l = station[i + 1] - station[i], f = l > 0 ? (t - station[i]) / l : 0;
        const BasePoint &a = chain[i], &b = chain[i + 1];
        return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z), 0};
    }
};

// The piece of the chain from distance t0 to t1, through the vertices between, as a polyline.
void draw_piece(const Cutting& cut, double t0, double t1, PlineProps* props, PointNumberList* tag,
                EntityRecordList* records)
{
    if (t1 - t0 < 1e-9) return;
    std::vector<BasePoint> pts{cut.point_at(t0)};
    // The strict comparisons leave out vertices lying exactly on t0 or t1, which the two end
    // points already supply.
    for (size_t i = 0; i < cut.chain.size(); ++i)
        if (cut.station[i] > t0 && cut.station[i] < t1) pts.push_back(cut.chain[i]);
    pts.push_back(cut.point_at(t1));
    VertexNode* head = vertex_chain_of(pts);
    ads_name before;
    // The last entity is noted before drawing because tag_made needs it to tell what was added.
    last_entity_or_null(before);
    if (make_polyline(head, props, 0, 0, records, 0) == RTNORM) tag_made(before, tag);
    freeChain(head);
}

void draw_label_text(const Cutting& cut, double t, const char* label, double height, PointNumberList* tag)
{
    size_t i = cut.segment_at(t);
    const BasePoint &a = cut.chain[i], &b = cut.chain[i + 1];
    BasePoint p = cut.point_at(t);
    // The text is turned towards the end with the larger x, so it reads from left to right
    // whichever way the line was drawn.
    const BasePoint& r = b.x > a.x ? b : a;
    ads_point ins = {p.x, p.y, 0}, rot = {r.x, r.y, 0};
    ads_name before;
    last_entity_or_null(before);
    if (draw_text_common(label, height, ins, rot, "_MC", 0)) tag_made(before, tag);
}

void draw_curb_square(const Cutting& cut, double t, double side, const char* layer, PointNumberList* tag)
{
    size_t i = cut.segment_at(t);
    const BasePoint &a = cut.chain[i], &b = cut.chain[i + 1];
    BasePoint p = cut.point_at(t);
    double l = plan_dist(a, b), h = side / 2;
    double u[2] = {l > 0 ? (b.x - a.x) / l : 1, l > 0 ? (b.y - a.y) / l : 0}, n[2];
    // Passes the address of x as a pair, so BasePoint must keep y directly behind x.
    segment_normal_right(&a.x, &b.x, &n[0], &n[1]);
    auto at = [&](double su, double sn, double out[2]) {
        out[0] = p.x + su * h * u[0] + sn * h * n[0];
        out[1] = p.y + su * h * u[1] + sn * h * n[1];
    };
    double nu[2], nmu[2], umn[2], mumn[2];
    // Corners at plus or minus half a side along the segment (u) and across it (n). For p (5,0),
    // side 2 and a segment towards +x, n is (0,-1), so nu is (6,-1) and mumn is (4,1). The four
    // lines below join them into the sides.
    at(1, 1, nu), at(-1, 1, nmu), at(1, -1, umn), at(-1, -1, mumn);
    make_pattern_line(layer, nu, nmu, tag);
    make_pattern_line(layer, umn, mumn, tag);
    make_pattern_line(layer, nu, umn, tag);
    make_pattern_line(layer, nmu, mumn, tag);
}

struct LabelLine {
    std::string label;
    // spacing is the distance between label positions along the line. halfGap is cleared on each
    // side of a position, but with an empty label it is the whole gap, lying before the position.
    double spacing, halfGap, size;
    bool curb;
};

// The gaps [start, end] at every label position, overlapping ones merged.
std::vector<std::pair<double, double>> gaps_of(const LabelLine& l, const std::vector<double>& positions)
{
    std::vector<std::pair<double, double>> gaps;
    for (double p : positions) {
        // Positions must rise, since only the last gap is looked at for merging. Positions 10 and
        // 14 with halfGap 3 give 7 to 13 and 11 to 17, merged into 7 to 17.
        double a = p - l.halfGap, b = l.label.empty() ? p : p + l.halfGap;
        if (!gaps.empty() && a <= gaps.back().second) gaps.back().second = std::max(gaps.back().second, b);
        else gaps.push_back({a, b});
    }
    return gaps;
}

void cut_label_line(const ads_name base, const BaseChain& chain, const LabelLine& l, PlineProps* props,
                    const char* layer, PointNumberList* tag, EntityRecordList* records)
{
    // Both tests come before the base is erased, so an unusable chain or spacing leaves it in the
    // drawing.
    if (chain.size() < 2 || !step_usable(l.spacing)) return;
    acdbEntDel(base);
    Cutting cut(chain);
    const double length = cut.length();
    std::vector<double> positions;
    // The first label stands one spacing from the start. The small allowance keeps a position that
    // rounding puts just past the end, and min brings it back onto the line.
    for (int k = 1; k * l.spacing <= length + 1e-9; ++k) positions.push_back(std::min(k * l.spacing, length));
    double from = 0;
    // With length 35, spacing 10 and halfGap 2, the pieces are 0 to 8, 12 to 18 and 22 to 28, and
    // the one after the loop is 32 to 35. With length 30 the last gap runs past the end and no
    // such piece follows.
    for (const auto& [a, b] : gaps_of(l, positions)) {
        if (a > from) draw_piece(cut, from, std::min(a, length), props, tag, records);
        from = std::max(from, b);
    }
    if (from < length) draw_piece(cut, from, length, props, tag, records);
    for (double p : positions) {
        if (l.curb) draw_curb_square(cut, p, l.size, layer, tag);
        else if (!l.label.empty()) draw_label_text(cut, p, l.label.c_str(), l.size, tag);
    }
}

// ---- dispatch ----

void give_generated_linetype(const ads_name base, int row, double size, double spacing, EntityRecordList* records)
{
    char name[kGeneratedLinetypeNameSize] = "";
    ValidateLineTypeName(usrdir, LinetypeTable[row].name, size, spacing, name, nullptr, nullptr, records);
    ads_name ss;
    if (acedSSAdd(base, nullptr, ss) != RTNORM) return;
    // The dot calls the built-in command even if it was redefined, and the underscores make the
    // names work in any language version. The first empty string ends the selection, the second
    // the command.
    acedCommand(RTSTR, "._CHANGE", RTPICKS, ss, RTSTR, "", RTSTR, "_p", RTSTR, "_lt", RTSTR, name, RTSTR, "", 0);
    acedSSFree(ss);
}

// Properties of the pieces: the base's, a LINE's as a 2D polyline; never closed.
PlineProps piece_props(const ads_name base, const std::string& type)
{
    PlineProps p = get_pline_props(base);
    // get_pline_props leaves a LINE with kind 4 and perhaps the linetype generation bit, so both
    // are set anew here.
    if (type == "LINE") {
        p.kind = 0;
        p.flags = 0;
        p.linetypeScale = 1.0;
        std::snprintf(p.linetype, sizeof p.linetype, "%s", "CONTINUOUS");
    }
    // The closing segment is already in the chain as a repeated first point. With this bit left
    // on, each piece would be closed onto itself.
    p.flags &= ~1;
    return p;
}

bool starts_with(const char* text, const char* prefix) { return !std::strncmp(text, prefix, std::strlen(prefix)); }

bool is_pattern_label(const std::string& l)
{
    for (const char* k : {"railroad", "railrd2", "wall", "hedge", "ball", "dash", "triang", "fence2", "fence4", "guard"})
        if (l == k) return true;
    return false;
}

}  // namespace

VertexNode* vertex_chain_of(const BaseChain& chain)
{
    VertexNode* head = nullptr;
    VertexNode* tail = nullptr;
    for (const BasePoint& p : chain) {
        VertexNode* v = newVertexZero();
        // When memory runs out the vertices made so far are returned; the caller frees them either
        // way.
        if (!v) break;
        v->x = p.x, v->y = p.y, v->z = p.z;
        v->bulge = p.bulge;
        (tail ? tail->next : head) = v;
        tail = v;
    }
    return head;
}

bool step_usable(double step)
{
    // Zero, negative and NaN steps all fail this comparison. A zero step would keep the loop over
    // the label positions from ending.
    if (step > 1e-6) return true;
    acutPrintf("\nError: special line step %g is too small; the line stays as drawn.", step);
    return false;
}

int tag_made(const ads_name lastBefore, PointNumberList* tag)
{
    return tag_new_entity(lastBefore, CRDName, tag, nullptr);
}

int make_pattern_line(const char* layer, const double a[2], const double b[2], PointNumberList* tag)
{
    // Pattern lines lie at z 0 whatever the elevation of the base line.
    ads_point p = {a[0], a[1], 0}, q = {b[0], b[1], 0};
    resbuf* data = acutBuildList(RTDXF0, "LINE", 8, layer && layer[0] ? layer : "0", 10, p, 11, q, 0);
    ads_name before;
    last_entity_or_null(before);
    int rc = acdbEntMake(data);
    acutRelRb(data);
    if (rc == RTNORM) tag_made(before, tag);
    return rc;
}

void segment_normal_right(const double p[2], const double q[2], double* nx, double* ny)
{
    double dx = q[1] - p[1], dy = p[0] - q[0], l = std::hypot(dx, dy);
    // Points that coincide have no direction, so (1, 0) is given instead of a division by zero.
    // Otherwise the result has length 1: from (0,0) to (10,0) it is (0,-1).
    if (!(l > 0)) {
        *nx = 1, *ny = 0;
        return;
    }
    *nx = dx / l, *ny = dy / l;
}

double angle_difference(double a, double b)
{
    // One correction is enough for angles taken from the same turn: 350 and 10 degrees differ by
    // 340, which becomes -20.
    double d = a - b;
    if (d > M_PI) d -= 2 * M_PI;
    else if (d < -M_PI) d += 2 * M_PI;
    return d;
}

double line_angle_at_point(const double* prev, const double* pt, const double* next, double defaultAngle)
{
    if (!pt || (!prev && !next)) return defaultAngle;
    double r = 0;
    if (prev && next) {
        double in = direction_angle(prev, pt), out = direction_angle(pt, next);
        // Half the signed difference is added to the outgoing direction, because a plain mean
        // fails across zero. Coming in at 350 and leaving at 10 degrees gives 10 - 10 = 0, where
        // the mean would be 180.
        r = out + 0.5 * angle_difference(in, out);
    } else {
        r = prev ? direction_angle(prev, pt) : direction_angle(pt, next);
    }
    return is_flip == 1 ? upright_text_angle(r) : r;
}

BaseChain pline_to_field_points(const ads_name entity)
{
    int closed = 0;
    VertexNode* head = read_polyline_vertices(entity, 1, &closed, nullptr, 0);
    BaseChain c;
    for (const VertexNode* v = head; v; v = v->next) c.push_back({v->x, v->y, v->z, v->bulge});
    // A closed polyline gets its first point again at the end, so the closing segment is an
    // ordinary one; its bulge sits on the point before. A closed triangle gives four points.
    if (closed && c.size() > 1) c.push_back({c[0].x, c[0].y, c[0].z, 0});
    freeChain(head);
    return c;
}

// True says only that the type fits. The chain may still be empty when the vertices could not be
// read, so callers check its size.
bool read_base_chain(const ads_name entity, BaseChain* chain)
{
    const std::string type = entity_type_of(entity);
    if (is_polyline_type(type)) *chain = pline_to_field_points(entity);
    else if (type == "LINE") *chain = line_chain(entity);
    else {
        acutPrintf("\nError: selection not a POLYLINE or LINE");
        return false;
    }
    return true;
}

void flatten_arcs(BaseChain& chain)
{
    BaseChain out;
    bool arcs = false;
    for (size_t i = 0; i < chain.size(); ++i) {
        BasePoint p = chain[i];
        // The last point starts no segment, so whatever bulge it carries is left alone.
        if (p.bulge == 0 || i + 1 == chain.size()) {
            out.push_back(p);
            continue;
        }
        arcs = true;
        double c = plan_dist(p, chain[i + 1]);
        p.bulge = 0;
        if (c < 1e-6) {  // the successor goes; the point takes its place
            chain[i + 1] = p;
            continue;
        }
        out.push_back(p);
        // p is a copy with its bulge cleared for the output; chain[i] still has the bulge that the
        // sampling needs.
        arc_points(chain[i], chain[i + 1], out);
    }
    chain = std::move(out);
    // Thins the many arc samples down to those that shape the curve. A chain without arcs keeps
    // all its vertices, even those in line.
    if (arcs) drop_collinear(chain, kThinTolSq);
}

void draw_special_linetype(int row, const char* linetype, double lineTextSize, double lineSpacing,
                           const char* layer, PointNumberList* tag, EntityRecordList* records)
{
    if (records || row < kFirstDrawnLinetypeRow || row > kLastLinetypeRow) return;
    ads_name base;
    // The base line is whatever entity was made last, so it has to be drawn directly before this
    // call.
    if (acdbEntLast(base) != RTNORM) return;
    // From this row on the line stays whole and only gets a linetype; the rows below it are drawn
    // as separate entities.
    if (row >= kFirstGeneratedLinetypeRow) {
        give_generated_linetype(base, row, lineTextSize, lineSpacing, records);
        return;
    }
    LabelLine l;
    l.label = LinetypeTable[row].label;
    l.size = lineTextSize * ltscale;
    l.spacing = lineSpacing * ltscale;
    l.curb = l.label == "curb";
    int chars = (l.label == "SS" || l.label == "\\\\") ? 2 : 1;
    if (l.label == "other") {
        char typed[kTypedLabelSize] = "";
        // Cancelling the prompt leaves the base line as it was drawn.
        if (acedGetString(0, "\nEnter special line type string: ", typed) != RTNORM) return;
        l.label = typed;
        chars = int(l.label.size());
    }
    // Half the width of the text plus some air. Size 2 with one character gives 1 + 0.57 = 1.57,
    // with two characters 2.57.
    l.halfGap = l.curb ? l.size / 1.3 : (l.size / 2) * chars + l.size / 3.5;
    double dash = 0, gap = 0;
    if (!std::strcmp(LinetypeTable[row].name, "userdash") && linetype &&
        std::sscanf(linetype, "userdash%lg-%lg", &dash, &gap) == 2) {
        // "userdash5-2" gives spacing 7 and a gap of 2 before each position: dashes 0 to 5, 7 to
        // 12 and so on. These numbers are used without ltscale.
        l.spacing = dash + gap;
        l.halfGap = gap;
        l.label.clear();
    }
    const std::string type = entity_type_of(base);
    BaseChain chain;
    if (!read_base_chain(base, &chain)) return;
    if (chain.size() < 2) return;
    // Read while the base still exists, since cut_label_line erases it before drawing the pieces.
    PlineProps props = piece_props(base, type);
    flatten_arcs(chain);
    if (l.label == "treeline" || l.label == "treelin2") {
        draw_treeline_figure(base, chain, l.label == "treeline" ? drawing_scale / 5 : drawing_scale / 10, layer,
                             tag, records);
    } else if (l.label == "hedge") {
        double width = 0;
        // The width is part of the linetype's name, so "hedge12" gives 12; without a number
        // nothing is drawn. The pattern list below also holds "hedge", so this branch has to come
        // first.
        if (linetype && starts_with(linetype, "hedge") && std::sscanf(linetype, "hedge%lg", &width) == 1)
            draw_hedge(base, chain, width, tag);
    } else if (is_pattern_label(l.label)) {
        if (l.label == "fence2" || l.label == "fence4") l.label = "X";
        draw_pattern_figure(base, chain, l.spacing, l.size, l.label.c_str(), layer, tag, records);
    } else {
        // An X line with the labels twice as close. The gap was worked out above for one
        // character, which still fits.
        if (l.label == "fence3") {
            l.label = "X";
            l.spacing /= 2;
        }
        cut_label_line(base, chain, l, &props, layer, tag, records);
    }
    // The extended data came with piece_props and belong to this function, so a return added after
    // that call would have to release them too.
    acutRelRb(props.xdata);
}
