// Curves between PC and PT in the linework over small point lists: the single arc, the curve to
// its PT by each curve mode, 2D bulges and 3D points, and points that take no part.
#include "linework_fixture.h"

#include "drawing/draw_command.h"
#include "drawing/linework.h"
#include "drawing/run_state.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "geometry/arcs.h"
#include "util/cstring_helpers.h"

#include <cmath>

namespace {

// One surveyed point as a test writes it. The desc text holds the curve codes and is put after the
// field code by add(), so "PC" becomes "EP PC".
struct Pt {
    const char* name;
    double x, y, z;
    short state;
    const char* desc = "";
};

// The bulge belongs to the segment that starts at this vertex. For an LWPOLYLINE vertices() leaves
// z at 0.
struct Vertex {
    double x = 0, y = 0, z = 0, bulge = 0;
};

// A point on the circle about (1020, 2000) of radius 10 at the angle in degrees.
Pt on_circle(const char* name, double degrees, short state, const char* desc = "", double z = 0)
{
    // Angles run counterclockwise from east: 180 is (1010, 2000) and 90 is (1020, 2010). Points
    // listed with falling angles therefore go clockwise, which gives negative bulges.
    const double a = degrees * 3.14159265358979323846 / 180;
    return {name, 1020 + 10 * std::cos(a), 2000 + 10 * std::sin(a), z, state, desc};
}

// Runs the linework over a handful of points and reads the result back from the drawing. Points
// pass from add() into the vector, run() hands them to linework_phase through globals, and
// vertices(), last_type() and last_tag() look at the last entity drawn. All points share one code
// definition, so a change to def affects the whole figure.
class CurveLineworkTest : public LineworkTest {
protected:
    std::vector<FieldPoint*> points;
    FieldCodeDef* def = nullptr;

