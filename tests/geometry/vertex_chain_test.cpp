#include "geometry/vertex_chain.h"

#include "chain_builder.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using V = Vtx;

// Builds a chain from vertices; the caller frees it.
VertexNode* chain_of(std::initializer_list<V> vertices)
{
    return build_chain(vertices);
}

void expect_chain(const VertexNode* head, std::initializer_list<V> expected)
{
    std::vector<V> got = vertices_of(head);
    ASSERT_EQ(got.size(), expected.size());
    size_t i = 0;
    for (const V& e : expected) {
        EXPECT_DOUBLE_EQ(got[i].x, e.x) << "node " << i;
        EXPECT_DOUBLE_EQ(got[i].y, e.y) << "node " << i;
        EXPECT_DOUBLE_EQ(got[i].z, e.z) << "node " << i;
        EXPECT_DOUBLE_EQ(got[i].bulge, e.bulge) << "node " << i;
        ++i;
    }
}

// The back links as weedChain and interpolateChainZ leave them.
void expect_back_links(const VertexNode* head)
{
    const VertexNode* previous = nullptr;
    for (const VertexNode* n = head; n != nullptr; n = n->next) {
        EXPECT_EQ(n->back, previous);
        previous = n;
    }
}

}  // namespace

TEST(VertexChainTest, NewVertexDefaults)
{
    const double p[3] = {1, 2, 3};
    VertexNode* n = newVertex(p);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->x, 1); EXPECT_EQ(n->y, 2); EXPECT_EQ(n->z, 3);
    EXPECT_EQ(n->flag, 1); EXPECT_EQ(n->keep, 1);
    EXPECT_EQ(n->bulge, 0); EXPECT_EQ(n->station, 0);
    EXPECT_EQ(n->spare1, 0); EXPECT_EQ(n->spare2, 0);
    EXPECT_EQ(n->next, nullptr); EXPECT_EQ(n->back, nullptr);
    freeChain(n);
    VertexNode* z = newVertexZero();
    expect_chain(z, {{0, 0, 0, 0}});
    EXPECT_EQ(freeChain(z), nullptr);
    EXPECT_EQ(freeChain(nullptr), nullptr);
}

TEST(VertexChainTest, CopyChainModes)
{
    VertexNode* a = chain_of({{0, 0, 1, 0.5}, {10, 0, 2, 0}, {10, 10, 3, 0}});
    a->flag = 7; a->station = 4; a->keep = 0; a->spare1 = 9; a->next->keep = 2;
    a->back = a;  // a stale link must not be copied
    VertexNode* kept = copyChain(a, 1);
    VertexNode* plain = copyChain(a, 0);
    expect_chain(kept, {{0, 0, 1, 0.5}, {10, 0, 2, 0}, {10, 10, 3, 0}});
    EXPECT_EQ(kept->flag, 7); EXPECT_EQ(kept->station, 4);
    EXPECT_EQ(kept->keep, 0); EXPECT_EQ(kept->next->keep, 2);
    EXPECT_EQ(kept->spare1, 0); EXPECT_EQ(kept->back, nullptr);
    EXPECT_EQ(plain->keep, 1); EXPECT_EQ(plain->next->keep, 1);
    EXPECT_NE(kept, a);
    EXPECT_EQ(copyChain(nullptr, 1), nullptr);
    VertexNode* one = chain_of({{5, 5, 5, 0}});
    VertexNode* oneCopy = copyChain(one, 0);
    expect_chain(oneCopy, {{5, 5, 5, 0}});
    freeChain(a); freeChain(kept); freeChain(plain); freeChain(one); freeChain(oneCopy);
}

TEST(VertexChainTest, ReverseChainTracesTheSameArcsBackwards)
{
    VertexNode* c = chain_of({{0, 0, 0, 0.5}, {10, 0, 0, -0.2}, {20, 0, 0, 0.9}});
    VertexNode* first = c;
    c = reverseChain(c);
    expect_chain(c, {{20, 0, 0, 0.2}, {10, 0, 0, -0.5}, {0, 0, 0, 0}});
    EXPECT_EQ(first->next, nullptr);
    EXPECT_FALSE(std::signbit(c->next->next->bulge));  // the new last node gets +0, not -0
    c = reverseChain(c);
    expect_chain(c, {{0, 0, 0, 0.5}, {10, 0, 0, -0.2}, {20, 0, 0, 0}});
    freeChain(c);

    EXPECT_EQ(reverseChain(nullptr), nullptr);
    VertexNode* one = chain_of({{1, 1, 1, 0.3}});
    EXPECT_EQ(reverseChain(one), one);
    EXPECT_EQ(one->bulge, 0.3);  // unchanged
    freeChain(one);
}

