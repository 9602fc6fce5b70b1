#include "cadhost/adscodes.h"
#include "coordfiles/crd_point.h"
#include "coordfiles/crd_range.h"
#include "util/qlstring.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct InRangeCase {
    const char* name;
    const char* range;
    int expected;
};

const InRangeCase in_range_cases[] = {
    {"17", "all", 1},          {"A", " ALL ", 1},        {"x", "All", 1},
    {"5", "ALL,5", 1},         {"6", "ALL,5", 0},        {"ALL", "ALL,5", 1},
    {"7", "20-1", 1},          {"21", "20-1", 0},        {"1", "20-1", 1},
    {"20", "1-20", 1},         {"5", "005", 0},         {"A5", "a1-a9", 1},
    {"a5", "A1-A9", 1},        {"A10", "A1-A9", 0},      {"B1", "A1-A9", 0},
    {"10", "2-9", 0},          {"10", "2-11", 1},        {"P10", "P2-P20", 1},
    {"3", ",,3", 1},           {"", ",,3", 1},           {"3", "-3", 0},
    {"3", "1,2,-3", 0},        {"35", "1-20,35,GROUP[CURBS]", 1},
    {"GROUP[CURBS]", "1-20,35,GROUP[CURBS]", 1},        {"GROUP[TREES]", "1-20,35,GROUP[CURBS]", 0},
    {"12", "1-5,9,12-10", 1},  {"11", "1-5,9,12-10", 1}, {"13", "1-5,9,12-10", 0},
    {"A1", "A1-1", 1},         {"007", "1,007", 1},        {"8", "", 0},
    {"b_1", "B_1", 1},         {"4", "2-", 0},           {"2", "2-", 1},
};

TEST(PointInRange, TableOfNamesAndRanges)
{
    for (const InRangeCase& c : in_range_cases)
        EXPECT_EQ(point_in_range(c.name, c.range), c.expected) << c.name << " in " << c.range;
}

TEST(PointInRange, NullTextsAreEmpty)
{
    EXPECT_EQ(point_in_range("1", nullptr), 0);
    EXPECT_EQ(point_in_range(nullptr, "ALL"), 1);
}

TEST(RangesOverlap, TouchingAndDisjointItems)
{
    EXPECT_EQ(ranges_overlap("1-5", "5-9"), 1);
    EXPECT_EQ(ranges_overlap("1-4", "5-9"), 0);
    EXPECT_EQ(ranges_overlap("9-1", "3"), 1);
    EXPECT_EQ(ranges_overlap("1,2", "all"), 1);
    EXPECT_EQ(ranges_overlap("10-20,30", "25-29,40"), 0);
    EXPECT_EQ(ranges_overlap("10-20,30", "25-29,30"), 1);
    EXPECT_EQ(ranges_overlap("A1-A9", "a5"), 1);
}

TEST(RangeNextItem, SplitsItemsAndRest)
{
    char a[kRangeBoundSize], b[kRangeBoundSize];
    qlString rest;
    EXPECT_EQ(range_next_item("20-1,5", a, b, &rest, nullptr), 1);
    EXPECT_STREQ(a, "20");
    EXPECT_STREQ(b, "1");
    EXPECT_STREQ(rest.buffer, "5");

    EXPECT_EQ(range_next_item("GROUP[A-B],7", a, b, &rest, nullptr), 1);
    EXPECT_STREQ(a, "GROUP[A-B]");
    EXPECT_STREQ(b, "GROUP[A-B]");
    EXPECT_STREQ(rest.buffer, "7");

    EXPECT_EQ(range_next_item("GROUP,7", a, b, &rest, nullptr), 1);
    EXPECT_STREQ(a, "GROUP");
    EXPECT_STREQ(rest.buffer, "7");

    EXPECT_EQ(range_next_item("GROUP[OPEN", a, b, &rest, nullptr), 1);
    EXPECT_STREQ(a, "GROUP[OPEN");
    EXPECT_STREQ(rest.buffer, "");

    EXPECT_EQ(range_next_item(",,3", a, b, &rest, nullptr), 1);
    EXPECT_STREQ(a, "");
    EXPECT_STREQ(rest.buffer, ",3");

    EXPECT_EQ(range_next_item("4-", a, b, &rest, nullptr), 1);
    EXPECT_STREQ(b, "4") << "an empty last bound becomes the first";

    EXPECT_EQ(range_next_item("-4", a, b, &rest, nullptr), 0);
    EXPECT_EQ(range_next_item("", a, b, &rest, nullptr), 0);
    EXPECT_EQ(range_next_item(nullptr, a, b, nullptr, nullptr), 0);
}

