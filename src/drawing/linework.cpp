// The linework figures of a drawing run.
//
// State: none of its own between runs. Per run (locals of linework_phase, kept across figures):
// the figure tag list (run.pointList), the set-linetype flag (1 at the start of the run; set to 1 by
// every layer that make_figure_layer makes, 0 by a LINE figure of a drawn or generated linetype)
// and the run's polyline properties (run.plineProps).
#include "drawing/linework.h"
#include "drawing/draw_command.h"
#include "drawing/drawing_services.h"
#include "drawing/point_preparation.h"
#include "drawing/run_report.h"
#include "drawing/run_state.h"
#include "drawing/tags.h"

#include "drawing/code_parsing.h"
#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "geometry/bezier_curve.h"
#include "util/cstring_helpers.h"
#include "util/progress.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/lisp.h"

#include <cstdlib>
#include <cstring>
#include <string>

bool takes_part(const FieldPoint* p)
{
    return p->draw_flag == 1 && !(p->flags & kJogCarrierBit);
}

bool has_special(const FieldPoint* p, const char* code)
{
    if (!code || !code[0]) return false;
    double value = 0;
    char* rest = nullptr;
    return find_special(p->desc, code, &value, &rest, 0) != 0;
}

void read_figure_codes(const FieldPoint* p, LineworkFigure& fig)
{
    if (is_closing_code(p->desc)) fig.closingCode = 1;
    if (has_special(p, rect_str)) {
        fig.closingCode = 2;
        if (const char* at = std::strstr(p->desc, rect_str)) fig.rectWidth = std::atof(at + std::strlen(rect_str));
    }
    if (eagle_point_toggle && gszEPParallelogram[0] && std::strstr(p->desc, gszEPParallelogram)) fig.closingCode = 3;
    if (has_special(p, smo_str)) fig.smo = 1;
}

