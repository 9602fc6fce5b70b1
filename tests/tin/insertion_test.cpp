/*
 * Checks that inserting points keeps a triangulation sound and, where swapping is allowed,
 * Delaunay. The tests build a small mesh, often the two-triangle square of addFrame, add a point
 * with AddPointXYZ and pass its handle to InsertPointInTriangle, which returns 1 when the point is
 * placed and 0 when it is not. Expected counts follow from where the point lands: inside a
 * triangle or on an inner edge it adds two triangles, on the border one. Further tests call
 * SwapTest and CheckSwapEdge on a single diagonal to settle when it may be replaced.
 */
#include "tin_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A square frame of two triangles over [x0, x0 + size] x [y0, y0 + size].
void addFrame(MtTIN& tin, double x0, double y0, double size)
{
    // In an empty TIN the corners get the handles 1 to 4 in this order. The tests rely on that
    // when they look up the shared diagonal as the edge 1-3.
    const double a[3] = {x0, y0, 0}, b[3] = {x0 + size, y0, 0}, c[3] = {x0 + size, y0 + size, 0},
                 d[3] = {x0, y0 + size, 0};
    tin.AddTriangleXYZ(a, b, c, 1);
    tin.AddTriangleXYZ(a, c, d, 1);
}

int insertAll(MtTIN& tin, const std::vector<std::array<double, 3>>& positions)
{
    int inserted = 0;
    // Adds up the return values, so a total below the number of positions tells how many were not
    // placed.
    for (const auto& p : positions) inserted += tin.InsertPointInTriangle(tin.AddPointXYZ(p.data()), 0, 0);
    return inserted;
}

}  // namespace

TEST(TinInsertion, RandomPointsGiveASoundDelaunayTriangulation)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        MtTIN tin;
        tin.quiet = 1;
        addFrame(tin, 5e5, 4e6, 1000);
        std::mt19937 rng(seed);
        // Keeps the points strictly inside the frame, so that each adds two triangles: 2 * 400 + 2
        // = 802. A point on the border would add just one.
        std::uniform_real_distribution<double> u(1, 999);
        std::vector<std::array<double, 3>> points;
        for (int i = 0; i < 400; ++i) points.push_back({5e5 + u(rng), 4e6 + u(rng), u(rng) / 10});
        EXPECT_EQ(insertAll(tin, points), 400);
        EXPECT_EQ(liveTriangles(tin), 2 * 400 + 2);
        EXPECT_EQ(nonDelaunayEdges(tin), 0) << seed;
        expectSoundStructure(tin);
    }
}

TEST(TinInsertion, GridPointsLandOnEdgesAndStaySound)
{
    MtTIN tin;
    addFrame(tin, 0, 0, 10);
    std::vector<std::array<double, 3>> points;
    for (int i = 1; i < 10; ++i)
        for (int j = 1; j < 10; ++j) points.push_back({double(i), double(j), 0});
    for (int i = 1; i < 10; ++i) points.push_back({double(i), 0, 0});  // on the frame's border
    EXPECT_EQ(insertAll(tin, points), static_cast<int>(points.size()));
    // 81 inner points add two triangles each and the 9 border points one each, on top of the
    // frame's two: 173.
    EXPECT_EQ(liveTriangles(tin), 2 * 81 + 9 + 2);
    // The four corners of a grid square lie on one circle, so either diagonal has to count as
    // Delaunay.
    EXPECT_EQ(nonDelaunayEdges(tin), 0);
    expectSoundStructure(tin);
}

TEST(TinInsertion, PointOnAnInteriorEdgeMakesFourTriangles)
{
    MtTIN tin;
    addFrame(tin, 0, 0, 10);
    const double onDiagonal[3] = {5, 5, 0};
    // The 1 switches swapping off, so the count shows the bare split: each of the two triangles
    // beside the diagonal becomes two.
    EXPECT_EQ(tin.InsertPointInTriangle(tin.AddPointXYZ(onDiagonal), 1, 0), 1);
    EXPECT_EQ(liveTriangles(tin), 4);
    EXPECT_EQ(tin.FindEdge(1, 3), 0);  // the split diagonal is gone
    expectSoundStructure(tin);
}

TEST(TinInsertion, PointOnTheBorderMakesTwoOfOne)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 10, 0};
    tin.AddTriangleXYZ(a, b, c, 1);
    const double onBorder[3] = {5, 0, 0};
    EXPECT_EQ(tin.InsertPointInTriangle(tin.AddPointXYZ(onBorder), 0, 0), 1);
    EXPECT_EQ(liveTriangles(tin), 2);
    expectSoundStructure(tin);
}

