/*
 * Exercises the quadtree's box search and nearest query, the setters that make its boxes, and the
 * chain index built on top of it. Two helpers wrap the raw array calls and return vectors cut to
 * the reported count. Search results are sorted, since their order depends on how the tree was
 * split, while nearest results keep their order because it is under test. A tree answers from what
 * Build was given, and one that was never built must answer with nothing.
 */
#include "geometry/quadtree.h"

#include "chain_builder.h"
#include "common/transcript.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<int> search(const QuadTree& t, double x0, double y0, double x1, double y1, int max = 1000)
{
    std::vector<int> out(static_cast<size_t>(max) + 1);
    // Starting at -1 exposes a Search that never sets the count: the resize below would then ask
    // for an impossible size and throw.
    int count = -1;
    const double q[4] = {x0, y0, x1, y1};
    t.Search(q, out.data(), &count, max);
    out.resize(static_cast<size_t>(count));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> nearest(const QuadTree& t, double x, double y, double maxDist, int k)
{
    // k may be 0, and at least one slot keeps the output pointer valid even then.
    std::vector<int> out(static_cast<size_t>(std::max(k, 1)));
    int count = -1;
    t.Nearest(x, y, maxDist, out.data(), &count, k);
    out.resize(static_cast<size_t>(count));
    return out;
}

TEST(QuadTreeBox, Setters)
{
    QuadTreeBox b;
    // A horizontal segment has no height, so the box is given 2e-6 of it, while xmin stays at the
    // end point.
    b.SetSegment(0, 5, 10, 5, 7);
    EXPECT_NEAR(b.ymax - b.ymin, 2e-6, 1e-15);
    EXPECT_EQ(b.xmin, 0.0);
    EXPECT_EQ(b.payload, 7);
    b.SetPoint(1, 2, 3);
    EXPECT_NEAR(b.xmax - b.xmin, 0.0002, 1e-15);
    EXPECT_NEAR(b.ymax - b.ymin, 0.0002, 1e-15);
    b.SetArc(0, 0, 2, 0, 1.0, 4);  // circle of radius 1 about (1, 0)
    EXPECT_NEAR(b.xmin, 0, 1e-12);
    EXPECT_NEAR(b.ymin, -1, 1e-12);
    EXPECT_NEAR(b.ymax, 1, 1e-12);
    // The ends are too close together to define a circle, so the bulge is ignored.
    b.SetArc(0, 0, 1e-8, 0, 1.0, 4);  // no circle: the ends' box
    EXPECT_LE(b.xmin, 0.0);
    EXPECT_GE(b.xmax, 1e-8);
}

// A grid of unit boxes, many enough to split several times.
std::vector<QuadTreeBox> grid(int n)
{
    std::vector<QuadTreeBox> boxes;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            QuadTreeBox b;
            // Boxes have side 1 with gaps of 1 between them, so a query can touch one box without
            // reaching its neighbour.
            b.xmin = i * 2, b.xmax = i * 2 + 1, b.ymin = j * 2, b.ymax = j * 2 + 1;
            // The payload encodes the cell: in a 20 by 20 grid, box (3, 4) is 3 * 20 + 4 = 64.
            b.payload = i * n + j;
            boxes.push_back(b);
        }
    return boxes;
}

TEST(QuadTreeSearch, ClosedBoundsEverywhere)
{
    const std::vector<QuadTreeBox> boxes = grid(20);
    // The answers must not depend on the leaf size, from 1, which splits the most, to 1000, which
    // exceeds the 400 boxes.
    for (int leaf : {1, 4, 100, 1000}) {
        QuadTree t;
        t.Build(boxes.data(), static_cast<int>(boxes.size()), leaf);
        // A query that only touches box (3, 4) on its right edge, and one touching a corner.
        EXPECT_EQ(search(t, 7, 8.5, 7.5, 8.7), std::vector<int>{3 * 20 + 4}) << leaf;
        EXPECT_EQ(search(t, 19, 19, 19.5, 19.5), std::vector<int>{9 * 20 + 9}) << leaf;
        // Degenerate queries on the split lines of the root (extent 0..39, centre 19.5).
        EXPECT_EQ(search(t, 20, 0, 20, 0), std::vector<int>{10 * 20 + 0}) << leaf;
        // The centre lies in the gap between 19 and 20, so no box contains it.
        EXPECT_TRUE(search(t, 19.5, 19.5, 19.5, 19.5).empty()) << leaf;
        EXPECT_EQ(search(t, -5, -5, 100, 100).size(), 400u) << leaf;
    }
}

