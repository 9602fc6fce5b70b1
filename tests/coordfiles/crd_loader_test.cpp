/*
 * Checks how coordinate files become the global list of field points that starts at pt_root. With
 * read_named_crd set, the loader reads the file named in CRDName; otherwise it asks with a file
 * dialog, which the tests answer from prepared text. read_crd_file returns a result code, while
 * load_data_file wraps it and handles failure and the stored settings. List, count, file name and
 * flags are globals that outlive a test, so the fixture resets them before and after each one.
 */
#include "cadhost/answers.h"
#include "coordfiles/crd_fixture.h"
#include "coordfiles/crd_loader.h"
#include "common/host_values.h"
#include "common/run_command.h"
#include "editor/load_data_file.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "host/pending.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"
#include "util/progress.h"

namespace {

class PointLoader : public CrdTest {
protected:
    void SetUp() override
    {
        CrdTest::SetUp();
        cadhost::clear_answers();
        // Points left by an earlier test would otherwise count as this test's result.
        release_points();
        read_named_crd = 0;
        crd_read_once = 0;
        CRDName[0] = 0;
        // Joining an empty name to the folder leaves a separator at the end, so a file name can be
        // appended directly.
        bounded_copy(tmpdir, path("").c_str());
    }
    void TearDown() override
    {
        release_points();
        read_named_crd = 0;
        CRDName[0] = 0;
        usrdir[0] = tmpdir[0] = 0;
        clear_user_break();
        cadhost::clear_answers();
        CrdTest::TearDown();
    }
    static void release_points()
    {
        while (pt_root) {
            // The link is saved first, since the node cannot be read once it is freed. An empty
            // list passes straight through.
            FieldPoint* next = pt_root->next;
            acad_free(pt_root);
            pt_root = next;
        }
        num_pnts = 0;
    }
    static std::vector<std::string> point_names()
    {
        std::vector<std::string> names;
        for (FieldPoint* p = pt_root; p; p = p->next) names.push_back(p->name);
        return names;
    }
    // Writes a format 0 file and closes it on return, so the loader opens a finished one. The
    // white space after TREE is there for the loader to remove.
    void numeric_file(const std::string& f, const std::vector<const char*>& names)
    {
        CrdFile file;
        ASSERT_EQ(file.Open(f.c_str(), 1, 0), 1);
        for (const char* n : names) {
            CrdPoint p = make_point(n, 1, 2, 3, "TREE  \t ");
            ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
        }
    }
    void load(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
    }
};

TEST_F(PointLoader, NamedFileIsReadInFileOrder)
{
    numeric_file(path("n.crd"), {"5", "12", "9"});
    bounded_copy(CRDName, path("n.crd").c_str());
    read_named_crd = 1;
    EXPECT_EQ(read_crd_file(), RTNORM);
    // Written as 5, 12, 9 but expected by number: the order comes from the numeric file, not from
    // the writes.
    EXPECT_EQ(point_names(), (std::vector<std::string>{"5", "9", "12"}));
    EXPECT_EQ(num_pnts, 3);
    EXPECT_STREQ(highest_point, "12");
    ASSERT_NE(pt_root, nullptr);
    EXPECT_STREQ(pt_root->desc, "TREE") << "trailing white space removed";
    EXPECT_EQ(pt_root->x, 1.0);
    EXPECT_EQ(pt_root->y, 2.0);
    EXPECT_EQ(pt_root->z, 3.0);
    EXPECT_STREQ(pt_root->note, "");
    EXPECT_STREQ(pt_root->codeText, "");
    // A second read replaces the points.
    EXPECT_EQ(read_crd_file(), RTNORM);
    EXPECT_EQ(num_pnts, 3);
}

TEST_F(PointLoader, FileWithoutPoints)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("e.crd").c_str(), 1, 1), 1);
    file.Close();
    bounded_copy(CRDName, path("e.crd").c_str());
    read_named_crd = 1;
    EXPECT_EQ(read_crd_file(), RTNORM);
    EXPECT_EQ(pt_root, nullptr);
    EXPECT_EQ(num_pnts, 0);
    // With no points the highest is the text "0", not an empty string.
    EXPECT_STREQ(highest_point, "0");
}

TEST_F(PointLoader, ChosenFileBecomesCurrent)
{
    numeric_file(path("pick.crd"), {"1", "2"});
    // SetUp left read_named_crd at 0, so the loader has to ask; the answer is tied to the dialog's
    // title.
    load("file \"Select Coordinate File to Read\" " + path("pick.crd") + "\n");
    EXPECT_EQ(read_crd_file(), RTNORM);
    EXPECT_EQ(std::string(CRDName), path("pick.crd"));
    // The choice must reach both the global name and the Lisp symbol, which are separate copies.
    char value[kPathSize];
    ASSERT_EQ(get_lisp_str(value, sizeof value, "crdfile2"), 1);
    EXPECT_EQ(std::string(value), path("pick.crd"));
    EXPECT_EQ(num_pnts, 2);
}

