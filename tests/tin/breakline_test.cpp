/*
 * Checks how a breakline segment is worked into an existing triangulation. A test first adds the
 * segment as a loose edge and then calls InsertBreaklineSegment, whose result tells the outcome:
 * positive when the edge itself ends up in the triangulation, -1 when it was split at another
 * breakline, -2 when it was split at a vertex, -3 when it failed. Counters on the TIN record
 * failures and crossings that do not fit in elevation. The last test covers the distance and
 * edge-walking helpers.
 */
#include "tin_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

// A triangulated 4 x 4 grid of 10-unit cells at elevation 0, frame removed.
void triangulatedGrid(MtTIN& tin)
{
    tin.quiet = 1;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            // The small shifts keep the nodes off straight lines and exact squares. Node i = 2, j
            // = 2 lands at (20, 20.4), which the vertex case further down aims at.
            const double p[3] = {i * 10.0 + (j % 2) * 0.3, j * 10.0 + (i % 3) * 0.2, 0};
            tin.AddPointXYZ(p);
        }
    ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
}

// A breakline edge between two new or existing points.
int breakline(MtTIN& tin, std::array<double, 3> a, std::array<double, 3> b)
{
    int e = tin.AddEdge(tin.AddPointXYZ(a.data()), tin.AddPointXYZ(b.data()), 0.0);
    // The mark has to be set before the insertion, because a later segment that meets this edge
    // must find a breakline there and not an edge it may replace.
    tin.Edge(e)->breakFlags = 2;
    return e;
}

}  // namespace

TEST(TinBreakline, AlreadyPresentChangesNothing)
{
    MtTIN tin;
    triangulatedGrid(tin);
    int e = 0;
    // An edge with a triangle on both sides is certainly part of the triangulation already, so
    // inserting it has nothing to do.
    for (int h = 1; h <= tin.edges->count && e == 0; ++h)
        if (MtUniEdge* edge = tin.Edge(h); edge != nullptr && edge->posTri != 0 && edge->negTri != 0) e = h;
    tin.Edge(e)->breakFlags = 2;
    int triangles = liveTriangles(tin);
    EXPECT_EQ(tin.InsertBreaklineSegment(e, 0, 0), 1);
    // Bit 0x20 appears on an edge that was really worked in, as the next test shows; here it must
    // stay clear.
    EXPECT_EQ(tin.Edge(e)->flags & 0x20, 0);
    EXPECT_EQ(liveTriangles(tin), triangles);
}

TEST(TinBreakline, OneCrossedEdgeIsReplacedByTheSegment)
{
    MtTIN tin;
    const double p1[3] = {0, 0, 0}, p2[3] = {10, 0, 0}, p3[3] = {10, 10, 0}, p4[3] = {0, 10, 0};
    tin.AddTriangleXYZ(p1, p2, p3, 1);
    tin.AddTriangleXYZ(p1, p3, p4, 1);
    // Points get their handles in the order they are first added, so 1 to 4 run around the square.
    // The triangles share diagonal 1-3, and this edge is the other diagonal.
    int e = tin.AddEdge(2, 4, 0.0);
    tin.Edge(e)->breakFlags = 2;
    EXPECT_EQ(tin.InsertBreaklineSegment(e, 0, 0), 1);
    EXPECT_EQ(tin.FindEdge(1, 3), 0);
    EXPECT_NE(tin.Edge(e)->flags & 0x20, 0);
    // Swapping the diagonal of the square replaces two triangles by two others.
    EXPECT_EQ(liveTriangles(tin), 2);
    expectSoundStructure(tin);
}

TEST(TinBreakline, OutcomesByWhatTheSegmentMeets)
{
    struct Case {
        const char* what;
        std::array<double, 3> a, b;
        int result;
    };
    const Case cases[] = {
        {"several crossed edges", {2, 13, 0}, {38, 27, 0}, 2},
        {"through a vertex", {12, 20.4, 0}, {28, 20.4, 0}, -2},
    };
    for (const Case& c : cases) {
        MtTIN tin;
        triangulatedGrid(tin);
        int e = breakline(tin, c.a, c.b);
        int a = tin.FindPoint(c.a.data()), b = tin.FindPoint(c.b.data());
        int r = tin.InsertBreaklineSegment(e, 0, 0);
        if (c.result > 0) {
            // A positive expectation is a lower bound, since the exact number depends on how the
            // grid was triangulated. Negative results must match exactly.
            EXPECT_GE(r, c.result) << c.what;
            EXPECT_NE(tin.Edge(e)->flags & 0x20, 0) << c.what;
            EXPECT_NE(tin.Edge(e)->posTri, 0) << c.what;
            EXPECT_NE(tin.Edge(e)->negTri, 0) << c.what;
        } else {
            EXPECT_EQ(r, c.result) << c.what;
            // This is the grid node halfway along the segment from x = 12 to x = 28.
            const double w[3] = {20, 20.4, 0};
            int v = tin.FindPoint(w);
            // The two pieces: new breakline edges, or edges already running there.
            EXPECT_EQ(tin.WalkEdgesToward(a, v), 1);
            EXPECT_EQ(tin.WalkEdgesToward(v, b), 1);
            // The two pieces took the place of the whole segment, so its handle no longer names an
            // edge. Do not use e after a split.
            EXPECT_EQ(tin.Edge(e), nullptr);
        }
        EXPECT_EQ(tin.failedBreaklines, 0) << c.what;
        expectSoundStructure(tin);
    }
}

