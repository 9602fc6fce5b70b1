/*
 * Exercises the k-d tree that indexes points: single inserts, searches within a tolerance,
 * removal, re-indexing and the bulk intake. Handles start at 1 and follow the order of arrival,
 * and 0 means that nothing was found, so the tests can predict results from loop counters. A point
 * that gets a new handle belongs to the tree; one matched to an older point stays with the caller,
 * which must delete it. The bulk tests check against a reference: a second TIN fed one point at a
 * time, a plainly built tree of median splits, or a second intake in which every element could be
 * made.
 */
#include "tin_support.h"

#include "tin/mt_kdtree.h"
#include "tin/tin_diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// With twoD set, coincidence and distance look at x and y only, so two points that differ just in
// z are one point to this tree. The root stays a single leaf up to 40 distinct points, which is
// why many tests insert 41 or more.
struct Tree2d : MtKdTree {
    Tree2d() : MtKdTree(3, 40) { twoD = 1; }
};

// Takes ownership of the heap record it is handed, so a test can read the records after the call
// and they are freed with the sink.
struct RecordingSink : MtDiagnosticSink {
    void AddRecord(MtDiagnosticRecord* record) override { records.emplace_back(record); }
    std::vector<std::unique_ptr<MtDiagnosticRecord>> records;
};

}  // namespace

TEST(MtKdTree, VerticalPairIsOnePointAndReported)
{
    CapturedOutput out;
    Tree2d tree;
    int first = tree.Insert(new MtPoint(10, 20, 5));
    // Kept in a variable because the tree refuses it: the insert returns the first point's handle,
    // the count stays 1, and the test has to free the object itself. The reported length is the
    // height difference, 7 - 5 = 2.
    auto* second = new MtPoint(10, 20, 7);
    EXPECT_EQ(tree.Insert(second), first);
    EXPECT_EQ(out.text(), "Found and eliminated a vertical edge of length 2.000000 at (10.00000,20.00000)\n");
    EXPECT_EQ(tree.count, 1);
    delete second;
}

TEST(MtKdTree, SmallVerticalDifferencesAndSuppressedSearchesPrintNothing)
{
    CapturedOutput out;
    Tree2d tree;
    int first = tree.Insert(new MtPoint(10, 20, 5));
    // The height difference of 0.00005 is too small to be reported, although the last argument 0
    // leaves reporting on. The second search has a difference of 4, which would be reported, and
    // passes 1 to silence it.
    MtPoint close(10, 20, 5.00005);
    EXPECT_EQ(tree.FindWithin(&close, 1e-6, nullptr, 0), first);
    MtPoint far(10, 20, 9);
    EXPECT_EQ(tree.FindWithin(&far, 1e-6, nullptr, 1), first);
    EXPECT_EQ(out.text(), "");
    // Suppression lasts for one call only. If the flag stayed set, later searches would lose their
    // vertical edge reports.
    EXPECT_EQ(tree.suppressVertical, 0);
}

TEST(MtKdTree, VerticalEdgeGoesToTheSinkInsteadOfTheCommandLine)
{
    CapturedOutput out;
    // Declared before the tree so that it outlives it, since the tree holds a plain pointer to the
    // sink.
    RecordingSink sink;
    Tree2d tree;
    tree.diagnostics = &sink;
    tree.Insert(new MtPoint(1, 2, 0));
    MtPoint upper(1, 2, 3);
    tree.FindWithin(&upper, 1e-6, nullptr, 0);
    EXPECT_EQ(out.text(), "");
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0]->type, "vert_edge");
    ASSERT_EQ(sink.records[0]->values.size(), 3u);
    EXPECT_EQ(sink.records[0]->values[0].first, "point1[0]");
    EXPECT_DOUBLE_EQ(sink.records[0]->values[2].second, 3.0);
}

