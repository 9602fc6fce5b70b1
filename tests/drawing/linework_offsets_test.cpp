// Offsets and parallel lines of linework figures (OH, OFL, OFB, OV), per-vertex tapers, closed
// offsets, the corner and crossing helpers of 3D offsetting, and JPN links.
#include "figure_fixture.h"

#include "drawing/offsets.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

class OffsetsTest : public FigureTest {};

// A 3D figure drawn south to north; the offset polylines are made before the figure's own.
TEST_F(OffsetsTest, ThreeDimensionalOffsetsBySideAndHeight)
{
    struct Case {
        const char* code;
        std::vector<double> xs;  // plan x of each offset polyline
        double dz;
    } cases[] = {
        {"OFL2", {-2}, 0},
        {"OH2", {2}, 0},
        {"OFB1.5", {1.5, -1.5}, 0},
        {"OV0.5", {0}, 0.5},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fresh_drawing();
        giRealZMode_Lines = 2;
        FieldCodeDef* wall = def("WALL", 3, "V-WALL");
        add(wall, {{"1", 0, 0, 10, 3, 1, c.code}, {"2", 0, 10, 12, 3}, {"3", 0, 20, 11, -1}});
        run();
        const auto polys = of_type("POLYLINE");
        ASSERT_EQ(polys.size(), c.xs.size() + 1);
        for (size_t k = 0; k < c.xs.size(); ++k) {
            expect_vertices(vertices(polys[k]),
                            {{c.xs[k], 0, 10 + c.dz}, {c.xs[k], 10, 12 + c.dz}, {c.xs[k], 20, 11 + c.dz}});
            EXPECT_EQ(points_of(polys[k]), "1-3");
        }
        expect_vertices(vertices(polys.back()), {{0, 0, 10}, {0, 10, 12}, {0, 20, 11}});
    }
}

TEST_F(OffsetsTest, SecondOffsetCodeTapersTheThreeDimensionalOffset)
{
    giRealZMode_Lines = 2;
    FieldCodeDef* wall = def("WALL", 3, "V-WALL");
    add(wall, {{"1", 0, 0, 0, 3, 1, "OH2"}, {"2", 10, 0, 5, 3}, {"3", 20, 0, 0, 3, 1, "OH3"}, {"4", 30, 0, 5, -1}});
    run();
    const auto polys = of_type("POLYLINE");
    ASSERT_EQ(polys.size(), 2u);
    // travelling east the right side is south: 2 for the first two vertices, 3 from the third on
    expect_vertices(vertices(polys[0]), {{0, -2, 0}, {10, -2, 5}, {20, -3, 0}, {30, -3, 5}});
}

TEST_F(OffsetsTest, ClosedSquareOffsetOutwardMeetsAtTheCornersOfItsSides)
{
    giRealZMode_Lines = 2;
    FieldCodeDef* pad = def("PAD", 3, "V-PAD");
    add(pad, {{"1", 0, 0, 0, 3, 1, "OH1"}, {"2", 10, 0, 0, 3}, {"3", 10, 10, 0, 3}, {"4", 0, 10, 0, -1, 0}});
    run();
    const auto polys = of_type("POLYLINE");
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(closed_flag(polys[0]), 1);
    expect_vertices(vertices(polys[0]), {{0, -1, 0}, {11, -1, 0}, {11, 11, 0}, {-1, 11, 0}, {-1, -1, 0}});
}