TEST(VertexChainTest, CountSetZAndShift)
{
    EXPECT_EQ(chainCount(nullptr), 0);
    VertexNode* c = chain_of({{0, 0, 1, 0}, {1, 2, 3, 0}});
    EXPECT_EQ(chainCount(c), 2);
    setChainZ(c, 7);
    const double d[3] = {10, 20, 30};
    shiftChain(c, d, -1);
    expect_chain(c, {{-10, -20, -23, 0}, {-9, -18, -23, 0}});
    shiftChain(c, d, 1);
    expect_chain(c, {{0, 0, 7, 0}, {1, 2, 7, 0}});
    setChainZ(nullptr, 1);
    shiftChain(nullptr, d, 1);
    freeChain(c);
}

TEST(VertexChainTest, AppendChainMergesTheSharedNode)
{
    // A..B and B..C: one node at B, with the bulge of the second chain's first segment.
    VertexNode* a = chain_of({{0, 0, 0, 0}, {10, 0, 5, 0}});
    VertexNode* b = chain_of({{10, 0, 9, 0.4}, {20, 0, 0, 0}});
    a = appendChain(a, b);
    expect_chain(a, {{0, 0, 0, 0}, {10, 0, 5, 0.4}, {20, 0, 0, 0}});
    freeChain(a);

    // The first chain's own bulge on the shared node wins.
    a = chain_of({{0, 0, 0, 0}, {10, 0, 0, 0.1}});
    a = appendChain(a, chain_of({{10, 1e-7, 0, 0.4}, {20, 0, 0, 0}}));
    expect_chain(a, {{0, 0, 0, 0}, {10, 0, 0, 0.1}, {20, 0, 0, 0}});
    freeChain(a);

    // Apart: plain join.
    a = appendChain(chain_of({{0, 0, 0, 0}}), chain_of({{1, 0, 0, 0}}));
    expect_chain(a, {{0, 0, 0, 0}, {1, 0, 0, 0}});
    freeChain(a);

    // A one-node second chain on the shared point vanishes into the first.
    a = appendChain(chain_of({{0, 0, 0, 0}, {1, 0, 0, 0}}), chain_of({{1, 0, 0, 0}}));
    expect_chain(a, {{0, 0, 0, 0}, {1, 0, 0, 0}});
    freeChain(a);

    VertexNode* only = chain_of({{3, 3, 3, 0}});
    EXPECT_EQ(appendChain(nullptr, only), only);
    EXPECT_EQ(appendChain(only, nullptr), only);
    EXPECT_EQ(appendChain(nullptr, nullptr), nullptr);
    freeChain(only);
}

TEST(VertexChainTest, AppendKeptVertex)
{
    VertexNode* source = chain_of({{1, 2, 3, 0.7}});
    source->keep = 2;
    VertexNode* c = appendKeptVertex(source, nullptr);
    ASSERT_NE(c, nullptr);
    expect_chain(c, {{1, 2, 3, 0}});
    EXPECT_EQ(c->keep, 1);
    source->x = 4;
    c = appendKeptVertex(source, c);
    expect_chain(c, {{1, 2, 3, 0}, {4, 2, 3, 0}});
    source->keep = 0;
    EXPECT_EQ(appendKeptVertex(source, c), c);
    EXPECT_EQ(chainCount(c), 2);
    EXPECT_EQ(appendKeptVertex(nullptr, c), c);
    freeChain(c);
    freeChain(source);
}

