/*
 * Checks how MtTIN derives triangles from bare edges and outlines from triangles. The structure
 * tests copy the points and edges of a finished TIN into an empty one, run AnalyzeStructure and
 * compare the triangle counts. The outline tests call BuildOutline for a list that the test frees,
 * or EnsureOutline for the one kept in the TIN, and look at polygon kinds, chain lengths and the
 * edges that remain. Chains are closed by repeating the first vertex, so a loop of n edges counts
 * n + 1 vertices.
 */
#include "tin_support.h"

#include "geometry/chain_passes.h"

#include "tin/tin_services.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The points and edges of source, without its triangles.
void copyEdges(MtTIN& source, MtTIN& target)
{
    for (int h = 1; h <= source.points->count; ++h) {
        MtPoint* p = source.Point(h);
        const double at[3] = {p->x, p->y, p->z};
        // Ids must come out the same in both TINs, because the edges below refer to their end
        // points by id.
        ASSERT_EQ(target.AddPointXYZ(at), h);
    }
    // Edge returns null for an id with no live edge, and those ids are skipped.
    for (int e = 1; e <= source.edges->count; ++e)
        if (MtUniEdge* edge = source.Edge(e)) target.AddEdge(edge->p1, edge->p2, 0);
}

int polygons(BoundaryPolygon* list, int kind)
{
    int n = 0;
    for (; list != nullptr; list = list->next) n += list->kind == kind;
    return n;
}

// Three triangles around a centre point: a hull of three edges.
void addFan(MtTIN& tin)
{
    // Point m lies inside the triangle a, b, c, so the fan has three hull edges and three spokes.
    const double a[3] = {0, 0, 0}, b[3] = {30, 0, 0}, c[3] = {15, 25, 0}, m[3] = {15, 8, 5};
    tin.AddTriangleXYZ(a, b, m, 0);
    tin.AddTriangleXYZ(b, c, m, 0);
    tin.AddTriangleXYZ(c, a, m, 0);
}

}  // namespace

TEST(TinStructure, EdgesOnlyGetAllTheirTrianglesInOnePass)
{
    MtTIN grid;
    buildJitteredGrid(grid, 6, 5, 10.0, 0.2, 21);
    MtTIN tin;
    tin.quiet = 1;
    copyEdges(grid, tin);
    tin.AnalyzeStructure(-1);
    EXPECT_EQ(liveTriangles(tin), liveTriangles(grid));
    expectSoundStructure(tin);
    // A second pass over a complete structure must neither add triangles again nor lose some.
    tin.AnalyzeStructure(-1);
    EXPECT_EQ(liveTriangles(tin), liveTriangles(grid));
    expectSoundStructure(tin);
}

TEST(TinStructure, TriangularHullIsNotMadeATriangle)
{
    MtTIN fan;
    addFan(fan);
    MtTIN tin;
    tin.quiet = 1;
    copyEdges(fan, tin);
    tin.AnalyzeStructure(0);
    // The hull also has three edges, so seen from outside it looks like a face to fill. A fourth
    // triangle here would cover the other three.
    EXPECT_EQ(liveTriangles(tin), 3);
    expectSoundStructure(tin);
}

TEST(TinStructure, LargerEmptyFaceStaysEmptyWithItsSidesMarked)
{
    MtTIN tin;
    tin.quiet = 1;
    for (auto p : {std::array<double, 3>{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}) tin.AddPointXYZ(p.data());
    // The modulo closes the ring: the edges are 1-2, 2-3, 3-4 and 4-1.
    for (int i = 1; i <= 4; ++i) tin.AddEdge(i, i % 4 + 1, 0);
    tin.AnalyzeStructure(0);
    // A face with four sides is not split into triangles; it is only traced.
    EXPECT_EQ(tin.triangles.count, 0);
    for (int e = 1; e <= 4; ++e) EXPECT_EQ(tin.Edge(e)->flags & 3, 3) << e;  // traced on both sides
}

TEST(TinStructure, ProgressMeterRunsUnlessQuiet)
{
    // Static because the lambdas below are passed without captures and so cannot reach an ordinary
    // local.
    static std::vector<std::string> calls;
    calls.clear();
    {
        KeptTinServices kept;
        setTinServices({nullptr, nullptr, [](const char* label, int, int) { calls.emplace_back(label); }, nullptr,
                        [] { calls.emplace_back("end"); }, nullptr, nullptr});
        MtTIN tin;
        addFan(tin);
        tin.AnalyzeStructure(0);
        // The quiet run must add nothing, so the list holds one label and one end from the first
        // run only.
        tin.quiet = 1;
        tin.AnalyzeStructure(0);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"Analyzing TIN structure...", "end"}));
}

TEST(TinOutline, NoTrianglesEverMeansNoOutlineAndNothingDeleted)
{
    MtTIN tin;
    for (auto p : {std::array<double, 3>{0, 0, 0}, {10, 0, 0}}) tin.AddPointXYZ(p.data());
    tin.AddEdge(1, 2, 0);
    EXPECT_EQ(tin.BuildOutline(1, 0), nullptr);
    // With no triangles at all the bare edge survives, whereas the test further down expects
    // EnsureOutline to delete one when triangles exist.
    EXPECT_EQ(tin.edges->Count(), 1);
}

