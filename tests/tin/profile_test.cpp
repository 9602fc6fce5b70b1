/*
 * Checks the vertex chains that MtTIN makes by laying segments or chains over the surface. The
 * tests run on a tilted plane with a known formula, so the elevation at a position can be computed
 * directly. Profile returns its vertices from the end of the segment back to the start, while
 * ProfileResampled keeps the order of its input. The returned chains belong to the test, which
 * frees them, and the same hull list is passed again to later calls on the same TIN.
 */
#include "tin_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

std::vector<std::array<double, 3>> nodesOf(const VertexNode* chain)
{
    // Copies the coordinates, so the result stays valid after the chain is freed; the chain itself
    // is not freed here.
    std::vector<std::array<double, 3>> out;
    for (; chain != nullptr; chain = chain->next) out.push_back({chain->x, chain->y, chain->z});
    return out;
}

// A tilted plane z = x / 10 + y / 20 over a 4 x 4 grid of 10-unit cells.
void tiltedGrid(MtTIN& tin)
{
    // Four by four cells with two triangles each make 32 triangles over the square from 0 to 40.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            auto at = [](double x, double y) { return std::array<double, 3>{x, y, x / 10 + y / 20}; };
            auto a = at(i * 10, j * 10), b = at(i * 10 + 10, j * 10), c = at(i * 10 + 10, j * 10 + 10),
                 d = at(i * 10, j * 10 + 10);
            tin.AddTriangleXYZ(a.data(), b.data(), c.data(), 1);
            tin.AddTriangleXYZ(a.data(), c.data(), d.data(), 1);
        }
}

}  // namespace

TEST(TinProfile, SegmentInsideOneTriangle)
{
    MtTIN tin;
    tiltedGrid(tin);
    MtListLong hull(2);
    // Both ends lie below the diagonal of the first cell, so no edge is crossed and the profile is
    // just the two end points.
    const double a[3] = {6, 2, 0}, b[3] = {8, 3, 0};
    VertexNode* profile = tin.Profile(a, b, nullptr, &hull, 0);
    auto nodes = nodesOf(profile);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_NEAR(nodes[0][0], 8, 1e-9);  // b first: the chain is built head first
    EXPECT_NEAR(nodes[0][2], 0.8 + 0.15, 1e-9);
    EXPECT_NEAR(nodes[1][2], 0.6 + 0.1, 1e-9);
    freeChain(profile);
    // A segment only 1e-7 long counts as having no length and gives no profile.
    const double c[3] = {6 + 1e-7, 2, 0};
    EXPECT_EQ(tin.Profile(a, c, nullptr, &hull, 0), nullptr);
}

TEST(TinProfile, AcrossTheGridEveryVertexIsOnTheSurface)
{
    MtTIN tin;
    tiltedGrid(tin);
    MtListLong hull(2);
    const double a[3] = {1, 2, 0}, b[3] = {37, 33, 0};
    VertexNode* profile = tin.Profile(a, b, nullptr, &hull, 1);
    auto nodes = nodesOf(profile);
    EXPECT_GT(nodes.size(), 8u);
    // Crossing points are interpolated on edges, and since the surface is one plane they must
    // satisfy its formula too.
    for (const auto& n : nodes) EXPECT_NEAR(n[2], n[0] / 10 + n[1] / 20, 1e-9);
    EXPECT_NEAR(nodes.front()[0], 37, 1e-9);
    EXPECT_NEAR(nodes.back()[0], 1, 1e-9);
    freeChain(profile);
}

TEST(TinProfile, ThroughATinPoint)
{
    MtTIN tin;
    tiltedGrid(tin);
    MtListLong hull(2);
    // This segment is y = x + 10, which also runs along the diagonals of the cells it passes. It
    // therefore meets the grid lines at a vertex and not in the middle of an edge.
    const double a[3] = {5, 15, 0}, b[3] = {15, 25, 0};  // through the vertex (10, 20)
    VertexNode* profile = tin.Profile(a, b, nullptr, &hull, 1);
    bool found = false;
    for (const auto& n : nodesOf(profile)) found = found || (std::fabs(n[0] - 10) < 1e-9 && std::fabs(n[1] - 20) < 1e-9);
    EXPECT_TRUE(found);
    freeChain(profile);
}

