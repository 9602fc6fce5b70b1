// Curves between PC and PT inside the polyline figures of the linework: the look-ahead from the
// curve's start, then the curve to its PT by the curve mode (Bezier, sequential arcs, best fit),
// the single arc through the start and the next two points, or a plain vertex. 2D polylines keep
// arcs as bulges; 3D polylines get arcs as points.
//
// Only points that take part in the figure are points of a curve: processed by the run, not a
// JOG carrier and, in the 3D pass, in the run's point range. A point passed over between two
// curve points never becomes a point of the arc.
//
// State: none.
#include "drawing/curve_makers.h"
#include "drawing/code_parsing.h"
#include "drawing/draw_command.h"
#include "drawing/drawing_services.h"
#include "drawing/linework.h"
#include "drawing/point_preparation.h"
#include "drawing/run_report.h"
#include "drawing/tags.h"

#include "coordfiles/crd_range.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "geometry/arcs.h"
#include "geometry/chain_passes.h"
#include "geometry/primitives.h"
#include "util/qlstring.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kSamplesPerHalf = 15;
constexpr double kSeed[3] = {0, 0, 0};

struct LookAhead {
    int count = 1;
    bool ptFound = false;
    int second = -1, third = -1;  // indices of the first two points counted after the start
};

bool counted(const LineworkFigure& fig, const FieldPoint* q)
{
    if (!takes_part(q)) return false;
    if (!fig.threeD || !rons.buffer || !rons.buffer[0]) return true;
    return point_in_range(q->name, rons.buffer) != 0;
}

// A point on which the figure being drawn ends.
bool ends_figure(const LineworkFigure& fig, const FieldPoint* q)
{
    return q->figure_state == -1 || (!fig.threeD && q->figure_state == 1);
}

LookAhead look_ahead(LineworkFigure& fig, int i)
{
    LookAhead la;
    for (int j = i + 1; j < num_pnts; ++j) {
        FieldPoint* q = sorted_points[j];
        if (!counted(fig, q)) continue;
        if (fig.threeD) fig.tag->AddUnique(q->name);
        bool last = ends_figure(fig, q);
        read_figure_codes(q, fig);
        if (has_special(q, pc_str)) last = true;
        ++la.count;
        if (la.second < 0) la.second = j;
        else if (la.third < 0) la.third = j;
        if (has_special(q, pt_str)) la.ptFound = last = true;
        if (last) break;
    }
    return la;
}

void add_name(LineworkFigure& fig, const FieldPoint* p)
{
    if (p->name[0]) fig.tag->AddUnique(p->name);
}

// Writes a vertex into the figure's chain: in the 3D pass it carries the figure's offsets instead
// of a bulge. A 2D vertex on the place of the vertex before it only gives that one its bulge.
VertexNode* walk_start(const LineworkFigure& fig) { return fig.last ? fig.last : fig.chain; }

// The vertex before the chain's empty tail, found from walk_start; null when the chain has none.
VertexNode* last_vertex(const LineworkFigure& fig)
{
    VertexNode* prev = nullptr;
    for (VertexNode* n = walk_start(fig); n && n->next; n = n->next) prev = n;
    return prev;
}

VertexNode* put_curve_vertex(LineworkFigure& fig, double x, double y, double z, double bulge)
{
    if (!std::isfinite(bulge)) bulge = 0;
    VertexNode* prev = last_vertex(fig);
    if (!fig.threeD && prev && prev->keep == 1 && std::fabs(prev->x - x) < 1e-6 && std::fabs(prev->y - y) < 1e-6) {
        prev->bulge = bulge;
        return prev;
    }
    const double p[3] = {x, y, fig.threeD ? z : 0.0};
    VertexNode* written = fig.threeD ? fill_chain_tail(walk_start(fig), p, fig.offsets.value, fig.offsets.ov, kSeed)
                                     : fill_chain_tail(walk_start(fig), p, bulge, 0, kSeed);
    if (written) fig.last = written;
    return written;
}

VertexNode* put_point(LineworkFigure& fig, const FieldPoint* p, double bulge = 0)
{
    return put_curve_vertex(fig, p->x, p->y, p->z, bulge);
}

void put_samples(LineworkFigure& fig, const std::vector<ArcSample>& samples)
{
    for (const ArcSample& s : samples) put_curve_vertex(fig, s.p[0], s.p[1], s.p[2], 0);
}

