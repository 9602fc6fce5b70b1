/*
 * Checks the tools that inspect a TIN without building one: the structure check, the comparison of
 * two TINs and the surface statistics. The structure check reports only through its printed text,
 * so those tests capture the output, and silence means a sound TIN. The comparison leaves its
 * answer as marks on the points, edges and triangles of both TINs. The statistics return 1 with
 * four results, or 0 when no triangle is left to measure.
 */
#include "tin_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <memory>
#include <string>

TEST(TinCheck, SoundTinIsSilent)
{
    CapturedOutput out;
    MtTIN tin;
    buildJitteredGrid(tin, 6, 6, 10.0, 0.2, 50);
    MtTIN::CheckStructure(&tin);
    EXPECT_EQ(out.text(), "");
}

TEST(TinCheck, FlippedTriangleIsFlippedAndTiny)
{
    CapturedOutput out;
    MtTIN tin;
    for (auto p : {std::array<double, 3>{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}) tin.AddPointXYZ(p.data());
    // A negative handle runs an edge backwards, so -e23 and -e12 below lead from 3 to 2 to 1,
    // which is clockwise for these points.
    int e12 = tin.AddEdge(1, 2, 0), e23 = tin.AddEdge(2, 3, 0), e31 = tin.AddEdge(3, 1, 0);
    // Listed clockwise against the rules, bypassing the orientation.
    int t = tin.AddTriangleObject(tin.NewTriangle(e31, -e23, -e12), 0);
    MtTIN::CheckStructure(&tin);
    EXPECT_NE(out.text().find("Triangle " + std::to_string(t) + " is flipped\n"), std::string::npos);
    // The flipped triangle is reported as tiny as well, although its short sides are 10 long.
    EXPECT_NE(out.text().find("is tiny: heights"), std::string::npos);
}

TEST(TinCheck, SideNamingADeletedTriangleIsMissing)
{
    CapturedOutput out;
    MtTIN tin;
    buildJitteredGrid(tin, 1, 1, 10.0, 0.0, 51);
    MtUniEdge* edge = nullptr;
    for (int e = 1; e <= tin.edges->count && edge == nullptr; ++e)
        if (tin.Edge(e)->posTri != 0) edge = tin.Edge(e);
    // A TIN of one cell has far fewer than 77 triangles, so this handle names none.
    edge->posTri = 77;
    MtTIN::CheckStructure(&tin);
    // The positive side of an edge is the one the messages call right.
    EXPECT_NE(out.text().find("Missing triangle 77 right of edge " + std::to_string(edge->id) + "\n"), std::string::npos);
    EXPECT_NE(out.text().find("wrong right"), std::string::npos);  // its triangle sees the change too
}

TEST(TinCheck, ComparingWithACopyMarksEverything)
{
    MtTIN a;
    buildJitteredGrid(a, 4, 4, 10.0, 0.2, 52);
    MtTIN b;
    b.AddTrianglesOf(&a, 1);
    // The comparison marks whatever both TINs have in common, so a full copy leaves nothing
    // unmarked on either side.
    MtTIN::CompareTins(&a, &b);
    for (MtTIN* tin : {&a, &b}) {
        for (int h = 1; h <= tin->points->count; ++h) EXPECT_EQ(tin->Point(h)->flags, 1);
        for (int h = 1; h <= tin->edges->count; ++h) EXPECT_EQ(tin->Edge(h)->flags, 1);
        for (int h = 1; h <= tin->triangles.count; ++h) EXPECT_EQ(tin->Triangle(h)->selected, 1);
    }
}

TEST(TinCheck, ARaisedPointLosesItsMarksAndItsEdgesAndTriangles)
{
    MtTIN a;
    buildJitteredGrid(a, 4, 4, 10.0, 0.2, 53);
    MtTIN b;
    b.AddTrianglesOf(&a, 1);
    // Four cells make five nodes in a row, so this is the middle node. The same size, spacing and
    // seed as above give the same shifted coordinates.
    GridNode node = jitteredNodes(4, 4, 10.0, 0.2, 53, 0, 0)[2 * 5 + 2];
    const double at[3] = {node.x, node.y, 0};
    MtPoint* raised = b.Point(b.FindPoint(at));
    // Only the elevation changes. The plan position stays, so both TINs still find the point at
    // the same place.
    raised->z += 1.0;
    MtTIN::CompareTins(&a, &b);
    EXPECT_EQ(raised->flags, 0);
    EXPECT_EQ(a.Point(a.FindPoint(at))->flags, 0);
    int commonEdges = 0, commonTriangles = 0;
    for (int h = 1; h <= b.edges->count; ++h) commonEdges += b.Edge(h)->flags;
    for (int h = 1; h <= b.triangles.count; ++h) commonTriangles += b.Triangle(h)->selected;
    // Marks are 0 or 1, so their sum counts the common items. Each edge that ends at the raised
    // point differs now.
    EXPECT_EQ(commonEdges, b.edges->Count() - raised->edges.Count());
    // Around an interior point there are as many triangles as edges, so the edge count serves for
    // both.
    EXPECT_EQ(commonTriangles, liveTriangles(b) - raised->edges.Count());
    // A missing partner must be accepted without a crash.
    MtTIN::CompareTins(nullptr, &b);
}

TEST(TinCheck, StatisticsOfOneTriangle)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 1};
    int t = tin.AddTriangleXYZ(a, b, c, 0);
    // The results start at -1, which no real result here can be, so an untouched value can be told
    // from a computed one.
    double area3d = -1, plan = -1, slope = -1, z = -1;
    ASSERT_EQ(MtTIN::SurfaceStatistics(&tin, nullptr, 0, &area3d, &plan, &slope, &z), 1);
    EXPECT_NEAR(plan, 0.5, 1e-12);
    // The triangle rises 1 over a width of 1, so its true area is the plan area 0.5 times sqrt(2),
    // and the mean elevation is (0 + 0 + 1) / 3.
    EXPECT_NEAR(area3d, std::sqrt(2.0) / 2.0, 1e-12);
    EXPECT_NEAR(slope, 1.0, 1e-9);
    EXPECT_NEAR(z, 1.0 / 3.0, 1e-12);
    tin.Triangle(t)->inside = 0;
    plan = -1;
    // With its only triangle marked outside, nothing is measured and the result variables keep
    // their old values.
    EXPECT_EQ(MtTIN::SurfaceStatistics(&tin, nullptr, 0, &area3d, &plan, &slope, &z), 0);
    EXPECT_EQ(plan, -1);
}

