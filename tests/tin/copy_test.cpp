#include "tin_support.h"

#include "tin/tin_diagnostics.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

VertexNode* chainOf(const std::vector<std::array<double, 3>>& vertices)
{
    VertexNode* head = nullptr;
    for (auto it = vertices.rbegin(); it != vertices.rend(); ++it) {
        VertexNode* n = tingeo::newNode(it->data());
        n->next = head;
        head = n;
    }
    return head;
}

struct CountingSink : MtDiagnosticSink {
    void AddRecord(MtDiagnosticRecord* record) override
    {
        ++records;
        delete record;
    }
    int records = 0;
};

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
    EXPECT_EQ(copy->points->Count(), tin.points->Count() - 1);
    EXPECT_EQ(copy->edges->Count(), tin.edges->Count());
    EXPECT_EQ(copy->triangles.count, 0);
    EXPECT_EQ(copy->structureMode, 1);
    EXPECT_EQ(copy->FindPoint(lone), 0);
    MtUniEdge* first = tin.Edge(1);
    MtPoint *a = tin.Point(first->Lower()), *b = tin.Point(first->Higher());
    const double pa[3] = {a->x, a->y, a->z}, pb[3] = {b->x, b->y, b->z};
    MtUniEdge* copied = copy->Edge(copy->FindEdge(copy->FindPoint(pa), copy->FindPoint(pb)));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->breakFlags, 2);
    EXPECT_EQ(copied->flags, 0x20);
    copy->quiet = 1;
    copy->AnalyzeStructure(-1);
    EXPECT_EQ(liveTriangles(*copy), liveTriangles(tin));
    expectSoundStructure(*copy);
}

TEST(TinCopy, TranslateMovesPointsAndKeepsQueriesWorking)
{
    MtTIN tin;
    buildJitteredGrid(tin, 4, 4, 10.0, 0.1, 41);
    tin.EnsureOutline();
    ASSERT_NE(tin.outline, nullptr);
    const double probe[3] = {21, 19, 0};
    int before = tin.TriangleAt(probe, 1);
    ASSERT_GT(before, 0);
    const double delta[3] = {1000, 2000, 5};
    tin.Translate(delta, 0);
    EXPECT_EQ(tin.points->rebuildPending, 1);
    EXPECT_EQ(tin.outline, nullptr);
    EXPECT_EQ(tin.offset[1], 2000);
    const double moved[3] = {1021, 2019, 0};
    EXPECT_EQ(tin.TriangleAt(moved, 1), before);
    EXPECT_EQ(tin.TriangleAt(probe, 1), -1);
    expectSoundStructure(tin);
    const double none[3] = {0, 0, 0};
    tin.Translate(none, 1);
    EXPECT_EQ(tin.points->rebuildPending, 0);
    expectSoundStructure(tin);
}

TEST(TinCopy, SinkReachesTheContainers)
{
    CapturedOutput out;
    CountingSink sink;
    MtTIN tin;
    tin.SetDiagnosticSink(&sink);
    EXPECT_EQ(tin.points->diagnostics, &sink);
    EXPECT_EQ(tin.edges->diagnostics, &sink);
    EXPECT_EQ(tin.triangles.diagnostics, &sink);
    const double low[3] = {1, 1, 0}, high[3] = {1, 1, 9};
    tin.AddPointXYZ(low);
    tin.AddPointXYZ(high);
    EXPECT_EQ(sink.records, 1);
    EXPECT_EQ(out.text(), "");
}

TEST(TinCopy, VertexChainsAsPointsAndEdges)
{
    struct Case {
        int closed, joined, edges;
    };
    std::vector<std::array<double, 3>> square = {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}, {0, 0, 1}};
    for (Case c : {Case{1, 1, 4}, Case{0, 1, 4}, Case{1, 0, 0}}) {
        MtTIN tin;
        VertexNode* chain = chainOf(square);
        tin.AddVertexChain(chain, c.closed, c.joined);
        EXPECT_EQ(tin.points->Count(), 4);
        EXPECT_EQ(tin.edges->Count(), c.edges) << c.closed << c.joined;
        tingeo::freeNodes(chain);
        expectSoundStructure(tin);
    }
    std::vector<std::array<double, 3>> open = {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}};
    MtTIN tin;
    VertexNode* chain = chainOf(open);
    tin.AddVertexChain(chain, 1, 1);
    EXPECT_EQ(tin.edges->Count(), 3);  // the closing edge added
    tin.AddVertexChain(nullptr, 1, 1);
    tingeo::freeNodes(chain);
}
