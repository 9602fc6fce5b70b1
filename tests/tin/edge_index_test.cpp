#include "tin/mt_edge_index.h"
#include "tin_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Every edge found from both ends, and no edge reported between two points its lists do not join.
void expectEdgesFoundByEnds(MtTIN& tin)
{
    for (int e = 1; e <= tin.edges->count; ++e)
        if (MtUniEdge* edge = tin.Edge(e)) {
            EXPECT_EQ(tin.FindEdge(edge->p1, edge->p2), e);
            EXPECT_EQ(tin.FindEdge(edge->p2, edge->p1), e);
        }
    for (int a = 1; a <= tin.points->count; ++a)
        for (int b = a + 1; b <= tin.points->count; ++b) {
            int e = tin.FindEdge(a, b);
            if (e == 0) continue;
            MtUniEdge* edge = tin.Edge(e);
            ASSERT_NE(edge, nullptr);
            EXPECT_TRUE(edge->HasEnd(a) && edge->HasEnd(b));
        }
}

}  // namespace

TEST(MtEdgeIndex, FindsWhatIsLeftAfterRemovalsInCrowdedRuns)
{
    MtEdgeIndex index;
    std::vector<std::pair<int, int>> pairs;
    for (int a = 1; a <= 60; ++a)
        for (int b = a + 1; b <= 60; ++b) pairs.push_back({a, b});
    for (size_t i = 0; i < pairs.size(); ++i) EXPECT_TRUE(index.Add(pairs[i].second, pairs[i].first, int(i) + 1));
    EXPECT_FALSE(index.Add(1, 2, 99999));
    for (size_t i = 0; i < pairs.size(); i += 3) index.Remove(pairs[i].first, pairs[i].second, int(i) + 1);
    index.Remove(pairs[1].first, pairs[1].second, 12345);  // another edge's pair: kept
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(index.Find(pairs[i].first, pairs[i].second), i % 3 == 0 ? 0 : int(i) + 1);
    EXPECT_TRUE(index.Add(pairs[0].first, pairs[0].second, 7));
    EXPECT_EQ(index.Find(pairs[0].second, pairs[0].first), 7);
    EXPECT_EQ(index.Find(0, 5), 0);
}

// Edge lists keep their length when edges go: joining every grid node to every other one for a
// moment leaves all lists long, so that lookups between nodes go through the pair index, which
// the swaps of later insertions and the deletions must keep up to date.
TEST(MtTIN, PairIndexFollowsSwapsAndDeletions)
{
    MtTIN tin;
    tin.quiet = 1;
    buildJitteredGrid(tin, 8, 8, 10.0, 0.2, 5);
    int nodes = tin.points->count;
    std::vector<int> passing;
    for (int a = 1; a <= nodes; ++a)
        for (int b = a + 1; b <= nodes; ++b)
            if (tin.FindEdge(a, b) == 0) passing.push_back(tin.AddEdge(a, b, 0.0));
    for (int e : passing) tin.DeleteEdge(e);
    for (int h = 1; h <= nodes; ++h) ASSERT_GT(tin.Point(h)->edges.count, 48);
    expectSoundStructure(tin);
    expectEdgesFoundByEnds(tin);

    for (int i = 0; i < 40; ++i) {
        const double at[3] = {5.0 + std::fmod(i * 17.3, 70.0), 5.0 + std::fmod(i * 29.1, 70.0), 0.5};
        int h = tin.AddPointXYZ(at);
        EXPECT_EQ(tin.InsertPointInTriangle(h, 0, 0), 1);
    }
    expectSoundStructure(tin);
    expectEdgesFoundByEnds(tin);

    for (int h = 3; h <= nodes; h += 7) tin.DeletePoint(h);
    expectEdgesFoundByEnds(tin);
}
