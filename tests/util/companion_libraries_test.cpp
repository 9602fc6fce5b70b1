// Companion ARX modules by stem and the settings library bound by full path from the program folder.
#include "util/companion_libraries.h"

#include "common/host_reset.h"
#include "common/host_values.h"
#include "common/run_command.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include "util/key_value_file.h"
#include "util/lisp_vars.h"

#include "cadhost/windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Works with two folders: dir is the program folder that "lspdir$" names, and elsewhere is a place
// from which the settings library must not be picked up.
class CompanionLibraries : public ::testing::Test {
protected:
    fs::path dir, elsewhere, cwd;

    void SetUp() override
    {
        start_fresh_host();
        // The binding is global and outlives a test, so it is dropped before the program folder
        // changes.
        settings_library.Release();
        dir = fresh_test_folder("tarnex_companions_");
        elsewhere = fresh_test_folder("tarnex_elsewhere_");
        // The value ends in a slash because the library name is appended to it directly, as the
        // path check further down shows.
        set_lisp_text("lspdir$", dir.string() + "/");
        cwd = fs::current_path();
    }
    void TearDown() override
    {
        // One test moves into a temporary folder, so the process leaves it before both folders are
        // deleted.
        fs::current_path(cwd);
        settings_library.Release();
        arx_unload("moltdb");
        fs::remove_all(dir);
        fs::remove_all(elsewhere);
        reset_host();
    }
    // Links a built module into the folder under the settings library's name. Another module can
    // be named in from, to get a library that is present but has the wrong exports.
    void install_settings_library(const fs::path& folder, const char* from = "companions.arx")
    {
        fs::create_symlink(bin_path(from), folder / kSettingsLibraryName);
    }
};

TEST_F(CompanionLibraries, ModulesLoadWithTheReleaseSuffix)
{
    // The release text goes between stem and extension, so "moltdb" with "16" is looked for as
    // moltdb16.arx. Callers pass the bare stem both to load and to unload.
    set_lisp_text("moltver", "16");
    EXPECT_EQ(arx_load("moltdb"), 0) << "not installed";
    fs::create_symlink(bin_path("companions.arx"), dir / "moltdb16.arx");
    EXPECT_EQ(arx_load("moltdb"), 1);
    EXPECT_TRUE(arx_is_loaded("moltdb16.arx"));
    EXPECT_EQ(arx_load("moltdb"), 1) << "already loaded";
    EXPECT_EQ(arx_unload("moltdb"), 1);
    EXPECT_FALSE(arx_is_loaded("moltdb16.arx"));
    EXPECT_EQ(arx_unload("moltdb"), 1) << "not loaded";
}

TEST_F(CompanionLibraries, OptionsStoredAreReadBackAsKeyValueText)
{
    install_settings_library(dir);
    const std::string ini = (dir / "tnxrprt.ini").string();
    // Width is overwritten below and Kept is never stored, which shows that a commit merges into
    // the file instead of writing it anew.
    write_text(ini, "Kept=old\nWidth=1\n");
    ASSERT_NE(settings_open_ini("tnxrprt", "tnxrprt", ini.c_str()), 0);
    EXPECT_NE(settings_store_ini_long("Width", 132), 0);
    EXPECT_NE(settings_store_ini_char("Title", "Point report"), 0);
    EXPECT_NE(settings_commit_ini(), 0);

    KeyValueFile f;
    ASSERT_EQ(f.Load(ini.c_str(), nullptr, 0, 0), 1);
    int width = 0;
    // Asked for in lower case although the file has "Width": key lookup ignores case.
    EXPECT_EQ(f.GetInt("width", &width), 1);
    EXPECT_EQ(width, 132);
    ASSERT_NE(f.Find("Title"), nullptr);
    EXPECT_EQ(f.Find("Title")->value, "Point report");
    ASSERT_NE(f.Find("Kept"), nullptr) << "keys of the file are kept";
    f.Clear(0);
}

TEST_F(CompanionLibraries, BoundByFullPathAndTakenUpOnceInstalled)
{
    // A library beside the current folder is never found by its bare name.
    install_settings_library(elsewhere);
    // The current folder now holds a library with the right name, where a search by bare name
    // could find it.
    fs::current_path(elsewhere);
    EXPECT_EQ(settings_library.IsUsable(), 0);
    EXPECT_EQ(settings_open_ini("a", "b", (elsewhere / "x.ini").string().c_str()), 0);
    // Without the library the open call returns 0 and must not leave an ini file behind.
    EXPECT_FALSE(fs::exists(elsewhere / "x.ini"));

    // A library without the entry points is unusable as a whole.
    install_settings_library(dir, "echo.arx");
    // echo.arx is present under the right name but lacks the entry points, so the function
    // pointers stay null and no call can go half way.
    EXPECT_EQ(settings_library.IsUsable(), 0);
    EXPECT_EQ(settings_library.OpenIni, nullptr);
    settings_library.Release();
    // The old link has to go first, since create_symlink throws when the name is already taken.
    fs::remove(dir / kSettingsLibraryName);

    install_settings_library(dir);
    EXPECT_EQ(settings_library.IsUsable(), 1) << "looked for again at the next call";
    EXPECT_EQ(settings_library_path(), dir.string() + "/" + kSettingsLibraryName);
}

TEST_F(CompanionLibraries, CodeAndResourceLibraries)
{
    const std::string res = (dir / "res.dll").string();
    // The host accepts a text file as a resource library. This one lists bitmap 219, the number
    // that LoadBitmapA asks for below.
    write_text(res, "bitmap 219 16 16\n");
    HMODULE r = LoadLibraryA(res.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(GetProcAddress(r, "OpenIni"), nullptr) << "a resource library exports nothing";
    HBITMAP b = LoadBitmapA(r, 219);
    EXPECT_NE(b, nullptr);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    FreeLibrary(r);
    // A real module, by contrast, resolves its exported names and gives null for a name it does
    // not export.
    HMODULE c = LoadLibraryA(bin_path("companions.arx").c_str());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(GetProcAddress(c, "CommitIni"), nullptr);
    EXPECT_EQ(GetProcAddress(c, "NoSuchExport"), nullptr);
    EXPECT_EQ(FreeLibrary(c), TRUE);
}

}  // namespace
