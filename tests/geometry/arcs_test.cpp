/*
 * Checks the conversions between bulges and arcs, the infinite line type and the polar point
 * helper against geometry worked out by hand. A bulge is the tangent of a quarter of the arc's
 * sweep, positive for counter-clockwise travel, while the direction value has the opposite sign:
 * -1 is counter-clockwise and 1 clockwise. Outputs are often preset to odd values, so that a test
 * can tell a result that was written from one left alone.
 */
#include "geometry/arcs.h"
#include "geometry/primitives.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(ArcFromBulge, HalfCircle)
{
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
    double c[3] = {0, 0, 9}, sa, ea, r;
    int dir;
    // With bulge 1 the chord is a diameter, so the centre is (1, 0) and the radius 1. The start
    // angle belongs to a, seen from the centre at pi.
    arcFromBulge(a, b, 1.0, c, &sa, &ea, &r, &dir);
    EXPECT_NEAR(c[0], 1, 1e-12);
    EXPECT_NEAR(c[1], 0, 1e-12);
    EXPECT_EQ(c[2], 9.0);  // z untouched
    EXPECT_NEAR(r, 1, 1e-12);
    EXPECT_NEAR(sa, kPi, 1e-12);
    EXPECT_NEAR(ea, 0, 1e-12);
    EXPECT_EQ(dir, -1);
    // The counter-clockwise span pi..0 passes through (1, -1).
    const double bottom[2] = {1, -1}, top[2] = {1, 1};
    EXPECT_TRUE(angleInArc(c, bottom, sa, ea, r));
    EXPECT_FALSE(angleInArc(c, top, sa, ea, r));
}

TEST(ArcFromBulge, DegenerateGivesNoArc)
{
    const double a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, far[3] = {5, 0, 0};
    // The presets differ from the expected results: r must be overwritten with 0, while the centre
    // must keep its 7.
    double c[3] = {7, 7, 7}, sa = 1, ea = 1, r = 1;
    int dir = 0;
    arcFromBulge(a, b, 0.5, c, &sa, &ea, &r, &dir);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(c[0], 7.0);
    arcFromBulge(a, far, 0.0, c, &sa, &ea, &r, &dir);  // bulge 0: no circle, never inf
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(sa, 0.0);
}

TEST(BulgeFromCenter, QuarterArcSigns)
{
    const double a[2] = {1, 0}, b[2] = {0, 1}, c[2] = {0, 0};
    // A quarter circle has the bulge tan(90/4 degrees), about 0.4142. Without a direction argument
    // the function returns the counter-clockwise arc's bulge negated, hence -q below.
    const double q = std::tan(kPi / 8);
    EXPECT_NEAR(bulgeFromCenter(a, b, c), -q, 1e-12);
    EXPECT_NEAR(bulgeFromCenterDir(a, b, c, -1), q, 1e-12);
    EXPECT_NEAR(bulgeFromCenterDir(a, b, c, 1), -1 / q, 1e-9);  // the long way round, clockwise
    // Points swapped: the counter-clockwise arc b->a is the three-quarter circle.
    EXPECT_NEAR(-bulgeFromCenter(b, a, c), std::tan(3 * kPi / 8), 1e-9);
}

