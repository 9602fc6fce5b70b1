/*
 * Checks the planar geometry routines against small hand-worked inputs: coincidence tolerances,
 * angles, segment and arc intersections, point-in-outline tests, extents, triangles and vectors.
 * Many cases sit just inside or just outside a 1e-6 tolerance, since that is where a changed
 * comparison would show. Intersection tests check the returned count first and then read no more
 * output points than that count covers. The tests share only the constant kPi; outlines come from
 * build_chain and are held in an OwnedChain while the routines walk them.
 */
#include "geometry/primitives.h"

#include "chain_builder.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Coincidence, TolerancesAndNulls)
{
    const double a[3] = {0, 0, 0};
    // The x gap equals the tolerance itself and still counts as coincident, so the limit is
    // inclusive. The z of 5 must be ignored by the 2D functions and noticed by the 3D ones.
    const double near[3] = {1e-6, 0, 5};
    const double diag[3] = {0.8e-6, 0.8e-6, 0};  // each axis within, distance 1.13e-6 beyond
    EXPECT_EQ(samePoint2dEps(a, near), 1);
    EXPECT_EQ(samePoint2dEps(a, diag), 0);
    EXPECT_EQ(samePoint2dEps(a, nullptr), 0);
    // The same pair passes once the caller supplies a tolerance of 2e-6, because 1.13e-6 is then
    // within it.
    EXPECT_EQ(samePoint2d(a, diag, 2e-6), 1);
    EXPECT_EQ(samePoint3d(a, near), 0);  // z differs
    EXPECT_EQ(samePoint3d(a, a), 1);
    EXPECT_EQ(samePoint3d(nullptr, a), 0);
    EXPECT_DOUBLE_EQ(dist3d(a, near), std::sqrt(1e-12 + 25));
    EXPECT_DOUBLE_EQ(dist2dSq(a, near), 1e-12);
}

TEST(Angles, PolarAngleAndAngleAtVertex)
{
    // Angles run counter-clockwise from east and are not negative: south gives 1.5 pi, not -0.5
    // pi. The length of south, 2, must not affect the result.
    const double o[2] = {0, 0}, east[2] = {1, 0}, north[2] = {0, 1}, south[2] = {0, -2};
    EXPECT_NEAR(polarAngle(o, south), 1.5 * kPi, 1e-12);
    EXPECT_NEAR(polarAngle(o, north), 0.5 * kPi, 1e-12);
    // The two points are closer than 1e-6, yet the result must still be a number close to 0, as
    // callers may compare it.
    const double tiny[2] = {3e-7, 0};
    const double same = polarAngle(o, tiny);
    EXPECT_FALSE(std::isnan(same));
    EXPECT_LT(same, 1e-6);
    // A direction whose cosine rounds just past 1 gives no NaN.
    const double p[2] = {0.1, 0.1}, q[2] = {0.30000000000000004, 0.1};
    EXPECT_FALSE(std::isnan(polarAngle(p, q)));
    // The result is in degrees, counter-clockwise from the first arm to the last, so swapping the
    // arms turns 90 into 270.
    EXPECT_NEAR(angleAtVertex(east, o, north), 90, 1e-9);
    EXPECT_NEAR(angleAtVertex(north, o, east), 270, 1e-9);
    EXPECT_NEAR(angleAtVertex(east, o, east), 0, 1e-9);
}

TEST(Angles, AngleInArc)
{
    const double c[2] = {0, 0};
    const double eastPt[2] = {1, 0}, westPt[2] = {-1, 0};
    struct Case { const double* p; double start, end, radius; bool inside; };
    // A start greater than the end means that the span wraps through angle 0: 5.5 to 0.5 holds
    // east (0) but not west (pi), and 0.5 to 5.5 the reverse. Passing kNoValue as the radius
    // switches the widening off.
    const Case cases[] = {
        {eastPt, 5.5, 0.5, 1.0, true},        // span through east
        {westPt, 5.5, 0.5, 1.0, false},
        {westPt, 0.5, 5.5, 1.0, true},
        {eastPt, 0.0, kPi, kNoValue, false},  // strict: the start angle itself is out
        {eastPt, 0.0, kPi, 1.0, true},        // widened by 1e-6 / radius
        {eastPt, 5.5, 0.5, 0.0, false},       // radius 0 contains no angle
    };
    for (const Case& k : cases)
        EXPECT_EQ(angleInArc(c, k.p, k.start, k.end, k.radius), k.inside) << k.start << " " << k.end << " " << k.radius;
}

