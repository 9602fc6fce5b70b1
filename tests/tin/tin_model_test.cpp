/*
 * Exercises the TIN model's points, edges and triangles through small models built by hand or from
 * a jittered grid. Points go in first, edges join them by handle, and deletions take dependent
 * elements along, after which the shared structure check is run in several tests. Handles start at
 * 1, and a lookup that finds nothing gives 0.
 */
#include "tin_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// Each vertex is put in front of the list, so the chain comes out backwards and is reversed at the
// end. The caller owns the nodes and releases them with freeChain.
VertexNode* chainOf(std::initializer_list<std::vector<double>> vertices)
{
    VertexNode* head = nullptr;
    for (const auto& v : vertices) {
        VertexNode* n = newVertex(v.data());
        n->next = head;
        head = n;
    }
    return reverseChain(head);
}

}  // namespace

TEST(MtTIN, NewTinIsEmpty)
{
    MtTIN tin;
    EXPECT_EQ(tin.points->count, 0);
    EXPECT_EQ(tin.edges->count, 0);
    EXPECT_EQ(tin.triangles.count, 0);
    EXPECT_EQ(tin.tolerance, 1e-6);
    EXPECT_EQ(tin.points->twoD, 1);
    const double p[3] = {1, 2, 3};
    EXPECT_EQ(tin.FindPoint(p), 0);
    // With no points there is no extent to divide, and the spacing is plainly 0.
    EXPECT_EQ(tin.AverageSpacing(), 0.0);
    EXPECT_EQ(tin.LastEdgeHandle(), 0);
}

TEST(MtTIN, ClosedBreaklineMakesARingOnce)
{
    MtTIN tin;
    // The fourth vertex repeats the first, so four vertices make three points and three edges.
    VertexNode* ring = chainOf({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 0, 1}});
    EXPECT_EQ(tin.AddBreakline(ring), 3);
    EXPECT_EQ(tin.points->Count(), 3);
    EXPECT_EQ(tin.edges->Count(), 3);
    // The result counts the segments of the line, not new edges: the second pass returns 3 again
    // while the totals stay put. The chain is still the caller's and can be reused.
    EXPECT_EQ(tin.AddBreakline(ring), 3);
    EXPECT_EQ(tin.points->Count(), 3);
    EXPECT_EQ(tin.edges->Count(), 3);
    freeChain(ring);
    expectSoundStructure(tin);
}

TEST(MtTIN, BreaklineThroughAVerticalPair)
{
    CapturedOutput out;
    MtTIN tin;
    // The first two vertices share one plan position, so they cannot form an edge and are reported
    // with their height difference of 5. Only the step to (1, 0, 0) counts.
    VertexNode* line = chainOf({{0, 0, 0}, {0, 0, 5}, {1, 0, 0}});
    EXPECT_EQ(tin.AddBreakline(line), 1);
    EXPECT_NE(out.text().find("vertical edge of length 5.000000"), std::string::npos);
    EXPECT_EQ(tin.AddBreakline(nullptr), 0);
    EXPECT_EQ(tin.AddBreakline(line->next->next), 0);  // one vertex
    freeChain(line);
    expectSoundStructure(tin);
}

TEST(MtTIN, EdgesBetweenPoints)
{
    MtTIN tin;
    for (int i = 0; i < 5; ++i) {
        const double p[3] = {double(i), double(i % 2), 0};
        tin.AddPointXYZ(p);
    }
    EXPECT_EQ(tin.AddEdge(4, 4, 0), -1);
    int e = tin.AddEdge(5, 2, 0);
    // An edge has no separate reverse: asking for it from the other end returns the same handle.
    EXPECT_EQ(tin.AddEdge(2, 5, 0), e);
    EXPECT_EQ(tin.FindEdge(2, 5), e);
    EXPECT_EQ(tin.FindEdge(5, 2), e);
    EXPECT_EQ(tin.FindEdge(1, 2), 0);
    EXPECT_EQ(tin.AddEdge(1, 9, 0), 0);  // no point 9
    EXPECT_EQ(tin.AddEdgeObject(nullptr), 0);
    // The refused calls in between used up no handle.
    EXPECT_EQ(tin.LastEdgeHandle(), e);
    expectSoundStructure(tin);
}

TEST(MtTIN, AddPointNearAnExistingOneLeavesItWithTheCaller)
{
    MtTIN tin;
    const double p[3] = {100, 200, 0};
    int h = tin.AddPointXYZ(p);
    // It lies 1e-7 from the first point, within the tolerance of 1e-6, so the old handle comes
    // back and the new object is not taken over. The test has to delete it.
    auto* near = new MtPoint(100 + 1e-7, 200, 0);
    EXPECT_EQ(tin.AddPoint(near), h);
    delete near;
    // One unit away, so it is stored as point 2. It now belongs to the TIN and must not be deleted
    // here.
    auto* far = new MtPoint(101, 200, 0);
    EXPECT_EQ(tin.AddPoint(far), 2);
    EXPECT_EQ(tin.FindPointObject(far), 2);
    MtPoint foreign(100, 200, 0);
    foreign.id = h;  // the handle of the point it coincides with, as a point of another TIN may carry
    EXPECT_EQ(tin.FindPointObject(&foreign), h);
    EXPECT_EQ(tin.FindPointObject(nullptr), 0);
    EXPECT_EQ(tin.AddPoint(nullptr), 0);
}

