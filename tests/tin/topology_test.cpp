/*
 * Checks the smallest pieces of the surface model one at a time: coordinates read by axis,
 * triangles recorded on an edge, corners worked out from edges, and the pooling of points. Objects
 * are mostly built on the stack or in a small MtTIN, so each expectation can be followed by hand.
 * CapturedOutput collects printed text and message boxes where a test expects a complaint.
 */
#include "tin_support.h"

#include <gtest/gtest.h>

TEST(MtPoint, CoordinatesByAxis)
{
    MtPoint p(1, 2, 3);
    EXPECT_EQ(p.GetCoord(2), 3);
    EXPECT_EQ(p.GetCoord(3), 98765432.1);
    EXPECT_EQ(p.GetCoord(-1), 98765432.1);
    // Axis 5 does not exist, so the write must be dropped; y, flags and triangle are checked below
    // to catch a stray store.
    p.SetCoord(5, 7);
    p.SetCoord(0, 9);
    EXPECT_EQ(p.x, 9);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.flags, 1);
    EXPECT_EQ(p.triangle, -1);
    EXPECT_STREQ(p.ClassName(), "MtPoint");
    MtObject* copy = p.Clone();
    EXPECT_EQ(static_cast<MtPoint*>(copy)->x, 9);
    copy->Release();
}

TEST(MtBasicEdge, CoordinatesAreTheOrderedHandles)
{
    MtUniEdge e(9, 4, 2.5);
    EXPECT_EQ(e.GetCoord(0), 4);
    EXPECT_EQ(e.GetCoord(1), 9);
    EXPECT_EQ(e.GetCoord(2), 98765432.1);
    // Reading gives the smaller handle first, but writing axis 0 goes to p1, which held 9, and
    // cuts 3.7 down to 3.
    e.SetCoord(0, 3.7);
    EXPECT_EQ(e.p1, 3);
}

TEST(MtUniEdge, SidesFollowTheSign)
{
    MtUniEdge e(1, 2, 0);
    e.AddConnect(-7);
    EXPECT_EQ(e.negTri, -7);
    e.AddConnect(4);
    EXPECT_EQ(e.posTri, 4);
    // The sign chooses the side only when connecting; removal goes by magnitude, so 7 clears the
    // -7.
    e.RemoveConnect(7);
    EXPECT_EQ(e.negTri, 0);
    EXPECT_EQ(e.posTri, 4);
    e.AddConnect(0);
    EXPECT_EQ(e.negTri, 0);
}

TEST(MtBasicEdge, ConnectingABareEdgeShowsAMessage)
{
    CapturedOutput out;
    MtBasicEdge e(1, 2, 0);
    EXPECT_EQ(e.AddConnect(3), 1);
    EXPECT_EQ(e.RemoveConnect(3), 1);
    ASSERT_EQ(out.boxes().size(), 2u);
    EXPECT_EQ(out.boxes()[0], "Called virtual AddConnect");
    EXPECT_EQ(out.boxes()[1], "Called virtual RemoveConnect");
}

TEST(MtShape, RingElementsComeAndGo)
{
    MtShape shape(nullptr, 0);
    shape.AddConnect(-5);
    EXPECT_EQ(shape.ring.Count(), 1);
    shape.RemoveConnect(-5);
    EXPECT_EQ(shape.ring.Count(), 0);
    // Count() gives the live elements, while count still includes the emptied slot.
    EXPECT_EQ(shape.ring.count, 1);
    EXPECT_STREQ(shape.ClassName(), "MtShape");
}

TEST(MtTri, CornersFromTheFirstTwoEdges)
{
    struct Case {
        int a1, b1, a2, b2;
    };
    // (1,2),(2,3) matches the first test of the refresh; (2,1),(3,2) the fourth.
    for (Case c : {Case{1, 2, 2, 3}, Case{2, 1, 3, 2}}) {
        MtTIN tin;
        for (double x : {0.0, 1.0, 2.0}) {
            const double p[3] = {x, x * x, 0};
            tin.AddPointXYZ(p);
        }
        int e1 = tin.AddEdgeObject(tin.NewEdge(c.a1, c.b1, 0));
        int e2 = tin.AddEdgeObject(tin.NewEdge(c.a2, c.b2, 0));
        int e3 = tin.AddEdgeObject(tin.NewEdge(3, 1, 0));
        MtTri* tri = tin.NewTriangle(e1, e2, e3);
        // Corner 1 is the end of the first edge that the second lacks, corner 2 the shared end,
        // corner 3 the second edge's other end.
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(tri->VertexObject(&tin, i)->id, i) << c.a1 << c.b1;
        EXPECT_EQ(tri->EdgeObject(&tin, 2)->id, e2);
        EXPECT_EQ(tri->EdgeObject(&tin, 3)->id, e3);
        tin.FreeTriangle(tri);
    }
}

TEST(MtTri, UnconnectedEdgesReportCorruption)
{
    CapturedOutput out;
    MtTIN tin;
    for (double x : {0.0, 1.0, 2.0, 3.0}) {
        const double p[3] = {x, 0, 0};
        tin.AddPointXYZ(p);
    }
    int e1 = tin.AddEdge(1, 2, 0);
    int e2 = tin.AddEdge(3, 4, 0);
    // Edges 1-2 and 3-4 share no end, so each corner lookup fails and prints the message once.
    MtTri* tri = tin.NewTriangle(e1, e2, e1);
    EXPECT_EQ(tri->VertexObject(&tin, 1), nullptr);
    EXPECT_EQ(tri->VertexObject(&tin, 2), nullptr);
    EXPECT_EQ(out.text(), "Internal structure of the TIN appears corrupted. Please re-make TIN file.\n"
                          "Internal structure of the TIN appears corrupted. Please re-make TIN file.\n");
    tin.FreeTriangle(tri);
}

TEST(MtBasicModel, PointsArePooledOnlyWithAPool)
{
    MtBasicModel bare;
    MtPoint* heap = bare.NewPoint(1, 2, 3);
    EXPECT_EQ(heap->pooled, 0);
    bare.FreePoint(heap);
    MtTIN tin;
    MtPoint* pooled = tin.NewPoint(1, 2, 3);
    EXPECT_EQ(pooled->pooled, 1);
    tin.FreePoint(pooled);
    MtPoint* again = tin.NewPoint(4, 5, 6);
    EXPECT_EQ(again->pooled, 1);
    tin.FreePoint(again);
}

TEST(PushPointVertex, PutsTheNodeInFront)
{
    MtPoint a(1, 2, 3), b(4, 5, 6);
    VertexNode* chain = pushPointVertex(nullptr, &a, 0.0);
    chain = pushPointVertex(chain, &b, 0.5);
    EXPECT_EQ(chain->x, 4);
    EXPECT_EQ(chain->bulge, 0.5);
    EXPECT_EQ(chain->next->z, 3);
    freeChain(chain);
}