TEST(SegIntersect, Table)
{
    // x1 is compared only when answer is at least 1, and x2 only when it is 2; in the other rows
    // their zeros are fillers.
    struct Case {
        double a[3], b[3], c[3], d[3];
        int answer;
        double x1[2], x2[2];
    };
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 1, {1, 0}, {0, 0}},             // plain crossing
        {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 1, 0}, 1, {2, 0}, {0, 0}},              // end to end
        {{0, 0, 0}, {4, 0, 0}, {3, 0, 0}, {1, 0, 0}, 2, {1, 0}, {3, 0}},              // overlap, ordered along a-b
        {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4 + 5e-7, 0, 0}, 0, {0, 0}, {0, 0}},       // c-d shorter than tol
        {{0, 0, 0}, {4, 0, 0}, {4 - 4e-7, 0, 0}, {6, 0, 0}, 1, {4 - 4e-7, 0}, {0, 0}},  // overlap shorter than tol
        {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, 0, {0, 0}, {0, 0}},              // parallel
        {{0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {3, 1, 0}, 0, {0, 0}, {0, 0}},             // beyond a-b
        {{0, 0, 0}, {2, 0, 0}, {1, 0.5, 0}, {1, 2, 0}, 0, {0, 0}, {0, 0}},            // c-d stops short
    };
    for (const Case& k : cases) {
        // No expected coordinate is 9, so a reported point that the function failed to write
        // cannot pass by accident.
        double x1[3] = {9, 9, 9}, x2[3] = {9, 9, 9};
        const int r = segIntersect(k.a, k.b, k.c, k.d, x1, x2, 1e-6);
        ASSERT_EQ(r, k.answer) << k.c[0] << "," << k.c[1];
        if (r >= 1) {
            EXPECT_NEAR(x1[0], k.x1[0], 1e-12);
            EXPECT_NEAR(x1[1], k.x1[1], 1e-12);
        }
        if (r == 2) {
            EXPECT_NEAR(x2[0], k.x2[0], 1e-12);
            EXPECT_NEAR(x2[1], k.x2[1], 1e-12);
        }
    }
}

TEST(SegIntersect, PointSegmentsAtToleranceZero)
{
    // The point (1, 1) is the middle of c-d, yet a segment of zero length yields no crossing,
    // whichever argument pair it is passed as.
    const double a[3] = {1, 1, 0}, c[3] = {0, 0, 0}, d[3] = {2, 2, 0};
    double x1[3], x2[3];
    EXPECT_EQ(segIntersect(a, a, c, d, x1, x2, 0), 0);
    EXPECT_EQ(segIntersect(c, d, a, a, x1, x2, 0), 0);
}

TEST(SegIntersect, SnapsToEndAndInterpolatesZ)
{
    // The crossing is at x = 1, a quarter of the way along a-b, so z is 10 + 0.25 * 10 = 12.5. It
    // comes from a-b, not from c-d, whose z is 0.
    const double a[3] = {0, 0, 10}, b[3] = {4, 0, 20}, c[3] = {1, -1, 0}, d[3] = {1, 1, 0};
    double x1[3], x2[3];
    ASSERT_EQ(segIntersect(a, b, c, d, x1, x2, 1e-6), 1);
    EXPECT_NEAR(x1[2], 12.5, 1e-12);
    // This line passes 4e-7 beyond b, within the tolerance, so the answer is b itself, z included.
    // The exact comparisons below would fail if the point were merely computed close to b.
    const double c2[3] = {4 + 4e-7, -1, 0}, d2[3] = {4 + 4e-7, 1, 0};
    ASSERT_EQ(segIntersect(a, b, c2, d2, x1, x2, 1e-6), 1);
    EXPECT_EQ(x1[0], 4.0);  // exactly b
    EXPECT_EQ(x1[2], 20.0);
}

