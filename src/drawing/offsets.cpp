// Offsets and parallel lines of linework figures.
//
// State: none.
#include "drawing/offsets.h"
#include "util/linked_list.h"
#include "drawing/drawing_services.h"
#include "drawing/linework.h"
#include "drawing/linework_makers.h"
#include "drawing/tags.h"

#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "geometry/bezier_curve.h"
#include "geometry/chain_offset.h"
#include "geometry/primitives.h"
#include "geometry/quadtree.h"
#include "util/unit_text.h"

#include "cadhost/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kSmoothing = 2.7;
// A squared distance: a middle vertex less than 0.01 from the 3-D line of its neighbours counts as
// lying on it.
constexpr double kCollinearTol2 = 0.0001;
// The sine of the angle between two segments, so lines less than about 0.57 degrees apart count as
// parallel.
constexpr double kNearlyParallel = 0.01;
// The length of the difference of two unit vectors, which for small angles is nearly the angle in
// radians: 0.01 is about 0.57 degrees.
constexpr double kAheadTol = 0.01;

struct V2 {
    double x = 0, y = 0;
};

// The vector from b to a, so the direction of travel from p to q is sub(q, p).
V2 sub(const VertexNode* a, const VertexNode* b) { return {a->x - b->x, a->y - b->y}; }
double length(V2 v) { return std::hypot(v.x, v.y); }
double cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
V2 unit(V2 v)
{
    // A vector of no length gives the zero vector instead of a division by zero; segment_corner
    // then finds a sine of 0 and takes its midpoint branch.
    const double l = length(v);
    return l > 0 ? V2{v.x / l, v.y / l} : V2{};
}
// Right normal of a plan direction (zero for no direction).
V2 unit_normal_right(V2 d)
{
    const V2 u = unit(d);
    // Travel along (1, 0) gives (0, -1): going east, the right side is south.
    return {u.y, -u.x};
}
double plan_dist2(const VertexNode* a, const VertexNode* b)
{
    const V2 d = sub(a, b);
    return d.x * d.x + d.y * d.y;
}

// The number after the special code found as a code token (0 when none); false when not found.
bool offset_code(const char* desc, const char* code, double* value)
{
    char* rest = nullptr;
    double token = 0;
    // When the code is not found, value keeps what it held. When it is found, text left after the
    // code counts before the number of the token.
    if (!find_special(desc, code, &token, &rest, 0)) return false;
    *value = rest ? std::atof(rest) : token;
    return true;
}

bool drawn_row(int row)
{
    return row >= kFirstDrawnLinetypeRow && row <= kLastLinetypeRow;
}

// The z of the line a->a.next at the plan point (x, y), by the parameter along the segment.
double z_along(const VertexNode* a, double x, double y)
{
    const VertexNode* b = a->next;
    const V2 d = sub(b, a);
    const double l2 = d.x * d.x + d.y * d.y;
    if (l2 <= 0) return a->z;
    // The parameter t is not limited to 0..1, because a corner often lies beyond the end of its
    // segment. With z 10 at the start, 12 at the end and a length of 10, a point 15 along has t =
    // 1.5 and gets z 13.
    const double t = ((x - a->x) * d.x + (y - a->y) * d.y) / l2;
    return a->z + t * (b->z - a->z);
}

VertexNode* last_node(VertexNode* head)
{
    while (head && head->next) head = head->next;
    return head;
}

// Step 3: the offset of every segment of the work copy, each a chain of two nodes.
std::vector<VertexNode*> parallel_segments(const VertexNode* work, double d, double dz, double f, int perVertex)
{
    std::vector<VertexNode*> out;
    for (const VertexNode* p = work; p && p->next; p = p->next) {
        const VertexNode* q = p->next;
        const V2 n = unit_normal_right(sub(q, p));
        // With perVertex the work copy's bulge and station fields hold offsets, not arc data. The
        // two ends may have different distances, say 2 and 4, and the offset segment is then not
        // parallel to its original.
        const double dP = perVertex ? p->bulge : d, dQ = perVertex ? q->bulge : d;
        const double zP = perVertex ? p->station : dz, zQ = perVertex ? q->station : dz;
        VertexNode* seg = append_offset_vertex(nullptr, p, n.x, n.y, f, dP, zP);
        if (!seg) break;
        append_offset_vertex(seg, q, n.x, n.y, f, dQ, zQ);
        // append_offset_vertex returns the head even when it could not make a node, so the missing
        // second node is the only sign of failure. The half segment is freed, and each chain in
        // the result has exactly two nodes, as join_corners expects.
        if (!seg->next) {
            freeChain(seg);
            break;
        }
        out.push_back(seg);
    }
    return out;
}

