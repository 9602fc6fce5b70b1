// Point-number lists, their text form and the TARNEX tags written on entities.
#include "drawing/drawing_services.h"
#include "drawing/tags.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/lisp.h"
#include "cadhost/selection.h"
#include "cadhost/sysvar.h"
#include "common/host_reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how a list of point names becomes text and how that text, a coordinate file name and an
// extra word travel as TARNEX extended data on entities. Each test runs in a fresh host drawing,
// mostly makes its own lines, writes a tag through the list or the lower-level writer, and reads
// the raw groups back with tarnex_items. That keeps the writer's checks independent of the reader,
// which has its own round trip. The sizes around 503 characters matter, because there the point
// text changes from one string to several pieces.
class TagsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_fresh_host();
        // The host accepts extended data only under a registered application name, and the
        // registration lives in the drawing, so every fresh drawing needs it again.
        acdbRegApp("TARNEX");
    }
    void TearDown() override
    {
        // Runs before reset_host, while the drawing the test worked on is still there to be
        // checked.
        EXPECT_EQ(cadhost::check_drawing(), "");
        reset_host();
    }
    // Returns void because the ASSERT macros leave the function with a plain return. They end only
    // this helper, not the calling test, and ent is filled only when the line was made.
    static void make_line(ads_name ent)
    {
        ads_point a = {0, 0, 0}, b = {1, 1, 0};
        // A plain 0 ends the argument list of acutBuildList, so the entity type is passed under
        // RTDXF0 instead of group 0.
        resbuf* list = acutBuildList(RTDXF0, "LINE", 10, a, 11, b, 0);
        ASSERT_EQ(acdbEntMake(list), RTNORM);
        acutRelRb(list);
        ASSERT_EQ(acdbEntLast(ent), RTNORM);
    }
    // The TARNEX items of the entity as (group, text) pairs after the 1001 item.
    static std::vector<std::pair<int, std::string>> tarnex_items(ads_name ent)
    {
        std::vector<std::pair<int, std::string>> items;
        resbuf* apps = acutBuildList(RTSTR, "TARNEX", 0);
        resbuf* data = acdbEntGetX(ent, apps);
        acutRelRb(apps);
        // The result starts with the entity's ordinary groups. The flag stays false until the
        // TARNEX 1001 item, and a 1001 item of another application would switch it off again.
        bool in = false;
        for (resbuf* rb = data; rb; rb = rb->rbnext) {
            if (rb->restype == 1001) {
                in = std::string(rb->resval.rstring) == "TARNEX";
                continue;
            }
            // Reads each item as a string, which suits the groups these tags use: 1000 for text
            // and 1002 for braces. A numeric group would need its own branch.
            if (in && rb->restype >= 1000) items.emplace_back(rb->restype, rb->resval.rstring);
        }
        acutRelRb(data);
        return items;
    }
    static std::string text_of(const PointNumberList& list)
    {
        qlString out;
        list.BuildText(&out);
        return out.buffer;
    }
};

struct TextCase {
    std::vector<const char*> nodes;
    const char* text;
};

TEST_F(TagsTest, TextFormJoinsRunsAndKeepsOtherNamesApart)
{
    // Names keep their order of entry and are not sorted: 5, 7, 6 gives "5,7-6", because 5 to 7 is
    // no step of one but 7 to 6 is. In 5, 6, 7, 6 the second 6 is dropped by AddUnique, which
    // leaves "5-7".
    const TextCase cases[] = {
        {{"1", "2", "3", "5", "7", "8", "A12", "9"}, "1-3,5,7-8,A12,9"},
        {{"10", "9", "8"}, "10-8"},
        {{"5", "7", "6"}, "5,7-6"},
        {{"5", "6", "7", "6"}, "5-7"},
        {{"B", "3"}, "B,3"},
        {{"007"}, "007"},
        // A name that is no plain number never joins a run: "A1-1" would be a range from A1 to 1.
        {{"A1", "1"}, "A1,1"},
        // 007 is its own name, not the number 7.
        {{"1", "007"}, "1,007"},
        // A "-" inside a name would read as a range.
        {{"1", "5-A"}, "1,5_A"},
        {{}, ""},
    };
    for (const TextCase& c : cases) {
        PointNumberList list;
        for (const char* n : c.nodes) list.AddUnique(n);
        EXPECT_EQ(text_of(list), c.text) << c.text;
    }
}