    void SetUp() override
    {
        LineworkTest::SetUp();
        // Definitions, points and settings are global, so leftovers of an earlier test have to go
        // before this one sets its own.
        free_defs_and_points();
        reset_settings();
        giRealZMode_Lines = 0;
        bounded_copy(CRDName, "site.crd");
        def = new FieldCodeDef;
        bounded_copy(def->code, "EP");
        bounded_copy(def->layer, "V-EP");
        bounded_copy(def->linetype, "BYLAYER");
        def->entityType = 2;
        def->color = 256;
    }
    void TearDown() override
    {
        // The global points into the vector's storage and is cleared before the points are freed.
        // The definition goes after the points, since each of them refers to it.
        sorted_points = nullptr;
        for (FieldPoint* p : points) acad_free(p);
        delete def;
        num_pnts = 0;
        bounded_copy(CRDName, "");
        rons = "";
        LineworkTest::TearDown();
    }
    FieldPoint* add(const Pt& p)
    {
        FieldPoint* f = new_field_point();
        bounded_copy(f->name, p.name);
        bounded_copy(f->codeText, def->code);
        bounded_copy(f->desc, (std::string(def->code) + " " + p.desc).c_str());
        f->x = p.x, f->y = p.y, f->z = p.z;
        f->figure_state = p.state;
        f->figure_open = 1;
        f->draw_flag = 1;
        f->def = def;
        points.push_back(f);
        return f;
    }
    void add(std::initializer_list<Pt> pts)
    {
        for (const Pt& p : pts) add(p);
    }
    // The figure as a 3D polyline (entity type 3, real-Z mode by code) with the curve mode.
    void draw_in_3d(int mode)
    {
        // Call this before run(), which reads these values. It sets the curve mode as well, so a
        // test that wants to keep the present mode passes curve_mode itself.
        giRealZMode_Lines = 2;
        def->entityType = 3;
        curve_mode = mode;
    }
    static void expect_on_circle(const std::vector<Vertex>& vs, double tol)
    {
        for (const Vertex& v : vs) EXPECT_NEAR(std::hypot(v.x - 1020, v.y - 2000), 10, tol) << v.x << "," << v.y;
    }
    void run()
    {
        // The address is taken only now, because adding a point can move the vector's storage. The
        // points are handed over in the order they were added, with no sorting here.
        sorted_points = points.data();
        num_pnts = static_cast<int>(points.size());
        RunState state(kModeCurrent, nullptr);
        EXPECT_EQ(linework_phase(state), 0);
        EXPECT_EQ(cadhost::transcript().find("not available"), std::string::npos) << cadhost::transcript();
    }
    // Vertices of the drawing's last polyline (LWPOLYLINE, or POLYLINE and its VERTEX entities).
    static std::vector<Vertex> vertices()
    {
        std::vector<Vertex> out;
        ads_name e;
        // With nothing drawn the list is empty, so the size check in a test fails before any
        // vertex is indexed.
        if (acdbEntLast(e) != RTNORM) return out;
        std::string type = cadhost::entity_type(e);
        if (type == "LWPOLYLINE") {
            Data d(e);
            for (const resbuf* rb = d.list; rb; rb = rb->rbnext) {
                if (rb->restype == 10) out.push_back({rb->resval.rpoint[0], rb->resval.rpoint[1], 0, 0});
                // In the entity's list a bulge, group 42, follows the vertex, group 10, it belongs
                // to, so it goes to the vertex added last.
                if (rb->restype == 42 && !out.empty()) out.back().bulge = rb->resval.rreal;
            }
            return out;
        }
        ads_name at = {e[0], e[1]}, next;
        // The vertices follow the polyline header as entities of their own, and the walk ends at
        // the first one of another type. An ads_name is an array and cannot be assigned, which is
        // why it is copied by element.
        while (acdbEntNext(at, next) == RTNORM && cadhost::entity_type(next) == "VERTEX") {
            Data v(next);
            const double* p = v[10]->resval.rpoint;
            out.push_back({p[0], p[1], p[2], v[42] ? v[42]->resval.rreal : 0.0});
            at[0] = next[0], at[1] = next[1];
        }
        return out;
    }
    static std::string last_tag()
    {
        ads_name e;
        if (acdbEntLast(e) != RTNORM) return "";
        return tag_points(e);
    }
    static std::string last_type()
    {
        ads_name e;
        if (acdbEntLast(e) != RTNORM) return "";
        return cadhost::entity_type(e);
    }
};

// Distance of p from the centre of the arc that starts at v with v's bulge and ends at w, minus
// the arc's radius; and whether p lies on the arc's side of the chord.
struct ArcCheck {
    double offCircle;
    bool sameSide;
};

ArcCheck arc_through(const Vertex& v, const Vertex& w, const Pt& p)
{
    const double a[3] = {v.x, v.y, 0}, b[3] = {w.x, w.y, 0};
    double centre[3] = {0, 0, 0}, s = 0, e = 0, r = 0;
    int dir = 0;
    arcFromBulge(a, b, v.bulge, centre, &s, &e, &r, &dir);
    // The offset is positive outside the circle and negative inside it.
    const double d = std::hypot(p.x - centre[0], p.y - centre[1]);
    // Positive bulge: the arc lies right of the chord a->b.
    const double cross = (b[0] - a[0]) * (p.y - a[1]) - (b[1] - a[1]) * (p.x - a[0]);
    // The cross product is negative when p lies right of a->b. For a = (1010, 2000), b = (1030,
    // 2000) and p = (1020, 2010) it is 20 * 10 - 0 * 10 = 200, so p is on the left and only a
    // negative bulge counts as the same side.
    return {d - r, (v.bulge > 0) == (cross < 0)};
}

bool all_finite(const std::vector<Vertex>& vs)
{
    // Coincident points invite a division by zero, whose result would show up here as infinity or
    // not-a-number in one of the four fields.
    for (const Vertex& v : vs)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.bulge)) return false;
    return true;
}

// The parameter is the curve mode. As the tests further down show, 0 draws a smooth curve through
// many vertices, 1 draws arcs one after another, and 2 fits a single arc. The cases here must come
// out the same in all three.
class CurveModes : public CurveLineworkTest, public ::testing::WithParamInterface<int> {};

