/*
 * Checks how a TIN is copied, moved and filled from vertex chains, and where its messages go.
 * Duplicate carries over the edges and their points but no triangles, and Copy goes on from such a
 * duplicate to the boundary step. Handles may differ between a TIN and its copy, so the tests
 * match points and edges by their coordinates. After copying they also check that the source is
 * unchanged.
 */
#include "tin_support.h"

#include "tin/tin_diagnostics.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the chain from the last vertex to the first, because each new node goes in front of the
// head; the result has the order of the input. An empty input gives a null chain. The caller
// releases it with freeChain.
VertexNode* chainOf(const std::vector<std::array<double, 3>>& vertices)
{
    VertexNode* head = nullptr;
    for (auto it = vertices.rbegin(); it != vertices.rend(); ++it) {
        VertexNode* n = newVertex(it->data());
        n->next = head;
        head = n;
    }
    return head;
}

// Counts the records it is given. The sink owns each record once it arrives, so it has to delete
// it.
struct CountingSink : MtDiagnosticSink {
    void AddRecord(MtDiagnosticRecord* record) override
    {
        ++records;
        delete record;
    }
    int records = 0;
};

// The callback receives only the text, so the messages have to be gathered outside the test. A
// test that reads them must clear the list first.
std::vector<std::string> callbackMessages;
void keepMessage(const char* text) { callbackMessages.emplace_back(text); }

}  // namespace

TEST(TinCopy, DuplicateKeepsPointsWithEdgesAndTheEdgesOnly)
{
    MtTIN tin;
    buildJitteredGrid(tin, 3, 3, 10.0, 0.1, 40);
    const double lone[3] = {500, 500, 0};
    tin.AddPointXYZ(lone);
    tin.Edge(1)->breakFlags = 2;
    tin.Edge(1)->flags = 0x20;
    tin.structureMode = 1;
    std::unique_ptr<MtTIN> copy(tin.Duplicate());
    // The lone point has no edge and is the only one left behind.
    EXPECT_EQ(copy->points->Count(), tin.points->Count() - 1);
    EXPECT_EQ(copy->edges->Count(), tin.edges->Count());
    EXPECT_EQ(copy->triangles.count, 0);
    EXPECT_EQ(copy->structureMode, 1);
    EXPECT_EQ(copy->FindPoint(lone), 0);
    MtUniEdge* first = tin.Edge(1);
    MtPoint *a = tin.Point(first->Lower()), *b = tin.Point(first->Higher());
    const double pa[3] = {a->x, a->y, a->z}, pb[3] = {b->x, b->y, b->z};
    // The way from the old edge to the new one goes over the coordinates of its end points, not
    // over its handle.
    MtUniEdge* copied = copy->Edge(copy->FindEdge(copy->FindPoint(pa), copy->FindPoint(pb)));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->breakFlags, 2);
    EXPECT_EQ(copied->flags, 0x20);
    copy->quiet = 1;
    // The triangles are found again from the edges alone, so their number shows that no edge was
    // lost.
    copy->AnalyzeStructure(-1);
    EXPECT_EQ(liveTriangles(*copy), liveTriangles(tin));
    expectSoundStructure(*copy);
}

TEST(TinCopy, TranslateMovesPointsAndKeepsQueriesWorking)
{
    MtTIN tin;
    buildJitteredGrid(tin, 4, 4, 10.0, 0.1, 41);
    // The outline is built beforehand so that the test can see Translate drop it; kept, it would
    // describe the old position.
    tin.EnsureOutline();
    ASSERT_NE(tin.outline, nullptr);
    const double probe[3] = {21, 19, 0};
    int before = tin.TriangleAt(probe, 1);
    ASSERT_GT(before, 0);
    const double delta[3] = {1000, 2000, 5};
    tin.Translate(delta, 0);
    // With 0 as second argument the point index is only marked as out of date. The lookup that
    // follows must work all the same.
    EXPECT_EQ(tin.points->rebuildPending, 1);
    EXPECT_EQ(tin.outline, nullptr);
    EXPECT_EQ(tin.offset[1], 2000);
    const double moved[3] = {1021, 2019, 0};
    // Moving the points keeps the triangle handles, so the shifted probe finds the same triangle.
    EXPECT_EQ(tin.TriangleAt(moved, 1), before);
    EXPECT_EQ(tin.TriangleAt(probe, 1), -1);
    expectSoundStructure(tin);
    const double none[3] = {0, 0, 0};
    // A zero shift with 1 as second argument changes no coordinates but brings the index up to
    // date.
    tin.Translate(none, 1);
    EXPECT_EQ(tin.points->rebuildPending, 0);
    expectSoundStructure(tin);
}