TEST(TinProfile, LeavingAndComingBack)
{
    MtTIN tin;
    tiltedGrid(tin);
    for (int t = 1; t <= tin.triangles.count; ++t) {
        MtPoint* c[3];
        if (!cornersOf(tin, t, c)) continue;
        double cx = (c[0]->x + c[1]->x + c[2]->x) / 3;
        // Unjittered centroids in this column lie at 23.3 and 26.7, so its eight triangles go and
        // the neighbouring columns stay.
        if (cx > 20 && cx < 30) tin.DeleteTriangle(t, 1);  // a gap between x 20 and 30
    }
    MtListLong hull(2);
    const double a[3] = {5, 15, 0}, b[3] = {35, 15, 0};
    VertexNode* profile = tin.Profile(a, b, nullptr, &hull, 0);
    auto nodes = nodesOf(profile);
    int atExit = 0, atEntry = 0;
    for (const auto& n : nodes) {
        atExit += std::fabs(n[0] - 20) < 1e-9;
        atEntry += std::fabs(n[0] - 30) < 1e-9;
    }
    EXPECT_GE(atExit, 1);
    EXPECT_EQ(atEntry, 2);  // the re-entry point, from the hull and then on the surface
    EXPECT_NEAR(nodes.front()[0], 35, 1e-9);
    freeChain(profile);
    // With the last argument 1 instead of 0, the doubled vertex at x = 30 is reduced to one.
    profile = tin.Profile(a, b, nullptr, &hull, 1);
    atEntry = 0;
    for (const auto& n : nodesOf(profile)) atEntry += std::fabs(n[0] - 30) < 1e-9;
    EXPECT_EQ(atEntry, 1);
    freeChain(profile);
}

TEST(TinProfile, OffTheTinStartsWithItsOwnStart)
{
    MtTIN tin;
    tiltedGrid(tin);
    tin.EnsureOutline();
    MtListLong hull(2);
    // The start lies 10 units outside and carries z = 7. There is no surface under it to take an
    // elevation from, so it must appear unchanged as the last vertex.
    const double a[3] = {-10, 5, 7}, b[3] = {10, 5, 0};
    VertexNode* profile = tin.Profile(a, b, nullptr, &hull, 0);
    auto nodes = nodesOf(profile);
    ASSERT_GE(nodes.size(), 3u);
    EXPECT_EQ(nodes.back()[0], -10);
    EXPECT_EQ(nodes.back()[2], 7);
    freeChain(profile);
    double out[3];
    // The result is positive when the segment meets the outline, with the crossing in out, here at
    // x = 0. It is 0 when there is none, as for the second segment, which passes below the grid.
    EXPECT_GT(tin.IntersectOutline(a, b, &hull, out, 0), 0);
    EXPECT_NEAR(out[0], 0, 1e-9);
    const double far1[3] = {-10, -10, 0}, far2[3] = {-5, -10, 0};
    EXPECT_EQ(tin.IntersectOutline(far1, far2, &hull, out, 0), 0);
}

TEST(TinProfile, HullEdgesWithoutAnOutline)
{
    MtTIN tin;
    tiltedGrid(tin);
    MtListLong hull(2);
    const double a[3] = {-10, 5, 0}, b[3] = {10, 5, 0};
    double out[3];
    int e = tin.IntersectOutline(a, b, &hull, out, 0);
    EXPECT_GT(e, 0);
    // EnsureOutline was not called, so the call collects the border edges in hull: four sides of
    // four edges each.
    EXPECT_EQ(hull.count, 16);
    EXPECT_NEAR(out[0], 0, 1e-9);
}

TEST(TinProfile, ResampledChainKeepsOnlyWhereTheSlopeChanges)
{
    MtTIN tin;
    tiltedGrid(tin);
    // The three vertices are collinear and over one triangle, so the slope does not change at (7,
    // 2.5) and that vertex is dropped.
    const double p1[3] = {6, 2, 0}, p2[3] = {7, 2.5, 0}, p3[3] = {8, 3, 0};
    VertexNode* chain = newVertex(p1);
    chain->next = newVertex(p2);
    chain->next->next = newVertex(p3);
    VertexNode* draped = tin.ProfileResampled(chain);
    auto nodes = nodesOf(draped);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_NEAR(nodes[0][0], 6, 1e-9);
    EXPECT_NEAR(nodes[1][0], 8, 1e-9);
    freeChain(draped);
    // A single vertex has no segment to follow, so there is no result. The input chain is left to
    // the caller, which frees it separately.
    EXPECT_EQ(tin.ProfileResampled(chain->next->next), nullptr);
    freeChain(chain);
}