// The 3-D arc through a, b and c as points, from a (fromFirst) or only after b, always ending on
// c: in a steep plane when the points lie straight in plan, else the plan arc sampled in two
// halves (a to b, b to c) with the elevation running along each; straight without an arc.
void arc_vertices_3d(LineworkFigure& fig, FieldPoint* a, FieldPoint* b, FieldPoint* c, int fromFirst)
{
    if (plane_arc_vertices(walk_start(fig), a, b, c, kSeed, fig.offsets.value, fig.offsets.ov, fromFirst)) {
        if (VertexNode* last = last_vertex(fig)) fig.last = last;
        return;
    }
    const double bulge = getBulge(a, b, c);
    const double pa[3] = {a->x, a->y, a->z}, pb[3] = {b->x, b->y, b->z}, pc[3] = {c->x, c->y, c->z};
    double centre[3] = {0, 0, 0}, s = 0, e = 0, radius = 0;
    int dir = -1;
    if (bulge != 0) arcFromBulge(pa, pc, bulge, centre, &s, &e, &radius, &dir);
    std::vector<ArcSample> samples;
    if (fromFirst && arc_samples_about(centre, radius, dir, pa, pb, kSamplesPerHalf, 1, &samples))
        put_samples(fig, samples);
    else if (fromFirst)
        put_point(fig, a), put_point(fig, b);
    samples.clear();
    if (arc_samples_about(centre, radius, dir, pb, pc, kSamplesPerHalf, fromFirst, &samples)) put_samples(fig, samples);
    put_point(fig, c);
}

int mode_of_curves()
{
    return curve_mode == 1 || curve_mode == 2 ? curve_mode : 0;
}

// ---- case 1: the curve to its PT ----

struct Copies {
    FieldPoint* head = nullptr;
    ~Copies()
    {
        while (head) {
            FieldPoint* next = head->next;
            acad_free(head);
            head = next;
        }
    }
    FieldPoint* tail() const
    {
        FieldPoint* t = head;
        while (t && t->next) t = t->next;
        return t;
    }
    int size() const
    {
        int n = 0;
        for (FieldPoint* p = head; p; p = p->next) ++n;
        return n;
    }
};

void append_copy(Copies& copies, const FieldPoint* q, int threeD)
{
    FieldPoint* c = new_field_point();
    if (!c) return;
    bounded_copy(c->name, q->name);
    c->x = q->x, c->y = q->y, c->z = threeD ? q->z : 0.0;
    if (FieldPoint* t = copies.tail()) t->next = c;
    else copies.head = c;
}

// The curve between the only two copies, tangent to the segments before and after it.
void tangent_curve(Copies& copies, int i, int j)
{
    FieldPoint* before = previous_drawn_point(sorted_points, i);
    FieldPoint* after = next_drawn_point(sorted_points, j, num_pnts, 0);
    if (!before || !after) return;
    const double b[3] = {before->x, before->y, before->z}, a[3] = {after->x, after->y, after->z};
    two_point_curve(b, copies.head, copies.head->next, a);
}

// Copies the points from the start at *index to the PT (which becomes *index, or the point
// before it when the PT also starts the next curve); answers the PT point.
FieldPoint* copy_curve(LineworkFigure& fig, int* index, bool twoPoint, Copies& copies)
{
    const int i = *index;
    FieldPoint* last = sorted_points[i];
    for (int j = i; j < num_pnts; ++j) {
        FieldPoint* q = sorted_points[j];
        if (!counted(fig, q)) continue;
        last = q;
        fig.tag->AddUnique(q->name);
        append_copy(copies, q, fig.threeD);
        if (twoPoint && copies.size() == 2) {
            tangent_curve(copies, i, j);
            twoPoint = false;
        }
        read_figure_codes(q, fig);
        if (j > i && has_special(q, pt_str)) {
            *index = j;
            if (has_special(q, pc_str) && !ends_figure(fig, q)) *index = j - 1;
            return q;
        }
    }
    *index = num_pnts - 1;
    return last;
}

void copies_as_vertices(LineworkFigure& fig, FieldPoint* head)
{
    for (FieldPoint* c = head; c; c = c->next) {
        add_name(fig, c);
        put_point(fig, c);
    }
}

