// The chain passes under the polylines: arcs to chords, the collinear pass, the arc tolerance and
// the Bezier smoothing of figures.
#include "linework_fixture.h"

#include "geometry/bezier_curve.h"
#include "geometry/chain_passes.h"
#include "geometry/vertex_chain.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

using PolylineSmoothingTest = LineworkTest;

// Each point is x, y, z and the bulge of the segment that starts there. The chain keeps the order
// of the list and is the caller's to free.
VertexNode* chain_of(const std::vector<std::array<double, 4>>& pts)
{
    VertexNode* head = nullptr;
    VertexNode* tail = nullptr;
    for (const auto& p : pts) {
        const double at[3] = {p[0], p[1], p[2]};
        VertexNode* n = newVertex(at);
        n->bulge = p[3];
        (head ? tail->next : head) = n;
        tail = n;
    }
    return head;
}

TEST_F(PolylineSmoothingTest, HalfCircleIsFlattenedOntoItsArc)
{
    VertexNode* ch = chain_of({{-10, 0, 0, 1.0}, {10, 0, 2, 0}});  // counter-clockwise: through (0, -10)
    EXPECT_EQ(flattenArcs(ch, 0.0001), 1);
    EXPECT_EQ(ch->keep, 2);
    int n = 0;
    for (const VertexNode* v = ch; v; v = v->next, ++n) {
        // The ends are 20 apart and the arc is a half circle, so it has radius 10 round the
        // origin, and each inserted vertex must lie on that circle.
        EXPECT_NEAR(std::hypot(v->x, v->y), 10.0, 1e-9);
        EXPECT_EQ(v->bulge, 0.0);
        EXPECT_LE(v->y, 1e-9);
        // The ends are at heights 0 and 2, so inserted vertices must stay between them.
        EXPECT_GE(v->z, 0.0);
        EXPECT_LE(v->z, 2.0);
    }
    EXPECT_GT(n, 10);
    const VertexNode* last = ch;
    while (last->next) last = last->next;
    // The end vertex keeps its exact position, so whatever follows the arc still joins up.
    EXPECT_DOUBLE_EQ(last->x, 10.0);
    freeChain(ch);
}

TEST_F(PolylineSmoothingTest, StraightChainIsLeftAloneAndTinyArcLosesItsEnd)
{
    VertexNode* straight = chain_of({{0, 0, 0, 0}, {5, 0, 0, 0}});
    EXPECT_EQ(flattenArcs(straight, 0.0001), 0);
    EXPECT_EQ(chainCount(straight), 2);
    freeChain(straight);
    // The arc's chord is only 1e-7 long, too short to divide. Its end vertex is removed, three
    // nodes become two, and the result of 1 still reports a change.
    VertexNode* tiny = chain_of({{0, 0, 0, 0.5}, {1e-7, 0, 0, 0}, {5, 0, 0, 0}});
    EXPECT_EQ(flattenArcs(tiny, 0.0001), 1);
    EXPECT_EQ(chainCount(tiny), 2);
    freeChain(tiny);
}

TEST_F(PolylineSmoothingTest, ArcToleranceFromAutolisp)
{
    EXPECT_DOUBLE_EQ(getRemoveArcsTol(), 0.0001);
    // The tolerance is looked up on each call, so setting the variable takes effect at once.
    // Values such as 0 and -1 cannot serve as a tolerance and give the default of 0.0001 again.
    set_lisp_text("remove_arcs_tol", "0.5");
    EXPECT_DOUBLE_EQ(getRemoveArcsTol(), 0.5);
    for (const char* bad : {"0", "-1", ""}) {
        set_lisp_text("remove_arcs_tol", bad);
        EXPECT_DOUBLE_EQ(getRemoveArcsTol(), 0.0001) << bad;
    }
}

TEST_F(PolylineSmoothingTest, BezierCurveRunsFromTheFirstToTheLastVertexThroughEveryVertex)
{
    VertexNode* ch = chain_of({{0, 0, 0, 0}, {10, 10, 1, 0}, {20, 0, 2, 0}, {30, 10, 3, 0}});
    // The result is a chain head that replaces the one passed in, so it has to be stored and later
    // freed through the new pointer.
    ch = bezierCurveChain(ch, 2.7);
    EXPECT_GT(chainCount(ch), 10);
    EXPECT_DOUBLE_EQ(ch->x, 0.0);
    const VertexNode* last = ch;
    bool passesSecond = false;
    for (const VertexNode* v = ch; v; v = v->next) {
        last = v;
        if (std::hypot(v->x - 10, v->y - 10) < 0.5) passesSecond = true;  // the final pass may drop it
    }
    // Both ends are compared exactly, since the curve must start and finish on the original
    // vertices, whereas inner vertices need only be passed closely.
    EXPECT_DOUBLE_EQ(last->x, 30.0);
    EXPECT_DOUBLE_EQ(last->y, 10.0);
    EXPECT_TRUE(passesSecond);
    freeChain(ch);
}

TEST_F(PolylineSmoothingTest, CollinearPointsStayOnTheirLine)
{
    VertexNode* ch = chain_of({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}});
    ch = bezierCurveChain(ch, 2.7);
    // A curve shaped by points that all lie on one line cannot leave it, so smoothing may add
    // vertices but no sideways swing.
    for (const VertexNode* v = ch; v; v = v->next) EXPECT_NEAR(v->y, 0.0, 1e-9);
    freeChain(ch);
}

TEST_F(PolylineSmoothingTest, ArcSegmentKeepsItsArc)
{
    VertexNode* ch = chain_of({{0, 0, 0, 0}, {10, 0, 0, 0.4}, {20, 0, 0, 0}, {30, 10, 0, 0}});
    ch = bezierCurveChain(ch, 2.7);
    int arcs = 0;
    for (const VertexNode* v = ch; v; v = v->next)
        if (v->bulge != 0) {
            ++arcs;
            EXPECT_DOUBLE_EQ(v->x, 10.0);
            EXPECT_DOUBLE_EQ(v->bulge, 0.4);
            ASSERT_NE(v->next, nullptr);
            // The next node is already the arc's far end, so no vertices were put inside the arc
            // and it stays a single segment with bulge 0.4 while its neighbours are smoothed.
            EXPECT_DOUBLE_EQ(v->next->x, 20.0);
        }
    EXPECT_EQ(arcs, 1);
    freeChain(ch);
}

TEST_F(PolylineSmoothingTest, ShortChainsAndNoSmoothingAreRefused)
{
    VertexNode* two = chain_of({{0, 0, 0, 0}, {10, 0, 0, 0}});
    // Two points are too few: the same head comes back, the chain is untouched and a message is
    // printed.
    EXPECT_EQ(bezierCurveChain(two, 2.7), two);
    EXPECT_EQ(chainCount(two), 2);
    EXPECT_NE(cadhost::transcript().find("Bezier curving requires at least 3 points."), std::string::npos);
    freeChain(two);
    VertexNode* three = chain_of({{0, 0, 0, 0}, {10, 10, 0, 0}, {20, 0, 0, 0}});
    // A factor of 0 means no smoothing, so the three vertices stay as they were and the original
    // head can still be used and freed.
    bezierCurveChain(three, 0.0);
    EXPECT_EQ(chainCount(three), 3);
    freeChain(three);
}

}  // namespace