TEST(MtKdTree, CoincidenceWithinTheTolerance)
{
    struct Case {
        double dx;
        bool same;
    };
    for (Case c : {Case{1e-7, true}, Case{9e-7, true}, Case{2e-6, false}}) {
        Tree2d tree;
        int first = tree.Insert(new MtPoint(100, 100, 0));
        auto* other = new MtPoint(100 + c.dx, 100, 0);
        int h = tree.Insert(other);
        EXPECT_EQ(h == first, c.same) << c.dx;
        // Only a refused point is deleted here. At 2e-6 the point got its own handle and belongs
        // to the tree, so deleting it would leave a dangling entry.
        if (h == first) delete other;
    }
}

TEST(MtKdTree, FortyFirstPointSplitsAtTheMeanOfTheWidestAxis)
{
    Tree2d tree;
    // x spreads over 40 and y over only 0.5, so x has to be chosen as the axis once the 41st point
    // overfills the leaf.
    for (int i = 0; i < 40; ++i) tree.Insert(new MtPoint(i, 0.5 * (i % 2), 0));
    EXPECT_TRUE(tree.root->leaf);
    tree.Insert(new MtPoint(40, 0, 0));
    ASSERT_FALSE(tree.root->leaf);
    EXPECT_EQ(tree.root->axis, 0);
    EXPECT_DOUBLE_EQ(tree.root->split, 20.0);  // mean of 0..40
}

TEST(MtKdTree, PointsAcrossASplitAreNotMatched)
{
    Tree2d tree;
    for (int i = 0; i < 41; ++i) tree.Insert(new MtPoint(i, 0, 0));
    double split = tree.root->split;
    // The split is 20, the mean of 0 to 40, and the left side reaches up to 1e-6 above it. So
    // 20.0000009 goes left and 20.0000011 goes right: 2e-7 apart, well within the tolerance, yet
    // stored as two points.
    int below = tree.Insert(new MtPoint(split + 0.9e-6, 5, 0));
    auto* above = new MtPoint(split + 1.1e-6, 5, 0);
    EXPECT_NE(tree.Insert(above), below);  // only the searched leaf is examined
}

TEST(MtKdTree, BucketSizeGrowsWithTheCube)
{
    Tree2d tree;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> coord(0, 1e5);
    while (tree.count < 64000) tree.Insert(new MtPoint(coord(rng), coord(rng), 0));
    // 40 cubed is 64000, and at exactly that count the size has not changed yet. The two extra
    // points lie outside the random range, so neither can match a stored point and both raise the
    // count.
    EXPECT_EQ(tree.bucketSize, 40);
    tree.Insert(new MtPoint(-1, -1, 0));
    tree.Insert(new MtPoint(-2, -2, 0));
    EXPECT_EQ(tree.bucketSize, 48);
}

TEST(MtKdTree, TenThousandIdenticalPointsStayInOneLeaf)
{
    Tree2d tree;
    MtKdTree::Node* leaf = nullptr;
    for (int i = 0; i < 10000; ++i) {
        auto* p = new MtPoint(5, 5, 1);
        // The search is used here only for the leaf it reports; its result is ignored.
        // InsertAtNode then stores the point without matching it, which is how coincident points
        // get into the tree at all. Having no spread on any axis, they cannot be divided, and the
        // leaf grows far past 40.
        tree.FindWithin(p, 1e-6, &leaf, 1);
        tree.InsertAtNode(p, 1e-6, leaf);
    }
    EXPECT_EQ(tree.count, 10000);
    EXPECT_TRUE(tree.root->leaf);
    EXPECT_EQ(tree.root->bucketCount, 10000);
    MtPoint probe(5, 5, 1);
    EXPECT_NE(tree.FindWithin(&probe, 1e-6, nullptr, 1), 0);
    // Re-indexing keeps one of them in the tree and all of them in the list.
    tree.Rebuild(1e-6, 0);
    EXPECT_EQ(tree.Count(), 10000);
    EXPECT_NE(tree.FindWithin(&probe, 1e-6, nullptr, 1), 0);
}

