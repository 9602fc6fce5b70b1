/*
 * Checks point location and surface queries of MtTIN against answers worked out by brute force or
 * by hand. The location tests build a jittered grid, some with a coarser locator TIN attached, and
 * compare TriangleAt with the containing triangles found by an exhaustive check. They repeat
 * queries after EnsureOutline or DeleteTriangle, because the outline, the locator and the work
 * stack are state that later searches share. The surface tests use one or two hand-made triangles
 * whose elevations, slopes and neighbours can be computed on paper.
 */
#include "tin_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kCells = 24;
constexpr double kCell = 10.0;
constexpr double kJitter = 0.2;
constexpr unsigned kSeed = 17;

// A locator over every second grid node, its points linked to the main TIN's.
void attachLocator(MtTIN& tin)
{
    // The grid arguments and seed must equal those the tests pass to buildJitteredGrid: FindPoint
    // below looks the same coordinates up in the main TIN.
    std::vector<GridNode> nodes = jitteredNodes(kCells, kCells, kCell, kJitter, kSeed, 0, 0);
    auto node = [&](int i, int j) {
        // A row of kCells cells has kCells + 1 nodes, so node (2, 1) is at index 1 * 25 + 2 = 27.
        const GridNode& n = nodes[j * (kCells + 1) + i];
        return std::vector<double>{n.x, n.y, n.z};
    };
    auto* locator = new MtTIN;
    // The last block starts at 22 and ends on node 24, the grid's border, so 12 by 12 blocks cover
    // the same area as the main TIN.
    for (int j = 0; j + 2 <= kCells; j += 2)
        for (int i = 0; i + 2 <= kCells; i += 2) {
            auto a = node(i, j), b = node(i + 2, j), c = node(i + 2, j + 2), d = node(i, j + 2);
            locator->AddTriangleXYZ(a.data(), b.data(), c.data(), 1);
            locator->AddTriangleXYZ(a.data(), c.data(), d.data(), 1);
        }
    // Point ids start at 1, so the loop includes count itself.
    for (int h = 1; h <= locator->points->count; ++h) {
        MtPoint* sample = locator->Point(h);
        const double at[3] = {sample->x, sample->y, sample->z};
        sample->link = tin.Point(tin.FindPoint(at));
        // ASSERT_NE leaves by a plain return, which is why this helper must return void.
        ASSERT_NE(sample->link, nullptr);
    }
    // Attached only once the samples have their links, so the FindPoint calls above run on a TIN
    // without this locator.
    tin.locator = locator;
}

// Located triangle against brute-force containment for random positions in and around the TIN.
void expectLocationAgreesWithBruteForce(MtTIN& tin, unsigned seed)
{
    std::mt19937 rng(seed);
    // The grid spans 0 to 240, so jumps are drawn from -20 to 260 and some of them fall outside on
    // each side.
    std::uniform_real_distribution<double> coord(-20.0, kCells * kCell + 20.0);
    std::uniform_real_distribution<double> step(-3.0, 3.0);
    int inside = 0;
    double last[2] = {0, 0};
    for (int q = 0; q < 1500; ++q) {
        // Jumps, and runs of nearby queries as the triangulation makes them.
        double p[3] = {coord(rng), coord(rng), 0};
        // One query in four is a jump; the other three step up to 3 units per axis from the
        // previous position, less than a cell, so they exercise a search that starts close to its
        // goal. Query 0 is a jump, so the initial value of last is never used.
        if (q % 4 != 0) {
            p[0] = last[0] + step(rng);
            p[1] = last[1] + step(rng);
        }
        last[0] = p[0];
        last[1] = p[1];
        // A position on a shared edge or vertex can lie in several triangles, so the answer only
        // has to be one of this list.
        std::vector<int> truth = trianglesContaining(tin, p[0], p[1]);
        int t = tin.TriangleAt(p, 1);
        if (truth.empty()) {
            EXPECT_EQ(t, -1) << p[0] << "," << p[1];
        } else {
            ++inside;
            EXPECT_NE(std::find(truth.begin(), truth.end(), t), truth.end()) << p[0] << "," << p[1] << " got " << t;
        }
    }
    // Guards against a run that mostly tests the outside. Jumps hit the grid with a chance of
    // about (240 / 280) squared, or 73 percent, which over 1500 queries suggests about 1100 hits.
    EXPECT_GT(inside, 1000);
}

}  // namespace

