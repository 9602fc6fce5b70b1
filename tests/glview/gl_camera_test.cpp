// Camera navigation, compass zones, the scene tile's notifications, text placement and the
// viewer's face reader.
#include "gl_test_scene.h"
#include "glview/face_scene.h"
#include "glview/scene_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

using namespace QLNGL;
using glview_test::ViewFixture;

namespace {

class GlviewCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so without GL these tests
        // fail here instead of crashing later. Tests that need no context use plain TEST.
        ASSERT_TRUE(GLAvailable()) << "no OpenGL through surfaceless EGL (scripts/setup.sh installs Mesa)";
    }
};

TEST_F(GlviewCamera, CompassZonesOfA400By300Client)
{
    ViewFixture f(400, 300);
    f.scene->showCompass = 1;
    const struct {
        POINT p;
        int zone;
    } cases[] = {{{80, 150}, 1}, {{320, 150}, 1}, {{200, 150}, 0}, {{200, 29}, 2}, {{10, 10}, 3}, {{200, 260}, 0}};
    // Seen from the centre (200, 150), 120 pixels to either side is zone 1, 121 above is zone 2,
    // 110 below is still zone 0, and the far corner is zone 3.
    for (const auto& c : cases) EXPECT_EQ(f.view.CompassZone(c.p), c.zone) << c.p.x << "," << c.p.y;
    f.scene->showCompass = 0;
    f.view.SetButtonMode(0, 1);
    EXPECT_EQ(f.view.CompassZone(POINT{10, 10}), 0);
    // Button mode 5 brings the zones back although the compass stays hidden; mode 1 does not.
    f.view.SetButtonMode(0, 5);
    EXPECT_EQ(f.view.CompassZone(POINT{10, 10}), 3);
}

TEST_F(GlviewCamera, OrbitDragAndWheelZoom)
{
    ViewFixture f(300, 300);
    f.view.eye = Point3D(0, 0, 10);
    f.view.centre = Point3D::Origin;
    f.view.up = Vector3D(0, 1, 0);
    f.view.pivotMode = 3;
    f.view.compassZone = 0;
    // 300 pixels upwards in a 300-pixel-high client: half a turn about the horizontal axis.
    f.view.Navigate(1, POINT{150, 299}, POINT{150, -1});
    // (GL keeps its matrices in single precision.)
    EXPECT_NEAR(f.view.eye.x, 0, 1e-5);
    EXPECT_NEAR(f.view.eye.y, 0, 1e-5);
    // Half a turn carries the eye from z = 10 through to z = -10 and turns the up vector over,
    // while the distance to the centre stays 10.
    EXPECT_NEAR(f.view.eye.z, -10, 1e-5);
    EXPECT_NEAR(f.view.up.y, -1, 1e-6);
    EXPECT_NEAR(f.view.eye.Distance(f.view.centre), 10, 1e-5);
    EXPECT_TRUE(f.view.quickMode);
    // Two notches in orthographic view: 0.7 times the height, the point under the cursor kept.
    f.view.perspective = 0;
    f.view.orthoHeight = 10;
    // 240 is two wheel steps of 120. The cursor is at the middle of the client, so keeping its
    // point fixed means the centre must not move.
    f.view.WheelZoom(POINT{150, 150}, 240);
    EXPECT_NEAR(f.view.orthoHeight, 7, 1e-12);
    EXPECT_NEAR(f.view.centre.x, 0, 1e-12);
    // Orthographic zone-3 zoom: a drag down by half the client height makes it 1.5 times as high.
    f.view.compassZone = 3;
    // Continues from the height of 7 left by the wheel: 150 of 300 pixels is half, and 7 * 1.5 =
    // 10.5.
    f.view.Navigate(2, POINT{150, 0}, POINT{150, 150});
    EXPECT_NEAR(f.view.orthoHeight, 10.5, 1e-12);
    // A drag that ends outside the client area does nothing.
    f.view.Navigate(2, POINT{150, 0}, POINT{150, 300});
    // Row 300 is one past the last row, 299, so the height is still that of the previous drag.
    EXPECT_NEAR(f.view.orthoHeight, 10.5, 1e-12);
}

TEST_F(GlviewCamera, ClipRangeRules)
{
    ViewFixture f(100, 100);
    f.scene->boxes.push_back(glview_test::TestBox{Box3D(Interval(-1, 1), Interval(-1, 1), Interval(-1, 1)), 1});
    // An eye closer to the box centre than the box's diagonal: the near plane would be negative.
    f.view.eye = Point3D(0, 0, 0.5);
    // The box is 2 on each side, so its diagonal is about 3.46, well over the eye's distance of
    // 0.5.
    f.view.pivotMode = 1;
    f.view.UpdateClipRange();
    EXPECT_NEAR(f.view.autoNear, f.view.autoFar * 1e-05, 1e-12);
    // Lit mode moves a near plane closer than a thousandth of the range to that thousandth.
    double n = 0, fa = 0;
    // The automatic near plane is only 1e-05 of the far one, below a thousandth of the range, so
    // the lit rule is the one that decides n. UpdateClipRange has to run first, as the expected
    // value is built from its results.
    EXPECT_FALSE(f.view.NearFar(&n, &fa));
    EXPECT_NEAR(n, (f.view.autoFar - f.view.autoNear) * 0.001, 1e-12);
}

