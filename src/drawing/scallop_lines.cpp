// Scallop lines.
#include "drawing/scallop_lines.h"
#include "drawing/linework_makers.h"
#include "drawing/point_xdata.h"
#include "drawing/polyline_readback.h"
#include "drawing/line_patterns.h"
#include "drawing/tags.h"
#include "engine/settings.h"
#include "util/qlstring.h"

#include "cadhost/console.h"
#include "cadhost/db.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Points every chord along the chain from its start, carried across vertices (3D or plan
// lengths), each with the bulge; the first point leads, the last one is not included.
BaseChain scallop_points(const BaseChain& chain, double chord, double bulge, bool threeD)
{
    // The start point goes in by hand because the loop only adds points one whole chord further
    // on. The chain must not be empty; both callers refuse fewer than two points.
    BaseChain out{{chain[0].x, chain[0].y, chain[0].z, bulge}};
    // Length walked since the last point placed. With chord 10 and a first segment of 25, points
    // fall at 10 and 20 and 5 is carried, so the next segment gets its first point 5 along.
    double carried = 0;
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        const BasePoint &a = chain[i], &b = chain[i + 1];
        double dz = threeD ? b.z - a.z : 0;
        double len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + dz * dz);
        // Distance from a to the next point, taken before this segment's length is added to
        // carried.
        double next = chord - carried;
        carried += len;
        // A segment can hold several points or none. The len test keeps a repeated vertex from
        // causing a division by zero.
        while (carried >= chord && len > 0) {
            double f = next / len;
            out.push_back({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), threeD ? a.z + f * (b.z - a.z) : chain[0].z,
                           bulge});
            next += chord;
            carried -= chord;
        }
    }
    return out;
}

// Elevation is ignored, so points one above the other count as the same.
bool same_plan_point(const BasePoint& a, const BasePoint& b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-6; }

// The orientation test's neighbours of v in the ring: next moves on over points at v's height.
int ring_sense(const BaseChain& c, size_t v, bool byLargestX)
{
    const size_t n = c.size();
    // Adding n before subtracting 1 keeps the unsigned index from wrapping when v is 0. The loop
    // below stops at prev, so a ring of equal heights still ends.
    size_t prev = (v + n - 1) % n, next = (v + 1) % n;
    while (c[next].y == c[v].y && next != prev) next = (next + 1) % n;
    // At the rightmost vertex a counter-clockwise ring climbs, at the leftmost it descends, hence
    // the two mirrored tests.
    if (byLargestX) return c[prev].y <= c[next].y ? -1 : 1;
    return c[next].y <= c[prev].y ? -1 : 1;
}

}  // namespace

int chain_orientation(const BaseChain& chain)
{
    BaseChain c = chain;
    // A repeated closing point would make a vertex its own neighbour in the ring, so it is dropped
    // first.
    if (c.size() > 1 && same_plan_point(c.front(), c.back())) c.pop_back();
    if (c.empty()) return 1;
    double ymin = c[0].y, ymax = c[0].y;
    for (const BasePoint& p : c) ymin = std::fmin(ymin, p.y), ymax = std::fmax(ymax, p.y);
    // Leftmost vertex strictly between the lowest and highest points, the later one on a tie; -1
    // while none is found. The exact comparisons hold because ymin and ymax are copies of vertex
    // values.
    long v = -1;
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i].y != ymin && c[i].y != ymax && (v < 0 || c[i].x <= c[size_t(v)].x)) v = long(i);
    if (v >= 0) {
        bool extremeLeft = false;
        for (const BasePoint& p : c)
            if (p.x < c[size_t(v)].x && (p.y == ymin || p.y == ymax)) extremeLeft = true;
        // A top or bottom point further left means v is not the ring's true left extreme, so the
        // rightmost vertex decides instead.
        if (extremeLeft) {
            size_t r = 0;
            for (size_t i = 0; i < c.size(); ++i)
                if (c[i].x >= c[r].x) r = i;
            return ring_sense(c, r, true);
        }
        return ring_sense(c, size_t(v), false);
    }
    // All vertices lie at the top or bottom height, as in an upright rectangle. For (0,0), (4,0),
    // (4,4), (0,4) the tie picks (0,4); the ring goes down from there to (0,0), which gives -1.
    size_t l = 0;
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i].x <= c[l].x) l = i;
    return ring_sense(c, l, false);
}

void make_bulged_polyline(const BaseChain& chain, const char* layer, int closed, int colour, PointNumberList* tag,
                          EntityRecordList* records)
{
    PlineProps props;
    initPlineProps(&props);
    props.colour = colour < 0 ? 256 : colour;
    std::snprintf(props.linetype, sizeof props.linetype, "%s", "BYLAYER");
    std::snprintf(props.layer, sizeof props.layer, "%s", layer ? layer : "");
    if (closed) props.flags |= 1;
    props.kind = 2;
    for (const BasePoint& p : chain)
        if (p.z != chain[0].z) props.kind = 1;
    VertexNode* head = vertex_chain_of(chain);
    // Noted just before the polyline is made, so that tagging can tell the new entity from an
    // older last one.
    ads_name before;
    last_entity_or_null(before);
    if (make_polyline(head, &props, 1, 0, records, 0) == RTNORM) tag_made(before, tag);
    freeChain(head);
}

