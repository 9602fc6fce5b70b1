// The order of points by code, and getcode through the settings of the coding method.
#include "engine/code_tokens.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"

#include "cadhost/adscodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks how points sort by code and then by name, and how getcode cuts a description into tokens,
// marking the special ones, under the global coding settings. The sorting tests build points that
// an OwnedPoints frees when the test ends. The getcode tests share a fixture that saves and
// restores four globals. The last two tests show that find_special and getcode use the same walk
// state, so a walk cannot go on after find_special was called.
FieldPoint* make_point(const char* name, const char* codeText)
{
    FieldPoint* pt = new_field_point();
    std::snprintf(pt->name, sizeof pt->name, "%s", name);
    std::snprintf(pt->codeText, sizeof pt->codeText, "%s", codeText);
    return pt;
}

struct OwnedPoints {
    std::vector<FieldPoint*> points;
    ~OwnedPoints()
    {
        for (FieldPoint* pt : points) acad_free(pt);
    }
};

// Takes the vector by value, so sorting leaves the caller's order alone; the next test still
// relies on it for points 0 and 1.
std::vector<std::string> sorted_names(std::vector<FieldPoint*> points)
{
    std::qsort(points.data(), points.size(), sizeof(FieldPoint*), compare_points_by_code);
    std::vector<std::string> names;
    for (FieldPoint* pt : points) names.push_back(pt->name);
    return names;
}

TEST(ComparePointsByCode, CodeFirstThenNamesInNumericOrder)
{
    OwnedPoints owned;
    owned.points = {make_point("10", "TREE"), make_point("2", "TREE"), make_point("5", "FENCE"),
                    make_point("a1", "TREE"), make_point("1", ""), make_point("P10", "TREE"),
                    make_point("P9", "TREE")};
    // The empty code sorts first, then FENCE, then TREE. Within TREE, 2 precedes 10 and P9
    // precedes P10 by number, and a1 precedes P9 although plain byte order would put capitals
    // first.
    EXPECT_EQ(sorted_names(owned.points),
              (std::vector<std::string>{"1", "5", "2", "10", "a1", "P9", "P10"}));
}

TEST(ComparePointsByCode, OnlyTheFirstTokenOfTheCodeTextCounts)
{
    OwnedPoints owned;
    owned.points = {make_point("2", "TREE PC"), make_point("1", "TREE")};
    EXPECT_EQ(sorted_names(owned.points), (std::vector<std::string>{"1", "2"}));
    FieldPoint* a = owned.points[0];
    FieldPoint* b = owned.points[1];
    // The comparison receives addresses of the pointers, as qsort passes them, and swapping the
    // arguments must flip the sign.
    EXPECT_GT(compare_points_by_code(&a, &b), 0);
    EXPECT_LT(compare_points_by_code(&b, &a), 0);
}

// The settings of the coding method, put back at the end of each test.
class CodingSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedEagle_ = eagle_point_toggle;
        savedCaice_ = CAiCE_toggle;
        std::snprintf(savedPc_, sizeof savedPc_, "%s", pc_str);
        std::snprintf(savedLineEnd_, sizeof savedLineEnd_, "%s", gszEPLineEnd);
    }
    void TearDown() override
    {
        eagle_point_toggle = savedEagle_;
        CAiCE_toggle = savedCaice_;
        std::snprintf(pc_str, sizeof pc_str, "%s", savedPc_);
        std::snprintf(gszEPLineEnd, sizeof gszEPLineEnd, "%s", savedLineEnd_);
    }
    static std::vector<std::string> walk(const char* desc)
    {
        std::vector<std::string> out;
        int special = 0;
        // The first call passes the text and later calls pass null to continue. The limit of 20
        // tokens ends the loop even if getcode never returned null.
        for (const char* t = getcode(desc, &special); t && out.size() < 20; t = getcode(nullptr, &special))
            out.push_back(std::string(t) + (special ? "*" : ""));
        return out;
    }
    int savedEagle_ = 0;
    int savedCaice_ = 0;
    // Sized from the global itself, so the saved copy cannot be cut short.
    char savedPc_[sizeof pc_str] = "";
    char savedLineEnd_[sizeof gszEPLineEnd] = "";
};

// The user's "BC" is special beside PC, not instead of it. The "!" is special only with the toggle
// on, and stops being so once the line-end text is changed.
TEST_F(CodingSettings, GetcodeFollowsTheToggleAndTheUsersTexts)
{
    eagle_point_toggle = 0;
    std::snprintf(pc_str, sizeof pc_str, "BC");
    EXPECT_EQ(walk("FENCE BC TREE PC"), (std::vector<std::string>{"FENCE", "BC*", "TREE", "PC*"}));
    EXPECT_EQ(walk("FENCE !"), (std::vector<std::string>{"FENCE", "!"}));
    eagle_point_toggle = 1;
    EXPECT_EQ(walk("FENCE !"), (std::vector<std::string>{"FENCE", "!*"}));
    // The doubled sign is a printf escape and stores a single %.
    std::snprintf(gszEPLineEnd, sizeof gszEPLineEnd, "%%");
    EXPECT_EQ(walk("FENCE % !"), (std::vector<std::string>{"FENCE", "%*", "!"}));
}

TEST_F(CodingSettings, CaiceCodesAreCutLikeOwnCodes)
{
    eagle_point_toggle = 0;
    CAiCE_toggle = 1;
    EXPECT_EQ(walk("0042C7 +7 PC"), (std::vector<std::string>{"0042C7", "+7*", "PC*"}));
    EXPECT_EQ(walk("42C7B"), (std::vector<std::string>{"42C7B"}));
}

TEST_F(CodingSettings, FindSpecialRestartsTheWalkOfGetcode)
{
    eagle_point_toggle = 0;
    int special = 0;
    ASSERT_STREQ(getcode("A B C", &special), "A");
    ASSERT_EQ(find_special("X PC Y", "PC", nullptr, nullptr, 0), 1);
    const char* next = getcode(nullptr, &special);  // the walk of "A B C" is gone
    // After a hit the test leaves open what getcode returns, provided it is not the next token of
    // the old text.
    EXPECT_TRUE(next == nullptr || std::string(next) != "B");
}

TEST_F(CodingSettings, FindSpecialRestartsTheWalkAlsoWhenNothingMatches)
{
    eagle_point_toggle = 0;
    int special = 0;
    ASSERT_STREQ(getcode("A B C", &special), "A");
    ASSERT_EQ(find_special("X Y", "PC", nullptr, nullptr, 0), 0);
    // A search without a hit has used up its own text, so continuing yields null instead of "B".
    EXPECT_EQ(getcode(nullptr, &special), nullptr);
    ASSERT_STREQ(getcode("A B C", &special), "A");
    ASSERT_EQ(find_special("XPC YPC", "PC", nullptr, nullptr, 0), 0);
    EXPECT_EQ(getcode(nullptr, &special), nullptr);
}

}  // namespace