TEST_P(CurveModes, CurveOfThreePointsIsOneBulgeThroughTheMiddlePoint)
{
    curve_mode = GetParam();
    const Pt x = on_circle("3", 60, 4);
    // Five points give four vertices, because the middle point of the curve only shapes the arc
    // and is no vertex itself.
    add({{"1", 1000, 2000, 0, 2}, on_circle("2", 180, 4, "PC"), x, on_circle("4", 0, 4, "PT"),
         {"5", 1040, 2000, 0, -1}});
    run();
    const auto vs = vertices();
    ASSERT_EQ(vs.size(), 4u) << "1, the curve's start, its end and 5";
    EXPECT_EQ(vs[0].bulge, 0);
    EXPECT_LT(vs[1].bulge, 0) << "the middle point lies left of the chord: clockwise";
    EXPECT_EQ(vs[2].bulge, 0);
    const ArcCheck c = arc_through(vs[1], vs[2], x);
    EXPECT_NEAR(c.offCircle, 0, 1e-3);
    EXPECT_TRUE(c.sameSide);
    // A dash joins names that follow each other up or down, so this reads 1, 2, 4, 3, 5.
    EXPECT_EQ(last_tag(), "1-2,4-3,5") << "the arc's end is named before its middle point";
}

TEST_P(CurveModes, CollinearOrCoincidentCurvePointsGiveStraightSegments)
{
    curve_mode = GetParam();
    // The first curve has four points on a line of slope 1/2, and the second has three points in
    // one place. Neither defines a circle, so each must fall back to straight segments.
    add({{"1", 1000, 2000, 0, 2, "PC"}, {"2", 1010, 2005, 0, 4}, {"3", 1020, 2010, 0, 4},
         {"4", 1030, 2015, 0, 4, "PT"}, {"5", 1040, 2020, 0, 2, "PC"}, {"6", 1040, 2020, 0, 4},
         {"7", 1040, 2020, 0, -1, "PT"}});
    run();
    const auto vs = vertices();
    // Without this check an empty result would pass, since the loop below would have nothing to
    // test.
    ASSERT_FALSE(vs.empty());
    EXPECT_TRUE(all_finite(vs));
    for (const Vertex& v : vs) {
        EXPECT_EQ(v.bulge, 0);
        EXPECT_NEAR(v.y - 2000, (v.x - 1000) / 2, 1e-6) << "every vertex on the straight line";
    }
}

INSTANTIATE_TEST_SUITE_P(EachCurveMode, CurveModes, ::testing::Values(0, 1, 2));

TEST_F(CurveLineworkTest, StartAndTwoPointsWithoutPtGiveOneArcAndThenStraightSegments)
{
    curve_mode = 0;
    const Pt x = on_circle("2", 90, 2);
    // With no PT the curve takes its start and the next two points and then ends by itself. Point
    // 2 shapes the arc, which leaves 1, 3, 4 and 5 as vertices.
    add({on_circle("1", 180, 2, "PC"), x, on_circle("3", 0, 2), {"4", 1040, 2010, 0, 2}, {"5", 1050, 2000, 0, -1}});
    run();
    const auto vs = vertices();
    ASSERT_EQ(vs.size(), 4u);
    EXPECT_NEAR(arc_through(vs[0], vs[1], x).offCircle, 0, 1e-3);
    // A bulge is the tangent of a quarter of the arc's angle: tan(180 / 4) = 1, negative because
    // the arc runs clockwise.
    EXPECT_NEAR(vs[0].bulge, -1, 1e-3) << "a half circle, clockwise";
    EXPECT_EQ(vs[1].bulge, 0);
    EXPECT_EQ(vs[2].bulge, 0);
}