VertexNode* copy_node(const VertexNode* n)
{
    VertexNode* c = newVertexZero();
    if (c) c->x = n->x, c->y = n->y, c->z = n->z;
    return c;
}

// Directions that differ: the corner does not lie on the side of the start that u points to.
bool turned_back(V2 u, V2 v)
{
    // Both arguments are unit vectors or zero. A corner straight behind the start gives a
    // difference of 2, and a corner on the start itself gives a zero v and a difference of 1, so
    // both count as turned back.
    return length(V2{u.x - v.x, u.y - v.y}) > kAheadTol;
}

// Links node behind after, freeing what followed after.
void replace_tail(VertexNode* after, VertexNode* node)
{
    // The whole old tail is freed, so node must not be part of it.
    freeChain(after->next);
    after->next = node;
}

// Step 4: the offset segments joined at their corners into one list.
VertexNode* join_corners(const std::vector<VertexNode*>& segs, bool closed)
{
    if (segs.empty()) return nullptr;
    // The result is built from new nodes only. The segments are just read and stay with the
    // caller, which frees them afterwards.
    VertexNode* head = copy_node(segs[0]);
    if (!head) return nullptr;
    if (segs.size() == 1) {
        head->next = copy_node(segs[0]->next);
        return head;
    }
    VertexNode* prev = nullptr;
    for (size_t k = 0; k + 1 < segs.size(); ++k) {
        const VertexNode* a0 = segs[k];
        const VertexNode* b0 = segs[k + 1];
        VertexNode* corner = segment_corner(a0, b0, 0);
        if (!corner) break;
        bool fired = false;
        // Seen from the start of the first segment, its corner should lie in the direction of
        // travel. If it does not, the neighbour's offset line crosses before the segment begins.
        if (k == 0) fired = turned_back(unit(sub(a0->next, a0)), unit(sub(corner, a0)));
        // The same test for the last segment, seen from its far end and looking back.
        if (!fired && k + 2 == segs.size()) fired = turned_back(unit(sub(b0, b0->next)), unit(sub(corner, b0->next)));
        if (prev) {
            replace_tail(prev, corner);
        } else if (fired) {
            // No corner is linked yet, so the copied start is the whole list; the corner takes its
            // place as the head.
            freeChain(head);
            head = corner;
        } else {
            replace_tail(head, corner);
        }
        // The end of the following segment is a provisional tail: the next round replaces it with
        // the next corner, and after the last round it stays as the end of the list. If a corner
        // cannot be made, the list built so far still ends in a proper node.
        if (!fired) corner->next = copy_node(b0->next);
        prev = corner;
    }
    if (!closed || !prev) return head;
    // The last segment is passed first, so the closing corner gets the elevation of the last
    // segment's end.
    VertexNode* cc = segment_corner(segs.back(), segs.front(), 0);
    if (!cc) return head;
    if (!prev->next) {
        prev->next = cc;
    } else if (plan_dist2(cc, prev) > plan_dist2(prev->next, prev)) {
        replace_tail(prev, cc);
    } else {
        replace_tail(prev->next, cc);
    }
    return head;
}

