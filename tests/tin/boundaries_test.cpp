/*
 * Checks how a triangulation is clipped by a list of polygons, where kind 0 includes an area and
 * kind 1 excludes it. The TIN tests triangulate an outline, mark the triangles inside or outside
 * from the list, and then compare the plan area still marked inside with one worked out by hand.
 * The mode argument changes how overlapping or lone polygons count, so several tests mark the same
 * TIN again in another mode. One test leaves the TIN out and compares the point-in-polygon helper
 * with and without its cache.
 */
#include "tin/insider_helper.h"
#include "tin_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// The 3D-face road: the outline as a breakline, triangulated, clipped by the list.
void triangulateOutline(MtTIN& tin, VertexNode* outline)
{
    tin.quiet = 1;
    tin.AddBreakline(outline);
    // A failed ASSERT leaves only this helper, so the calling test would still run on.
    ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
}

}  // namespace

TEST(TinBoundaries, HoleIsCutOutOfTheOutline)
{
    MtTIN tin;
    VertexNode* outline = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    triangulateOutline(tin, outline);
    BoundaryPolygon* list =
        polygon(outline, 0, polygon(ring({{2, 2}, {6, 2}, {4, 6}}), 1));
    EXPECT_EQ(tin.ApplyBoundaries(list, tin.triangles.count, 0, 0, nullptr), 1);
    // The hole has base 4 and height 4, so it takes 4 * 4 / 2 = 8 off the square.
    EXPECT_NEAR(insidePlanArea(tin), 100.0 - 8.0, 1e-9);
    // The area above is read from the marks alone. The lookups below need the marked triangles to
    // be really gone.
    tin.DeleteTrianglesByFlag(0, 1, 0);
    expectSoundStructure(tin);
    // Nothing left covers the hole's centre; the ring around it is still covered.
    EXPECT_TRUE(trianglesContaining(tin, 4, 3.5).empty());
    EXPECT_FALSE(trianglesContaining(tin, 1, 1).empty());
    EXPECT_FALSE(trianglesContaining(tin, 8, 8).empty());
    freePolygonList(&list);
}

TEST(TinBoundaries, InclusionCutsAConcaveShape)
{
    // An L-shaped outline: the triangulation covers its hull, the notch is marked outside.
    MtTIN tin;
    VertexNode* outline = ring({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}});
    triangulateOutline(tin, outline);
    BoundaryPolygon* list = polygon(outline, 0);
    tin.ApplyBoundaries(list, tin.triangles.count, 0, 0, nullptr);
    // The notch is 6 by 6, so 64 is left. The hull has already cut off half the notch and covers
    // 82; the other half, the triangle (10,4), (4,4), (4,10) of area 18, has to be marked outside.
    EXPECT_NEAR(insidePlanArea(tin), 100.0 - 36.0, 1e-9);
    for (int h = 1; h <= tin.points->count; ++h)
        if (MtPoint* p = tin.Point(h)) {
            EXPECT_EQ(p->state, 1) << "boundary points stay inside";
        }
    freePolygonList(&list);
}

TEST(TinBoundaries, ModesAndEnclosingPolygons)
{
    MtTIN tin;
    VertexNode* outline = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    triangulateOutline(tin, outline);
    const int points = tin.points->count;

    // An inclusion that encloses the whole TIN: nothing added, everything inside.
    BoundaryPolygon* around = polygon(ring({{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}), 0);
    EXPECT_EQ(tin.IsInsideChain(around->chain), 1);
    tin.ApplyBoundaries(around, tin.triangles.count, 0, 0, nullptr);
    EXPECT_EQ(tin.points->count, points);
    EXPECT_NEAR(insidePlanArea(tin), 100.0, 1e-9);
    freePolygonList(&around);

    // Only an exclusion covering everything: mode 0 marks all outside, mode 1 leaves all inside.
    BoundaryPolygon* cover = polygon(ring({{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}), 1);
    tin.MarkByBoundaries(cover, 0);
    EXPECT_NEAR(insidePlanArea(tin), 0.0, 1e-9);
    // Each marking starts afresh: the all-outside result of the call before does not carry over.
    tin.MarkByBoundaries(cover, 1);
    EXPECT_NEAR(insidePlanArea(tin), 100.0, 1e-9);
    freePolygonList(&cover);

    tin.MarkByBoundaries(nullptr, 0);
    EXPECT_NEAR(insidePlanArea(tin), 100.0, 1e-9);
    EXPECT_EQ(tin.IsInsideChain(nullptr), 0);
    // This outline was never put into a polygon list, so it is released on its own; in the other
    // tests freePolygonList covers it.
    freeChain(outline);
}

TEST(InsiderHelperTest, CacheAnswersAsThePolygonsDo)
{
    InsiderHelper cached(0), plain(0);
    VertexNode* shape = ring({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}});
    cached.AddPolygon(shape, 1, 1);
    plain.AddPolygon(shape, 1, 1);
    const double one[2] = {1, 1};
    // The point (1, 1) lies in the L, and with these flags a covered point answers 0. Test already
    // works before any extents are set.
    EXPECT_EQ(plain.Test(one, 1), 0);
    // The expected number of tests must be set before SetExtents, which decides from it whether a
    // cache is worth building: 100000 gives one, 1 does not.
    cached.expectedTests = 100000;
    const double lo[2] = {-1, -1}, hi[2] = {11, 11};
    cached.SetExtents(lo, hi);
    plain.expectedTests = 1;
    plain.SetExtents(lo, hi);
    ASSERT_NE(cached.cache, nullptr);
    EXPECT_EQ(plain.cache, nullptr);
    // The steps give 33 by 30 sample points, within the extents and on both sides of the outline.
    // None falls exactly on a side at 0, 4 or 10, where the answer could hang on rounding.
    for (double x = -0.95; x < 11; x += 0.37)
        for (double y = -0.95; y < 11; y += 0.41) {
            const double p[2] = {x, y};
            ASSERT_EQ(cached.Test(p, 1), plain.Test(p, 1)) << x << ", " << y;
        }
    InsiderHelper empty(0);
    // With no polygons there is neither inside nor outside, and the answer is the third value, 2.
    EXPECT_EQ(empty.Test(one, 1), 2);
    freeChain(shape);
}

TEST(TinBoundaries, OddRuleKeepsTheRingBetweenNestedInclusions)
{
    MtTIN tin;
    VertexNode* outline = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    triangulateOutline(tin, outline);
    BoundaryPolygon* list = polygon(outline, 0, polygon(ring({{3, 3}, {7, 3}, {7, 7}, {3, 7}}), 0));
    tin.ApplyBoundaries(list, tin.triangles.count, 1, 0, nullptr);
    // The inner 4 by 4 square is covered twice, an even number, so mode 1 leaves its 16 units out.
    EXPECT_NEAR(insidePlanArea(tin), 100.0 - 16.0, 1e-9);
    // Mode 0: the union of the two, everything.
    tin.MarkByBoundaries(list, 0);
    EXPECT_NEAR(insidePlanArea(tin), 100.0, 1e-9);
    expectSoundStructure(tin);
    freePolygonList(&list);
}