TEST_F(TagsTest, ListKeepsUniqueNamesAndTheExtraAcrossClear)
{
    PointNumberList list;
    list.AddUnique("a");
    list.AddUnique("A");
    list.AddUnique("a");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Contains("A"), 1);
    EXPECT_EQ(list.Contains("b"), 0);
    list.SetExtra("CURB");
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_STREQ(list.GetExtra(), "CURB");
    // SetPair stores both names even when they are equal, so the count is 2, while the text form
    // shows the repeated name once.
    list.SetPair("4", "4");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(text_of(list), "4");
    list.AddUnique("4");
    EXPECT_EQ(list.Count(), 2);
}

// A long figure: numbers 1 to 20000 without the hundreds, then the hundreds from the top down,
// then every name once more. The text grows the runs and leaves the hundreds apart.
TEST_F(TagsTest, LongFigureTextIsItsRunsAndSingles)
{
    PointNumberList list;
    // Leaves out 200 of the 20000 numbers, so the runs are 1-99, 101-199 and so on, with a gap at
    // each hundred.
    for (int i = 1; i <= 20000; ++i)
        if (i % 100 != 0) list.AddUnique(std::to_string(i).c_str());
    // 20000 comes first and follows 19999, so it extends the last run. The next one, 19900, is 100
    // away from it and stands alone, as do the rest.
    for (int i = 20000; i >= 100; i -= 100) list.AddUnique(std::to_string(i).c_str());
    for (int i = 1; i <= 20000; ++i) list.AddUnique(std::to_string(i).c_str());
    EXPECT_EQ(list.Count(), 20000);
    EXPECT_EQ(list.Contains("12345"), 1);
    EXPECT_EQ(list.Contains("20001"), 0);

    std::string expected;
    // Builds 199 runs, from 1-99 up to 19801-19899. The last block is added separately because it
    // ends at 20000 instead of 19999.
    for (int start = 1; start < 19901; start += 100)
        expected += std::to_string(start) + "-" + std::to_string(start + 98) + ",";
    expected += "19901-20000";
    for (int i = 19900; i >= 100; i -= 100) expected += "," + std::to_string(i);
    EXPECT_EQ(text_of(list), expected);
}

TEST_F(TagsTest, IsAllDigits)
{
    EXPECT_EQ(is_all_digits("0123"), 1);
    EXPECT_EQ(is_all_digits(""), 0);
    EXPECT_EQ(is_all_digits(nullptr), 0);
    EXPECT_EQ(is_all_digits("12a"), 0);
    EXPECT_EQ(is_all_digits("-1"), 0);
}

// A list of numbers 1, 3, 5 ... whose text form has exactly length characters.
std::string point_text_of_length(size_t length)
{
    std::string text = "1";
    // Steps of two keep neighbours from forming a run. The text may overshoot and is then cut to
    // size.
    for (int n = 3; text.size() < length; n += 2) text += "," + std::to_string(n);
    text.resize(length);
    // The cut can fall right behind a comma. For length 4, "1,3,5" is cut to "1,3," and becomes
    // "1,39", so the text always ends in a digit.
    if (text.back() == ',') text.back() = '9';
    return text;
}

TEST_F(TagsTest, PointTextOf503CharactersIsOneString)
{
    ads_name ent;
    make_line(ent);
    std::string text = point_text_of_length(503);
    tarnex_xdata_write(ent, "job.crd", text.c_str(), "CURB", nullptr);
    auto items = tarnex_items(ent);
    // At 503 characters the text still fits one 1000 string, so the tag is file, points and extra.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], std::make_pair(1000, std::string("job.crd")));
    EXPECT_EQ(items[1], std::make_pair(1000, text));
    EXPECT_EQ(items[2], std::make_pair(1000, std::string("CURB")));
}

