/*
 * Runs the whole triangulation: points and breaklines go into an MtTIN, Triangulate builds the
 * surface inside a temporary frame, and the result is compared with facts that do not depend on
 * the algorithm. These are the triangle count from Euler's formula, the Delaunay condition, the
 * area of the convex hull and the presence of breakline edges. Other cases cover input that cannot
 * be triangulated, cancelling, messages, and the frame being kept or removed. Random input uses
 * fixed seeds, so a failure can be repeated.
 */
#include "tin_support.h"

#include "tin/tin_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Each outline chain is closed and repeats its first vertex, hence the 1 taken off: a square has a
// chain of 5 and counts as 4. Points lying on a straight part of the border count too if the
// outline has a vertex there.
int hullVertices(MtTIN& tin)
{
    int n = 0;
    for (BoundaryPolygon* p = tin.outline; p != nullptr; p = p->next) n += chainCount(p->chain) - 1;
    return n;
}

// The default offsets give coordinates in the hundred thousands and millions, where differences
// between neighbouring points keep fewer digits than they do near the origin. Tests that need
// round coordinates for their breaklines pass 0, 0.
void addRandomPoints(MtTIN& tin, int n, unsigned seed, double x0 = 5e5, double y0 = 4e6)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1000);
    for (int i = 0; i < n; ++i) {
        const double p[3] = {x0 + u(rng), y0 + u(rng), u(rng) / 20};
        tin.AddPointXYZ(p);
    }
}

// The triangulation of n points with h on the hull has 2n - 2 - h triangles.
void expectCompleteTriangulation(MtTIN& tin)
{
    expectSoundStructure(tin);
    EXPECT_EQ(nonDelaunayEdges(tin), 0);
    int n = tin.points->Count();
    // A square of four points gives 2 * 4 - 2 - 4 = 2 triangles. Merged duplicates are left out
    // because Count() takes live points, while the loop below runs to count and skips emptied
    // handles.
    EXPECT_EQ(liveTriangles(tin), 2 * n - 2 - hullVertices(tin));
    for (int h = 1; h <= tin.points->count; ++h)
        if (MtPoint* p = tin.Point(h)) {
            EXPECT_NE(p->flags & 4, 0) << h;
        }
}

// The caller owns the two-vertex chain and has to free it.
VertexNode* segmentChain(double x1, double y1, double z1, double x2, double y2, double z2)
{
    const double a[3] = {x1, y1, z1}, b[3] = {x2, y2, z2};
    VertexNode* head = newVertex(a);
    head->next = newVertex(b);
    return head;
}

// A straight breakline from (x1, y1, z1) to (x2, y2, z2).
void addSegment(MtTIN& tin, double x1, double y1, double z1, double x2, double y2, double z2)
{
    VertexNode* line = segmentChain(x1, y1, z1, x2, y2, z2);
    // AddBreakline leaves the chain with its caller, so it is freed here once the breakline has
    // been added.
    tin.AddBreakline(line);
    freeChain(line);
}

}  // namespace

TEST(TinTriangulate, RandomPointsAtSurveyOffsets)
{
    CapturedOutput out;
    MtTIN tin;
    addRandomPoints(tin, 800, 1);
    EXPECT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    EXPECT_EQ(tin.helperPoints, 0);
    // Exactly the points that were put in remain, which shows that the frame's corners were taken
    // out again.
    EXPECT_EQ(tin.points->Count(), 800);
    expectCompleteTriangulation(tin);
    EXPECT_NE(out.text().find("\nInserting points..."), std::string::npos);
    EXPECT_NE(out.text().find("\rInserted 800 points\n"), std::string::npos);
    EXPECT_EQ(out.text().find("gaps"), std::string::npos);
}

