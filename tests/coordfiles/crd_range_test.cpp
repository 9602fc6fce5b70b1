/*
 * Checks range texts such as 1-20,35,GROUP[CURBS] from both sides: reading them, to decide whether
 * a name is inside or two ranges meet, and writing them, to turn lists of names into compact text.
 * Both sides meet in one rule: a name the text already covers is not written again, so how a text
 * is read shapes how it grows. RangeTextBuilder must give the same texts as range_append_name
 * called name by name. The remaining cases cover description wildcards and the fixed-size text
 * fields of CrdPoint.
 */
#include "cadhost/adscodes.h"
#include "coordfiles/crd_point.h"
#include "coordfiles/crd_range.h"
#include "util/qlstring.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

struct InRangeCase {
    const char* name;
    const char* range;
    int expected;
};

// ALL takes in any name when it is the whole text, trimmed and in either case; beside other items
// it is an ordinary name, so 6 is not in ALL,5. Bounds may stand in either order, and letters
// compare without case. Digits compare by value within a run, yet 005 does not hold 5. An empty
// last bound repeats the first, so 2- holds 2 but not 4. An empty first bound holds nothing: 3 is
// not in 1,2,-3.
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
    // An empty range holds no point, while ALL accepts even an empty name.
    EXPECT_EQ(point_in_range("1", nullptr), 0);
    EXPECT_EQ(point_in_range(nullptr, "ALL"), 1);
}

TEST(RangesOverlap, TouchingAndDisjointItems)
{
    EXPECT_EQ(ranges_overlap("1-5", "5-9"), 1);
    EXPECT_EQ(ranges_overlap("1-4", "5-9"), 0);
    EXPECT_EQ(ranges_overlap("9-1", "3"), 1);
    EXPECT_EQ(ranges_overlap("1,2", "all"), 1);
    // Both 25-29 and 40 miss the first list, the former by falling between 20 and 30. One shared
    // number, as in the next line, is enough to overlap.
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

    // The hyphen inside the brackets belongs to the group's name, so the item is not split there
    // and both bounds get the whole item.
    EXPECT_EQ(range_next_item("GROUP[A-B],7", a, b, &rest, nullptr), 1);
    EXPECT_STREQ(a, "GROUP[A-B]");
    EXPECT_STREQ(b, "GROUP[A-B]");
    EXPECT_STREQ(rest.buffer, "7");

    EXPECT_EQ(range_next_item("GROUP,7", a, b, &rest, nullptr), 1);
    EXPECT_STREQ(a, "GROUP");
    EXPECT_STREQ(rest.buffer, "7");

    // With no closing bracket the item runs to the end of the text, leaving no rest.
    EXPECT_EQ(range_next_item("GROUP[OPEN", a, b, &rest, nullptr), 1);
    EXPECT_STREQ(a, "GROUP[OPEN");
    EXPECT_STREQ(rest.buffer, "");

    // An empty item still returns 1, so a result of 1 means that an item was read, not that it has
    // a name. A loop can go on to the 3.
    EXPECT_EQ(range_next_item(",,3", a, b, &rest, nullptr), 1);
    EXPECT_STREQ(a, "");
    EXPECT_STREQ(rest.buffer, ",3");

    EXPECT_EQ(range_next_item("4-", a, b, &rest, nullptr), 1);
    EXPECT_STREQ(b, "4") << "an empty last bound becomes the first";

    // A missing first bound returns 0 like the end of the text, so a loop over items stops here.
    EXPECT_EQ(range_next_item("-4", a, b, &rest, nullptr), 0);
    EXPECT_EQ(range_next_item("", a, b, &rest, nullptr), 0);
    EXPECT_EQ(range_next_item(nullptr, a, b, nullptr, nullptr), 0);
}

TEST(RangeNextItem, RestMayBeTheTextItself)
{
    // The same string is source and rest, so the item must be read out before the rest overwrites
    // it. Each call shortens the text until it is empty and the loop ends.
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
    // Each bound is cut by itself, to 255 of its 400 characters, and a null rest is accepted.
    ASSERT_EQ(range_next_item(text.c_str(), a, b, nullptr, nullptr), 1);
    EXPECT_EQ(strlen(a), 255u);
    EXPECT_EQ(strlen(b), 255u);
}