TEST_F(TagsTest, PointTextOf504CharactersGoesInPieces)
{
    ads_name ent;
    make_line(ent);
    std::string text = point_text_of_length(504);
    tarnex_xdata_write(ent, "job.crd", text.c_str(), "CURB", nullptr);
    auto items = tarnex_items(ent);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].second, "job.crd");
    EXPECT_EQ(items[1], std::make_pair(1002, std::string("{")));
    ASSERT_EQ(items[2].first, 1000);
    // The first piece holds 502 characters of the text plus a closing \x07, 503 in all. The second
    // holds the remaining 2 and has no such mark.
    ASSERT_EQ(items[2].second.size(), 503u);
    EXPECT_EQ(items[2].second[502], '\x07');
    EXPECT_EQ(items[2].second.substr(0, 502), text.substr(0, 502));
    EXPECT_EQ(items[3], std::make_pair(1000, text.substr(502)));
    EXPECT_EQ(items[4], std::make_pair(1002, std::string("}")));
    EXPECT_EQ(items[5], std::make_pair(1000, std::string("CURB")));
}

TEST_F(TagsTest, LongAndShortTagsRoundTripThroughReadFromEntity)
{
    // 503 and 504 lie on either side of the split. 1004 is twice the 502 characters a marked piece
    // carries, and 1005 is one more.
    for (size_t length : {1u, 503u, 504u, 1004u, 1005u, 3000u}) {
        ads_name ent;
        make_line(ent);
        std::string text = point_text_of_length(length);
        tarnex_xdata_write(ent, "c.crd", text.c_str(), "EP", nullptr);
        PointNumberList list;
        list.SetExtra("old");
        list.ReadFromEntity(ent);
        // ReadFromEntity keeps the whole point text as a single entry; it does not split it at
        // commas or expand ranges.
        ASSERT_EQ(list.Count(), 1) << length;
        EXPECT_EQ(std::string(list.First()->text.buffer), text) << length;
        EXPECT_STREQ(list.GetExtra(), "EP");
        qlString crd, points, extra;
        int hasExtra = 0;
        EXPECT_EQ(read_tarnex_xdata(ent, &crd, &points, &extra, &hasExtra), 1);
        EXPECT_STREQ(crd.buffer, "c.crd");
        EXPECT_EQ(hasExtra, 1);
    }
}

TEST_F(TagsTest, EmptyListWritesOnlyTheCoordinateFile)
{
    ads_name ent;
    make_line(ent);
    PointNumberList list;
    list.SetExtra("CURB");
    // With no points in the list the extra is left out as well, although it is set.
    tag_entity(ent, "job.crd", &list, nullptr);
    auto items = tarnex_items(ent);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].second, "job.crd");
    // Both outputs start with wrong values, so the check proves that the reader resets them when
    // the tag holds only a file name.
    int hasExtra = 1;
    qlString points("x");
    EXPECT_EQ(read_tarnex_xdata(ent, nullptr, &points, nullptr, &hasExtra), 1);
    EXPECT_STREQ(points.buffer, "");
    EXPECT_EQ(hasExtra, 0);
}

TEST_F(TagsTest, RewritingReplacesOnlyTheTarnexData)
{
    ads_name ent;
    make_line(ent);
    acdbRegApp("OTHER");
    // Group -3 opens the extended data and 1001 names the application that owns the items after
    // it.
    resbuf* mod = acutBuildList(-1, ent, -3, 1001, "OTHER", 1000, "keep", 0);
    ASSERT_EQ(acdbEntMod(mod), RTNORM);
    acutRelRb(mod);
    tarnex_xdata_write(ent, "a.crd", "1-3", "X", nullptr);
    tarnex_xdata_write(ent, "b.crd", "7", "Y", nullptr);
    auto items = tarnex_items(ent);
    // Three items and not six: the second write replaced the first.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].second, "b.crd");
    EXPECT_EQ(items[1].second, "7");
    resbuf* apps = acutBuildList(RTSTR, "OTHER", 0);
    resbuf* data = acdbEntGetX(ent, apps);
    acutRelRb(apps);
    bool kept = false;
    for (resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 1000 && std::string(rb->resval.rstring) == "keep") kept = true;
    acutRelRb(data);
    EXPECT_TRUE(kept);
}

