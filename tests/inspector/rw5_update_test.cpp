// The raw-file rule and rewrite, and the point-list helpers of the description update.
#include "inspector/inspector_window.h"
#include "inspector/rw5_update.h"

#include "drawing/point_draw.h"
#include "drawing/point_draw_array.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/safe_rewrite.h"

#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An unchanged row has to satisfy two things: rw5_update_line returns 0, and it leaves its output
// argument alone. A changed row loses everything after the first "--" and gains the new
// description, with the line's own ending kept.
TEST(Rw5Line, RecordRule)
{
    struct Case {
        const char* line;
        const char* name;
        const char* expected;  // null: unchanged
    };
    const Case cases[] = {
        {"SS,OP1,FP5,AR0,ZE90,SD10,--EP2\r\n", "5", "SS,OP1,FP5,AR0,ZE90,SD10,--CURB\r\n"},
        {"SS,OP1,FP5,AR0,ZE90,SD10,--EP2\n", "5", "SS,OP1,FP5,AR0,ZE90,SD10,--CURB\n"},
        {"SS,OP1,FP5,AR0,ZE90,SD10,--EP2", "5", "SS,OP1,FP5,AR0,ZE90,SD10,--CURB\n"},     // the last line
        {"SP,PN5,N 10,E 20,EL1,--EP2 old--note\n", "5", "SP,PN5,N 10,E 20,EL1,--CURB\n"},  // after the first "--"
        {"SP,PN5,FP6,N 10,--EP\n", "5", "SP,PN5,FP6,N 10,--CURB\n"},                       // PN before FP
        {"SP,PN5,FP6,N 10,--EP\n", "6", nullptr},
        {"SS,OP1,FP55,AR0,--EP2\n", "5", nullptr},   // names compared exactly
        {"SS,OP1,FP5a,AR0,--EP2\n", "5A", nullptr},  // letter case counts
        {"SS,OP1,FP5,AR0,SD10\n", "5", nullptr},     // no "--"
        {"SS,OP1,FP5\n", "5", nullptr},              // no "," after the name
        {"--Site survey\n", "5", nullptr},
        {"SS,OP1,XP5,AR0,--EP\n", "5", nullptr},
    };
    for (const Case& c : cases) {
        // The marker text makes a stray write to the output visible in the rows that expect no
        // change.
        std::string out = "untouched";
        const int changed = rw5_update_line(c.line, c.name, "CURB", &out);
        EXPECT_EQ(changed, c.expected ? 1 : 0) << c.line;
        EXPECT_EQ(out, c.expected ? c.expected : "untouched") << c.line;
    }
}

TEST(Rw5Text, UnmatchedLinesStayByteForByteAndShortLinesGo)
{
    // Lines with fewer than two characters before their ending are dropped: both empty lines and
    // "a\r\n" go, while "ab\n" stays. Line endings are mixed on purpose, since each kept line must
    // keep its own.
    const std::string text =
        "JB,NMSITE\r\n\r\n--note\r\nSS,OP1,FP5,AR0,--EP2\r\n\na\r\nab\n"
        "SS,OP1,FP6,AR0,--EP2\r\nSS,OP1,FP5,SD3\r\nabc\nSS,OP1,FP5,AR9,--EP2 x";
    int changed = 0;
    EXPECT_EQ(rw5_update_text(text, "5", "CURB", &changed),
              "JB,NMSITE\r\n--note\r\nSS,OP1,FP5,AR0,--CURB\r\nab\n"
              "SS,OP1,FP6,AR0,--EP2\r\nSS,OP1,FP5,SD3\r\nabc\nSS,OP1,FP5,AR9,--CURB\n");
    // Three records carry FP5, but "SS,OP1,FP5,SD3" has no "--" to write after, so the count is 2.
    EXPECT_EQ(changed, 2);
    // A line far longer than the record buffer of the raw-file format is read whole.
    const std::string longLine = "SS,OP1,FP5,AR0," + std::string(1000, 'x') + ",--EP2\n";
    // The counter is optional: null is passed when the caller does not want the number of changed
    // lines.
    EXPECT_EQ(rw5_update_text(longLine, "5", "CURB", nullptr), "SS,OP1,FP5,AR0," + std::string(1000, 'x') + ",--CURB\n");
}

