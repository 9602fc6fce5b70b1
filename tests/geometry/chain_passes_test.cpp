/*
 * Runs the chain passes on small chains whose answers can be worked out by hand: arc flattening,
 * collinear removal, length and area, closest point, stations, splitting, trimming and crossings.
 * Several passes edit the chain in place, so later checks in a test depend on what the earlier
 * calls left behind. Expected values come from plain geometry, mostly half circles, where a bulge
 * of 1 makes the radius half the chord. OwnedChain frees each chain, including the tails that a
 * split hands back.
 */
#include "geometry/chain_passes.h"
#include "geometry/primitives.h"

#include "chain_builder.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Distance of m from the line through a and b: the cross product is twice the triangle's area, and
// dividing by the base leaves the height. a and b must differ in x or y, or this divides by zero.
double offLine(const VertexNode* a, const VertexNode* m, const VertexNode* b)
{
    const double ex = b->x - a->x, ey = b->y - a->y;
    return std::fabs(ex * (m->y - a->y) - ey * (m->x - a->x)) / std::hypot(ex, ey);
}

TEST(FlattenArcs, HalfCircleSpacingAndKeep)
{
    // Half circle of radius 10 from (0,0) to (20,0).
    OwnedChain c(build_chain({{0, 0, 0, 1}, {20, 0, 4}}));
    ASSERT_EQ(flattenArcs(c.get(), 0.0001), 1);
    EXPECT_EQ(c->keep, 2);
    EXPECT_EQ(c->bulge, 0.0);
    int generated = 0;
    // Needs a neighbour on both sides of m, so the two end vertices are never taken for generated
    // ones.
    for (const VertexNode* a = c.get(); a->next && a->next->next; a = a->next) {
        const VertexNode* m = a->next;
        EXPECT_EQ(m->keep, 0);
        EXPECT_NEAR(std::hypot(m->x - 10, m->y), 10, 1e-9);
        // The bound 0.01 is the square root of the 0.0001 passed in; the slack only absorbs
        // rounding.
        EXPECT_GE(offLine(a, m, m->next), 0.01 - 1e-12);
        EXPECT_LT(m->y, 0);  // a positive bulge from west to east runs below the chord
        // Generated every 0.01 of arc length from the start (the first at 0.01).
        const double arcLength = 10 * std::acos(1 - m->x / 10.0);
        const double steps = arcLength / 0.01;
        // A whole step count shows that thinning drops points but leaves the remaining ones where
        // they were generated.
        EXPECT_NEAR(steps, std::round(steps), 1e-6);
        EXPECT_GE(std::round(steps), 1);
        ++generated;
    }
    EXPECT_GT(generated, 10);
    const VertexNode* last = c.get();
    while (last->next) last = last->next;
    EXPECT_EQ(last->x, 20.0);
    EXPECT_EQ(last->z, 4.0);
}

TEST(FlattenArcs, PointCapAndTinyChord)
{
    // Almost a full circle with no thinning: the step count is capped at 5000 points.
    OwnedChain big(build_chain({{0, 0, 0, 1000}, {0.02, 0}}));
    ASSERT_EQ(flattenArcs(big.get(), 0.0), 1);
    // 5000 generated points plus the two end vertices.
    EXPECT_EQ(chainCount(big.get()), 5002);
    OwnedChain tiny(build_chain({{0, 0, 0, 0.5}, {5e-7, 0}, {3, 0}}));
    ASSERT_EQ(flattenArcs(tiny.get(), 0.0001), 1);
    // The arc over the 5e-7 chord yields no points and costs the chain one of its three vertices,
    // yet the call still returns 1.
    EXPECT_EQ(chainCount(tiny.get()), 2);
    OwnedChain straight(build_chain({{0, 0}, {1, 0}}));
    EXPECT_EQ(flattenArcs(straight.get(), 0.0001), 0);
}

TEST(RemoveCollinear, KeepsCallerVerticesInMode0)
{
    OwnedChain c(build_chain({{0, 0}, {1, 0}, {2, 0}, {3, 1e-4}, {4, 0}}));
    // Marks (1, 0) as generated, the way flattenArcs marks its own points.
    c->next->keep = 0;
    removeCollinearVertices(c.get(), 1e-6, 0);
    EXPECT_EQ(chainCount(c.get()), 4);  // only the generated middle point goes
    removeCollinearVertices(c.get(), 1e-6, 1);
    // The bump at (3, 1e-4) goes too: its height exceeds 1e-6 but its square, 1e-8, does not,
    // which fits a squared tolerance.
    EXPECT_EQ(chainCount(c.get()), 2);
}