TEST(TinTriangulate, CollinearPointsCannotBeTriangulated)
{
    CapturedOutput out;
    MtTIN tin;
    for (int i = 0; i < 5; ++i) {
        const double p[3] = {double(i), 7, 0};
        tin.AddPointXYZ(p);
    }
    std::vector<std::string> told;
    // The callback lambda captures nothing, so it can reach the local vector only through a static
    // pointer. The pointer is set anew on each run because told is a new object each time.
    static std::vector<std::string>* sink;
    sink = &told;
    tin.messageCallback = [](const char* text) { sink->push_back(text); };
    EXPECT_EQ(tin.Triangulate(1, 0, 1, 0), 0);
    // The printed text starts with a carriage return, while the callback gets the bare message.
    // The points survive the failure, but no edge or triangle of the attempt may be left behind.
    EXPECT_EQ(out.text(), "\rThe data can not be triagulated");
    EXPECT_EQ(told, std::vector<std::string>{"The data can not be triagulated"});
    EXPECT_EQ(tin.points->count, 5);
    EXPECT_EQ(tin.edges->count, 0);
    EXPECT_EQ(tin.triangles.count, 0);
}

TEST(TinTriangulate, TwoPointsLeaveNoTriangle)
{
    MtTIN tin;
    tin.quiet = 1;
    const double a[3] = {0, 0, 0}, b[3] = {3, 4, 0};
    tin.AddPointXYZ(a);
    // A single point is refused with 0, whereas two points count as success although no triangle
    // can come of them. A caller therefore cannot take a result of 1 to mean that there is a
    // surface.
    EXPECT_EQ(tin.Triangulate(1, 0, 1, 0), 0);
    tin.AddPointXYZ(b);
    EXPECT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    EXPECT_EQ(liveTriangles(tin), 0);
    EXPECT_EQ(tin.points->Count(), 2);
}

TEST(TinTriangulate, SamplePassAndLocatorAbove2500Points)
{
    // The two sizes sit on either side of the switch to a locator. This fits a bound of 2500
    // points that includes the four frame corners: 2496 + 4 = 2500 stays below the switch and 2497
    // + 4 = 2501 passes it.
    for (int n : {2496, 2497}) {
        MtTIN tin;
        tin.quiet = 1;
        addRandomPoints(tin, n, 5);
        EXPECT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
        EXPECT_EQ(tin.locator != nullptr, n == 2497) << n;
        expectSoundStructure(tin);
        EXPECT_EQ(nonDelaunayEdges(tin), 0);
    }
}

TEST(TinTriangulate, CocircularSquareKeepsItsDiagonal)
{
    MtTIN tin;
    tin.quiet = 1;
    for (auto p : {std::array<double, 3>{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}) tin.AddPointXYZ(p.data());
    EXPECT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    EXPECT_EQ(liveTriangles(tin), 2);
    // All four points lie on one circle, so either diagonal is Delaunay. Comparing the two truth
    // values with NE demands exactly one of them, without saying which.
    EXPECT_NE(tin.FindEdge(1, 3) != 0, tin.FindEdge(2, 4) != 0);
    expectSoundStructure(tin);
}

TEST(TinTriangulate, GridAndDuplicatesWithinTheTolerance)
{
    MtTIN tin;
    tin.quiet = 1;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) {
            // Each q is about 5.7e-7 from its p and merges with it, so 1800 additions leave 900
            // points. The regular grid also makes the corners of every cell cocircular.
            const double p[3] = {i * 2.0, j * 2.0, 0}, q[3] = {i * 2.0 + 4e-7, j * 2.0 - 4e-7, 0};
            tin.AddPointXYZ(p);
            tin.AddPointXYZ(q);
        }
    EXPECT_EQ(tin.points->Count(), 900);
    EXPECT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    expectCompleteTriangulation(tin);
}