// The segments of the offset list in a quadtree, to find the crossings of a segment among the later
// ones without walking them all. Segment i starts at nodes[i]; a node's spare1 holds its place in
// the list (a corner node put in takes the place of the node it replaces), so that only segments
// after a given node are taken. Segments behind the walk may change or go; the ones ahead never do.
class LaterSegments {
public:
    // Writes spare1 of every node, so nothing else may keep a value there while the walk runs. The
    // boxes are taken from the positions at this moment and are not updated when nodes move.
    explicit LaterSegments(VertexNode* head)
    {
        for (VertexNode* n = head; n; n = n->next) {
            n->spare1 = static_cast<int>(nodes_.size());
            nodes_.push_back(n);
        }
        // A list of n nodes has n - 1 segments. The test keeps an empty list from wrapping the
        // unsigned size around.
        std::vector<QuadTreeBox> boxes(nodes_.size() > 1 ? nodes_.size() - 1 : 0);
        for (size_t i = 0; i < boxes.size(); ++i)
            boxes[i].SetSegment(nodes_[i]->x, nodes_[i]->y, nodes_[i + 1]->x, nodes_[i + 1]->y, static_cast<int>(i));
        tree_.Build(boxes.data(), static_cast<int>(boxes.size()), 100);
        // Room for every segment at once, so a search cannot find more hits than fit.
        hits_.resize(boxes.size());
    }
    // The last segment from b on that crosses a->a.next (as first_crossing_segment tests it); null
    // when none.
    VertexNode* LastCrossing(VertexNode* a, VertexNode* b)
    {
        if (!a || !a->next || !b || !b->next) return nullptr;
        // The small margin gives the search box some width even for a segment parallel to an axis.
        const double q[4] = {std::min(a->x, a->next->x) - 1e-6, std::min(a->y, a->next->y) - 1e-6,
                             std::max(a->x, a->next->x) + 1e-6, std::max(a->y, a->next->y) + 1e-6};
        int count = 0;
        tree_.Search(q, hits_.data(), &count, static_cast<int>(hits_.size()));
        const double a0[3] = {a->x, a->y, 0}, a1[3] = {a->next->x, a->next->y, 0};
        int best = -1;
        for (int h = 0; h < count; ++h) {
            const int i = hits_[static_cast<size_t>(h)];
            // The place must be tested before nodes_ is read: nodes cut out earlier are freed but
            // keep their entries, and their places all lie before b. Hits may come in any order;
            // one that cannot beat the best so far is dropped without the crossing test.
            if (i < b->spare1 || i <= best) continue;
            const VertexNode* s = nodes_[static_cast<size_t>(i)];
            if (!s->next) continue;
            const double s0[3] = {s->x, s->y, 0}, s1[3] = {s->next->x, s->next->y, 0};
            double o1[3], o2[3];
            if (segIntersect(a0, a1, s0, s1, o1, o2, 1e-9) == 1) best = i;
        }
        return best < 0 ? nullptr : nodes_[static_cast<size_t>(best)];
    }

private:
    std::vector<VertexNode*> nodes_;
    QuadTree tree_;
    std::vector<int> hits_;
};

// Step 5: later segments that cross a segment are cut out; within the first |d| of the chain the
// two crossing segments are only moved to the crossing.
void cut_crossings(VertexNode* head, double d)
{
    // The length walked so far, including the current segment. The check against |d| comes at the
    // end of a round, so the segment that passes the limit is still treated as within it. With d =
    // 5 and segments of 3 and 4, run is 3 and then 7, and the third segment is the first that can
    // cut nodes out.
    double run = 0;
    bool passed = false;
    LaterSegments later(head);
    VertexNode* p = head;
    VertexNode* q = p ? p->next : nullptr;
    while (p && q) {
        run += std::sqrt(plan_dist2(p, q));
        // The segment from q shares the point q with the current one, so the search starts one
        // segment later.
        VertexNode* x = q->next ? later.LastCrossing(p, q->next) : nullptr;
        VertexNode* until = q->next;
        if (x) {
            // The two segments may pass the crossing at different heights, so the mean of both is
            // taken there.
            VertexNode* c = segment_corner(p, x, 1);
            if (c) {
                VertexNode* xNext = x->next;
                if (!passed) {
                    // Nothing is unlinked here: the start of the current segment and the end of
                    // the crossing one move to the same point, and the nodes between them stay.
                    p->x = xNext->x = c->x, p->y = xNext->y = c->y, p->z = xNext->z = c->z;
                    freeChain(c);
                } else {
                    c->spare1 = x->spare1;
                    // Cutting the link behind x first makes freeChain stop there, so xNext and the
                    // rest of the list survive. The place of x has to be read before this, since x
                    // is freed with the others.
                    x->next = nullptr;
                    freeChain(p->next);
                    p->next = c;
                    c->next = xNext;
                }
                // The walk goes on at the segment that ends in xNext, without testing the ones
                // between. The next search starts behind xNext, so the outdated box of a segment
                // whose start has just moved is not used.
                until = xNext;
            }
        }
        while (p->next && p->next != until) p = p->next;
        q = p->next;
        if (run > std::fabs(d)) passed = true;
    }
}

}  // namespace

