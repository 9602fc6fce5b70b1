#include "geometry/bezier_curve.h"

#include "chain_builder.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

double heading(const VertexNode* a, const VertexNode* b)
{
    return std::atan2(b->y - a->y, b->x - a->x);
}

TEST(BezierControlPoints, TwoPerSegmentOpenEndsOnTheirVertex)
{
    OwnedChain c(build_chain({{0, 0}, {10, 10}, {20, 0}, {30, 10}}));
    for (VertexNode* n = c.get(); n; n = n->next) n->keep = 0;
    bezierControlPoints(c.get(), 2.7);
    const std::vector<Vtx> v = vertices_of(c.get());
    ASSERT_EQ(v.size(), 10u);  // vertex, C1, C2, vertex, ...
    EXPECT_EQ(v[1].x, 0.0);    // the open chain's first C1 is the vertex itself
    EXPECT_EQ(v[8].x, 30.0);   // and its last C2
    EXPECT_EQ(c->next->keep, 1);
    // The control points around (10, 10) lie on the tangent from (0,0) to (20,0): horizontal.
    EXPECT_NEAR(v[2].y, 10, 1e-12);
    EXPECT_NEAR(v[4].y, 10, 1e-12);
    EXPECT_LT(v[2].x, 10);
    EXPECT_GT(v[4].x, 10);
    bezierEvaluate(c.get(), 0.1);
    EXPECT_EQ(chainCount(c.get()), 4 + 3 * 10);  // ten curve points per group, control points gone
}

TEST(BezierCurve, KeepFlagsAndExactEnds)
{
    OwnedChain c(build_chain({{0, 0, 1}, {10, 10, 2}, {20, 0, 3}, {30, 10, 4}}));
    VertexNode* head = bezierCurveChain(c.get(), 2.7);
    ASSERT_EQ(head, c.get());
    const VertexNode* last = head;
    for (const VertexNode* n = head; n; n = n->next) {
        EXPECT_TRUE(n->keep == 0 || n->keep == 2);
        last = n;
    }
    EXPECT_EQ(head->x, 0.0);
    EXPECT_EQ(head->z, 1.0);
    EXPECT_EQ(last->x, 30.0);
    EXPECT_EQ(last->y, 10.0);
    EXPECT_EQ(last->z, 4.0);
}

TEST(BezierCurve, ClosedChainHasASmoothJoint)
{
    OwnedChain c(build_chain({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    bezierControlPoints(c.get(), 2.7);
    const VertexNode* c2 = c.get();
    while (c2->next->next) c2 = c2->next;
    // The tangent at the joint follows (0,10) -> (10,0): -45 degrees on both sides of it.
    EXPECT_NEAR(heading(c.get(), c->next), -kPi / 4, 1e-12);
    EXPECT_NEAR(heading(c2, c2->next), -kPi / 4, 1e-12);
    bezierEvaluate(c.get(), 0.1);
    EXPECT_EQ(chainCount(c.get()), 5 + 4 * 10);
}

TEST(RemoveControlPoints, ReplacesAControlHead)
{
    OwnedChain c(build_chain({{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    c->keep = 1;
    c->next->next->keep = 1;
    c->next->keep = 0;
    c->next->next->next->keep = 2;
    VertexNode* head = removeControlPoints(c.release());
    c.reset(head);
    ASSERT_EQ(chainCount(head), 2);
    EXPECT_EQ(head->x, 1.0);
    EXPECT_EQ(head->next->x, 3.0);
}

}  // namespace