TEST(TinLocation, TriangleAtAgreesWithBruteForceWithoutALocator)
{
    MtTIN tin;
    buildJitteredGrid(tin, kCells, kCells, kCell, kJitter, kSeed);
    expectSoundStructure(tin);
    expectLocationAgreesWithBruteForce(tin, 1);
    // The second round repeats the comparison with an outline present, which must not change which
    // positions count as inside.
    tin.EnsureOutline();
    ASSERT_NE(tin.outline, nullptr);
    expectLocationAgreesWithBruteForce(tin, 2);
}

TEST(TinLocation, TriangleAtAgreesWithBruteForceWithALocator)
{
    MtTIN tin;
    buildJitteredGrid(tin, kCells, kCells, kCell, kJitter, kSeed);
    attachLocator(tin);
    expectSoundStructure(*tin.locator);
    expectLocationAgreesWithBruteForce(tin, 3);
    tin.EnsureOutline();
    expectLocationAgreesWithBruteForce(tin, 4);
    expectSoundStructure(tin);
}

TEST(TinLocation, LocatorStartsTheWalkNearThePosition)
{
    MtTIN tin;
    buildJitteredGrid(tin, kCells, kCells, kCell, kJitter, kSeed);
    attachLocator(tin);
    // The position (225, 225) lies near the corner farthest from the origin, 22 cells along each
    // axis.
    const double far[3] = {kCells * kCell - 15, kCells * kCell - 15, 0};
    int t = tin.TriangleAt(far, 1);
    ASSERT_GT(t, 0);
    EXPECT_EQ(tin.work.Get(tin.work.count), t);  // found by a walk, which pushes it
    // A shift of 0.01 is tiny against a cell of 10, so the same triangle is expected again.
    const double near[3] = {far[0] + 0.01, far[1], 0};
    EXPECT_EQ(tin.TriangleAt(near, 1), t);
}

TEST(TinLocation, DeletedTrianglesLeaveTheWorkStack)
{
    MtTIN tin;
    buildJitteredGrid(tin, 6, 6, kCell, kJitter, 5);
    const double p[3] = {31, 29, 0};
    int t = tin.TriangleAt(p, 1);
    ASSERT_GT(t, 0);
    // A located triangle is pushed on the work stack, as the walk test above checks, so deleting
    // it has to take its id off that stack as well.
    tin.DeleteTriangle(t, 0);
    // The deletion leaves a gap here, so the search must answer -1 and not the neighbour it
    // passed.
    EXPECT_EQ(tin.TriangleAt(p, 1), -1);
    EXPECT_EQ(tin.work.Find(t), 0);
    expectSoundStructure(tin);
}

TEST(TinLocation, OutsideTheOutlineExtentsIsRejectedAtOnce)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 10, 0};
    tin.AddTriangleXYZ(a, b, c, 0);
    tin.EnsureOutline();
    // The border is at x = 0. A position 2e-6 outside is rejected, while one 0.5e-6 outside is
    // accepted with the close test and refused without it.
    const double beyond[3] = {-2e-6, 5, 0};
    EXPECT_EQ(tin.TriangleAt(beyond, 1), -1);
    const double band[3] = {-0.5e-6, 5, 0};  // within the tolerance band: searched, on the border
    EXPECT_EQ(tin.TriangleAt(band, 1), 1);
    EXPECT_EQ(tin.TriangleAt(band, 0), -1);
}

TEST(TinLocation, BorderVerticesAndEdgesBelongToTheirTriangleWithCloseTest)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {10, 10, 0}, d[3] = {0, 10, 0};
    int t1 = tin.AddTriangleXYZ(a, b, c, 0);
    int t2 = tin.AddTriangleXYZ(a, c, d, 0);
    // Corner b belongs to the first triangle alone and d to the second alone, so these answers are
    // unambiguous, unlike a or c, which both triangles share.
    EXPECT_EQ(tin.TriangleAt(b, 1), t1);
    EXPECT_EQ(tin.TriangleAt(d, 1), t2);
    const double onBorder[3] = {5, 0, 0};
    EXPECT_EQ(tin.TriangleAt(onBorder, 1), t1);
    const double onDiagonal[3] = {5, 5, 0};
    // The diagonal is an edge of both triangles, and even without the close test it must not fall
    // between them; which one is returned is left open.
    int t = tin.TriangleAt(onDiagonal, 0);
    EXPECT_TRUE(t == t1 || t == t2);
    MtTIN empty;
    EXPECT_EQ(empty.TriangleAt(onBorder, 1), -1);
}

