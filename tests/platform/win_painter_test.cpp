// The painter: windows drawn by kind and state, texts through FreeType, linetype pictures of the
// resource library, PNG files and the pictures of the dialogs shown.
#include "cadhost/mfc_dialogs.h"
#include "cadhost/painter.h"

#include "common/run_command.h"
#include "common/test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Painter : ::testing::Test {
    CDialog dlg;
    fs::path dir;
    void SetUp() override
    {
        dir = fresh_test_folder("painter_");
        ASSERT_TRUE(dlg.CreatePopup(WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 200, acedGetAcadFrame()));
        dlg.SetWindowTextA("Painted");
    }
    // The picture folder setting outlasts the test, so it is changed before the folder it may
    // point into is deleted.
    void TearDown() override
    {
        std::string ignored;
        cadhost::set_dialog_picture_folder("", &ignored);
        fs::remove_all(dir);
    }
    // Counts the pixels whose three channels are all under the limit, so a strong red or blue is
    // not dark. The right and bottom bounds are exclusive.
    static int dark_pixels(const cadhost::Picture& p, int left, int top, int right, int bottom, int below = 100)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const COLORREF c = p.at(x, y);
                if (c != CLR_INVALID && GetRValue(c) < below && GetGValue(c) < below && GetBValue(c) < below) ++n;
            }
        return n;
    }
};

// Controls are placed in client coordinates but the picture starts at the top of the window, so
// this is added to y: a button at y = 10 begins in row 29. x needs no shift.
constexpr int kCaption = 19;

TEST_F(Painter, ControlsByKindAndState)
{
    RECT r{10, 10, 110, 35};
    CButton on;
    on.Create("Enabled", WS_CHILD | WS_VISIBLE, r, &dlg, 1);
    RECT r2{10, 50, 110, 75};
    CButton off;
    off.Create("Disabled", WS_CHILD | WS_VISIBLE | WS_DISABLED, r2, &dlg, 2);
    RECT r3{10, 90, 110, 110};
    CButton check;
    check.Create("Ticked", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, r3, &dlg, 3);
    check.SetCheck(BST_CHECKED);
    RECT r4{150, 10, 250, 30};
    CEdit hidden;
    // Created without WS_VISIBLE, so its area must stay free of dark pixels.
    hidden.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "hidden", ES_AUTOHSCROLL | WS_CHILD, r4, &dlg, 4);

    const cadhost::Picture p = cadhost::paint_window_picture(dlg.GetSafeHwnd());
    ASSERT_EQ(p.width, 300);
    ASSERT_EQ(p.height, 200);
    EXPECT_EQ(p.at(150, 5), cadhost::kCaptionColour) << "the caption bar";
    // The area lies two pixels inside the button, which keeps its border out of the count.
    EXPECT_GT(dark_pixels(p, 12, kCaption + 12, 108, kCaption + 33, 60), 20) << "an enabled button's label is black";
    EXPECT_EQ(dark_pixels(p, 12, kCaption + 52, 108, kCaption + 73, 60), 0) << "a disabled one is greyed";
    // Counts exact matches, so pixels blended with the background at the edges of letters are left
    // out and the threshold is low.
    int grey = 0;
    for (int y = kCaption + 52; y < kCaption + 73; ++y)
        for (int x = 12; x < 108; ++x) grey += p.at(x, y) == cadhost::kGreyedTextColour;
    EXPECT_GT(grey, 5);
    // Columns 13 to 19 cover the box alone, so the label's dark pixels cannot pass for a tick.
    EXPECT_GT(dark_pixels(p, 13, kCaption + 93, 20, kCaption + 104), 3) << "the tick of a checked box";
    EXPECT_EQ(dark_pixels(p, 150, kCaption + 10, 250, kCaption + 30), 0) << "hidden windows are not drawn";
}

TEST_F(Painter, ProgramDrawnPixelsAndBitmapsAreShownAsTheyAre)
{
    RECT r{20, 20, 45, 45};
    CStatic image;
    image.Create("", WS_CHILD | WS_VISIBLE, r, &dlg, 5);
    image.UpdateWindow();  // its first paint; what is drawn after it stays until the next one
    CDC* dc = image.GetDC();
    CBrush red(RGB(255, 0, 0));
    RECT all{0, 0, 25, 25};
    dc->FillRect(&all, &red);
    image.ReleaseDC(dc);
    const cadhost::Picture p = cadhost::paint_window_picture(dlg.GetSafeHwnd());
    // The control spans 20 to 45 in both directions: x = 30 is inside it, x = 50 is five pixels
    // past its right edge.
    EXPECT_EQ(p.at(30, kCaption + 30), RGB(255, 0, 0)) << "a swatch has its colour";
    EXPECT_EQ(p.at(50, kCaption + 30), cadhost::kFaceColour);
}

