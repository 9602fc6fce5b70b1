/*
 * Checks the points and segments derived from flat parts of a TIN. A triangle with level edges can
 * give a centre, and an edge with triangles on both sides gives a segment between the two centres.
 * These results are not entered in the TIN, so the tests release them themselves. The last test
 * covers the helper points that a triangulation can leave behind.
 */
#include "tin_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

// Circumcentres come from crossing perpendicular bisectors drawn about 1e8 long, which leaves a few
// 1e-9 of rounding.
constexpr double kCentreTol = 1e-7;

TEST(TinCentres, LevelTriangleHasItsCircumcentreAtItsElevation)
{
    MtTIN tin;
    const double a[3] = {0, 0, 10}, b[3] = {4, 0, 10}, c[3] = {0, 4, 10};
    int t = tin.AddTriangleXYZ(a, b, c, 0);
    MtPoint* centre = tin.FlatTriangleCentre(t);
    ASSERT_NE(centre, nullptr);
    // In a right-angled triangle the circumcentre is the middle of the longest side, here from (4,
    // 0) to (0, 4).
    EXPECT_NEAR(centre->x, 2, kCentreTol);
    EXPECT_NEAR(centre->y, 2, kCentreTol);
    EXPECT_EQ(centre->z, 10);
    EXPECT_EQ(tin.FindPointObject(centre), 0);  // not entered in the TIN
    // The point belongs to the caller, since the TIN does not know it.
    tin.FreePoint(centre);
    EXPECT_EQ(tin.FlatTriangleCentre(99), nullptr);
}

TEST(TinCentres, OneLevelEdgeWithAWideAngleGetsNoFlatCentre)
{
    MtTIN tin;
    // The vertex at 12 sees the level edge under 30 degrees (in 3-D).
    double h = 2.0;
    // Half the angle is 15 degrees, seen over the sloping distance from the apex to the middle of
    // the level edge: 0.26795 * sqrt(104) is about 2.73.
    double half = std::tan(M_PI / 12) * std::sqrt(100.0 + h * h);
    const double apex[3] = {0, 0, 12}, b[3] = {std::sqrt(100.0 - 0.0), -half, 12 - h},
                 c[3] = {std::sqrt(100.0 - 0.0), half, 12 - h};
    int t = tin.AddTriangleXYZ(apex, b, c, 0);
    ASSERT_GT(t, 0);
    EXPECT_EQ(tin.FlatTriangleCentre(t), nullptr);
    MtPoint* centre = tin.FlatTrianglePoint(t);
    ASSERT_NE(centre, nullptr);
    // The fallback point takes the mean elevation of the corners, (12 + 10 + 10) / 3.
    EXPECT_NEAR(centre->z, (12 + 2 * (12 - h)) / 3, 1e-12);
    tin.FreePoint(centre);
}

TEST(TinCentres, SegmentsAcrossEdges)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {10, 10, 0}, d[3] = {0, 10, 0};
    tin.AddTriangleXYZ(a, b, c, 0);
    tin.AddTriangleXYZ(a, c, d, 0);
    int diagonal = tin.FindEdge(1, 3);
    VertexNode* segment = tin.FlatEdgeSegment(diagonal);
    ASSERT_NE(segment, nullptr);
    // The segment keeps one vertex for each side even when both fall on the same spot.
    EXPECT_EQ(chainCount(segment), 2);
    EXPECT_NEAR(segment->x, 5, kCentreTol);  // both centres at the square's middle
    freeChain(segment);
    EXPECT_EQ(tin.FlatEdgeSegment(tin.FindEdge(1, 2)), nullptr);  // a border edge
    BoundaryPolygon* list = tin.FlatSegmentsAtPoint(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);  // only the diagonal has triangles on both sides
    freePolygonList(&list);
    const double lone[3] = {50, 50, 0};
    EXPECT_EQ(tin.FlatSegmentsAtPoint(tin.AddPointXYZ(lone)), nullptr);
}

TEST(TinCentres, HelperPointsGoOnlyWhenFlagged)
{
    MtTIN tin;
    tin.quiet = 1;
    for (auto p : {std::array<double, 3>{0, 0, 0}, {10, 0, 0}, {3, 7, 0}, {8, 9, 0}}) tin.AddPointXYZ(p.data());
    ASSERT_EQ(tin.Triangulate(1, 1, 1, 0), 1);
    // The second argument of Triangulate keeps the frame: its four points stand beside the four
    // given ones.
    EXPECT_EQ(tin.points->Count(), 8);
    // With the flag at 0 the removal must do nothing, even though the frame points are there.
    tin.helperPoints = 0;
    tin.RemoveHelperPoints();
    EXPECT_EQ(tin.points->Count(), 8);
    tin.helperPoints = 1;
    tin.RemoveHelperPoints();
    EXPECT_EQ(tin.points->Count(), 4);
    // The removal clears the flag itself, so a repeated call finds nothing to do.
    EXPECT_EQ(tin.helperPoints, 0);
    expectSoundStructure(tin);
}