TEST(TinTriangulate, ClosedFigureKeepsItsRing)
{
    MtTIN tin;
    tin.quiet = 1;
    const double ring[5][3] = {{0, 0, 1}, {20, 0, 2}, {20, 10, 3}, {10, 4, 2}, {0, 10, 1}};
    VertexNode* chain = nullptr;
    // The chain is built from its tail, so the last node made, for i = -1, becomes the head. It
    // repeats ring[4], which gives the order 4, 0, 1, 2, 3, 4 and closes the figure with six
    // vertices.
    for (int i = 4; i >= -1; --i) {
        VertexNode* n = newVertex(ring[(i + 5) % 5]);
        n->next = chain;
        chain = n;
    }
    chain = reverseChain(reverseChain(chain));
    EXPECT_EQ(tin.AddBreakline(chain), 5);
    freeChain(chain);
    EXPECT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    for (int i = 0; i < 5; ++i) {
        // The modulo includes the closing side from ring[4] back to ring[0]. A dent at (10, 4)
        // makes the figure concave, so its two sides there are not on the hull and exist only if
        // the breaklines were kept.
        int e = tin.FindEdge(tin.FindPoint(ring[i]), tin.FindPoint(ring[(i + 1) % 5]));
        ASSERT_NE(e, 0) << i;
        EXPECT_NE(tin.Edge(e)->breakFlags, 0);
    }
    expectSoundStructure(tin);
}

TEST(TinTriangulate, BreaklineAcrossManyEdgesIsForcedIn)
{
    CapturedOutput out;
    MtTIN tin;
    addRandomPoints(tin, 600, 9, 0, 0);
    // The segment runs almost from corner to corner of the field, so it crosses the edges of many
    // triangles, which have to give way to one single edge.
    addSegment(tin, 3, 5, 1, 997, 991, 2);
    ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    const double a[3] = {3, 5, 1}, b[3] = {997, 991, 2};
    int e = tin.FindEdge(tin.FindPoint(a), tin.FindPoint(b));
    ASSERT_NE(e, 0);
    EXPECT_NE(tin.Edge(e)->flags & 0x20, 0);
    // The edge must have a triangle on both sides; an empty side would mean that the space opened
    // for the breakline was not filled again.
    EXPECT_NE(tin.Edge(e)->posTri, 0);
    EXPECT_NE(tin.Edge(e)->negTri, 0);
    expectSoundStructure(tin);
    EXPECT_EQ(nonDelaunayEdges(tin), 0);
    EXPECT_EQ(tin.failedBreaklines, 0);
    EXPECT_EQ(out.text().find("gaps"), std::string::npos) << out.text();
}

TEST(TinTriangulate, BreaklinesCrossingAtEqualHeightsMeetInAPoint)
{
    MtTIN tin;
    tin.quiet = 1;
    addRandomPoints(tin, 200, 10, 0, 0);
    addSegment(tin, 100, 100, 5, 900, 900, 5);
    addSegment(tin, 100, 900, 5, 900, 100, 5);
    ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    // Both lines are at height 5 and cross at (500, 500), where a new point is expected. The
    // lookup is given height 0 and must still find it, since points are matched by their plan
    // position.
    const double centre[3] = {500, 500, 0};
    int m = tin.FindPoint(centre);
    ASSERT_NE(m, 0);
    // Each line has been cut in two at the crossing, so all four ends need their own breakline
    // edge to m.
    for (auto end : {std::array<double, 3>{100, 100, 5}, {900, 900, 5}, {100, 900, 5}, {900, 100, 5}}) {
        int e = tin.FindEdge(m, tin.FindPoint(end.data()));
        ASSERT_NE(e, 0);
        EXPECT_NE(tin.Edge(e)->breakFlags, 0);
    }
    EXPECT_EQ(tin.crossingBreaklines, 0);
    expectSoundStructure(tin);
}

TEST(TinTriangulate, BreaklinesCrossingAtDifferentHeightsAreReported)
{
    CapturedOutput out;
    MtTIN tin;
    addRandomPoints(tin, 200, 11, 0, 0);
    addSegment(tin, 100, 100, 5, 900, 900, 5);
    // One line is at height 5 and the other at 6, so no single point can serve both. The second
    // line is refused and counted in both totals, yet Triangulate still returns 1, so callers must
    // read the counters to learn of it.
    addSegment(tin, 100, 900, 6, 900, 100, 6);
    ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    EXPECT_EQ(tin.crossingBreaklines, 1);
    EXPECT_EQ(tin.failedBreaklines, 1);
    EXPECT_NE(out.text().find("\nCrossing barrier lines at (500.000,500.000), elevation difference of "),
              std::string::npos);
    EXPECT_NE(out.text().find("Warning: Failed to insert 1 breakline(s)\n"), std::string::npos);
    EXPECT_NE(out.text().find("Warning: Found 1 crossing breakline(s)\n"), std::string::npos);
    expectSoundStructure(tin);
}