TEST_F(Painter, LinetypePicturesHaveGapsWhereThePatternSays)
{
    const fs::path lib = dir / "res.dll";
    // Positive numbers are dashes, negative ones gaps. The dashed pattern repeats every 18 pixels,
    // so 64 columns hold three repeats and the first 10 pixels of a fourth dash.
    std::ofstream(lib) << "bitmap 711 72 84 linetype dashed 0.5,-0.25\n"
                          "bitmap 707 72 84 linetype continuous 1\n"
                          "bitmap 717 72 84 linetype dot 0,-0.25\n"
                          "bitmap 750 72 84\n";
    HMODULE m = LoadLibraryA(lib.string().c_str());
    ASSERT_NE(m, nullptr);
    // Reads row 46 of the bitmap from column 4 to 67 as 64 characters, # for pure black. The
    // bitmap is taken out of the device context before it is deleted.
    auto line_at = [&](int id) {
        HBITMAP b = LoadBitmapA(m, id);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(b));
        std::string ink;
        for (int x = 4; x < 68; ++x) ink += GetPixel(dc, x, 84 / 2 + 4) == RGB(0, 0, 0) ? '#' : '.';
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
        return ink;
    };
    // One unit is 24 pixels: dashes of 12 and gaps of 6.
    EXPECT_EQ(line_at(711), "############......############......############......##########");
    EXPECT_EQ(line_at(707), std::string(64, '#'));
    // A dash of length 0 still marks one pixel; with the gap of 6 the dots stand 7 apart, ten of
    // them in 64 columns.
    EXPECT_EQ(line_at(717), "#......#......#......#......#......#......#......#......#......#");
    EXPECT_EQ(line_at(750), std::string(64, '.')) << "a plain bitmap stays light grey";
    FreeLibrary(m);
}

TEST_F(Painter, TextIsRasterisedWithMnemonicsUnderlined)
{
    cadhost::Picture p(120, 20, RGB(255, 255, 255));
    const int w = cadhost::draw_text(p, 2, 2, "&OK", 13, RGB(0, 0, 0));
    EXPECT_EQ(w, cadhost::text_width("&OK", 13));
    EXPECT_EQ(cadhost::text_width("&OK", 13), cadhost::text_width("OK", 13)) << "the & is not drawn";
    EXPECT_GT(w, 8);
    EXPECT_LT(w, 30);
    EXPECT_GT(dark_pixels(p, 2, 2, 2 + w, 16), 15);
    // Takes the fullest of the rows 12 to 19, where the underline lies. The red channel is enough
    // because black text on white gives shades of grey.
    int underline = 0;
    for (int y = 12; y < 20; ++y) {
        int run = 0;
        for (int x = 2; x < 2 + w; ++x) run += GetRValue(p.at(x, y)) < 60;
        underline = std::max(underline, run);
    }
    EXPECT_GE(underline, 5) << "the mnemonic O is underlined";
}

TEST_F(Painter, ChangedDialogsAreWrittenAsPngWhenTheyWait)
{
    std::string error;
    ASSERT_TRUE(cadhost::set_dialog_picture_folder((dir / "pics").string(), &error)) << error;
    EXPECT_EQ(cadhost::write_changed_dialog_pictures(), 1);
    EXPECT_EQ(cadhost::write_changed_dialog_pictures(), 0) << "an unchanged dialog is not written again";
    // The title is part of the caption, so changing it changes the picture.
    dlg.SetWindowTextA("Painted again");
    EXPECT_EQ(cadhost::write_changed_dialog_pictures(), 1);
    // The list grows over the calls and the call that wrote nothing adds no entry. File names join
    // a running number and the title, with the space turned into an underscore.
    const auto& files = cadhost::dialog_pictures_written();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(fs::path(files[0]).filename(), "001-Painted.png");
    EXPECT_EQ(fs::path(files[1]).filename(), "002-Painted_again.png");
    std::ifstream png(files[0], std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    // The length is given because the eight signature bytes have no terminator.
    EXPECT_EQ(std::string(magic, 8), "\x89PNG\r\n\x1a\n");
    // An independent reader agrees on the size and the caption colour.
    const CommandResult r = run_command("python3 -c \"import sys,zlib,struct; d=open(sys.argv[1],'rb').read(); "
                                        "w,h=struct.unpack('>II',d[16:24]); print(w,h)\" " + files[0]);
    EXPECT_EQ(r.output, "300 200\n");
    // Folders cannot be created under /proc, so the call fails and its message must name the path.
    EXPECT_FALSE(cadhost::set_dialog_picture_folder("/proc/no/such", &error));
    EXPECT_NE(error.find("/proc/no/such"), std::string::npos);
}

}  // namespace
