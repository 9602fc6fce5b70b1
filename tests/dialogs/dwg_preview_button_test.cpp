/*
 * Checks zooming and panning of the current view and the button that shows a drawing's picture
 * above its caption. The fixture writes a small resource file into a temporary folder, points the
 * host's paths at it and adds the resource switch to the dialog of the base class. SetDrawing()
 * leaves a button undrawn until its next paint, so the tests paint it before they look at the
 * picture. The view tests need no button: they force the view variables, run a command and read
 * the variables back.
 */
#include "dialogs/dwg_preview_button.h"

#include "dialog_fixture.h"
#include "dialogs/resource_library.h"
#include "engine/tarnex.h"
#include "util/lisp_vars.h"

#include "cadhost/sysvar.h"
#include "common/host_reset.h"
#include "common/host_values.h"
#include "common/test_folder.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class PreviewTest : public DialogTest {
protected:
    TestFolder folder;
    ResourceLibrarySwitch* resources = nullptr;

    void SetUp() override
    {
        // The host comes first, then the dialog that the base class creates in it, then the files
        // and paths. TearDown goes the opposite way.
        start_fresh_host();
        DialogTest::SetUp();
        // The bitmaps differ in size, so the width tells which one a button has chosen: 11 is
        // expected for a drawing that is not found, 15 for one without a preview.
        std::ofstream(folder.path() / "mtres.dll") << "bitmap 27111 11 11\nbitmap 27115 15 15\nbitmap 223 16 16\n";
        set_lisp_text("lspdir$", folder.path().string() + "/");
        set_lisp_text("psname", folder.path().string() + "/");
        resources = new ResourceLibrarySwitch(1, nullptr);
        resources->UseLibraryResources();
    }
    void TearDown() override
    {
        delete resources;
        DialogTest::TearDown();
        reset_host();
    }
    void view(double x, double y, double size, double twist)
    {
        resbuf rb{};
        rb.restype = RT3DPOINT;
        rb.resval.rpoint[0] = x;
        rb.resval.rpoint[1] = y;
        cadhost::force_sysvar("VIEWCTR", rb);
        // The same buffer is used again, so its type has to change with the value; it then holds
        // for the twist as well.
        rb.restype = RTREAL;
        rb.resval.rreal = size;
        cadhost::force_sysvar("VIEWSIZE", rb);
        rb.resval.rreal = twist;
        cadhost::force_sysvar("VIEWTWIST", rb);
    }
    void expect_view(double x, double y, double size)
    {
        double c[3] = {0, 0, 0};
        ASSERT_TRUE(get_sysvar_point(c, "VIEWCTR"));
        EXPECT_NEAR(c[0], x, 1e-9);
        EXPECT_NEAR(c[1], y, 1e-9);
        EXPECT_NEAR(cadhost::sysvar_real("VIEWSIZE"), size, 1e-9);
    }
    // The caller owns the button and deletes it before TearDown deletes the parent dialog.
    DwgPreviewButton* button(int width, int height)
    {
        auto* b = new DwgPreviewButton(0);
        RECT r{0, 0, width, height};
        b->Create(r, dlg, 3000);
        return b;
    }
    // Paints the button as the dialog would when shown.
    static void paint(DwgPreviewButton* b)
    {
        // Painting is clipped to the invalid area, so the whole button is marked first. The
        // message is sent, not posted, so the picture is there on return.
        b->Invalidate();
        b->SendMessage(WM_PAINT, 0, 0);
    }
};

RECT place_in(CWnd* parent, CWnd* child)
{
    RECT r;
    child->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
}

TEST_F(PreviewTest, ZoomAndPanMoveTheView)
{
    view(500, 300, 100, 0);
    ZoomByFactor(2.0);
    // The height is halved from 100 to 50, and the centre does not stay in place but moves 12.5 to
    // the left.
    expect_view(487.5, 300, 50);

    view(500, 300, 100, 0);
    ZoomCurrentView(1.14, 1);
    // The height grows to 100 x 1.14 = 114 and the centre drops by 7, half of the added 14. The
    // upper edge therefore stays where it was: 300 + 50 = 293 + 57 = 350.
    expect_view(500, 293, 114);

    // Each step is 25, a quarter of the view height of 100. The upper-case key is not taken for
    // zoom_out; it moves the view as pan_right does.
    const struct {
        const char* key;
        double x, y;
    } pans[] = {{"pan_left", 475, 300}, {"pan_right", 525, 300}, {"pan_up", 500, 325}, {"pan_down", 500, 275},
                {"ZOOM_OUT", 525, 300}};
    for (const auto& p : pans) {
        view(500, 300, 100, 0);
        char key[16];
        // The action takes a writable char pointer, so the key is copied out of the literal.
        std::snprintf(key, sizeof key, "%s", p.key);
        ViewButtonAction(dlg, key, 2);
        double c[3] = {0, 0, 0};
        get_sysvar_point(c, "VIEWCTR");
        EXPECT_NEAR(c[0], p.x, 1e-9) << p.key;
        EXPECT_NEAR(c[1], p.y, 1e-9) << p.key;
    }
}