TEST(QuadTreeSearch, BoxTouchingTheSplitLineFromEitherSide)
{
    // Two boxes that meet at x = 1 (the root's split) and a query that is the line x = 1.
    QuadTreeBox boxes[3];
    boxes[0].xmin = 0, boxes[0].xmax = 1, boxes[0].ymin = 0, boxes[0].ymax = 1, boxes[0].payload = 0;
    boxes[1].xmin = 1, boxes[1].xmax = 2, boxes[1].ymin = 0, boxes[1].ymax = 1, boxes[1].payload = 1;
    boxes[2].xmin = 1.5, boxes[2].xmax = 2, boxes[2].ymin = 1, boxes[2].ymax = 2, boxes[2].payload = 2;
    QuadTree t;
    t.Build(boxes, 3, 1);
    EXPECT_EQ(search(t, 1, 0.2, 1, 0.3), (std::vector<int>{0, 1}));
    // The line y = 1 runs along the tops of boxes 0 and 1 and ends at the corner (1.5, 1) of box
    // 2, so all three are touched.
    EXPECT_EQ(search(t, 0.5, 1, 1.5, 1), (std::vector<int>{0, 1, 2}));
}

TEST(QuadTreeSearch, IdenticalBoxesBeyondLeafSize)
{
    std::vector<QuadTreeBox> boxes(250);
    for (int i = 0; i < 250; ++i) {
        // Identical boxes fall into the same quadrant at every split, so splitting can never bring
        // them under the leaf size.
        boxes[static_cast<size_t>(i)].xmin = boxes[static_cast<size_t>(i)].xmax = 5;
        boxes[static_cast<size_t>(i)].ymin = boxes[static_cast<size_t>(i)].ymax = 5;
        boxes[static_cast<size_t>(i)].payload = i;
    }
    QuadTree t;
    t.Build(boxes.data(), 250, 10);  // would split for ever without the guard
    EXPECT_EQ(search(t, 5, 5, 5, 5).size(), 250u);
    // All boxes are equally far away, so only the number returned is checked, not which ones.
    EXPECT_EQ(nearest(t, 6, 5, 10, 3).size(), 3u);
}

TEST(QuadTreeSearch, OutOfResultSpace)
{
    const std::vector<QuadTreeBox> boxes = grid(3);
    QuadTree t;
    t.Build(boxes.data(), 9, 2);
    // The transcript accumulates, so earlier output must be cleared before the messages are
    // counted.
    cadhost::clear_transcript();
    // All nine boxes match but there is room for five. The other four each produce one message,
    // which gives the count of 4 below.
    EXPECT_EQ(search(t, -1, -1, 10, 10, 5).size(), 5u);
    const std::string text = cadhost::transcript();
    size_t times = 0;
    // The search resumes one character after each match, not past its end, so that the newline
    // closing one message can also open the next.
    for (size_t at = text.find("\nQuadTree: out of result space\n"); at != std::string::npos;
         at = text.find("\nQuadTree: out of result space\n", at + 1))
        ++times;
    EXPECT_EQ(times, 4u);
    QuadTree empty;
    EXPECT_TRUE(search(empty, 0, 0, 1, 1).empty());
}

