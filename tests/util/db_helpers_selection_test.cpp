// Selection-set helpers and the wildcard match.
#include "util/db_helpers.h"

#include "db_helpers_fixture.h"

#include <vector>

namespace {
using SelectionHelperTest = DrawingHelperTest;
}

// The points go in as c, a, b, unlike the order they were made in. A copy gathered by walking the
// drawing would give a, b, c and fail.
TEST_F(SelectionHelperTest, CopySelectionSetKeepsOrder)
{
    ads_name a, b, c;
    make_point(1, 1, a);
    make_point(2, 2, b);
    make_point(3, 3, c);
    ads_name src;
    // With a null set acedSSAdd makes a new one holding the entity; with a set given it adds to
    // that set. Null for both makes an empty set.
    acedSSAdd(c, nullptr, src);
    acedSSAdd(a, src, src);
    acedSSAdd(b, src, src);
    ads_name dst;
    EXPECT_EQ(copy_selection_set(src, dst), RTNORM);
    EXPECT_FALSE(ads_name_equal(src, dst));
    EXPECT_EQ(cadhost::selection_handles(dst), cadhost::selection_handles(src));
    acedSSFree(src);
    acedSSFree(dst);

    ads_name empty, emptyCopy;
    acedSSAdd(nullptr, nullptr, empty);
    EXPECT_EQ(copy_selection_set(empty, emptyCopy), RTNORM);
    long length = -1;
    EXPECT_EQ(acedSSLength(emptyCopy, &length), RTNORM);
    EXPECT_EQ(length, 0);
    acedSSFree(empty);
    acedSSFree(emptyCopy);
}

TEST_F(SelectionHelperTest, CopyOfABadSetFailsWithoutMakingOne)
{
    ads_name bad = {12345, 67890}, dst;
    // The count is taken before the call, so a destination set made first and then left behind on
    // failure would show as one more.
    size_t before = cadhost::selection_set_count();
    EXPECT_EQ(copy_selection_set(bad, dst), RTERROR);
    EXPECT_EQ(cadhost::selection_set_count(), before);
}

TEST_F(SelectionHelperTest, SsgetByXdataApp)
{
    ads_name plain, tagged1, other, tagged2;
    make_point(0, 0, plain);
    make_tagged_line("TARNEX", "1,2", tagged1);
    make_tagged_line("PNTNO", "3", other);
    make_tagged_line("TARNEX", "4", tagged2);
    ads_name ss = {1, 2};
    // The result says whether anything was found, not how many: two lines match and it is still 1.
    EXPECT_EQ(ssget_by_xdata_app(ss, "TARNEX"), 1);
    std::vector<uint64_t> expected = {cadhost::handle_of_name(tagged1), cadhost::handle_of_name(tagged2)};
    EXPECT_EQ(cadhost::selection_handles(ss), expected);
    acedSSFree(ss);

    // Starts with a non-nil value, so the check below proves that a search without a hit clears
    // the name.
    ads_name none = {1, 2};
    EXPECT_EQ(ssget_by_xdata_app(none, "HARDBRK"), 0);
    EXPECT_TRUE(ads_name_nil(none));
}

// Equal texts match before wildcards are considered: as a pattern "[x]" would accept only "x". A
// null argument gives RTNONE, which keeps it apart from the RTERROR of a plain mismatch.
TEST_F(SelectionHelperTest, WcmatchText)
{
    struct Case { const char* text; const char* pattern; int expected; };
    const Case cases[] = {
        {"FENCE", "FEN*", RTNORM},
        {"FENCE", "F?NCE", RTNORM},
        {"FENCE", "CURB", RTERROR},
        {"A,B", "A,B", RTNORM},  // equal texts match although the comma splits the pattern
        {"[x]", "[x]", RTNORM},
        {"", "", RTNORM},
    };
    for (const Case& c : cases) EXPECT_EQ(wcmatch_text(c.text, c.pattern), c.expected) << c.text << " " << c.pattern;
    EXPECT_EQ(wcmatch_text(nullptr, "*"), RTNONE);
    EXPECT_EQ(wcmatch_text("A", nullptr), RTNONE);
}
