/*
 * Triangulates point sets given as flat x, y arrays and judges the result by measures worked out
 * apart from the kernel. The area of the solid triangles must equal that of a separately built
 * convex hull, and their number must fit the count of points and hull edges. Constraint tests
 * gather the marked edges from the triangles and walk from one end of a segment to the other to
 * prove that it is present. In each test the points are triangulated first, and constraints go in
 * afterwards.
 */
#include "tin/tin_kernel.h"

#include "geometry/predicates.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Points = std::vector<double>;  // x, y pairs

// Plan area of the convex hull, by a monotone chain decided by exact orientation.
double hullArea(const Points& xy)
{
    std::vector<int> idx(xy.size() / 2);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
    std::sort(idx.begin(), idx.end(), [&](int a, int b) {
        return xy[2 * a] < xy[2 * b] || (xy[2 * a] == xy[2 * b] && xy[2 * a + 1] < xy[2 * b + 1]);
    });
    // Room for both chains before trimming: a point can be pushed once in each pass.
    std::vector<int> h(2 * idx.size());
    size_t k = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass may not pop below this mark, so the finished lower chain stays as it is.
        const size_t floor = k;
        for (size_t m = 0; m < idx.size(); ++m) {
            // The first pass goes left to right for the lower chain, the second right to left for
            // the upper one, which gives a counterclockwise ring. Popping on <= 0 also drops
            // collinear points, so only true corners remain.
            const int i = pass == 0 ? idx[m] : idx[idx.size() - 1 - m];
            while (k >= floor + 2 && orient2d(&xy[2 * h[k - 2]], &xy[2 * h[k - 1]], &xy[2 * i]) <= 0) --k;
            h[k++] = i;
        }
        // The last point of each chain is the first of the next, so it is dropped here. For a unit
        // square the first pass pushes (0,0), (1,0), (1,1) and leaves k at 2; the second ends at 5
        // and leaves 4 corners.
        --k;
    }
    double area = 0;
    for (size_t i = 0; i < k; ++i) {
        const int a = h[i], b = h[(i + 1) % k];
        area += xy[2 * a] * xy[2 * b + 1] - xy[2 * b] * xy[2 * a + 1];
    }
    return area / 2;
}

// Totals over the live triangle slots. Each ghost stands outside one hull edge, so ghosts is also
// the number of hull edges, the h in 2n - 2 - h.
struct Summary {
    int solid = 0, ghosts = 0;
    double area = 0;
};

// Sums signed areas, so a triangle turned clockwise would lower the total instead of passing
// unnoticed. The origin ox, oy cancels in exact arithmetic; it is taken off first to work on small
// numbers, as the shifted hull does.
Summary summarise(const TinKernel& k, const Points& xy, double ox = 0, double oy = 0)
{
    Summary s;
    for (int t = 0; t < k.triangleSlots(); ++t) {
        // Slots of removed triangles stay in the numbering, so each walk over slots has to skip
        // the dead ones.
        if (!k.alive(t)) continue;
        if (k.ghost(t)) {
            ++s.ghosts;
            continue;
        }
        ++s.solid;
        const double* a = &xy[2 * k.vertex(t, 0)];
        const double* b = &xy[2 * k.vertex(t, 1)];
        const double* c = &xy[2 * k.vertex(t, 2)];
        // The cross product is twice the triangle's area; the halving is done once after the loop.
        s.area += ((b[0] - ox) - (a[0] - ox)) * ((c[1] - oy) - (a[1] - oy)) -
                  ((c[0] - ox) - (a[0] - ox)) * ((b[1] - oy) - (a[1] - oy));
    }
    s.area /= 2;
    return s;
}

// The seed fixes the point set, so a failure can be repeated. x and y are drawn in separate
// statements because the order of evaluation within one expression could differ between compilers.
Points uniform(int n, unsigned seed, double x0 = 0, double y0 = 0, double size = 1000)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, size);
    Points xy;
    for (int i = 0; i < n; ++i) {
        xy.push_back(x0 + u(rng));
        xy.push_back(y0 + u(rng));
    }
    return xy;
}

