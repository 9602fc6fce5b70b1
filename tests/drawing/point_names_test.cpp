// Stepping point names and making point nodes.
#include "drawing/point_names.h"

#include "cadhost/adscodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Stepping works in place, so the literal is first copied into a writable buffer; the name has to
// fit kPointNameBufferSize with its terminator.
std::string stepped(const char* name, long step)
{
    char buffer[kPointNameBufferSize];
    std::strcpy(buffer, name);
    increment_point_name(buffer, step);
    return buffer;
}

// A leading zero is lost when the number steps, as A07 becomes A8. A letter after the number moves
// first and carries into it at the end of the alphabet: 100Z becomes 101A. Backwards, 100B stays
// as it is.
TEST(PointNames, StepsByTheRulesOfHeadNumberAndTail)
{
    struct Case {
        const char* name;
        long step;
        const char* expected;
    };
    const Case cases[] = {
        {"12", 1, "13"},     {"A7", 1, "A8"},     {"A07", 1, "A8"},     {"-5", 1, "-4"},   {"100A", 1, "100B"},
        {"100Z", 1, "101A"}, {"1AZ", 1, "1BZ"},   {"A12B3", 1, "A12B4"}, {"A", 1, "B"},     {"Z", 1, "Z2"},
        {"z", 1, "z2"},      {"AB", 1, "AB2"},    {"AB", 3, "AB3"},     {"7-3", 1, "8"},   {"13", -1, "12"},
        {"A8", -1, "A7"},    {"100B", 0, "100B"}, {"100B", -1, "100B"}, {"99", 1, "100"},  {"100z", 1, "101a"},
        {"P-9", 5, "P-4"},   {"A12B3", -1, "A12B2"},
    };
    for (const Case& c : cases) EXPECT_EQ(stepped(c.name, c.step), c.expected) << c.name << " " << c.step;
}

// The size of a backward step does not matter for a single letter: C stepped by -3 gives B, one
// letter back.
TEST(PointNames, NamesWithoutANumberStepBackwards)
{
    struct Case {
        const char* name;
        long step;
        const char* expected;
    };
    // Backwards never moves forwards; a name with no letter before it stays.
    const Case cases[] = {
        {"B", -1, "A"}, {"b", -1, "a"}, {"A", -1, "A"}, {"AB", -1, "AB"}, {"#", -1, "#"}, {"B", 0, "B"},
        {"C", -3, "B"},
    };
    for (const Case& c : cases) EXPECT_EQ(stepped(c.name, c.step), c.expected) << c.name << " " << c.step;
}

// Holds only for names like these: A07, for one, steps to A8 and cannot regain its zero.
TEST(PointNames, ForwardThenBackwardGivesTheNameBack)
{
    const char* names[] = {"12", "A7", "A", "B", "Y", "A12B3", "-5", "P100"};
    for (const char* name : names) {
        char buffer[kPointNameBufferSize];
        std::strcpy(buffer, name);
        increment_point_name(buffer, 1);
        increment_point_name(buffer, -1);
        EXPECT_STREQ(buffer, name);
    }
}

TEST(PointNames, ResultIsCutToTheBuffer)
{
    char small[4] = "999";
    increment_point_name(small, sizeof small, 1);
    EXPECT_STREQ(small, "100");  // "1000" cut to three characters
    char tiny[3] = "AB";
    increment_point_name(tiny, sizeof tiny, 1);
    // The full result "AB2" needs four bytes with its terminator; cut to two characters it equals
    // the old name.
    EXPECT_STREQ(tiny, "AB");
    // Stepping a name made of nines carries into one more digit, the case in which the longest
    // name would outgrow its buffer.
    std::string longName(kPointNameMax, '9');
    char buffer[kPointNameBufferSize];
    std::strcpy(buffer, longName.c_str());
    increment_point_name(buffer, 1);
    EXPECT_LT(std::strlen(buffer), sizeof buffer);
}

// A node starts as kind 1 with all else zero or empty, and is released with acad_free.
TEST(PointNodes, NewNodeIsEmpty)
{
    PointNode* node = new_point_node();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, 1);
    for (double v : node->values) EXPECT_EQ(v, 0.0);
    for (const auto& t : node->texts) EXPECT_STREQ(t, "");
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(node->extra, 0);
    acad_free(node);
}

}  // namespace
