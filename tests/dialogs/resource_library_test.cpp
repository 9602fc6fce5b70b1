/*
 * Checks how a window's position is saved to dialogs.ini and how the current resource handle is
 * switched to a library and back. The placement tests each get a fresh folder and a window of
 * known position, so whole files can be compared as text. The switch tests write a small resource
 * list into a folder, point lspdir$ at it, and keep the switch object in an inner block, because
 * its effects are undone when it is destroyed. They clear the Lisp symbols and remove the folder
 * at the end.
 */
#include "dialogs/resource_library.h"

#include "dialogs/pop_dialog.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/msgbox.h"
#include "util/lisp_vars.h"
#include "common/test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class Placement : public ::testing::Test {
protected:
    fs::path dir;
    CDialog window;
    void SetUp() override
    {
        dir = fresh_test_folder("placement_");
        window.CreatePopup(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 50, nullptr);
        // Left 10, top 20, width 100 and height 50 are saved as left, top, right and bottom, which
        // gives the "10,20,110,70" in the tests below. The last field of a line is the maximised
        // flag.
        window.MoveWindow(10, 20, 100, 50);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps line feeds as they are, so files compare byte for byte. The stream is a
    // temporary and closes at the end of the statement, before save() reads the file.
    void write(const std::string& text) { std::ofstream(dir / "dialogs.ini", std::ios::binary) << text; }
    std::string read()
    {
        std::ifstream in(dir / "dialogs.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int save(const char* name) { return save_dialog_placement_in(dir.string().c_str(), window.GetSafeHwnd(), name); }
};

TEST_F(Placement, ReplacesOnlyTheLineOfTheName)
{
    // "Edit" is also the start of "Editor", so the name must be compared up to its comma. The
    // percent sign must come through as plain text. The replaced line moves to the end of the
    // file.
    write("Edit,1,2,3,4,0\nEditor,5,6,7,8,1\nNote 100%,x\n");
    ASSERT_EQ(save("Edit"), 1);
    EXPECT_EQ(read(), "Editor,5,6,7,8,1\nNote 100%,x\nEdit,10,20,110,70,0\n");
    EXPECT_FALSE(fs::exists(dir / "dialogs.ini.tmp"));
}

TEST_F(Placement, MissingFileGetsTheNewLineAndMaximisedIsFlagged)
{
    // Only the style bit is set, so the rectangle stays the same and the flag alone changes to 1.
    window.ModifyStyle(0, WS_MAXIMIZE);
    ASSERT_EQ(save("Main"), 1);
    EXPECT_EQ(read(), "Main,10,20,110,70,1\n");
}

TEST_F(Placement, LastLineWithoutLineFeedStaysALine)
{
    write("Other,1,2,3,4,0");
    save("Edit");
    EXPECT_EQ(read(), "Other,1,2,3,4,0\nEdit,10,20,110,70,0\n");
}

TEST_F(Placement, LongLinesAreKeptWhole)
{
    // The text "Edit," sits deep inside one long line. Reading in pieces of fixed size could take
    // it for the start of a line and drop it as the old entry.
    std::string longLine = "Keep," + std::string(300, 'a') + "Edit,1,2,3,4,0";
    write(longLine + "\n");
    save("Edit");
    EXPECT_EQ(read(), longLine + "\nEdit,10,20,110,70,0\n");
}

TEST_F(Placement, MinimisedOrUnwritableLeavesTheFile)
{
    write("Edit,1,2,3,4,0\n");
    window.ShowWindow(SW_MINIMIZE);
    EXPECT_EQ(save("Edit"), 0);
    window.ShowWindow(SW_RESTORE);
    // A directory with the temporary file's name blocks its creation. The old file must then
    // remain as it was, and the read below covers both refused saves.
    fs::create_directory(dir / "dialogs.ini.tmp");  // the temporary file cannot be made
    EXPECT_EQ(save("Edit"), 0);
    EXPECT_EQ(read(), "Edit,1,2,3,4,0\n");
}

TEST(ResourceSwitch, LibraryIsCurrentWhileUsedAndFreedAfter)
{
    cadhost::set_echo(false);
    fs::path dir = fresh_test_folder("resource_switch_");
    std::ofstream(dir / "mtres.dll") << "icon 129\nbitmap 223 16 16\n";
    set_lisp_str("lspdir$", (dir.string() + "/").c_str());
    HINSTANCE before = AfxGetResourceHandle();
    // Handle and library count are noted before the switch exists, to show afterwards that its
    // destructor restores the one and frees the other.
    int libraries = cadhost::loaded_libraries();
    {
        ResourceLibrarySwitch sw(0, nullptr);
        ASSERT_NE(sw.Library(), nullptr);
        sw.UseLibraryResources();
        EXPECT_EQ(AfxGetResourceHandle(), sw.Library());
        EXPECT_NE(LoadIconA(AfxGetResourceHandle(), 129), nullptr);
        sw.UseAcadResources();
        EXPECT_EQ(AfxGetResourceHandle(), acedGetAcadResourceInstance());
    }
    EXPECT_EQ(AfxGetResourceHandle(), before);
    EXPECT_EQ(cadhost::loaded_libraries(), libraries);

    cadhost::clear_transcript();
    {
        // With 0 as first argument a failed load is reported, and the path in the message is
        // lspdir$ followed by the file name. The same load with 1 further down prints nothing.
        ResourceLibrarySwitch missing(0, "none.dll");
        EXPECT_EQ(missing.Library(), nullptr);
        EXPECT_NE(cadhost::transcript().find("Failed to load resource library:\n" + dir.string() + "/none.dll"),
                  std::string::npos);
        missing.UseLibraryResources();  // the module's own instance
        EXPECT_NE(AfxGetResourceHandle(), acedGetAcadResourceInstance());
    }
    cadhost::clear_transcript();
    { ResourceLibrarySwitch quiet(1, "none.dll"); }
    EXPECT_EQ(cadhost::transcript().find("Failed"), std::string::npos);
    cadhost::clear_symbols();
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(ResourceSwitch, BitmapsComeFromTheLibraryCurrentAtCreation)
{
    cadhost::set_echo(false);
    fs::path dir = fresh_test_folder("resource_bitmap_");
    std::ofstream(dir / "mtres.dll") << "icon 129\nbitmap 223 16 16\n";
    set_lisp_str("lspdir$", (dir.string() + "/").c_str());
    {
        ResourceLibrarySwitch sw(0, nullptr);
        sw.UseLibraryResources();
        PopDialog* d = new PopDialog(nullptr, nullptr);
        d->Create(0, 0, 0, 1, 0, 0, 1);
        d->AddButton("zoom_in", 3, "Z", nullptr);
        d->AddText("pic", 3, 0, "T");
        d->AddEdit("e", 3, "E");
        // The handle moves away from the library before any bitmap is set. Bitmap 223 is still
        // found, so the dialog must use the library that was current when it was created.
        sw.UseAcadResources();
        d->SetTileBitmap("zoom_in", 223, 18, nullptr);
        d->SetTileBitmap("pic", 223, 16, nullptr);
        d->SetTileBitmap("e", 223, 16, nullptr);      // not for edits
        // The failed lookup must not apply its height either: the tile stays 16 high and not 30.
        d->SetTileBitmap("pic", 999, 30, nullptr);    // not in the library: unchanged
        EXPECT_NE(d->Tile(0).bitmap, nullptr);
        EXPECT_STREQ(d->Tile(0).value.buffer, "");
        EXPECT_TRUE(d->GetTileWindow("zoom_in")->GetStyle() & BS_BITMAP);
        RECT r;
        d->GetTileWindow("zoom_in")->GetWindowRect(&r);
        EXPECT_EQ(r.bottom - r.top, 18);
        d->GetTileWindow("pic")->GetWindowRect(&r);
        EXPECT_EQ(r.bottom - r.top, 16);
        EXPECT_EQ(d->GetTileWindow("pic")->GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_BITMAP));
        EXPECT_EQ(d->Tile(2).bitmap, nullptr);
        EXPECT_STREQ(d->Tile(2).value.buffer, "E");
        // The dialog is deleted inside the block, while the library its bitmaps came from is still
        // loaded.
        delete d;
    }
    cadhost::clear_symbols();
    fs::remove_all(dir);
}

}  // namespace