// Point (i, j) gets index i * side + j, with i counted along the turned x axis. Tests name grid
// points by this rule, so the loop order must stay.
Points rotatedGrid(int side, double step, double x0, double y0, double angle)
{
    Points xy;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            xy.push_back(x0 + i * step * std::cos(angle) - j * step * std::sin(angle));
            xy.push_back(y0 + i * step * std::sin(angle) + j * step * std::cos(angle));
        }
    return xy;
}

// Every point inserted once, the structure sound, the triangles filling the hull without holes
// and (with every point on the hull or inside) 2n - 2 - h of them.
void expectSoundTriangulation(const Points& xy, double tolerance, int expectInserted, double ox = 0, double oy = 0)
{
    TinKernel k(xy.data(), static_cast<int>(xy.size() / 2), tolerance);
    const int inserted = k.triangulate();
    EXPECT_EQ(inserted, expectInserted);
    EXPECT_EQ(std::string(k.check()), "");
    const Summary s = summarise(k, xy, ox, oy);
    // Follows from Euler's formula. The 40 by 40 grid has 1600 points and 4 * 39 = 156 hull edges,
    // so 3200 - 2 - 156 = 3042 triangles, which is two for each of its 39 * 39 squares.
    EXPECT_EQ(s.solid, 2 * inserted - 2 - s.ghosts);
    // The hull area multiplies whole coordinates, so it needs a near origin. At 2000000 by 5000000
    // the products are about 1e13, where neighbouring doubles lie about 0.002 apart, far too
    // coarse for a grid about 0.3 wide.
    Points shifted(xy);
    for (size_t i = 0; i < shifted.size(); i += 2) {
        shifted[i] -= ox;
        shifted[i + 1] -= oy;
    }
    const double hull = hullArea(shifted);
    // The margin is relative for hulls larger than 1 and absolute for smaller ones, where a
    // relative margin would fall below the rounding noise.
    EXPECT_NEAR(s.area, hull, 1e-9 * std::max(1.0, hull));
}

TEST(TinKernel, TriangulatesHostileButOrdinaryInputs)
{
    {
        SCOPED_TRACE("uniform");
        expectSoundTriangulation(uniform(5000, 1), 1e-6, 5000);
    }
    {
        SCOPED_TRACE("5 mm grid turned 30 degrees at state-plane coordinates");
        // Near 5000000 doubles are about 1e-9 apart, so turned rows are only nearly straight and
        // squares only nearly cocircular. The 5 mm step is still 5000 times the tolerance, so all
        // 3600 points must be kept.
        expectSoundTriangulation(rotatedGrid(60, 0.005, 2000000.0, 5000000.0, 0.5235987755982988), 1e-6, 3600,
                                 2000000.0, 5000000.0);
    }
    {
        SCOPED_TRACE("axis-aligned grid: every square cocircular");
        expectSoundTriangulation(rotatedGrid(40, 1.0, 0, 0, 0), 1e-6, 1600);
    }
    {
        SCOPED_TRACE("strip of 1 km by 1 mm");
        Points xy;
        for (int i = 0; i <= 500; ++i) {
            xy.insert(xy.end(), {600000.0 + 2.0 * i, 4000000.0});
            xy.insert(xy.end(), {600000.0 + 2.0 * i + 1.0, 4000000.001});
        }
        expectSoundTriangulation(xy, 1e-6, 1002, 600000.0, 4000000.0);
    }
    {
        SCOPED_TRACE("the first points collinear");
        Points xy;
        // Points 0 to 19 lie exactly on y = x, so no three of them span a triangle. The 200 that
        // follow are spread from -5 to 25 around that line.
        for (int i = 0; i < 20; ++i) xy.insert(xy.end(), {double(i), double(i)});
        Points rest = uniform(200, 3, -5, -5, 30);
        xy.insert(xy.end(), rest.begin(), rest.end());
        expectSoundTriangulation(xy, 1e-6, 220);
    }
}