// Points the global usrdir at a fresh folder for each test, because the update also writes
// update.rw5 there.
class Rw5File : public ::testing::Test {
protected:
    TestFolder folder{"rw5_"};
    std::string keptUsrdir;
    void SetUp() override
    {
        // usrdir is shared by the whole process, so its old value is kept here and put back in
        // TearDown; otherwise later tests would write into this test's folder.
        keptUsrdir = usrdir;
        bounded_copy(usrdir, (folder.path().string() + "/").c_str());
    }
    void TearDown() override
    {
        bounded_copy(usrdir, keptUsrdir.c_str());
        // Clears the forced rename failure, which would otherwise reach the next test that
        // rewrites a file.
        rewrite_reset_faults();
    }
    std::string file(const char* name) const { return (folder.path() / name).string(); }
};

TEST_F(Rw5File, RewrittenThroughUpdateRw5)
{
    write_text(file("job.rw5"), "SS,OP1,FP5,AR0,--EP2\r\nSS,OP1,FP6,AR0,--EP2\r\n");
    update_rw5_description(file("job.rw5").c_str(), "6", "CURB2");
    EXPECT_EQ(read_text(file("job.rw5")), "SS,OP1,FP5,AR0,--EP2\r\nSS,OP1,FP6,AR0,--CURB2\r\n");
    // After a successful update, update.rw5 in usrdir holds the same bytes as the raw file.
    EXPECT_EQ(read_text(file("update.rw5")), read_text(file("job.rw5")));
}

TEST_F(Rw5File, AFailedWriteLeavesTheRawFile)
{
    const std::string before = "SS,OP1,FP5,AR0,--EP2\r\n";
    write_text(file("job.rw5"), before);
    // The new text must reach the raw file only through the rename, so a failure there leaves the
    // old bytes in place.
    rewrite_fail_at_rename(true);
    update_rw5_description(file("job.rw5").c_str(), "5", "CURB2");
    EXPECT_EQ(read_text(file("job.rw5")), before);
}

TEST_F(Rw5File, MissingAndFolderPathsAreNamed)
{
    // The folder has the raw file's extension, so only a look at what the path really is can tell
    // it from a file.
    std::filesystem::create_directory(folder.path() / "dir.rw5");
    write_text(file("job.rw5"), "x\n");
    EXPECT_EQ(rw5_path_problem(file("gone.rw5").c_str()),
              "The raw file " + file("gone.rw5") + " does not exist; it was not updated.");
    EXPECT_EQ(rw5_path_problem(file("dir.rw5").c_str()), "The raw file " + file("dir.rw5") + " is a folder; it was not updated.");
    // An empty text means that the path can be updated.
    EXPECT_EQ(rw5_path_problem(file("job.rw5").c_str()), "");
    update_rw5_description(file("gone.rw5").c_str(), "5", "CURB");  // nothing to open: nothing made
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "gone.rw5"));
}

TEST(PointRange, RunsAndSingles)
{
    // Points 5, 6, 7 and 9 changed, 8 between them unchanged: 5-7,9.
    struct Step {
        const char* name;
        int consecutive;
        const char* range;
    };
    const Step steps[] = {{"5", 0, "5"}, {"6", 1, "5-6"}, {"7", 1, "5-7"}, {"9", 0, "5-7,9"},
                          {"10", 1, "5-7,9-10"}, {"A1", 0, "5-7,9-10,A1"}, {"A2", 1, "5-7,9-10,A1-A2"}};
    qlString range;
    for (const Step& s : steps) {
        // A consecutive name replaces the end of the last run or opens one: "5" becomes "5-6",
        // then "5-7". A name that is not consecutive starts a new item after a comma. The caller
        // decides which case applies, so names such as A1 and A2 need no number parsing here.
        append_point_range(range, s.name, s.consecutive);
        EXPECT_STREQ(range.buffer, s.range) << s.name;
    }
}

// "3" is repeated within the first list and "1" occurs in both, so both kinds of duplicate have to
// go. The result comes out in name order although the first list is unsorted.
TEST(PointLists, MergeKeepsOneNodePerName)
{
    auto list_of = [](std::initializer_list<const char*> names) {
        PointDraw* head = nullptr;
        // tail is the address of the link to fill next, so nodes are appended in order without a
        // special case for the first. The list ends properly only because a new PointDraw starts
        // with a null next.
        PointDraw** tail = &head;
        for (const char* n : names) {
            auto* p = new PointDraw;
            p->pointName = n;
            *tail = p;
            tail = &p->next;
        }
        return head;
    };
    PointDraw* merged = merge_point_lists(list_of({"3", "1", "4", "3"}), list_of({"1", "2"}));
    std::vector<std::string> names;
    for (PointDraw* p = merged; p; p = p->next) names.push_back(p->GetPointName().buffer);
    EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "3", "4"}));
    free_pointdraw_list(merged);
}

}  // namespace