TEST(RangeAddNumber, GrowsRunsInEitherDirection)
{
    qlString r;
    // Growth happens at the last item alone. After 4-6,8 the number 7 turns 8 into 8-7, although
    // it also follows 6. Adding 6 then changes nothing, as 4-6 holds it, and 3 starts a new item
    // because 4-6 is no longer last. A run keeps its direction: 3 and 2 make 3-2, then 3-1.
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
    // An item joins a run when its bounds are plain numbers without leading zeros: 007, 5- and
    // 03-05 stay as they are and the new number follows a comma. The last row and 10-12 show the
    // growth that is allowed.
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

// Texts of name lists as the point-number lists write them, with the cases the range rule reads
// in its own way: blanks the text is trimmed of, GROUP items, the whole text ALL, empty names.
struct NamesTextCase {
    std::vector<const char*> names;
    const char* text;
};

// Repeats are judged by the text so far. After all alone, 5 is covered and dropped; once B
// follows, all is an ordinary item and the second 5 is written. A leading blank is trimmed in
// reading, so 5 after " 5" is a repeat, yet " 5" does not start a run with 6. After the open
// group[a the second 2 is not found and is written again. Numbers of 18 digits form runs; the
// 19-digit one stays a plain name.
const NamesTextCase names_text_cases[] = {
    {{"1", "2", "3"}, "1-3"},
    {{"1", "2", "4", "5", "7"}, "1-2,4-5,7"},
    {{"1", "2", "1", "3", "2"}, "1-3"},
    {{"5", "3", "4", "6"}, "5,3-4,6"},
    {{"9", "8", "7", "10", "6"}, "9-7,10,6"},
    {{"3", "4", "2", "1"}, "3-4,2-1"},
    {{"4", "6", "5", "7"}, "4,6-5,7"},
    {{"A", "1", "2", "B", "3", "4"}, "A,1-2,B,3-4"},
    {{"007", "7", "8", "08", "9"}, "007,7-8,08,9"},
    {{"00", "0", "1"}, "00,0-1"},
    {{"1", "2-3", "3", "4"}, "1,2_3,3-4"},
    {{"a", "A", "a"}, "a,A,a"},
    {{"999999999999999998", "999999999999999999"}, "999999999999999998-999999999999999999"},
    {{"1000000000000000000", "999999999999999999"}, "1000000000000000000,999999999999999999"},
    {{" 5", "5", "6"}, " 5,6"},
    {{"4", "5 ", "5", "6"}, "4,5 ,6"},
    {{"GROUP5", "5", "6"}, "GROUP5,6"},
    {{"group[a", "1", "2", "3", "2"}, "group[a,1-3,2"},
    {{"GROUP[A]", "1", "2"}, "GROUP[A],1-2"},
    {{"all", "5", "B", "5"}, "all,B,5"},
    {{"", "5", "", "6", "5"}, "5,,6"},
    {{"X"}, "X"},
};

std::string built(const std::vector<const char*>& names, const char* start = nullptr)
{
    RangeTextBuilder text(start);
    for (const char* n : names) text.Add(n);
    return text.Text();
}

TEST(RangeAppendName, TableOfNameListTexts)
{
    for (const NamesTextCase& c : names_text_cases) {
        EXPECT_EQ(compact(c.names), c.text) << c.text;
        EXPECT_EQ(built(c.names), c.text) << c.text;
    }
}

TEST(RangeTextBuilder, GoesOnFromAText)
{
    EXPECT_EQ(built({"4", "5"}, ""), "4-5");
    EXPECT_EQ(built({"4", "5"}, "3"), "3-5");
    EXPECT_EQ(built({"4", "3"}, "1-3"), "1-4");
    // The 4 adjoins both the 3 of the given text and the 5 just added. The last item wins, which
    // gives 5-4 and leaves 1-3 alone.
    EXPECT_EQ(built({"5", "4"}, "1-3"), "1-3,5-4");
}

// Random lists of small numbers, repeats and the names the range rule reads in its own way give
// the texts of range_append_name name by name.
TEST(RangeTextBuilder, SameTextsAsNameByName)
{
    const std::vector<std::string> odd = {"A", "b7", "007", "0", "00", "5-6", " 3", "3 ", "GROUP", "all", ""};
    // A fixed seed gives the same lists in each run, so the list number in a failure is enough to
    // find it again.
    std::mt19937 random(7);
    for (int list = 0; list < 3000; ++list) {
        std::vector<std::string> names;
        const int length = static_cast<int>(random() % 40);
        // One list in three mixes in odd names, at about one name in eight. The rest are numbers
        // below 30, a span small enough for frequent repeats and neighbours.
        const bool withOdd = list % 3 == 0;
        for (int i = 0; i < length; ++i) {
            if (withOdd && random() % 8 == 0) names.push_back(odd[random() % odd.size()]);
            else names.push_back(std::to_string(random() % 30));
        }
        // The pointers are taken once names is complete, since a push_back could move the strings
        // they point to.
        std::vector<const char*> texts;
        for (const std::string& n : names) texts.push_back(n.c_str());
        ASSERT_EQ(built(texts), compact(texts)) << "list " << list;
    }
}

TEST(RangeAppendName, EveryNameIsFoundInItsText)
{
    std::vector<const char*> names = {"1", "2", "3", "5", "7", "8", "A12", "9", "007", "10", "B-1"};
    std::string text = compact(names);
    for (const char* n : {"1", "2", "3", "5", "7", "8", "A12", "9", "10"})
        EXPECT_EQ(point_in_range(n, text.c_str()), 1) << n << " in " << text;
    EXPECT_EQ(point_in_range("4", text.c_str()), 0) << text;
    // 10 stays apart from the earlier 9 because 007, the last item at that moment, cannot take
    // part in a run.
    EXPECT_EQ(text, "1-3,5,7-8,A12,9,007,10,B_1") << "a name with a hyphen is written range-safe";
}

// The last argument is 1 for behind and 0 for in front. An empty last bound, or one equal to the
// first without regard to case, gives a single item, so A and a become A.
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
    // Eight bytes hold seven characters and the terminator, so 1234567 just fits and 12345678
    // loses its last digit. A size of 1 leaves room for the terminator alone.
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
    // As a wildcard, # stands for a digit and would not match the # in the text; the equal texts
    // have to be recognised before the pattern is applied.
    EXPECT_EQ(description_matches("a#b", "A#B"), RTNORM) << "equal texts match whatever the wildcards";
    EXPECT_NE(description_matches("CURB", "TREE*"), RTNORM);
    // A comma separates alternatives, a leading ~ reverses the result, and * also matches an empty
    // text.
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
    // Five characters fill the code field with no terminator, so it must be compared by length or
    // read through CodeText, not as a C string.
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
    // Set clears the flag, so it is given its value afterwards.
    q.flag = 4;
    q.Copy(&q);
    EXPECT_EQ(q.flag, 4) << "copying a point onto itself changes nothing";
    p.Copy(&q);
    EXPECT_STREQ(p.GetName(), "7");
    EXPECT_EQ(p.CodeText(), "ABCDE");
    // The source had flag 4, so Copy takes over the texts and coordinates but not the flag.
    EXPECT_EQ(p.flag, 0);
}

