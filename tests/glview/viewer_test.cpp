// The viewer's frames of a TIN file, and the synthetic survey behind the large pictures.
#include "common/test_folder.h"
#include "glview/face_viewer.h"
#include "glview/gl_context.h"
#include "glview/grid_legend.h"
#include "glview/viewer/terrain_survey.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace QLNGL;

namespace {

// A 6 x 6 grid of 10 m rising to the north-east, saved as a binary TIN file.
std::string smallTin(const TestFolder& dir)
{
    MtTIN tin;
    tin.quiet = 1;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
            const double p[3] = {1000.0 + i * 10.0 + (j % 2) * 0.5, 2000.0 + j * 10.0, 50.0 + i * 0.8 + j * 0.5};
            tin.AddPointXYZ(p);
        }
    EXPECT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    const std::string path = dir.file("small.tin");
    EXPECT_EQ(tin.SaveAs(path.c_str(), 1, 1, 1, 1, 3), 1);
    return path;
}

}  // namespace

TEST(GlviewViewer, DrawsATinFileFromEachAngle)
{
    ASSERT_TRUE(GLAvailable());
    TestFolder dir;
    ViewerOptions o;
    o.tin = smallTin(dir);
    o.width = 160;
    o.height = 120;
    o.angles = {Vector3D(0, 0, 0), Vector3D(-55, 0, -30)};
    std::vector<cadhost::Picture> pictures;
    std::string error;
    ASSERT_TRUE(RunViewer(o, &pictures, &error)) << error;
    ASSERT_EQ(pictures.size(), 2u);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    for (const cadhost::Picture& p : pictures) {
        ASSERT_EQ(p.width, 160);
        ASSERT_EQ(p.height, 120 + caption);
        // Below the caption: the background, and the surface in colours of its elevation ramp.
        size_t surface = 0;
        std::set<COLORREF> colours;
        for (int y = caption; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                colours.insert(p.at(x, y));
                if (p.at(x, y) != RGB(32, 40, 56)) ++surface;
            }
        EXPECT_GT(surface, static_cast<size_t>(160 * 120 / 10));
        EXPECT_GT(colours.size(), 20u);
    }
    EXPECT_NE(pictures[0].pixels, pictures[1].pixels);
}

TEST(GlviewViewer, FilesItCannotShowAreNamed)
{
    TestFolder dir;
    {
        std::ofstream(dir.file("bad.tin")) << "not a TIN\n";
        std::ofstream(dir.file("empty.dxf")) << "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    }
    struct Case {
        const char* tin;
        const char* dxf;
    };
    const Case cases[] = {{"missing.tin", nullptr}, {"bad.tin", nullptr}, {nullptr, "empty.dxf"}};
    for (const Case& c : cases) {
        ViewerOptions o;
        (c.tin ? o.tin : o.dxf) = dir.file(c.tin ? c.tin : c.dxf);
        o.angles = {Vector3D(0, 0, 0)};
        std::string error;
        EXPECT_FALSE(RunViewer(o, nullptr, &error));
        EXPECT_NE(error.find(c.tin ? c.tin : c.dxf), std::string::npos) << error;
    }
}

// The survey has exactly the shots asked for, its breaklines and a whole triangulation.
TEST(GlviewViewer, SyntheticSurveyTriangulates)
{
    MtTIN tin;
    tin.quiet = 1;
    EXPECT_EQ(terrain_survey::AddSurvey(&tin, 8000, 3), 8000);
    EXPECT_EQ(tin.points->count, 8000);
    const int edges = tin.edges->count;
    EXPECT_GT(edges, 2000);  // road and creek breaklines
    ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    EXPECT_EQ(tin.failedBreaklines, 0);
    // Euler: n points, h of them on the hull, make 2n - 2 - h triangles.
    int triangles = 0;
    for (int t = 1; t <= tin.triangles.count; ++t) triangles += tin.Triangle(t) != nullptr;
    EXPECT_GT(triangles, 2 * 8000 - 1000);
    EXPECT_LE(triangles, 2 * 8000 - 5);
}