TEST_F(CurveLineworkTest, PointWithBothPtAndPcEndsOneCurveAndStartsTheNext)
{
    curve_mode = 1;
    const Pt a = on_circle("2", 135, 4), b = on_circle("4", 45, 4);
    // Point 3 closes the first arc and opens the second, but must appear once: the vertices are 1,
    // 3 and 5.
    add({on_circle("1", 180, 2, "PC"), a, on_circle("3", 90, 4, "PT PC"), b, on_circle("5", 0, -1, "PT")});
    run();
    const auto vs = vertices();
    ASSERT_EQ(vs.size(), 3u);
    EXPECT_NEAR(arc_through(vs[0], vs[1], a).offCircle, 0, 1e-3);
    EXPECT_NEAR(arc_through(vs[1], vs[2], b).offCircle, 0, 1e-3);
    EXPECT_EQ(last_tag(), "1,3-2,5-4");
}

TEST_F(CurveLineworkTest, LongerCurveEndingOnAPcLeavesNoRepeatedVertex)
{
    curve_mode = 1;
    // The first curve has one point more than an arc needs, so it gives an arc 1 to 3 and a
    // remainder 3 to 4, where the next curve begins. Point 4 is both an end and a start and must
    // not be stored twice.
    add({on_circle("1", 180, 2, "PC"), on_circle("2", 150, 4), on_circle("3", 120, 4),
         on_circle("4", 90, 4, "PT PC"), on_circle("5", 45, 4), on_circle("6", 0, -1, "PT")});
    run();
    const auto vs = vertices();
    ASSERT_EQ(vs.size(), 4u) << "1, 3, 4 and 6";
    for (size_t i = 0; i + 1 < vs.size(); ++i) {
        // The shortest real chord, from 3 to 4, spans 30 degrees and measures about 5.2, so a
        // distance of 1 or less means a repeated vertex.
        EXPECT_GT(std::hypot(vs[i + 1].x - vs[i].x, vs[i + 1].y - vs[i].y), 1) << i;
        EXPECT_LT(vs[i].bulge, 0) << i;
    }
}

TEST_F(CurveLineworkTest, SequentialArcsOverFivePointsGiveTwoArcVerticesAndTheEnd)
{
    curve_mode = 1;
    const Pt p1 = on_circle("1", 157.5, 4), p3 = on_circle("3", 67.5, 4);
    // The points pair up as two arcs, 180 to 112.5 degrees through 157.5, and 112.5 to 45 through
    // 67.5. The shared point at 112.5 is the only inner vertex.
    add({on_circle("PC", 180, 2, "PC"), p1, on_circle("2", 112.5, 4), p3, on_circle("PT", 45, -1, "PT")});
    run();
    const auto vs = vertices();
    ASSERT_EQ(vs.size(), 3u);
    EXPECT_NEAR(arc_through(vs[0], vs[1], p1).offCircle, 0, 1e-3);
    EXPECT_NEAR(arc_through(vs[1], vs[2], p3).offCircle, 0, 1e-3);
    EXPECT_NEAR(vs[1].x, on_circle("2", 112.5, 4).x, 1e-9);
}

TEST_F(CurveLineworkTest, SequentialArcsEndWithTheCircleOfTheArcBefore)
{
    curve_mode = 1;
    // The arc through 1, 2 and 3 leaves only point 4, and two points alone do not fix a circle.
    // The last segment therefore takes the circle of the arc before it.
    add({on_circle("1", 180, 2, "PC"), on_circle("2", 150, 4), on_circle("3", 120, 4),
         on_circle("4", 90, -1, "PT")});
    run();
    const auto vs = vertices();
    ASSERT_EQ(vs.size(), 3u);
    // A point at 105 degrees, halfway between 3 and 4 and not among the input, tells the arc from
    // a straight chord.
    const Pt mid = on_circle("m", 105, 4);
    EXPECT_NEAR(arc_through(vs[1], vs[2], mid).offCircle, 0, 1e-3) << "the last segment stays on the circle";
    EXPECT_TRUE(arc_through(vs[1], vs[2], mid).sameSide);
}