// bulge -> arc -> bulge gives the bulge back, for tiny arcs, ordinary ones and half circles.
TEST(BulgeRoundTrip, Table)
{
    const double bulges[] = {1e-5, -1e-5, 0.01, -0.3, 0.4142135623730951, 0.999999, 1.0, -1.0, 2.5, -3.0};
    const double a[3] = {10, 20, 0}, b[3] = {13, 24, 0};
    for (double bulge : bulges) {
        double c[3] = {0, 0, 0}, sa, ea, r;
        int dir;
        arcFromBulge(a, b, bulge, c, &sa, &ea, &r, &dir);
        ASSERT_GT(r, 0) << bulge;
        EXPECT_EQ(dir, bulge < 0 ? 1 : -1);
        EXPECT_NEAR(dist2d(c, a), r, 1e-9 * r) << bulge;
        EXPECT_NEAR(dist2d(c, b), r, 1e-9 * r) << bulge;
        // The angles run counter-clockwise for either sign of bulge. A span across angle 0 comes
        // out negative: for the half circle above, 0 - pi + 2 pi = pi, which equals 4 atan(1).
        double sweep = ea - sa;
        if (sweep < 0) sweep += 2 * kPi;
        EXPECT_NEAR(sweep, 4 * std::atan(std::fabs(bulge)), 1e-9) << bulge;
        const double back = bulgeFromCenterDir(a, b, c, dir);
        EXPECT_NEAR(back, bulge, 1e-6 * std::fmax(1.0, std::fabs(bulge))) << bulge;
        // Half circles and larger arcs are left out, and so is 0.999999, which lies within 1e-3 of
        // 1. For a negative bulge the points are swapped instead of the sign.
        if (std::fabs(bulge) <= 1 && std::fabs(std::fabs(bulge) - 1) > 1e-3) {
            const double minus = bulge > 0 ? -bulgeFromCenter(a, b, c) : bulgeFromCenter(b, a, c);
            EXPECT_NEAR(minus, bulge, 1e-6) << bulge;
        }
    }
}

TEST(Line2, DeterminantRule)
{
    Line2 vertical, horizontal;
    const double o[2] = {0, 0}, up[2] = {0, 1}, east[2] = {1, 0};
    vertical.SetThroughPoints(o, up);
    horizontal.SetPointDirection(o, east);
    double out[3] = {5, 5, 5};
    ASSERT_TRUE(vertical.Intersect(horizontal, out));
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 0.0);

    // The directions (1, 0) and (1, dirY) have the determinant dirY, so the table probes the limit
    // from both sides: 0.001 still counts as parallel. At 0.0011 the lines meet near x = -909.
    struct Case { double dirY; bool crosses; };
    const Case cases[] = {{0.0, false}, {0.001, false}, {-0.001, false}, {0.0011, true}, {-0.0011, true}};
    for (const Case& k : cases) {
        Line2 a, b;
        const double d1[2] = {1, 0}, d2[2] = {1, k.dirY}, p[2] = {0, 1};
        a.SetPointDirection(o, d1);
        b.SetPointDirection(p, d2);
        double x[3] = {7, 7, 7};
        EXPECT_EQ(a.Intersect(b, x), k.crosses) << k.dirY;
        if (!k.crosses) EXPECT_EQ(x[0], 7.0);  // untouched
        else EXPECT_NEAR(x[1], 0, 1e-9);
    }
}

TEST(Line2, PerpendicularThroughPoint)
{
    Line2 l;
    const double p1[2] = {0, 0}, p2[2] = {2, 2};
    l.SetThroughPoints(p1, p2);
    EXPECT_EQ(l.a, 2.0);  // left normal of p1->p2
    EXPECT_EQ(l.b, -2.0);
    const double at[3] = {2, 2, 0};
    l.SetPerpendicular(at);
    // SetPerpendicular has replaced l itself, so the original line is built anew to intersect with
    // it.
    Line2 base;
    base.SetThroughPoints(p1, p2);
    double x[3];
    ASSERT_TRUE(l.Intersect(base, x));
    EXPECT_NEAR(x[0], 2, 1e-12);
    EXPECT_NEAR(x[1], 2, 1e-12);
    // The perpendicular at (2, 2) is x + y = 4.
    const double q[3] = {4, 0, 0};
    EXPECT_NEAR(l.a * q[0] + l.b * q[1] + l.c, 0, 1e-12);  // (4, 0) lies on the perpendicular
}

TEST(PolarPoint, KeepsZ)
{
    const double p[3] = {1, 1, 3};
    double out[3];
    polarPoint(p, kPi / 2, 2, out);
    EXPECT_NEAR(out[0], 1, 1e-12);
    EXPECT_NEAR(out[1], 3, 1e-12);
    EXPECT_EQ(out[2], 3.0);
}

}  // namespace