TEST(SegArcAndArcArc, Crossings)
{
    const double c[2] = {0, 0};
    // At y = 0.5 the unit circle has x = -sqrt(0.75) and +sqrt(0.75). The z of 7 must be carried
    // over from the segment.
    const double a[3] = {-2, 0.5, 7}, b[3] = {2, 0.5, 7};
    double x1[3], x2[3];
    // Upper half circle: both crossings, ordered from a.
    ASSERT_EQ(segArcIntersect(a, b, c, 1.0, 0, kPi, x1, x2), 2);
    EXPECT_NEAR(x1[0], -std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(x2[0], std::sqrt(0.75), 1e-12);
    EXPECT_EQ(x1[2], 7.0);
    // Lower half circle: none.
    EXPECT_EQ(segArcIntersect(a, b, c, 1.0, kPi, 0, x1, x2), 0);
    // Tangent line.
    const double ta[3] = {-2, 1, 0}, tb[3] = {2, 1, 0};
    ASSERT_EQ(segArcIntersect(ta, tb, c, 1.0, 0, kPi, x1, x2), 1);
    EXPECT_NEAR(x1[0], 0, 1e-12);
    // Two unit circles 1 apart: upper arcs meet at (0.5, sqrt(0.75)).
    const double c2[2] = {1, 0};
    // The circles meet at 60 and 300 degrees seen from the first centre, 120 and 240 from the
    // second. The half arcs hold only the upper point; the nearly full spans further down hold
    // both.
    ASSERT_EQ(arcArcIntersect(c, 1, 0, kPi, c2, 1, 0, kPi, x1, x2), 1);
    EXPECT_NEAR(x1[0], 0.5, 1e-12);
    EXPECT_NEAR(x1[1], std::sqrt(0.75), 1e-12);
    EXPECT_EQ(arcArcIntersect(c, 1, 0, 2 * kPi - 1e-9, c2, 1, 0, 2 * kPi - 1e-9, x1, x2), 2);
    const double far[2] = {5, 0};
    EXPECT_EQ(arcArcIntersect(c, 1, 0, kPi, far, 1, 0, kPi, x1, x2), 0);
    // Same circle, overlapping spans: the shared end points.
    ASSERT_EQ(arcArcIntersect(c, 1, 0, kPi, c, 1, kPi / 2, 1.5 * kPi, x1, x2), 2);
    EXPECT_NEAR(x1[0], -1, 1e-12);  // end of the first arc lies on the second
    EXPECT_NEAR(x2[1], 1, 1e-12);   // start of the second lies on the first
}

TEST(SegmentTests, OnInsideFootAndFrame)
{
    const double a[2] = {0, 0}, b[2] = {10, 0};
    const double mid[2] = {5, 0}, end[2] = {10, 0}, off[2] = {5, 1e-7}, beyond[2] = {11, 0};
    // The end point tells the two functions apart: pointInsideSegment excludes the ends,
    // pointOnSegment includes them.
    EXPECT_EQ(pointInsideSegment(a, b, mid, 1e-6), 1);
    EXPECT_EQ(pointInsideSegment(a, b, end, 1e-6), 0);
    EXPECT_EQ(pointOnSegment(a, b, end, 1e-6, 0), 1);
    EXPECT_EQ(pointOnSegment(a, b, off, 1e-6, 1), 1);
    EXPECT_EQ(pointOnSegment(a, b, beyond, 1e-6, 1), 0);
    double foot[3];
    // A return of 0 means that the foot falls outside the segment, but the foot on the extended
    // line, (11, 0), is still written.
    EXPECT_EQ(perpendicularFoot(a, b, beyond, foot), 0);
    EXPECT_DOUBLE_EQ(foot[0], 11);
    const double a3[3] = {1, 1, 4};
    double out[3];
    // The unit vector to the left of (9, -1) is about (0.11, 0.99), so one step left of (1, 1)
    // reaches y of about 1.99. The z comes from the first point; b holds only x and y.
    segmentFramePoint(a3, b, 0, 1, out);  // b lies east-south-east; left is up
    EXPECT_GT(out[1], 1.9);
    EXPECT_EQ(out[2], 4.0);
    // A segment without length has no direction, so the offsets are dropped and the start point
    // comes back.
    segmentFramePoint(a3, a3, 3, 3, out);
    EXPECT_EQ(out[0], 1.0);
}

TEST(PointInChain, BoundaryRulesOnUnitSquare)
{
    // The last vertex does not repeat the first, so the closing edge from (0, 1) to (0, 0) is
    // implied. The left-hand edge case below lies on it.
    OwnedChain sq(build_chain({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    struct Case { double x, y; int edge1, edge0, strict; };
    const Case cases[] = {
        {0.5, 0.5, 1, 1, 1},  // inside
        {2, 0.5, 0, 0, 0},    // outside
        {1, 0.5, 1, 1, 0},    // right-hand edge: parity counts it inside
        {0, 0.5, 1, 0, 0},    // left-hand edge: outside by parity
        {0.5, 0, 1, 1, 0},    // horizontal edge
        {1, 1, 1, 1, 0},      // vertex
    };
    for (const Case& k : cases) {
        const double p[2] = {k.x, k.y};
        EXPECT_EQ(pointInChain(p, sq.get(), 1), k.edge1) << k.x << "," << k.y;
        EXPECT_EQ(pointInChain(p, sq.get(), 0), k.edge0) << k.x << "," << k.y;
        EXPECT_EQ(pointInChainStrict(p, sq.get()), k.strict) << k.x << "," << k.y;
    }
}

TEST(PointInChain, ArcOutline)
{
    // Half disc of radius 1 above the x axis: chord (1,0)->(-1,0) then the arc back.
    OwnedChain d(build_chain({{-1, 0, 0, 1}, {1, 0}, {-1, 0}}));
    // bulge 1 from (-1,0) to (1,0) is counter-clockwise: below the axis.
    const double below[2] = {0, -0.9}, above[2] = {0, 0.5};
    // The point lies between the chord and the arc, which reaches y = -1. If the bulge were
    // ignored the outline would be flat and contain nothing.
    EXPECT_EQ(pointInChain(below, d.get(), 0), 1);
    EXPECT_EQ(pointInChain(above, d.get(), 0), 0);
}

TEST(ChainExtents, EmptyAndArcs)
{
    double mn[3], mx[3];
    chainExtents(nullptr, mn, mx);
    // With no vertices, the minimum stays at kNoValue and the maximum at its negative, which lets
    // a caller recognise an empty result.
    EXPECT_EQ(mn[0], kNoValue);
    EXPECT_EQ(mx[2], -kNoValue);
    OwnedChain c(build_chain({{0, 0, 5, 1}, {2, 0, 1}}));
    chainExtents(c.get(), mn, mx);
    EXPECT_NEAR(mn[1], -1, 1e-12);  // the whole circle about (1, 0)
    // The arc itself runs only below the axis. The extents take in the full circle, so they may be
    // larger than the outline but still enclose it.
    EXPECT_NEAR(mx[1], 1, 1e-12);
    EXPECT_EQ(mn[2], 1.0);
    EXPECT_EQ(mx[2], 5.0);
}

TEST(Triangles, AreasContainmentAndCircumcentre)
{
    EXPECT_DOUBLE_EQ(triangleArea2d(0, 0, 1, 0, 0, 1), 0.5);
    // Clockwise corners give a negative area, so the order of the corners matters to callers.
    EXPECT_DOUBLE_EQ(triangleArea2d(0, 0, 0, 1, 1, 0), -0.5);
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 2, 0};
    EXPECT_DOUBLE_EQ(triangleArea3d(a, b, c), 2);
    EXPECT_EQ(pointInTriangle(0.5, 0.5, 0, 0, 2, 0, 0, 2, 1e-6), 1);
    EXPECT_EQ(pointInTriangle(1, 1, 0, 0, 2, 0, 0, 2, 1e-6), 1);  // on the hypotenuse
    EXPECT_EQ(pointInTriangle(1.5, 1.5, 0, 0, 2, 0, 0, 2, 1e-6), 0);
    EXPECT_EQ(pointInTriangle(0.5, 0.5, 0, 0, 1, 1, 2, 2, 1e-6), 0);  // degenerate
    double centre[3];
    ASSERT_EQ(triangleCircumcenter(a, b, c, centre), 1);
    // In a right triangle the circumcentre is the middle of the hypotenuse, here (1, 1).
    EXPECT_NEAR(centre[0], 1, 1e-6);
    EXPECT_NEAR(centre[1], 1, 1e-6);
    const double line[3] = {4, 0, 0};
    EXPECT_EQ(triangleCircumcenter(a, b, line, centre), 0);
}

TEST(Vectors, ArithmeticAndZeroNormalisation)
{
    const double p[3] = {3, 4, 0};
    Vector3 v(p);
    EXPECT_DOUBLE_EQ(vecLength(v), 5);
    EXPECT_TRUE(vecNormalize(&v));
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    Vector3 zero(0, 0, 0);
    // A zero vector is reported by the return value and left at zero; dividing by its length would
    // give NaN.
    EXPECT_FALSE(vecNormalize(&zero));
    EXPECT_EQ(zero.x, 0.0);
    EXPECT_FALSE(std::isnan(zero.y));
    const Vector3 s = vecAdd(Vector3(1, 2, 3), vecScale(2, Vector3(1, 1, 1)));
    EXPECT_DOUBLE_EQ(s.z, 5);
    EXPECT_DOUBLE_EQ(vecDot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32);
    EXPECT_DOUBLE_EQ(vecDistance(Vector3(1, 1, 1), Vector3(1, 4, 5)), 5);
    // Arguments outside -1 to 1 are clamped first, so rounding just past 1 gives 0, and -1.5 gives
    // the arcsine of -1.
    EXPECT_DOUBLE_EQ(safeAcos(1.0000000000000002), 0);
    EXPECT_DOUBLE_EQ(safeAsin(-1.5), -kPi / 2);
}

}  // namespace