TEST(TinTriangulate, BreaklineThroughAVertexIsSplitThere)
{
    MtTIN tin;
    tin.quiet = 1;
    addRandomPoints(tin, 100, 12, 0, 0);
    // This point lies exactly on the diagonal and at the height of the breakline, so the line has
    // to pass through it as two edges and the direct edge from end to end must be absent.
    const double mid[3] = {500, 500, 3};
    int m = tin.AddPointXYZ(mid);
    addSegment(tin, 100, 100, 3, 900, 900, 3);
    ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    const double a[3] = {100, 100, 3}, b[3] = {900, 900, 3};
    EXPECT_EQ(tin.FindEdge(tin.FindPoint(a), tin.FindPoint(b)), 0);
    EXPECT_NE(tin.FindEdge(tin.FindPoint(a), m), 0);
    EXPECT_NE(tin.FindEdge(m, tin.FindPoint(b)), 0);
    expectSoundStructure(tin);
}

TEST(TinTriangulate, CancelAtTheTenThousandthPoint)
{
    CapturedOutput out;
    static int polls;
    polls = 0;
    // The second service is the cancel poll; it counts its calls and answers 1, which asks to
    // stop. The counter is static because the lambda captures nothing, and it is reset above so
    // that a repeated run starts at 0.
    setTinServices({nullptr, [] { return ++polls, 1; }, nullptr, nullptr, nullptr, nullptr, [](int) {}});
    MtTIN tin;
    // Taking every 50th point first uses 206 of them and leaves 10094, still enough for the main
    // pass to reach its ten thousandth. With 10000 points only 9800 would be left.
    addRandomPoints(tin, 10300, 13);  // the sample pass takes every 50th first
    EXPECT_EQ(tin.Triangulate(1, 0, 1, 0), 0);
    // One poll means that the work stopped at the first request, and the next check shows that the
    // frame is removed after a cancel as well.
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(tin.helperPoints, 0);
}

TEST(TinTriangulate, QuietTinSaysNothing)
{
    CapturedOutput out;
    MtTIN tin;
    tin.quiet = 1;
    addRandomPoints(tin, 50, 14);
    // The crossing lines must be shifted by the same offsets as the random points, or they would
    // lie far outside the field. Quiet mode silences the text only; the crossing is still counted.
    addSegment(tin, 5e5 + 100, 4e6 + 100, 5, 5e5 + 900, 4e6 + 900, 5);
    addSegment(tin, 5e5 + 100, 4e6 + 900, 6, 5e5 + 900, 4e6 + 100, 6);
    EXPECT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    EXPECT_EQ(tin.crossingBreaklines, 1);
    EXPECT_EQ(out.text(), "");
}

TEST(TinTriangulate, KeepFrameLeavesTheCorners)
{
    MtTIN tin;
    tin.quiet = 1;
    addRandomPoints(tin, 50, 15);
    EXPECT_EQ(tin.Triangulate(1, 1, 1, 0), 1);
    EXPECT_EQ(tin.helperPoints, 1);
    // The frame has four corners, which stay beside the 50 points when the second argument is 1;
    // helperPoints records only that they are there.
    EXPECT_EQ(tin.points->Count(), 54);
    expectSoundStructure(tin);
}

