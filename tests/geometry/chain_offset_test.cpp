#include "geometry/chain_offset.h"
#include "geometry/chain_passes.h"
#include "geometry/primitives.h"

#include "chain_builder.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

bool hasVertex(const VertexNode* c, double x, double y)
{
    for (; c; c = c->next)
        if (c->x == x && c->y == y) return true;
    return false;
}

// Every point of the offset (vertices and arc middles) lies dist from the chain.
void expectAtDistance(const VertexNode* offset, const VertexNode* chain, double dist)
{
    const double len = chainLength(offset);
    for (int i = 0; i <= 200; ++i) {
        double p[3], out[2];
        ASSERT_EQ(pointAtDistance(offset, len * i / 200, p, nullptr), 1);
        EXPECT_NEAR(std::sqrt(closestPointOnChain(p, chain, nullptr, out)), dist, 1e-6) << p[0] << "," << p[1];
    }
}

TEST(OffsetChain, SideConvention)
{
    OwnedChain line(build_chain({{0, 0, 5}, {10, 0, 5}}));
    struct Case { int side; double y; };
    for (const Case& k : {Case{1, -1.0}, Case{0, 1.0}, Case{2, 1.0}}) {
        OwnedChain o(offsetChain(line.get(), 1, k.side, 1, 1, 0));
        ASSERT_TRUE(o) << k.side;
        ASSERT_EQ(chainCount(o.get()), 2);
        EXPECT_EQ(o->x, 0.0);
        EXPECT_EQ(o->y, k.y) << k.side;
        EXPECT_EQ(o->next->x, 10.0);
        EXPECT_EQ(o->next->y, k.y);
        EXPECT_EQ(o->z, 5.0);
    }
    // A vertical step inside the line has no side: the line is offset around it.
    OwnedChain stepped(build_chain({{0, 0, 5}, {5, 0, 5}, {5, 0, 9}, {10, 0, 9}}));
    OwnedChain around(offsetChain(stepped.get(), 1, 1, 1, 1, 0));
    ASSERT_TRUE(around);
    for (const VertexNode* n = around.get(); n; n = n->next) {
        EXPECT_FALSE(std::isnan(n->x));
        EXPECT_EQ(n->y, -1.0);
    }
    OwnedChain flat(offsetChain(line.get(), 1, 1, 1, 1, 1));
    EXPECT_EQ(flat->z, 0.0);
    EXPECT_EQ(offsetChain(nullptr, 1, 1, 1, 1, 1), nullptr);
    EXPECT_EQ(offsetChain(line.get(), 0, 1, 1, 1, 1), nullptr);
}