// Parent window that records the WM_COMMAND messages it receives, in order of arrival, and still
// passes every message on to CWnd.
struct Notifications : CWnd {
    std::vector<std::pair<WPARAM, LPARAM>> got;
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == WM_COMMAND) got.emplace_back(w, l);
        return CWnd::WindowProc(message, w, l);
    }
};

// A dialog with a scene tile filling its client area. Member order matters: the tile is given the
// scene's address, so the scene is built before it and destroyed after it.
struct TileFixture {
    Notifications dialog;
    FaceScene scene{std::vector<Face3>{Face3{{{0, 0, 0}, {10, 0, 0}, {0, 10, 1}}}}};
    CSceneView tile{&scene};
    TileFixture()
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(dialog.CreateEx(0, "#32770", "Tile", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
        EXPECT_TRUE(tile.CreateTile(&dialog, RECT{0, 0, 400, 300}, 2100));
        scene.FitToExtents();
    }
    // Packs a client position as mouse messages carry it, x in the low word and y in the high
    // word.
    LPARAM at(int x, int y) { return static_cast<LPARAM>(MAKEWPARAM(x, y)); }
};

TEST_F(GlviewCamera, SceneTileNotifiesItsDialog)
{
    TileFixture t;
    t.tile.SetMode(kModePan | kModePick);
    EXPECT_EQ(t.tile.ButtonMode(0), 0);
    EXPECT_EQ(t.tile.ButtonMode(1), 0);
    EXPECT_STREQ(t.tile.currentCursor, "pick");
    t.tile.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, t.at(100, 100));
    t.tile.SendMessage(WM_LBUTTONUP, 0, t.at(100, 100));
    // Fatal, since the loop below indexes three entries. The exact count also shows that SetMode
    // notified nobody.
    ASSERT_EQ(t.dialog.got.size(), 3u);
    const LPARAM reasons[] = {kReasonPickDown, kReasonPickUp, kReasonClick};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.dialog.got[i].second, reasons[i]);
        // The control id 2100 sits in the low word and the reason in the high word; the reason is
        // repeated in the LPARAM.
        EXPECT_EQ(t.dialog.got[i].first, MAKEWPARAM(2100, reasons[i]));
    }
    t.tile.plainId = 1;
    t.tile.SendMessage(WM_MOUSEMOVE, 0, t.at(120, 100));
    // With plainId set the high word is empty, so the reason travels only in the LPARAM.
    EXPECT_EQ(t.dialog.got.back().first, 2100u);
    EXPECT_EQ(t.dialog.got.back().second, kReasonPickMove);
    // The world point under the mouse follows the view's size at the eye's distance.
    const MtScene& s = t.scene;
    // x = 120 in a 400-pixel client lies 80 pixels left of the middle, a fifth of the view width.
    EXPECT_NEAR(t.tile.worldX, (120 - 200) * s.viewWidth / 400 + s.viewCentreX, 1e-9);
}

TEST_F(GlviewCamera, SceneTileOrbitTurnsAndStops)
{
    TileFixture t;
    t.tile.SetMode(kModeOrbit);
    EXPECT_EQ(t.tile.ButtonMode(0), 5);
    t.tile.SendMessage(WM_MOUSEMOVE, 0, t.at(200, 150));  // inside the orbit circle
    EXPECT_STREQ(t.tile.currentCursor, "orbit");
    t.tile.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, t.at(100, 150));
    t.tile.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, t.at(200, 150));
    // The drag covers 100 pixels, a quarter of the client width, for 22.5 degrees.
    EXPECT_NEAR(t.scene.angleY, 22.5, 1e-12);
    EXPECT_EQ(t.dialog.got.back().second, kReasonCameraChanged);
    // Ten sweeps to the right, with dragX put back to 0 between them, ask for far more than half a
    // turn; the angle has to stop at exactly 180 and not wrap.
    for (int i = 0; i < 10; ++i) {
        t.tile.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, t.at(300, 150));
        t.tile.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, t.at(399, 150));
        t.scene.dragX = 0;
    }
    EXPECT_DOUBLE_EQ(t.scene.angleY, 180);
}

TEST(GlviewDirection, AnglesCounterClockwiseFromX)
{
    const struct {
        double x1, y1, a;
    } cases[] = {{1, 0, 0}, {0, 1, M_PI / 2}, {-1, 0, M_PI}, {0, -1, 1.5 * M_PI}, {0, 0, 0}};
    // Angles run from 0 up to a full turn, so straight down is 1.5 pi where atan2 would give -pi /
    // 2. Two equal points have no direction and give 0.
    for (const auto& c : cases) EXPECT_NEAR(DirectionAngle(0, 0, c.x1, c.y1), c.a, 1e-12);
}