TEST(MtKdTree, PointsCoincidentOnTheSplitAxisDoNotRecurse)
{
    Tree2d tree;
    MtKdTree::Node* leaf = nullptr;
    for (int i = 0; i < 5000; ++i) {
        // The spread in y is 1e-9, not zero, so a test for zero width alone would not stop the
        // splitting. Any split between the two values sends both to the left, because both lie
        // below the split plus 1e-6.
        auto* p = new MtPoint(7, 7 + (i % 2) * 1e-9, 0);  // within 1e-6 on every axis
        tree.FindWithin(p, 1e-6, &leaf, 1);
        tree.InsertAtNode(p, 1e-6, leaf);
    }
    EXPECT_EQ(tree.count, 5000);
    EXPECT_LE(tree.Depth(), 2);
    // A distant point gives the overfull leaf a real spread, and it must still be stored and found
    // under the next handle.
    tree.Insert(new MtPoint(100, 100, 0));
    MtPoint probe(100, 100, 0);
    EXPECT_EQ(tree.FindWithin(&probe, 1e-6, nullptr, 1), 5001);
}

// Each new x is the largest so far, so it lands in the rightmost leaf. Splitting alone would then
// add a level for about every 20 points, several hundred for 10000, so the depth limit of 24 holds
// only if the tree is rebalanced on the way.
TEST(MtKdTree, PointsSortedByXAreAllFound)
{
    Tree2d tree;
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> y(0, 1000);
    std::vector<std::unique_ptr<MtPoint>> probes;
    for (int i = 0; i < 10000; ++i) {
        double px = i * 0.1, py = y(rng);
        ASSERT_EQ(tree.Insert(new MtPoint(px, py, 0)), i + 1);
        probes.push_back(std::make_unique<MtPoint>(px, py, 0));
    }
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(tree.FindWithin(probes[i].get(), 1e-6, nullptr, 1), i + 1) << i;
    // Points in order must not make a chain of nodes: about log2(10000 / 40) levels.
    EXPECT_LE(tree.Depth(), 24);
    MtListLongEx order(3);
    tree.CollectOrder(tree.root, &order);
    EXPECT_EQ(order.count, 10000);
    EXPECT_EQ(order.Count(), 10000);
}

TEST(MtKdTree, DeferredRebuildReindexesOnTheNextSearch)
{
    Tree2d tree;
    for (int i = 0; i < 100; ++i) tree.Insert(new MtPoint(i, i, 0));
    // Writing the coordinates directly leaves the tree's splits out of date, so a rebuild has to
    // follow before positions are searched again.
    for (int h = 1; h <= tree.count; ++h) static_cast<MtPoint*>(tree.Get(h))->x += 1000;
    tree.Rebuild(1e-6, 1);
    EXPECT_EQ(tree.rebuildPending, 1);
    // Access by handle needs no index and works while the rebuild is pending. The search below
    // triggers it, and handles survive: the point from i = 50 is still 51.
    for (int h = 1; h <= tree.count; ++h) EXPECT_NE(tree.Get(h), nullptr);
    MtPoint moved(1050, 50, 0);
    EXPECT_EQ(tree.FindWithin(&moved, 1e-6, nullptr, 1), 51);
    EXPECT_EQ(tree.rebuildPending, 0);
}

TEST(MtKdTree, RemoveClearsTheBucketEvenForAMovedPoint)
{
    Tree2d tree;
    for (int i = 0; i < 100; ++i) tree.Insert(new MtPoint(i, 0, 0));
    // With 100 points the tree has several leaves, and descending by x 5000 leads to a different
    // one from the leaf that holds the entry. Remove must clear the right bucket all the same, or
    // a search near x 30 would reach a removed point.
    static_cast<MtPoint*>(tree.Get(31))->x = 5000;  // the point at x 30, moved without a rebuild
    tree.Remove(31, 0);
    EXPECT_EQ(tree.Get(31), nullptr);
    MtPoint probe(29, 0, 0);
    EXPECT_EQ(tree.FindWithin(&probe, 1e-6, nullptr, 1), 30);
    MtPoint old(30, 0, 0);
    EXPECT_EQ(tree.FindWithin(&old, 1e-6, nullptr, 1), 0);  // no stale entry is read
}