TEST(OffsetChain, SquareOutwardAndInward)
{
    // Counter-clockwise square: its right-hand side is the outside.
    OwnedChain sq(build_chain({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    OwnedChain mitred(offsetChain(sq.get(), 1, 1, 1, 1, 0));
    ASSERT_TRUE(mitred);
    EXPECT_TRUE(chainIsClosed(mitred.get()));
    for (const auto& corner : {std::pair{11.0, -1.0}, {11.0, 11.0}, {-1.0, 11.0}, {-1.0, -1.0}})
        EXPECT_TRUE(hasVertex(mitred.get(), corner.first, corner.second)) << corner.first << "," << corner.second;
    EXPECT_NEAR(chainArea(mitred.get()), 144, 1e-9);

    OwnedChain round(offsetChain(sq.get(), 1, 1, 0, 1, 0));
    ASSERT_TRUE(round);
    EXPECT_TRUE(chainIsClosed(round.get()));
    EXPECT_NEAR(chainLength(round.get()), 40 + 2 * kPi, 1e-9);
    int arcs = 0;
    for (const VertexNode* n = round.get(); n->next; n = n->next) {
        if (n->bulge == 0.0) continue;
        ++arcs;
        EXPECT_NEAR(n->bulge, std::tan(kPi / 8), 1e-9);  // quarter arcs, counter-clockwise
    }
    EXPECT_EQ(arcs, 4);
    expectAtDistance(round.get(), sq.get(), 1);

    for (int mitre : {0, 1}) {
        OwnedChain inward(offsetChain(sq.get(), 1, 0, mitre, 1, 0));
        ASSERT_TRUE(inward) << mitre;
        EXPECT_TRUE(chainIsClosed(inward.get()));
        for (const auto& corner : {std::pair{9.0, 1.0}, {9.0, 9.0}, {1.0, 9.0}, {1.0, 1.0}})
            EXPECT_TRUE(hasVertex(inward.get(), corner.first, corner.second)) << corner.first << "," << corner.second;
        EXPECT_NEAR(chainArea(inward.get()), 64, 1e-9);
        EXPECT_NEAR(chainLength(inward.get()), 32, 1e-9);
    }
}

TEST(OffsetChain, LoopAtAStepIsRemoved)
{
    // A step up of 1: offset 2 to the left, the inner bend would make the offset loop back.
    OwnedChain step(build_chain({{0, 0}, {10, 0}, {10, 1}, {20, 1}}));
    OwnedChain o(offsetChain(step.get(), 2, 0, 0, 1, 0));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->x, 0.0);
    EXPECT_EQ(o->y, 2.0);
    const VertexNode* last = o.get();
    while (last->next) last = last->next;
    EXPECT_NEAR(last->x, 20, 1e-12);
    EXPECT_NEAR(last->y, 3, 1e-12);
    // Along y = 2 to where it meets the circle of radius 2 about (10, 1), then round it.
    EXPECT_EQ(chainCount(o.get()), 4);
    EXPECT_NEAR(o->next->x, 10 - std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(o->next->y, 2, 1e-12);
    expectAtDistance(o.get(), step.get(), 2);
    // No crossing left in it.
    OwnedChain copy(copyChain(o.get(), 1));
    removeSelfLoops(copy.get());
    EXPECT_EQ(chainCount(copy.get()), chainCount(o.get()));
}

TEST(OffsetChain, NarrowUOffsetInwardLosesItsLoop)
{
    // Inner width 4, offset 3 to the inside: the pieces of the two sides and the bottom cross and
    // would form a loop through (3, 0) and (0, 3).
    OwnedChain u(build_chain({{0, 10}, {0, 0}, {4, 0}, {4, 10}}));
    OwnedChain o(offsetChain(u.get(), 3, 0, 0, 1, 0));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->x, 3.0);
    EXPECT_EQ(o->y, 10.0);
    EXPECT_NEAR(o->next->x, 3, 1e-12);
    EXPECT_NEAR(o->next->y, 3, 1e-12);
    for (const VertexNode* n = o.get(); n; n = n->next) {
        EXPECT_FALSE(std::fabs(n->x - 3) < 1e-9 && std::fabs(n->y) < 1e-9);
        EXPECT_FALSE(std::fabs(n->x) < 1e-9 && std::fabs(n->y - 3) < 1e-9);
    }
    OwnedChain copy(copyChain(o.get(), 1));
    removeSelfLoops(copy.get());
    EXPECT_EQ(chainCount(copy.get()), chainCount(o.get()));
}

TEST(OffsetChain, ArcsStayArcsAndCollapseTowardTheCentre)
{
    // Counter-clockwise half circle of radius 5 about (5, 0): its centre lies to the left.
    OwnedChain arc(build_chain({{0, 0, 0, -1}, {10, 0}}));  // clockwise: centre on the right
    OwnedChain away(offsetChain(arc.get(), 1, 0, 0, 1, 0));
    ASSERT_TRUE(away);
    EXPECT_NEAR(away->bulge, -1, 1e-12);
    EXPECT_NEAR(away->x, -1, 1e-12);
    EXPECT_NEAR(chainLength(away.get()), 6 * kPi, 1e-9);
    OwnedChain toward(offsetChain(arc.get(), 2, 1, 0, 1, 0));
    ASSERT_TRUE(toward);
    EXPECT_NEAR(chainLength(toward.get()), 3 * kPi, 1e-9);
    EXPECT_EQ(offsetChain(arc.get(), 6, 1, 0, 1, 0), nullptr);  // beyond the radius: no piece

    // A circle of two counter-clockwise half circles about (1, 0).
    OwnedChain circle(build_chain({{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 0}}));
    for (const auto& [side, length] : {std::pair{1, 4 * kPi}, {0, kPi}}) {
        OwnedChain o(offsetChain(circle.get(), side == 1 ? 1.0 : 0.5, side, 0, 1, 0));
        ASSERT_TRUE(o) << side;
        EXPECT_TRUE(chainIsClosed(o.get()));
        EXPECT_EQ(chainCount(o.get()), 3);
        EXPECT_NEAR(chainLength(o.get()), length, 1e-9);
    }
}

// A mixed chain of arcs and straight runs with sharp and tight bends, offset to both sides with
// arc corners: whatever survives lies exactly dist from the chain.
TEST(OffsetChain, MixedChainKeepsItsDistance)
{
    OwnedChain c(build_chain({{0, 0, 0, 0.5}, {10, 0}, {20, 0}, {20, 10, 0, -0.3}, {15, 12}, {16, 11}, {25, 20}}));
    for (int side : {0, 1})
        for (double dist : {0.5, 1.5, 4.0}) {
            OwnedChain o(offsetChain(c.get(), dist, side, 0, 1, 0));
            ASSERT_TRUE(o) << side << " " << dist;
            SCOPED_TRACE(testing::Message() << "side " << side << " dist " << dist);
            expectAtDistance(o.get(), c.get(), dist);
        }
}

TEST(RemoveSelfLoops, CutsTheLoopOut)
{
    // Goes east, loops back north and west across its own first segment, then on east.
    OwnedChain c(build_chain({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -5}, {20, -5}}));
    removeSelfLoops(c.get());
    const std::vector<Vtx> v = vertices_of(c.get());
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[1].x, 5.0);
    EXPECT_EQ(v[1].y, 0.0);
    EXPECT_EQ(v[2].y, -5.0);
}

// Random straight polylines and star-shaped polygons, offset with arc corners to either side:
// every point of the result lies exactly dist from the chain (the loops are gone).
TEST(OffsetChain, RandomStraightChainsKeepTheirDistance)
{
    unsigned seed = 99;
    auto rnd = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0;
    };
    for (int t = 0; t < 200; ++t) {
        const bool closed = t % 2;
        const int n = 4 + t % 9;
        VertexNode* head = nullptr;
        VertexNode* tail = nullptr;
        for (int i = 0; i < n; ++i) {
            double p[3] = {i * 3 + rnd() * 2, rnd() * 8, 0};
            if (closed) {
                const double a = 2 * kPi * i / n, r = 5 + 5 * rnd();
                p[0] = r * std::cos(a), p[1] = r * std::sin(a);
            }
            VertexNode* v = newVertex(p);
            if (!tail) head = v;
            else tail->next = v;
            tail = v;
        }
        if (closed) closeChain(head);
        OwnedChain c(head);
        const double d = 0.2 + rnd() * 2;
        const int side = t % 4 < 2 ? 1 : 0;
        OwnedChain o(offsetChain(c.get(), d, side, 0, 1, 0));
        ASSERT_TRUE(o) << t;
        SCOPED_TRACE(testing::Message() << "case " << t);
        EXPECT_EQ(chainIsClosed(o.get()), closed);
        expectAtDistance(o.get(), c.get(), d);
    }
}

}  // namespace
