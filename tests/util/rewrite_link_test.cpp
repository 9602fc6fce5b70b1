// Rewrites through symbolic links: the file a link leads to takes the new contents and the link
// stays a link, for the helper itself and for the settings, definition and coordinate files.
#include "common/test_folder.h"
#include "common/text_file.h"
#include "coordfiles/crd_file.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/safe_rewrite.h"

#include "cadhost/console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Sets up two sibling folders, one with the real files and one with links to them. Tests hand the
// module a path in links and then check that the contents changed in real while the link itself
// survived.
class RewriteThroughLink : public ::testing::Test {
protected:
    TestFolder folder;
    fs::path real;   // the folder the links lead into
    fs::path links;  // the folder the module is given

    void SetUp() override
    {
        cadhost::set_echo(false);
        rewrite_reset_faults();
        real = folder.path() / "real";
        links = folder.path() / "links";
        fs::create_directories(real);
        fs::create_directories(links);
    }
    void TearDown() override
    {
        reset_settings();
        usrdir[0] = '\0';
        DefName[0] = '\0';
        free_code_table();
    }
    // links/name -> ../real/name (relative), the real file holding text.
    std::string linked(const std::string& name, const std::string& text)
    {
        write_text((real / name).string(), text);
        // A relative link target is resolved from the folder holding the link, so ".." leads from
        // links to the common parent and then into real.
        fs::create_symlink(fs::path("..") / "real" / name, links / name);
        return (links / name).string();
    }
    void expect_link_kept(const std::string& name)
    {
        // is_symlink looks at the link itself without following it, so a regular file renamed over
        // the link is detected. The temporary file could be left beside the link or beside the
        // real file, so both folders are checked.
        EXPECT_TRUE(fs::is_symlink(links / name)) << name << " was replaced by a regular file";
        EXPECT_FALSE(fs::exists(real / (name + ".tmp")));
        EXPECT_FALSE(fs::exists(links / (name + ".tmp")));
    }
};

TEST_F(RewriteThroughLink, HelperWritesTheFileAtTheEndOfTheChain)
{
    // chain -> middle -> /abs/real/end.txt; the absolute and relative steps both resolve.
    write_text((real / "end.txt").string(), "old");
    fs::create_symlink(real / "end.txt", real / "middle");
    fs::create_symlink(fs::path("..") / "real" / "middle", links / "chain");
    SafeRewrite out((links / "chain").string().c_str());
    ASSERT_TRUE(out.Write("new"));
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(read_text((real / "end.txt").string()), "new");
    EXPECT_TRUE(fs::is_symlink(links / "chain"));
    EXPECT_TRUE(fs::is_symlink(real / "middle"));
    // The resolved name is the last file of the chain, not the first step.
    EXPECT_EQ(rewrite_target((links / "chain").string().c_str()), (real / "end.txt").string());

    // A dangling link: the file it names is made.
    fs::create_symlink("made.txt", links / "dangling");
    // made.txt is relative to the link's own folder, so the new file must appear in links and not
    // in the working directory.
    SafeRewrite made((links / "dangling").string().c_str());
    ASSERT_TRUE(made.Write("made"));
    ASSERT_TRUE(made.Commit());
    EXPECT_TRUE(fs::is_symlink(links / "dangling"));
    EXPECT_EQ(read_text((links / "made.txt").string()), "made");
}

TEST_F(RewriteThroughLink, FailedRewriteLeavesTheLinkAndItsFile)
{
    const std::string link = linked("a.txt", "old");
    // The write still succeeds with this fault armed; the failure surfaces at Commit, so callers
    // must check its answer as well.
    rewrite_fail_at_sync(true);
    SafeRewrite out(link.c_str());
    ASSERT_TRUE(out.Write("new"));
    EXPECT_FALSE(out.Commit()) << "a file not flushed to disk is no finished rewrite";
    rewrite_reset_faults();
    EXPECT_EQ(read_text((real / "a.txt").string()), "old");
    expect_link_kept("a.txt");
}

TEST_F(RewriteThroughLink, SettingsFile)
{
    linked("fld2tnx.ini", "Field=Tarnex\r\nDefName=old.fld\r\n");
    // Here only the folder is given, through usrdir, so the module itself arrives at the path of
    // the link.
    bounded_copy(usrdir, (links.string() + "/").c_str());
    bounded_copy(DefName, "C:\\JOBS\\NEW.FLD");
    ASSERT_EQ(write_settings_ini(), 0);
    expect_link_kept("fld2tnx.ini");
    EXPECT_NE(read_text((real / "fld2tnx.ini").string()).find("DefName=C:\\JOBS\\NEW.FLD\r\n"), std::string::npos);
}

TEST_F(RewriteThroughLink, DefinitionFile)
{
    const std::string link = linked("codes.fld", "# old\r\n");
    auto* d = new FieldCodeDef;
    bounded_copy(d->code, "CURB");
    ASSERT_EQ(write_definition_file_at(link.c_str(), d), 1);
    delete_def_list(d);
    expect_link_kept("codes.fld");
    EXPECT_NE(read_text((real / "codes.fld").string()).find("CURB|"), std::string::npos);
}

TEST_F(RewriteThroughLink, CoordinateFileRemovalAndEmptying)
{
    for (int format : {kCrdFormatNumeric, kCrdFormatAlpha}) {
        SCOPED_TRACE(format);
        const std::string name = "site" + std::to_string(format) + ".crd";
        const std::string link = linked(name, "");
        // linked() always makes a real file, and an empty one is no coordinate file, so it is
        // taken away again to let Open create a proper one.
        fs::remove(real / name);  // the link dangles: the open creates the file it names
        {
            CrdFile f;
            ASSERT_EQ(f.Open(link.c_str(), 1, format), 1);
            for (const char* n : {"1", "2", "3"}) {
                CrdPoint p;
                p.Set(10, 20, 30, n, "POINT", "");
                ASSERT_NE(f.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr), 0);
            }
            // The removal replaces the file while f still has it open, so this also covers closing
            // and reopening through the link.
            EXPECT_EQ(f.IO()->RemovePoints("2", nullptr, &f), 1);
        }
        expect_link_kept(name);
        {
            CrdFile f;
            // Opened by its real path, bypassing the link. Of points 1 to 3 only 2 was removed, so
            // two must remain.
            ASSERT_EQ(f.Open((real / name).string().c_str(), 0, -1), 1);
            EXPECT_EQ(f.CountPoints("1-3"), 2) << "the removal reached the file behind the link";
            ASSERT_EQ(f.IO()->RemoveAllPoints(&f), 1);
            EXPECT_EQ(f.CountPoints("1-3"), 0);
        }
        {
            CrdFile f;
            ASSERT_EQ(f.Open(link.c_str(), 0, -1), 1);
            // The file is already empty at this point. The call is made for its rewrite through
            // the link, which must again leave the link in place.
            ASSERT_EQ(f.IO()->RemoveAllPoints(&f), 1);
        }
        expect_link_kept(name);
    }
}

}  // namespace