// A field filled from a text with its terminator at every place (or none within the bytes read),
// bytes after the terminator and in the field beforehand not zero: the characters up to the
// terminator or maxChars, then zeros to the field's end.
TEST(CrdPoint, TextFillIsItsCharactersThenZeros)
{
    struct Limits {
        size_t readable, maxChars;
    } limits[] = {{10, 9}, {32, 31}, {256, 255}, {20, 9}, {9, 9}};
    for (const Limits& l : limits) {
        // When end equals readable there is no terminator within the bytes that may be read, and
        // the fill has to stop by count. With 32 readable and 31 allowed, end 32 keeps 31
        // characters and end 4 keeps 4.
        for (size_t end = 0; end <= l.readable; ++end) {
            std::vector<char> text(l.readable, 'x');
            for (size_t i = 0; i < l.readable; ++i) text[i] = static_cast<char>('A' + i % 26);
            if (end < l.readable) text[end] = 0;
            char field[kCrdNameSize];
            // The filler shows up wherever the fill fails to write a zero up to the field's end.
            memset(field, 0x55, sizeof field);
            crd_fill_text(field, sizeof field, text.data(), l.readable, l.maxChars);
            size_t kept = std::min(end, l.maxChars);
            for (size_t i = 0; i < sizeof field; ++i)
                ASSERT_EQ(field[i], i < kept ? text[i] : 0) << l.readable << "/" << l.maxChars << " end " << end << " at " << i;
        }
    }
    // A point copied from one whose fields hold bytes after their terminators.
    CrdPoint from;
    memset(from.name, 'n', sizeof from.name);
    memset(from.description, 'd', sizeof from.description);
    from.name[7] = 0;
    from.description[12] = 0;
    CrdPoint to;
    memset(to.name, 1, sizeof to.name);
    memset(to.description, 1, sizeof to.description);
    to.Copy(&from);
    // The strings are built with the field's full size, so bytes after the terminator are compared
    // too; a copy that took them along would leave n and d there.
    EXPECT_EQ(std::string(to.name, sizeof to.name), std::string(7, 'n') + std::string(sizeof to.name - 7, '\0'));
    EXPECT_EQ(std::string(to.description, sizeof to.description),
              std::string(12, 'd') + std::string(sizeof to.description - 12, '\0'));
}

}  // namespace