TEST_F(TagsTest, EntityWithoutTagLeavesTheListEmptyAndTheExtra)
{
    ads_name ent;
    make_line(ent);
    PointNumberList list;
    list.AddUnique("4");
    list.SetExtra("keep");
    // Reading drops the old points even when the entity has no tag, but the extra survives.
    list.ReadFromEntity(ent);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_STREQ(list.GetExtra(), "keep");
    ads_name bad = {999999, 1};
    list.ReadFromEntity(bad);
    EXPECT_EQ(list.Count(), 0);
    tarnex_xdata_write(bad, "x", "1", "y", nullptr);  // cannot be opened: nothing happens
}

TEST_F(TagsTest, SelectionSetGetsTheSameTagOnEveryEntity)
{
    ads_name a, b, ss;
    make_line(a);
    make_line(b);
    // A null set makes acedSSAdd create a new one in ss; the next call adds to that same set. The
    // host keeps it until acedSSFree.
    ASSERT_EQ(acedSSAdd(a, nullptr, ss), RTNORM);
    ASSERT_EQ(acedSSAdd(b, ss, ss), RTNORM);
    PointNumberList list;
    list.AddUnique("1");
    list.AddUnique("2");
    list.SetExtra("FENCE");
    tag_selection_set(ss, "j.crd", &list, nullptr);
    for (ads_name* e : {&a, &b}) {
        auto items = tarnex_items(*e);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[1].second, "1-2");
        EXPECT_EQ(items[2].second, "FENCE");
    }
    acedSSFree(ss);
}

TEST_F(TagsTest, WithAnEntityRecordListNothingIsWritten)
{
    ads_name ent, ss;
    make_line(ent);
    ASSERT_EQ(acedSSAdd(ent, nullptr, ss), RTNORM);
    PointNumberList list;
    list.AddUnique("1");
    int records = 0;
    // A non-null last argument turns off the writing in both tagging functions.
    tag_entity(ent, "j.crd", &list, &records);
    tag_selection_set(ss, "j.crd", &list, &records);
    EXPECT_TRUE(tarnex_items(ent).empty());
    acedSSFree(ss);
}

TEST_F(TagsTest, FailedMakerTagsNobodyElsesEntity)
{
    ads_name theirs;
    make_line(theirs);
    ads_name before;
    // Remembers the last entity before the maker runs. Tagging goes ahead only if the last entity
    // has changed since then.
    last_entity_or_null(before);
    PointNumberList list;
    list.AddUnique("1");
    // A maker that fails makes nothing: the last entity is still someone else's.
    EXPECT_EQ(tag_new_entity(before, "j.crd", &list, nullptr), 0);
    EXPECT_TRUE(tarnex_items(theirs).empty());
    ads_name mine;
    make_line(mine);
    EXPECT_EQ(tag_new_entity(before, "j.crd", &list, nullptr), 1);
    // The extra was never set on this list, yet its item is written, so there are three.
    EXPECT_EQ(tarnex_items(mine).size(), 3u);
    EXPECT_TRUE(tarnex_items(theirs).empty());
}

TEST_F(TagsTest, FirstEntityOfAnEmptyDrawingCountsAsMade)
{
    ads_name before, made;
    // In an empty drawing there is no last entity and the name is nil. Nil must then still count
    // as different from the first line made.
    last_entity_or_null(before);
    EXPECT_TRUE(ads_name_nil(before));
    EXPECT_EQ(entity_made_since(before, made), 0);
    ads_name mine;
    make_line(mine);
    EXPECT_EQ(entity_made_since(before, made), 1);
    EXPECT_TRUE(ads_name_equal(made, mine));
}

}  // namespace