TEST(TinLocation, TriangleOfPointKeepsItsCache)
{
    MtTIN tin;
    buildJitteredGrid(tin, 4, 4, kCell, kJitter, 6);
    MtPoint probe(12, 13, 0);
    // TriangleOfPoint stores its answer in the point's triangle field, and the second call must
    // agree with the first.
    int t = tin.TriangleOfPoint(&probe, 1);
    EXPECT_GT(t, 0);
    EXPECT_EQ(probe.triangle, t);
    EXPECT_EQ(tin.TriangleOfPoint(&probe, 1), t);
    EXPECT_EQ(tin.TriangleOfPoint(nullptr, 1), -1);
    // Moving the point leaves the old id in its cache. The next call has to notice that this
    // triangle no longer contains the point and overwrite the cache with -1.
    probe.x = -50;
    EXPECT_EQ(tin.TriangleOfPoint(&probe, 1), -1);
    EXPECT_EQ(probe.triangle, -1);
}

TEST(TinSurface, ElevationsOnThePlane)
{
    MtTIN tin;
    // The three corners define z = 10 + x + 2y, so (2, 3) gives 10 + 2 + 6 = 18 and (20, 0),
    // outside the triangle, gives 30.
    const double a[3] = {0, 0, 10}, b[3] = {10, 0, 20}, c[3] = {0, 10, 30};
    int t = tin.AddTriangleXYZ(a, b, c, 0);
    const double atB[3] = {10, 0, 0};
    // Compared exactly: at a corner the stored elevation must come back without rounding.
    EXPECT_EQ(tin.ElevationInTriangle(t, atB), 20.0);
    const double inside[3] = {2, 3, 0};
    EXPECT_NEAR(tin.ElevationInTriangle(t, inside), 10 + 2 + 6, 1e-9);
    const double outside[3] = {20, 0, 0};
    EXPECT_NEAR(tin.ElevationInTriangle(t, outside), 30, 1e-9);  // the plane, extrapolated
    EXPECT_NEAR(tin.ElevationAt(inside), 18, 1e-9);
    const double away[3] = {50, 50, 98765432.1};
    EXPECT_EQ(tin.ElevationAt(away), 98765432.1);
    // No triangle has id 77; the answer is the negative of the number expected above for a
    // position off the TIN.
    EXPECT_EQ(tin.ElevationInTriangle(77, inside), -98765432.1);
}

TEST(TinSurface, TriangleDegenerateInPlanInterpolatesAlongItsEdge)
{
    MtTIN tin;
    // The corners lie on y = 0 with z = x, so the plan area is zero and no plane can be solved.
    // Position 2 falls between a and c, position 7 between c and b, and one unit off the line
    // there is no elevation to give.
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 10}, c[3] = {4, 0, 4};
    int t = tin.AddTriangleXYZ(a, b, c, 0);
    ASSERT_GT(t, 0);
    const double on[3] = {2, 0, 0};
    EXPECT_NEAR(tin.ElevationInTriangle(t, on), 2.0, 1e-9);
    const double onOther[3] = {7, 0, 0};
    EXPECT_NEAR(tin.ElevationInTriangle(t, onOther), 7.0, 1e-9);
    const double off[3] = {2, 1, 0};
    EXPECT_EQ(tin.ElevationInTriangle(t, off), -98765432.1);
}

TEST(TinSurface, DrapeStopsAtTheFirstVertexOutside)
{
    MtTIN tin;
    const double a[3] = {0, 0, 5}, b[3] = {10, 0, 5}, c[3] = {0, 10, 5};
    tin.AddTriangleXYZ(a, b, c, 0);
    // Only p2 is outside. The first vertex gets z = 5, draping stops at the second, and the third
    // keeps z = 0 although it lies over the triangle.
    const double p1[3] = {1, 1, 0}, p2[3] = {50, 50, 0}, p3[3] = {2, 2, 0};
    VertexNode* chain = newVertex(p1);
    chain->next = newVertex(p2);
    chain->next->next = newVertex(p3);
    EXPECT_EQ(tin.DrapeChain(chain), 0);
    EXPECT_EQ(chain->z, 5);
    EXPECT_EQ(chain->next->next->z, 0);
    // An empty chain counts as success.
    EXPECT_EQ(tin.DrapeChain(nullptr), 1);
    freeChain(chain);
}