// Consecutive triples as arcs on their first point; a last single segment continues the circle of
// the arc before it.
void sequential_arcs_2d(LineworkFigure& fig, FieldPoint* head)
{
    FieldPoint* prev = nullptr;
    for (FieldPoint* c = head; c;) {
        VertexNode* v = put_point(fig, c);
        FieldPoint* n1 = c->next;
        if (!v || !n1) return;
        if (FieldPoint* n2 = n1->next) {
            v->bulge = getBulge(c, n1, n2);
            prev = n1;
            c = n2;
            continue;
        }
        if (prev) {
            const double b = getBulge(prev, c, n1);
            const double pp[3] = {prev->x, prev->y, 0}, pn[3] = {n1->x, n1->y, 0};
            double centre[3] = {0, 0, 0}, s = 0, e = 0, radius = 0;
            int dir = -1;
            if (b != 0) arcFromBulge(pp, pn, b, centre, &s, &e, &radius, &dir);
            const double pc[2] = {c->x, c->y};
            if (radius > 0) v->bulge = b >= 0 ? -bulgeFromCenter(pc, pn, centre) : bulgeFromCenter(pn, pc, centre);
            if (!std::isfinite(v->bulge)) v->bulge = 0;
        }
        c = n1;
    }
}

void sequential_arcs_3d(LineworkFigure& fig, FieldPoint* head)
{
    FieldPoint* prev = nullptr;
    for (FieldPoint* c = head; c && c->next;) {
        FieldPoint* n1 = c->next;
        if (FieldPoint* n2 = n1->next) {
            arc_vertices_3d(fig, c, n1, n2, 1);
            prev = n1;
            c = n2;
            continue;
        }
        if (prev) {
            arc_vertices_3d(fig, prev, c, n1, 0);
        } else {
            put_point(fig, c);
            put_point(fig, n1);
        }
        return;
    }
}

// The run of vertices from first to the chain's last vertex becomes one best-fit arc; the open
// tail is kept apart meanwhile.
void best_fit_run(LineworkFigure& fig, VertexNode* first)
{
    if (!first) return;
    VertexNode* beforeTail = first;
    while (beforeTail->next && beforeTail->next->next) beforeTail = beforeTail->next;
    VertexNode* tail = beforeTail->next;
    if (!tail) return;
    beforeTail->next = nullptr;
    best_fit_arc(first, fig.threeD);
    VertexNode* end = first;
    for (;; end = end->next) {
        if (fig.threeD) end->bulge = fig.offsets.value, end->station = fig.offsets.ov;
        if (!end->next) break;
    }
    end->next = tail;
    fig.last = end;
}

void curve_vertices(LineworkFigure& fig, Copies& copies, bool twoPoint)
{
    const int mode = mode_of_curves();
    if (mode == 0 || (twoPoint && !fig.threeD)) {
        if (!twoPoint || fig.threeD) bezier_field_points(copies.head);
        copies_as_vertices(fig, copies.head);
    } else if (mode == 1) {
        if (fig.threeD) sequential_arcs_3d(fig, copies.head);
        else sequential_arcs_2d(fig, copies.head);
    } else {
        VertexNode* first = nullptr;
        for (FieldPoint* c = copies.head; c; c = c->next) {
            VertexNode* v = put_point(fig, c);
            if (!first) first = v;
        }
        best_fit_run(fig, first);
    }
}

FieldPoint* curve_to_pt(LineworkFigure& fig, int* index, const LookAhead& la)
{
    const bool twoPoint = la.count == 2;
    Copies copies;
    FieldPoint* pt = copy_curve(fig, index, twoPoint, copies);
    curve_vertices(fig, copies, twoPoint);
    return pt;
}

// ---- case 3: one arc through the start and the next two counted points ----

FieldPoint* arc_through_next_two(LineworkFigure& fig, int* index, const LookAhead& la)
{
    FieldPoint* p = sorted_points[*index];
    FieldPoint* m = sorted_points[la.second];
    FieldPoint* l = sorted_points[la.third];
    fig.tag->AddUnique(l->name);
    if (!la.ptFound) note_open_curve(p, m, l);
    if (fig.threeD) arc_vertices_3d(fig, p, m, l, 1);
    else put_point(fig, p, getBulge(p, m, l));
    *index = la.second;
    return m;
}

}  // namespace

FieldPoint* add_curve_vertices(RunState&, LineworkFigure& fig, int* index)
{
    if (!fig.chain || !fig.tag || !index || *index < 0 || *index >= num_pnts) return nullptr;
    const LookAhead la = look_ahead(fig, *index);
    fig.tag->AddUnique(sorted_points[*index]->name);
    if (la.ptFound && la.count != 3) return curve_to_pt(fig, index, la);
    if (la.count < 3) return nullptr;
    return arc_through_next_two(fig, index, la);
}