TEST_F(OffsetsTest, TwoDimensionalOffsetsFollowTheFigureAndOvAloneDrawsNothing)
{
    struct Case {
        const char* code;
        std::vector<double> ys;
    } cases[] = {{"OH2", {-2}}, {"OFL2", {2}}, {"OFB1", {-1, 1}}, {"OV3", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fresh_drawing();
        FieldCodeDef* curb = def("CURB", 2, "V-CURB");
        add(curb, {{"1", 0, 0, 0, 2, 1, c.code}, {"2", 10, 0, 0, 2}, {"3", 20, 0, 0, -1}});
        run();
        const auto polys = of_type("LWPOLYLINE");
        ASSERT_EQ(polys.size(), c.ys.size() + 1);
        for (size_t k = 0; k < c.ys.size(); ++k) {
            const auto v = vertices(polys[k + 1]);
            ASSERT_GE(v.size(), 2u);
            for (const Vertex3& p : v) EXPECT_NEAR(p[1], c.ys[k], 1e-9);
            EXPECT_NEAR(v.front()[0], 0, 1e-9);
            EXPECT_NEAR(v.back()[0], 20, 1e-9);
            EXPECT_EQ(points_of(polys[k + 1]), "1-3");
        }
    }
}

// A closed 2D square of 10 (counter-clockwise: the left is its inside) offset by 6: inward there is
// no offset, so none is drawn; outward it is.
TEST_F(OffsetsTest, TwoDimensionalOffsetThatCannotBeFormedIsNotDrawn)
{
    struct Case {
        const char* code;
        size_t offsets;
    } cases[] = {{"OFL6", 0}, {"OFB6", 1}, {"OH6", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fresh_drawing();
        FieldCodeDef* pad = def("PAD", 2, "V-PAD");
        add(pad, {{"1", 0, 0, 0, 2, 1, c.code}, {"2", 10, 0, 0, 2}, {"3", 10, 10, 0, 2}, {"4", 0, 10, 0, -1, 0}});
        run();
        const auto polys = of_type("LWPOLYLINE");
        ASSERT_EQ(polys.size(), c.offsets + 1);
        for (size_t k = 1; k < polys.size(); ++k)
            for (const Vertex3& p : vertices(polys[k])) {
                const double dx = std::max({-p[0], p[0] - 10, 0.0}), dy = std::max({-p[1], p[1] - 10, 0.0});
                EXPECT_NEAR(std::hypot(dx, dy), 6, 1e-9) << p[0] << "," << p[1];
            }
    }
}

TEST_F(OffsetsTest, LineFigureGetsParallelLinesPerSegment)
{
    FieldCodeDef* fence = def("FENCE", 1, "V-FENCE");
    fence->color = 3;
    add(fence, {{"1", 0, 0, 0, 1, 1, "OFB2"}, {"2", 0, 10, 0, 1}, {"3", 10, 10, 0, -1}});
    run();
    const auto lines = of_type("LINE");
    ASSERT_EQ(lines.size(), 6u);  // per segment: the line, 2 to the right, 2 to the left
    ads_name right = {lines[1][0], lines[1][1]}, left = {lines[2][0], lines[2][1]};
    Data r(right), l(left);
    EXPECT_DOUBLE_EQ(r[10]->resval.rpoint[0], 2.0);
    EXPECT_DOUBLE_EQ(l[10]->resval.rpoint[0], -2.0);
    EXPECT_DOUBLE_EQ(l[11]->resval.rpoint[1], 10.0);
    EXPECT_EQ(r[62], nullptr) << "offset lines have no colour group";
    EXPECT_EQ(tag_points(right), "1-2");
    ads_name second = {lines[4][0], lines[4][1]};
    EXPECT_DOUBLE_EQ(Data(second)[10]->resval.rpoint[1], 8.0) << "east along y = 10, the right side is south";
}

TEST_F(OffsetsTest, JpnLinksJoinThePointToEachNamedPoint)
{
    FieldCodeDef* mh = def("MH", 0, "V-MH");
    add(mh, {{"1", 0, 0, 5, 0, 1, "JPN2 JPN3"}, {"2", 10, 0, 6, 0}, {"3", 0, 10, 7, 0}, {"4", 5, 5, 0, 0, 1, "JPN99"}});
    run();
    const auto lines = of_type("LINE");
    ASSERT_EQ(lines.size(), 2u);
    ads_name a = {lines[0][0], lines[0][1]}, b = {lines[1][0], lines[1][1]};
    EXPECT_EQ(tag_points(a), "1-2");
    EXPECT_EQ(tag_points(b), "1,3");
    Data d(b);
    EXPECT_DOUBLE_EQ(d[11]->resval.rpoint[1], 10.0);
    EXPECT_DOUBLE_EQ(d[11]->resval.rpoint[2], 0.0) << "flat with the real-Z mode off";
    EXPECT_EQ(d.str(8), "V-MH");
}

TEST_F(OffsetsTest, JpnLinkOfAThreeDimensionalFigureIsAPolylineWithItsOffset)
{
    giRealZMode_Lines = 2;
    FieldCodeDef* wall = def("WALL", 3, "V-WALL");
    wall->hardBreakline = 1;
    add(wall, {{"1", 0, 0, 1, 3, 1, "OH1 JPN9"}, {"2", 0, 10, 2, -1}});
    FieldCodeDef* mh = def("MH", 0, "V-MH");
    add(mh, {{"9", 10, 0, 4, 0}});
    run();
    const auto polys = of_type("POLYLINE");
    ASSERT_EQ(polys.size(), 4u);  // the link, its offset, the figure's offset, the figure
    expect_vertices(vertices(polys[0]), {{0, 0, 1}, {10, 0, 4}});
    expect_vertices(vertices(polys[1]), {{0, -1, 0}, {10, -1, 0}});
    EXPECT_EQ(points_of(polys[0]), "1,9");
    EXPECT_EQ(points_of(polys[1]), "1,9");
    ads_name link = {polys[0][0], polys[0][1]}, copy = {polys[1][0], polys[1][1]};
    EXPECT_FALSE(Data(link).has_app("HARDBRK")) << "the mark goes on the last entity, the offset copy";
    EXPECT_TRUE(Data(copy).has_app("HARDBRK"));
}

// Nodes of a small chain for the helpers.
struct Chain {
    VertexNode* head = nullptr;
    explicit Chain(const std::vector<Vertex3>& pts)
    {
        VertexNode* tail = nullptr;
        for (const Vertex3& p : pts) {
            VertexNode* n = newVertex(p.data());
            (tail ? tail->next : head) = n;
            tail = n;
        }
    }
    ~Chain() { freeChain(head); }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
    VertexNode* at(int i) const
    {
        VertexNode* n = head;
        while (i-- > 0 && n) n = n->next;
        return n;
    }
};

TEST_F(OffsetsTest, SegmentCornerOfCrossingAndNearlyParallelLines)
{
    struct Case {
        const char* what;
        Vertex3 a0, a1, b0, b1;
        double x, y;
    } cases[] = {
        {"crossing", {0, 0, 0}, {10, 0, 0}, {12, -5, 0}, {12, 5, 0}, 12, 0},
        {"nearly parallel", {0, 0, 0}, {10, 0, 0}, {10.5, 0, 0}, {20, 0.0001, 0}, 10.25, 0},
        {"steep and parallel", {0, 0, 0}, {0, 10, 0}, {0.001, 10, 0}, {0.001, 20, 0}, 0.0005, 10},
        {"steep, opposite ways", {0, 0, 0}, {0, 10, 0}, {1e-7, 20, 0}, {1e-7, 12, 0}, 0.5e-7, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chain a({c.a0, c.a1}), b({c.b0, c.b1});
        VertexNode* corner = segment_corner(a.head, b.head, 0);
        ASSERT_NE(corner, nullptr);
        EXPECT_NEAR(corner->x, c.x, 1e-9);
        EXPECT_NEAR(corner->y, c.y, 1e-9);
        EXPECT_TRUE(std::isfinite(corner->z));
        freeChain(corner);
    }
}

TEST_F(OffsetsTest, SegmentCornerInterpolatesElevationOnSteepSegments)
{
    Chain a({{0, 0, 0}, {0, 10, 10}}), b({{-5, 5, 2}, {5, 5, 4}});
    VertexNode* corner = segment_corner(a.head, b.head, 1);
    ASSERT_NE(corner, nullptr);
    EXPECT_NEAR(corner->x, 0, 1e-12);
    EXPECT_NEAR(corner->z, (5.0 + 3.0) / 2, 1e-9);
    freeChain(corner);
}

TEST_F(OffsetsTest, FirstCrossingSegmentFindsVerticalCrossings)
{
    Chain a({{-5, 0, 0}, {5, 0, 0}}), b({{20, 5, 0}, {0, 5, 0}, {0, -5, 0}, {9, -5, 0}});
    EXPECT_EQ(first_crossing_segment(a.head, b.head), b.at(1));
    EXPECT_EQ(first_crossing_segment(a.head, b.at(2)), nullptr);
    EXPECT_EQ(first_crossing_segment(a.head, nullptr), nullptr);
}

TEST_F(OffsetsTest, RemoveCollinearThinsStraightRunsIn3D)
{
    Chain c({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 20, 5}});
    remove_collinear_3d(c.head, 0.0001);
    EXPECT_EQ(chainCount(c.head), 4);  // (5, 0) and the repeat go; the bend in z stays
}

TEST_F(OffsetsTest, OffsetVertexChainLeavesItsInputAndThinsStraightContinuations)
{
    PlineProps props;
    initPlineProps(&props);
    Chain c({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 10, 0}});
    VertexNode* out = offset_vertex_chain(c.head, 1, kNoElevationOffset, 1.0, 0, &props);
    EXPECT_EQ(chainCount(c.head), 4);
    ASSERT_EQ(chainCount(out), 3);
    EXPECT_NEAR(out->next->x, 21, 1e-9);
    EXPECT_NEAR(out->next->y, -1, 1e-9);
    freeChain(out);

    Chain one({{3, 4, 5}});
    VertexNode* same = offset_vertex_chain(one.head, 1, 0, 1.0, 0, &props);
    ASSERT_EQ(chainCount(same), 1);
    EXPECT_DOUBLE_EQ(same->x, 3.0);
    freeChain(same);
}

TEST_F(OffsetsTest, CrossingOffsetSegmentsAreMovedTogetherOrCutOut)
{
    PlineProps props;
    initPlineProps(&props);
    struct Case {
        const char* what;
        std::vector<Vertex3> chain;
        std::vector<Vertex3> want;
    } cases[] = {
        // the last leg crosses the first within the offset distance of the start: the ends go
        {"near the start", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 10, 0}, {5, -5, 0}},
         {{7, 2, 0}, {8, 2, 0}, {8, 8, 0}, {7, 8, 0}, {7, 2, 0}}},
        // further on the loop between the crossing segments is cut out
        {"further on", {{0, -5, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 10, 0}, {5, -5, 0}},
         {{-2, -5, 0}, {-2, 2, 0}, {7, 2, 0}, {7, -5, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chain in(c.chain);
        VertexNode* out = offset_vertex_chain(in.head, -2, 0, 1.0, 0, &props);
        std::vector<Vertex3> got;
        for (VertexNode* n = out; n; n = n->next) got.push_back({n->x, n->y, n->z});
        freeChain(out);
        expect_vertices(got, c.want);
    }
}

TEST_F(OffsetsTest, InwardOffsetOfAHairpinGivesFinitePointsNearIt)
{
    PlineProps props;
    initPlineProps(&props);
    // a hairpin offset to the inside by more than its width: parallel legs meet at midpoints
    Chain c({{0, 0, 0}, {20, 0, 0}, {20, 1, 0}, {0, 1, 0}, {0, 30, 0}});
    VertexNode* out = offset_vertex_chain(c.head, -2, 0, 1.0, 0, &props);
    ASSERT_NE(out, nullptr);
    for (VertexNode* n = out; n; n = n->next) {
        EXPECT_TRUE(std::isfinite(n->x) && std::isfinite(n->y));
        EXPECT_LT(std::fabs(n->x), 100);
    }
    freeChain(out);
}

// Random zig-zags crossing themselves, offset to either side: no segment of the offset is crossed
// by any later one that is not its neighbour, as the last crossing of each segment was cut out.
// Offsets whose first stretch had crossing segments moved together (two nodes then share a point
// and the loop between them stays) are left out.
TEST_F(OffsetsTest, ThreeDimensionalOffsetKeepsNoLaterCrossing)
{
    PlineProps props;
    initPlineProps(&props);
    unsigned seed = 5;
    auto rnd = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0;
    };
    int checked = 0;
    for (int t = 0; t < 40; ++t) {
        std::vector<Vertex3> pts;
        for (int i = 0; i < 30 + t; ++i) pts.push_back({i * 2.0 + rnd() * 6, rnd() * 10, rnd()});
        Chain in(pts);
        const double d = (t % 2 ? 1 : -1) * (0.5 + rnd() * 2);
        VertexNode* out = offset_vertex_chain(in.head, d, 0, 1.0, 0, &props);
        ASSERT_NE(out, nullptr);
        bool moved = false;
        for (VertexNode* a = out; a && !moved; a = a->next)
            for (VertexNode* b = a->next; b && !moved; b = b->next) moved = a->x == b->x && a->y == b->y;
        if (!moved) {
            ++checked;
            for (VertexNode* a = out; a->next && a->next->next; a = a->next)
                EXPECT_EQ(first_crossing_segment(a, a->next->next), nullptr)
                    << "case " << t << " at " << a->x << "," << a->y;
        }
        freeChain(out);
    }
    EXPECT_GE(checked, 20);
}

TEST_F(OffsetsTest, FieldPointSideReversalAndTangentArc)
{
    FieldPoint a{}, b{}, c{};
    a.x = 0, a.y = 0, b.x = 10, b.y = 0, c.x = 10, c.y = 10;
    a.next = &b;
    struct Side {
        double x, y;
        const FieldPoint* from;
        const FieldPoint* fallback;
        double want;
    } sides[] = {
        {5, 1, &a, nullptr, 1.0},   // left of a -> b
        {5, 0, &a, nullptr, 1.0},   // on it
        {5, -1, &a, nullptr, -1.0}, // right
        {20, 5, &b, &c, -1.0},      // b has no successor: the line b -> fallback (north); east is right
        {0, 5, &b, &c, 1.0},
        {3, 3, &b, &b, 1.0},        // a line of no length
    };
    for (const Side& k : sides) {
        const double p[2] = {k.x, k.y};
        EXPECT_EQ(side_of_field_point(p, k.from, k.fallback), k.want) << k.x << "," << k.y;
    }

    b.next = &c;
    EXPECT_EQ(reverse_field_points(&a), &c);
    EXPECT_EQ(c.next, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.next, nullptr);
    EXPECT_EQ(reverse_field_points(nullptr), nullptr);

    // Leaving a = (0, 0) eastward (from pt = (-10, 0)): to (10, 10) a quarter circle about (0, 10)
    // turning left, to (10, -10) one turning right; pt goes to where the tangents meet.
    struct Arc {
        double bx, by, bulge, meetX, meetY;
    } arcs[] = {
        {10, 10, std::tan(kPi / 8), 10, 0},
        {10, -10, -std::tan(kPi / 8), 10, 0},
        {0, 20, 1.0, kNoValue, kNoValue},  // a half circle: its tangents never meet
        {20, 0, 0.0, -10, 0},              // straight ahead: no arc, pt stays
        {1e-7, 0, 0.0, -10, 0},            // no chord
    };
    for (const Arc& k : arcs) {
        FieldPoint from{}, to{};
        to.x = k.bx, to.y = k.by;
        double pt[3] = {-10, 0, 0};
        const double bulge = tangent_arc_bulge(pt, &from, &to);
        EXPECT_NEAR(bulge, k.bulge, 1e-12) << k.bx << "," << k.by;
        if (k.meetX != kNoValue) {
            EXPECT_NEAR(pt[0], k.meetX, 1e-9);
            EXPECT_NEAR(pt[1], k.meetY, 1e-9);
        }
        if (bulge == 0.0) continue;
        // The arc of that bulge leaves a tangent to the x axis: its centre lies on the y axis, as
        // far from a as from b.
        const double chord = std::hypot(k.bx, k.by), r = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
        const double h = chord * (1 - bulge * bulge) / (4 * bulge);
        const double cx = k.bx / 2 - k.by / chord * h, cy = k.by / 2 + k.bx / chord * h;
        EXPECT_NEAR(cx, 0, 1e-9);
        EXPECT_NEAR(std::fabs(cy), r, 1e-9);
    }
}

}  // namespace