TEST(TinInsertion, BreaklineSplitsIntoBreaklineHalves)
{
    MtTIN tin;
    addFrame(tin, 0, 0, 10);
    int diagonal = tin.FindEdge(1, 3);
    tin.Edge(diagonal)->breakFlags = 2;
    const double onIt[3] = {4, 4, 0};
    int h = tin.AddPointXYZ(onIt);
    EXPECT_EQ(tin.InsertPointInTriangle(h, 0, 0), 1);
    // Both halves must carry the mark on, since CheckSwapEdge spares an edge only if it is marked
    // itself.
    EXPECT_EQ(tin.Edge(tin.FindEdge(1, h))->breakFlags, 2);
    EXPECT_EQ(tin.Edge(tin.FindEdge(h, 3))->breakFlags, 2);
    expectSoundStructure(tin);
}

TEST(TinInsertion, ExistingVertexWithAndWithoutAccepting)
{
    MtTIN tin;
    addFrame(tin, 0, 0, 10);
    // Handle 1 is already a corner, so this succeeds without adding triangles. Only a last
    // argument of 1 also sets bit 4 in the point's flags.
    EXPECT_EQ(tin.InsertPointInTriangle(1, 0, 0), 1);
    EXPECT_EQ(tin.Point(1)->flags & 4, 0);
    EXPECT_EQ(tin.InsertPointInTriangle(1, 0, 1), 1);
    EXPECT_EQ(tin.Point(1)->flags & 4, 4);
    EXPECT_EQ(liveTriangles(tin), 2);
    // A handle without a point and, below, a position outside every triangle both give 0.
    EXPECT_EQ(tin.InsertPointInTriangle(99, 0, 0), 0);
    const double outside[3] = {50, 50, 0};
    EXPECT_EQ(tin.InsertPointInTriangle(tin.AddPointXYZ(outside), 0, 0), 0);
}

TEST(TinInsertion, CocircularSquareKeepsItsDiagonal)
{
    MtTIN tin;
    addFrame(tin, 0, 0, 10);
    int diagonal = tin.FindEdge(1, 3);
    // SwapTest takes the corners in ring order, with the present diagonal from the first to the
    // third. All four lie on one circle here, and a tie must not swap, or the two diagonals could
    // replace each other endlessly.
    EXPECT_EQ(tin.SwapTest(tin.Point(1), tin.Point(2), tin.Point(3), tin.Point(4)), 0);
    EXPECT_EQ(tin.CheckSwapEdge(diagonal, 0), 0);
    EXPECT_NE(tin.FindEdge(1, 3), 0);
}

TEST(TinInsertion, ThinQuadrilateralSwapsAndBreaklineDoesNot)
{
    for (int breakline : {0, 1}) {
        MtTIN tin;
        // Diagonal 1-3 is long; 2 and 4 lie inside the circle through the other three.
        const double p1[3] = {0, 0, 0}, p2[3] = {5, -1, 0}, p3[3] = {10, 0, 0}, p4[3] = {5, 1, 0};
        // The circle through 1, 2 and 3 has its centre at (5, 12) and radius 13; point 4 is 11
        // away from the centre, so it lies inside.
        tin.AddTriangleXYZ(p1, p2, p3, 1);
        tin.AddTriangleXYZ(p1, p3, p4, 1);
        int diagonal = tin.FindEdge(1, 3);
        if (breakline) tin.Edge(diagonal)->breakFlags = 2;
        EXPECT_EQ(tin.CheckSwapEdge(diagonal, 0), breakline ? 0 : 1);
        EXPECT_EQ(tin.FindEdge(2, 4) != 0, !breakline);
        EXPECT_EQ(liveTriangles(tin), 2);
        expectSoundStructure(tin);
    }
}

TEST(TinInsertion, ConcaveQuadrilateralIsNotSwapped)
{
    MtTIN tin;
    // p3 is inside the triangle of the others, as 3 + 1 is less than 10. Replacing diagonal 2-4 by
    // 1-3 would not give two proper triangles.
    const double p1[3] = {0, 0, 0}, p2[3] = {10, 0, 0}, p3[3] = {3, 1, 0}, p4[3] = {0, 10, 0};
    EXPECT_EQ(tin.SwapTest(nullptr, nullptr, nullptr, nullptr), 0);
    for (const double* p : {p1, p2, p3, p4}) tin.AddPointXYZ(p);
    // Diagonal 2-4 with 3 inside the triangle 1-2-4: the diagonals do not cross.
    EXPECT_EQ(tin.SwapTest(tin.Point(2), tin.Point(3), tin.Point(4), tin.Point(1)), 0);
}