TEST(RangeNextItem, RestMayBeTheTextItself)
{
    qlString range("1-3,GROUP[X],9");
    char a[kRangeBoundSize], b[kRangeBoundSize];
    std::vector<std::string> items;
    while (range_next_item(range.buffer, a, b, &range, nullptr)) items.push_back(std::string(a) + ":" + b);
    EXPECT_EQ(items, (std::vector<std::string>{"1:3", "GROUP[X]:GROUP[X]", "9:9"}));
}

TEST(RangeNextItem, LongBoundsAreCut)
{
    std::string longName(400, 'A');
    std::string text = longName + "-" + longName;
    char a[kRangeBoundSize], b[kRangeBoundSize];
    ASSERT_EQ(range_next_item(text.c_str(), a, b, nullptr, nullptr), 1);
    EXPECT_EQ(strlen(a), 255u);
    EXPECT_EQ(strlen(b), 255u);
}

TEST(RangeAddNumber, GrowsRunsInEitherDirection)
{
    qlString r;
    const struct {
        long n;
        const char* after;
    } steps[] = {{4, "4"},           {5, "4-5"},         {6, "4-6"},          {8, "4-6,8"},
                 {7, "4-6,8-7"},     {6, "4-6,8-7"},     {3, "4-6,8-7,3"},    {2, "4-6,8-7,3-2"},
                 {1, "4-6,8-7,3-1"}, {7, "4-6,8-7,3-1"}, {20, "4-6,8-7,3-1,20"}};
    for (const auto& s : steps) {
        range_add_number(&r, s.n);
        EXPECT_STREQ(r.buffer, s.after) << "after adding " << s.n;
    }
}

TEST(RangeAddNumber, NeverTakesOtherNamesForNumbers)
{
    const struct {
        const char* start;
        long n;
        const char* after;
    } cases[] = {
        {"A1", 2, "A1,2"},   {"007", 8, "007,8"},  {"5-", 6, "5-,6"},     {"B-A", 1, "B-A,1"},
        {"03-05", 6, "03-05,6"}, {"B", 1, "B,1"},  {"10-12", 13, "10-13"}, {"9", 10, "9-10"},
    };
    for (const auto& c : cases) {
        qlString r(c.start);
        range_add_number(&r, c.n);
        EXPECT_STREQ(r.buffer, c.after) << c.start << " + " << c.n;
    }
}

// Point-number lists written back as compact range text.
std::string compact(const std::vector<const char*>& names)
{
    qlString r;
    for (const char* n : names) range_append_name(&r, n);
    return r.buffer;
}

