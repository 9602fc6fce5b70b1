// Circles, rectangles and figures closed from two sides.
//
// State: none.
#include "drawing/rect_circle.h"
#include "drawing/code_parsing.h"
#include "drawing/draw_command.h"
#include "drawing/drawing_services.h"
#include "drawing/entity_records.h"
#include "drawing/linework.h"
#include "drawing/offsets.h"
#include "drawing/run_state.h"
#include "drawing/tags.h"

#include "engine/code_tokens.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "geometry/arcs.h"
#include "geometry/primitives.h"

#include "cadhost/commands.h"
#include "cadhost/console.h"

#include <cmath>

namespace {

// The line through p along the plan direction d scaled to unit length, so that the crossing test
// of Line2 measures the sine of the angle between two such lines.
Line2 unit_line(const double p[2], double dx, double dy)
{
    const double len = std::hypot(dx, dy);
    const double dir[2] = {len > 0 ? dx / len : 0.0, len > 0 ? dy / len : 0.0};
    Line2 line;
    line.SetPointDirection(p, dir);
    return line;
}

Line2 line_of(const VertexNode* a, const VertexNode* b)
{
    const double p[2] = {a->x, a->y};
    return unit_line(p, b->x - a->x, b->y - a->y);
}

// The line through a at right angles to a-b.
Line2 square_line(const VertexNode* a, const VertexNode* b)
{
    const double p[2] = {a->x, a->y};
    return unit_line(p, a->y - b->y, b->x - a->x);
}

bool same_place(const VertexNode* a, const VertexNode* b)
{
    const double pa[2] = {a->x, a->y}, pb[2] = {b->x, b->y};
    return samePoint2dEps(pa, pb) != 0;
}

// Whether the segments a-b and c-d have an end in common.
bool shares_end(const VertexNode* a, const VertexNode* b, const VertexNode* c, const VertexNode* d)
{
    return same_place(a, c) || same_place(a, d) || same_place(b, c) || same_place(b, d);
}

// The perpendicular bisector of a-b.
Line2 bisector(const double a[3], const double b[3])
{
    const double mid[2] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2};
    return unit_line(mid, a[1] - b[1], b[0] - a[0]);
}

// A point of sorted_points that may join the circle of p.
bool joins_circle(FieldPoint* p, FieldPoint* q)
{
    double value = 0;
    char* rest = nullptr;
    if (q->draw_flag == 0 || different_figure(p, q)) return false;
    return !find_special(q->desc, cir_str, &value, &rest, 0);
}

VertexNode* last_of(VertexNode* head)
{
    while (head && head->next) head = head->next;
    return head;
}

// The rectangle or band: the offset of the chain, reversed, appended to it.
void append_band(LineworkFigure& fig)
{
    VertexNode* band = fig.threeD ? offset_vertex_chain(fig.chain, fig.rectWidth, 0, 1.0, 0, fig.props)
                                  : offset_chain_signed(fig.chain, fig.rectWidth, 1, *fig.props);
    if (!band) {
        acutPrintf("\nThe rectangle could not be formed; the figure is drawn as measured.");
        return;
    }
    band = reverseChain(band);
    for (VertexNode* n = band; n; n = n->next) n->keep = 1;
    last_of(fig.chain)->next = band;
    fig.closed = 1;
}

}  // namespace

int close_from_two_sides(VertexNode* chain)
{
    if (chainCount(chain) < 3) {
        acutPrintf("\nA figure needs at least three points to be \"closed from two sides\".");
        return 0;
    }
    VertexNode* beforeLast = chain;
    while (beforeLast->next->next) beforeLast = beforeLast->next;
    const VertexNode* last = beforeLast->next;
    double at[3] = {0, 0, 0};
    // The lines of the end segments meet at the shared vertex of a three-node chain (or of two
    // segments that touch), which closes nothing: then the corner is where the lines at right
    // angles to them through the end vertices cross.
    const bool sidesMeet = chainCount(chain) > 3 && !shares_end(chain, chain->next, beforeLast, last) &&
                           line_of(chain, chain->next).Intersect(line_of(beforeLast, last), at);
    if (!sidesMeet && !square_line(chain, chain->next).Intersect(square_line(last, beforeLast), at)) {
        acutPrintf("\nParallel lines cannot be \"closed from two sides\".");
        return 0;
    }
    at[2] = chain->z;
    VertexNode* corner = newVertex(at);
    if (!corner) return 0;
    corner->keep = 0;
    beforeLast->next->next = corner;
    return 1;
}

void close_rectangle(LineworkFigure& fig)
{
    if (!fig.chain) return;
    if (fig.closingCode == 2 && fig.rectWidth != 0) {
        append_band(fig);
    } else if ((fig.closingCode == 2 || fig.closingCode == 3) && chainCount(fig.chain) >= 3) {
        if (close_from_two_sides(fig.chain)) fig.closed = 1;
    }
}

int make_circle(const double p1[3], const double* p2, const double* p3, double radius, PointNumberList* tag,
                EntityRecordList* records)
{
    double centre[3] = {p1[0], p1[1], p1[2]};
    double r = radius;
    if (r == 0 && !p2) return RTNONE;
    if (r == 0 && !p3) {
        r = dist2d(p1, p2);
    } else if (r == 0) {
        double at[3] = {0, 0, 0};
        if (!bisector(p1, p2).Intersect(bisector(p2, p3), at)) {
            acutPrintf("\nCould not create circle because 3 points were colinear.\n");
            return RTERROR;
        }
        centre[0] = at[0], centre[1] = at[1];
        r = dist2d(centre, p1);
    }
    if (records) {
        records->Append(new CCircle(centre, r));
        return RTNORM;
    }
    ads_name before;
    last_entity_or_null(before);
    const int status = acedCommand(RTSTR, "_.CIRCLE", RT3DPOINT, centre, RTREAL, r, 0);
    ads_name made;
    if (status != RTNORM || !entity_made_since(before, made)) {
        acutPrintf("\nError: the circle could not be made.");
        return RTERROR;
    }
    if (tag) tag_entity(made, CRDName, tag, nullptr);
    return RTNORM;
}

int draw_circle_figure(RunState& run, int index)
{
    FieldPoint* p = sorted_points[index];
    double radius = 0;
    char* rest = nullptr;
    find_special(p->desc, cir_str, &radius, &rest, 0);
    PointNumberList tag;
    tag.SetExtra(point_code_name(p));
    tag.AddUnique(p->name);
    const double at[3] = {p->x, p->y, p->z};
    double second[3], third[3];
    const double* q2 = nullptr;
    const double* q3 = nullptr;
    if (radius == 0 && index + 1 < num_pnts && joins_circle(p, sorted_points[index + 1])) {
        FieldPoint* q = sorted_points[++index];
        tag.AddUnique(q->name);
        second[0] = q->x, second[1] = q->y, second[2] = q->z;
        q2 = second;
        if (q->figure_state != -1 && index + 1 < num_pnts && joins_circle(p, sorted_points[index + 1])) {
            FieldPoint* s = sorted_points[++index];
            tag.AddUnique(s->name);
            third[0] = s->x, third[1] = s->y, third[2] = s->z;
            q3 = third;
        }
    }
    make_circle(at, q2, q3, radius, &tag, run.records);
    return index;
}