TEST(TinBreakline, CrossingAnotherBreakline)
{
    // The lines cross at (21, 21), the first at elevation 2 and the second at 2 + dz. Equal
    // elevations share a point there; a difference of 1 is a conflict.
    for (double dz : {0.0, 1.0}) {
        CapturedOutput out;
        MtTIN tin;
        triangulatedGrid(tin);
        int first = breakline(tin, {{3, 21, 2}}, {{37, 21, 2}});
        ASSERT_GE(tin.InsertBreaklineSegment(first, 0, 0), 0);
        // Output is switched on only now, so that the captured text belongs to the second segment
        // alone.
        tin.quiet = 0;
        int second = breakline(tin, {{21, 3, 2 + dz}}, {{21, 37, 2 + dz}});
        int r = tin.InsertBreaklineSegment(second, 0, 0);
        if (dz == 0.0) {
            EXPECT_EQ(r, -1);
            const double meet[3] = {21, 21, 0};
            // The point lies at elevation 2 but is found with a probe at 0: points are looked up
            // by plan position.
            EXPECT_NE(tin.FindPoint(meet), 0);
            EXPECT_EQ(out.text(), "");
        } else {
            EXPECT_EQ(r, -3);
            // A conflicting crossing raises both counters, and the segment is removed.
            EXPECT_EQ(tin.crossingBreaklines, 1);
            EXPECT_EQ(tin.failedBreaklines, 1);
            EXPECT_EQ(tin.Edge(second), nullptr);
            EXPECT_NE(out.text().find("\nCrossing barrier lines at (21.000,21.000), elevation difference of 1.00000\n"),
                      std::string::npos)
                << out.text();
        }
        expectSoundStructure(tin);
    }
}

TEST(TinBreakline, TakingTheCrossedElevationAvoidsTheFailure)
{
    MtTIN tin;
    triangulatedGrid(tin);
    int first = breakline(tin, {{3, 21, 2}}, {{37, 21, 2}});
    tin.InsertBreaklineSegment(first, 0, 0);
    int second = breakline(tin, {{21, 3, 5}}, {{21, 37, 5}});
    // The lines are 3 apart in elevation. With the last argument set, the segment takes over the
    // crossed line's elevation and is split like one that fits.
    EXPECT_EQ(tin.InsertBreaklineSegment(second, 0, 1), -1);
    EXPECT_EQ(tin.crossingBreaklines, 0);
}

TEST(TinBreakline, MissingEdgeFails)
{
    MtTIN tin;
    triangulatedGrid(tin);
    EXPECT_EQ(tin.InsertBreaklineSegment(9999, 0, 0), -3);
    // An unknown handle counts as a failed breakline too.
    EXPECT_EQ(tin.failedBreaklines, 1);
}

TEST(TinWalks, DistanceToALineAndEdgePaths)
{
    MtTIN tin;
    for (auto p : {std::array<double, 3>{0, 0, 0}, {10, 0, 10}, {5, 3, 0}, {20, 0, 0}, {1e-4, 0, 0}})
        tin.AddPointXYZ(p.data());
    double foot[3];
    // The distance is measured in plan: point 3 is 3 units off the line, squared 9. Its foot is
    // halfway between elevations 0 and 10, hence 5.
    EXPECT_DOUBLE_EQ(tin.DistanceToLineSquared(3, 1, 2, foot), 9.0);
    EXPECT_DOUBLE_EQ(foot[2], 5.0);
    // A short line is normalised too: the foot of point 3 lies on the line's extension.
    EXPECT_NEAR(tin.DistanceToLineSquared(3, 1, 5, nullptr), 9.0, 1e-9);
    // A line from a point to itself has no direction, so the distance to that point is used: 25 +
    // 9 = 34.
    EXPECT_DOUBLE_EQ(tin.DistanceToLineSquared(3, 1, 1, nullptr), 34.0);
    // An unknown handle gives this large value, so callers must test for it before using the
    // result as a distance.
    EXPECT_EQ(tin.DistanceToLineSquared(3, 1, 99, nullptr), 98765432.1);
    tin.AddEdge(1, 2, 0);
    tin.AddEdge(2, 4, 0);
    EXPECT_EQ(tin.WalkEdgesToward(1, 2), 1);
    EXPECT_EQ(tin.WalkEdgesToward(1, 4), 1);  // through point 2
    // No chain of edges runs towards point 3, and an unknown starting point gives the same 0.
    EXPECT_EQ(tin.WalkEdgesToward(1, 3), 0);
    EXPECT_EQ(tin.WalkEdgesToward(99, 3), 0);
}