TEST(TinTriangulate, ClusteredAndXSortedSetsWithNearDuplicates)
{
    std::mt19937 rng(21);
    std::normal_distribution<double> spread(0, 3);
    std::uniform_real_distribution<double> u(0, 500);
    // Kind 0 makes eight tight clusters with wide empty space between them, and kind 1 adds points
    // in ascending x, so that each one falls to the right of all before it.
    for (int kind = 0; kind < 2; ++kind) {
        MtTIN tin;
        tin.quiet = 1;
        std::vector<std::array<double, 3>> points;
        if (kind == 0) {
            for (int c = 0; c < 8; ++c) {
                double cx = u(rng), cy = u(rng);
                for (int i = 0; i < 60; ++i) points.push_back({cx + spread(rng), cy + spread(rng), 0});
            }
        } else {
            for (int i = 0; i < 500; ++i) points.push_back({i * 1.0, u(rng), 0});
        }
        // The size is taken before the loop because the loop appends to the same vector. Every
        // seventh point gets a twin 5e-7 away, which has to merge and not form a sliver.
        size_t n = points.size();
        for (size_t i = 0; i < n; i += 7) points.push_back({points[i][0] + 5e-7, points[i][1], 0});
        for (const auto& p : points) tin.AddPointXYZ(p.data());
        EXPECT_EQ(tin.Triangulate(1, 0, 1, 0), 1) << kind;
        expectCompleteTriangulation(tin);
    }
}

TEST(TinTriangulate, ResultCoversTheConvexHull)
{
    MtTIN tin;
    tin.quiet = 1;
    addRandomPoints(tin, 1500, 22);
    ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    std::vector<std::pair<double, double>> pts;
    // The offsets are taken off before any products are formed, so that the area sums keep their
    // digits.
    for (int h = 1; h <= tin.points->count; ++h)
        if (MtPoint* p = tin.Point(h)) pts.push_back({p->x - 5e5, p->y - 4e6});
    std::sort(pts.begin(), pts.end());
    // Positive when b lies to the left of the line from o to a. The loops below drop a point when
    // the value is 0 or less, so points in the middle of a straight side are not counted as hull
    // vertices.
    auto cross = [](auto o, auto a, auto b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // Walks back over the sorted points to build the upper side. The bound t keeps it from
    // removing points of the finished lower side. It ends on the first point again, so k is one
    // more than the number of hull vertices.
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    double hullArea = 0;
    for (size_t i = 0; i + 1 < k; ++i) hullArea += hull[i].first * hull[i + 1].second - hull[i + 1].first * hull[i].second;
    hullArea /= 2;
    double area3d, plan, slope, z;
    ASSERT_EQ(MtTIN::SurfaceStatistics(&tin, nullptr, 0, &area3d, &plan, &slope, &z), 1);
    // A hole or a notch in the border would make the plan area smaller than the hull, and
    // overlapping triangles would make it larger.
    EXPECT_NEAR(plan, hullArea, 1e-6 * hullArea);
    EXPECT_EQ(hullVertices(tin), static_cast<int>(k) - 1);
    expectCompleteTriangulation(tin);
}

// A point just inside the hull's bottom side makes a flat triangle whose huge circumcircle holds a
// frame corner: the frame takes that sliver, and deleting the frame leaves a notch in the border.
// The triangulation makes the sliver again (and swaps it to Delaunay), so the result covers the hull.
TEST(TinTriangulate, FrameRemovalLeavesNoNotchInTheHull)
{
    const double pts[][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, 0.01}, {30, 60}, {70, 40}};
    // Plan area of the whole surface. It is compared below for two surfaces loaded with the same
    // points, which differ only in how the frame was removed.
    auto planArea = [](MtTIN& tin) {
        double area3d, plan, slope, z;
        EXPECT_EQ(MtTIN::SurfaceStatistics(&tin, nullptr, 0, &area3d, &plan, &slope, &z), 1);
        return plan;
    };
    auto load = [&](MtTIN& tin) {
        tin.quiet = 1;
        for (const auto& p : pts) {
            const double at[3] = {p[0], p[1], 0};
            tin.AddPointXYZ(at);
        }
    };
    MtTIN completed;
    load(completed);
    ASSERT_EQ(completed.Triangulate(1, 0, 1, 0), 1);
    EXPECT_NEAR(planArea(completed), 100.0 * 100.0, 1e-9);
    EXPECT_EQ(hullVertices(completed), 4);  // (50, 0.01) is no longer on the border
    EXPECT_EQ(nonDelaunayEdges(completed), 0);
    expectCompleteTriangulation(completed);

    // The frame's corners deleted and nothing made again: the sliver of area 0.5 is missing.
    MtTIN notched;
    load(notched);
    // Passing 1 keeps the frame, and RemoveHelperPoints then deletes it without the step that
    // fills the border. The lost triangle has base 100 and height 0.01, so its area is 0.5.
    ASSERT_EQ(notched.Triangulate(1, 1, 1, 0), 1);
    notched.RemoveHelperPoints();
    EXPECT_NEAR(planArea(notched), 100.0 * 100.0 - 0.5, 1e-9);
    expectSoundStructure(notched);
}