int draw_treeline(const BaseChain& chain, double chord, const char* layer, PointNumberList* tag,
                  EntityRecordList* records)
{
    if (chain.size() < 2 || !step_usable(chord)) return RTNORM;
    // A positive bulge curves to the right of travel, which is outside a counter-clockwise ring.
    // Orientation -1 gives +0.7 and +1 gives -0.7, so the arcs point outward either way.
    BaseChain s = scallop_points(chain, chord, -0.7 * chain_orientation(chain), true);
    BasePoint last = chain.back();
    last.bulge = 0;
    // When the length is a multiple of the chord, the walk already ended on the last point. A
    // closed ring shorter than one chord yields only its start, so the end is still added to give
    // two vertices.
    if (same_plan_point(last, s.back()) && s.size() > 1) s.back().bulge = 0;
    else s.push_back(last);
    make_bulged_polyline(s, layer, 0, -1, tag, records);
    return RTNORM;
}

void draw_treeline_figure(const ads_name base, const BaseChain& chain, double chord, const char* layer,
                          PointNumberList* tag, EntityRecordList* records)
{
    // Tested before the deletion, since draw_treeline's own refusal would come after the base is
    // gone.
    if (!step_usable(chord)) return;
    acdbEntDel(base);
    draw_treeline(chain, chord, layer, tag, records);
}

void scallop_entity(const ads_name entity, double chord, double bulge, EntityRecordList* records)
{
    if (records || !step_usable(chord)) return;
    // The tag's point text is carried over as it stands (a list rebuilt from it would split ranges).
    qlString points, extra;
    // Tag, points and properties are all read before acdbEntDel removes the entity below.
    const int tagged = read_tarnex_xdata(const_cast<long*>(entity), nullptr, &points, &extra, nullptr);
    BaseChain chain;
    if (!read_base_chain(entity, &chain) || chain.size() < 2) return;
    PlineProps props = get_pline_props(entity);
    resbuf* type = acdbEntGet(entity);
    for (const resbuf* rb = type; rb; rb = rb->rbnext)
        if (rb->restype == 0 && std::string(rb->resval.rstring) == "LINE") {
            props.kind = 0;
            props.flags = 0;
            props.linetypeScale = 1.0;
            std::snprintf(props.linetype, sizeof props.linetype, "%s", "CONTINUOUS");
        }
    acutRelRb(type);
    // scallop_points measures straight lengths and ignores incoming bulges, so arcs have to be
    // dealt with before it runs.
    flatten_arcs(chain);
    acdbEntDel(entity);
    BaseChain s = scallop_points(chain, chord, bulge, false);
    BasePoint last = chain.back();
    last.z = chain[0].z;
    // On a closed polyline the last vertex's bulge shapes the segment back to the start, so it is
    // kept here, unlike in draw_treeline.
    last.bulge = bulge;
    const bool closed = props.flags & 1;
    // The end is left out where the closing segment already returns to it or the walk stopped on
    // it; a second vertex there would add a zero-length segment.
    if (!(closed && same_plan_point(last, chain[0])) && !same_plan_point(last, s.back())) s.push_back(last);
    VertexNode* head = vertex_chain_of(s);
    make_polyline(head, &props, 1, 0, nullptr, 0);
    freeChain(head);
    acutRelRb(props.xdata);
    ads_name made;
    if (tagged && acdbEntLast(made) == RTNORM) tarnex_xdata_write(made, CRDName, points.buffer, extra.buffer, nullptr);
}

void draw_hedge(const ads_name base, const BaseChain& chain, double width, PointNumberList* tag)
{
    if (chain.size() < 2 || !step_usable(1.5 * width)) return;
    const double p[2] = {chain[0].x, chain[0].y}, k[2] = {chain[1].x, chain[1].y};
    double n[2];
    segment_normal_right(p, k, &n[0], &n[1]);
    // One point on each side of the second vertex, used only to tell offset_toward which way to
    // go.
    const double right[2] = {k[0] + 1.7 * n[0], k[1] + 1.7 * n[1]}, left[2] = {k[0] - 1.7 * n[0], k[1] - 1.7 * n[1]};
    ads_name first, second;
    const int haveFirst = offset_toward(base, width / 4, k, right, tag, first);
    const int haveSecond = offset_toward(base, width / 4, k, left, tag, second);
    // On a straight run each arc rises bulge * chord / 2 = width / 4 above its offset line, so a
    // side reaches width / 2 from the base. For width 4: offset 1, chord 6, rise 1, reach 2. The
    // opposite signs turn both sides outward.
    if (haveFirst) scallop_entity(first, 1.5 * width, 1.0 / 3, nullptr);
    if (haveSecond) scallop_entity(second, 1.5 * width, -1.0 / 3, nullptr);
}