TEST_F(CurveLineworkTest, BestFitGivesOneArcFromTheStartToThePt)
{
    curve_mode = 2;
    add({on_circle("1", 180, 2, "PC"), on_circle("2", 150, 4), on_circle("3", 110, 4), on_circle("4", 70, 4),
         on_circle("5", 30, -1, "PT")});
    run();
    const auto vs = vertices();
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_LT(vs[0].bulge, 0);
    // The probe at 100 degrees is not one of the input points, so it checks the circle itself and
    // not just a point the fit was given.
    EXPECT_NEAR(arc_through(vs[0], vs[1], on_circle("m", 100, 4)).offCircle, 0, 1e-3);
    EXPECT_EQ(last_tag(), "1-5");
}

TEST_F(CurveLineworkTest, BezierCurveHasPointsBetweenItsPoints)
{
    curve_mode = 0;
    add({on_circle("1", 180, 2, "PC"), on_circle("2", 150, 4), on_circle("3", 110, 4), on_circle("4", 70, 4),
         on_circle("5", 30, -1, "PT")});
    run();
    const auto vs = vertices();
    EXPECT_GT(vs.size(), 10u);
    // The curve only approximates the circle between its points, so the tolerance is wide: 0.5 on
    // a radius of 10.
    expect_on_circle(vs, 0.5);
}

TEST_F(CurveLineworkTest, PcDirectlyFollowedByPtIsTangentToBothNeighbours)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        // Each mode starts with an empty drawing and new points; otherwise vertices() could read
        // the polyline of the mode before it.
        cadhost::reset_drawing();
        curve_mode = mode;
        for (FieldPoint* p : points) acad_free(p);
        points.clear();
        // Two points give no circle, so the directions come from the neighbours: 1 (1010, 1990) to
        // 2 (1010, 2000) runs north, and 3 (1020, 2010) to 4 (1030, 2010) runs east.
        add({{"1", 1010, 1990, 0, 2}, on_circle("2", 180, 4, "PC"), on_circle("3", 90, 4, "PT"),
             {"4", 1030, 2010, 0, -1}});
        run();
        const auto vs = vertices();
        ASSERT_GT(vs.size(), 6u);
        EXPECT_TRUE(all_finite(vs));
        // Leaving 2 heading north (along 1->2) and reaching 3 heading east (along 3->4), the curve
        // keeps close to the quarter circle between them.
        for (size_t i = 1; i + 1 < vs.size(); ++i) {
            EXPECT_NEAR(std::hypot(vs[i].x - 1020, vs[i].y - 2000), 10, 0.2) << i;
            EXPECT_EQ(vs[i].bulge, 0);
        }
    }
}

TEST_F(CurveLineworkTest, PcDirectlyFollowedByPtWithoutANeighbourIsStraight)
{
    curve_mode = 1;
    // The curve starts on the first point of the figure, so no segment leads into it and there is
    // no direction to be tangent to. The three points are joined as they stand.
    add({on_circle("1", 180, 2, "PC"), on_circle("2", 90, 4, "PT"), {"3", 1030, 2010, 0, -1}});
    run();
    EXPECT_EQ(vertices().size(), 3u);
}

// One way for a point to be left out of the linework: the text names the case in a failure, and
// the other two fields are copied to the point.
struct PassedOver {
    const char* what;
    short drawFlag;
    unsigned char flags;
};

class PointPassedOver : public CurveLineworkTest, public ::testing::WithParamInterface<PassedOver> {};

TEST_P(PointPassedOver, IsNoPointOfTheArc)
{
    curve_mode = 1;
    const Pt x = on_circle("3", 90, 4);
    add(on_circle("1", 180, 2, "PC"));
    // The point sits between the start and the middle of the arc but thousands of units away, so
    // using it in any way would spoil the vertex count or the circle.
    FieldPoint* skipped = add({"2", 5000, 5000, 0, 4});
    skipped->draw_flag = GetParam().drawFlag;
    skipped->flags = GetParam().flags;
    add({x, on_circle("4", 0, -1, "PT")});
    run();
    const auto vs = vertices();
    ASSERT_EQ(vs.size(), 2u) << GetParam().what;
    EXPECT_NEAR(arc_through(vs[0], vs[1], x).offCircle, 0, 1e-3);
    EXPECT_EQ(last_tag().find("2"), std::string::npos) << last_tag();
}