TEST(RangeAppendName, ListsBecomeCompactRanges)
{
    const struct {
        std::vector<const char*> names;
        const char* text;
    } cases[] = {
        {{"1", "2", "3", "5", "7", "8", "A12", "9"}, "1-3,5,7-8,A12,9"},
        {{"10", "9", "8"}, "10-8"},
        {{"5", "7", "6"}, "5,7-6"},
        {{"5", "6", "7", "6"}, "5-7"},
        {{"A1", "1"}, "A1,1"},
        {{"B", "3"}, "B,3"},
        {{"007"}, "007"},
        {{"1", "007"}, "1,007"},
        {{"007", "8"}, "007,8"},
        {{"1", "007", "8"}, "1,007,8"},
        {{"0", "1"}, "0-1"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(compact(c.names), c.text);
}

TEST(RangeAppendName, EveryNameIsFoundInItsText)
{
    std::vector<const char*> names = {"1", "2", "3", "5", "7", "8", "A12", "9", "007", "10", "B-1"};
    std::string text = compact(names);
    for (const char* n : {"1", "2", "3", "5", "7", "8", "A12", "9", "10"})
        EXPECT_EQ(point_in_range(n, text.c_str()), 1) << n << " in " << text;
    EXPECT_EQ(point_in_range("4", text.c_str()), 0) << text;
    EXPECT_EQ(text, "1-3,5,7-8,A12,9,007,10,B_1") << "a name with a hyphen is written range-safe";
}

TEST(RangePushItem, PutsItemsInFrontOrBehind)
{
    qlString r;
    range_push_item(&r, "5", "9", 1);
    EXPECT_STREQ(r.buffer, "5-9");
    range_push_item(&r, "b-1", "", 1);
    EXPECT_STREQ(r.buffer, "5-9,b_1");
    range_push_item(&r, "A", "a", 0);
    EXPECT_STREQ(r.buffer, "A,5-9,b_1");
    range_push_item(&r, "x,1", "x,9", 0);
    EXPECT_STREQ(r.buffer, "x_1-x_9,A,5-9,b_1");
}

TEST(RangeSafeName, BoundedAtEverySize)
{
    char out[8];
    range_safe_name(out, "A-1,2", sizeof out);
    EXPECT_STREQ(out, "A_1_2");
    range_safe_name(out, "1234567", sizeof out);
    EXPECT_STREQ(out, "1234567");
    range_safe_name(out, "12345678", sizeof out);
    EXPECT_STREQ(out, "1234567");
    range_safe_name(out, "12", 1);
    EXPECT_STREQ(out, "");
}

TEST(DescriptionMatches, WildcardsWithoutCase)
{
    EXPECT_EQ(description_matches("TREE 12", "tree*"), RTNORM);
    EXPECT_EQ(description_matches("tree 12", "TREE*"), RTNORM);
    EXPECT_EQ(description_matches("a#b", "A#B"), RTNORM) << "equal texts match whatever the wildcards";
    EXPECT_NE(description_matches("CURB", "TREE*"), RTNORM);
    const struct {
        const char* desc;
        const char* pattern;
        bool match;
    } cases[] = {{"TREE 12", "tree ##", true}, {"MH1", "mh?", true},      {"MH12", "MH?", false},
                 {"EP1 PC", "EP*,CURB*", true}, {"CURB2", "EP*,CURB*", true}, {"FENCE", "~FENCE", false},
                 {"BLDG", "[AB]LDG", true},   {"", "*", true},            {"", "A*", false}};
    for (const auto& c : cases)
        EXPECT_EQ(description_matches(c.desc, c.pattern) == RTNORM, c.match) << c.desc << " ~ " << c.pattern;
    EXPECT_EQ(description_matches(nullptr, "x"), RTNONE);
    EXPECT_EQ(description_matches("x", nullptr), RTNONE);
}

TEST(CrdPoint, FieldsAreBounded)
{
    CrdPoint p;
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.flag, 0);
    EXPECT_STREQ(p.GetName(), "");
    p.flag = 9;
    p.SetCode("ABCDEF");
    EXPECT_EQ(memcmp(p.code, "ABCDE", 5), 0);
    EXPECT_EQ(p.CodeText(), "ABCDE");
    p.SetCode("AB");
    EXPECT_EQ(p.code[2], 0);
    EXPECT_EQ(p.CodeText(), "AB");

    for (size_t n : {size_t{1}, size_t{254}, size_t{255}, size_t{256}}) {
        std::string text(n, 'a');
        p.SetName(text.c_str());
        EXPECT_EQ(strlen(p.GetName()), std::min<size_t>(n, 255)) << n;
        p.SetDescription(text.c_str());
        EXPECT_EQ(strlen(p.GetDescription()), std::min<size_t>(n, 255)) << n;
    }
    for (size_t n : {size_t{1}, size_t{4}, size_t{5}}) {
        std::string text(n, 'C');
        p.SetCode(text.c_str());
        EXPECT_EQ(p.CodeText(), text) << n;
    }
    std::string longText(300, 'n');
    p.SetName(longText.c_str());
    EXPECT_EQ(strlen(p.GetName()), 255u) << "the name keeps its terminator";
    p.SetDescription(longText.c_str());
    EXPECT_EQ(strlen(p.GetDescription()), 255u);

    p.Set(1.5, 2.5, 3.5, nullptr, "d", nullptr);
    EXPECT_EQ(p.flag, 0);
    EXPECT_STREQ(p.GetName(), "");
    EXPECT_STREQ(p.GetDescription(), "d");

    CrdPoint q;
    q.Set(1, 2, 3, "7", "CURB", "ABCDE");
    q.flag = 4;
    q.Copy(&q);
    EXPECT_EQ(q.flag, 4) << "copying a point onto itself changes nothing";
    p.Copy(&q);
    EXPECT_STREQ(p.GetName(), "7");
    EXPECT_EQ(p.CodeText(), "ABCDE");
    EXPECT_EQ(p.flag, 0);
}

}  // namespace