TEST(TinInsertion, NoSwapLeavesTheSplitAsItIs)
{
    MtTIN swapped, kept;
    for (MtTIN* tin : {&swapped, &kept}) {
        const double p1[3] = {0, 0, 0}, p2[3] = {10, 0, 0}, p3[3] = {5, 8, 0}, p4[3] = {5, -0.5, 0};
        tin->AddTriangleXYZ(p1, p2, p3, 1);
        tin->AddTriangleXYZ(p1, p4, p2, 1);
        // Just above the long edge 1-2, with p4 just below it: the circle through 1, 2 and this
        // point contains p4, so the edge stops being Delaunay and only a swap mends it.
        const double inner[3] = {5, 0.3, 0};
        tin->InsertPointInTriangle(tin->AddPointXYZ(inner), tin == &kept, 0);
        expectSoundStructure(*tin);
    }
    EXPECT_EQ(nonDelaunayEdges(swapped), 0);
    EXPECT_GT(nonDelaunayEdges(kept), 0);
}

TEST(TinInsertion, SwapOntoACrossingBreaklineWithoutTheCircleTest)
{
    MtTIN tin;
    const double p1[3] = {0, 0, 0}, p2[3] = {10, 0, 0}, p3[3] = {10, 10, 0}, p4[3] = {0, 10, 0};
    tin.AddTriangleXYZ(p1, p2, p3, 1);
    tin.AddTriangleXYZ(p1, p3, p4, 1);
    int cross = tin.AddEdge(2, 4, 0);  // a bare breakline across the diagonal 1-3
    tin.Edge(cross)->breakFlags = 2;
    int diagonal = tin.FindEdge(1, 3);
    // The square is a tie that the circle test alone would leave as it is, as in the cocircular
    // case. The waiting breakline makes the swap happen, and the existing edge 2-4 takes over both
    // triangles.
    EXPECT_EQ(tin.CheckSwapEdge(diagonal, 0), 1);
    EXPECT_EQ(tin.Edge(diagonal), nullptr);
    EXPECT_NE(tin.Edge(cross)->posTri, 0);
    EXPECT_NE(tin.Edge(cross)->negTri, 0);
    expectSoundStructure(tin);
}

namespace {

// Swaps reached beyond depth 100 are dropped, not checked later.
class DroppedDeepSwaps : public MtTIN {
public:
    // Takes effect because the cascade calls CheckSwapEdge virtually; the 0 reports no swap and
    // leaves the edge unexamined.
    int CheckSwapEdge(int e, int depth) override { return depth > 100 ? 0 : MtTIN::CheckSwapEdge(e, depth); }
};

}  // namespace

// The centre of many points on a circle lies in every circumcircle of their triangles: its
// insertion swaps every diagonal in one cascade far deeper than 100. Edges reached beyond that depth
// are checked once the cascade is done; dropped, they would stay non-Delaunay.
TEST(TinInsertion, SwapsBeyondTheDepthLimitAreCheckedAfterwards)
{
    const int n = 600;
    std::vector<std::array<double, 3>> circle;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        circle.push_back({100 * std::cos(a), 100 * std::sin(a), 0});
    }
    const std::array<double, 3> centre = {0.3, 0.2, 0};
    auto run = [&](MtTIN& tin) {
        addFrame(tin, -200, -200, 400);
        insertAll(tin, circle);
        // Has to come last: the circle must be triangulated already, and the lookups below take
        // the centre to be the point with the highest handle.
        insertAll(tin, {centre});
    };
    MtTIN kept;
    run(kept);
    EXPECT_EQ(nonDelaunayEdges(kept), 0);
    const MtPoint* c = kept.Point(kept.points->count);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->edges.count, n);  // joined to every point of the circle
    expectSoundStructure(kept);

    DroppedDeepSwaps dropped;
    run(dropped);
    EXPECT_GT(nonDelaunayEdges(dropped), 0);
    EXPECT_LT(dropped.Point(dropped.points->count)->edges.count, n);
    // Dropped swaps cost the Delaunay property only; the links between points, edges and triangles
    // must still agree.
    expectSoundStructure(dropped);
}