namespace {

constexpr double kSmoothing = 2.7;
constexpr double kWeedTolerance = 1e-6;

struct Phase {
    RunState& run;
    PointNumberList& tag;
    int setLinetype = 1;
    char layer[kDefLayerSize] = "";
};

double line_z(const FieldPoint* p)
{
    return giRealZMode_Lines == 1 ? p->z : 0.0;
}

bool drawn_linetype_row(int row)
{
    return row >= kFirstDrawnLinetypeRow && row <= kLastLinetypeRow;
}

void make_layer_of(Phase& ph, FieldCodeDef* def, int primary)
{
    def->LineLayerName(ph.layer, primary, layer_prefix, ph.run.startLayer, sizeof ph.layer);
    make_figure_layer(ph.layer, def->linetype, &ph.setLinetype, def->color, ph.run.records);
}

// The chain protocol: the chain ends in one empty node (keep 0) that the next vertex fills.
VertexNode* new_figure_chain()
{
    VertexNode* n = newVertexZero();
    if (n) n->keep = 0;
    return n;
}

// A figure's chain and the last vertex put_vertex wrote (null before the first), from which the
// open tail is found again. Vertices that others append (curves) only go behind that vertex, so
// the chain is walked once in all, not once per vertex.
struct FigureChain {
    VertexNode* head = nullptr;
    VertexNode* written = nullptr;
};

VertexNode* chain_tail(FigureChain& c)
{
    VertexNode* t = c.written ? c.written : c.head;
    while (t && t->next) t = t->next;
    return t;
}

// Writes the vertex into the empty tail node and appends a new empty one. false when out of memory.
bool put_vertex(FigureChain& c, double x, double y, double z, double bulge, double station)
{
    VertexNode* t = chain_tail(c);
    if (!t) return false;
    t->x = x, t->y = y, t->z = z, t->bulge = bulge, t->station = station, t->keep = 1;
    VertexNode* empty = new_figure_chain();
    if (!empty) return false;
    t->next = empty;
    c.written = t;
    return true;
}

// Removes the trailing empty node; the chain is null when it held no vertex.
VertexNode* drop_empty_tail(VertexNode* head)
{
    if (!head) return nullptr;
    if (!head->next) {
        if (head->keep == 0) {
            freeChain(head);
            return nullptr;
        }
        return head;
    }
    VertexNode* before = head;
    while (before->next->next) before = before->next;
    if (before->next->keep == 0) {
        freeChain(before->next);
        before->next = nullptr;
    }
    return head;
}

bool starts_curve(const FieldPoint* p)
{
    return p->figure_state != -1 && (p->figure_state == 4 || has_special(p, "+1") || has_special(p, pc_str));
}

// A made entity gets the tag; a maker that made nothing leaves every entity untagged.
int make_tagged_polyline(Phase& ph, VertexNode* chain, PlineProps* props, int extra)
{
    ads_name before;
    last_entity_or_null(before);
    if (make_polyline(chain, props, 1, 0, ph.run.records, extra) != RTNORM) return 0;
    tag_new_entity(before, CRDName, &ph.tag, ph.run.records);
    return 1;
}

void special_look(Phase& ph, FieldCodeDef* def)
{
    const int row = linetype_index(def->linetype);
    if (drawn_linetype_row(row))
        draw_special_linetype(row, def->linetype, def->lineTextSize, def->lineSpacing, ph.layer, &ph.tag,
                              ph.run.records);
}

bool is_sub_entity_type(const ads_name e)
{
    const std::string type = cadhost::entity_type(e);  // the type alone: no copy of the entity's list
    return type == "VERTEX" || type == "SEQEND" || type == "ATTRIB";
}

// The template of a 3D figure: "vx:pond_util" draws from it; what it makes after the polyline gets
// the figure's tag.
void run_template(Phase& ph, FieldCodeDef* def, const ads_name polyline)
{
    if (ph.run.records) return;
    upper_ascii(def->templateFile);
    if (!std::strstr(def->templateFile, ".TPL")) return;
    resbuf* args = acutBuildList(RTSTR, "vx:pond_util", RTSTR, usrdir, RTSHORT, 1, RTSTR, def->templateFile, RTENAME,
                                 polyline, 0);
    resbuf* result = nullptr;
    const int status = acedInvoke(args, &result);
    acutRelRb(args);
    acutRelRb(result);
    if (status != RTNORM) return;
    ads_name at = {polyline[0], polyline[1]}, next;
    while (acdbEntNext(at, next) == RTNORM) {
        if (!is_sub_entity_type(next)) tag_entity(next, CRDName, &ph.tag, nullptr);
        at[0] = next[0], at[1] = next[1];
    }
}

// One LINE of a LINE figure from s to e between the points a and b.
void line_segment(Phase& ph, LineworkFigure& fig, const double s[3], const double e[3], const FieldPoint* a,
                  const FieldPoint* b)
{
    FieldCodeDef* def = fig.def;
    ph.tag.SetPair(a->name, b->name);
    if (make_line(s, e, ph.layer, ph.setLinetype ? def->linetype : nullptr, def->color, CRDName, &ph.tag,
                  ph.run.records) == RTNORM)
        special_look(ph, def);
    draw_segment_offsets(s, e, fig, ph.run.records);
}

// A LINE figure from index i; answers the index the loop goes on after.
int line_figure(Phase& ph, int i)
{
    FieldPoint* p0 = sorted_points[i];
    FieldCodeDef* def = figure_def(p0);
    make_layer_of(ph, def, 1);
    if (linetype_index(def->linetype) > 25) ph.setLinetype = 0;
    LineworkFigure fig;
    fig.def = def;
    fig.tag = &ph.tag;
    fig.layer = ph.layer;
    fig.setLinetype = ph.setLinetype;
    read_offset_codes(p0, &fig.offsets, 0, 0);
    draw_jpn_links(p0, def, pt_root, fig.offsets.value, 0, ph.setLinetype, 0, 1, ph.run.startLayer, ph.run.records);

    double s[3] = {p0->x, p0->y, line_z(p0)};
    const double f[3] = {s[0], s[1], s[2]};
    FieldPoint* a = p0;
    for (int j = i + 1; j < num_pnts; ++j) {
        FieldPoint* p = sorted_points[j];
        if (!takes_part(p)) continue;
        const double e[3] = {p->x, p->y, line_z(p)};
        read_offset_codes(p, &fig.offsets, 0, 0);
        draw_jpn_links(p, def, pt_root, fig.offsets.value, 0, ph.setLinetype, 0, 1, ph.run.startLayer,
                       ph.run.records);
        line_segment(ph, fig, s, e, a, p);
        const int st = p->figure_state;
        if (st == -1 || st == 4 || st == 5) {
            const bool closed = p->figure_open == 0 || (p->figure_open == 1 && is_closing_code(p->desc));
            if (closed) line_segment(ph, fig, e, f, p, p0);
            return st == -1 ? j : j - 1;
        }
        s[0] = e[0], s[1] = e[1], s[2] = e[2];
        a = p;
    }
    return num_pnts - 1;
}

void set_polyline_props(Phase& ph, FieldCodeDef* def, PlineProps* props, int threeD)
{
    const int row = linetype_index(def->linetype);
    bounded_copy(props->layer, ph.layer);
    if (row < kFirstDrawnLinetypeRow) {
        if (ph.setLinetype) bounded_copy(props->linetype, def->linetype);
    } else {
        bounded_copy(props->linetype, "continuous");
    }
    props->colour = def->color;
    props->startWidth = props->endWidth = threeD ? 0.0 : def->lineWidth;
    props->kind = threeD ? 1 : 2;
    props->flags = threeD ? 136 : 128;
}

bool wants_smoothing(FieldCodeDef* def, int smo, int smoothByState)
{
    return smo || smoothByState || (def->smooth == 1 && def->entityType != 0);
}

// The 2D pass of a polyline figure from index i; answers the index the loop goes on after.
int polyline_2d(Phase& ph, int i)
{
    FieldPoint* p0 = sorted_points[i];
    FieldCodeDef* def = figure_def(p0);
    PlineProps* props = &ph.run.plineProps;
    ph.tag.AddUnique(p0->name);
    VertexNode* chain = new_figure_chain();
    FigureChain vertices{chain};
    const int smoothByState = p0->figure_state == 5;
    make_layer_of(ph, def, 1);
    if (ph.run.acad_release == 12 && linetype_index(def->linetype) < kFirstDrawnLinetypeRow)
        bounded_copy(def->linetype, "BYLAYER");
    set_polyline_props(ph, def, props, 0);

    LineworkFigure fig;
    fig.def = def, fig.props = props, fig.tag = &ph.tag, fig.layer = ph.layer, fig.setLinetype = ph.setLinetype;
    int closed = 0, end = num_pnts - 1;
    for (int j = i; j < num_pnts && chain; ++j) {
        FieldPoint* p = sorted_points[j];
        if (!takes_part(p)) continue;
        read_figure_codes(p, fig);
        read_offset_codes(p, &fig.offsets, 1, 0);
        draw_jpn_links(p, def, pt_root, fig.offsets.value, fig.offsets.ov, ph.setLinetype, 0, 1, ph.run.startLayer,
                       ph.run.records);
        FieldPoint* cur = nullptr;
        fig.chain = chain;
        fig.last = vertices.written;
        if (starts_curve(p)) cur = add_curve_vertices(ph.run, fig, &j);
        vertices.written = fig.last;
        if (!cur) {
            cur = p;
            if (!put_vertex(vertices, p->x, p->y, 0, 0, 0)) break;
        }
        ph.tag.AddUnique(cur->name);
        if (cur->figure_state == -1 || cur->figure_state == 1) {
            end = cur->figure_state == 1 ? j - 1 : j;
            if (cur->figure_open == 0) closed = 1, fig.closingCode = 0;
            break;
        }
    }
    chain = drop_empty_tail(chain);
    if (fig.closingCode == 1) closed = 1;
    fig.chain = chain;
    if ((fig.closingCode == 2 || fig.closingCode == 3) && chain) close_rectangle(fig);
    chain = fig.chain;
    if (fig.closed) closed = 1;
    if (closed) props->flags |= 1;
    else props->flags &= ~1;
    fig.smooth = wants_smoothing(def, fig.smo, smoothByState);
    if (chain && fig.smooth) {
        fig.chain = copyChain(chain, 1);  // the offsets start from the measured figure
        chain = bezierCurveChain(chain, kSmoothing);
    }
    if (chain && make_tagged_polyline(ph, chain, props, 0)) {
        draw_polyline_offsets(fig, ph.run.records);
        special_look(ph, def);
    }
    if (fig.chain != chain) freeChain(fig.chain);
    freeChain(chain);
    return end;
}

// The 3D pass of a polyline figure from index i; answers the index the loop goes on after.
int polyline_3d(Phase& ph, int i)
{
    FieldPoint* p0 = sorted_points[i];
    FieldCodeDef* def = figure_def(p0);
    PlineProps* props = &ph.run.plineProps;
    make_layer_of(ph, def, 0);
    ph.tag.AddUnique(p0->name);
    VertexNode* chain = new_figure_chain();
    FigureChain vertices{chain};
    set_polyline_props(ph, def, props, 1);

    LineworkFigure fig;
    fig.def = def, fig.props = props, fig.tag = &ph.tag, fig.layer = ph.layer, fig.threeD = 1;
    fig.setLinetype = ph.setLinetype;
    int closed = 0, end = num_pnts - 1;
    for (int j = i; j < num_pnts && chain; ++j) {
        FieldPoint* p = sorted_points[j];
        if (!takes_part(p)) continue;
        ph.tag.AddUnique(p->name);
        read_figure_codes(p, fig);
        read_offset_codes(p, &fig.offsets, 1, 1);
        draw_jpn_links(p, def, pt_root, fig.offsets.value, fig.offsets.ov, ph.setLinetype, 0, 0, ph.run.startLayer,
                       ph.run.records);
        FieldPoint* cur = nullptr;
        fig.chain = chain;
        fig.last = vertices.written;
        if (starts_curve(p)) cur = add_curve_vertices(ph.run, fig, &j);
        vertices.written = fig.last;
        if (!cur) {
            cur = p;
            if (!put_vertex(vertices, p->x, p->y, p->z, fig.offsets.value, fig.offsets.ov)) break;
        }
        if (cur->figure_state == -1) {
            end = j;
            if (cur->figure_open == 0) closed = 1, fig.closingCode = 0;
            break;
        }
    }
    chain = drop_empty_tail(chain);
    if (chain) weedChain(chain, kWeedTolerance);
    if (fig.closingCode == 1) closed = 1;
    fig.chain = chain;
    if ((fig.closingCode == 2 || fig.closingCode == 3) && chain) close_rectangle(fig);
    chain = fig.chain;
    if (fig.closed) closed = 1;
    if (closed) props->flags |= 1;
    else props->flags &= ~1;
    fig.smooth = wants_smoothing(def, fig.smo, 0);
    draw_polyline_offsets(fig, ph.run.records);
    for (VertexNode* n = chain; n; n = n->next) n->bulge = 0, n->station = 0;
    if (chain && wants_smoothing(def, fig.smo, 0)) chain = bezierCurveChain(chain, kSmoothing);
    ads_name before;
    last_entity_or_null(before);
    const int made = chain && make_tagged_polyline(ph, chain, props, def->hardBreakline);
    freeChain(chain);
    if (made) {
        ads_name polyline;
        entity_made_since(before, polyline);
        if (def->hardBreakline == 1) tag_hardbreak();
        run_template(ph, def, polyline);
        special_look(ph, def);
    }
    return end;
}

// A polyline figure from index i (state s): the 2D pass, the 3D pass, or both.
int polyline_figure(Phase& ph, int i)
{
    const int s = sorted_points[i]->figure_state;
    const int rz = giRealZMode_Lines;
    const bool threeD = (rz == 1 && s >= 1) || (rz == 2 && (s == 3 || s == 7));
    const bool twoD = (s == 2 || s == 4 || s == 5 || s == 7 || (s == 3 && rz == 0)) && rz != 1;
    int end = i;
    if (twoD) end = polyline_2d(ph, i);
    if (threeD) {
        ph.tag.RemoveAll();
        end = polyline_3d(ph, i);
    }
    return end;
}

}  // namespace

