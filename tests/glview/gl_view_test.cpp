// Pixel, pick, pacing and thread tests of the view library, drawn headless through Mesa.
#include "gl_test_scene.h"
#include "glview/grid_legend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace QLNGL;
using glview_test::BoxScene;
using glview_test::TestBox;
using glview_test::ViewFixture;

namespace {

const COLORREF kCubeColour = RGB(10, 200, 30);

Box3D UnitCube() { return Box3D(Interval(-0.5, 0.5), Interval(-0.5, 0.5), Interval(-0.5, 0.5)); }

class GlviewPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GLAvailable()) << "no OpenGL through surfaceless EGL (scripts/setup.sh installs Mesa)";
    }
};

struct AxisCase {
    const char* name;
    Point3D eye;
    Vector3D up;
};

// Orthographic height 4 over 200 pixels: 50 pixels a unit, so the cube covers the 50 x 50 box
// around the centre from whichever axis it is seen.
TEST_F(GlviewPixels, UnitCubeAlongEachAxisCoversItsPixelBox)
{
    const AxisCase cases[] = {
        {"+x", {10, 0, 0}, {0, 0, 1}}, {"-x", {-10, 0, 0}, {0, 0, 1}}, {"+y", {0, 10, 0}, {0, 0, 1}},
        {"-y", {0, -10, 0}, {0, 0, 1}}, {"+z", {0, 0, 10}, {0, 1, 0}}, {"-z", {0, 0, -10}, {0, 1, 0}},
    };
    ViewFixture f(200, 200);
    f.scene->boxes.push_back(TestBox{UnitCube(), kCubeColour});
    f.view.perspective = 0;
    f.view.orthoHeight = 4;
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        f.view.eye = c.eye;
        f.view.centre = Point3D::Origin;
        f.view.up = c.up;
        f.view.UpdateClipRange();
        f.view.Redraw(true);
        const RECT r = f.Cover(kCubeColour);
        EXPECT_EQ(r.left, 75);
        EXPECT_EQ(r.right, 124);
        EXPECT_EQ(r.top, 75);
        EXPECT_EQ(r.bottom, 124);
        // The window model's pixels show the same frame.
        EXPECT_EQ(f.Pixel(100, 100), kCubeColour);
        EXPECT_EQ(f.Pixel(10, 10), RGB(0, 0, 0));
    }
}

// A square of side s at distance d, seen with a vertical field of view of 2a, spans
// s / (2 d tan a) of the window height.
TEST_F(GlviewPixels, PerspectiveForeshorteningFollowsTheCamera)
{
    struct Case {
        double fov, distance, side;
    } cases[] = {{90, 4, 2}, {90, 8, 2}, {60, 5, 2}, {40, 10, 3}};
    ViewFixture f(240, 240);
    f.view.perspective = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        f.scene->boxes = {TestBox{Box3D(Interval(-c.side / 2, c.side / 2), Interval(-c.side / 2, c.side / 2), Interval(0, 0.001)),
                                  kCubeColour}};
        f.view.fieldOfView = c.fov;
        f.view.eye = Point3D(0, 0, c.distance);
        f.view.centre = Point3D::Origin;
        f.view.up = Vector3D(0, 1, 0);
        f.view.UpdateClipRange();
        f.view.Redraw(true);
        const RECT r = f.Cover(kCubeColour);
        const double expected = c.side / (2 * c.distance * std::tan(c.fov * M_PI / 360)) * 240;
        EXPECT_NEAR(r.right - r.left + 1, expected, 1.0);
        EXPECT_NEAR(r.bottom - r.top + 1, expected, 1.0);
    }
}