TEST(MtKdTree, Distances)
{
    Tree2d tree;
    tree.Insert(new MtPoint(0, 0, 0));
    tree.Insert(new MtPoint(3, 4, 100));
    EXPECT_DOUBLE_EQ(tree.DistanceSquared(1, 2), 25.0);  // plan only
    // Handle 0 and a null object do not fail but give the fixed value 98765432.1, so a caller
    // comparing distances has to expect it.
    EXPECT_DOUBLE_EQ(tree.DistanceSquared(0, 2), 98765432.1);
    EXPECT_DOUBLE_EQ(tree.DistanceSquaredWithin(static_cast<MtTopoObject*>(tree.Get(1)), nullptr, 1.0), 98765432.1);
}

// Positions with exact and near duplicates of earlier random ones (inside and outside the
// tolerance, within a quarter of it, and vertical pairs reported or too small to report), for
// the bulk intake. Each group spreads less than the tolerance, so that no split of either tree
// runs through it (only the leaf of a point is searched).
static std::vector<double> mixedPositions(int n, unsigned seed, bool onGrid = false)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(0, 1000);
    std::uniform_int_distribution<int> kind(0, 9);
    std::vector<double> xyz;
    std::vector<int> originals;
    // Indexed by the kind drawn below. The last row is about 5.7e-7 away in plan, inside the
    // tolerance, and 1 lower, so it counts as a vertical pair even though x and y differ slightly.
    const double offsets[][3] = {{0, 0, 0}, {3e-7, 0, 0}, {0, 6e-7, 0.00005}, {2e-6, 0, 0}, {0, 0, 2.5}, {4e-7, 4e-7, -1}};
    for (int i = 0; i < n; ++i) {
        const int k = kind(rng);
        if (!originals.empty() && k < 6) {
            std::uniform_int_distribution<int> earlier(0, static_cast<int>(originals.size()) - 1);
            // Duplicates are taken from originals only, never from other duplicates, so the
            // offsets cannot add up along a chain. Kinds 0 to 5 make a duplicate and 6 to 9 a new
            // original, as does the very first position.
            const int j = originals[std::size_t(earlier(rng))];
            for (int a = 0; a < 3; ++a) xyz.push_back(xyz[3 * std::size_t(j) + std::size_t(a)] + offsets[k][a]);
        } else {
            // On a grid many positions share an x, and the duplicates sit among them.
            const double k = double(originals.size());
            originals.push_back(i);
            // Rows of 90: original number 95 gets x 5 and y 1.
            if (onGrid)
                xyz.insert(xyz.end(), {std::fmod(k, 90.0), std::floor(k / 90.0), coord(rng) / 10});
            else
                xyz.insert(xyz.end(), {coord(rng), coord(rng), coord(rng) / 10});
        }
    }
    return xyz;
}