TEST(TinCopy, SinkReachesTheContainers)
{
    CapturedOutput out;
    // Declared before the TIN, the sink is destroyed after it, so the TIN never holds a pointer to
    // a dead sink.
    CountingSink sink;
    MtTIN tin;
    tin.SetDiagnosticSink(&sink);
    EXPECT_EQ(tin.points->diagnostics, &sink);
    EXPECT_EQ(tin.edges->diagnostics, &sink);
    EXPECT_EQ(tin.triangles.diagnostics, &sink);
    const double low[3] = {1, 1, 0}, high[3] = {1, 1, 9};
    tin.AddPointXYZ(low);
    tin.AddPointXYZ(high);
    // The second point has the same plan position at another elevation, which makes one record. It
    // goes to the sink and not to the printed output.
    EXPECT_EQ(sink.records, 1);
    EXPECT_EQ(out.text(), "");
}

TEST(TinCopy, VertexChainsAsPointsAndEdges)
{
    struct Case {
        int closed, joined, edges;
    };
    // The last vertex repeats the first, so five vertices make four points. The chain closes
    // itself, and asking for a closed one must not add a fifth edge.
    std::vector<std::array<double, 3>> square = {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}, {0, 0, 1}};
    for (Case c : {Case{1, 1, 4}, Case{0, 1, 4}, Case{1, 0, 0}}) {
        MtTIN tin;
        VertexNode* chain = chainOf(square);
        tin.AddVertexChain(chain, c.closed, c.joined);
        EXPECT_EQ(tin.points->Count(), 4);
        EXPECT_EQ(tin.edges->Count(), c.edges) << c.closed << c.joined;
        freeChain(chain);
        expectSoundStructure(tin);
    }
    std::vector<std::array<double, 3>> open = {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}};
    MtTIN tin;
    VertexNode* chain = chainOf(open);
    tin.AddVertexChain(chain, 1, 1);
    EXPECT_EQ(tin.edges->Count(), 3);  // the closing edge added
    // A null chain is accepted and adds nothing.
    tin.AddVertexChain(nullptr, 1, 1);
    freeChain(chain);
}

TEST(TinCopy, CopyWithoutBoundariesHasEverythingInsideAndNoTriangles)
{
    MtTIN tin;
    buildJitteredGrid(tin, 4, 4, 10.0, 0.1, 42);
    // The source is marked as outside on purpose: the copy must set its own marks and not take
    // these over.
    for (int h = 1; h <= tin.points->count; ++h) tin.Point(h)->state = 0;
    tin.Triangle(1)->inside = 0;
    const int triangles = liveTriangles(tin), points = tin.points->Count(), edges = tin.edges->Count();
    callbackMessages.clear();
    tin.messageCallback = keepMessage;
    std::unique_ptr<MtTIN> copy(tin.Copy(nullptr, tin.LastEdgeHandle(), 0));
    // The whole list is compared, so a second message would fail the test too.
    EXPECT_EQ(callbackMessages, std::vector<std::string>{"Creating a copy of TIN..."});
    EXPECT_EQ(copy->points->Count(), points);
    EXPECT_EQ(copy->edges->Count(), edges);
    EXPECT_EQ(copy->triangles.count, 0);
    for (int h = 1; h <= copy->points->count; ++h) EXPECT_EQ(copy->Point(h)->state, 1);
    for (int h = 1; h <= copy->edges->count; ++h) EXPECT_EQ(copy->Edge(h)->inside, 1);
    expectSoundStructure(*copy);
    // The source keeps its triangles and its marks.
    EXPECT_EQ(liveTriangles(tin), triangles);
    EXPECT_EQ(tin.Point(1)->state, 0);
    EXPECT_EQ(tin.Triangle(1)->inside, 0);
    expectSoundStructure(tin);
}

TEST(TinCopy, CopyClipsWithTheBoundaryEdgesForcedIn)
{
    CapturedOutput out;
    MtTIN tin;
    buildTriangulatedPlane(tin, 10, 0.5);
    const int triangles = liveTriangles(tin), points = tin.points->Count();
    BoundaryPolygon* list = polygon(ring({{2.5, 2.5}, {6.5, 2.5}, {6.5, 6.5}, {2.5, 6.5}}), 0);
    std::unique_ptr<MtTIN> copy(tin.Copy(list, tin.LastEdgeHandle(), 0));
    EXPECT_NEAR(insidePlanArea(*copy), 16.0, 1e-9);
    // Bit 2 marks the edges that came from the boundary. A triangle on both sides proves that they
    // are part of the triangulation and not lying loose across it.
    int boundaryEdges = 0;
    for (int h = 1; h <= copy->edges->count; ++h)
        if (MtUniEdge* e = copy->Edge(h); e && (e->breakFlags & 2)) {
            ++boundaryEdges;
            EXPECT_TRUE(e->posTri != 0 && e->negTri != 0) << "boundary edge " << h << " left out";
        }
    // Four sides in 20 or more pieces mean that they were split where they met the edges of the
    // plane.
    EXPECT_GE(boundaryEdges, 20);
    expectSoundStructure(*copy);
    freePolygonList(&list);
    // The source is not clipped.
    EXPECT_EQ(liveTriangles(tin), triangles);
    EXPECT_EQ(tin.points->Count(), points);
    for (int h = 1; h <= tin.triangles.count; ++h)
        if (MtTri* t = tin.Triangle(h)) {
            EXPECT_EQ(t->inside, 1);
        }
    expectSoundStructure(tin);
}