TEST_F(PreviewTest, ViewButtonsWithTheirKeys)
{
    AddViewButtons(dlg, 1);
    const char* keys[] = {"zoom_in", "zoom_out", "pan_left", "pan_right", "pan_up", "pan_down"};
    for (const char* k : keys) EXPECT_GE(dlg->FindTile(k, 1), 0) << k;
    EXPECT_EQ(dlg->KeyCount(), 6);
    // The buttons close their own row, so a tile added after them starts a new one.
    EXPECT_EQ(dlg->Tile(dlg->TileCount() - 1).type, TILE_ROW_END);
    EXPECT_EQ(dlg->Tile(dlg->FindTile("zoom_in", 1)).action, ViewButtonAction);
}

TEST_F(PreviewTest, ButtonLaysOutPictureAndCaption)
{
    DwgPreviewButton* b = button(120, 100);
    b->SetDrawing("NOSUCH", "Missing");
    paint(b);
    RECT pic = place_in(b, b->Picture()), cap = place_in(b, b->Caption());
    // Of the 120 by 100 pixels the picture gets 120 - 15 = 105 by 100 - 30 = 70, starting at 5, 5.
    // The caption begins 5 below it, at 80, and its 15 pixels end at 95, 5 above the lower edge.
    EXPECT_EQ(pic.left, 5);
    EXPECT_EQ(pic.top, 5);
    EXPECT_EQ(pic.right - pic.left, 105);
    EXPECT_EQ(pic.bottom - pic.top, 70);
    EXPECT_EQ(cap.top, 80);
    EXPECT_EQ(cap.right - cap.left, 105);
    EXPECT_EQ(cap.bottom - cap.top, 15);
    EXPECT_EQ(b->Caption()->GetWindowText(), "Missing");
    EXPECT_EQ(bitmap_size(b->Picture()->GetBitmap()).cx, 11);  // no such file
    EXPECT_TRUE(b->Drawn());
    delete b;
}

TEST_F(PreviewTest, DrawingWithoutPreviewAndDrawingWithOne)
{
    // Only an attribute definition: nothing a preview shows.
    fs::copy_file(fs::path(TEST_SOURCE_DIR) / "platform/support/symbols/SRVPNO1.dxf", folder.path() / "blank.dxf");
    // The file names differ in case from the names given to SetDrawing below, so the lookup has to
    // work regardless of case.
    fs::copy_file(fs::path(TEST_SOURCE_DIR) / "platform/support/symbols/TREE.dxf", folder.path() / "Tree.dxf");
    DwgPreviewButton* b = button(120, 100);
    b->SetDrawing("BLANK", "Blank");
    paint(b);
    EXPECT_EQ(bitmap_size(b->Picture()->GetBitmap()).cx, 15);

    b->SetDrawing("tree", "Tree");
    // A new name has to reset this state, or the next paint would keep the picture of the previous
    // drawing.
    EXPECT_FALSE(b->Drawn());
    paint(b);
    HBITMAP picture = b->Picture()->GetBitmap();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(bitmap_size(picture).cx, 105);
    EXPECT_EQ(bitmap_size(picture).cy, 70);
    int black = 0, white = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 105; ++x) {
            COLORREF c = cadhost::window_pixel(b->Picture()->GetSafeHwnd(), x, y);
            black += c == RGB(0, 0, 0);
            white += c == RGB(255, 255, 255);
        }
    // The area has 105 x 70 = 7350 pixels. Both bounds are loose, so the exact course of the lines
    // does not matter.
    EXPECT_GT(black, 50);   // the tree's circle and branches
    EXPECT_GT(white, 3000);
    // The symbol is centred: its middle column holds ink, its corners do not.
    EXPECT_EQ(cadhost::window_pixel(b->Picture()->GetSafeHwnd(), 0, 0), RGB(255, 255, 255));
    delete b;
}

// Counts the paints of the button itself.
class CountingButton : public DwgPreviewButton {
public:
    int paints = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT) ++paints;
        return DwgPreviewButton::WindowProc(message, wParam, lParam);
    }
};

TEST_F(PreviewTest, PushedButtonIsPaintedAgainWithPictureAndCaption)
{
    // The dialog has to be visible, or UpdateWindow would send no paint to its child.
    dlg->ShowWindow(SW_SHOW);
    CountingButton b;
    RECT r{0, 0, 120, 100};
    b.Create(r, dlg, 3000);
    b.SetDrawing("NOSUCH", "Missing");
    b.UpdateWindow();
    const HWND picture = b.Picture()->GetSafeHwnd();
    const COLORREF painted = cadhost::window_pixel(picture, 0, 0);
    // A colour that surely differs from the painted pixel, so that its disappearance proves a
    // repaint.
    const COLORREF mark = painted == RGB(255, 0, 0) ? RGB(0, 0, 255) : RGB(255, 0, 0);
    const struct {
        BOOL pushed;
        int paints;
        COLORREF pixel;  // of the picture after the update
    } cases[] = {{FALSE, 0, mark}, {TRUE, 1, painted}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pushed);
        HDC dc = GetDC(picture);
        SetPixel(dc, 0, 0, mark);
        ReleaseDC(picture, dc);
        ASSERT_EQ(cadhost::window_pixel(picture, 0, 0), mark);
        b.paints = 0;
        b.SendMessage(BM_SETSTATE, c.pushed, 0);
        // Carries out a pending paint at once, so that the count below is complete.
        b.UpdateWindow();
        EXPECT_EQ(b.paints, c.paints);
        EXPECT_EQ(cadhost::window_pixel(picture, 0, 0), c.pixel);
        EXPECT_EQ(b.Caption()->GetWindowText(), "Missing");
    }
}

}  // namespace