TEST(TinCheck, TinyTrianglesAreLeftOutOfTheStatistics)
{
    MtTIN tin;
    // The plan sides are only 0.001 long although the triangle is 1 high: size in plan decides,
    // not the true area.
    const double a[3] = {0, 0, 0}, b[3] = {1e-3, 0, 0}, c[3] = {0, 1e-3, 1};
    tin.AddTriangleXYZ(a, b, c, 0);
    double area3d, plan, slope, z;
    EXPECT_EQ(MtTIN::SurfaceStatistics(&tin, nullptr, 0, &area3d, &plan, &slope, &z), 0);
}

TEST(TinCheck, StatisticsOverABoundaryList)
{
    // The plane z = x / 2 over [0, 10] x [0, 10]: slope 0.5 everywhere, mean z half the mean x.
    CapturedOutput out;
    MtTIN tin;
    buildTriangulatedPlane(tin, 10, 0.5);
    const int triangles = liveTriangles(tin), points = tin.points->Count();
    auto square = [](double lo, double hi) { return ring({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}); };
    struct Case {
        const char* what;
        BoundaryPolygon* list;
        int mode;
        double plan, meanZ;
    };
    // Expected elevations follow from the middle of each square: 2.5 to 6.5 has mean x 4.5, hence
    // 2.25. Cutting it out of the whole gives (250 - 36) / 84. In mode 1 a lone exclusion removes
    // nothing, and an area inside two inclusions is left out.
    const Case cases[] = {
        {"inclusion", polygon(square(2.5, 6.5), 0), 0, 16.0, 2.25},
        {"inclusion around the TIN", polygon(square(-1, 11), 0), 0, 100.0, 2.5},
        {"exclusion, mode 0", polygon(square(2.5, 6.5), 1), 0, 84.0, (100 * 2.5 - 16 * 2.25) / 84},
        {"exclusion, mode 1", polygon(square(2.5, 6.5), 1), 1, 100.0, 2.5},
        {"inclusion with a hole", polygon(square(1.5, 8.5), 0, polygon(square(3.5, 5.5), 1)), 0, 45.0,
         (49 * 2.5 - 4 * 2.25) / 45},
        {"nested inclusions, mode 1", polygon(square(1.5, 8.5), 0, polygon(square(3.5, 5.5), 0)), 1, 45.0,
         (49 * 2.5 - 4 * 2.25) / 45},
    };
    for (const Case& c : cases) {
        double area3d = -1, plan = -1, slope = -1, z = -1;
        ASSERT_EQ(MtTIN::SurfaceStatistics(&tin, c.list, c.mode, &area3d, &plan, &slope, &z), 1) << c.what;
        EXPECT_NEAR(plan, c.plan, 1e-9) << c.what;
        // A slope of 0.5 stretches each area by sqrt(1 + 0.25).
        EXPECT_NEAR(area3d, c.plan * std::sqrt(1.25), 1e-9) << c.what;
        EXPECT_NEAR(slope, 0.5, 1e-9) << c.what;
        EXPECT_NEAR(z, c.meanZ, 1e-9) << c.what;
        // The case is const and the release call needs a pointer it can change, so it gets a copy.
        BoundaryPolygon* list = c.list;
        freePolygonList(&list);
    }
    // The source is measured, never clipped.
    EXPECT_EQ(liveTriangles(tin), triangles);
    EXPECT_EQ(tin.points->Count(), points);
    double area3d, plan = -1, slope, z;
    ASSERT_EQ(MtTIN::SurfaceStatistics(&tin, nullptr, 0, &area3d, &plan, &slope, &z), 1);
    // Measuring once more without a list shows that the clipped runs left no marks behind in the
    // source.
    EXPECT_NEAR(plan, 100.0, 1e-9);
    expectSoundStructure(tin);
}

TEST(TinCheck, StatisticsOverABoundaryOffTheTinOrOnAnEmptyTinAreNone)
{
    CapturedOutput out;
    MtTIN tin;
    buildTriangulatedPlane(tin, 4, 1.0);
    BoundaryPolygon* list = polygon(ring({{20, 20}, {30, 20}, {30, 30}, {20, 30}}), 0);
    double area3d = -1, plan = -1, slope = -1, z = -1;
    // The square from 20 to 30 does not touch the plane, so there is nothing to measure, as with
    // an empty TIN.
    EXPECT_EQ(MtTIN::SurfaceStatistics(&tin, list, 0, &area3d, &plan, &slope, &z), 0);
    EXPECT_EQ(plan, -1);
    EXPECT_EQ(area3d, -1);
    MtTIN empty;
    EXPECT_EQ(MtTIN::SurfaceStatistics(&empty, list, 0, &area3d, &plan, &slope, &z), 0);
    EXPECT_EQ(plan, -1);
    freePolygonList(&list);
    expectSoundStructure(tin);
}
