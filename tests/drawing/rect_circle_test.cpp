// Circles (CIR with a radius or through the next points of the figure), rectangles and bands
// (RECT with a width), figures closed from two sides (RECT without a width).
#include "figure_fixture.h"

#include "drawing/entity_records.h"
#include "drawing/rect_circle.h"

#include <cmath>

namespace {

// Feeds small sets of measured points through the drawing run and then reads back the entities it
// left, comparing their geometry, layer, closed flag and point tags with values worked out by
// hand. Two tests go below that level: one builds vertex chains and calls close_from_two_sides
// directly, the other calls make_circle with a record list. In the tests that draw, field codes
// are defined first, points are added to them next, and run() comes before any query. Tables that
// draw repeatedly call fresh_drawing() per row, so entities of one row are not counted in the
// next.
class RectCircleTest : public FigureTest {
protected:
    // Flattens each CIRCLE entity into plain numbers, in the order of_type returns them, so a test
    // can match circles()[0] with of_type("CIRCLE")[0]. Group 10 holds the centre and group 40 the
    // radius.
    static std::vector<std::array<double, 4>> circles()  // x, y, z, radius
    {
        std::vector<std::array<double, 4>> out;
        for (const auto& c : of_type("CIRCLE")) {
            // ads_name is an array type and cannot be copied by assignment, so its two elements
            // are copied one by one.
            ads_name e = {c[0], c[1]};
            Data d(e);
            // p points into the entity data reached through d, so the numbers are copied into out
            // while d is still in scope.
            const double* p = d[10]->resval.rpoint;
            out.push_back({p[0], p[1], p[2], d[40]->resval.rreal});
        }
        return out;
    }
};

// A radius in the code makes one point enough: CIR2.5 at (50, 60) gives radius 2.5 and the tag "3"
// alone. The single LINE shows that the fence added before it is still drawn.
TEST_F(RectCircleTest, CircleByRadiusLeavesTheNeighbours)
{
    FieldCodeDef* fence = def("FENCE", 1, "V-FENCE");
    FieldCodeDef* tree = def("TREE", 0, "V-TREE");
    add(fence, {{"1", 0, 0, 0, 1}, {"2", 10, 0, 0, -1}});
    add(tree, {{"3", 50, 60, 7, 0, 1, "CIR2.5"}});
    run();
    const auto c = circles();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_DOUBLE_EQ(c[0][0], 50.0);
    EXPECT_DOUBLE_EQ(c[0][1], 60.0);
    EXPECT_DOUBLE_EQ(c[0][3], 2.5);
    EXPECT_EQ(points_of(of_type("CIRCLE")[0]), "3");
    EXPECT_EQ(of_type("LINE").size(), 1u);
    // On the tree's own layer, not on the layer the fence before it left current.
    ads_name e = {of_type("CIRCLE")[0][0], of_type("CIRCLE")[0][1]};
    Data d(e);
    EXPECT_STREQ(d[8]->resval.rstring, "V-TREE");
}

// The circle takes its two further points only from its own code. (10, 0), (0, 10) and (-10, 0)
// lie at distance 10 from the origin, hence centre (0, 0) and radius 10. When points 2 and 3
// belong to FENCE, no circle may appear.
TEST_F(RectCircleTest, CircleThroughTheNextPointsOfItsFigure)
{
    struct Case {
        const char* what;
        const char* secondCode;  // code of the points after the CIR point
        int circles;
        const char* tag;
    } cases[] = {
        {"same figure", "POOL", 1, "1-3"},
        {"another code", "FENCE", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_drawing();
        FieldCodeDef* pool = def("POOL", 2, "V-POOL");
        FieldCodeDef* next = def(c.secondCode, 2, "V-NEXT");
        add(pool, {{"1", 10, 0, 0, 2, 1, "CIR"}});
        add(next, {{"2", 0, 10, 0, 2}, {"3", -10, 0, 0, -1}});
        run();
        const auto got = circles();
        ASSERT_EQ(got.size(), static_cast<size_t>(c.circles));
        // With no circle expected, got is empty and got[0] must not be read.
        if (c.circles) {
            EXPECT_NEAR(got[0][0], 0, 1e-9);
            EXPECT_NEAR(got[0][1], 0, 1e-9);
            EXPECT_NEAR(got[0][3], 10, 1e-9);
            EXPECT_EQ(points_of(of_type("CIRCLE")[0]), c.tag);
            EXPECT_TRUE(of_type("LWPOLYLINE").empty()) << "the circle's points are part of no line";
        }
    }
}

// Two ways to get no circle: three points all on y = 0, which is reported in the transcript, and a
// lone CIR point with neither a radius nor a following point.
TEST_F(RectCircleTest, CircleWithoutEnoughPointsOrOnALine)
{
    FieldCodeDef* pool = def("POOL", 2, "V-POOL");
    add(pool, {{"1", 0, 0, 0, 2, 1, "CIR"}, {"2", 10, 0, 0, 2}, {"3", 20, 0, 0, -1}});
    FieldCodeDef* tree = def("TREE", 0, "V-TREE");
    add(tree, {{"4", 5, 5, 0, 0, 1, "CIR"}});
    run();
    EXPECT_TRUE(circles().empty());
    EXPECT_NE(cadhost::transcript().find("Could not create circle because 3 points were colinear."), std::string::npos);
}

// With just one following point, the CIR point is the centre and the distance to the next point is
// the radius: (0, 0) to (3, 4) gives 5.
TEST_F(RectCircleTest, CircleCentredAtThePointThroughTheNext)
{
    FieldCodeDef* pool = def("POOL", 2, "V-POOL");
    add(pool, {{"1", 0, 0, 0, 2, 1, "CIR"}, {"2", 3, 4, 0, -1}});
    run();
    const auto c = circles();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_DOUBLE_EQ(c[0][3], 5.0);
    EXPECT_EQ(points_of(of_type("CIRCLE")[0]), "1-2");
}

// The sign of the width picks the side, seen along the line from point 1 to point 2. Running east,
// RECT10 puts the far side on the right at y = -10, and RECT-10 puts it on the left at y = 10.
// Both kinds must agree, kind 2 as LWPOLYLINE and kind 3 as POLYLINE.
TEST_F(RectCircleTest, RectangleOfTwoPointsByWidthInBothPasses)
{
    struct Case {
        short kind;
        const char* code;
        double side;  // y of the far side, the line running east
    } cases[] = {{2, "RECT10", -10}, {2, "RECT-10", 10}, {3, "RECT10", -10}, {3, "RECT-10", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.code);
        fresh_drawing();
        giRealZMode_Lines = 2;
        FieldCodeDef* bldg = def("BLDG", c.kind, "V-BLDG");
        add(bldg, {{"1", 0, 0, 0, c.kind, 1, c.code}, {"2", 20, 0, 0, -1}});
        run();
        const auto polys = of_type(c.kind == 2 ? "LWPOLYLINE" : "POLYLINE");
        ASSERT_EQ(polys.size(), 1u);
        EXPECT_EQ(closed_flag(polys[0]), 1);
        // The far side is listed backwards, from above or below point 2 to point 1, so the outline
        // does not cross itself.
        expect_vertices(vertices(polys[0]), {{0, 0, 0}, {20, 0, 0}, {20, c.side, 0}, {0, c.side, 0}});
    }
}

// The first side runs along y = 0 and the last along x = 0. Extended, they meet at (0, 0), which
// is appended as a sixth vertex after the measured five.
TEST_F(RectCircleTest, RectangleWithoutWidthClosesFromTwoSides)
{
    FieldCodeDef* bldg = def("BLDG", 2, "V-BLDG");
    add(bldg, {{"1", 3, 0, 0, 2}, {"2", 10, 0, 0, 2}, {"3", 10, 10, 0, 2}, {"4", 0, 10, 0, 2}, {"5", 0, 4, 0, -1, 1, "RECT"}});
    run();
    const auto polys = of_type("LWPOLYLINE");
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(closed_flag(polys[0]), 1);
    expect_vertices(vertices(polys[0]), {{3, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 4, 0}, {0, 0, 0}});
}

// The first side lies on y = 0 and the last on y = 10, so there is no corner to add. The four
// measured points must still be drawn, as an open polyline.
TEST_F(RectCircleTest, ParallelSidesAreReportedAndTheFigureDrawnAsMeasured)
{
    FieldCodeDef* bldg = def("BLDG", 2, "V-BLDG");
    add(bldg, {{"1", 3, 0, 0, 2}, {"2", 10, 0, 0, 2}, {"3", 10, 10, 0, 2}, {"4", 0, 10, 0, -1, 1, "RECT"}});
    run();
    const auto polys = of_type("LWPOLYLINE");
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(closed_flag(polys[0]), 0);
    EXPECT_EQ(vertices(polys[0]).size(), 4u);
    EXPECT_NE(cadhost::transcript().find("Parallel lines cannot be \"closed from two sides\"."), std::string::npos);
}

// With three points, the first and last side already meet in the middle point. The corner comes
// instead from right angles at the two ends: x = 0 through point 1 and y = 6 through point 3 cross
// at (0, 6).
TEST_F(RectCircleTest, ThreePointRectangleWithoutWidthGetsItsFourthCorner)
{
    FieldCodeDef* bldg = def("BLDG", 2, "V-BLDG");
    add(bldg, {{"1", 0, 0, 0, 2}, {"2", 10, 0, 0, 2}, {"3", 10, 6, 0, -1, 1, "RECT"}});
    run();
    const auto polys = of_type("LWPOLYLINE");
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(closed_flag(polys[0]), 1);
    expect_vertices(vertices(polys[0]), {{0, 0, 0}, {10, 0, 0}, {10, 6, 0}, {0, 6, 0}});
}

// Checks the corner calculation on bare chains. Normally the end sides are extended: in "square
// corner", x = 0 meets y = 3 at (0, 3), with z = 7 taken from the first node. If the end sides
// share a point, perpendiculars at the chain's ends are used: in "three nodes, slanted", x + y = 0
// and x - y = 8 meet at (4, -4). The parallel test must go by angle, not by the raw cross product,
// which is about 0.0002 for the short perpendicular sides and 0.0001 for the long, nearly parallel
// ones.
TEST_F(RectCircleTest, CloseFromTwoSidesOfAChain)
{
    const std::string parallel = "Parallel lines cannot be \"closed from two sides\".";
    const std::string tooShort = "A figure needs at least three points to be \"closed from two sides\".";
    struct Case {
        const char* what;
        std::vector<Vertex3> pts;
        int closed;
        Vertex3 corner;
        std::string message;
    } cases[] = {
        {"square corner", {{0, 5, 7}, {0, 0, 1}, {8, 0, 2}, {8, 3, 3}, {4, 3, 4}}, 1, {0, 3, 7}, ""},
        {"short sides at right angles", {{0, 0.02, 0}, {0, 0, 0}, {0.02, 0, 0}, {0.02, 0.01, 0}, {0.01, 0.01, 0}}, 1, {0, 0.01, 0}, ""},
        {"slanted end sides", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 4, 0}, {1, 2, 0}}, 1, {0, 0, 0}, ""},
        {"three nodes: right angles at the ends", {{0, 0, 5}, {10, 0, 0}, {10, 6, 0}}, 1, {0, 6, 5}, ""},
        {"three nodes, slanted", {{0, 0, 0}, {4, 4, 0}, {8, 0, 0}}, 1, {4, -4, 0}, ""},
        {"end sides touching", {{0, 0, 0}, {10, 0, 0}, {10, 6, 0}, {10, 0, 0}}, 1, {0, 0, 0}, ""},
        {"nearly parallel", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10.00001, 0}}, 0, {}, parallel},
        {"three nodes in a line", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, 0, {}, parallel},
        {"two nodes", {{0, 0, 0}, {10, 0, 0}}, 0, {}, tooShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cadhost::clear_transcript();
        VertexNode* head = nullptr;
        VertexNode* tail = nullptr;
        for (const Vertex3& p : c.pts) {
            VertexNode* n = newVertex(p.data());
            (tail ? tail->next : head) = n;
            tail = n;
        }
        EXPECT_EQ(close_from_two_sides(head), c.closed);
        // c.closed doubles as the number of nodes added: one corner on success, none on failure,
        // so a refused chain keeps its length.
        EXPECT_EQ(chainCount(head), static_cast<int>(c.pts.size()) + c.closed);
        if (c.closed) {
            // tail still marks the last measured node, so the new corner must be the node right
            // after it.
            ASSERT_NE(tail->next, nullptr);
            EXPECT_NEAR(tail->next->x, c.corner[0], 1e-12);
            EXPECT_NEAR(tail->next->y, c.corner[1], 1e-12);
            EXPECT_DOUBLE_EQ(tail->next->z, c.corner[2]);
            EXPECT_EQ(tail->next->keep, 0);
            EXPECT_EQ(cadhost::transcript(), "");
        } else {
            EXPECT_NE(cadhost::transcript().find(c.message), std::string::npos) << cadhost::transcript();
        }
        // Frees the appended corner too, since it is linked into the same chain.
        freeChain(head);
    }
}

}  // namespace