namespace {

// A TIN whose copies remember the first edge their boundary step was given.
struct RecordingTin : MtTIN {
    // Copy gets its new TIN from this virtual method, so returning a RecordingTin is what lets the
    // test see the later call. The base duplicate is a plain MtTIN, so its edges are added again
    // to a fresh object. The loop relies on a fresh duplicate having no gaps in its edge handles.
    MtTIN* Duplicate() override
    {
        std::unique_ptr<MtTIN> plain(MtTIN::Duplicate());
        auto* copy = new RecordingTin;
        copy->tolerance = plain->tolerance;
        for (int e = 1; e <= plain->edges->count; ++e) {
            MtUniEdge* edge = plain->Edge(e);
            MtPoint *a = plain->Point(edge->p1), *b = plain->Point(edge->p2);
            const double pa[3] = {a->x, a->y, a->z}, pb[3] = {b->x, b->y, b->z};
            copy->AddEdge(copy->AddPointXYZ(pa), copy->AddPointXYZ(pb), 0.0);
        }
        return copy;
    }
    int ApplyBoundaries(BoundaryPolygon* list, int firstEdge, int mode, int fillMode,
                        const char* companionPath) override
    {
        // Only the handle is noted; the real work still happens in the base class. The starting
        // value -1 tells a step that never ran from one that was given 0.
        handedEdge = firstEdge;
        return MtTIN::ApplyBoundaries(list, firstEdge, mode, fillMode, companionPath);
    }
    int handedEdge = -1;
};

}  // namespace

TEST(TinCopy, CopyHandsOnItsOwnHandleOfTheEdge)
{
    // A deleted edge leaves a gap in the edge handles, so handles differ in the copy.
    RecordingTin tin;
    buildTriangulatedPlane(tin, 6, 1.0);
    tin.DeleteEdge(5);
    const int last = tin.LastEdgeHandle();
    // If the last handle is above the number of live edges, there is a gap; without one this test
    // would prove nothing.
    ASSERT_GT(last, tin.edges->Count());
    int deleted = 0, middle = 0;
    // Afterwards deleted is the first gap and middle is the highest live handle below the last
    // one.
    for (int h = 1; h < last; ++h) {
        if (tin.Edge(h) == nullptr && deleted == 0) deleted = h;
        if (tin.Edge(h) != nullptr) middle = h;
    }
    ASSERT_NE(deleted, 0);
    auto copyHandleOf = [&tin](MtTIN& copy, int e) {
        MtPoint *a = tin.Point(tin.Edge(e)->p1), *b = tin.Point(tin.Edge(e)->p2);
        const double pa[3] = {a->x, a->y, a->z}, pb[3] = {b->x, b->y, b->z};
        return copy.FindEdge(copy.FindPoint(pa), copy.FindPoint(pb));
    };
    struct Case {
        const char* what;
        int edge;
        bool live;
    };
    for (Case c : {Case{"last edge", last, true}, Case{"an earlier edge", middle, true},
                   Case{"a deleted edge", deleted, false}, Case{"no edge", 0, false}}) {
        std::unique_ptr<MtTIN> copy(tin.Copy(nullptr, c.edge, 0));
        // The cast fails if the copy was not made through the overridden Duplicate.
        auto* recorded = dynamic_cast<RecordingTin*>(copy.get());
        ASSERT_NE(recorded, nullptr);
        // A handle that names no edge in the source must arrive as 0, because the same number
        // could belong to some unrelated edge in the copy.
        const int expected = c.live ? copyHandleOf(*copy, c.edge) : 0;
        if (c.live) {
            EXPECT_NE(expected, 0) << c.what;
        }
        EXPECT_EQ(recorded->handedEdge, expected) << c.what;
        EXPECT_EQ(copy->points->Count(), tin.points->Count()) << c.what;
        expectSoundStructure(*copy);
    }
    expectSoundStructure(tin);
}
