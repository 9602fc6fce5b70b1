// Polyline entities through the object interface of the drawing.
//
// State: none (every call works on the chain and record it is given).
#include "drawing/polyline_entities.h"
#include "drawing/layers_styles.h"
#include "geometry/bezier_curve.h"
#include "geometry/chain_passes.h"
#include "util/db_helpers.h"

#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/dbentities.h"
#include "cadhost/dbobjects.h"

#include <cstring>

namespace {

// These are the polyline flag bits of DXF group 70; props->flags uses the same numbering, and
// several can be set at once.
constexpr int kClosedBit = 1;
constexpr int kCurveFitBit = 2;
constexpr int kSplineFitBit = 4;
constexpr int k3dBit = 8;
constexpr int kPlinegenBit = 128;

enum Dimension { kLightweight, k2d, k3d };

bool allAtFirstZ(const VertexNode* chain)
{
    // The comparison is exact, so the smallest difference in z counts as not level. An empty chain
    // or a single vertex counts as level.
    for (const VertexNode* n = chain; n; n = n->next)
        if (n->z != chain->z) return false;
    return true;
}

// The kind of polyline the record and the chain ask for; flags gets or loses bit 8.
Dimension choose_dimension(const VertexNode* chain, const PlineProps* props, int realZ, int* flags)
{
    int kind = props->kind;
    *flags = props->flags;
    if (*flags & k3dBit) kind = 1;
    Dimension d;
    // With realZ the heights alone decide and kind is not used: flags 9 on a level chain give a
    // lightweight polyline with flags 1. Without realZ, bit 8 asks for 3D whatever props->kind
    // says.
    if (realZ) d = allAtFirstZ(chain) ? kLightweight : k3d;
    else d = kind == 1 ? k3d : (kind == 2 ? kLightweight : k2d);
    if (d == k3d) *flags |= k3dBit;
    else *flags &= ~k3dBit;
    return d;
}

AcDb::Poly2dType type_2d(const PlineProps* p)
{
    // A smoothed type needs both the smoothing number and the matching flag bit; one without the
    // other gives a simple polyline. 5 is quadratic and 6 cubic, as in DXF group 75.
    if (p->smoothType == 0 && (p->flags & kCurveFitBit)) return AcDb::k2dFitCurvePoly;
    if (p->smoothType == 5 && (p->flags & kSplineFitBit)) return AcDb::k2dQuadSplinePoly;
    if (p->smoothType == 6 && (p->flags & kSplineFitBit)) return AcDb::k2dCubicSplinePoly;
    return AcDb::k2dSimplePoly;
}

AcDb::Poly3dType type_3d(const PlineProps* p)
{
    if (p->smoothType == 5 && (p->flags & kSplineFitBit)) return AcDb::k3dQuadSplinePoly;
    if (p->smoothType == 6 && (p->flags & kSplineFitBit)) return AcDb::k3dCubicSplinePoly;
    return AcDb::k3dSimplePoly;
}

// A bulge is the tangent of a quarter of the arc's angle: 0 is straight, 1 a half circle. A
// keepBulges other than 1 makes the segments straight.
double bulge_of(const VertexNode* n, int keepBulges)
{
    return keepBulges == 1 ? n->bulge : 0.0;
}

void set_layer_if_named(AcDbEntity* e, const PlineProps* p)
{
    if (p->layer[0]) e->setLayer(p->layer);
}

AcDbEntity* make_lightweight(const VertexNode* chain, const PlineProps* p, int colour, int flags, int keepBulges)
{
    auto* pl = new AcDbPolyline();
    // A lightweight polyline has one elevation and flat vertices, so the z of the first vertex
    // stands for the whole chain.
    pl->setElevation(chain->z);
    // Negative widths are refused as a pair: such vertices keep no width.
    const bool widths = p->startWidth >= 0 && p->endWidth >= 0;
    const double startWidth = widths ? p->startWidth : 0.0;
    const double endWidth = widths ? p->endWidth : 0.0;
    unsigned int at = pl->numVerts();
    for (const VertexNode* n = chain; n; n = n->next)
        pl->addVertexAt(at++, AcGePoint2d(n->x, n->y), bulge_of(n, keepBulges), startWidth, endWidth);
    set_layer_if_named(pl, p);
    pl->setColorIndex(colour);
    pl->setClosed((flags & kClosedBit) != 0);
    pl->setPlinegen((flags & kPlinegenBit) != 0);
    pl->setThickness(p->thickness);
    pl->setLinetype(p->linetype);
    pl->setLinetypeScale(p->linetypeScale);
    return pl;
}

// The vertices of a new 2D or 3D polyline take no layer of their own: filed with the header, a
// vertex without one gets the header's, the layer the header is given here before it is appended.
AcDbEntity* make_2d(const VertexNode* chain, const PlineProps* p, int colour, int flags, int keepBulges)
{
    auto* pl = new AcDb2dPolyline(type_2d(p), nullptr, chain->z, (flags & kClosedBit) != 0, p->startWidth,
                                  p->endWidth, nullptr);
    pl->setDefaultStartWidth(p->startWidth);
    pl->setDefaultEndWidth(p->endWidth);
    for (const VertexNode* n = chain; n; n = n->next) {
        auto* v = new AcDb2dVertex(AcGePoint3d(n->x, n->y, n->z), bulge_of(n, keepBulges), 0, 0, 0);
        v->setColorIndex(colour);
        v->setStartWidth(p->startWidth);
        v->setEndWidth(p->endWidth);
        pl->appendVertex(v);
    }
    set_layer_if_named(pl, p);
    pl->setColorIndex(colour);
    pl->setThickness(p->thickness);
    pl->setLinetype(p->linetype);
    pl->setLinetypeScale(p->linetypeScale);
    if (flags & kPlinegenBit) pl->setLinetypeGenerationOn();
    else pl->setLinetypeGenerationOff();
    return pl;
}

AcDbEntity* make_3d(const VertexNode* chain, const PlineProps* p, int colour, int flags)
{
    // A 3D polyline has no bulge, width or thickness, so those properties are not passed on.
    auto* pl = new AcDb3dPolyline(type_3d(p), nullptr, (flags & kClosedBit) != 0);
    for (const VertexNode* n = chain; n; n = n->next) {
        auto* v = new AcDb3dPolylineVertex(AcGePoint3d(n->x, n->y, n->z));
        v->setColorIndex(colour);
        pl->appendVertex(v);
    }
    set_layer_if_named(pl, p);
    pl->setColorIndex(colour);
    pl->setLinetype(p->linetype);
    pl->setLinetypeScale(p->linetypeScale);
    return pl;
}

// Appends the entity to the current space; deletes it when the drawing refuses it.
bool append_to_current_space(AcDbEntity* entity)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk || !table) {
        delete entity;
        return false;
    }
    AcDbBlockTableRecord* space = nullptr;
    const Acad::ErrorStatus opened = table->getAt(current_space_name(), space, AcDb::kForWrite);
    // Closed before the result is tested, so the table is not left open on either path.
    table->close();
    if (opened != Acad::eOk || !space) {
        delete entity;
        return false;
    }
    const bool appended = space->appendAcDbEntity(entity) == Acad::eOk;
    space->close();
    // Once appended, the entity belongs to the database and must be closed, not deleted; when
    // refused, it still belongs to this function.
    if (appended) entity->close();
    else delete entity;
    return appended;
}