TEST(MtTIN, DeletingAnInteriorPointTakesItsEdgesAndTriangles)
{
    MtTIN tin;
    buildJitteredGrid(tin, 4, 4, 10.0, 0.1, 5);
    // Four cells a side give five nodes a side, so index 2 * 5 + 2 is the middle node. The same
    // arguments and seed reproduce the position used in the build.
    GridNode node = jitteredNodes(4, 4, 10.0, 0.1, 5, 0, 0)[2 * 5 + 2];
    const double centre[3] = {node.x, node.y, 0};
    int h = tin.FindPoint(centre);
    ASSERT_NE(h, 0);
    // Read before the deletion, because the point and its edge list are gone afterwards. An
    // interior point has as many triangles around it as edges, so one number serves both checks.
    int around = tin.Point(h)->edges.Count();
    int edgesBefore = tin.edges->Count();
    int trianglesBefore = liveTriangles(tin);
    tin.DeletePoint(h);
    EXPECT_EQ(tin.Point(h), nullptr);
    EXPECT_EQ(tin.edges->Count(), edgesBefore - around);
    EXPECT_EQ(liveTriangles(tin), trianglesBefore - around);
    expectSoundStructure(tin);
}

TEST(MtTIN, DeletingAnEdgeTakesBothTriangles)
{
    MtTIN tin;
    buildJitteredGrid(tin, 2, 2, 10.0, 0.1, 8);
    for (int e = 1; e <= tin.edges->count; ++e) {
        MtUniEdge* edge = tin.Edge(e);
        // Skips empty handles and hull edges, which have a triangle on one side only.
        if (edge == nullptr || edge->posTri == 0 || edge->negTri == 0) continue;
        // Put into the set beforehand to show that deleting an edge also takes it out of there.
        tin.edgeSet.Append(e);
        tin.DeleteEdge(e);
        // Two by two cells make 8 triangles, and the edge takes one from each side.
        EXPECT_EQ(liveTriangles(tin), 6);
        EXPECT_EQ(tin.edgeSet.Find(e), 0);
        break;
    }
    expectSoundStructure(tin);
}

TEST(MtTIN, AverageSpacingFromTheExtents)
{
    MtTIN tin;
    for (double x : {0.0, 10.0})
        for (double y : {0.0, 20.0}) {
            const double p[3] = {x, y, 0};
            tin.AddPointXYZ(p);
        }
    // The extents cover 10 * 20 = 200, divided by twice the four points: the root of 25, so 5.
    EXPECT_DOUBLE_EQ(tin.AverageSpacing(), std::sqrt(200.0 / 8.0));
    double lo[3] = {7, 7, 7}, hi[3] = {7, 7, 7};
    EXPECT_EQ(tin.Extents(lo, hi), 1);
    EXPECT_EQ(hi[1], 20.0);
    MtTIN empty;
    EXPECT_EQ(empty.Extents(lo, hi), 0);
    // An empty TIN returns 0 and leaves the caller's arrays alone, so the 20 from the earlier call
    // is still there.
    EXPECT_EQ(hi[1], 20.0);
}

TEST(MtTIN, MemoryReportPrintsTwoLines)
{
    CapturedOutput out;
    MtTIN tin;
    int total = tin.OwnedMemory();
    EXPECT_GT(total, 0);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(out.text().rfind("Points tree: ", 0), 0u);
    EXPECT_NE(out.text().find("\nMain size "), std::string::npos);
    tin.quiet = 1;
    out.clear();
    // The quiet setting does not silence this report.
    tin.OwnedMemory();
    EXPECT_NE(out.text(), "");
}

TEST(MtTIN, TreeOrderListsEveryPoint)
{
    MtTIN tin;
    buildJitteredGrid(tin, 10, 10, 1.0, 0.2, 9);
    MtListLongEx order(3);
    tin.CollectTreeOrder(tin.points->root, &order);
    EXPECT_EQ(order.Count(), tin.points->Count());
    // Handles start at 1, so slot 0 stays unused. Equal counts together with every handle seen
    // mean that none is listed twice.
    std::vector<bool> seen(tin.points->count + 1, false);
    for (int i = 1; i <= order.count; ++i) seen[order.Get(i)] = true;
    for (int h = 1; h <= tin.points->count; ++h) EXPECT_TRUE(seen[h]) << h;
}

TEST(MtTIN, ShapeEdgesTakeTheStoredDirection)
{
    MtTIN tin;
    for (int i = 0; i < 3; ++i) {
        const double p[3] = {double(i), double(i * i), 0};
        tin.AddPointXYZ(p);
    }
    MtShape shape(nullptr, 0);
    tin.AddShapeEdge(1, 2, 0, &shape, 5);
    tin.AddShapeEdge(2, 1, 0, &shape, 6);
    ASSERT_EQ(shape.ring.Count(), 2);
    EXPECT_EQ(shape.ring.Get(1)->id, 1);
    // The second call runs against the direction stored by the first, so the ring holds the same
    // edge with a minus sign. The triangle goes to the negative side, where its handle is stored
    // negated: 6 becomes -6.
    EXPECT_EQ(shape.ring.Get(2)->id, -1);
    EXPECT_EQ(tin.Edge(1)->posTri, 5);
    EXPECT_EQ(tin.Edge(1)->negTri, -6);
}