void read_offset_codes(FieldPoint* pt, FigureOffsets* offsets, int polyline, int threeD)
{
    if (!pt || !offsets) return;
    const char* desc = pt->desc;
    // Every offset code (OH, OFL, OFB, OV) begins with 'O': without a token so begun there is none.
    if (!TokenStarts(desc).may_begin("O")) return;
    double v = 0;
    bool horizontal = false;
    // The new value is collected here and stored only after the perVertex test, which needs the
    // value from before this point. Of several codes on one point the last one tested wins: OH 5
    // with OFL 3 gives -3 and one side.
    double value = offsets->value;
    if (offset_code(desc, "OH", &v)) value = v, offsets->kind = 1, horizontal = true;
    if (offset_code(desc, "OFL", &v)) value = -v, offsets->kind = 1, horizontal = true;
    if (offset_code(desc, "OFB", &v)) value = v, offsets->kind = 2, horizontal = true;
    if (horizontal) {
        // A horizontal code on a figure that already has an offset means that the distance changes
        // along the way, so the values carried by the vertices are used from then on.
        if (threeD && offsets->value != 0) offsets->perVertex = 1;
        offsets->value = value;
    }
    if (polyline && offset_code(desc, "OV", &v)) {
        // Only 3D figures note that OV was seen; draw_polyline_offsets needs that to draw a figure
        // that has no horizontal code.
        if (threeD) {
            if (offsets->ov != 0) offsets->perVertex = 1;
            offsets->ovSeen = 1;
        }
        offsets->ov = v;
    }
}

int make_offset_line(const double p1[3], const double p2[3], double offset, FieldCodeDef* def, int withLinetype,
                     const char* layer, PointNumberList* tag, EntityRecordList* records)
{
    if (offset == 0 || !def) return RTNONE;
    const double dx = p2[0] - p1[0], dy = p2[1] - p1[1];
    const double len = std::hypot(dx, dy);
    if (len == 0) return RTNONE;
    // The right normal scaled to the offset: from (0, 0) to (10, 0) with offset 2 the shift is (0,
    // -2), and a negative offset turns it to the left.
    const double sx = dy / len * offset, sy = -dx / len * offset;
    const double a[3] = {p1[0] + sx, p1[1] + sy, p1[2]}, b[3] = {p2[0] + sx, p2[1] + sy, p2[2]};
    const int status = make_line(a, b, layer, withLinetype ? def->linetype : nullptr, -1, CRDName, tag, records);
    const int row = linetype_index(def->linetype);
    if (status == RTNORM && drawn_row(row))
        draw_special_linetype(row, def->linetype, def->lineTextSize, def->lineSpacing, layer, tag, records);
    return status;
}

void draw_segment_offsets(const double p1[3], const double p2[3], LineworkFigure& fig, EntityRecordList* records)
{
    const FigureOffsets& o = fig.offsets;
    make_offset_line(p1, p2, o.value, fig.def, fig.setLinetype, fig.layer, fig.tag, records);
    // For both sides the second line is the mirror of the first. An offset of 0 draws neither,
    // since make_offset_line returns at once.
    if (o.kind == 2) make_offset_line(p1, p2, -o.value, fig.def, fig.setLinetype, fig.layer, fig.tag, records);
}

VertexNode* offset_chain_signed(VertexNode* chain, double offset, int option, PlineProps props)
{
    if (!chain || offset == 0) return nullptr;
    const int side = offset >= 0 ? 1 : 0;
    // The closing vertex is added to a copy, so the chain of the figure stays as it is.
    VertexNode* copy = copyChain(chain, 0);
    VertexNode* end = last_node(copy);
    if ((props.flags & 1) && chainCount(copy) > 2) {
        const double first[3] = {copy->x, copy->y, copy->z}, last[3] = {end->x, end->y, end->z};
        // A chain whose ends already meet gets no second closing vertex, which would make a
        // segment of no length.
        if (dist2d(first, last) > 1e-6) end->next = newVertex(first);
    }
    VertexNode* result = offsetChain(copy, std::fabs(offset), side, option, 1, 1);
    freeChain(copy);
    return result;
}