TEST(TinKernel, CoincidentPointsNameTheOneKept)
{
    Points xy = uniform(300, 5);
    const size_t n = xy.size() / 2;
    for (size_t i = 0; i < 40; ++i) {  // exact repeats and repeats 1e-7 off
        // Even i repeats the point exactly, odd i moves x by 1e-7, a tenth of the tolerance. Both
        // kinds must be dropped, which leaves the 300 originals' worth of points.
        xy.push_back(xy[2 * i] + (i % 2 ? 1e-7 : 0));
        xy.push_back(xy[2 * i + 1]);
    }
    TinKernel k(xy.data(), static_cast<int>(xy.size() / 2), 1e-6);
    EXPECT_EQ(k.triangulate(), static_cast<int>(n));
    EXPECT_EQ(std::string(k.check()), "");
    for (size_t i = 0; i < 40; ++i) {
        // Which of a pair is kept depends on the order of insertion, and that is not promised.
        // Either the copy names the original or the original names the copy.
        const int kept = k.duplicateOf(static_cast<int>(n + i));
        const int other = k.duplicateOf(static_cast<int>(i));
        EXPECT_TRUE(kept == static_cast<int>(i) || other == static_cast<int>(n + i)) << i;
    }
}

// Clusters a little wider than the tolerance: a point may lie within it of several kept ones;
// it names one of them, and every point is kept or names a kept one that close.
TEST(TinKernel, PointsNearSeveralKeptOnesNameOneOfThem)
{
    const double tolerance = 1e-6;
    Points xy = uniform(200, 9);
    std::mt19937 rng(11);
    // Each axis may be off by 1.2 tolerances, so a point can lie up to about 1.7 tolerances from
    // its centre. Some cluster members therefore merge while others stay separate.
    std::uniform_real_distribution<double> off(-1.2 * tolerance, 1.2 * tolerance);
    for (int c = 0; c < 30; ++c)
        for (int j = 0; j < 5; ++j) {
            xy.push_back(xy[2 * c] + off(rng));
            xy.push_back(xy[2 * c + 1] + off(rng));
        }
    const int n = static_cast<int>(xy.size() / 2);
    TinKernel k(xy.data(), n, tolerance);
    const int inserted = k.triangulate();
    EXPECT_EQ(std::string(k.check()), "");
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const int d = k.duplicateOf(i);
        if (d == TinKernel::kNone) {
            ++kept;
            continue;
        }
        // An assertion that stops the test, because d is used as an index just below.
        ASSERT_GE(d, 0);
        // The named point must itself be kept, so a caller never has to follow a chain of
        // duplicates.
        EXPECT_EQ(k.duplicateOf(d), TinKernel::kNone) << i;
        EXPECT_LT(std::hypot(xy[2 * i] - xy[2 * d], xy[2 * i + 1] - xy[2 * d + 1]), tolerance) << i;
    }
    EXPECT_EQ(kept, inserted);
    // Makes sure that some points were merged; otherwise the checks on d above would never have
    // run.
    EXPECT_LT(inserted, n);
}

// The coordinates taken over or copied: the same triangles in the same slots.
TEST(TinKernel, CoordinatesTakenOverTriangulateAsCopied)
{
    Points xy = uniform(2000, 3);
    TinKernel copied(xy.data(), static_cast<int>(xy.size() / 2), 1e-6);
    TinKernel taken(Points(xy), 1e-6);
    // These counts have to agree before the loop may read the same slot numbers from both kernels.
    ASSERT_EQ(taken.pointCount(), copied.pointCount());
    ASSERT_EQ(taken.triangulate(), copied.triangulate());
    ASSERT_EQ(taken.triangleSlots(), copied.triangleSlots());
    for (int t = 0; t < taken.triangleSlots(); ++t) {
        ASSERT_EQ(taken.alive(t), copied.alive(t)) << t;
        for (int i = 0; taken.alive(t) && i < 3; ++i) {
            EXPECT_EQ(taken.vertex(t, i), copied.vertex(t, i)) << t;
            EXPECT_EQ(taken.neighbour(t, i), copied.neighbour(t, i)) << t;
        }
    }
}