// Calls make_circle directly, with null pointers for points not given. The right angle at (0, 0)
// between (4, 0) and (0, 4) puts the centre halfway between those two, at (2, 2), with radius
// sqrt(8).
TEST_F(RectCircleTest, WithARecordListCirclesAreRecordedAndNotDrawn)
{
    const double p1[3] = {0, 0, 2}, p2[3] = {4, 0, 2}, p3[3] = {0, 4, 2}, onLine[3] = {8, 0, 2};
    const struct {
        const double* p2;
        const double* p3;
        double radius;
        size_t recorded;
        double x, y, r;
    } cases[] = {
        {nullptr, nullptr, 2.5, 1, 0, 0, 2.5},           // by radius
        {p2, nullptr, 0, 1, 0, 0, 4},                    // centred at p1 through p2
        {p2, p3, 0, 1, 2, 2, std::sqrt(8.0)},            // through three points
        {p2, onLine, 0, 0, 0, 0, 0},                     // collinear: nothing
        {nullptr, nullptr, 0, 0, 0, 0, 0},               // nothing to go by
    };
    for (const auto& c : cases) {
        // A new list per row keeps the expected count at 0 or 1 and the circle at index 0.
        EntityRecordList records;
        make_circle(p1, c.p2, c.p3, c.radius, nullptr, &records);
        ASSERT_EQ(records.Count(), c.recorded) << c.radius;
        if (c.recorded) {
            const auto* circle = dynamic_cast<const CCircle*>(records.At(0));
            ASSERT_TRUE(circle);
            EXPECT_NEAR(circle->centre[0], c.x, 1e-9);
            EXPECT_NEAR(circle->centre[1], c.y, 1e-9);
            EXPECT_EQ(circle->centre[2], 2.0);
            EXPECT_NEAR(circle->radius, c.r, 1e-9);
        }
    }
    // Checked once after all rows: none of the calls given a list may have put a CIRCLE in the
    // drawing.
    EXPECT_TRUE(circles().empty());
}