namespace {

// One offset polyline of a figure, made and tagged; the chain is freed.
void make_offset_polyline(LineworkFigure& fig, VertexNode* chain, EntityRecordList* records)
{
    if (!chain) return;
    if (fig.smooth && chainCount(chain) > 2) chain = bezierCurveChain(chain, kSmoothing);
    ads_name before;
    // Must be taken before the polyline is made: tag_new_entity is given the entity that was last
    // until then.
    last_entity_or_null(before);
    if (make_polyline(chain, fig.props, 1, 0, records, 0) == RTNORM)
        tag_new_entity(before, CRDName, fig.tag, records);
    freeChain(chain);
}

}  // namespace

void draw_polyline_offsets(LineworkFigure& fig, EntityRecordList* records)
{
    const FigureOffsets& o = fig.offsets;
    if (!fig.chain || !fig.props) return;
    // 2D figures choose the side by the sign of the offset. 3D figures keep the offset and pass a
    // factor of 1 or -1, which also mirrors the distances carried by the vertices.
    if (!fig.threeD) {
        if (o.value == 0) return;
        make_offset_polyline(fig, offset_chain_signed(fig.chain, o.value, 0, *fig.props), records);
        if (o.kind == 2) make_offset_polyline(fig, offset_chain_signed(fig.chain, -o.value, 0, *fig.props), records);
        return;
    }
    // A 3D figure with only an OV code is still drawn, as a line with changed elevation.
    if (o.kind != 1 && o.kind != 2 && !o.ovSeen) return;
    make_offset_polyline(fig, offset_vertex_chain(fig.chain, o.value, o.ov, 1.0, o.perVertex, fig.props), records);
    if (o.kind == 2)
        make_offset_polyline(fig, offset_vertex_chain(fig.chain, o.value, o.ov, -1.0, o.perVertex, fig.props),
                             records);
}

VertexNode* append_offset_vertex(VertexNode* head, const VertexNode* base, double dx, double dy, double f1,
                                 double f2, double dz)
{
    VertexNode* n = newVertexZero();
    if (!n) return head;
    n->x = base->x + dx * f1 * f2;
    n->y = base->y + dy * f1 * f2;
    // The marker is compared exactly, so callers must pass the constant itself, not a computed
    // value. The vertical offset is not multiplied by the factors, so both sides of a figure are
    // raised alike.
    n->z = dz == kNoElevationOffset ? base->z : base->z + dz;
    if (!head) return n;
    last_node(head)->next = n;
    return head;
}