TEST(MtKdTree, BulkIntakeAnswersAsOneByOne)
{
    struct Case {
        const char* name;
        int before;  // points added one by one first
        int bulk;
        bool onGrid = false;
    };
    // 39 positions fit into the root leaf, so the first case never splits. The last two cases
    // start from a tree that already holds points.
    for (Case c : {Case{"one leaf", 0, 39}, Case{"fresh", 0, 6000}, Case{"fresh on a grid", 0, 9000, true},
                   Case{"onto stored points", 1500, 6000}, Case{"small batch on a large TIN", 6000, 100}}) {
        const std::vector<double> xyz = mixedPositions(c.before + c.bulk, 5, c.onGrid);
        MtTIN single, bulk;
        std::vector<int> expected(std::size_t(c.before + c.bulk)), got(expected.size());
        std::string expectedText, gotText;
        {
            CapturedOutput out;
            for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = single.AddPointXYZ(&xyz[3 * i]);
            expectedText = out.text();
        }
        {
            CapturedOutput out;
            for (int i = 0; i < c.before; ++i) got[std::size_t(i)] = bulk.AddPointXYZ(&xyz[3 * std::size_t(i)]);
            bulk.AddPointsXYZ(&xyz[3 * std::size_t(c.before)], c.bulk, &got[std::size_t(c.before)]);
            gotText = out.text();
        }
        EXPECT_EQ(got, expected) << c.name;
        // The whole text is compared, so the bulk intake must report the same vertical edges in
        // the same order as single inserts do.
        EXPECT_EQ(gotText, expectedText) << c.name;
        // Makes sure there was something to report; two empty texts would also be equal.
        EXPECT_NE(expectedText.find("vertical edge"), std::string::npos) << c.name;
        ASSERT_EQ(bulk.points->count, single.points->count) << c.name;
        for (int h = 1; h <= bulk.points->count; ++h) {
            MtPoint *a = bulk.Point(h), *b = single.Point(h);
            ASSERT_TRUE(a != nullptr && b != nullptr);
            EXPECT_EQ(a->id, h);
            EXPECT_TRUE(a->x == b->x && a->y == b->y && a->z == b->z) << c.name << " " << h;
            const double at[3] = {a->x, a->y, a->z};
            EXPECT_EQ(bulk.FindPoint(at), h) << c.name;  // indexed, and found in its leaf
        }
        // The tree takes further points one by one as before.
        const double more[3] = {-5, -5, 0};
        // Positions are never negative, so this one is new to both TINs. The next line repeats the
        // first position, which must match its old handle again.
        EXPECT_EQ(bulk.AddPointXYZ(more), single.AddPointXYZ(more)) << c.name;
        EXPECT_EQ(bulk.AddPointXYZ(&xyz[0]), expected[0]) << c.name;
        expectSoundStructure(bulk);
    }
}

TEST(MtKdTree, BulkIntakeOfOnePositionManyTimesAndOfPositionsOnALine)
{
    // Coincident on every axis: one point; on one x: the tree splits on y.
    for (bool line : {false, true}) {
        std::vector<double> xyz;
        for (int i = 0; i < 5000; ++i) xyz.insert(xyz.end(), {7.0, line ? i * 0.5 : 7.0, 1.0});
        MtTIN tin;
        std::vector<int> handles(5000);
        tin.AddPointsXYZ(xyz.data(), 5000, handles.data());
        EXPECT_EQ(tin.points->count, line ? 5000 : 1);
        for (int i = 0; i < 5000; ++i) ASSERT_EQ(handles[std::size_t(i)], line ? i + 1 : 1);
        // 5000 points in leaves of 40 need at least 125 leaves, or about 7 levels, so 14 leaves
        // some room. A lone root leaf has depth 1.
        EXPECT_LE(tin.points->Depth(), line ? 14 : 1);
    }
}