TEST_F(GlviewPixels, PickReturnsTheObjectAndItsPointWithinAPixel)
{
    ViewFixture f(200, 200);
    const COLORREF id1 = RGB(1, 0, 0), id2 = RGB(2, 0, 0);
    f.scene->boxes = {TestBox{Box3D(Interval(-1.5, -0.5), Interval(-0.5, 0.5), Interval(-0.5, 0.5)), id1},
                      TestBox{Box3D(Interval(0.5, 1.5), Interval(-0.5, 0.5), Interval(-1, 0)), id2}};
    f.view.perspective = 0;
    f.view.orthoHeight = 4;  // 50 pixels a unit
    f.view.eye = Point3D(0, 0, 10);
    f.view.up = Vector3D(0, 1, 0);
    f.view.UpdateClipRange();
    f.view.Redraw(true);
    const double pixel = 4.0 / 200;
    struct Case {
        POINT cursor;
        bool search;
        bool hit;
        COLORREF id;
        Point3D point;
    } cases[] = {
        // Points at the centre of the cursor's pixel (row 100 from the top is y -0.01).
        {{50, 100}, false, true, id1, {-1.0, -0.01, 0.5}},  // the top of the first box
        {{150, 100}, false, true, id2, {1.0, -0.01, 0.0}},  // the second box lies lower
        {{100, 100}, false, false, 0xFFFFFF, {}},            // between them
        // The growing square meets the second box's lower left corner first.
        {{100, 100}, true, true, id2, {0.5, -0.5, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor.x);
        const PickResult r = f.view.PickPoint(c.cursor, c.search, false);
        EXPECT_EQ(r.hit, c.hit);
        if (c.hit) {
            EXPECT_NEAR(r.point.x, c.point.x, pixel);
            EXPECT_NEAR(r.point.y, c.point.y, pixel);
            EXPECT_NEAR(r.point.z, c.point.z, 1e-3);
        }
        f.view.lastMouse = c.cursor;
        f.view.HoverPick();
        ASSERT_EQ(f.view.hoveredIds.size(), 1u);
        EXPECT_EQ(*f.view.hoveredIds.begin(), c.hit && !c.search ? c.id : 0xFFFFFFu);
    }
    // With keepCursor the found depth is un-projected at the cursor's own pixel.
    const PickResult kept = f.view.PickPoint(POINT{100, 100}, true, true);
    EXPECT_TRUE(kept.hit);
    EXPECT_NEAR(kept.point.x, 0.0, pixel);
    EXPECT_NEAR(kept.point.z, 0.0, 1e-3);
    // With a z exaggeration of 2 the box top is drawn at z 1 and the picked z is halved back.
    f.view.zExaggeration = 2;
    f.view.UpdateClipRange();
    EXPECT_NEAR(f.view.PickPoint(POINT{50, 100}, false, false).point.z, 0.5, 1e-3);
    // Outside the client area nothing is hit.
    EXPECT_FALSE(f.view.PickPoint(POINT{-1, 5}, true, false).hit);
}

TEST(GlviewScan, FirstNonWhitePixelByRowsFromTheBottom)
{
    std::vector<float> image(4 * 3 * 3, 1.0f);
    auto set = [&](int x, int y) { image[(y * 4 + x) * 3] = 0.0f; };
    set(3, 0);
    set(1, 2);
    EXPECT_EQ(CGLView::ScanRect(0, 0, 4, 3, image.data(), 4).x, 3);
    const ScanResult upper = CGLView::ScanRect(0, 1, 4, 2, image.data(), 4);
    EXPECT_TRUE(upper.found);
    EXPECT_EQ(upper.x, 1);
    EXPECT_EQ(upper.y, 2);
    EXPECT_FALSE(CGLView::ScanRect(0, 1, 1, 2, image.data(), 4).found);
    EXPECT_FALSE(CGLView::ScanRect(0, 0, 0, 3, image.data(), 4).found);
}

TEST_F(GlviewPixels, FramesArePacedByTheTimer)
{
    ViewFixture f(64, 64);
    f.scene->boxes.push_back(TestBox{UnitCube(), kCubeColour});
    double ms = 0;
    CGLView::SetClock([&] { return TimeStampAt(1000000 + static_cast<long long>(ms / 1000), static_cast<int>(std::fmod(ms, 1000))); });
    f.view.OnTimer(kFrameTimerId);  // the first tick starts the timer
    ASSERT_TRUE(f.view.timerRunning);
    const int start = f.view.framesRendered;
    f.view.Redraw(false);
    ms += 10;
    f.view.Redraw(false);
    EXPECT_EQ(f.view.framesRendered, start);  // the timer draws
    f.view.OnTimer(kFrameTimerId);
    EXPECT_EQ(f.view.framesRendered, start + 1);
    f.view.OnTimer(kFrameTimerId);
    EXPECT_EQ(f.view.framesRendered, start + 1);  // nothing pending
    ms += 10;
    f.view.Redraw(true);
    EXPECT_EQ(f.view.framesRendered, start + 1);  // forced but within 33 ms of the last frame
    ms += 40;
    f.view.Redraw(true);
    EXPECT_EQ(f.view.framesRendered, start + 2);  // forced 40 ms later: at once
    // Without a timer every request draws at once.
    f.view.noTimer = 1;
    ms += 40;
    f.view.Redraw(false);
    EXPECT_EQ(f.view.framesRendered, start + 3);
    CGLView::SetClock(nullptr);
}

TEST_F(GlviewPixels, BackingStoreTickWithoutRequestsDrawsNothing)
{
    ViewFixture f(64, 64);
    f.view.backingStore = 1;
    f.view.Redraw(true);
    const int drawn = f.view.framesRendered;
    f.view.hoverDue = 0;
    f.view.OnTimer(kFrameTimerId);
    EXPECT_EQ(f.view.framesRendered, drawn);
    f.view.hoverDue = 1;  // a hover pick alone restores the saved frame
    f.view.OnTimer(kFrameTimerId);
    EXPECT_EQ(f.view.framesRendered, drawn);
    EXPECT_EQ(f.view.hoverDue, 0);
}

TEST_F(GlviewPixels, AxisTriadSitsInItsCorner)
{
    ViewFixture f(400, 300);
    f.scene->showAxes = 1;  // corner 4, size 80
    f.view.eye = Point3D(3, 4, 5);
    f.view.UpdateClipRange();
    f.view.Redraw(true);
    const auto& frame = f.view.Scene()->Device()->Frame();
    int drawn = 0, outside = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (frame[static_cast<size_t>(y) * 400 + x] != 0) {
                ++drawn;
                if (x < 320 || y >= 80) ++outside;
            }
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(outside, 0);
}

TEST_F(GlviewPixels, GridAndLegendDrawTheirLabels)
{
    ViewFixture f(320, 240);
    f.scene->showGrid = 1;
    f.scene->showLegends = 1;
    f.view.perspective = 0;
    f.view.eye = Point3D(0, 0, 10);
    f.view.UpdateClipRange();
    std::unique_ptr<ColourLegend> legend;
    {
        GLStep step(f.view.Scene());
        legend.reset(new ColourLegend(-5, 5, 2, 0, 0, &f.view));
    }
    f.view.legend1 = legend.get();
    f.view.Redraw(true);
    // The bar's lowest box is blue-green, its top red; the grid's labels are white text.
    EXPECT_EQ(f.Pixel(315, 235), RampColour(-5, 5, -4.5));
    EXPECT_EQ(f.Pixel(315, 2), RampColour(-5, 5, 5));
    const RECT white = f.Cover(RGB(255, 255, 255));
    EXPECT_LE(white.left, 10);
    EXPECT_GE(white.bottom, 200);
    {
        GLStep step(f.view.Scene());
        legend.reset();
    }
    f.view.legend1 = nullptr;
}

// Two threads draw one scene from a display list made in the first context; each gets its own
// context slot sharing that list, and both frames are the same.
TEST_F(GlviewPixels, TwoThreadsDrawEqualFramesWithSharedLists)
{
    ViewFixture f(120, 90);
    f.scene->boxes.push_back(TestBox{UnitCube(), kCubeColour});
    f.scene->boxes.push_back(TestBox{Box3D(Interval(0.6, 1.2), Interval(-1, 0), Interval(0, 1)), RGB(200, 20, 90)});
    f.view.eye = Point3D(4, 3, 6);
    f.view.orthoHeight = 4;
    f.view.UpdateClipRange();
    {
        GLStep step(f.view.Scene());
        f.scene->list = glGenLists(1);
        glNewList(f.scene->list, GL_COMPILE);
        f.scene->DrawBoxes(false);
        glEndList();
    }
    std::vector<COLORREF> frames[2];
    DWORD threads[2] = {0, 0};
    auto draw = [&](int i) {
        SingleLock gl(&GLMutex(), true);
        f.view.Render(kPassFull);
        frames[i] = f.view.Scene()->Device()->Frame();
        threads[i] = GLThreadId();
        MakeContextCurrent(nullptr, nullptr);  // a thread lets go of its context before it ends
    };
    std::thread a(draw, 0);
    a.join();
    std::thread b(draw, 1);
    b.join();
    EXPECT_NE(threads[0], threads[1]);
    EXPECT_EQ(f.view.Scene()->Slot(1).threadId, threads[0]);
    EXPECT_EQ(f.view.Scene()->Slot(2).threadId, threads[1]);
    EXPECT_TRUE(ContextsShareLists(f.view.Scene()->Slot(0).context, f.view.Scene()->Slot(1).context));
    EXPECT_TRUE(ContextsShareLists(f.view.Scene()->Slot(0).context, f.view.Scene()->Slot(2).context));
    ASSERT_EQ(frames[0].size(), 120u * 90u);
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_GT(std::count(frames[0].begin(), frames[0].end(), kCubeColour), 100);
    EXPECT_GT(std::count(frames[0].begin(), frames[0].end(), RGB(200, 20, 90)), 50);
    // Both at once: the locks keep each frame whole.
    std::thread c(draw, 0), d(draw, 1);
    c.join();
    d.join();
    EXPECT_EQ(frames[0], frames[1]);
}

TEST_F(GlviewPixels, ScenesLocksAndBackups)
{
    ViewFixture f(64, 48);
    BoxScene* s = f.scene;
    EXPECT_EQ(s->Resize(0, 100), 0);
    const int resizes = s->resizes;
    EXPECT_EQ(s->Resize(64, 48), resizes + 1);
    {
        GLStep step(s);
        s->BackupColour();
        EXPECT_TRUE(s->RestoreColour());
        glViewport(0, 0, 32, 24);
        EXPECT_FALSE(s->RestoreColour());
        EXPECT_FALSE(s->RestoreSelection());
        glViewport(0, 0, 64, 48);
    }
    // Without a primary context no thread gets one.
    BoxScene bare;
    std::thread t([&] { bare.MakeCurrent(); });
    t.join();
    for (int i = 0; i < kContextSlots; ++i) EXPECT_EQ(bare.Slot(i).context, nullptr);
}

TEST(GlviewGrid, StepsLabelsAndRamp)
{
    const struct {
        double span, step;
    } steps[] = {{1000, 25}, {100, 2.5}, {10, 0.25}, {40, 1}, {4, 0.1}, {2000, 50}};
    for (const auto& c : steps) EXPECT_DOUBLE_EQ(GridStep(c.span), c.step) << c.span;
    const struct {
        double v;
        int r, g, b;
    } ramp[] = {{0, 0, 0, 255}, {5, 0, 255, 0}, {10, 255, 0, 0}, {7.5, 127, 127, 0}, {2.5, 0, 127, 127}};
    for (const auto& c : ramp) EXPECT_EQ(RampColour(0, 10, c.v), RGB(c.r, c.g, c.b)) << c.v;
    EXPECT_EQ(RampColour(3, 3, 3), RGB(0, 255, 0));
    const auto signed5 = LegendLabels(-5, 5, 2);
    ASSERT_EQ(signed5.size(), 20u);
    EXPECT_EQ(signed5.front(), "-4.50");
    EXPECT_EQ(signed5[1], "-4.00");
    EXPECT_EQ(signed5.back(), "+5.00");
    EXPECT_EQ(LegendLabels(0, 10, 1).front(), "+0.5");
    EXPECT_EQ(LegendLabels(1, 11, 1).front(), "1.5");
    EXPECT_EQ(LegendLabels(1, 11, 1).back(), "11.0");
}

}  // namespace
