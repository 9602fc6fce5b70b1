/*
 * Exercises the triangle layer of MtTIN without running a triangulation: triangles are added from
 * edges or coordinates, deleted, measured against a level and copied, and shapes are traced along
 * bare edges. An edge records one triangle on each side, positive in posTri and negative in
 * negTri, and many expectations follow from that rule. After changes to the structure,
 * expectSoundStructure checks that points, edges and triangles still agree.
 */
#include "tin_support.h"

#include "geometry/chain_passes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// Points 1..n at the given positions.
void addPoints(MtTIN& tin, std::initializer_list<std::array<double, 3>> positions)
{
    for (const auto& p : positions) tin.AddPointXYZ(p.data());
}

// Positive for counter-clockwise corners. A triangle whose corners cannot be read gives 0, which
// fails a check for a positive area.
double signedArea(MtTIN& tin, int t)
{
    MtPoint* c[3];
    if (!cornersOf(tin, t, c)) return 0.0;
    return triangleArea2d(c[0]->x, c[0]->y, c[1]->x, c[1]->y, c[2]->x, c[2]->y);
}

}  // namespace

TEST(TinTriangles, ClockwiseEdgesAreOrientedCounterClockwise)
{
    MtTIN tin;
    addPoints(tin, {{{0, 0, 0}}, {{0, 10, 0}}, {{10, 0, 0}}});  // 1 -> 2 -> 3 runs clockwise
    int e12 = tin.AddEdge(1, 2, 0), e23 = tin.AddEdge(2, 3, 0), e31 = tin.AddEdge(3, 1, 0);
    int t = tin.AddTriangleFromEdges(e12, e23, -e31, 0, 1);
    ASSERT_GT(t, 0);
    EXPECT_GT(signedArea(tin, t), 0.0);
    // The third handle is now passed without its minus sign, and the existing triangle is still
    // found and returned instead of a second one being made.
    EXPECT_EQ(tin.AddTriangleFromEdges(e12, e23, e31, 0, 1), t);  // the same edges again
    EXPECT_EQ(liveTriangles(tin), 1);
    expectSoundStructure(tin);
}

TEST(TinTriangles, MissingEdgeGivesNoTriangle)
{
    MtTIN tin;
    addPoints(tin, {{{0, 0, 0}}, {{10, 0, 0}}, {{0, 10, 0}}});
    int e12 = tin.AddEdge(1, 2, 0), e23 = tin.AddEdge(2, 3, 0);
    EXPECT_EQ(tin.AddTriangleFromEdges(e12, e23, 99, 0, 1), 0);
    EXPECT_EQ(tin.TriangleOfEdges(e12, e23, -e12), 0);
}

TEST(TinTriangles, NeighboursShareAnEdgeFromBothSides)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {10, 10, 0}, d[3] = {0, 10, 0};
    int t1 = tin.AddTriangleXYZ(a, b, c, 0);
    int t2 = tin.AddTriangleXYZ(a, c, d, 0);
    ASSERT_GT(t1, 0);
    ASSERT_GT(t2, 0);
    int diagonal = tin.FindEdge(1, 3);
    MtUniEdge* edge = tin.Edge(diagonal);
    // Which triangle lands on which side depends on the direction of the edge, so the sum of the
    // handles is compared; the next two checks rule out an empty side.
    EXPECT_EQ(std::abs(edge->posTri) + std::abs(edge->negTri), t1 + t2);
    EXPECT_NE(edge->posTri, 0);
    EXPECT_LT(edge->negTri, 0);
    expectSoundStructure(tin);
}

TEST(TinTriangles, ThirdTriangleOnATakenEdgeIsRefused)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {5, 5, 0}, d[3] = {5, -5, 0}, e[3] = {5, 9, 0};
    ASSERT_GT(tin.AddTriangleXYZ(a, b, c, 0), 0);
    ASSERT_GT(tin.AddTriangleXYZ(a, d, b, 0), 0);
    // Edge a-b already has c on one side and d on the other. Point e lies on the same side as c,
    // so there is no free side left and the triangle count must stay at 2.
    EXPECT_EQ(tin.AddTriangleXYZ(a, b, e, 0), 0);
    EXPECT_EQ(liveTriangles(tin), 2);
}

TEST(TinTriangles, CornersThatCoincideGiveNoTriangle)
{
    MtTIN tin;
    // The gap of 1e-7 is within the point tolerance, so a and b become one point and only two
    // distinct corners remain.
    const double a[3] = {0, 0, 0}, b[3] = {1e-7, 0, 0}, c[3] = {5, 5, 0};
    EXPECT_EQ(tin.AddTriangleXYZ(a, b, c, 0), 0);
    EXPECT_EQ(tin.triangles.count, 0);
    const double d[3] = {5, 0, 0};
    int t = tin.AddTriangleXYZ(a, d, c, 0);
    EXPECT_GT(t, 0);
    // Adding by coordinates answers 0 for a triangle that exists, whereas AddTriangleFromEdges
    // returns the existing handle.
    EXPECT_EQ(tin.AddTriangleXYZ(a, d, c, 0), 0);  // exists already
}