namespace {

// The balanced split rule stated plainly (full sorts, no partition tricks): the widest plan
// axis above bucket entries, the median's value as the split, the left side below it plus 1e-6
// (2e-6 lower when that side holds all); leaves list their entries in arrival order.
struct ExpectedNode {
    bool leaf = true;
    int axis = 0;
    double split = 0;
    std::vector<int> entries;  // arrival indices, leaves only
    std::unique_ptr<ExpectedNode> left, right;
};

std::unique_ptr<ExpectedNode> expectedTree(const std::vector<double>& xyz, std::vector<int> ids, int bucket)
{
    auto node = std::make_unique<ExpectedNode>();
    auto at = [&xyz](int i, int axis) { return xyz[3 * std::size_t(i) + std::size_t(axis)]; };
    int axis = -1;
    if (static_cast<int>(ids.size()) > bucket) {
        // Starting from 0 with a strict comparison leaves the axis at -1 when no axis has any
        // spread, which makes a leaf. On equal spreads x wins.
        double widest = 0;
        for (int a = 0; a < 2; ++a) {
            auto [lo, hi] = std::minmax_element(ids.begin(), ids.end(), [&](int p, int q) { return at(p, a) < at(q, a); });
            if (at(*hi, a) - at(*lo, a) > widest) widest = at(*hi, a) - at(*lo, a), axis = a;
        }
    }
    std::vector<int> left, right;
    if (axis >= 0) {
        std::vector<double> values;
        for (int i : ids) values.push_back(at(i, axis));
        std::sort(values.begin(), values.end());
        // The upper median: of 41 values it takes the 21st. It is always one of the input
        // coordinates.
        double split = values[values.size() / 2];
        auto divide = [&] {
            left.clear(), right.clear();
            for (int i : ids) (at(i, axis) - split < 1e-6 ? left : right).push_back(i);
        };
        divide();
        // Example: 3200 points on x 0 and 4800 on 1 or 1.0000005 have the median 1, and everything
        // lies below 1.000001. Moved to 0.999998, the split leaves the zeros on the left and sends
        // the rest right. If all values lie within the tolerance, the left side ends up empty
        // instead and the node stays a leaf.
        if (right.empty()) split -= 2e-6, divide();
        node->axis = axis;
        node->split = split;
    }
    if (axis < 0 || left.empty() || right.empty()) {
        std::sort(ids.begin(), ids.end());
        node->entries = std::move(ids);
        return node;
    }
    node->leaf = false;
    node->left = expectedTree(xyz, std::move(left), bucket);
    node->right = expectedTree(xyz, std::move(right), bucket);
    return node;
}

// Returns void because ASSERT requires it, so the leaf count comes back through the pointer. A
// failed ASSERT leaves only the current call; the callers go on with the other branches.
void expectSameTree(const MtKdTree::Node* got, const ExpectedNode* want, const std::vector<int>& handles,
                    int* leaves)
{
    ASSERT_EQ(got->leaf, want->leaf);
    if (!want->leaf) {
        EXPECT_EQ(got->axis, want->axis);
        // Exact equality is right here: both sides take the split from the same input coordinate,
        // lowered by the same 2e-6 where needed, with no averaging.
        EXPECT_EQ(got->split, want->split);
        expectSameTree(got->left, want->left.get(), handles, leaves);
        expectSameTree(got->right, want->right.get(), handles, leaves);
        return;
    }
    ++*leaves;
    ASSERT_EQ(got->bucketCount, static_cast<int>(want->entries.size()));
    // The reference lists arrival indices and the tree holds points with handles, so the handles
    // returned by the intake translate between them. Order within the bucket counts too.
    for (int i = 0; i < got->bucketCount; ++i)
        ASSERT_EQ(got->bucket[std::size_t(i)]->id, handles[std::size_t(want->entries[std::size_t(i)])]) << i;
}

}  // namespace

TEST(MtKdTree, FreshBulkIntakeFollowsTheMedianSplitRule)
{
    // Distinct positions, a grid with many equal coordinates, and a column on one x.
    struct Case {
        const char* name;
        std::vector<double> xyz;
    };
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(0, 1000);
    Case cases[7] = {{"random", {}},    {"grid", {}},   {"column", {}},         {"near ties", {}},
                     {"two columns", {}}, {"skewed", {}}, {"far from the origin", {}}};
    for (int i = 0; i < 20000; ++i) cases[0].xyz.insert(cases[0].xyz.end(), {u(rng), u(rng), u(rng) / 10});
    for (int i = 0; i < 150 * 130; ++i) cases[1].xyz.insert(cases[1].xyz.end(), {double(i % 150), double(i / 150), 0.0});
    // 7919 shares no factor with 6000, so the remainders run through 0 to 5999 once each: distinct
    // y values in shuffled order.
    for (int i = 0; i < 6000; ++i) cases[2].xyz.insert(cases[2].xyz.end(), {5.0, (i * 7919 % 6000) * 0.25, 1.0});
    // Coordinates a little above a repeated value, on either side of the 1e-6 rule.
    const double nudge[4] = {0, 3e-7, 9e-7, 1.5e-6};
    for (int i = 0; i < 12000; ++i)
        cases[3].xyz.insert(cases[3].xyz.end(), {std::floor(u(rng) / 20) + nudge[i % 4], u(rng) / 4, 0.0});
    // Most on x = 1 (some 5e-7 above): the median's side holds all and the split moves below it.
    for (int i = 0; i < 8000; ++i)
        cases[4].xyz.insert(cases[4].xyz.end(), {i % 5 < 2 ? 0.0 : 1.0 + (i % 3 == 0 ? 5e-7 : 0.0), i * 1e-4, 0.0});
    // Values crowded towards one end (few equal-width buckets hold most of them) and large
    // coordinates with small differences.
    for (int i = 0; i < 20000; ++i) cases[5].xyz.insert(cases[5].xyz.end(), {std::exp(u(rng) / 40), u(rng) / 4, 0.0});
    for (int i = 0; i < 20000; ++i)
        cases[6].xyz.insert(cases[6].xyz.end(), {6.5e6 + u(rng) / 100, -2.25e6 + u(rng) / 300, 0.0});
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.xyz.size() / 3);
        MtTIN tin;
        std::vector<int> handles(static_cast<std::size_t>(n));
        tin.AddPointsXYZ(c.xyz.data(), n, handles.data());
        // The reference knows nothing of coincidence. Had any positions been merged, the two trees
        // would hold different entries and the comparison would mean nothing.
        ASSERT_EQ(tin.points->count, n) << c.name;
        std::vector<int> ids(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) ids[std::size_t(i)] = i;
        auto want = expectedTree(c.xyz, ids, tin.points->bucketSize);
        int leaves = 0;
        expectSameTree(tin.points->root, want.get(), handles, &leaves);
        EXPECT_GT(leaves, n / tin.points->bucketSize) << c.name;
        expectSoundStructure(tin);
    }
}

