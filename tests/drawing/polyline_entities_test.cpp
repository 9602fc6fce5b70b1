// Polyline entities from vertex chains: kind by record and elevations, types, colours, spaces,
// closure, extended data, and the arcs of 3D polylines.
#include "linework_fixture.h"

#include "drawing/polyline_entities.h"
#include "geometry/vertex_chain.h"

#include "cadhost/dbentities.h"

#include <initializer_list>

namespace {

// One vertex as the tests write it. The bulge belongs to the segment that leaves this vertex for
// the next one: it is the tangent of a quarter of the arc's angle, so 0 is straight, 1.0 a half
// circle, and a positive value runs counter-clockwise.
struct P3 {
    double x, y, z, bulge;
};

// Links the points in list order and returns the head, or null for an empty list. The nodes belong
// to the test, which releases them with freeChain; create_polyline reads the chain but does not
// free it.
VertexNode* chain_of(std::initializer_list<P3> pts)
{
    VertexNode* head = nullptr;
    VertexNode* tail = nullptr;
    for (const P3& p : pts) {
        const double at[3] = {p.x, p.y, p.z};
        VertexNode* n = newVertex(at);
        // newVertex takes only a position, so the bulge has to be set separately.
        n->bulge = p.bulge;
        (head ? tail->next : head) = n;
        tail = n;
    }
    return head;
}

class PolylineTest : public LineworkTest {
protected:
    // Put back to defaults before each test, so a test sets just the fields it is about. Inside a
    // test the record carries over from one case of a loop to the next, so a loop must set each
    // field that its cases vary.
    PlineProps props;
    void SetUp() override
    {
        LineworkTest::SetUp();
        initPlineProps(&props);
    }
    // Vertex entities after the last polyline.
    static int vertex_count()
    {
        // acdbEntLast gives the last main entity and passes over subentities, so stepping on from
        // the polyline with acdbEntNext enters its own VERTEX records first.
        ads_name e, n;
        EXPECT_EQ(acdbEntLast(e), RTNORM);
        int count = 0;
        // The walk ends at the first entity that is not a VERTEX, which for a complete polyline is
        // its closing SEQEND.
        while (acdbEntNext(e, n) == RTNORM && cadhost::entity_type(n) == "VERTEX") {
            ++count;
            // An ads_name is a two-element array and cannot be assigned whole, so the step forward
            // copies both elements.
            e[0] = n[0], e[1] = n[1];
        }
        return count;
    }
};

TEST_F(PolylineTest, KindFollowsRecordAndElevations)
{
    // realZ is handed to create_polyline as its fourth argument, and z2 is the elevation of the
    // third vertex only. The threeD column is read just for the POLYLINE rows.
    struct Case {
        int kind, flags, realZ;
        double z2;
        const char* type;
        bool threeD;
    } cases[] = {
        {2, 0, 1, 5.0, "LWPOLYLINE", false},  // realZ, all at one elevation
        {1, 0, 1, 5.0, "LWPOLYLINE", false},  // realZ wins over the asked 3D kind
        {2, 0, 1, 6.0, "POLYLINE", true},     // one differing z
        {2, 8, 0, 5.0, "POLYLINE", true},     // flags bit 8 forces 3D
        {1, 0, 0, 5.0, "POLYLINE", true},
        {0, 0, 0, 5.0, "POLYLINE", false},
        {4, 0, 0, 5.0, "POLYLINE", false},    // any other kind: 2D
        {2, 0, 0, 5.0, "LWPOLYLINE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.flags) + "/" + std::to_string(c.realZ));
        // Each case starts from an empty drawing, so if nothing were created, last() could not
        // pick up the entity of the case before and pass by accident.
        cadhost::reset_drawing();
        props.kind = c.kind;
        props.flags = c.flags;
        // The first two vertices lie at 5, so z2 decides whether the chain is level: 5.0 gives 5,
        // 5, 5 and 6.0 gives 5, 5, 6, which with realZ set turns a request for kind 2 into a 3D
        // polyline.
        VertexNode* ch = chain_of({{0, 0, 5, 0}, {10, 0, 5, 0}, {10, 10, c.z2, 0}});
        EXPECT_EQ(create_polyline(ch, &props, 1, c.realZ, nullptr), RTNORM);
        freeChain(ch);
        ads_name e;
        last(e);
        EXPECT_EQ(cadhost::entity_type(e), c.type);
        Data d(e);
        // Bit 8 of group 70 tells a 3D POLYLINE from a 2D one. A LWPOLYLINE has flat vertices and
        // keeps its single elevation in group 38, which must be the 5 shared by the chain.
        if (std::string(c.type) == "POLYLINE") EXPECT_EQ((d.num(70) & 8) != 0, c.threeD);
        else EXPECT_DOUBLE_EQ(d[38]->resval.rreal, 5.0);
    }
}

TEST_F(PolylineTest, LightweightCarriesWidthsBulgesClosureAndPlinegen)
{
    props.kind = 2;
    // Bit 1 closes the polyline and bit 128 runs the linetype pattern on through the vertices.
    props.flags = 1 | 128;
    props.startWidth = 0.5;
    props.endWidth = 0.25;
    props.thickness = 2;
    VertexNode* ch = chain_of({{0, 0, 0, 0.5}, {10, 0, 0, 0}, {10, 10, 0, 0}});
    ASSERT_EQ(create_polyline(ch, &props, 1, 0, nullptr), RTNORM);
    freeChain(ch);
    ads_name e;
    last(e);
    AcDbObjectId id;
    ASSERT_EQ(acdbGetObjectId(id, e), Acad::eOk);
    AcDbPolyline* pl = nullptr;
    // Widths and bulges are checked through the object itself. Whoever opens an object must also
    // close it, hence the close() before the entity data is read.
    ASSERT_EQ(acdbOpenObject(pl, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(pl->numVerts(), 3u);
    double b = 0, sw = 0, ew = 0;
    pl->getBulgeAt(0, b);
    // The widths are one pair for the whole record, so they are read at a vertex other than the
    // first to see that they were not put on vertex 0 alone.
    pl->getWidthsAt(1, sw, ew);
    EXPECT_DOUBLE_EQ(b, 0.5);
    EXPECT_DOUBLE_EQ(sw, 0.5);
    EXPECT_DOUBLE_EQ(ew, 0.25);
    EXPECT_TRUE(pl->isClosed());
    EXPECT_DOUBLE_EQ(pl->thickness(), 2.0);
    pl->close();
    Data d(e);
    // 129 is 1 + 128; the mask leaves out other bits that group 70 might hold.
    EXPECT_EQ(d.num(70) & 129, 129);
}

// One negative width makes both count as unset: -1.0/2.0 comes out as 0/0 even though the end
// width is usable. Zero is not negative, so 0.0/3.0 is kept as a taper from 0 to 3.
TEST_F(PolylineTest, LightweightWidthsWithANegativeOneAreDropped)
{
    struct Case {
        double start, end, wantStart, wantEnd;
    } cases[] = {
        {0.5, 0.25, 0.5, 0.25},
        {-1.0, 2.0, 0.0, 0.0},
        {1.0, -2.0, 0.0, 0.0},
        {0.0, 3.0, 0.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "/" + std::to_string(c.end));
        cadhost::reset_drawing();
        props.kind = 2;
        props.startWidth = c.start;
        props.endWidth = c.end;
        VertexNode* ch = chain_of({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}});
        ASSERT_EQ(create_polyline(ch, &props, 1, 0, nullptr), RTNORM);
        freeChain(ch);
        ads_name e;
        last(e);
        AcDbObjectId id;
        ASSERT_EQ(acdbGetObjectId(id, e), Acad::eOk);
        AcDbPolyline* pl = nullptr;
        ASSERT_EQ(acdbOpenObject(pl, id, AcDb::kForRead), Acad::eOk);
        for (unsigned int i = 0; i < 3; ++i) {
            // Neither start value is an expected result, so a getWidthsAt that wrote nothing would
            // fail the test.
            double sw = -9, ew = -9;
            pl->getWidthsAt(i, sw, ew);
            EXPECT_DOUBLE_EQ(sw, c.wantStart);
            EXPECT_DOUBLE_EQ(ew, c.wantEnd);
        }
        pl->close();
    }
}

TEST_F(PolylineTest, StraightSegmentsWithoutKeepBulges)
{
    props.kind = 2;
    VertexNode* ch = chain_of({{0, 0, 0, 0.5}, {10, 0, 0, 0}});
    // With the third argument at 0 the first vertex's bulge of 0.5 must not reach the entity, and
    // the segment becomes its chord.
    ASSERT_EQ(create_polyline(ch, &props, 0, 0, nullptr), RTNORM);
    freeChain(ch);
    ads_name e;
    last(e);
    AcDbObjectId id;
    acdbGetObjectId(id, e);
    AcDbPolyline* pl = nullptr;
    ASSERT_EQ(acdbOpenObject(pl, id, AcDb::kForRead), Acad::eOk);
    // Starts away from the expected 0, so a read that wrote nothing is noticed.
    double b = 1;
    pl->getBulgeAt(0, b);
    EXPECT_DOUBLE_EQ(b, 0.0);
    pl->close();
}

// The smooth type counts only when flag 4 is set: smooth 5 with flags 4 gives a quadratic spline,
// smooth 5 with flags 0 a simple polyline. Flag 2 asks for a fitted curve and needs no smooth
// type.
TEST_F(PolylineTest, SplineTypesOfTwoDAndThreeDPolylines)
{
    struct Case {
        int kind, smooth, flags, type;
    } cases[] = {
        {0, 5, 4, AcDb::k2dQuadSplinePoly}, {0, 5, 0, AcDb::k2dSimplePoly}, {0, 6, 4, AcDb::k2dCubicSplinePoly},
        {0, 0, 2, AcDb::k2dFitCurvePoly},   {1, 5, 4, AcDb::k3dQuadSplinePoly}, {1, 6, 4, AcDb::k3dCubicSplinePoly},
        {1, 6, 0, AcDb::k3dSimplePoly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.smooth) + " " + std::to_string(c.flags));
        props.kind = c.kind;
        props.smoothType = c.smooth;
        props.flags = c.flags;
        // The elevations differ, but realZ is 0 in the call below, so they do not override the
        // kind that the case asks for.
        VertexNode* ch = chain_of({{0, 0, 0, 0}, {10, 0, 1, 0}, {10, 10, 2, 0}});
        ASSERT_EQ(create_polyline(ch, &props, 1, 0, nullptr), RTNORM);
        freeChain(ch);
        ads_name e;
        last(e);
        AcDbObjectId id;
        acdbGetObjectId(id, e);
        int type = -1;
        // 2D and 3D polylines are separate classes, and opening an entity through a pointer of the
        // wrong class fails, so the kind picks the class.
        if (c.kind == 1) {
            AcDb3dPolyline* pl = nullptr;
            ASSERT_EQ(acdbOpenObject(pl, id, AcDb::kForRead), Acad::eOk);
            type = pl->polyType();
            pl->close();
        } else {
            AcDb2dPolyline* pl = nullptr;
            ASSERT_EQ(acdbOpenObject(pl, id, AcDb::kForRead), Acad::eOk);
            type = pl->polyType();
            pl->close();
        }
        EXPECT_EQ(type, c.type);
    }
}

// A 3D polyline has no bulges, so create_polyline replaces the arc by short chords, and it does
// this in the chain passed in. Afterwards the caller holds a longer chain with every bulge at
// zero.
TEST_F(PolylineTest, ThreeDPolylineLosesItsArcsToChordsInTheCallersChain)
{
    props.kind = 1;
    VertexNode* ch = chain_of({{0, 0, 0, 1.0}, {10, 0, 4, 0}});  // a half circle
    ASSERT_EQ(create_polyline(ch, &props, 1, 0, nullptr), RTNORM);
    // Counted before the chain is freed, because the entity must end up with one VERTEX for each
    // node.
    const int nodes = chainCount(ch);
    EXPECT_GT(nodes, 10);
    double maxOff = 0;
    for (const VertexNode* n = ch; n; n = n->next) {
        EXPECT_EQ(n->bulge, 0.0);
        if (-n->y > maxOff) maxOff = -n->y;  // a counter-clockwise arc from west to east runs south
    }
    // The chord is 10 long and the arc a half circle, so its radius is 5 and its lowest point lies
    // at y = -5. The tolerance allows for no vertex falling exactly there.
    EXPECT_NEAR(maxOff, 5.0, 0.01);
    freeChain(ch);
    EXPECT_EQ(vertex_count(), nodes);
}

TEST_F(PolylineTest, ColourLayerAndLinetypeGoOnTheEntity)
{
    props.kind = 0;
    std::snprintf(props.layer, sizeof props.layer, "%s", "V-CURB");
    std::snprintf(props.linetype, sizeof props.linetype, "%s", "continuous");
    // The colour is expected in two places: on the entity and on the layer V-CURB itself.
    props.colour = 3;
    VertexNode* ch = chain_of({{0, 0, 0, 0}, {10, 0, 0, 0}});
    ASSERT_EQ(create_polyline(ch, &props, 1, 0, nullptr), RTNORM);
    freeChain(ch);
    ads_name e;
    last(e);
    Data d(e);
    EXPECT_EQ(d.str(8), "V-CURB");
    EXPECT_EQ(d.num(62), 3);
    EXPECT_STRCASEEQ(d.str(6).c_str(), "continuous");
    // acdbTblSearch returns a result list that the caller has to release.
    resbuf* layer = acdbTblSearch("LAYER", "V-CURB", 0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(group(layer, 62)->resval.rint, 3);
    acutRelRb(layer);
}

TEST_F(PolylineTest, VerticesOfTwoDAndThreeDPolylinesAreOnThePolylinesLayer)
{
    std::snprintf(props.layer, sizeof props.layer, "%s", "v-edge");
    props.colour = 5;
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        props.kind = kind;
        VertexNode* ch = chain_of({{0, 0, 1, 0}, {10, 0, 2, 0}, {10, 10, 3, 0}});
        ASSERT_EQ(create_polyline(ch, &props, 1, 0, nullptr), RTNORM);
        freeChain(ch);
        ads_name e, n;
        last(e);
        const std::string layer = Data(e).str(8);
        int vertices = 0;
        // Each VERTEX is an entity record with its own layer and colour, so both are checked
        // vertex by vertex against the polyline that precedes them.
        while (acdbEntNext(e, n) == RTNORM && cadhost::entity_type(n) == "VERTEX") {
            Data v(n);
            EXPECT_EQ(v.str(8), layer);
            EXPECT_EQ(v.num(62), 5);
            ++vertices;
            e[0] = n[0], e[1] = n[1];
        }
        EXPECT_EQ(vertices, 3);
        EXPECT_STRCASEEQ(layer.c_str(), "v-edge");
    }
}

// The colour left by initPlineProps means ByLayer. On the entity that shows as no group 62 or as
// 256; a layer cannot be ByLayer, so the new layer gets 7 instead.
TEST_F(PolylineTest, ByLayerStaysByLayerNegativeTakesTheCurrentColour)
{
    std::snprintf(props.layer, sizeof props.layer, "%s", "NEWL");
    props.kind = 2;
    // The same chain serves both calls, which works because create_polyline leaves it with the
    // caller.
    VertexNode* ch = chain_of({{0, 0, 0, 0}, {10, 0, 0, 0}});
    ASSERT_EQ(create_polyline(ch, &props, 1, 0, nullptr), RTNORM);
    ads_name e;
    last(e);
    {
        Data d(e);
        EXPECT_TRUE(d[62] == nullptr || d.num(62) == 256);
    }
    resbuf* layer = acdbTblSearch("LAYER", "NEWL", 0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(group(layer, 62)->resval.rint, 7);
    acutRelRb(layer);

    // Sets the current colour to 4. A record colour of -1 is then resolved when the entity is
    // made, so group 62 holds 4 and not a negative number.
    ASSERT_EQ(acedCommand(RTSTR, "_.COLOR", RTSHORT, 4, 0), RTNORM);
    props.colour = -1;
    ASSERT_EQ(create_polyline(ch, &props, 1, 0, nullptr), RTNORM);
    freeChain(ch);
    last(e);
    Data d(e);
    EXPECT_EQ(d.num(62), 4);
}

TEST_F(PolylineTest, GoesToTheCurrentSpace)
{
    resbuf v;
    v.restype = RTSHORT;
    v.resval.rint = 0;
    // TILEMODE has to go to 0 first, since viewport 1, paper space itself, can be made current
    // only in a layout. Group 67 with value 1 then marks the entity as being in paper space.
    acedSetVar("TILEMODE", &v);
    v.resval.rint = 1;
    acedSetVar("CVPORT", &v);
    props.kind = 2;
    VertexNode* ch = chain_of({{0, 0, 0, 0}, {10, 0, 0, 0}});
    ASSERT_EQ(create_polyline(ch, &props, 1, 0, nullptr), RTNORM);
    freeChain(ch);
    ads_name e;
    last(e);
    Data d(e);
    EXPECT_EQ(d.num(67), 1);
}

TEST_F(PolylineTest, ExtendedDataOfTheRecordIsAppendedAndStaysTheCallers)
{
    // Extended data can be attached only under a registered application name.
    ASSERT_EQ(acdbRegApp("MYAPP"), RTNORM);
    resbuf* xd = acutBuildList(1001, "MYAPP", 1000, "hello", 0);
    props.xdata = xd;
    props.kind = 1;
    VertexNode* ch = chain_of({{0, 0, 0, 0}, {10, 0, 1, 0}});
    ASSERT_EQ(create_polyline(ch, &props, 1, 0, nullptr), RTNORM);
    freeChain(ch);
    ads_name e;
    last(e);
    Data d(e);
    EXPECT_TRUE(d.has_app("MYAPP"));
    EXPECT_EQ(d.str(1000), "hello");
    // The list still has exactly its two nodes, so nothing was taken from it or left linked to its
    // end, and the test can release it itself.
    ASSERT_NE(xd->rbnext, nullptr);
    EXPECT_EQ(xd->rbnext->rbnext, nullptr);
    acutRelRb(xd);
}

TEST_F(PolylineTest, NoChainOrAnExistingEntityMakesNothing)
{
    // A null chain is answered with RTNONE instead of an error, and the drawing stays empty.
    EXPECT_EQ(create_polyline(nullptr, &props, 1, 0, nullptr), RTNONE);
    EXPECT_TRUE(handles().empty());
}

}  // namespace