TEST(ChainMeasures, LengthAreaOrientation)
{
    OwnedChain sq(build_chain({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));
    OwnedChain open(build_chain({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_DOUBLE_EQ(chainLength(sq.get()), 4);
    EXPECT_DOUBLE_EQ(chainArea(sq.get()), 1);
    // The open chain is measured as if an edge ran from (0, 1) back to (0, 0).
    EXPECT_DOUBLE_EQ(chainArea(open.get()), 1);
    EXPECT_EQ(chainOrientation(sq.get(), 0), -1);
    // Ownership is given up before the reversal because the head changes; otherwise reset would
    // free the old head while rev still needs its nodes.
    VertexNode* rev = reverseChain(sq.release());
    sq.reset(rev);
    EXPECT_EQ(chainOrientation(sq.get(), 0), 1);
    OwnedChain half(build_chain({{0, 0, 0, 1}, {2, 0}}));
    EXPECT_NEAR(chainLength(half.get()), kPi, 1e-12);
    EXPECT_EQ(chainLength(nullptr), 0.0);
    EXPECT_EQ(chainOrientation(nullptr, 0), 0);
    // Disc of radius 1 from two half circles: area pi less what the chords of 0.01 sagitta cut.
    OwnedChain disc(build_chain({{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 0}}));
    EXPECT_NEAR(chainArea(disc.get()), kPi, 0.05);
    EXPECT_LT(chainArea(disc.get()), kPi);
}

TEST(ChainMeasures, ClosestPointOnChain)
{
    OwnedChain c(build_chain({{0, 0}, {10, 0}, {10, 10, 0, 1}, {10, 20}}));
    const double p[2] = {4, 3};
    double out[2], ends;
    // The result is a squared distance: (4, 3) is 3 above the first segment, hence 9.
    EXPECT_NEAR(closestPointOnChain(p, c.get(), &ends, out), 9, 1e-12);
    EXPECT_NEAR(out[0], 4, 1e-12);
    EXPECT_NEAR(out[1], 0, 1e-12);
    // Also squared, to the nearer chain end: 4² + 3² = 25 to (0, 0), against 325 to (10, 20).
    EXPECT_NEAR(ends, 25, 1e-12);
    // Arc from (10,10) to (10,20), bulge 1: half circle about (10,15) to the east.
    const double q[2] = {17, 15};
    EXPECT_NEAR(closestPointOnChain(q, c.get(), nullptr, out), 4, 1e-9);
    EXPECT_NEAR(out[0], 15, 1e-9);
    EXPECT_EQ(closestPointOnChain(q, nullptr, nullptr, out), kNoValue);
}

TEST(Stations, PointAtDistanceAndStations)
{
    OwnedChain c(build_chain({{0, 0, 0}, {10, 0, 10, 1}, {10, 10, 20}}));
    // A straight 10 plus a half circle of radius 5.
    const double total = 10 + 5 * kPi;
    double out[3], dir;
    ASSERT_EQ(pointAtDistance(c.get(), 5, out, &dir), 1);
    EXPECT_NEAR(out[0], 5, 1e-12);
    EXPECT_NEAR(out[2], 5, 1e-12);
    EXPECT_NEAR(dir, 0, 1e-12);
    ASSERT_EQ(pointAtDistance(c.get(), total, out, &dir), 1);
    EXPECT_NEAR(out[0], 10, 1e-9);
    EXPECT_NEAR(out[1], 10, 1e-9);
    EXPECT_NEAR(out[2], 20, 1e-9);
    // The exact end is still accepted above; 1e-5 past it is not.
    EXPECT_EQ(pointAtDistance(c.get(), total + 1e-5, out, &dir), 0);
    // Arc of bulge 1 from (10,0) to (10,10): centre (10,5), running east of the chord.
    ASSERT_EQ(pointAtDistance(c.get(), 10 + 2.5 * kPi, out, &dir), 1);
    EXPECT_NEAR(out[0], 15, 1e-9);
    EXPECT_NEAR(out[1], 5, 1e-9);
    // Comparing cosine and sine keeps the check independent of which multiple of 2 pi the heading
    // is given in.
    EXPECT_NEAR(std::cos(dir), 0, 1e-9);  // heading north there
    EXPECT_NEAR(std::sin(dir), 1, 1e-9);

    const double onArc[2] = {15.05, 5}, offArc[2] = {15.2, 5}, onLine[2] = {3, 0};
    EXPECT_NEAR(stationAt(c.get(), onArc), 10 + 2.5 * kPi, 1e-9);
    // 0.05 off the arc still counts as on it, but 0.2 does not, and a point on no segment gets the
    // full length.
    EXPECT_NEAR(stationAt(c.get(), offArc), total, 1e-9);
    EXPECT_NEAR(stationAt(c.get(), onLine), 3, 1e-12);
    const double mid[2] = {5, 0};
    EXPECT_NEAR(chainZAtPoint(c.get(), mid), 5, 1e-12);
}

TEST(Stations, ClockwiseArcHeading)
{
    OwnedChain c(build_chain({{0, 0, 0, -1}, {2, 0}}));  // clockwise half circle above the chord
    double out[3], dir;
    ASSERT_EQ(pointAtDistance(c.get(), kPi / 2, out, &dir), 1);
    EXPECT_NEAR(out[0], 1, 1e-9);
    EXPECT_NEAR(out[1], 1, 1e-9);
    EXPECT_NEAR(std::cos(dir), 1, 1e-9);  // travelling east at the top
}

TEST(SplitAndTrim, StraightArcAndVertex)
{
    OwnedChain c(build_chain({{0, 0, 0}, {10, 0, 0, 1}, {10, 10}, {0, 10}}));
    double p[3] = {4, 0, 7};
    // c keeps the part before the cut and the tail becomes a chain of its own, so each needs an
    // owner; both have a vertex at (4, 0).
    OwnedChain tail(splitChainAt(c.get(), p, 0, 1e-6));
    ASSERT_TRUE(tail);
    // The 7 passed in is overwritten with the chain's own z at the cut.
    EXPECT_EQ(p[2], 0.0);
    EXPECT_EQ(chainCount(c.get()), 2);
    EXPECT_EQ(c->next->x, 4.0);
    EXPECT_EQ(tail->x, 4.0);
    EXPECT_EQ(chainCount(tail.get()), 4);
    // Cut the arc at its middle: the two halves are quarter circles.
    double mid[3] = {15, 5, 0};
    OwnedChain second(splitChainAt(tail.get(), mid, 1, 1e-6));
    ASSERT_TRUE(second);
    // A bulge is the tangent of a quarter of the sweep, so a quarter circle has tan(pi / 8), about
    // 0.414.
    const double q = std::tan(kPi / 8);
    EXPECT_NEAR(tail->next->bulge, q, 1e-9);
    EXPECT_NEAR(second->bulge, q, 1e-9);
    double nowhere[3] = {50, 50, 0};
    EXPECT_EQ(splitChainAt(second.get(), nowhere, 0, 1e-6), nullptr);
    double vertex[3] = {10, 10, 0};
    EXPECT_EQ(trimChainAt(second.get(), vertex, 0, 1e-6), 1);
    EXPECT_EQ(chainCount(second.get()), 2);

    OwnedChain t(build_chain({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}}));
    double again[3] = {5, 0, 0};
    // (5, 0) lies on both the first and the last segment; cutting at the first would leave 2
    // vertices instead of 6.
    ASSERT_EQ(trimChainAfter(t.get(), again, 0), 1);  // the last passage through (5, 0)
    EXPECT_EQ(chainCount(t.get()), 6);
}

TEST(ChainCrossing, FirstCrossingAlongA)
{
    OwnedChain a(build_chain({{0, 0}, {10, 0}, {10, 10}}));
    OwnedChain b(build_chain({{7, -5}, {7, 5}, {2, 5}, {2, -5}}));
    double station, out[3];
    int side;
    // b meets a at (7, 0) before (2, 0), but the order along a decides, so x = 2 is expected.
    ASSERT_EQ(chainCrossing(a.get(), b.get(), &station, &side, out, 0, nullptr, 0), 1);
    EXPECT_NEAR(out[0], 2, 1e-12);
    EXPECT_NEAR(station, 2, 1e-12);
    EXPECT_EQ(side, -1);  // b heads south across a heading east
    OwnedChain arcB(build_chain({{12, 5, 0, 1}, {8, 5}}));  // half circle about (10,5) through (10,7)
    ASSERT_EQ(chainCrossing(a.get(), arcB.get(), &station, &side, out, 0, nullptr, 0), 1);
    EXPECT_NEAR(out[0], 10, 1e-9);
    EXPECT_NEAR(out[1], 7, 1e-9);
    // 10 along the first segment, then 7 up the second.
    EXPECT_NEAR(station, 17, 1e-9);
    OwnedChain apart(build_chain({{20, 20}, {30, 30}}));
    EXPECT_EQ(chainCrossing(a.get(), apart.get(), &station, &side, out, 0, nullptr, 0), 0);
}

}  // namespace