VertexNode* segment_corner(const VertexNode* a0, const VertexNode* b0, int interpolateZ)
{
    if (!a0 || !b0 || !a0->next || !b0->next) return nullptr;
    const VertexNode* a1 = a0->next;
    const VertexNode* b1 = b0->next;
    double minX = std::fmin(std::fmin(a0->x, a1->x), std::fmin(b0->x, b1->x));
    double maxX = std::fmax(std::fmax(a0->x, a1->x), std::fmax(b0->x, b1->x));
    double minY = std::fmin(std::fmin(a0->y, a1->y), std::fmin(b0->y, b1->y));
    double maxY = std::fmax(std::fmax(a0->y, a1->y), std::fmax(b0->y, b1->y));
    // The box around the four ends grows by its own size on each side: x from 0 to 10 becomes -10
    // to 20. This stops a far crossing of two flat-angled lines from drawing a long spike.
    const double w = maxX - minX, h = maxY - minY;
    minX -= w, maxX += w, minY -= h, maxY += h;

    const ads_point pa0 = {a0->x, a0->y, 0}, pa1 = {a1->x, a1->y, 0}, pb0 = {b0->x, b0->y, 0}, pb1 = {b1->x, b1->y, 0};
    ads_point at = {0, 0, 0};
    // The 0 makes acdbInters treat both segments as endless lines, so a crossing beyond their ends
    // is found too.
    const bool crossed = acdbInters(pa0, pa1, pb0, pb1, 0, at) == RTNORM;
    // Nearly parallel: the directions' sine, not a slope difference that blows up for steep lines.
    const double sine = std::fabs(cross(unit(sub(a1, a0)), unit(sub(b1, b0))));
    const bool inBox = crossed && at[0] >= minX && at[0] <= maxX && at[1] >= minY && at[1] <= maxY;

    VertexNode* c = newVertexZero();
    if (!c) return nullptr;
    if (inBox && sine >= kNearlyParallel) {
        c->x = at[0], c->y = at[1];
        c->z = interpolateZ ? (z_along(a0, at[0], at[1]) + z_along(b0, at[0], at[1])) / 2 : a1->z;
        return c;
    }
    // The ends are paired as a1 with b0 or as a0 with b1, whichever two are nearer. For (0,
    // 0)-(10, 0) and (12, 0)-(20, 0) the squared distances are 4 and 400, so the corner is (11,
    // 0).
    const VertexNode* m1 = plan_dist2(b0, a1) < plan_dist2(b1, a0) ? a1 : b1;
    const VertexNode* m2 = m1 == a1 ? b0 : a0;
    c->x = (m1->x + m2->x) / 2, c->y = (m1->y + m2->y) / 2;
    c->z = interpolateZ ? (z_along(a0, c->x, c->y) + z_along(b0, c->x, c->y)) / 2 : a1->z;
    return c;
}

VertexNode* first_crossing_segment(VertexNode* a, VertexNode* b)
{
    if (!a || !a->next || !b || !b->next) return nullptr;
    const double a0[3] = {a->x, a->y, 0}, a1[3] = {a->next->x, a->next->y, 0};
    // The node returned is the start of the crossing segment, not the crossing point. This walks
    // the chain on each call; LaterSegments makes the same test through a quadtree but returns the
    // last hit.
    for (VertexNode* s = b; s->next; s = s->next) {
        const double s0[3] = {s->x, s->y, 0}, s1[3] = {s->next->x, s->next->y, 0};
        double o1[3], o2[3];
        if (segIntersect(a0, a1, s0, s1, o1, o2, 1e-9) == 1) return s;
    }
    return nullptr;
}

VertexNode* remove_collinear_3d(VertexNode* head, double tol2)
{
    if (!head || !head->next) return head;
    bool removed = true;
    while (removed) {
        removed = false;
        for (VertexNode* p = head; p && p->next && p->next->next;) {
            VertexNode* q = p->next;
            VertexNode* r = q->next;
            const Vector3 pq(q->x - p->x, q->y - p->y, q->z - p->z), pr(r->x - p->x, r->y - p->y, r->z - p->z);
            const double pr2 = vecDot(pr, pr);
            // The foot of q on the line from p to r. When r lies on p there is no line, and w
            // becomes the plain distance from p to q.
            const double t = pr2 > 0 ? vecDot(pq, pr) / pr2 : 0;
            const Vector3 w = vecSub(pq, vecScale(t, pr));
            if (!(vecDot(w, w) >= tol2)) {
                p->next = r;
                // Without this freeChain would free the rest of the list as well.
                q->next = nullptr;
                freeChain(q);
                removed = true;
                // Going on from r keeps two neighbours from being removed in one pass; the next
                // pass looks again. Of points at 0, 1, 2, 3 and 4 on a line, the first pass
                // removes 1 and 3, the second removes 2, and the two ends remain.
                p = r;
            } else {
                p = q;
            }
        }
    }
    return head;
}