TEST(VertexChainTest, CloseChainAndChainIsClosed)
{
    VertexNode* open = chain_of({{0, 0, 1, 0}, {10, 0, 0, 0}, {10, 10, 0, 0.3}});
    EXPECT_FALSE(chainIsClosed(open));
    closeChain(open);
    expect_chain(open, {{0, 0, 1, 0}, {10, 0, 0, 0}, {10, 10, 0, 0.3}, {0, 0, 1, 0}});
    EXPECT_TRUE(chainIsClosed(open));
    open->next->next->next->bulge = 0.5;
    closeChain(open);  // already closed: only the last bulge is cleared
    expect_chain(open, {{0, 0, 1, 0}, {10, 0, 0, 0}, {10, 10, 0, 0.3}, {0, 0, 1, 0}});
    freeChain(open);

    // Two nodes whose ends coincide are no closed figure.
    VertexNode* two = chain_of({{0, 0, 0, 0}, {0, 0, 0, 0}});
    EXPECT_FALSE(chainIsClosed(two));
    freeChain(two);
    // Closed in plan but not in elevation.
    VertexNode* ramp = chain_of({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 5, 0}});
    EXPECT_FALSE(chainIsClosed(ramp));
    freeChain(ramp);

    VertexNode* one = chain_of({{2, 2, 2, 0.4}});
    closeChain(one);  // a single node repeats itself
    expect_chain(one, {{2, 2, 2, 0}});
    freeChain(one);
    closeChain(nullptr);
    EXPECT_FALSE(chainIsClosed(nullptr));
}

TEST(VertexChainTest, ChainNextCyclic)
{
    VertexNode* open = chain_of({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}});
    VertexNode* last = open->next->next;
    EXPECT_EQ(chainNextCyclic(open, open), open->next);
    EXPECT_EQ(chainNextCyclic(last, open), open);
    freeChain(open);

    VertexNode* closed = chain_of({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {5e-7, 0, 9, 0}});
    last = closed->next->next->next;
    EXPECT_EQ(chainNextCyclic(last, closed), closed->next);
    freeChain(closed);

    VertexNode* one = chain_of({{0, 0, 0, 0}});
    EXPECT_EQ(chainNextCyclic(one, one), nullptr);  // repeats itself: its successor, none
    freeChain(one);
    EXPECT_EQ(chainNextCyclic(nullptr, nullptr), nullptr);
}

TEST(VertexChainTest, FindChainVertexIn3d)
{
    VertexNode* c = chain_of({{0, 0, 0, 0}, {1, 0, 5, 0}, {1, 0, 6, 0}});
    const double p[3] = {1, 5e-7, 6};
    EXPECT_EQ(findChainVertex(p, c), c->next->next);
    const double q[3] = {1, 0, 5.5};
    EXPECT_EQ(findChainVertex(q, c), nullptr);
    EXPECT_EQ(findChainVertex(p, nullptr), nullptr);
    freeChain(c);
}

TEST(VertexChainTest, PointTouchesChain)
{
    // Straight from (0,0) to (10,0), then a counter-clockwise half circle to (10,10) about (10,5):
    // bulge 1 puts the arc on the right of the chord, through (15,5).
    VertexNode* c = chain_of({{0, 0, 0, 0}, {10, 0, 0, 1}, {10, 10, 0, 0}});
    struct Case { double x, y; int expected; };
    const Case cases[] = {
        {0, 0, 1}, {10, 10, 1}, {5, 0, 1}, {5, 1e-7, 1}, {5, 1e-5, 0}, {-0.001, 0, 0},
        {15, 5, 1}, {5, 5, 0}, {10 + 5 * std::cos(0.3), 5 + 5 * std::sin(0.3), 1},
        {10 + 5.001 * std::cos(0.3), 5 + 5.001 * std::sin(0.3), 0},
        {11, 5, 0},
    };
    for (const Case& k : cases) {
        const double p[2] = {k.x, k.y};
        EXPECT_EQ(pointTouchesChain(c, p), k.expected) << k.x << "," << k.y;
    }
    freeChain(c);
    const double p[2] = {0, 0};
    EXPECT_EQ(pointTouchesChain(nullptr, p), 0);
    VertexNode* one = chain_of({{0, 0, 0, 0.5}});
    EXPECT_EQ(pointTouchesChain(one, p), 1);
    freeChain(one);
}