void erase_vertices(AcDbObjectIterator* vertices)
{
    if (!vertices) return;
    for (vertices->start(); !vertices->done(); vertices->step()) {
        AcDbObject* v = nullptr;
        if (acdbOpenObject(v, vertices->objectId(), AcDb::kForWrite) != Acad::eOk || !v) continue;
        v->erase();
        v->close();
    }
    // The iterator is used up here; the caller must not touch or delete it afterwards.
    delete vertices;
}

}  // namespace

int create_polyline(VertexNode* chain, PlineProps* props, int keepBulges, int realZ, AcDbEntity* existing)
{
    // Makes new polylines only: with an existing entity given, it returns RTNONE and changes
    // nothing.
    if (!chain || !props || existing) return RTNONE;
    if (props->layer[0]) my_mlayer(props->layer, props->colour, 0);
    if (props->kind == 5) {
        make_contour(chain, *props);
        return RTNORM;
    }
    int colour = props->colour;
    // A negative colour stands for the current entity colour of the drawing; props keeps its own
    // value.
    if (colour < 0) colour = acdbHostApplicationServices()->workingDatabase()->cecolor().colorIndex();
    int flags = 0;
    const Dimension d = choose_dimension(chain, props, realZ, &flags);
    // A 3D vertex takes no bulge, so the arcs have to be dealt with in the chain itself, which is
    // the caller's. This must follow choose_dimension, as the flat kinds keep their bulges.
    if (d == k3d && keepBulges == 1) flattenArcs(chain, getRemoveArcsTol());

    AcDbEntity* entity = d == kLightweight ? make_lightweight(chain, props, colour, flags, keepBulges)
                         : d == k2d        ? make_2d(chain, props, colour, flags, keepBulges)
                                           : make_3d(chain, props, colour, flags);
    // After this call entity must not be used: it has been either closed or deleted.
    if (!append_to_current_space(entity)) {
        acutPrintf("\nError: the polyline could not be made.");
        return RTERROR;
    }
    // Must come straight after the append, because append_polyline_xdata takes the last entity in
    // the drawing.
    if (props->xdata) append_polyline_xdata(*props);
    return RTNORM;
}