using EdgeSet = std::set<std::pair<int, int>>;

// Edge i of a triangle lies opposite corner i, so its ends are corners i + 1 and i + 2. Neighbours
// turned the same way list their shared edge in opposite directions, so an edge marked on both
// sides is stored both ways and can be walked from either end.
EdgeSet constrainedEdges(const TinKernel& k)
{
    EdgeSet edges;
    for (int t = 0; t < k.triangleSlots(); ++t)
        if (k.alive(t))
            for (int i = 0; i < 3; ++i)
                if (k.constrained(t, i)) edges.insert({k.vertex(t, (i + 1) % 3), k.vertex(t, (i + 2) % 3)});
    return edges;
}

// The constrained edges from a reach b through vertices on the segment (within tol of its line,
// exactly on it for 0).
bool constraintPresent(const EdgeSet& edges, const Points& xy, int a, int b, double tol = 0)
{
    int at = a;
    // The guard ends a walk that circles without reaching b; the final comparison then reports
    // failure.
    for (int guard = 0; at != b && guard < 10000; ++guard) {
        int next = -1;
        for (auto it = edges.lower_bound({at, -2}); it != edges.end() && it->first == at; ++it) {
            const int x = it->second;
            if (x < 0) continue;
            const double len = std::hypot(xy[2 * b] - xy[2 * a], xy[2 * b + 1] - xy[2 * a + 1]);
            // orient2d gives twice the area of triangle a, b, x, so dividing by the base length
            // leaves the distance of x from the line.
            const double off = orient2d(&xy[2 * a], &xy[2 * b], &xy[2 * x]) / len;
            // A nonzero tol is a share of the segment's length: with 1e-9 and a segment 1000 long,
            // a vertex may lie 1e-6 off the line.
            if (tol == 0 ? off != 0 : std::fabs(off) > tol * len) continue;
            // A positive dot product means that x lies ahead of the current vertex towards b.
            // Without this test the walk could step back along the edge it came by.
            const double along = (xy[2 * x] - xy[2 * at]) * (xy[2 * b] - xy[2 * at]) +
                                 (xy[2 * x + 1] - xy[2 * at + 1]) * (xy[2 * b + 1] - xy[2 * at + 1]);
            if (along > 0) next = x;
        }
        if (next < 0) return false;
        at = next;
    }
    return at == b;
}

TEST(TinKernel, ConstraintsStayWholeAndTheRestStaysDelaunay)
{
    // A long spiral polyline across a sparse cloud, a grid diagonal through grid points, and
    // overlapping collinear pieces.
    Points xy = uniform(400, 9, 0, 0, 1000);
    const int cloud = static_cast<int>(xy.size() / 2);
    for (int i = 0; i < 300; ++i) {
        // The radius grows from 20 to 468.5, which keeps the spiral within the 1000 wide cloud.
        // One turn takes about 30 points, so its arms are some 45 apart and never cross.
        const double r = 20 + i * 1.5, a = i * 0.21;
        xy.insert(xy.end(), {500 + r * std::cos(a), 500 + r * std::sin(a)});
    }
    const int gridStart = static_cast<int>(xy.size() / 2);
    // Set at x = 2000, clear of the cloud and the spiral, so the grid constraints cannot meet the
    // spiral's.
    Points grid = rotatedGrid(10, 10, 2000, 0, 0);
    xy.insert(xy.end(), grid.begin(), grid.end());
    TinKernel k(xy.data(), static_cast<int>(xy.size() / 2), 1e-6);
    k.triangulate();
    std::vector<std::pair<int, int>> constraints;
    for (int i = 0; i + 1 < 300; ++i) constraints.push_back({cloud + i, cloud + i + 1});
    constraints.push_back({gridStart, gridStart + 99});            // the diagonal through 8 grid points
    constraints.push_back({gridStart + 1 * 10, gridStart + 9 * 10});  // a grid line
    constraints.push_back({gridStart + 3 * 10, gridStart + 6 * 10});  // overlapping it
    for (auto [a, b] : constraints) EXPECT_EQ(k.insertConstraint(a, b), TinKernel::kInserted) << a << "-" << b;
    EXPECT_EQ(std::string(k.check()), "");
    // Gathered after the last insertion, so a constraint broken by a later one would be found
    // missing.
    const EdgeSet edges = constrainedEdges(k);
    for (auto [a, b] : constraints) EXPECT_TRUE(constraintPresent(edges, xy, a, b)) << a << "-" << b;
    const Summary s = summarise(k, xy);
    EXPECT_NEAR(s.area, hullArea(xy), 1e-6);
    EXPECT_EQ(s.solid, 2 * static_cast<int>(xy.size() / 2) - 2 - s.ghosts);
}