TEST_F(PointLoader, PickerReadsEveryFormatItOffers)
{
    // The link gives the module the name moltdb inside the test folder, and lspdir$ is pointed at
    // that folder.
    std::filesystem::create_symlink(bin_path("companions.arx"), dir / "moltdb");
    set_lisp_text("lspdir$", path(""));
    struct Case {
        const char* file;
        int format;
    };
    // Each format is written as 5, 12, 9 in an inner scope, so the file is closed before it is
    // read, and each must come back as 5, 9, 12.
    for (const Case& c : {Case{"cg.crd", kCrdFormatCgCrd}, Case{"pick.cgc", kCrdFormatCgc},
                          Case{"pick.zak", kCrdFormatZak}, Case{"points.mdb", kCrdFormatMdb}}) {
        {
            CrdFile file;
            ASSERT_EQ(file.Open(path(c.file).c_str(), 1, c.format), 1) << c.file;
            for (const char* n : {"5", "12", "9"}) {
                CrdPoint p = make_point(n, 1, 2, 3, "TREE");
                ASSERT_NE(file.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr), 0) << c.file;
            }
        }
        load("file \"Select Coordinate File to Read\" " + path(c.file) + "\n");
        EXPECT_EQ(read_crd_file(), RTNORM) << c.file;
        EXPECT_EQ(point_names(), (std::vector<std::string>{"5", "9", "12"})) << c.file;
        EXPECT_STREQ(highest_point, "12") << c.file;
    }
    // Unloaded before TearDown deletes the folder that holds the link.
    arx_unload("moltdb");
}

TEST_F(PointLoader, CancelledChoiceChangesNothing)
{
    numeric_file(path("n.crd"), {"7"});
    bounded_copy(CRDName, path("n.crd").c_str());
    read_named_crd = 1;
    ASSERT_EQ(read_crd_file(), RTNORM);
    // The named read has filled the list; clearing the flag sends the next read to the dialog, so
    // the cancel has points and a name it could wrongly change.
    read_named_crd = 0;
    load("file * cancel\n");
    EXPECT_EQ(read_crd_file(), RTCAN);
    EXPECT_TRUE(printed("\nCancelling load file dialog box."));
    EXPECT_EQ(std::string(CRDName), path("n.crd"));
    EXPECT_EQ(point_names(), std::vector<std::string>{"7"});
    load_data_file(nullptr);  // unanswered: cancelled as well
    EXPECT_EQ(std::string(CRDName), path("n.crd"));
    EXPECT_EQ(num_pnts, 1);
}

TEST_F(PointLoader, BreakAndOpenFailure)
{
    numeric_file(path("n.crd"), {"1", "2", "3"});
    bounded_copy(CRDName, path("n.crd").c_str());
    read_named_crd = 1;
    // The break is set before the read begins. It must be cleared again, or the second read would
    // fail because of it and not because of the unreadable file.
    set_user_break();
    EXPECT_EQ(read_crd_file(), RTERROR);
    clear_user_break();
    std::ofstream(path("bad.txt")) << "no coordinates";
    bounded_copy(CRDName, path("bad.txt").c_str());
    EXPECT_EQ(read_crd_file(), RTERROR);
}

TEST_F(PointLoader, LoadDataFileClearsTheFileOnFailure)
{
    std::ofstream(path("bad.txt")) << "no coordinates";
    bounded_copy(CRDName, path("bad.txt").c_str());
    read_named_crd = 1;
    // Unlike a cancel, a failed read empties CRDName, so the expected message is built from the
    // path and not from the global.
    load_data_file(nullptr);
    EXPECT_STREQ(CRDName, "");
    EXPECT_EQ(pt_root, nullptr);
    EXPECT_EQ(num_pnts, 0);
    EXPECT_TRUE(printed(("\nError reading file.\n" + path("bad.txt")).c_str()))
        << "the message names the file on a line of its own: " << cadhost::transcript();
}

TEST_F(PointLoader, LaterReadsOfARunStoreTheSettings)
{
    // The settings file is looked for in the user folder, so that is pointed at the test folder.
    // The first load only raises crd_read_once from 0 to 1; the second finds it set and writes the
    // file.
    bounded_copy(usrdir, path("").c_str());
    numeric_file(path("n.crd"), {"1"});
    bounded_copy(CRDName, path("n.crd").c_str());
    read_named_crd = 1;
    load_data_file(nullptr);
    EXPECT_EQ(crd_read_once, 1);
    EXPECT_FALSE(std::filesystem::exists(path("fld2tnx.ini"))) << "the first read of a run stores nothing";
    load_data_file(nullptr);
    EXPECT_TRUE(std::filesystem::exists(path("fld2tnx.ini")));
}

TEST_F(PointLoader, StartModeThreeReadsTheExampleSite)
{
    std::string site = path("site.crd");
    // Works on a copy, so nothing the run writes can alter the example in the source tree.
    std::filesystem::copy_file(std::string(TEST_SOURCE_DIR) + "/examples/site.crd", site);
    bounded_copy(CRDName, site.c_str());
    read_named_crd = 1;
    field_to_tarnex(nullptr, 3, 1, nullptr);
    EXPECT_EQ(num_pnts, 189);
    EXPECT_STREQ(highest_point, "189");
    EXPECT_EQ(crd_read_once, 1);

    // Every code of the example site has a definition in the example definition file.
    int count = 0;
    FieldCodeDef* defs = read_definition_file_at((std::string(TEST_SOURCE_DIR) + "/examples/survey.fld").c_str(),
                                                 &count, nullptr);
    ASSERT_NE(defs, nullptr);
    for (FieldPoint* p = pt_root; p; p = p->next) {
        std::string word(p->desc);
        // The code is the description up to the first space. Without a space, find returns npos
        // and substr keeps the whole text.
        word = word.substr(0, word.find(' '));
        FieldCodeDef* def = find_def_in_list(word.c_str(), defs);
        ASSERT_NE(def, nullptr) << p->name << " " << p->desc;
        // A result that is not null is not enough, because the definition found may be the general
        // DEFAULT one.
        EXPECT_STRNE(def->code, "DEFAULT") << p->desc;
    }
    delete_def_list(defs);
}

}  // namespace