TEST(TinOutline, OneTriangleHasAnOutlineOfThreeEdges)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 10, 0};
    tin.AddTriangleXYZ(a, b, c, 0);
    BoundaryPolygon* list = tin.BuildOutline(1, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_EQ(list->kind, 1);
    // Three edges give four vertices, the last closing the loop on the first.
    EXPECT_EQ(chainCount(list->chain), 4);
    EXPECT_EQ(chainOrientation(list->chain, 0), 1);
    freePolygonList(&list);
    // In a lone triangle no edge may have a triangle on both sides.
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(tin.Edge(e)->posTri == 0 || tin.Edge(e)->negTri == 0, true);
    tin.EnsureOutline();
    ASSERT_NE(tin.outline, nullptr);
    // The outer loop is kind 0 in the outline kept by the TIN, but kind 1 in the list from
    // BuildOutline(1, 0).
    EXPECT_EQ(tin.outline->kind, 0);
    EXPECT_EQ(tin.outlineMax[0], 10.0);
    expectSoundStructure(tin);
}

TEST(TinOutline, HoleBecomesAnExclusion)
{
    MtTIN tin;
    buildJitteredGrid(tin, 5, 5, 10.0, 0.1, 30);
    // Delete the triangles around the middle of the grid.
    for (int t = 1; t <= tin.triangles.count; ++t) {
        MtPoint* c[3];
        if (!cornersOf(tin, t, c)) continue;
        double cx = (c[0]->x + c[1]->x + c[2]->x) / 3, cy = (c[0]->y + c[1]->y + c[2]->y) / 3;
        // Without jitter, centroids in the middle cell lie at 23.3 and 26.7, and the nearest ones
        // outside it at 16.7 and 33.3. Limits of 18 and 32 therefore pick the two triangles of
        // that cell and leave room for the jitter.
        if (cx > 18 && cx < 32 && cy > 18 && cy < 32) tin.DeleteTriangle(t, 1);
    }
    tin.EnsureOutline();
    // One outer loop of kind 0 and one loop of kind 1 around the hole.
    EXPECT_EQ(polygons(tin.outline, 0), 1);
    EXPECT_EQ(polygons(tin.outline, 1), 1);
    const double inHole[3] = {25, 25, 0}, onSurface[3] = {5, 5, 0};
    EXPECT_EQ(tin.TriangleAt(inHole, 1), -1);
    EXPECT_GT(tin.TriangleAt(onSurface, 1), 0);
    expectSoundStructure(tin);
}

TEST(TinOutline, BareEdgesAreDeletedAndTheOutlineDroppedWhenTrianglesChange)
{
    MtTIN tin;
    addFan(tin);
    const double far[3] = {100, 100, 0};
    int lone = tin.AddPointXYZ(far);
    // This edge runs to a point that no triangle uses, so it borders nothing and building the
    // outline removes it.
    int bare = tin.AddEdge(1, lone, 0);
    tin.EnsureOutline();
    EXPECT_EQ(tin.Edge(bare), nullptr);
    ASSERT_NE(tin.outline, nullptr);
    EXPECT_EQ(chainCount(tin.outline->chain), 4);
    // The stored outline describes the old set of triangles, so a deletion has to reset it to
    // null.
    tin.DeleteTriangle(1, 0);
    EXPECT_EQ(tin.outline, nullptr);
    expectSoundStructure(tin);
}

TEST(TinOutline, TrianglesTouchingAtAVertexGiveOneLoopThroughIt)
{
    CapturedOutput out;
    MtTIN tin;
    tin.quiet = 1;
    // The two triangles share only the vertex c at (5, 5), so the trace must pass through it twice
    // instead of splitting into two loops.
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {5, 5, 0}, d[3] = {0, 10, 0}, e[3] = {10, 10, 0};
    tin.AddTriangleXYZ(a, b, c, 0);
    tin.AddTriangleXYZ(c, e, d, 0);
    BoundaryPolygon* list = tin.BuildOutline(1, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_EQ(list->kind, 1);
    EXPECT_EQ(chainCount(list->chain), 7);  // six border edges, the pinch vertex twice
    EXPECT_EQ(out.text(), "");
    freePolygonList(&list);
    expectSoundStructure(tin);
}

TEST(TinOutline, TraceThatRemovesAnOffendingTriangleGoesOnOverTheSidesItOpened)
{
    CapturedOutput out;
    MtTIN tin;
    tin.quiet = 1;
    // The second triangle lies inside the first, on the same side of their common edge.
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 10, 0}, d[3] = {2, 2, 0};
    tin.AddTriangleXYZ(a, b, c, 0);
    tin.AddTriangleXYZ(a, d, c, 0);
    BoundaryPolygon* list = tin.BuildOutline(1, 1);
    EXPECT_NE(out.text().find("removed an offending triangle 2"), std::string::npos);
    EXPECT_NE(out.text().find("Unable to create outline"), std::string::npos);
    EXPECT_EQ(liveTriangles(tin), 1);
    // Both edges to d go with the removed triangle, and the three sides of the first one stay.
    EXPECT_EQ(tin.edges->Count(), 3);
    // The side of the common edge that the removal opened is traced: the first triangle's outline.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_EQ(list->kind, 1);
    EXPECT_EQ(chainCount(list->chain), 4);
    freePolygonList(&list);
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(tin.Edge(e)->posTri == 0 || tin.Edge(e)->negTri == 0, true);
}
