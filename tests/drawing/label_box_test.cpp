/*
 * Checks a box held as an origin, two unit directions and two lengths: how it is built from three
 * points, how it grows to take in points or another box, and how far a ray travels to its edge.
 * The meeting of a ray with a single segment is tested apart from the box. The last test covers
 * the random sequence, which has no object of its own, so replaying it means seeding it again.
 */
#include "drawing/label_box.h"
#include "util/random15.h"

#include <gtest/gtest.h>

namespace {

// With the origin at zero and the sides along x and y, a point's coordinates are also its
// distances along the two sides.
LabelBox two_by_one()
{
    LabelBox b;
    const double end1[2] = {2, 0}, origin[2] = {0, 0}, end2[2] = {0, 1};
    b.Set(end1, origin, end2);
    return b;
}

// All three points coincide, so neither side has a direction. The box falls back to the x and y
// axes and to lengths of 0.001 rather than zero.
TEST(LabelBoxSet, DegenerateSidesFallBack)
{
    LabelBox b;
    const double origin[2] = {3, 4}, end2[2] = {3, 4};
    b.Set(origin, origin, end2);
    EXPECT_DOUBLE_EQ(b.axis1X, 1.0);
    EXPECT_DOUBLE_EQ(b.axis1Y, 0.0);
    EXPECT_DOUBLE_EQ(b.GetLength(), 0.001);
    EXPECT_DOUBLE_EQ(b.axis2X, 0.0);
    EXPECT_DOUBLE_EQ(b.axis2Y, 1.0);
    EXPECT_DOUBLE_EQ(b.GetHeight(), 0.001);
}

// The sides are (3, 4), length 5, and (-8, 6), length 10, giving directions (0.6, 0.8) and (-0.8,
// 0.6). The fourth corner is the origin plus both sides.
TEST(LabelBoxSet, SidesAreNormalised)
{
    LabelBox b;
    const double end1[2] = {3, 4}, origin[2] = {0, 0}, end2[2] = {-8, 6};
    b.Set(end1, origin, end2);
    EXPECT_DOUBLE_EQ(b.axis1X, 0.6);
    EXPECT_DOUBLE_EQ(b.GetLength(), 5.0);
    EXPECT_DOUBLE_EQ(b.axis2Y, 0.6);
    EXPECT_DOUBLE_EQ(b.GetHeight(), 10.0);
    double c1[3], c2[3], c3[3], c4[3];
    b.Corners(c1, c2, c3, c4);
    EXPECT_DOUBLE_EQ(c4[0], 3 - 8);
    EXPECT_DOUBLE_EQ(c4[1], 4 + 6);
}

// Growing backward moves the origin and lengthens the side, so the far edge stays: x = -1 gives
// origin -1 and length 3, still ending at 2. An overshoot of 0.00005 changes nothing.
TEST(LabelBoxGrow, ExtendsBackwardForwardOrNotAtAll)
{
    struct Case { double x, y, originX, length1, length2; };
    const Case cases[] = {
        {-1, 0.5, -1, 3, 1},         // behind the origin along axis 1
        {5, 0.5, 0, 5, 1},           // beyond the far edge
        {2.00005, 0.5, 0, 2, 1},     // within the tolerance
        {-0.00005, 1.00005, 0, 2, 1},
        {1, 3, 0, 2, 3},             // along axis 2
    };
    for (const Case& c : cases) {
        LabelBox b = two_by_one();
        const double p[2] = {c.x, c.y};
        b.Grow(p);
        EXPECT_DOUBLE_EQ(b.originX, c.originX) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(b.GetLength(), c.length1) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(b.GetHeight(), c.length2) << c.x << "," << c.y;
    }
}

TEST(LabelBoxGrow, ByAnotherBoxTakesItsCorners)
{
    LabelBox b = two_by_one();
    LabelBox other;
    const double end1[2] = {4, -1}, origin[2] = {3, -1}, end2[2] = {3, 2};
    other.Set(end1, origin, end2);
    // The other box covers x 3 to 4 and y -1 to 2, so the union runs from 0 to 4 and from -1 to 2.
    b.GrowByBox(other);
    EXPECT_DOUBLE_EQ(b.originY, -1.0);
    EXPECT_DOUBLE_EQ(b.GetLength(), 4.0);
    EXPECT_DOUBLE_EQ(b.GetHeight(), 3.0);
}

TEST(LabelBoxRay, InsideLeavesOutsideMeetsNearerAwayMisses)
{
    LabelBox b = two_by_one();
    const double centre[3] = {1, 0.5, 0};
    const double up[3] = {0, 1, 0}, right[3] = {1, 0, 0}, left[3] = {-1, 0, 0};
    double d = -1;
    ASSERT_EQ(b.RayDistance(centre, up, &d), 1);
    EXPECT_NEAR(d, 0.5, 1e-12);
    ASSERT_EQ(b.RayDistance(centre, right, &d), 1);  // parallel to the top and bottom edges
    EXPECT_NEAR(d, 1.0, 1e-12);
    const double outside[3] = {-3, 0.5, 0};
    // The ray crosses the box at distances 3 and 5; the nearer one is reported.
    ASSERT_EQ(b.RayDistance(outside, right, &d), 1);
    EXPECT_NEAR(d, 3.0, 1e-12);
    // A marker value, to show that a miss leaves the output untouched.
    d = 42;
    EXPECT_EQ(b.RayDistance(outside, left, &d), 0);
    EXPECT_EQ(d, 42);
}

TEST(RayHitsSegment, EndsIncludedBehindAndParallelExcluded)
{
    const double from[3] = {0, 0, 0}, dir[3] = {1, 0, 0};
    const double start[3] = {2, -1, 0}, segDir[3] = {0, 1, 0};
    double t = 0;
    // The segment starts at y = -1 and the ray runs along y = 0, so they meet exactly 1.0 along
    // the segment. A length of 0.5 stops short.
    EXPECT_EQ(ray_hits_segment(from, dir, start, segDir, 1.0, &t), 1);  // meets the end
    EXPECT_DOUBLE_EQ(t, 2.0);
    EXPECT_EQ(ray_hits_segment(from, dir, start, segDir, 0.5, &t), 0);
    const double back[3] = {-1, 0, 0};
    // The segment is long enough here, but the crossing lies behind the start of the ray.
    EXPECT_EQ(ray_hits_segment(from, back, start, segDir, 2.0, &t), 0);
    const double along[3] = {1, 0, 0};
    EXPECT_EQ(ray_hits_segment(from, dir, start, along, 5.0, &t), 0);
}

TEST(Random15, SeededSequenceRepeatsAndStaysInRange)
{
    random15_seed(7);
    int first[20];
    for (int& v : first) {
        v = random15_next();
        EXPECT_GE(v, 0);
        EXPECT_LT(v, kRandom15Range);
    }
    random15_seed(7);
    for (int v : first) EXPECT_EQ(random15_next(), v);
}

}  // namespace