TEST(VertexChainTest, WeedChainRemovesNearDuplicates)
{
    // A, A', B with A' within tol of A: A' goes and its arc to B stays on A.
    VertexNode* c = chain_of({{0, 0, 0, 0}, {0.001, 0, 0, 0.3}, {10, 0, 0, 0}});
    weedChain(c, 0.01);
    expect_chain(c, {{0, 0, 0, 0.3}, {10, 0, 0, 0}});
    expect_back_links(c);
    freeChain(c);

    // Both carry arcs: the second stays.
    c = chain_of({{0, 0, 0, 0.1}, {0.001, 0, 0, 0.3}, {10, 0, 0, 0}});
    weedChain(c, 0.01);
    EXPECT_EQ(chainCount(c), 3);
    freeChain(c);

    // A run of duplicates collapses onto its first node; a z step keeps the node.
    c = chain_of({{0, 0, 0, 0}, {0, 0, 0, 0}, {0.001, 0.001, 0, 0}, {5, 5, 0, 0}, {5, 5, 1, 0}});
    weedChain(c, 0.01);
    expect_chain(c, {{0, 0, 0, 0}, {5, 5, 0, 0}, {5, 5, 1, 0}});
    expect_back_links(c);
    freeChain(c);
}

TEST(VertexChainTest, WeedChainRemovesOutAndBackSpikes)
{
    // A, B, A: A keeps the bulge that A's second copy carried.
    VertexNode* c = chain_of({{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 0, 0, 0.25}});
    weedChain(c, 0.01);
    expect_chain(c, {{0, 0, 0, 0.25}});
    expect_back_links(c);
    freeChain(c);

    // A spike inside a longer chain, then the walk starts over.
    c = chain_of({{0, 0, 0, 0}, {5, 0, 0, 0}, {5, 5, 0, 0}, {5, 0, 0, 0}, {10, 0, 0, 0}});
    weedChain(c, 0.01);
    expect_chain(c, {{0, 0, 0, 0}, {5, 0, 0, 0}, {10, 0, 0, 0}});
    freeChain(c);

    // An arc out and the same arc back is a spike too; an arc out and a straight line back is not.
    c = chain_of({{0, 0, 0, 0.5}, {10, 0, 0, -0.5}, {0, 0, 0, 0}});
    weedChain(c, 0.01);
    EXPECT_EQ(chainCount(c), 1);
    freeChain(c);
    c = chain_of({{0, 0, 0, 0.5}, {10, 0, 0, 0}, {0, 0, 0, 0}});
    weedChain(c, 0.01);
    EXPECT_EQ(chainCount(c), 3);
    freeChain(c);
}

TEST(VertexChainTest, WeedChainOnEmptyAndOneNodeChains)
{
    weedChain(nullptr, 0.01);
    VertexNode* one = chain_of({{1, 1, 1, 0}});
    one->back = one;
    weedChain(one, 0.01);
    expect_chain(one, {{1, 1, 1, 0}});
    EXPECT_EQ(one->back, nullptr);
    freeChain(one);
}

TEST(VertexChainTest, InterpolateChainZFillsInnerElevations)
{
    VertexNode* c = chain_of({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, 0}});
    interpolateChainZ(c, 100, 130);
    expect_chain(c, {{0, 0, 100, 0}, {10, 0, 110, 0}, {20, 0, 120, 0}, {30, 0, 130, 0}});
    const double stations[] = {0, 10, 20, 30};
    int i = 0;
    for (VertexNode* n = c; n != nullptr; n = n->next) EXPECT_DOUBLE_EQ(n->station, stations[i++]);
    expect_back_links(c);
    freeChain(c);
}

TEST(VertexChainTest, InterpolateChainZKeepsKnownAndExtrapolates)
{
    // Known inner elevations stay; nodes between are interpolated over plan stations.
    VertexNode* c = chain_of({{0, 0, 0, 0}, {3, 4, 0, 0}, {6, 8, 50, 0}, {6, 18, 0, 0}});
    interpolateChainZ(c, 10, 70);
    expect_chain(c, {{0, 0, 10, 0}, {3, 4, 30, 0}, {6, 8, 50, 0}, {6, 18, 70, 0}});
    freeChain(c);

    // zStart 0: the head is extrapolated back from the next two known elevations.
    c = chain_of({{0, 0, 0, 0}, {10, 0, 20, 0}, {20, 0, 30, 0}});
    interpolateChainZ(c, 0, 30);
    EXPECT_DOUBLE_EQ(c->z, 10);
    freeChain(c);

    // zEnd 0: the end is extrapolated forward from the two known elevations before it.
    c = chain_of({{0, 0, 0, 0}, {10, 0, 20, 0}, {20, 0, 0, 0}});
    interpolateChainZ(c, 10, 0);
    expect_chain(c, {{0, 0, 10, 0}, {10, 0, 20, 0}, {20, 0, 30, 0}});
    freeChain(c);

    // Nothing known: every z stays 0.
    c = chain_of({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}});
    interpolateChainZ(c, 0, 0);
    expect_chain(c, {{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}});
    freeChain(c);
}