TEST(MtKdTree, FreshBulkIntakeWithoutSomeElements)
{
    // Positions whose element cannot be made (marked by elevation 13) get handle 0, and so do
    // those coinciding with them; the handles of the others close up in the order of arrival.
    std::vector<double> xyz = mixedPositions(6000, 11);
    // i steps by 3 through the coordinates, so a multiple of 21 marks every seventh position.
    for (std::size_t i = 0; i < xyz.size(); i += 3)
        if (i % 21 == 0) xyz[i + 2] = 13.0;
    const int n = static_cast<int>(xyz.size() / 3);
    auto made = [](const double at[3]) -> MtTopoObject* { return new MtPoint(at[0], at[1], at[2]); };
    auto failing = [](const double at[3]) -> MtTopoObject* {
        return at[2] == 13.0 ? nullptr : new MtPoint(at[0], at[1], at[2]);
    };
    Tree2d all, some;
    const std::size_t count = xyz.size() / 3;
    std::vector<int> allHandles(count), someHandles(count);
    {
        CapturedOutput quiet;
        all.InsertBulk(xyz.data(), n, 1e-6, allHandles.data(), made);
        some.InsertBulk(xyz.data(), n, 1e-6, someHandles.data(), failing);
    }
    // The handle of every kept position once all are made, renumbered without the failed ones.
    std::vector<int> renumbered(std::size_t(all.count) + 1, 0);
    int next = 0;
    for (int h = 1; h <= all.count; ++h)
        if (static_cast<MtPoint*>(all.Get(h))->z != 13.0) renumbered[std::size_t(h)] = ++next;
    // Some elements must be kept and some must fail, or the renumbering would not be tested.
    ASSERT_GT(next, 0);
    ASSERT_LT(next, all.count);
    EXPECT_EQ(some.count, next);
    for (int i = 0; i < n; ++i) ASSERT_EQ(someHandles[std::size_t(i)], renumbered[std::size_t(allHandles[std::size_t(i)])]) << i;
    int indexed = 0;
    for (int h = 1; h <= some.count; ++h) {
        auto* p = static_cast<MtPoint*>(some.Get(h));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->id, h);
        MtPoint probe(p->x, p->y, p->z);
        EXPECT_EQ(some.FindWithin(&probe, 1e-6, nullptr, 1), h);
        ++indexed;
    }
    // The size at the root must equal the number of live points, so no failed element is still
    // counted.
    EXPECT_EQ(some.root->size, indexed);
}