TEST(TinKernel, CrossingConstraintsSplitAtTheirCrossingPoint)
{
    Points xy = uniform(200, 13, 0, 0, 100);
    const int n = static_cast<int>(xy.size() / 2);
    // Three segments crossing one another across the cloud.
    const Points ends = {5, 5, 95, 90, 5, 90, 95, 7, 50, 1, 52, 99};
    xy.insert(xy.end(), ends.begin(), ends.end());
    TinKernel k(xy.data(), static_cast<int>(xy.size() / 2), 1e-6);
    k.triangulate();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(k.insertConstraintSplitting(n + 2 * i, n + 2 * i + 1, [](const TinKernel::Crossing&) { return true; }),
                  TinKernel::kInserted);
    // One new point for each of the three crossings.
    EXPECT_EQ(k.pointCount(), static_cast<int>(xy.size() / 2) + 3);
    EXPECT_EQ(std::string(k.check()), "");
    // Crossing points are numbered after the caller's points, so the input array no longer covers
    // all vertices. The coordinates are read back from the kernel for the checks that follow.
    Points all(k.point(0), k.point(0) + 2 * k.pointCount());
    // A crossing point is rounded to doubles and seldom lies exactly on either segment, hence a
    // tolerance instead of the exact test.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(constraintPresent(constrainedEdges(k), all, n + 2 * i, n + 2 * i + 1, 1e-9)) << i;
    const Summary s = summarise(k, all);
    EXPECT_NEAR(s.area, hullArea(all), 1e-9);
    EXPECT_EQ(s.solid, 2 * k.pointCount() - 2 - s.ghosts);
}

TEST(TinKernel, ManyRandomCrossingConstraintsLeaveNoHole)
{
    const Points xy = uniform(2000, 17, 0, 0, 1000);
    TinKernel k(xy.data(), 2000, 1e-6);
    k.triangulate();
    std::mt19937 rng(3);
    std::vector<std::pair<int, int>> segments;
    for (int i = 0; i < 150; ++i) {
        const int a = static_cast<int>(rng() % 2000), b = static_cast<int>(rng() % 2000);
        // Equal ends make no segment, and the kernel would not report them as inserted.
        if (a == b) continue;
        ASSERT_EQ(k.insertConstraintSplitting(a, b, [](const TinKernel::Crossing&) { return true; }),
                  TinKernel::kInserted);
        segments.push_back({a, b});
    }
    EXPECT_EQ(std::string(k.check()), "");
    Points all(k.point(0), k.point(0) + 2 * k.pointCount());
    EXPECT_GT(k.pointCount(), 3000);  // the segments cross each other often
    const EdgeSet edges = constrainedEdges(k);
    for (auto [a, b] : segments) EXPECT_TRUE(constraintPresent(edges, all, a, b, 1e-9)) << a << "-" << b;
    const Summary s = summarise(k, all);
    EXPECT_NEAR(s.area, hullArea(all), 1e-6);
    EXPECT_EQ(s.solid, 2 * k.pointCount() - 2 - s.ghosts);
}