int linework_phase(RunState& run)
{
    acutPrintf("\nDrawing linework ...");
    PointNameScope names(pt_root);  // JPN targets
    PointNumberList localTag;
    Phase ph{run, run.pointList ? *run.pointList : localTag};
    for (int i = 0; i < num_pnts; ++i) {
        if (user_break()) {
            acutPrintf("\nFunction cancelled at user request.");
            return 1;
        }
        FieldPoint* p = sorted_points[i];
        ph.tag.RemoveAll();
        ph.tag.SetExtra(point_code_name(p));
        if (!takes_part(p)) continue;
        if (!p->def) {
            acutPrintf("\nERROR in 'draw_tarnex'.  pt_curr->def was NULL.");
            restore_point_codes();
            run.codesSaved = 0;
            return 1;
        }
        if (has_special(p, cir_str)) {
            note_figure(figure_def(p)->code);
            make_layer_of(ph, figure_def(p), 1);
            i = draw_circle_figure(run, i);
            continue;
        }
        const int s = p->figure_state;
        if (s == 0 || s == -1) {
            FigureOffsets offsets;
            read_offset_codes(p, &offsets, 0, 0);
            draw_jpn_links(p, figure_def(p), pt_root, offsets.value, 0, 0, 1, 1, run.startLayer, run.records);
        } else if (s == 1) {
            note_figure(figure_def(p)->code);
            i = line_figure(ph, i);
        } else {
            note_figure(figure_def(p)->code);
            i = polyline_figure(ph, i);
        }
    }
    return 0;
}
