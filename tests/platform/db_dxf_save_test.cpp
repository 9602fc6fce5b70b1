// Saving a drawing: through symbolic links, one temporary name, nothing left behind on failure.
#include "db_test_util.h"

#include "cadhost/dxf.h"
#include "common/text_file.h"

#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Every test starts from a drawing with one LINE and works in a folder of its own, so it can
// compare the full list of names there and recognise a saved drawing by its single entity.
class DxfSaveTest : public DrawingTest {
protected:
    TestFolder folder;

    void SetUp() override
    {
        DrawingTest::SetUp();
        const double o[3] = {0, 0, 0}, a[3] = {3, 4, 0};
        ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, o, 11, a, 0)), RTNORM);
    }
    // The names in a folder of the test.
    std::set<std::string> names_in(const fs::path& dir) const
    {
        // The directory iterator gives names in no set order; the sorted set makes the comparisons
        // independent of it. Links and subfolders are listed too, but not what lies inside a
        // subfolder.
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir)) out.insert(entry.path().filename().string());
        return out;
    }
    // True when the file opens as a drawing holding the test's line.
    static bool holds_the_line(const std::string& path)
    {
        // The load replaces the drawing in memory, so a save later in the same test writes what
        // was read back here. Placeholder text such as "the old drawing" is no DXF, so a file that
        // was not replaced fails.
        std::string error;
        return cadhost::load_dxf(path, &error) && cadhost::entity_handles().size() == 1;
    }
};

TEST_F(DxfSaveTest, SaveThroughLinksReplacesTheFileTheyName)
{
    fs::create_directories(folder.path() / "jobs");
    const fs::path real = folder.path() / "jobs" / "site.dxf";
    write_text(real.string(), "the old drawing");
    // 0640 is neither the 0644 a new file gets under the common umask 022 nor the 0600 of a
    // private temporary file, so a mode that was not carried over shows up below.
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    fs::create_symlink("jobs/site.dxf", folder.path() / "site.dxf");  // relative, into another folder
    fs::create_symlink(folder.path() / "site.dxf", folder.path() / "current.dxf");  // a link to the link
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(folder.file("current.dxf"), &error)) << error;
    // Renaming the new file onto the name that was passed in would turn the link into a regular
    // file. Both links of the chain have to survive.
    EXPECT_TRUE(fs::is_symlink(folder.path() / "current.dxf"));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "site.dxf"));
    EXPECT_TRUE(holds_the_line(real.string()));
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file keeps its permissions";
    EXPECT_EQ(names_in(folder.path() / "jobs"), (std::set<std::string>{"site.dxf"}));
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"current.dxf", "jobs", "site.dxf"}));

    // A link whose file does not exist yet: the file is made where the link points.
    fs::create_symlink("jobs/new.dxf", folder.path() / "new.dxf");
    // The target is missing here, so a lookup that demands an existing file cannot resolve this
    // link.
    ASSERT_TRUE(cadhost::save_dxf(folder.file("new.dxf"), &error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder.path() / "new.dxf"));
    EXPECT_TRUE(holds_the_line((folder.path() / "jobs" / "new.dxf").string()));
}

TEST_F(DxfSaveTest, TemporaryFileOfAnInterruptedSaveIsGoneAfterTheNextSave)
{
    const std::string path = folder.file("site.dxf");
    write_text(path, "the old drawing");
    write_text(path + ".tmp", "half a drawing from a save that was killed");
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(path, &error)) << error;
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"site.dxf"}));
    EXPECT_TRUE(holds_the_line(path));

    // A planted link in the temporary name is replaced, never written through.
    const std::string victim = folder.file("victim.txt");
    write_text(victim, "keep me");
    // Opening this name for writing would follow the link and overwrite the victim's text.
    fs::create_symlink(victim, path + ".tmp");
    ASSERT_TRUE(cadhost::save_dxf(path, &error)) << error;
    EXPECT_EQ(read_text(victim), "keep me");
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"site.dxf", "victim.txt"}));
}

TEST_F(DxfSaveTest, FailedSaveSaysWhyAndLeavesNothingBehind)
{
    struct Case {
        const char* what;
        std::string path;
        const char* message;
    };
    fs::create_directories(folder.path() / "a folder.dxf");
    fs::create_symlink("loop2.dxf", folder.path() / "loop1.dxf");
    // Each link names the other, so following them never reaches a file. A link can be created
    // before its target exists.
    fs::create_symlink("loop1.dxf", folder.path() / "loop2.dxf");
    const Case cases[] = {
        {"a folder in the way", folder.file("a folder.dxf"), "cannot replace "},
        {"a missing folder", folder.file("missing/site.dxf"), "cannot write "},
        {"a loop of links", folder.file("loop1.dxf"), "cannot write "},
    };
    const std::set<std::string> before = names_in(folder.path());
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(cadhost::save_dxf(c.path, &error)) << c.what;
        // A result of 0 from rfind with start 0 means that the error begins with the message
        // followed by the path exactly as it was passed in.
        EXPECT_EQ(error.rfind(c.message + c.path, 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(names_in(folder.path()), before) << c.what;
    }
    // The list of names above does not look inside this folder, so a temporary file moved into it
    // would go unseen without this check.
    EXPECT_TRUE(fs::is_empty(folder.path() / "a folder.dxf"));
}

}  // namespace
