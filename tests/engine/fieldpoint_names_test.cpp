// Point names inside descriptions and the special-code test with its number.
#include "engine/code_tokens.h"
#include "engine/fieldpoint.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks two searches in description text: the longest point name at the front of a text, and a
// special code at the start of a token with the number behind it. The fixture owns a linked list
// of points in the order they were added, and the name search runs on it both by walking and
// through a PointNameScope. The special-code tests need no list and stand outside the fixture.
// Messages go to a shared transcript, which is cleared before its contents are compared.
class NamedPoints : public ::testing::Test {
protected:
    void SetUp() override { cadhost::clear_transcript(); }
    void TearDown() override
    {
        while (head_) {
            // The successor is read before the point is freed, as the point must not be touched
            // afterwards.
            FieldPoint* next = head_->next;
            acad_free(head_);
            head_ = next;
        }
    }
    void add(const char* name)
    {
        FieldPoint* pt = new_field_point();
        std::snprintf(pt->name, sizeof pt->name, "%s", name);
        *tail_ = pt;
        // The tail now refers to the new point's own next field, so the following add appends
        // without a walk. The list ends properly because a new point comes with a null next.
        tail_ = &pt->next;
    }
    // The name of the point found, or "-" for none.
    std::string find(const char* text)
    {
        FieldPoint* pt = FindLongestPointName(head_, text);
        return pt ? pt->name : "-";
    }
    FieldPoint* head_ = nullptr;
    // While the list is empty the tail refers to head_ itself, so the first add sets the head
    // without a special case.
    FieldPoint** tail_ = &head_;
};

TEST_F(NamedPoints, LongestNameFollowedByNeitherLetterNorDigit)
{
    for (const char* name : {"10", "101", "A12", "10 5", "101.5", "B"}) add(name);
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"101A", "-"},          // 101 goes on with a letter, 10 with a digit
        {"101 B", "101"},       //
        {"101", "101"},         //
        {"10 5 X", "10 5"},     // a name with a blank wins over the shorter 10
        {"10 6", "10"},         //
        {"a12,3", "A12"},       // ignoring case
        {"101.5 X", "101.5"},   // a decimal name
        {"101.7", "-"},         // 101 would be the front of a decimal text
        {"101 SZ2.5", "101"},   // a '.' further on does not matter
        {"1015", "-"},          //
        {"BX", "-"},            //
        {"B-2", "B"},           //
    };
    for (const Case& c : cases) EXPECT_EQ(find(c.text), c.expected) << c.text;
}

// Both points named 7 fit "7 X" equally well, so a later name must be strictly longer to replace
// an earlier one. The pointer is compared because the name could not tell the two apart.
TEST_F(NamedPoints, FirstOfEqualNamesIsKept)
{
    add("7");
    add("7");
    add("70");
    FieldPoint* pt = FindLongestPointName(head_, "7 X");
    EXPECT_EQ(pt, head_);
}

TEST_F(NamedPoints, IndexAnswersAsTheWalk)
{
    // The set mixes names that are fronts of others, pairs differing in case, an empty name and a
    // second "101", which are the spots where an index could differ from the walk.
    const char* names[] = {"10", "101", "a12", "A12", "10 5", "101.5", "B", "b-2", "1015", "7", "07",
                           "10.", "X.1", "x", "12A", "", "101"};
    for (const char* name : names) add(name);
    std::vector<std::string> texts = {"101A", "101 B", "10 6", "A12,3", "101.7", "B-2", "b-2x", "07 7", "10.5",
                                      "x.1 Y", "X.2", "12a", "12A.", "1015", "10150", "", "101.5.5"};
    // Every name followed by each ending, in both cases.
    for (const char* name : names)
        for (const char* ending : {"", " ", "A", "1", ".", ".5", "-", " 5", ",X"})
            for (bool upper : {false, true}) {
                // 17 names with 9 endings in 2 cases give 306 texts on top of the 17 written out
                // above.
                std::string t = std::string(name) + ending;
                if (upper)
                    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                texts.push_back(t);
            }
    std::vector<FieldPoint*> walked;
    // The walk's answers are collected before a scope for this list exists, otherwise the index
    // would be compared with itself. An empty text is recorded as null without a call, here and in
    // the loop below.
    for (const std::string& t : texts) walked.push_back(t.empty() ? nullptr : FindLongestPointName(head_, t.c_str()));
    int found = 0;
    {
        PointNameScope scope(head_);
        for (size_t i = 0; i < texts.size(); ++i) {
            FieldPoint* indexed = texts[i].empty() ? nullptr : FindLongestPointName(head_, texts[i].c_str());
            EXPECT_EQ(indexed, walked[i]) << '"' << texts[i] << '"';
            found += indexed != nullptr;
        }
        PointNameScope other(head_->next);  // another list is walked
        // Both "a12" and "A12" fit, and the earlier one, third in the list, must be returned
        // although the inner scope was opened for a list starting one point later.
        EXPECT_EQ(FindLongestPointName(head_, "a12 "), head_->next->next);
    }
    // Guards against a comparison that passes merely because both ways find nothing.
    EXPECT_GT(found, 40) << "the table finds names";
    // The walk's own answers for a few of them.
    const struct {
        const char* text;
        const char* name;
        int index;  // of the point in names, -1 for none
    } expected[] = {{"101A", "-", -1}, {"10 5 X", "10 5", 4}, {"A12,3", "a12", 2}, {"101.5 X", "101.5", 5},
                    {"101.7", "-", -1}, {"10.5", "-", -1}, {"1015", "1015", 8}, {"101", "101", 1}};
    for (const auto& e : expected) {
        PointNameScope scope(head_);
        FieldPoint* pt = FindLongestPointName(head_, e.text);
        EXPECT_EQ(pt ? std::string(pt->name) : "-", e.name) << e.text;
        FieldPoint* at = head_;
        // Steps from the head to the expected position. For "101" that is index 1, not the equal
        // name at index 16; for -1 no step is taken and the position check is skipped.
        for (int i = 0; at && i < e.index; ++i) at = at->next;
        if (e.index >= 0) {
            EXPECT_EQ(pt, at) << e.text;
        }
    }
}