void append_polyline_xdata(PlineProps props)
{
    if (!props.xdata) return;
    ads_name last;
    if (acdbEntLast(last) != RTNORM) return;
    resbuf* data = acdbEntGet(last);
    if (!data) return;
    resbuf* tail = data;
    while (tail->rbnext) tail = tail->rbnext;
    resbuf* marker = acutNewRb(-3);
    tail->rbnext = marker;
    // The caller's xdata is hung behind a -3 marker, the group that introduces extended data, and
    // stays the caller's property.
    marker->rbnext = props.xdata;
    entmod_regen(data);
    // Unhooked before the release; otherwise acutRelRb would free the caller's xdata along with
    // the entity list.
    marker->rbnext = nullptr;
    acutRelRb(data);
}

// out is null from the start, so a missing dictionary or entry leaves it null, which make_contour
// tests for.
void get_contour_styles(AcDbObjectId* out)
{
    *out = AcDbObjectId::kNull;
    AcDbDictionary* named = nullptr;
    if (acdbHostApplicationServices()->workingDatabase()->getNamedObjectsDictionary(named, AcDb::kForRead) !=
            Acad::eOk ||
        !named)
        return;
    AcDbObjectId id;
    if (named->getAt("AECC_CONTOUR_STYLES", id) == Acad::eOk) *out = id;
    named->close();
}

void make_contour(VertexNode* chain, PlineProps props)
{
    if (!chain) return;
    AcDbObjectId styles;
    get_contour_styles(&styles);
    if (styles.isNull()) acutPrintf("\nInvalid AECC_CONTOUR_STYLES dictionary entry. Can not convert properly");
    resbuf* list = acutBuildList(RTDXF0, "AECC_CONTOUR", 100, "AcDbEntity", 8, props.layer, 0);
    resbuf* tail = list;
    // A fragment may hold several buffers, so tail walks to the real end before the next one is
    // linked.
    auto add = [&](resbuf* rb) {
        while (tail->rbnext) tail = tail->rbnext;
        tail->rbnext = rb;
    };
    // 256 is the colour number for ByLayer, which an entity has without a group 62.
    if (props.colour != 256) add(acutBuildList(62, props.colour, 0));
    // Group 40 takes the height once, from the first vertex; the group 10 points that follow carry
    // z 0.
    add(acutBuildList(100, "AecDbEntity", 102, "{AEC_SUBOBJECT", 300, "AeccImpContour", 40, chain->z, 0));
    if (props.flags == 1) add(acutBuildList(90, 128, 0));
    for (const VertexNode* n = chain; n; n = n->next) {
        const double p[3] = {n->x, n->y, 0};
        add(acutBuildList(10, p, 0));
    }
    const double p14[3] = {0, 0, 0}, p15[3] = {1, 0, 0}, p16[3] = {0, 1, 0}, p17[3] = {0, 0, 1};
    add(acutBuildList(14, p14, 15, p15, 16, p16, 17, p17, 0));
    ads_name styleName = {0, 0};
    // With no styles found, the name stays {0, 0} and the contour is still attempted after the
    // message above.
    if (!styles.isNull()) acdbGetAdsName(styleName, styles);
    add(acutBuildList(340, styleName, 102, "AEC_SUBOBJECT}", 102, "{AEC_NULLOBJECT}", 100, "AecDbGeo", 100,
                      "AeccDbContour", 0));
    if (acdbEntMake(list) != RTNORM) acutPrintf("Creation of AEC_CONTOUR failed 1\n");
    acutRelRb(list);
}

void erase_2d_vertices(AcDbObjectIterator* vertices)
{
    erase_vertices(vertices);
}

// Shares the path of the 2D case, because erase_vertices opens each vertex as a plain AcDbObject;
// the iterator is deleted here too.
void erase_3d_vertices(AcDbObjectIterator* vertices)
{
    erase_vertices(vertices);
}