// Either condition must be enough by itself: the first case clears the draw flag, while the second
// keeps it set and relies on the jog bit.
INSTANTIATE_TEST_SUITE_P(NotDrawn, PointPassedOver,
                         ::testing::Values(PassedOver{"not processed", 0, 0},
                                           PassedOver{"replaced by its jog points", 1, kJogCarrierBit}));

TEST_F(CurveLineworkTest, ThreeDimensionalArcIsSampledFifteenVerticesPerHalf)
{
    draw_in_3d(curve_mode);
    // Vertices 0 to 14 cover the half from 1, 15 to 29 the half from 2, and 30 is point 3. The
    // three heights differ, so the checks below show that each measured point keeps its own.
    add({on_circle("1", 180, 3, "PC", 100), on_circle("2", 90, 3, "", 104), on_circle("3", 0, -1, "PT", 102)});
    run();
    EXPECT_EQ(last_type(), "POLYLINE");
    const auto vs = vertices();
    ASSERT_EQ(vs.size(), 31u) << "15 from 1 towards 2, 15 from 2 towards 3, and 3";
    expect_on_circle(vs, 1e-6);
    EXPECT_DOUBLE_EQ(vs[0].z, 100);
    EXPECT_DOUBLE_EQ(vs[15].z, 104) << "the second half starts on the middle point";
    EXPECT_NEAR(vs[15].y, 2010, 1e-5);
    EXPECT_DOUBLE_EQ(vs[30].z, 102);
    EXPECT_EQ(last_tag(), "1-3");
}

TEST_F(CurveLineworkTest, ThreeDimensionalSequentialArcsKeepEveryPointOfTheCurve)
{
    draw_in_3d(1);
    // Five points make two arcs, 1-2-3 and 3-4-5. Each gives 30 vertices without its end, and the
    // final point brings the total to 2 * 30 + 1 = 61.
    add({on_circle("1", 180, 3, "PC", 100), on_circle("2", 150, 3, "", 101), on_circle("3", 120, 3, "", 102),
         on_circle("4", 90, 3, "", 103), on_circle("5", 60, -1, "PT", 104)});
    run();
    const auto vs = vertices();
    ASSERT_EQ(vs.size(), 61u);
    expect_on_circle(vs, 1e-6);
    EXPECT_DOUBLE_EQ(vs.back().z, 104);
}

TEST_F(CurveLineworkTest, ThreeDimensionalArcStraightInPlanStandsInItsSteepPlane)
{
    draw_in_3d(curve_mode);
    // Seen from above the three points are collinear, so no circle exists in plan and the arc has
    // to be found in the vertical plane.
    add({{"1", 1000, 2000, 100, 3, "PC"}, {"2", 1010, 2000, 108, 3}, {"3", 1020, 2000, 100, -1, "PT"}});
    run();
    const auto vs = vertices();
    ASSERT_GT(vs.size(), 5u);
    // The circle through the three points in the vertical plane y = 2000.
    const double zc = 97.75, r = 10.25;
    for (const Vertex& v : vs) {
        EXPECT_NEAR(v.y, 2000, 1e-6);
        EXPECT_NEAR(std::hypot(v.x - 1010, v.z - zc), r, 1e-6);
    }
}

TEST_F(CurveLineworkTest, ThreeDimensionalBestFitIsFlattenedIntoPointsOnTheCircle)
{
    draw_in_3d(2);
    add({on_circle("1", 180, 3, "PC", 5), on_circle("2", 150, 3, "", 5), on_circle("3", 110, 3, "", 5),
         on_circle("4", 70, 3, "", 5), on_circle("5", 30, -1, "PT", 5)});
    run();
    const auto vs = vertices();
    // The same fit in 2D needs two vertices and a bulge. Here the arc is stored as a row of
    // vertices that follow the fitted circle.
    EXPECT_GT(vs.size(), 10u);
    expect_on_circle(vs, 1e-3);
}

}  // namespace
