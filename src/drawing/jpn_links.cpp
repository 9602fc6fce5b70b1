// JPN links of a point.
//
// State: none.
#include "drawing/jpn_links.h"
#include "drawing/drawing_services.h"
#include "drawing/linework.h"
#include "drawing/offsets.h"
#include "drawing/tags.h"

#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"

#include "cadhost/db.h"
#include "cadhost/lisp.h"

#include <cstring>

namespace {

// Tells the linetypes whose look draw_special_linetype adds on top; the polyline below them is
// made "continuous" so that two patterns do not overlap.
bool drawn_row(int row)
{
    return row >= kFirstDrawnLinetypeRow && row <= kLastLinetypeRow;
}

// What one link needs on its way through the helpers. It owns nothing: the layer text and the tag
// belong to draw_jpn_links and are reused for the next link.
struct Link {
    FieldPoint* from;
    FieldPoint* to;
    FieldCodeDef* def;
    double offset;
    int withLinetype;
    const char* layer;
    PointNumberList* tag;
    EntityRecordList* records;
};

void special_look(const Link& k)
{
    const int row = linetype_index(k.def->linetype);
    if (drawn_row(row))
        draw_special_linetype(row, k.def->linetype, k.def->lineTextSize, k.def->lineSpacing, k.layer, k.tag,
                              k.records);
}

// 1 when the polyline was made (and tagged).
int tagged_polyline(const Link& k, VertexNode* chain, PlineProps* props)
{
    // Remembered before the polyline is made, so that tag_new_entity can tell what was added after
    // it.
    ads_name before;
    last_entity_or_null(before);
    if (make_polyline(chain, props, 1, 0, k.records, 0) != RTNORM) return 0;
    tag_new_entity(before, CRDName, k.tag, k.records);
    return 1;
}

// Passes the newest entity to the "vx:pond_util" function. With records nothing has been drawn, so
// there would be no entity of this link to pass.
void call_template(const Link& k)
{
    if (k.records) return;
    // Changes the definition's own text, so that the ".TPL" test works whatever case it was
    // written in.
    upper_ascii(k.def->templateFile);
    if (!std::strstr(k.def->templateFile, ".TPL")) return;
    ads_name last;
    if (acdbEntLast(last) != RTNORM) return;
    resbuf* args = acutBuildList(RTSTR, "vx:pond_util", RTSTR, usrdir, RTSHORT, 1, RTSTR, k.def->templateFile,
                                 RTENAME, last, 0);
    resbuf* result = nullptr;
    acedInvoke(args, &result);
    // Both lists belong to the caller of acedInvoke: the arguments built here and the result it
    // hands back.
    acutRelRb(args);
    acutRelRb(result);
}

void polyline_link(const Link& k)
{
    const double a[3] = {k.from->x, k.from->y, k.from->z}, b[3] = {k.to->x, k.to->y, k.to->z};
    VertexNode* chain = newVertex(a);
    if (!chain) return;
    chain->next = newVertex(b);
    PlineProps props;
    initPlineProps(&props);
    props.kind = 1;
    props.flags = 136;
    props.colour = k.def->color;
    bounded_copy(props.layer, k.layer);
    if (drawn_row(linetype_index(k.def->linetype))) bounded_copy(props.linetype, "continuous");
    else bounded_copy(props.linetype, k.withLinetype ? k.def->linetype : "BYLAYER");
    // Without a second vertex nothing is drawn, yet the lone first vertex is still freed below.
    int made = chain->next && tagged_polyline(k, chain, &props);
    if (made && k.offset != 0) {
        VertexNode* copy = offset_chain_signed(chain, k.offset, 0, props);
        // A copy that fails does not undo the link: made stays 1 once the main polyline exists.
        if (copy) made = tagged_polyline(k, copy, &props) || made;
        freeChain(copy);
    }
    freeChain(chain);
    if (!made) return;
    if (k.def->hardBreakline == 1) tag_hardbreak();
    // Runs before special_look, because it works on the last entity in the drawing and the special
    // figures would take that place.
    call_template(k);
    special_look(k);
}

// Takes the link by value so that the linetype can be switched off for this line without touching
// the caller's.
void line_link(Link k)
{
    if (linetype_index(k.def->linetype) > 25) k.withLinetype = 0;
    // Both elevations are dropped, so the line lies flat at z 0; polyline_link is the one that
    // keeps them.
    const double a[3] = {k.from->x, k.from->y, 0}, b[3] = {k.to->x, k.to->y, 0};
    if (make_line(a, b, k.layer, k.withLinetype ? k.def->linetype : nullptr, k.def->color, CRDName, k.tag,
                  k.records) == RTNORM)
        special_look(k);
    make_offset_line(a, b, k.offset, k.def, k.withLinetype, k.layer, k.tag, k.records);
}

}  // namespace

void draw_jpn_links(FieldPoint* pt, FieldCodeDef* def, FieldPoint* points, double offset, double /*verticalOffset*/,
                    int setLinetype, int makeLayer, int primary, const char* startLayer, EntityRecordList* records)
{
    if (!pt || !def || !find_special(pt->desc, "JPN", nullptr, nullptr, 0)) return;
    PointNumberList tag;
    tag.SetExtra(point_code_name(pt));
    char layer[kDefLayerSize] = "";
    const char* cursor = pt->desc;
    char* rest = nullptr;
    // Each pass searches behind the previous code, so "JPN12 JPN15" links to 12 and then to 15. A
    // name that matches no point is passed over, and the search goes on from just behind its code.
    while (find_special(cursor, "JPN", nullptr, &rest, 0) && rest) {
        cursor = rest;
        FieldPoint* target = FindLongestPointName(points, cursor);
        if (!target) continue;
        tag.RemoveAll();
        tag.AddUnique(pt->name);
        tag.AddUnique(target->name);
        // Steps over the matched name so that its own characters are not searched for another
        // code.
        cursor += std::strlen(target->name);
        def->LineLayerName(layer, primary, layer_prefix, startLayer, sizeof layer);
        // Set afresh for each link, because make_figure_layer may raise it to 1, and that must not
        // leak into the next one.
        int withLinetype = setLinetype;
        if (makeLayer == 1) make_figure_layer(layer, def->linetype, &withLinetype, def->color, records);
        const Link link{pt, target, def, offset, withLinetype, layer, &tag, records};
        if (primary == 0 || giRealZMode_Lines == 1) polyline_link(link);
        else line_link(link);
    }
}