TEST(TinKernel, ARingWithHullEdgesBecomesConstraints)
{
    // Hull edges already are edges; a ring through an inner vertex is not convex.
    const Points xy = {0, 0, 20, 0, 20, 10, 10, 4, 0, 10};
    TinKernel k(xy.data(), 5, 1e-6);
    ASSERT_EQ(k.triangulate(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(k.insertConstraint(i, (i + 1) % 5), TinKernel::kInserted) << i;
    EXPECT_EQ(std::string(k.check()), "");
    const EdgeSet edges = constrainedEdges(k);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(constraintPresent(edges, xy, i, (i + 1) % 5)) << i;
}

TEST(TinKernel, CrossingAConstraintIsRefused)
{
    // A square with one point below it and one above. Segment 4-5 runs along x = 5 and meets the
    // diagonal 0-2 at (5, 5).
    const Points xy = {0, 0, 10, 0, 10, 10, 0, 10, 5, -1, 5, 11};
    TinKernel k(xy.data(), 6, 1e-6);
    k.triangulate();
    EXPECT_EQ(k.insertConstraint(4, 5), TinKernel::kInserted);
    EXPECT_EQ(k.insertConstraint(0, 2), TinKernel::kCrossesConstraint);
    EXPECT_EQ(k.insertConstraint(0, 0), TinKernel::kBadEnds);
    // Refused constraints must leave the structure as sound as before.
    EXPECT_EQ(std::string(k.check()), "");
}

}  // namespace

// The points keep the caller's numbering through the insertion, whether it ends or is cancelled:
// the coordinates read back, every point is a corner, and constraints find their ends' triangles.
TEST(TinKernel, PointsKeepTheirNumbersThroughInsertionAndCancel)
{
    const Points xy = uniform(25000, 3);
    const int n = static_cast<int>(xy.size() / 2);
    for (const bool cancel : {false, true}) {
        TinKernel k(xy.data(), n, 1e-6);
        std::vector<int> seen;
        // The callback gets the number of points done so far and returns true to go on. In the
        // cancelled run it returns false at 20000, and triangulate() then gives -1 instead of a
        // count.
        const int inserted = k.triangulate([&](int count) {
            seen.push_back(count);
            return !cancel || count < 20000;
        });
        EXPECT_EQ(inserted, cancel ? -1 : n);
        EXPECT_EQ(seen, std::vector<int>({10000, 20000}));
        for (int i = 0; i < n; ++i) ASSERT_TRUE(k.point(i)[0] == xy[2 * i] && k.point(i)[1] == xy[2 * i + 1]) << i;
        // After a cancel only the numbering and coordinates are checked, since the triangulation
        // is unfinished.
        if (cancel) continue;
        EXPECT_EQ(std::string(k.check()), "");
        std::vector<int> corners(n, 0);
        for (int t = 0; t < k.triangleSlots(); ++t)
            for (int i = 0; k.alive(t) && i < 3; ++i)
                if (k.vertex(t, i) != TinKernel::kInfinite) ++corners[k.vertex(t, i)];
        EXPECT_EQ(std::count(corners.begin(), corners.end(), 0), 0);
        // Edges made constraints: each end's triangles are found from the end.
        for (int t = 0, done = 0; t < k.triangleSlots() && done < 50; ++t) {
            // Ghosts are passed over because one of their corners is the infinite vertex, which
            // cannot be the end of a constraint.
            if (!k.alive(t) || k.ghost(t)) continue;
            EXPECT_EQ(k.insertConstraint(k.vertex(t, 0), k.vertex(t, 1)), TinKernel::kInserted);
            ++done;
        }
        EXPECT_EQ(std::string(k.check()), "");
    }
}
