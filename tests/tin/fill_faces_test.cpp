#include "tin_support.h"

#include "geometry/vertex_chain.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

void expectCheckSilent(MtTIN& tin)
{
    CapturedOutput out;
    MtTIN::CheckStructure(&tin);
    EXPECT_EQ(out.text(), "");
    expectSoundStructure(tin);
}

// The closed ring of edges through the plan positions (z 1).
void addRing(MtTIN& tin, std::initializer_list<std::pair<double, double>> xy)
{
    VertexNode* chain = ring(xy);
    tin.AddBreakline(chain);
    freeChain(chain);
}

double planArea(MtTIN& tin)
{
    double sum = 0;
    for (int t = 1; t <= tin.triangles.count; ++t) {
        MtPoint* c[3];
        if (tin.Triangle(t) == nullptr || !cornersOf(tin, t, c)) continue;
        double a = ((c[1]->x - c[0]->x) * (c[2]->y - c[0]->y) - (c[2]->x - c[0]->x) * (c[1]->y - c[0]->y)) / 2;
        EXPECT_GT(a, 0.0);  // never a flat or flipped triangle
        sum += a;
    }
    return sum;
}

int livePoints(MtTIN& tin)
{
    int n = 0;
    for (int h = 1; h <= tin.points->count; ++h) n += tin.Point(h) != nullptr;
    return n;
}

}  // namespace

TEST(TinFillFaces, SquareGapFilledWhenAskedOrByStructureMode)
{
    struct Case {
        int fill, structureMode, triangles;
    } cases[] = {{1, 0, 2}, {0, 0, 0}, {-1, 0, 0}, {0, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << c.fill << " mode " << c.structureMode);
        MtTIN tin;
        tin.quiet = 1;
        tin.structureMode = c.structureMode;
        addRing(tin, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        tin.AnalyzeStructure(c.fill);
        EXPECT_EQ(liveTriangles(tin), c.triangles);
        EXPECT_EQ(tin.edges->count, c.triangles == 2 ? 5 : 4);
        if (c.triangles == 0) {
            for (int e = 1; e <= 4; ++e) EXPECT_NE(tin.Edge(e)->flags & 3, 0);  // side marks
        }
        expectCheckSilent(tin);
    }
}

// A square face with two triangular islands (each a triangle of the TIN) and a hole pair (a
// square hole whose own inside is a triangulated piece): everything between them is filled,
// nothing inside the islands is added, and the count is the Euler count of the points.
TEST(TinFillFaces, FaceWithTwoIslandsAndAHolePair)
{
    MtTIN tin;
    tin.quiet = 1;
    addRing(tin, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    addRing(tin, {{10, 10}, {30, 10}, {20, 30}});
    addRing(tin, {{60, 10}, {90, 10}, {75, 40}});
    addRing(tin, {{20, 60}, {50, 60}, {50, 90}, {20, 90}});
    // The hole's piece: two triangles over the diagonal.
    const double a[3] = {20, 60, 0}, b[3] = {50, 90, 0};
    tin.AddEdge(tin.AddPointXYZ(a), tin.AddPointXYZ(b), 0.0);
    tin.AnalyzeStructure(1);
    expectCheckSilent(tin);
    EXPECT_NEAR(planArea(tin), 100.0 * 100.0, 1e-6);
    EXPECT_EQ(liveTriangles(tin), 2 * livePoints(tin) - 4 - 2);
    // Inside the islands and the hole there are their own triangles only.
    const double in1[3] = {20, 15, 0}, in2[3] = {75, 20, 0};
    EXPECT_EQ(trianglesContaining(tin, in1[0], in1[1]).size(), 1u);
    EXPECT_EQ(trianglesContaining(tin, in2[0], in2[1]).size(), 1u);
    tin.AnalyzeStructure(1);  // nothing left to do
    EXPECT_NEAR(planArea(tin), 100.0 * 100.0, 1e-6);
    expectCheckSilent(tin);
}

TEST(TinFillFaces, IslandInsideOneTriangle)
{
    MtTIN tin;
    tin.quiet = 1;
    addRing(tin, {{0, 0}, {100, 0}, {50, 100}});
    tin.AnalyzeStructure(-1);
    ASSERT_EQ(liveTriangles(tin), 1);
    addRing(tin, {{40, 20}, {60, 20}, {50, 40}});
    tin.AnalyzeStructure(1);
    expectCheckSilent(tin);
    EXPECT_NEAR(planArea(tin), 100.0 * 100.0 / 2, 1e-6);
    EXPECT_EQ(liveTriangles(tin), 2 * 6 - 3 - 2);
}

TEST(TinFillFaces, TriangulateBoundariesEdgeCases)
{
    MtTIN tin;
    tin.quiet = 1;
    addRing(tin, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    tin.TriangulateBoundaries(nullptr);
    BoundaryPolygon* none = polygon(nullptr, 0);
    tin.TriangulateBoundaries(none);
    freePolygonList(&none);
    VertexNode* two = ring({{0, 0}});  // two nodes: too few
    BoundaryPolygon* small = polygon(two, 0);
    tin.TriangulateBoundaries(small);
    freePolygonList(&small);
    EXPECT_EQ(tin.edges->count, 4);
    BoundaryPolygon* square = polygon(ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 0);
    tin.TriangulateBoundaries(square);
    freePolygonList(&square);
    EXPECT_EQ(tin.edges->count, 5);  // one diagonal
    expectCheckSilent(tin);
}

// Everything but the forced-in bit (0x20) of a breakline, which the triangulation reads.
TEST(TinOutline, BuildOutlineClearsEdgeFlags)
{
    MtTIN tin;
    tin.quiet = 1;
    addRing(tin, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    tin.AnalyzeStructure(1);
    for (int e = 1; e <= tin.edges->count; ++e) tin.Edge(e)->flags = e == 1 ? 0x2f : 0x0f;
    BoundaryPolygon* list = tin.BuildOutline(1, 0);
    ASSERT_NE(list, nullptr);
    for (int e = 1; e <= tin.edges->count; ++e) EXPECT_EQ(tin.Edge(e)->flags, e == 1 ? 0x20 : 0) << e;
    freePolygonList(&list);
}