TEST(MtKdTree, LeavesOfABulkIntakeKeepGrowingOneByOne)
{
    // After a bulk intake (fresh in plan, and in 3-D), removals leave holes that later points
    // fill, full leaves grow and split; every live point is found at its position, no removed one.
    for (bool plan : {true, false}) {
        MtKdTree tree(3, 40);
        tree.twoD = plan ? 1 : 0;
        std::mt19937 rng(plan ? 3 : 4);
        std::uniform_int_distribution<int> cell(0, 999999);
        auto position = [&] {
            // The elevation depends on the cell alone, so points sharing x and y share z as well,
            // and matching in plan and in 3-D gives the same answer. Cell 2003 becomes (1.5, 1,
            // 0.25).
            const int c = cell(rng);
            return std::vector<double>{(c % 1000) * 0.5, (c / 1000) * 0.5, (c % 7) * 0.25};
        };
        std::vector<double> xyz;
        for (int i = 0; i < 8000; ++i) {
            const std::vector<double> p = position();
            xyz.insert(xyz.end(), p.begin(), p.end());
        }
        std::vector<int> handles(8000);
        tree.InsertBulk(xyz.data(), 8000, 1e-6, handles.data(),
                        [](const double at[3]) -> MtTopoObject* { return new MtPoint(at[0], at[1], at[2]); });
        std::vector<bool> removed(std::size_t(tree.count) + 1, false);
        for (int h = 1; h <= tree.count; h += 3) {
            tree.Remove(h, 0);
            removed[std::size_t(h)] = true;
        }
        for (int i = 0; i < 6000; ++i) {
            const std::vector<double> p = position();
            auto* point = new MtPoint(p[0], p[1], p[2]);
            const int h = tree.InsertWithin(point, 1e-6);
            // A point refused for an older one returns a handle below the count. One that matches
            // the newest point returns the count itself, so the stored pointer has to be compared
            // as well before deleting.
            if (h != tree.count || tree.Get(h) != point) delete point;
            if (static_cast<std::size_t>(tree.count) + 1 > removed.size()) removed.resize(std::size_t(tree.count) + 1, false);
        }
        for (int h = 1; h <= tree.count; ++h) {
            auto* p = static_cast<MtPoint*>(tree.Get(h));
            // Removed handles stay empty for good: a later point at the same place gets a new
            // handle at the end of the list, even if it fills a hole in a bucket.
            if (removed[std::size_t(h)]) {
                ASSERT_EQ(p, nullptr);
                continue;
            }
            ASSERT_NE(p, nullptr) << h;
            // Stored x values are multiples of 0.5, so 0.25 to the side there is never a point.
            MtPoint probe(p->x, p->y, p->z), beside(p->x + 0.25, p->y, p->z);
            ASSERT_EQ(tree.FindWithin(&probe, 1e-6, nullptr, 1), h) << plan << " " << h;
            ASSERT_EQ(tree.FindWithin(&beside, 1e-6, nullptr, 1), 0) << plan << " " << h;
        }
    }
}

TEST(MtKdTree, MemoryUsageCountsNodesAndBucketCapacity)
{
    Tree2d tree;
    // The list's own share is taken separately, and again after each insert, because the list may
    // grow too.
    const int list = tree.MtList::MemoryUsage();
    EXPECT_EQ(tree.MemoryUsage(), list + 40);  // a root leaf without a bucket
    tree.Insert(new MtPoint(1, 2, 3));
    // One point already costs a full bucket of 40 entries: capacity is counted, not use.
    EXPECT_EQ(tree.MemoryUsage(), tree.MtList::MemoryUsage() + 40 + 4 * 40);
    for (int i = 0; i < 40; ++i) tree.Insert(new MtPoint(i, 10, 0));  // the 41st splits the root
    // The split leaves one inner node and two leaves. Only the leaves have buckets, hence three
    // nodes but two buckets.
    EXPECT_EQ(tree.MemoryUsage(), tree.MtList::MemoryUsage() + 3 * 40 + 2 * 4 * 40);
}