TEST(QuadTreeNearest, OrderAndBound)
{
    // Point boxes at distances 5, 1, 4, 2, 3 east of the origin.
    const double dist[] = {5, 1, 4, 2, 3};
    QuadTreeBox boxes[5];
    for (int i = 0; i < 5; ++i) {
        boxes[i].xmin = boxes[i].xmax = dist[i];
        boxes[i].ymin = boxes[i].ymax = 0;
        boxes[i].payload = i;
    }
    QuadTree t;
    t.Build(boxes, 5, 1);
    // Payloads are array positions: distances 1, 2 and 3 belong to entries 1, 3 and 4, returned
    // nearest first.
    EXPECT_EQ(nearest(t, 0, 0, 100, 3), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(nearest(t, 0, 0, 1.5, 3), std::vector<int>{1});
    EXPECT_TRUE(nearest(t, 0, 0, 100, 0).empty());
    // A negative bound admits nothing, not even a box at distance 0.
    EXPECT_TRUE(nearest(t, 0, 0, -1, 3).empty());
    QuadTree empty;
    EXPECT_TRUE(nearest(empty, 0, 0, 100, 3).empty());
}

TEST(QuadTreeNearest, MatchesBruteForceOnRandomPoints)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> coord(0, 1000);
    std::vector<QuadTreeBox> boxes(2000);
    for (int i = 0; i < 2000; ++i) boxes[static_cast<size_t>(i)].SetPoint(coord(rng), coord(rng), i);
    QuadTree t;
    t.Build(boxes.data(), 2000, 16);
    for (int query = 0; query < 200; ++query) {
        // Queries range from -100 to 1100, so some fall outside the area holding the boxes.
        const double x = coord(rng) * 1.2 - 100, y = coord(rng) * 1.2 - 100;
        const int k = 1 + query % 12;
        // Every third query has a bound of 40, which can leave fewer than k results; 1e9 is beyond
        // any distance here.
        const double maxDist = query % 3 == 0 ? 40.0 : 1e9;
        std::vector<std::pair<double, int>> all;
        for (const QuadTreeBox& b : boxes) {
            const double d = boxDistance(b, x, y);
            if (d <= maxDist) all.push_back({d, b.payload});
        }
        // Sorting pairs orders by distance first and by payload on a tie.
        std::sort(all.begin(), all.end());
        std::vector<int> expected;
        for (size_t i = 0; i < all.size() && i < static_cast<size_t>(k); ++i) expected.push_back(all[i].second);
        EXPECT_EQ(nearest(t, x, y, maxDist, k), expected) << "query " << query;
    }
}

TEST(ChainSegmentIndex, BuildAndCrossing)
{
    ChainSegmentIndex empty;
    OwnedChain single(build_chain({{0, 0}}));
    empty.Build(single.get(), 100);
    // One vertex makes no segment, so the index stays empty and has no tree.
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(empty.Tree(), nullptr);

    // a crosses b twice on its second segment and once on its third.
    OwnedChain a(build_chain({{0, 0, 1}, {10, 0, 1}, {10, 10, 11}, {0, 10, 21}}));
    OwnedChain b(build_chain({{12, 2}, {8, 4}, {12, 6}, {5, 12}, {5, 8}}));
    ChainSegmentIndex idx;
    idx.Build(b.get(), 100);
    ASSERT_EQ(idx.Count(), 4);
    // Five vertices make four segments, each identified by its starting vertex. The index returns
    // the chain's own node, so the chain must outlive it.
    EXPECT_EQ(idx.Segment(2), b->next->next);
    double out[3];
    ASSERT_EQ(findChainCrossing(a.get(), b.get(), out, &idx, 0), 1);
    EXPECT_NEAR(out[0], 10, 1e-12);
    EXPECT_NEAR(out[1], 3, 1e-12);  // the crossing nearer the segment's start
    EXPECT_NEAR(out[2], 4, 1e-9);   // z from a at that point
    // Without an index the function must still find a crossing.
    ASSERT_EQ(findChainCrossing(a.get(), b.get(), out, nullptr, 0), 1);
    OwnedChain apart(build_chain({{50, 50}, {60, 60}}));
    EXPECT_EQ(findChainCrossing(a.get(), apart.get(), out, nullptr, 0), 0);
}

}  // namespace