// A font with fixed glyphs: every character 10 wide and 12 high.
struct FixedFont : GLFont {
    FixedFont()
    {
        // The inked box is 8 wide but the advance is 10, so widths computed from the wrong field
        // show up in the text test.
        for (int i = 0; i < 256; ++i) metrics[i] = GlyphMetrics{8, 12, 0, 0, 10, 0};
    }
    // Extent and alignment need only the metrics, so the drawing calls can stay empty.
    void BeginText3D(const Point3D*, double, double) override {}
    void BeginText2D(const Point2D*, double, double) override {}
    void EndText() override {}
    bool IsOutline() override { return false; }
};

TEST_F(GlviewCamera, TextExtentAndAlignment)
{
    ViewFixture f(32, 32);  // a current context for the font's lists
    GLStep step(f.view.Scene());
    FixedFont font;
    const Box2D empty = font.TextExtent("");
    EXPECT_EQ(empty.x.upper - empty.x.lower, 0);
    EXPECT_EQ(empty.y.upper - empty.y.lower, 0);
    GLText text;
    text.SetFont(&font);
    text.SetText("ABCD");
    text.SetHAlign(2);
    text.SetVAlign(2);
    // Four advances of 10 make the text 40 wide and 12 high. Alignment 2 shifts it back by the
    // full size, alignment 1 by half.
    EXPECT_DOUBLE_EQ(text.StartOffset().x, -40);
    EXPECT_DOUBLE_EQ(text.StartOffset().y, -12);
    text.SetHAlign(1);
    text.SetVAlign(1);
    EXPECT_DOUBLE_EQ(text.StartOffset().x, -20);
    EXPECT_DOUBLE_EQ(text.StartOffset().y, -6);
    // The bitmap font: real glyph advances, wider for "W" than for "i".
    std::unique_ptr<GLBitmapFont> bitmap(GLBitmapFont::Create("Lucida Sans", 14, false, false, false, false, &f.view));
    // Fatal, because the checks below dereference the font.
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(bitmap->IsOutline());
    EXPECT_GT(bitmap->Metrics('W').cellIncX, bitmap->Metrics('i').cellIncX);
    EXPECT_GT(bitmap->Metrics('8').blackBoxY, 8);
}

TEST(GlviewFaces, DxfFacesAndTheirErrors)
{
    const std::string dir = ::testing::TempDir();
    auto write = [&](const char* name, const std::string& body) {
        const std::string path = dir + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before anything reads it.
        std::ofstream(path) << body;
        return path;
    };
    // Codes 10 to 13 carry the x of the four corners, 20 to 23 the y and 30 to 33 the z. The first
    // face repeats its third corner (4, 3, 3) as the fourth, which makes it a triangle; the second
    // has four different corners. The lines end in CR LF here and in a bare LF in the failing
    // files.
    const std::string ok = write("faces.dxf",
                                 "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\n3DFACE\r\n8\r\nTIN\r\n10\r\n0\r\n20\r\n0\r\n30\r\n1\r\n"
                                 "11\r\n4\r\n21\r\n0\r\n31\r\n2\r\n12\r\n4\r\n22\r\n3\r\n32\r\n3\r\n13\r\n4\r\n23\r\n3\r\n33\r\n3\r\n"
                                 "0\r\n3DFACE\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n11\r\n1\r\n21\r\n0\r\n31\r\n0\r\n12\r\n0\r\n22\r\n1\r\n"
                                 "32\r\n0\r\n13\r\n1\r\n23\r\n1\r\n33\r\n0\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
    std::vector<Face3> faces;
    std::string error;
    ASSERT_TRUE(ReadDxfFaces(ok, &faces, &error)) << error;
    ASSERT_EQ(faces.size(), 3u);  // a triangle, then a quadrilateral as two
    EXPECT_EQ(faces[0].p[2].y, 3);
    EXPECT_EQ(faces[2].p[2].x, 1);
    const struct {
        const char* name;
        std::string body;
        const char* problem;
    } bad[] = {{"bad-number.dxf", "0\n3DFACE\n10\nx1\n", "line 4: a 3DFACE coordinate is not a number"},
               {"no-faces.dxf", "0\nLINE\n10\n1\n0\nEOF\n", "holds no 3DFACE entities"},
               {"odd.dxf", "0\n3DFACE\n10\n", "line 3: a group code without a value"}};
    for (const auto& c : bad) {
        const std::string path = write(c.name, c.body);
        EXPECT_FALSE(ReadDxfFaces(path, &faces, &error));
        // Lines are counted from 1 over codes and values alike: "x1" is the fourth line, and the
        // lone code 10 in the last file is the third.
        EXPECT_EQ(error, path + ": " + c.problem);
    }
    EXPECT_FALSE(ReadDxfFaces(dir + "missing.dxf", &faces, &error));
    // An unopened file has no line to report, so the message is just the path and the reason.
    EXPECT_EQ(error, dir + "missing.dxf: cannot be opened");
}

}  // namespace
