// The info box over the frame, the mouse capture of a drag and the palette handling.
#include "gl_test_scene.h"
#include "glview/face_scene.h"
#include "glview/scene_view.h"

#include "cadhost/capture.h"
#include "cadhost/hooks.h"
#include "cadhost/sysvar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace QLNGL;
using glview_test::BoxScene;
using glview_test::TestBox;
using glview_test::ViewFixture;

namespace {

class GlviewOverlays : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GLAvailable()) << "no OpenGL through surfaceless EGL (scripts/setup.sh installs Mesa)";
    }
};

// A box 90 pixels wide below and right of the cursor, one line height a line plus 4.
class LinesBox : public InfoBox {
public:
    std::vector<std::string> text;
    void BuildText(POINT) override { lines = text; }
    void ComputeRect() override
    {
        rect = RECT{last.x + 8, last.y + 8, last.x + 98, last.y + 8 + lineHeight * static_cast<int>(lines.size()) + 4};
    }
};

void setVersion(const char* version)
{
    resbuf v{};
    v.restype = RTSTR;
    v.resval.rstring = const_cast<char*>(version);
    cadhost::force_sysvar("ACADVER", v);
}

// The rows of the window holding a pixel of the colour between columns x0 and x1 (exclusive),
// and the leftmost such column.
std::vector<int> inkRows(const ViewFixture& f, int x0, int x1, int y0, int y1, COLORREF colour, int* left)
{
    std::vector<int> rows;
    *left = 1 << 20;
    for (int y = y0; y < y1; ++y) {
        bool any = false;
        for (int x = x0; x < x1; ++x)
            if (f.Pixel(x, y) == colour) {
                any = true;
                *left = std::min(*left, x);
            }
        if (any) rows.push_back(y);
    }
    return rows;
}

}  // namespace

// The box is filled and edged over the frame, its lines written with the bitmap font from
// (left + 3, top + 2), each next line lower by the line height less one; no lines, no box.
TEST_F(GlviewOverlays, InfoBoxLinesLandInTheBox)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* version;
        bool validated;
    };
    const Case cases[] = {
        {"two lines, release 15", {"T", "T"}, "15.06s (LMS Tech)", false},
        {"one line, release 16.2", {"T"}, "16.2s (LMS Tech)", true},
        {"no lines", {}, "16.2s (LMS Tech)", true},
    };
    const COLORREF fill = RGB(255, 255, 225), ink = RGB(0, 0, 160);
    ViewFixture f(200, 150);
    std::unique_ptr<GLBitmapFont> font;
    {
        GLStep step(f.view.Scene());
        font.reset(GLBitmapFont::Create("Arial", 12, false, false, false, false, &f.view));
    }
    ASSERT_TRUE(font);
    LinesBox box;
    box.font = font.get();
    box.textColour = ink;
    box.fillColour = fill;
    f.view.infoBox = &box;
    f.view.lastMouse = POINT{20, 30};
    const GlyphMetrics& t = font->Metrics('T');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setVersion(c.version);
        box.text = c.lines;
        f.view.showInfo = 1;  // the hover pick after each frame clears it
        f.view.Redraw(true);
        const RECT r = box.rect;
        EXPECT_EQ(r.left, 28);
        EXPECT_EQ(box.validated, c.validated);
        EXPECT_EQ(f.Pixel(r.right + 2, r.top + 3), RGB(0, 0, 0));
        if (c.lines.empty()) {
            EXPECT_EQ(f.Pixel(r.left + 5, r.top + 3), RGB(0, 0, 0));
            continue;
        }
        EXPECT_EQ(f.Pixel(r.right - 3, r.bottom - 3), fill);
        EXPECT_EQ(f.Pixel(r.left, r.top), RGB(255, 255, 255));
        EXPECT_EQ(f.Pixel(r.right - 1, r.bottom - 1), RGB(64, 64, 64));
        int left = 0;
        const std::vector<int> rows = inkRows(f, r.left, r.right, r.top, r.bottom, ink, &left);
        ASSERT_FALSE(rows.empty());
        // The glyph's first column may be too faint to ink.
        EXPECT_GE(left, r.left + 3 + static_cast<int>(t.originX));
        EXPECT_LE(left, r.left + 4 + static_cast<int>(t.originX));
        const int firstTop = r.top + 2 + font->Ascent() - static_cast<int>(t.originY);
        EXPECT_EQ(rows.front(), firstTop);
        // Each line's 'T' is as tall as its glyph; the next starts a line height less one lower.
        const size_t glyphRows = static_cast<size_t>(t.blackBoxY);
        ASSERT_EQ(rows.size(), glyphRows * c.lines.size());
        for (size_t line = 0; line < c.lines.size(); ++line)
            EXPECT_EQ(rows[line * glyphRows], firstTop + static_cast<int>(line) * (box.lineHeight - 1));
    }
    // Forced at the same position, nothing is drawn again.
    box.fillColour = RGB(200, 0, 0);
    box.text = {"T"};
    f.view.ShowInfo(f.view.CursorPos(), true);
    EXPECT_EQ(f.Pixel(box.rect.left + 5, box.rect.top + 3), RGB(0, 0, 0));
    setVersion("15.06s (LMS Tech)");
    f.view.infoBox = nullptr;
    GLStep step(f.view.Scene());
    font.reset();
}