TEST(TinSurface, VerticesAndNeighbours)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {10, 10, 0}, d[3] = {0, 10, 0};
    int t1 = tin.AddTriangleXYZ(a, b, c, 0);
    int t2 = tin.AddTriangleXYZ(a, c, d, 0);
    int v1, v2, v3;
    ASSERT_EQ(tin.TriangleVertices(t1, &v1, &v2, &v3), 1);
    MtPoint *p1 = tin.Point(v1), *p2 = tin.Point(v2), *p3 = tin.Point(v3);
    EXPECT_GT(triangleArea2d(p1->x, p1->y, p2->x, p2->y, p3->x, p3->y), 0);
    // A marker value: a failed TriangleVertices must leave the caller's variables alone.
    v1 = 42;
    EXPECT_EQ(tin.TriangleVertices(99, &v1, &v2, &v3), 0);
    EXPECT_EQ(v1, 42);
    int n1, n2, n3;
    tin.NeighbourTriangles(t1, &n1, &n2, &n3);
    // Together with the next check, this shows that one side has t2 as its neighbour and the two
    // border sides report 0.
    EXPECT_EQ(n1 + n2 + n3, t2);
    EXPECT_TRUE((n1 == 0) + (n2 == 0) + (n3 == 0) == 2);
    // Unlike TriangleVertices, this call does write its outputs for an unknown id, setting them to
    // 0.
    tin.NeighbourTriangles(99, &n1, &n2, &n3);
    EXPECT_EQ(n1 + n2 + n3, 0);
}

TEST(TinSurface, NormalsAndSlopes)
{
    MtTIN tin;
    // The faces are z = x and z = -x, meeting along the y axis. Their normals lean equally to
    // opposite sides, so the x parts cancel at a.
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 10}, c[3] = {0, 10, 0}, d[3] = {-10, 0, 10};
    int t = tin.AddTriangleXYZ(a, b, c, 0);
    tin.AddTriangleXYZ(a, c, d, 0);
    double n[3];
    ASSERT_EQ(tin.TriangleNormal(t, n), 1);
    EXPECT_GT(n[2], 0.0);
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-12);
    EXPECT_NEAR(tin.SlopeAtPoint(tin.FindPoint(a)), 1.0, 1e-9);  // both faces rise at 45 degrees
    ASSERT_EQ(tin.NormalAtPoint(tin.FindPoint(a), n), 1);
    EXPECT_NEAR(n[0], 0.0, 1e-9);  // the two tilts cancel
    EXPECT_EQ(tin.SlopeAtPoint(99), 0.0);
    EXPECT_EQ(tin.NormalAtPoint(99, n), 0);

    // A point without triangles has no normal: the call returns 0 and clears the vector.
    const double lone[3] = {100, 100, 0};
    int isolated = tin.AddPointXYZ(lone);
    EXPECT_EQ(tin.NormalAtPoint(isolated, n), 0);
    EXPECT_EQ(n[0] + n[1] + n[2], 0.0);

    MtTIN flat;
    const double f1[3] = {0, 0, 3}, f2[3] = {5, 0, 3}, f3[3] = {0, 5, 3};
    flat.AddTriangleXYZ(f1, f2, f3, 0);
    EXPECT_EQ(flat.SlopeAtPoint(1), 0.0);
}

TEST(TinSurface, DegenerateTriangleHasNoNormal)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {4, 0, 0};
    int t = tin.AddTriangleXYZ(a, b, c, 0);
    double n[3];
    EXPECT_EQ(tin.TriangleNormal(t, n), 0);
    EXPECT_EQ(tin.TriangleNormal(99, n), 0);
    // The array starts uninitialized, so a failed call must itself have written this upright
    // default.
    EXPECT_EQ(n[2], 1.0);
}