TEST(TinTriangulate, ManyTrianglesComeWithFilledCachesAndTheirEdges)
{
    // Enough points for tens of thousands of triangles, with and without breaklines (some
    // crossing at equal heights, so that the kernel adds points).
    for (bool withBreaklines : {false, true}) {
        MtTIN tin;
        tin.quiet = 1;
        std::mt19937 rng(31);
        std::uniform_real_distribution<double> u(0, 1000);
        std::vector<double> xyz;
        // All points and lines share height 3, so crossings can become points and are not refused.
        // With 21000 points, 2n - 2 - h gives nearly 42000 triangles.
        for (int i = 0; i < 21000; ++i) xyz.insert(xyz.end(), {u(rng), u(rng), 3.0});
        std::vector<int> handles(21000);
        tin.AddPointsXYZ(xyz.data(), 21000, handles.data());
        std::vector<std::pair<int, int>> lines;
        if (withBreaklines) {
            for (int i = 0; i < 20; ++i) {
                addSegment(tin, 20 + 40 * i, 10, 3, 40 + 40 * i, 990, 3);
                // The two ends have just been appended, so they hold the last two handles. This
                // relies on neither end merging with a point already present.
                lines.push_back({tin.points->count - 1, tin.points->count});
                addSegment(tin, 10, 25 + 40 * i, 3, 990, 45 + 40 * i, 3);
                lines.push_back({tin.points->count - 1, tin.points->count});
            }
        }
        ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
        expectSoundStructure(tin);
        EXPECT_EQ(nonDelaunayEdges(tin), 0);
        ASSERT_GT(liveTriangles(tin), 40000);
        // The caches as a refresh finds them; each point's triangle touches it.
        for (int t = 1; t <= tin.triangles.count; ++t) {
            MtTri* tri = tin.Triangle(t);
            if (tri == nullptr) continue;
            ASSERT_NE(tri->vertexCache[0], nullptr) << t;
            // The cached pointers are copied first because RefreshCache works them out again;
            // comparing afterwards shows whether the triangulation had left any of them stale.
            MtUniEdge* edges[2] = {tri->edge1Cache, tri->edge2Cache};
            MtPoint* corners[3] = {tri->vertexCache[0], tri->vertexCache[1], tri->vertexCache[2]};
            ASSERT_EQ(tri->RefreshCache(&tin), 1);
            ASSERT_TRUE(edges[0] == tri->edge1Cache && edges[1] == tri->edge2Cache) << t;
            for (int i = 0; i < 3; ++i) ASSERT_EQ(corners[i], tri->vertexCache[i]) << t;
        }
        for (int h = 1; h <= tin.points->count; ++h) {
            MtPoint* p = tin.Point(h);
            // Deleted points and points without edges have no triangle to check.
            if (p == nullptr || p->edges.Count() == 0) continue;
            MtPoint* c[3];
            ASSERT_TRUE(cornersOf(tin, p->triangle, c)) << h;
            EXPECT_TRUE(c[0] == p || c[1] == p || c[2] == p) << h;
        }
        // Every breakline lies in the result, whole or in pieces along it.
        for (auto [a, b] : lines) EXPECT_TRUE(tin.WalkEdgesToward(a, b)) << a << " " << b;
        // A point at every crossing.
        if (withBreaklines) {
            // Each of the 20 steep lines meets each of the 20 flat ones, which makes 400
            // crossings.
            EXPECT_GE(tin.points->count, 21040 + 400);
        }
    }
}
