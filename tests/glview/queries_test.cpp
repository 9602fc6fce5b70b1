/*
 * Exercises intervals, boxes, line, plane, segment and triangle queries, and the reference-counted
 * handle through which some queries return a point. Fixed cases sit in local tables of inputs and
 * expected results, and the loops name the failing row in a trace message. Random cases are
 * compared with an independent calculation made in the test itself: running extremes for boxes, a
 * grid of samples and barycentric coordinates for triangles. Queries that may find no point return
 * an empty handle, so the tests check emptiness before they read the point. Many expected values
 * depend on the geometric tolerance: offsets of 5e-7 fall inside it and 2e-6 outside.
 */
#include "glview/queries.h"

#include "glview_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace QLNGL;
using glview_test::Random;

namespace {

// Turns a thrown C string into a value the tables can compare. An exception of another type is not
// caught here and leaves the calling test.
template <class F>
std::string thrownText(F f)
{
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "";
}

// Compares the bounds without a tolerance, so that a bound moved by as little as 5e-7 is noticed.
bool same(const Interval& i, double lower, double upper) { return i.lower == lower && i.upper == upper; }

TEST(GlviewInterval, ConstructContainAndExtend)
{
    struct Made {
        double a, b, lower, upper;
    } made[] = {
        {5, 2, 2, 5},
        {2, 5, 2, 5},
        {2, 2 - 5e-7, 2, 2 - 5e-7},  // backwards within the tolerance: kept as given
        {2, 2 - 2e-6, 2 - 2e-6, 2},
        {-1, -1, -1, -1},
    };
    // Arguments are swapped only when the second is below the first by more than the tolerance. So
    // (2, 2 - 2e-6) is stored the other way round, while (2, 2 - 5e-7) keeps an upper bound
    // slightly below its lower one.
    for (const Made& m : made) {
        SCOPED_TRACE(std::to_string(m.a) + ", " + std::to_string(m.b));
        EXPECT_TRUE(same(Interval(m.a, m.b), m.lower, m.upper));
    }
    EXPECT_TRUE(same(Interval::Zero, 0, 0));
    EXPECT_TRUE(same(Interval::Unit, 0, 1));

    // Membership is widened by the tolerance at both ends, which is also why the slightly
    // backwards interval (2, 2 - 5e-7) contains its middle. NaN makes ordered comparisons false,
    // so a test phrased as "not below and not above" would accept it; the last row demands false.
    struct Contain {
        Interval i;
        double x;
        bool in;
    } contains[] = {
        {Interval::Unit, -5e-7, true},  {Interval::Unit, 1 + 5e-7, true}, {Interval::Unit, -2e-6, false},
        {Interval::Unit, 1 + 2e-6, false}, {Interval::Unit, 0.5, true},    {Interval::Zero, 9e-7, true},
        {Interval::Zero, -2e-6, false}, {Interval(2, 2 - 5e-7), 2 - 2.5e-7, true},
        {Interval(3, 3), std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Contain& c : contains) {
        SCOPED_TRACE(testing::PrintToString(c.i) + " " + std::to_string(c.x));
        EXPECT_EQ(c.i.Contains(c.x), c.in);
    }

    // A bound moves only for a value outside it by more than the tolerance, and then takes exactly
    // that value: 1 + 5e-7 leaves the unit interval alone, while 2e-6 becomes the new upper bound
    // of the zero interval.
    struct Extend {
        Interval i;
        double v, lower, upper;
    } extends[] = {
        {Interval::Unit, 1 + 5e-7, 0, 1}, {Interval::Unit, 3, 0, 3},   {Interval::Unit, -1, -1, 1},
        {Interval::Unit, -5e-7, 0, 1},    {Interval::Unit, 0.5, 0, 1}, {Interval::Zero, 2e-6, 0, 2e-6},
        {Interval(5, 2), 1, 1, 5},        {Interval(5, 2), 6, 2, 6},
    };
    for (const Extend& e : extends) {
        SCOPED_TRACE(testing::PrintToString(e.i) + " by " + std::to_string(e.v));
        // Works on a copy, because the table row is const and the trace message above shows the
        // interval as it was before.
        Interval i = e.i;
        Interval& back = i.Extend(e.v);
        // Extend returns the object it was called on and not a copy, so calls can be chained.
        EXPECT_EQ(&back, &i);
        EXPECT_TRUE(same(i, e.lower, e.upper)) << testing::PrintToString(i);
    }
}

TEST(GlviewInterval, BoundSettersRefuseNegativeLengthsWhenChecked)
{
    const std::string lowerText = "Error: Interval.SetLowerBound cannot create negative length intervals!";
    const std::string upperText = "Error: Interval.SetUpperBound cannot create negative length intervals!";
    // The check refuses a bound only when it would pass the other one by more than the tolerance:
    // a lower bound of 1 + 5e-7 over an upper bound of 1 is accepted, 2 is refused. Without the
    // check, 2 is stored and the interval becomes 2..1.
    struct Case {
        bool lowerBound;
        double v;
        bool check;
        std::string thrown;
        double lower, upper;
    } cases[] = {
        {true, 1 + 5e-7, true, "", 1 + 5e-7, 1}, {true, 2, true, lowerText, 0, 1}, {true, 2, false, "", 2, 1},
        {true, -4, true, "", -4, 1},             {false, -5e-7, true, "", 0, -5e-7}, {false, -1, true, upperText, 0, 1},
        {false, -1, false, "", 0, -1},           {false, 7, true, "", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lowerBound ? "lower " : "upper ") + std::to_string(c.v) +
                     (c.check ? " checked" : ""));
        // Starts again from 0..1 for each row, so that one row's change cannot affect the next.
        Interval i = Interval::Unit;
        EXPECT_EQ(thrownText([&] {
                      if (c.lowerBound)
                          i.SetLowerBound(c.v, c.check);
                      else
                          i.SetUpperBound(c.v, c.check);
                  }),
                  c.thrown);
        // A refused call must leave the old bounds in place, so the setter has to throw before it
        // stores the value. The refused rows therefore expect 0..1 here.
        EXPECT_TRUE(same(i, c.lower, c.upper)) << testing::PrintToString(i);
    }
    // Without the check a backwards interval contains nothing.
    Interval backwards = Interval::Unit;
    // Leaving out the second argument means no check, so this stores 2..1 without throwing. 1.5 is
    // then 0.5 below the lower bound and 0.5 above the upper one, far beyond the tolerance.
    backwards.SetLowerBound(2);
    EXPECT_FALSE(backwards.Contains(1.5));
}

TEST(GlviewBox, DegenerateAndReversedInputs)
{
    const Box2D b2(Point2D(3, -4));
    EXPECT_TRUE(same(b2.x, 3, 3) && same(b2.y, -4, -4));
    // The constructor has to leave the reserved points at 0 whatever coordinates the box is built
    // from; the same is required below of a box made from two intervals.
    for (const Point2D& r : b2.reserved) EXPECT_TRUE(r.x == 0 && r.y == 0);
    const Box2D r2(Interval(5, 2), Interval(-1, -3));
    EXPECT_TRUE(same(r2.x, 2, 5) && same(r2.y, -3, -1));
    for (const Point2D& r : r2.reserved) EXPECT_TRUE(r.x == 0 && r.y == 0);

    Box3D b3(Point3D(1, 2, 3));
    EXPECT_TRUE(same(b3.x, 1, 1) && same(b3.y, 2, 2) && same(b3.z, 3, 3));
    b3.Extend(Point3D(1 + 5e-7, 2 - 5e-7, 3));  // within the tolerance: unchanged
    EXPECT_TRUE(same(b3.x, 1, 1) && same(b3.y, 2, 2) && same(b3.z, 3, 3));
    // The axes are handled separately: x = 0 lowers one bound, y = 5 raises one, and z = 3 changes
    // nothing. The address comparison shows that the box itself is returned.
    EXPECT_EQ(&b3.Extend(Point3D(0, 5, 3)), &b3);
    EXPECT_TRUE(same(b3.x, 0, 1) && same(b3.y, 2, 5) && same(b3.z, 3, 3));

    Box3D r3(Interval(5, 2), Interval(1, 1), Interval(0, -9));
    EXPECT_TRUE(same(r3.x, 2, 5) && same(r3.y, 1, 1) && same(r3.z, -9, 0));
    // Moves one bound per axis: x up to 6, y down to 0 and z down to -10, while the opposite
    // bounds stay.
    r3.Extend(Point3D(6, 0, -10));
    EXPECT_TRUE(same(r3.x, 2, 6) && same(r3.y, 0, 1) && same(r3.z, -10, 0));
}

// Grows a box point by point and compares it with plain minima and maxima kept beside it, which
// know no tolerance.
TEST(GlviewBox, ExtendingByPointsMatchesPerAxisIntervals)
{
    Random rnd(21);
    for (int run = 0; run < 200; ++run) {
        // Gives 1 to 50 points. With n = 1 the loop below does not run, and the box is tested as
        // its constructor left it.
        const int n = 1 + run % 50;
        Point3D p = rnd.Point3(100);
        Box3D box(p);
        double lo[3] = {p.x, p.y, p.z}, hi[3] = {p.x, p.y, p.z};
        for (int k = 1; k < n; ++k) {
            p = rnd.Point3(100);
            box.Extend(p);
            const double c[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
        const Interval* axes[3] = {&box.x, &box.y, &box.z};
        for (int a = 0; a < 3; ++a) {
            // Each bound is the extreme coordinate or lies within the tolerance inside it.
            ASSERT_LE(lo[a], axes[a]->lower);
            // Extend skips a coordinate that is outside by no more than the tolerance, so a bound
            // may stop short of the true extreme. The gap does not add up over many points,
            // because each new coordinate is compared with the bound as stored.
            ASSERT_LE(axes[a]->lower, lo[a] + GeomTolerance);
            ASSERT_GE(hi[a], axes[a]->upper);
            ASSERT_GE(axes[a]->upper, hi[a] - GeomTolerance);
            // Contains allows the same tolerance as Extend, so even a coordinate that Extend
            // skipped still counts as inside.
            ASSERT_TRUE(axes[a]->Contains(lo[a]) && axes[a]->Contains(hi[a]));
        }
    }
}

TEST(GlviewQueries, LinesAndPlanes)
{
    // 3x + 4y - 10 = 0: normal of length 5.
    const Line2D line(3, 4, -10);
    // The value of the line equation is divided by the normal's length: (0 + 0 - 10) / 5 = -2, and
    // (18 + 32 - 10) / 5 = 8. The sign tells the side, positive where the normal (3, 4) points.
    EXPECT_DOUBLE_EQ(Point2D(0, 0).SignedDistanceTo(line), -2);
    EXPECT_DOUBLE_EQ(Point2D(6, 8).SignedDistanceTo(line), 8);
    const Point2D foot = Point2D(6, 8).ProjectOnto(line);
    // The foot is the point moved back by its signed distance along the unit normal (0.6, 0.8),
    // which gives (1.2, 1.6); there 3.6 + 6.4 - 10 = 0.
    EXPECT_NEAR(foot.x, 6 - 8 * 0.6, 1e-12);
    EXPECT_NEAR(foot.y, 8 - 8 * 0.8, 1e-12);
    EXPECT_NEAR(foot.SignedDistanceTo(line), 0, 1e-12);
    // A vector projected onto a line keeps its component along the line.
    const Vector2D along = Vector2D(1, 0).ProjectOnto(Line2D(1, -1, 7));
    // The line x - y + 7 = 0 runs along (1, 1), so (1, 0) keeps half of itself in each coordinate.
    // The constant 7 moves the line but has no effect on a vector.
    EXPECT_NEAR(along.x, 0.5, 1e-12);
    EXPECT_NEAR(along.y, 0.5, 1e-12);

    // Counter-clockwise in plan: the normal points up.
    const Plane3D plane(Point3D(0, 0, 5), Point3D(2, 0, 5), Point3D(0, 2, 5));
    // The coefficients are not normalized: the edges (2, 0, 0) and (0, 2, 0) have the cross
    // product (0, 0, 4), and d = -4 * 5. Distances must therefore divide by the normal's length,
    // as in (4 * 8 - 20) / 4 = 3 for the point at z = 8.
    EXPECT_TRUE(plane.a == 0 && plane.b == 0 && plane.c == 4 && plane.d == -20);
    EXPECT_DOUBLE_EQ(Point3D(3, 3, 8).SignedDistanceTo(plane), 3);
    EXPECT_DOUBLE_EQ(Point3D(3, 3, 1).SignedDistanceTo(plane), -4);
    const Point3D q = Point3D(3, -3, 8).ProjectOnto(plane);
    EXPECT_TRUE(q.x == 3 && q.y == -3 && q.z == 5);
    const Vector3D v = Vector3D(1, 1, 1).ProjectOntoPlane(plane);
    EXPECT_TRUE(v == Vector3D(1, 1, 0));
    // A tilted plane: x + y + z = 3.
    const Plane3D tilted(Point3D(3, 0, 0), Point3D(0, 3, 0), Point3D(0, 0, 3));
    EXPECT_NEAR(Point3D(0, 0, 0).SignedDistanceTo(tilted), -std::sqrt(3.0), 1e-12);
    // The vector is parallel to this plane's normal, so nothing of it remains. Vector equality is
    // tolerant, which absorbs the rounding of the square root of 3.
    EXPECT_TRUE(Vector3D(1, 1, 1).ProjectOntoPlane(tilted) == Vector3D(0, 0, 0));
}

TEST(GlviewQueries, SegmentDistancesAndClosestPoints)
{
    // The distance is always to the segment, but a closest point is returned only when the foot of
    // the perpendicular lies on it. For (2, 0, 0) the foot is past the end, so the distance is 1
    // to the endpoint and the handle is empty. A foot just past the end within the tolerance is
    // returned where it is, not moved to the endpoint.
    struct Case {
        Segment3D s;
        Point3D p;
        double distance;
        bool onSegment;  // the closest point is the foot (a handle), else empty
        Point3D closest;
    } cases[] = {
        {{{0, 0, 0}, {1, 0, 0}}, {2, 0, 0}, 1, false, {}},
        {{{0, 0, 0}, {1, 0, 0}}, {0.5, 3, 0}, 3, true, {0.5, 0, 0}},
        {{{0, 0, 0}, {1, 0, 0}}, {-1, 0, 0}, 1, false, {}},
        {{{0, 0, 0}, {1, 0, 0}}, {1 + 5e-7, 1, 0}, 1, true, {1 + 5e-7, 0, 0}},  // within the tolerance past p1
        {{{0, 0, 0}, {1, 0, 0}}, {-2e-6, 0, 4}, std::hypot(2e-6, 4.0), false, {}},
        {{{0, 0, 0}, {0, 0, 4}}, {3, 0, 2}, 3, true, {0, 0, 2}},
        {{{1, 1, 1}, {1, 1, 1}}, {4, 5, 1}, 5, true, {1, 1, 1}},  // a segment of zero length is its point
        {{{1, 1, 1}, {1, 1, 1}}, {1, 1, 1}, 0, true, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.p) + " to " + testing::PrintToString(c.s.p0) + "-" +
                     testing::PrintToString(c.s.p1));
        EXPECT_NEAR(c.p.DistanceTo(c.s), c.distance, 1e-12);
        const ReferenceCountedPointer h = c.p.ClosestOnSegment(c.s);
        // Stops the test on a mismatch, since the lines below dereference what the handle holds.
        ASSERT_EQ(!h.IsEmpty(), c.onSegment);
        if (c.onSegment) {
            ASSERT_NE(h.As<Point3D>(), nullptr);
            EXPECT_NEAR(h.As<Point3D>()->Distance(c.closest), 0, 1e-12);
        }
        // The same in plan, where the 3-D case lies in the plane z = const.
        if (c.s.p0.z == c.s.p1.z && c.p.z == c.s.p0.z) {
            // When the three heights agree, dropping z changes no distance, so the same expected
            // values serve for the plan version. Rows with differing heights are left to the 3-D
            // check alone.
            const Segment2D s2(Point2D(c.s.p0.x, c.s.p0.y), Point2D(c.s.p1.x, c.s.p1.y));
            const Point2D p2(c.p.x, c.p.y);
            EXPECT_NEAR(p2.DistanceTo(s2), c.distance, 1e-12);
            const ReferenceCountedPointer h2 = p2.ClosestOnSegment(s2);
            ASSERT_EQ(!h2.IsEmpty(), c.onSegment);
            if (c.onSegment) {
                ASSERT_NE(h2.As<Point2D>(), nullptr);
                // Asking the handle for a type it does not hold gives null, so a plan result
                // cannot be read as a 3-D point.
                EXPECT_EQ(h2.As<Point3D>(), nullptr);
                EXPECT_NEAR(h2.As<Point2D>()->Distance(Point2D(c.closest.x, c.closest.y)), 0, 1e-12);
            }
        }
    }
    // The infinite line through a segment.
    const Segment3D s({0, 0, 0}, {2, 0, 0});
    // The foot is at x = 10, far beyond the segment's end at 2, and the line distance is hypot(3,
    // 4) = 5. The segment distance further down counts the 8 units past the end as well: 64 + 9 +
    // 16 = 89.
    EXPECT_DOUBLE_EQ(Point3D(10, 3, 4).LineDistance(s), 5);
    const Point3D beyond = Point3D(10, 3, 4).ClosestOnLine(s);
    EXPECT_TRUE(beyond.x == 10 && beyond.y == 0 && beyond.z == 0);
    EXPECT_DOUBLE_EQ(Point3D(10, 3, 4).DistanceTo(s), std::sqrt(64.0 + 25.0));
    // A segment of zero length gives no direction for a line, so both line queries fall back to
    // its single point.
    const Segment3D point({1, 2, 3}, {1, 2, 3});
    EXPECT_DOUBLE_EQ(Point3D(1, 2, 5).LineDistance(point), 2);
    const Point3D own = Point3D(1, 2, 5).ClosestOnLine(point);
    EXPECT_TRUE(own.x == 1 && own.y == 2 && own.z == 3);
}

TEST(GlviewQueries, TriangleDistancesIncludingDegenerateTriangles)
{
    // Distances in plan are unsigned and 0 inside, whichever way the vertices run. A triangle
    // collapsed to a line has zero area, so side tests alone cannot place (3, 0) outside it; the
    // expected 1 is the distance to the end at (2, 0).
    struct Case2 {
        Triangle2D t;
        Point2D p;
        double distance;
    } plan[] = {
        {{{0, 0}, {4, 0}, {0, 4}}, {1, 1}, 0},       // inside
        {{{0, 0}, {0, 4}, {4, 0}}, {1, 1}, 0},       // clockwise triangle, inside
        {{{0, 0}, {4, 0}, {0, 4}}, {2, 0}, 0},       // on an edge
        {{{0, 0}, {4, 0}, {0, 4}}, {4, 0}, 0},       // on a vertex
        {{{0, 0}, {4, 0}, {0, 4}}, {2, -3}, 3},      // edge region
        {{{0, 0}, {4, 0}, {0, 4}}, {3, 3}, std::sqrt(2.0)},
        {{{0, 0}, {4, 0}, {0, 4}}, {-3, -4}, 5},     // vertex region
        {{{0, 0}, {1, 0}, {2, 0}}, {3, 0}, 1},       // a line: beyond its end is not inside
        {{{0, 0}, {1, 0}, {2, 0}}, {1.5, 0}, 0},
        {{{0, 0}, {1, 0}, {2, 0}}, {1, 2}, 2},
        {{{2, 0}, {0, 0}, {1, 0}}, {-1, 0}, 1},      // the same line, vertices in another order
        {{{5, 5}, {5, 5}, {5, 5}}, {8, 9}, 5},       // a point
    };
    for (const Case2& c : plan) {
        SCOPED_TRACE(testing::PrintToString(c.p) + " to " + testing::PrintToString(c.t.a) +
                     testing::PrintToString(c.t.b) + testing::PrintToString(c.t.c));
        EXPECT_NEAR(c.p.DistanceTo(c.t), c.distance, 1e-12);
    }

    struct Case3 {
        Triangle3D t;
        Point3D p;
        double distance;  // signed over the triangle, not signed outside it
        bool projected;
        Point3D q;
    } space[] = {
        {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {1, 1, 3}, 3, true, {1, 1, 0}},
        {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {1, 1, -3}, -3, true, {1, 1, 0}},
        {{{0, 0, 0}, {0, 4, 0}, {4, 0, 0}}, {1, 1, 3}, -3, true, {1, 1, 0}},  // normal points down
        {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {2, -3, 4}, 5, false, {}},
        {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {2, -3, -4}, 5, false, {}},
        {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {-3, -4, 0}, 5, false, {}},
        {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {2, 0, 0}, 0, true, {2, 0, 0}},
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {3, 3, 3}, std::sqrt(3.0), false, {}},  // a line
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {1.5, 1.5, 1.5}, 0, true, {1.5, 1.5, 1.5}},
        {{{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}, {1, 0, 5e-7}, 5e-7, true, {1, 0, 5e-7}},  // on it within the tolerance
        {{{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}, {1, 0, 3}, 3, false, {}},
        {{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {1, 2, 7}, 4, false, {}},  // a point
    };
    for (const Case3& c : space) {
        SCOPED_TRACE(testing::PrintToString(c.p) + " to " + testing::PrintToString(c.t.a) +
                     testing::PrintToString(c.t.b) + testing::PrintToString(c.t.c));
        // The sign exists only above or below the triangle. At (2, -3, 4) and (2, -3, -4) the
        // nearest point is on an edge, and both give hypot(3, 4) = 5.
        EXPECT_NEAR(c.p.DistanceTo(c.t), c.distance, 1e-12);
        // A triangle collapsed to a line or point has no plane to project onto. A point lying on
        // it within the tolerance is then returned unchanged, hence q = (1, 0, 5e-7) and not (1,
        // 0, 0); a point further away gets an empty handle.
        const ReferenceCountedPointer h = c.p.ProjectInto(c.t);
        ASSERT_EQ(!h.IsEmpty(), c.projected);
        if (c.projected) {
            ASSERT_NE(h.As<Point3D>(), nullptr);
            EXPECT_NEAR(h.As<Point3D>()->Distance(c.q), 0, 1e-12);
        }
    }
}

// The smallest distance from p to a grid of n*(n+1)/2 samples of the triangle; no more than the
// longest edge / n above the true distance.
template <class P>
double sampledDistance(const P& p, const P& a, const P& b, const P& c, int n)
{
    // The samples are points of the triangle, so apart from rounding their minimum cannot fall
    // below the true distance. The condition i + j <= n keeps them inside, and the three corners
    // are among them.
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= n; ++i)
        for (int j = 0; i + j <= n; ++j)
            best = std::min(best, p.Distance(a + (b - a) * (double(i) / n) + (c - a) * (double(j) / n)));
    return best;
}

// Brackets the computed distance between the sampled one and the sampled one less the grid's
// possible error, then checks the projection against barycentric coordinates.
TEST(GlviewQueries, RandomTriangleDistancesAgainstSampling)
{
    Random rnd(99);
    const int n = 60;
    for (int run = 0; run < 1500; ++run) {
        Point3D a = rnd.Point3(10), b = rnd.Point3(10), c = rnd.Point3(10);
        // The factor from -1 to 2 puts c before a, between a and b, or beyond b, so the end of the
        // line falls at different vertices.
        if (run % 10 == 1) c = a + (b - a) * rnd.Uniform(-1, 2);  // a line
        if (run % 20 == 3) b = c = a;                              // a point
        const Point3D p = rnd.Point3(15);
        const double longest = std::max({a.Distance(b), b.Distance(c), c.Distance(a)});
        SCOPED_TRACE(run);

        // The 3-D distance is negative below the triangle, while the samples give plain lengths,
        // so the sign is dropped.
        const double d3 = std::fabs(p.DistanceTo(Triangle3D(a, b, c)));
        const double s3 = sampledDistance(p, a, b, c, n);
        ASSERT_LE(d3, s3 + 1e-9);
        ASSERT_GE(d3, s3 - longest / n - 1e-9);

        // Leaving out z can only shorten an edge, so the longest 3-D edge still limits the
        // sampling error in plan.
        const Point2D a2(a.x, a.y), b2(b.x, b.y), c2(c.x, c.y), p2(p.x, p.y);
        const double d2 = p2.DistanceTo(Triangle2D(a2, b2, c2));
        const double s2 = sampledDistance(p2, a2, b2, c2, n);
        ASSERT_LE(d2, s2 + 1e-9);
        ASSERT_GE(d2, s2 - longest / n - 1e-9);

        // The projection exists exactly when the foot's barycentric coordinates are all >= 0.
        const Vector3D u = b - a, v = c - a, w = p - a;
        // These products set up two linear equations for the foot a + beta * u + gamma * v, where
        // det is the squared length of the cross product of u and v. The quotient det / (uu * vv)
        // is the squared sine of the angle at a, so the limit of 1e-6 drops angles within about
        // 0.001 of 0 or pi.
        const double uu = u.Dot(u), uv = u.Dot(v), vv = v.Dot(v), wu = w.Dot(u), wv = w.Dot(v);
        const double det = uu * vv - uv * uv;
        if (det < 1e-6 * uu * vv) continue;  // degenerate or too thin to classify here
        const double beta = (wu * vv - wv * uv) / det, gamma = (wv * uu - wu * uv) / det, alpha = 1 - beta - gamma;
        const double margin = std::min({std::fabs(alpha), std::fabs(beta), std::fabs(gamma)});
        // So close to an edge, rounding alone could decide between inside and outside, so such a
        // foot is not judged.
        if (margin < 1e-9) continue;
        const bool inside = alpha > 0 && beta > 0 && gamma > 0;
        const ReferenceCountedPointer h = p.ProjectInto(Triangle3D(a, b, c));
        ASSERT_EQ(!h.IsEmpty(), inside);
        if (inside) {
            const Point3D q = *h.As<Point3D>();
            ASSERT_LT(q.Distance(a + u * beta + v * gamma), 1e-9);
            // When the foot is inside the triangle it is also the nearest point, so both queries
            // must agree on the distance.
            ASSERT_NEAR(p.Distance(q), d3, 1e-9);
        }
    }
}

// Counts the deletions of its instances.
struct Counted : BaseObject {
    // Only the address is kept: the counter belongs to the test and must outlive the object.
    explicit Counted(int* deletions) : deleted(deletions) {}
    // Increments the caller's int, not the pointer. As an override it also runs when the object is
    // deleted through a BaseObject pointer.
    ~Counted() override { ++*deleted; }
    int* deleted;
};

TEST(GlviewSharedObjects, CountsCopiesAndDeletesOnce)
{
    // Declared outside the block so that it is still there when the last handle in the block
    // deletes its object.
    int deletions = 0;
    {
        // The handle takes over the new object with a count of 1. From here on handles alone
        // decide when it is deleted.
        ReferenceCountedPointer first(new Counted(&deletions));
        EXPECT_EQ(first.Count(), 1);
        {
            ReferenceCountedPointer second(first);
            ReferenceCountedPointer third = first;
            EXPECT_EQ(first.Count(), 3);
            EXPECT_EQ(second.Object(), first.Object());
            third.Release();
            EXPECT_TRUE(third.IsEmpty());
            EXPECT_EQ(third.Count(), 0);
            third.Release();  // twice is harmless
            // Releasing an already empty handle must not lower the count again, so first and
            // second remain.
            EXPECT_EQ(first.Count(), 2);
        }
        EXPECT_EQ(first.Count(), 1);
        EXPECT_EQ(deletions, 0);

        // Assigning the same object changes nothing; assigning another releases the old one.
        ReferenceCountedPointer again(first);
        // Neither assigning a handle of the same object nor assigning a handle to itself may
        // change the count, which stays at 2 for first and again.
        again.Assign(first);
        again.Assign(again);
        EXPECT_EQ(first.Count(), 2);
        ReferenceCountedPointer other(new Counted(&deletions));
        // Moves again from the first object to the second, so the first object's count drops to 1
        // as the second's rises to 2.
        again = other;
        EXPECT_EQ(first.Count(), 1);
        EXPECT_EQ(other.Count(), 2);
        other = ReferenceCountedPointer::Empty();
        EXPECT_TRUE(other.IsEmpty());
        EXPECT_EQ(again.Count(), 1);
        again = first;  // the last handle of the second object lets it go
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(first.Count(), 2);
    }
    // Leaving the block destroys the remaining handles of the first object, which is deleted once;
    // the second was already gone.
    EXPECT_EQ(deletions, 2);

    // The cast gives the null pointer the type BaseObject*, and a handle built from it is the same
    // as an empty one: no object and a count of 0.
    const ReferenceCountedPointer none(static_cast<BaseObject*>(nullptr));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(&ReferenceCountedPointer::Empty(), &ReferenceCountedPointer::Empty());
    EXPECT_TRUE(ReferenceCountedPointer::Empty().IsEmpty());

    // A handle can be made directly from a point. As gives access only under the exact type
    // stored, so the same handle read as a 3-D point is null.
    const ReferenceCountedPointer p2(Point2D(1, 2));
    ASSERT_NE(p2.As<Point2D>(), nullptr);
    EXPECT_TRUE(p2.As<Point2D>()->x == 1 && p2.As<Point2D>()->y == 2);
    EXPECT_EQ(p2.As<Point3D>(), nullptr);
    const ReferenceCountedPointer p3(Point3D(1, 2, 3));
    ASSERT_NE(p3.As<Point3D>(), nullptr);
    EXPECT_EQ(p3.As<Point3D>()->z, 3);
    // Query results without a point share the empty handle's state.
    const ReferenceCountedPointer miss = Point2D(2, 0).ClosestOnSegment(Segment2D({0, 0}, {1, 0}));
    // The foot at x = 2 lies a full unit past the segment's end, so there is no point to hold.
    EXPECT_TRUE(miss.IsEmpty());
    EXPECT_EQ(miss.Count(), 0);
}

}  // namespace