VertexNode* offset_vertex_chain(VertexNode* chain, double d, double dz, double factor, int perVertex,
                                PlineProps* props)
{
    // All work is done on this copy: it is thinned and closed, each segment is offset by itself,
    // the segments are joined at their corners and later crossings are cut. For (0, 0), (10, 0),
    // (10, 10) with d = 1 the segments become (0, -1)-(10, -1) and (11, 0)-(11, 10), and the
    // result is (0, -1), (11, -1), (11, 10).
    VertexNode* work = remove_collinear_3d(copyChain(chain, 0), kCollinearTol2);
    if (chainCount(work) < 2) return work;
    VertexNode* end = last_node(work);
    if (props && (props->flags & 1)) {
        const double first[3] = {work->x, work->y, work->z}, last[3] = {end->x, end->y, end->z};
        if (dist2d(first, last) > 1e-6) {
            VertexNode* n = newVertex(first);
            // The closing vertex takes the offsets of the last vertex, so with perVertex the
            // closing segment keeps one distance over its whole length.
            if (n) n->bulge = end->bulge, n->station = end->station, end->next = n, end = n;
        }
    }
    // Compared exactly, which holds for the vertex just added from the first one's coordinates. A
    // chain that already ends on its start counts as closed without the bit.
    const bool closed = end != work && end->x == work->x && end->y == work->y;
    const std::vector<VertexNode*> segs = parallel_segments(work, d, dz, factor, perVertex);
    freeChain(work);
    VertexNode* out = join_corners(segs, closed);
    for (VertexNode* seg : segs) freeChain(seg);
    cut_crossings(out, d);
    return out;
}

double side_of_field_point(const double p[2], const FieldPoint* a, const FieldPoint* fallback)
{
    if (!p || !a) return 1.0;
    const FieldPoint* b = a->next ? a->next : fallback;
    if (!b) return 1.0;
    const double dx = b->x - a->x, dy = b->y - a->y;
    double len = std::hypot(dx, dy);
    if (len == 0) len = 1e-7;
    // The signed distance of p from the line, positive on the left: for a line from (0, 0) to (10,
    // 0) and p at (3, 2) it is 2. With both points in one place it is 0, which gives 1.0.
    const double left = (dx * (p[1] - a->y) - dy * (p[0] - a->x)) / len;
    return left >= 0 ? 1.0 : -1.0;
}

FieldPoint* reverse_field_points(FieldPoint* head) { return reverse_links(head); }

double tangent_arc_bulge(double pt[3], const FieldPoint* a, const FieldPoint* b)
{
    if (!pt || !a || !b) return 0;
    const double cx = b->x - a->x, cy = b->y - a->y;
    const double tx = a->x - pt[0], ty = a->y - pt[1];
    if (std::hypot(cx, cy) < 1e-6 || std::hypot(tx, ty) == 0) return 0;
    // The centre: on the normal at a and on the perpendicular bisector of the chord.
    const ads_point pa = {a->x, a->y, 0}, pb = {b->x, b->y, 0};
    // The direction of travel turned a quarter to the left. When b lies straight ahead or behind,
    // this line is parallel to the bisector, there is no centre and the result is 0.
    const ads_point normalEnd = {a->x - ty, a->y + tx, 0};
    const ads_point mid = {(a->x + b->x) / 2, (a->y + b->y) / 2, 0}, midEnd = {mid[0] - cy, mid[1] + cx, 0};
    ads_point centre = {0, 0, 0};
    if (acdbInters(pa, normalEnd, mid, midEnd, 0, centre) != RTNORM) return 0;
    // Where the tangent at a meets the tangent at b.
    const ads_point from = {pt[0], pt[1], 0};
    // The radius at b turned by a quarter gives the direction of the tangent there.
    const ads_point tangentEnd = {b->x - (b->y - centre[1]), b->y + (b->x - centre[0]), 0};
    ads_point meet = {0, 0, 0};
    const double p0[2] = {pt[0], pt[1]}, p1[2] = {a->x, a->y}, q[2] = {b->x, b->y};
    const double side = side_of_line(p0, p1, q);  // +1: b lies right, the arc turns clockwise
    // pt changes only here, after its old position has gone into tx, ty and p0. For a half circle
    // the tangents are parallel and pt stays, but the bulge is still returned.
    if (acdbInters(from, pa, pb, tangentEnd, 0, meet) == RTNORM) pt[0] = meet[0], pt[1] = meet[1];
    // The angle from tangent to chord is half the angle of the arc, and a bulge is the tangent of
    // a quarter of it. With pt (-1, 0), a (0, 0) and b (1, -1) the turn is 45 degrees, the bulge
    // -0.414, and pt moves to (1, 0).
    const double turn = std::fabs(std::atan2(tx * cy - ty * cx, tx * cx + ty * cy));  // tangent to chord
    return -side * std::tan(turn / 2);
}