TEST(VertexChainTest, InterpolateChainZOverZeroLengthSpansIsDefined)
{
    // The inner nodes share their station with the head: no division by a zero span.
    VertexNode* c = chain_of({{5, 5, 0, 0}, {5, 5, 0, 0}, {5, 5, 0, 0}});
    interpolateChainZ(c, 12, 18);
    for (VertexNode* n = c; n != nullptr; n = n->next) EXPECT_TRUE(std::isfinite(n->z));
    EXPECT_DOUBLE_EQ(c->next->z, 12);
    freeChain(c);

    // Extrapolation from two known nodes at the same station.
    c = chain_of({{0, 0, 0, 0}, {10, 0, 20, 0}, {10, 0, 30, 0}, {20, 0, 0, 0}});
    interpolateChainZ(c, 0, 0);
    for (VertexNode* n = c; n != nullptr; n = n->next) EXPECT_TRUE(std::isfinite(n->z)) << n->x;
    EXPECT_DOUBLE_EQ(c->z, 20);
    EXPECT_DOUBLE_EQ(c->next->next->next->z, 30);
    freeChain(c);

    // A coincident pair behind the end, with zEnd 0.
    c = chain_of({{0, 0, 10, 0}, {10, 0, 20, 0}, {10, 0, 0, 0}});
    interpolateChainZ(c, 10, 0);
    EXPECT_TRUE(std::isfinite(c->next->next->z));
    freeChain(c);
}

TEST(VertexChainTest, InterpolateChainZOnEmptyAndOneNodeChains)
{
    interpolateChainZ(nullptr, 1, 2);
    VertexNode* one = chain_of({{3, 3, 0, 0}});
    interpolateChainZ(one, 5, 9);
    EXPECT_DOUBLE_EQ(one->z, 9);  // head and end are the same node: the end's z is written last
    EXPECT_EQ(one->station, 0);
    EXPECT_EQ(one->back, nullptr);
    freeChain(one);
}

TEST(VertexChainTest, InitPlineProps)
{
    PlineProps p;
    std::memset(&p, 0x5a, sizeof p);
    initPlineProps(&p);
    EXPECT_EQ(p.reserved1, -1);
    EXPECT_EQ(p.reserved2, -1);
    EXPECT_EQ(p.kind, 4);
    EXPECT_EQ(p.startWidth, 0.0);
    EXPECT_EQ(p.endWidth, 0.0);
    EXPECT_EQ(p.linetypeScale, 1.0);
    EXPECT_EQ(p.smoothType, 0);
    EXPECT_EQ(p.colour, 256);
    EXPECT_EQ(p.thickness, 0.0);
    EXPECT_EQ(p.flags, 0);
    EXPECT_STREQ(p.linetype, "BYLAYER");
    EXPECT_STREQ(p.layer, "");
    EXPECT_EQ(p.xdata, nullptr);
    initPlineProps(nullptr);
}

TEST(VertexChainTest, PlinePropsLinetypeHoldsAWholeLinetypeName)
{
    PlineProps p;
    initPlineProps(&p);
    EXPECT_EQ(sizeof p.linetype, 80u);
    EXPECT_EQ(sizeof p.layer, 142u);
    const char name[] = "CONTOUR_MAJOR_WITH_A_LONG_DESCRIPTIVE_NAME_FROM_THE_DEFINITION_FILE_79";
    static_assert(sizeof name > 30 && sizeof name <= 80);
    std::snprintf(p.linetype, sizeof p.linetype, "%s", name);
    EXPECT_STREQ(p.linetype, name);
}