namespace {

LPARAM at(int x, int y)
{
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

void send(HWND window, UINT message, WPARAM flags, int x, int y)
{
    cadhost::post_input(window, message, flags, at(x, y));
    cadhost::run_host_message_loop();
}

}  // namespace

// A drag keeps the mouse in the view: moves over the window around it reach the view in its own
// coordinates until the button comes up.
TEST_F(GlviewOverlays, DragCapturesTheMouseUntilTheButtonComesUp)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    CGLView view;
    ASSERT_TRUE(view.Create(&frame, RECT{50, 40, 250, 190}, 7));
    auto* scene = new BoxScene;
    scene->boxes.push_back(TestBox{Box3D(Interval(-1, 1), Interval(-1, 1), Interval(-1, 1)), RGB(10, 200, 30)});
    ASSERT_TRUE(view.AttachScene(scene));
    view.perspective = 0;
    view.eye = Point3D(0, 0, 10);
    view.UpdateClipRange();
    ASSERT_EQ(view.ButtonMode(0), 1);  // the left button rotates

    struct Step {
        const char* name;
        HWND to;
        UINT message;
        int x, y;  // in the target's client coordinates
        bool captured;
        bool turns;  // the camera moves
    };
    const Step steps[] = {
        {"press in the view", view.m_hWnd, WM_LBUTTONDOWN, 100, 75, true, false},
        {"move over the frame", frame.m_hWnd, WM_MOUSEMOVE, 50 + 140, 40 + 75, true, true},
        {"release over the frame", frame.m_hWnd, WM_LBUTTONUP, 50 + 140, 40 + 75, false, false},
        {"move over the frame after", frame.m_hWnd, WM_MOUSEMOVE, 50 + 60, 40 + 75, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const Point3D before = view.eye;
        send(s.to, s.message, s.message == WM_MOUSEMOVE && s.captured ? static_cast<WPARAM>(MK_LBUTTON) : WPARAM{0}, s.x, s.y);
        EXPECT_EQ(GetCapture(), s.captured ? view.m_hWnd : nullptr);
        EXPECT_EQ(view.eye.Distance(before) > 1e-6, s.turns);
    }
    EXPECT_EQ(view.CursorPos().x, 140);  // the captured release, in the view's coordinates

    // Keys are not mouse input; a destroyed window loses the capture.
    SetCapture(view.m_hWnd);
    LPARAM lp = at(5, 5);
    EXPECT_EQ(cadhost::mouse_input_target(frame.m_hWnd, WM_KEYDOWN, &lp), frame.m_hWnd);
    EXPECT_EQ(cadhost::mouse_input_target(frame.m_hWnd, WM_RBUTTONDOWN, &lp), view.m_hWnd);
    EXPECT_EQ(lp, at(5 - 50, 5 - 40));
    view.DestroyWindow();
    EXPECT_EQ(GetCapture(), nullptr);
    frame.DestroyWindow();
}

namespace {

class PaletteScene : public BoxScene {
public:
    void Give(CPalette* p, int foreign)
    {
        palette = p;
        foreignDC = foreign;
    }
};

class PaletteFaces : public FaceScene {
public:
    using FaceScene::FaceScene;
    void Give(CPalette* p) { palette = p; }
};

class PaintCounter : public CSceneView {
public:
    using CSceneView::CSceneView;
    int paints = 0;
    void OnPaint() override { ++paints; }
};

}  // namespace

// The headless visual is true colour: no palette is made. A palette given to a scene is selected
// and realised by MakeCurrent on its own device and put back by ReleaseAll.
TEST_F(GlviewOverlays, PaletteOfTheSceneOnItsDevice)
{
    {
        ViewFixture f(40, 30);
        EXPECT_GE(f.scene->Device()->ColourBits(), 24);
        EXPECT_EQ(f.scene->Palette(), nullptr);
    }
    CGLView view;
    ASSERT_TRUE(view.Create(nullptr, RECT{0, 0, 40, 30}, 0, WS_POPUP | WS_VISIBLE));
    auto* scene = new PaletteScene;
    ASSERT_TRUE(view.AttachScene(scene));
    GLDevice* device = scene->Device();
    CPalette windowPalette({RGB(1, 2, 3)});
    device->SelectPalette(&windowPalette, false);
    scene->Give(MakeRGB332Palette(), 0);
    ASSERT_EQ(scene->Palette()->entries.size(), 256u);
    EXPECT_EQ(scene->Palette()->entries[255], RGB(255, 255, 255));
    scene->MakeCurrent();
    EXPECT_EQ(device->SelectedPalette(), scene->Palette());
    EXPECT_EQ(device->RealizePalette(), 0);  // realised already
    scene->Give(scene->Palette(), 1);  // the view deletes its own device
    view.DestroyWindow();
    EXPECT_EQ(device->SelectedPalette(), &windowPalette);
    EXPECT_EQ(scene->Palette(), nullptr);
}

// The tile realises its scene's palette when asked, and again after another window changed the
// colours; it repaints only when colours changed, and ignores its own change.
TEST_F(GlviewOverlays, TileRealisesThePaletteOnPaletteMessages)
{
    const Point3D a(0, 0, 0), b(1, 0, 0), c(0, 1, 1);
    PaletteFaces scene(std::vector<Face3>{Face3{{a, b, c}}});
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 80, 60}, nullptr, 0));
    PaintCounter view(&scene);
    ASSERT_TRUE(view.CreateTile(&frame, RECT{0, 0, 80, 60}, 5));
    scene.Give(MakeRGB332Palette());
    CPalette other({RGB(9, 9, 9), RGB(8, 8, 8)});
    view.UpdateWindow();
    struct Step {
        const char* name;
        bool otherRealisedFirst;
        UINT message;
        bool fromSelf;
        int paints;
    };
    const Step steps[] = {
        {"first query", false, kWmQueryNewPalette, false, 1},
        {"query again", false, kWmQueryNewPalette, false, 0},
        {"another window's colours", true, kWmPaletteChanged, false, 1},
        {"own change", true, kWmPaletteChanged, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.otherRealisedFirst) {
            CPalette* before = scene.Device()->SelectPalette(&other, false);
            scene.Device()->RealizePalette();
            scene.Device()->SelectPalette(before, false);
        }
        view.paints = 0;
        const WPARAM changer = s.fromSelf ? reinterpret_cast<WPARAM>(view.m_hWnd) : reinterpret_cast<WPARAM>(frame.m_hWnd);
        view.SendMessage(s.message, s.message == kWmPaletteChanged ? changer : 0, 0);
        view.UpdateWindow();
        EXPECT_EQ(view.paints, s.paints);
    }
    view.DestroyWindow();
    frame.DestroyWindow();
}