// An empty text is a valid question with no answer and prints nothing, while a null list and a
// null text print one message each.
TEST_F(NamedPoints, BadArgumentsPrintAMessage)
{
    add("1");
    EXPECT_EQ(FindLongestPointName(head_, ""), nullptr);
    EXPECT_EQ(cadhost::transcript(), "");
    EXPECT_EQ(FindLongestPointName(nullptr, "1"), nullptr);
    EXPECT_EQ(FindLongestPointName(head_, nullptr), nullptr);
    EXPECT_EQ(cadhost::transcript(), "\nInternal error; bad arguments to 'FindLongestPointName'."
                                     "\nInternal error; bad arguments to 'FindLongestPointName'.");
}

struct SpecialCase {
    const char* desc;
    const char* special;
    int prefixOk;
    int found;
    double value;
    const char* rest;  // text behind the special, or null for none
};

// Without prefixOk a hit must be followed by a number, a blank or the end: "ROTX" fails for ROT,
// but with prefixOk it counts, with value 0 and rest "X". In "XPC PC" the second token makes the
// hit, yet the rest starts behind the PC inside the first token, at offset 3.
TEST(FindSpecial, HitsValuesAndRests)
{
    const SpecialCase cases[] = {
        {"ROT45 FENCE", "ROT", 0, 1, 45.0, "45 FENCE"},
        {"FENCE ROT45", "ROT", 0, 1, 45.0, "45"},
        {"ROTX", "ROT", 0, 0, 0.0, nullptr},
        {"ROTX", "ROT", 1, 1, 0.0, "X"},
        {"FENCE CLO", "CLO", 0, 1, 0.0, ""},
        {"FENCE OH-2.5", "OH", 0, 1, -2.5, "-2.5"},
        {"FENCE rot45", "ROT", 0, 0, 0.0, nullptr},  // case-sensitive
        {"XROT45", "ROT", 0, 0, 0.0, nullptr},       // only at a token's start
        {"A MULTIPLE", "MULT", 0, 0, 0.0, nullptr},
        {"A MULT B", "MULT", 0, 1, 0.0, " B"},
        {"R", "ROT", 0, 0, 0.0, nullptr},            // shorter than the special
        {"CIR", "CIR", 0, 1, 0.0, ""},
        {"SZ1 SZ2", "SZ", 0, 1, 1.0, "1 SZ2"},       // the first hit
        {"OH OH3", "OH", 0, 1, 0.0, " OH3"},
        {"A  PC2", "PC", 0, 1, 2.0, "2"},            // after a run of blanks
        {"XPC PC", "PC", 0, 1, 0.0, " PC"},          // the rest behind the first occurrence of the hit
        {"PCX PC", "PC", 0, 1, 0.0, "X PC"},
        {"XPC YPC", "PC", 0, 0, 0.0, nullptr},       // never at a token's start
        {"A B", "A B", 0, 1, 0.0, ""},               // the whole description
    };
    for (const SpecialCase& c : cases) {
        // No row expects -1.0, so the rows with value 0.0 prove that the function stored a number.
        double value = -1.0;
        char* rest = reinterpret_cast<char*>(1);
        int found = find_special(c.desc, c.special, &value, &rest, c.prefixOk);
        EXPECT_EQ(found, c.found) << c.desc << " / " << c.special;
        // Without a hit the outputs are not examined, so the value and rest columns of such rows
        // carry no promise.
        if (!found) continue;
        EXPECT_DOUBLE_EQ(value, c.value) << c.desc;
        ASSERT_NE(rest, nullptr) << c.desc;
        EXPECT_STREQ(rest, c.rest) << c.desc;
    }
}

TEST(FindSpecial, OutputsMayBeNullAndBadArgumentsPrint)
{
    // Cleared by hand, because a plain TEST has no SetUp to do it.
    cadhost::clear_transcript();
    EXPECT_EQ(find_special("FENCE PC", "PC", nullptr, nullptr, 0), 1);
    EXPECT_EQ(find_special(nullptr, "PC", nullptr, nullptr, 0), 0);
    EXPECT_EQ(find_special("PC", nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(cadhost::transcript(), "\nERROR: 'find_special' in tarnex received bad arguments."
                                     "\nERROR: 'find_special' in tarnex received bad arguments.");
}

TEST(FindSpecial, RestPointsIntoTheGivenDescription)
{
    const char desc[] = "TREE AZI120.5 DIST3";
    char* rest = nullptr;
    double value = 0.0;
    ASSERT_EQ(find_special(desc, "DIST", &value, &rest, 0), 1);
    // DIST fills offsets 14 to 17, so its number starts at 18. The result is a plain char pointer
    // into a const array and must not be written through.
    EXPECT_EQ(rest, desc + 18);
    EXPECT_DOUBLE_EQ(value, 3.0);
}

}  // namespace
