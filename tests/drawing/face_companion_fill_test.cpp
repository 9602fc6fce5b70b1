// Fill mode 2 of the boundaries through the drawing: the boundary vertices that fall into frame
// triangles take their elevations from a saved companion TIN, and the 3D faces drawn carry them.
#include "cadhost/db.h"
#include "cadhost/selection.h"
#include "common/host_reset.h"
#include "common/test_folder.h"
#include "drawing/face3d_output.h"
#include "geometry/polygon_sets.h"
#include "geometry/vertex_chain.h"
#include "tin/mt_tin.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

double ground(double x, double y) { return 100.0 + 0.1 * x + 0.2 * y; }

// The companion surface: the plane over a wide square, saved as a TIN file.
void saveCompanion(const std::string& path)
{
    MtTIN tin;
    tin.quiet = 1;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double p[3] = {-50.0 + 50 * i, -50.0 + 50 * j, ground(-50.0 + 50 * i, -50.0 + 50 * j)};
            tin.AddPointXYZ(p);
        }
    ASSERT_EQ(tin.Triangulate(0, 0, 1, 0), 1);
    ASSERT_EQ(tin.SaveAs(path.c_str(), 1, 1, 1, 1, 3), 1);
}

// A survey of a 5 x 5 grid inside [20, 80] at elevations off the plane, triangulated with its frame.
void buildSurvey(MtTIN& tin)
{
    tin.quiet = 1;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const double p[3] = {20.0 + 15 * i, 20.0 + 15 * j, 50.0 + i + j};
            tin.AddPointXYZ(p);
        }
    ASSERT_EQ(tin.Triangulate(0, 1, 1, 0), 1);
}

using Corner = std::array<double, 3>;

// The corners of the faces drawn from the TIN's inside triangles.
std::vector<Corner> drawnCorners(MtTIN& tin)
{
    tin.DeleteTrianglesByFlag(0, 1, 0);
    ads_name set;
    acedSSAdd(nullptr, nullptr, set);
    draw_tin_faces(&tin, 1, &set, nullptr);
    std::vector<Corner> corners;
    long n = 0;
    acedSSLength(set, &n);
    for (long i = 0; i < n; ++i) {
        ads_name ent;
        acedSSName(set, i, ent);
        resbuf* data = acdbEntGet(ent);
        for (resbuf* rb = data; rb; rb = rb->rbnext)
            if (rb->restype >= 10 && rb->restype <= 12)
                corners.push_back({rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]});
        acutRelRb(data);
    }
    acedSSFree(set);
    return corners;
}

BoundaryPolygon* square(double lo, double hi)
{
    const double xy[5][2] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}};
    VertexNode* chain = nullptr;
    for (int i = 4; i >= 0; --i) {
        const double p[3] = {xy[i][0], xy[i][1], 0};
        VertexNode* v = newVertex(p);
        v->next = chain;
        chain = v;
    }
    auto* polygon = new BoundaryPolygon;
    polygon->chain = chain;
    return polygon;
}

// The drawn corners at the boundary's corners.
std::vector<double> boundaryElevations(const std::vector<Corner>& corners, double lo, double hi)
{
    std::vector<double> z;
    for (const Corner& c : corners)
        if ((c[0] == lo || c[0] == hi) && (c[1] == lo || c[1] == hi)) z.push_back(c[2]);
    return z;
}

}  // namespace

TEST(FaceCompanionFill, BoundaryElevationsComeFromTheCompanionTin)
{
    start_fresh_host();
    TestFolder dir;
    saveCompanion(dir.file("grouex.tin"));  // the companion of "ground.tin"
    struct Case {
        const char* name;
        int fillMode;
        std::string path;
        bool fromCompanion;
    } cases[] = {{"the companion", 2, dir.file("ground.tin"), true},
                 {"a path of 6 characters is not used", 2, "ab.tin", false},
                 {"a companion that does not load", 2, dir.file("nofile.tin"), false},
                 {"fill mode 1 weighs the neighbours", 1, dir.file("ground.tin"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MtTIN tin;
        buildSurvey(tin);
        BoundaryPolygon* list = square(5, 95);
        tin.ApplyBoundaries(list, tin.triangles.count, 0, c.fillMode, c.path.c_str());
        freePolygonList(&list);
        for (int h = 1; h <= tin.points->count; ++h)
            if (MtPoint* p = tin.Point(h)) {
                EXPECT_EQ(p->flags & 2, 0) << "no frame point is left";
            }
        const std::vector<Corner> corners = drawnCorners(tin);
        ASSERT_FALSE(corners.empty());
        const std::vector<double> z = boundaryElevations(corners, 5, 95);
        ASSERT_FALSE(z.empty()) << "faces reach the boundary corners";
        for (const Corner& k : corners) {
            if (!((k[0] == 5 || k[0] == 95) && (k[1] == 5 || k[1] == 95))) continue;
            if (c.fromCompanion) EXPECT_NEAR(k[2], ground(k[0], k[1]), 1e-9);
            else EXPECT_GT(std::fabs(k[2] - ground(k[0], k[1])), 1.0) << "weighted from the survey's neighbours";
        }
    }
    reset_host();
}