TEST(TinTriangles, DeletedHandleIsReused)
{
    MtTIN tin;
    buildJitteredGrid(tin, 3, 3, 10.0, 0.1, 2);
    MtTri* victim = tin.Triangle(5);
    // The edge handles are read before the deletion because victim must not be used after it. The
    // 0 passed to DeleteTriangle keeps the edges, so the same three can carry the new triangle.
    int e1 = victim->e1, e2 = victim->e2, e3 = victim->e3;
    tin.DeleteTriangle(5, 0);
    EXPECT_EQ(tin.Triangle(5), nullptr);
    EXPECT_EQ(tin.AddTriangleObject(tin.NewTriangle(e1, e2, e3), 1), 5);
    expectSoundStructure(tin);
}

TEST(TinTriangles, DeletingWithOrphansRemovesTheBareEdges)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 10, 0};
    int t = tin.AddTriangleXYZ(a, b, c, 0);
    // With 1 as the second argument, edges left without a triangle go too; the points stay even
    // though nothing uses them.
    tin.DeleteTriangle(t, 1);
    EXPECT_EQ(tin.edges->Count(), 0);
    EXPECT_EQ(tin.points->Count(), 3);
    expectSoundStructure(tin);
}

TEST(TinTriangles, DeleteByFlagTakesExactlyTheOutsideOnes)
{
    MtTIN tin;
    buildJitteredGrid(tin, 4, 3, 5.0, 0.2, 6);
    int edgesBefore = tin.edges->Count();
    int outside = 0;
    // Marks handles 1, 4, 7 and so on, so that deleted triangles lie among kept ones and many
    // edges lose just one side.
    for (int t = 1; t <= tin.triangles.count; t += 3) {
        tin.Triangle(t)->inside = 0;
        ++outside;
    }
    int before = liveTriangles(tin);
    tin.DeleteTrianglesByFlag(0, 1, 0);
    EXPECT_EQ(liveTriangles(tin), before - outside);
    for (int t = 1; t <= tin.triangles.count; ++t)
        if (MtTri* tri = tin.Triangle(t)) {
            EXPECT_EQ(tri->inside, 1);
        }
    EXPECT_EQ(tin.edges->Count(), edgesBefore);
    expectSoundStructure(tin);
}

TEST(TinTriangles, WorkBoundDoublesWithTheTriangleCount)
{
    MtTIN tin;
    EXPECT_EQ(tin.work.maxCapacity, 3);
    buildJitteredGrid(tin, 5, 5, 1.0, 0.1, 3);  // 50 triangles
    // The bound starts at 3 and has doubled twice by the time the grid is complete: 3, 6, 12.
    EXPECT_EQ(tin.work.maxCapacity, 12);
}

TEST(TinTriangles, CutAndFillOfAFlatTriangle)
{
    struct Case {
        double level, cut, cutArea, fill, fillArea;
    };
    MtTIN tin;
    const double a[3] = {0, 0, 10}, b[3] = {4, 0, 10}, c[3] = {0, 3, 10};  // plan area 6
    int t = tin.AddTriangleXYZ(a, b, c, 0);
    // At level 12 the triangle lies 2 below, so fill is 2 * 6 = 12; at level 8 it lies 2 above, so
    // cut is 12. At level 10 both volumes are 0, and the area of 6 is counted as fill.
    for (Case k : {Case{12, 0, 0, 12, 6}, Case{8, 12, 6, 0, 0}, Case{10, 0, 0, 0, 6}}) {
        double cut, cutArea, fill, fillArea;
        tin.CutFillInTriangle(t, k.level, &cut, &cutArea, &fill, &fillArea);
        EXPECT_DOUBLE_EQ(cut, k.cut) << k.level;
        EXPECT_DOUBLE_EQ(cutArea, k.cutArea) << k.level;
        EXPECT_DOUBLE_EQ(fill, k.fill) << k.level;
        EXPECT_DOUBLE_EQ(fillArea, k.fillArea) << k.level;
    }
}

TEST(TinTriangles, CutAndFillSplitAtTheLevel)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {6, 0, 0}, c[3] = {0, 6, 3};
    int t = tin.AddTriangleXYZ(a, b, c, 0);
    double cut, cutArea, fill, fillArea;
    tin.CutFillInTriangle(t, 1.0, &cut, &cutArea, &fill, &fillArea);
    // The plan area is 18. Only c is above level 1, and the level crosses its two sides at 2/3 of
    // their length from c, so the cut part is (2/3)^2 = 4/9 of the area, which is 8, leaving 10
    // for fill.
    EXPECT_NEAR(cutArea, 18.0 * 4.0 / 9.0, 1e-9);
    EXPECT_NEAR(fillArea, 18.0 * 5.0 / 9.0, 1e-9);
    EXPECT_GE(cut, 0.0);
    EXPECT_GE(fill, 0.0);
    // An unknown handle must still write all four results, or the values from the call before
    // would remain.
    tin.CutFillInTriangle(999, 1.0, &cut, &cutArea, &fill, &fillArea);
    EXPECT_EQ(cut + cutArea + fill + fillArea, 0.0);
}

TEST(TinTriangles, AngleAtAPoint)
{
    MtTIN tin;
    // Point 2 is the apex at the origin. Angles run counter-clockwise from the ray through point
    // 1, so point 4, straight below, is at 270 and not 90 degrees. Point 5 lies on the starting
    // ray, and the absent point 9 also gives 0.
    addPoints(tin, {{{1, 0, 0}}, {{0, 0, 0}}, {{0, 1, 0}}, {{0, -1, 0}}, {{5, 0, 0}}});
    EXPECT_NEAR(tin.AngleAt(1, 2, 3), 90.0, 1e-9);
    EXPECT_NEAR(tin.AngleAt(1, 2, 4), 270.0, 1e-9);
    EXPECT_NEAR(tin.AngleAt(1, 2, 5), 0.0, 1e-9);
    EXPECT_EQ(tin.AngleAt(1, 2, 9), 0.0);
}

TEST(TinTriangles, TracingALoneQuadrilateral)
{
    MtTIN tin;
    addPoints(tin, {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}});
    int e12 = tin.AddEdge(1, 2, 0);
    tin.AddEdge(2, 3, 0);
    tin.AddEdge(3, 4, 0);
    tin.AddEdge(4, 1, 0);
    MtShape* shape = tin.TraceShape(e12, 1, 0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->ring.Count(), 4);
    VertexNode* chain = tin.ShapeToChain(shape);
    // Four edges give five vertices because the chain repeats its first point to close.
    EXPECT_EQ(chainCount(chain), 5);
    EXPECT_EQ(chainOrientation(chain, 0), -1);  // the bounded face, counter-clockwise
    tin.OrientShapeEdges(shape);
    for (int e = 1; e <= 4; ++e) EXPECT_NE(tin.Edge(e)->flags & 3, 0) << e;
    freeChain(chain);
    shape->Release();
}

TEST(TinTriangles, DanglingEdgeIsReportedAndSkipped)
{
    CapturedOutput out;
    MtTIN tin;
    addPoints(tin, {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}, {{20, 0, 0}}});
    int e12 = tin.AddEdge(1, 2, 0);
    tin.AddEdge(2, 3, 0);
    tin.AddEdge(3, 4, 0);
    tin.AddEdge(4, 1, 0);
    // The spur leaves the ring at point 2 and ends at point 5. The trace must report that dead
    // end, with its coordinates, and still return the four edges of the square.
    tin.AddEdge(2, 5, 0);  // point 5 has one edge
    MtShape* shape = tin.TraceShape(e12, 1, 0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->ring.Count(), 4);
    EXPECT_NE(out.text().find("\nNodeEdges: 1 at 20.00,0.00"), std::string::npos);
    shape->Release();
    tin.quiet = 1;
    out.clear();
    // The same trace is repeated with quiet set: the ring is still found, but nothing may be
    // printed.
    shape = tin.TraceShape(e12, 1, 0);
    EXPECT_EQ(out.text(), "");
    shape->Release();
}

TEST(TinTriangles, OneTriangleTracesAsThreeEdges)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 10, 0};
    tin.AddTriangleXYZ(a, b, c, 0);
    int open = 0;
    // A lone triangle fills one side of each edge, and which side depends on the edge's direction.
    // The loop looks for an edge whose negative side is empty, and the assertion stops the test
    // before handle 0 could be traced.
    for (int e = 1; e <= 3; ++e)
        if (tin.Edge(e)->negTri == 0) open = e;
    ASSERT_NE(open, 0);
    MtShape* shape = tin.TraceShape(open, 0, 0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->ring.Count(), 3);
    shape->Release();
}

TEST(TinTriangles, RingOfThreeEdgesGivesAClosedChain)
{
    MtTIN tin;
    addPoints(tin, {{{0, 0, 1}}, {{10, 0, 2}}, {{0, 10, 3}}});
    tin.AddEdge(1, 2, 0);
    tin.AddEdge(2, 3, 0);
    tin.AddEdge(3, 1, 0);
    MtShape shape(nullptr, 0);
    for (int e : {1, 2, 3}) shape.AddConnect(e);
    VertexNode* chain = tin.ShapeToChain(&shape);
    std::vector<double> z;
    for (VertexNode* v = chain; v != nullptr; v = v->next) z.push_back(v->z);
    // Each point has its own height, so the z values show the order of the vertices as well as the
    // repeated first one.
    EXPECT_EQ(z, (std::vector<double>{1, 2, 3, 1}));
    freeChain(chain);
    EXPECT_EQ(tin.ShapeToChain(nullptr), nullptr);
}

TEST(TinTriangles, CopyingTrianglesByPosition)
{
    MtTIN source;
    buildJitteredGrid(source, 3, 2, 4.0, 0.2, 12);
    MtTIN copy;
    EXPECT_EQ(copy.AddTrianglesOf(&source, 1), 0);
    EXPECT_EQ(liveTriangles(copy), liveTriangles(source));
    // Neighbouring triangles bring the same corner several times; equal point counts show that
    // these merge by position.
    EXPECT_EQ(copy.points->Count(), source.points->Count());
    expectSoundStructure(copy);
}
