/*
 * Pins down the text helpers: bounded copying, trimming, ASCII case changes, natural ordering,
 * splitting a number out of a text, path shortening and the printable check. Most tests are tables
 * of input and expected result run through one loop, so a new case is usually one more row.
 * Outputs are filled with marker values before many of the calls, which shows whether a helper
 * wrote to them, left them alone or ran past the end. The helpers are called directly and need no
 * CAD host.
 */
#include "util/cstring_helpers.h"
#include "util/qlstring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The size includes the terminator and the result tells whether the whole text fitted. "abc" needs
// 4: size 3 stores "ab" and returns 0, size 4 stores all and returns 1. A null source counts as an
// empty text that fits.
TEST(BoundedCopy, SizesOneNMinusOneAndN)
{
    struct Case {
        size_t size;
        const char* src;
        const char* expect;
        int whole;
    };
    const Case cases[] = {
        {1, "abc", "", 0},    {3, "abc", "ab", 0},  {4, "abc", "abc", 1},
        {5, "abc", "abc", 1}, {4, nullptr, "", 1}, {4, "", "", 1},
    };
    for (const auto& c : cases) {
        // Eight bytes, more than the largest size in the table, so that buf[c.size] is a valid
        // byte whose 'Z' reveals a write past the limit.
        char buf[8];
        std::memset(buf, 'Z', sizeof buf);
        EXPECT_EQ(bounded_copy(buf, c.size, c.src), c.whole) << c.size;
        EXPECT_STREQ(buf, c.expect) << c.size;
        EXPECT_EQ(buf[c.size], 'Z') << "wrote past the buffer at size " << c.size;
    }
    char fixed[4];
    // This overload takes the size from the array type, here 4.
    EXPECT_EQ(bounded_copy(fixed, "abcdef"), 0);
    EXPECT_STREQ(fixed, "abc");
    char none[1] = {'Q'};
    // With size 0 there is no room even for the terminator, so nothing may be written.
    EXPECT_EQ(bounded_copy(none, 0, "x"), 0);
    EXPECT_EQ(none[0], 'Q');
}

// The old pointer is freed by the call, so callers must keep only the returned one and release it
// with free. A null text gives an allocated empty string, not a null pointer.
TEST(ReplaceStrdup, FreesOldAndCopies)
{
    char* s = replace_strdup(nullptr, "first");
    EXPECT_STREQ(s, "first");
    s = replace_strdup(s, nullptr);
    EXPECT_STREQ(s, "");
    s = replace_strdup(s, "second");
    EXPECT_STREQ(s, "second");
    std::free(s);
}

// Mode 0 strips blanks and line ends but keeps tabs, and mode 1 strips tabs too. For blank, tab,
// A, tab, CR, LF, mode 0 removes 1 character in front and leaves 3, while mode 1 removes 2 and
// leaves 1. The two outputs are the count removed in front and the length that remains.
TEST(TrimString, ModesAndOutputs)
{
    struct Case {
        const char* text;
        int mode;
        const char* expect;
        int leading;
        int length;
    };
    const Case cases[] = {
        {" \tA\t\r\n", 0, "\tA\t", 1, 3},
        {" \tA\t\r\n", 1, "A", 2, 1},
        {"   abc   ", 0, "abc", 3, 3},
        {"abc", 0, "abc", 0, 3},
        {"    ", 0, "", 4, 0},
        {"\t\t", 1, "", 2, 0},
        {"x \r\n \r\n", 2, "x", 0, 1},
    };
    for (const auto& c : cases) {
        char buf[32];
        std::strcpy(buf, c.text);
        int leading = -9, length = -9;
        trim_string(buf, c.mode, &leading, &length);
        EXPECT_STREQ(buf, c.expect) << c.mode;
        EXPECT_EQ(leading, c.leading);
        EXPECT_EQ(length, c.length);
    }
    char empty[1] = "";
    int leading = -9, length = -9;
    trim_string(empty, 0, &leading, &length);
    // An empty text leaves both outputs untouched, so a caller has to set them before the call.
    EXPECT_EQ(leading, -9);
    EXPECT_EQ(length, -9);
    trim_string(nullptr, 0, &leading, &length);
    trim_string(empty, 0, nullptr, nullptr);
}

TEST(CaseHelpers, AsciiOnly)
{
    // The two high bytes are a lower and upper case pair in Latin-1 and must stay as they are. The
    // final x also ends the second escape, as it is no hex digit.
    char s[] = "aZ09-\xe4\xc4x";
    upper_ascii(s);
    EXPECT_STREQ(s, "AZ09-\xe4\xc4X");
    lower_ascii(s);
    EXPECT_STREQ(s, "az09-\xe4\xc4x");
    qlString q(" mixed Case ");
    upper_qlstring(&q);
    EXPECT_STREQ(q.buffer, " MIXED CASE ");
    trim_qlstring(&q);
    EXPECT_STREQ(q.buffer, "MIXED CASE");
    EXPECT_NE(is_alpha('q'), 0);
    EXPECT_EQ(is_alpha('1'), 0);
    EXPECT_EQ(is_alpha(static_cast<char>(0xe4)), 0);  // a negative plain char is no fault
}

// Letters compare without case and digit runs by value, so "P2" comes before "P10" and "A2" before
// "a10". Leading zeros follow no single direction: "12" comes before "012", but "05" before "5".
// "1.5" comes after "1.10".
TEST(NaturalCompare, Table)
{
    struct Case {
        const char* a;
        const char* b;
        int expect;
    };
    const Case cases[] = {
        {"2", "10", -1},      {"10", "2", 1},        {"P2", "P10", -1},   {"A2", "a10", -1},
        {"p10", "P10", 0},    {"1.5", "1.10", 1},    {"12", "012", -1},   {"", "x", -1},
        {"x", "", 1},         {"", "", 0},           {"abc", "ABD", -1},  {"CURB", "curb", 0},
        {"CL 5", "CL 12", -1}, {"TREE 10 OAK", "TREE 9 OAK", 1}, {"EP2A", "EP2B", -1},
        {"100", "100A", -1},  {"B1", "A2", 1},       {"_X", "AX", -1},    {"7", "7", 0},
        {"99999999999999999999", "1", 1}, {"FENCE", "FENCE2", -1},
        // equal digit runs, then what follows them decides
        {"P12A", "P12B", -1}, {"A123B5", "A123B40", -1}, {"X10.5", "X10.7", -1}, {"1212", "12120", -1},
        {"99999999999999999999A", "99999999999999999999B", -1}, {"EP007", "EP7A", -1},
        // integers told by their digits, and by the saturated value past a long's digits
        {"P000123B", "P123A", 1}, {"00-5", "99999999999999999999", -1},
        {"1234567890123456789", "1234567890123456788X", 1}, {"99999999999999999999", "99999999999999999998", 1},
        // plain numbers beside texts that only look like them: leading zeros, signs, points, blanks
        {"0", "00", -1}, {"0", "1", -1}, {"007", "7", -1}, {"5", "05", 1}, {"10", "9", 1}, {"42", "42", 0},
        {"123456789012345678", "123456789012345679", -1}, {"999999999999999999", "1000000000000000000", -1},
        {"-1", "1", -1}, {"+1", "1", -1}, {"1", "1.0", -1}, {"1 ", "1", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(natural_compare(c.a, c.b), c.expect) << '"' << c.a << "\" vs \"" << c.b << '"';
        // Swapping the arguments must flip the sign, because std::sort relies on a consistent
        // order.
        EXPECT_EQ(natural_compare(c.b, c.a), -c.expect) << '"' << c.b << "\" vs \"" << c.a << '"';
    }
}

TEST(NaturalCompare, SortsPointNames)
{
    // No two of these names compare equal, so the expected order is unique although std::sort is
    // not stable.
    std::vector<std::string> names = {"10", "P10", "2", "p2", "1", "A10", "a2", "100", "B"};
    std::sort(names.begin(), names.end(),
              [](const std::string& x, const std::string& y) { return natural_compare(x.c_str(), y.c_str()) < 0; });
    const std::vector<std::string> expect = {"1", "2", "10", "100", "a2", "A10", "B", "p2", "P10"};
    EXPECT_EQ(names, expect);
}

// When a number is found, the three pieces joined give the input again, and decimals counts the
// digits after the point without the exponent: "1.5e2" is 150 with 1 decimal. Without a number,
// the value is kNoValue, decimals is -1 and all pieces are empty, so the text itself is not handed
// back.
TEST(ParseNumberText, Table)
{
    struct Case {
        const char* text;
        double value;
        const char* before;
        const char* number;
        const char* after;
        int decimals;
    };
    const Case cases[] = {
        {"AB-12.5CD", -12.5, "AB", "-12.5", "CD", 1},
        {"V.5", 0.5, "V", ".5", "", 1},
        {"ABC", kNoValue, "", "", "", -1},
        {"", kNoValue, "", "", "", -1},
        {"42", 42.0, "", "42", "", 0},
        {"X+3.250Y", 3.25, "X", "+3.250", "Y", 3},
        {"OH 1.5e2 R", 150.0, "OH ", "1.5e2", " R", 1},
        {"E7x", 7.0, "E", "7", "x", 0},
        {"0x1A", 0.0, "", "0", "x1A", 0},  // decimal only
        {"12.", 12.0, "", "12.", "", 0},
    };
    for (const auto& c : cases) {
        // Filled beforehand to prove that the outputs are overwritten even when no number is
        // found.
        qlString before("junk"), number("junk"), after("junk");
        int decimals = 99;
        double v = parse_number_text(c.text, &before, &number, &after, &decimals);
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        EXPECT_STREQ(before.buffer, c.before) << c.text;
        EXPECT_STREQ(number.buffer, c.number) << c.text;
        EXPECT_STREQ(after.buffer, c.after) << c.text;
        EXPECT_EQ(decimals, c.decimals) << c.text;
    }
    // Each output may be null when the caller wants only the value.
    EXPECT_DOUBLE_EQ(parse_number_text("N 5", nullptr, nullptr, nullptr, nullptr), 5.0);
    EXPECT_DOUBLE_EQ(parse_number_text(nullptr, nullptr, nullptr, nullptr, nullptr), kNoValue);
}

// maxLen includes the terminator, so the ten letters with limit 10 are already too long and become
// "...hij". Slashes turn into single backslashes and each part gets a capital first letter. In the
// first row the drive, the dots and "Data\Job1.fld" make 2 + 3 + 13 = 18 characters, below the
// limit of 20.
TEST(ShortenPath, Table)
{
    struct Case {
        const char* path;
        int maxLen;
        const char* expect;
    };
    const Case cases[] = {
        {"c:\\jobs\\east site\\data\\job1.fld", 20, "C:...Data\\Job1.fld"},
        {"D:/Jobs/site.crd", 40, "D:\\Jobs\\Site.crd"},
        {"c:", 10, "C:\\"},
        {"\\\\server\\share\\deep\\folder\\file.txt", 16, "\\\\...\\File.txt"},
        {"\\root\\A.TXT", 40, "\\Root\\A.txt"},
        {"rel//dir\\\\x", 40, "Rel\\Dir\\X"},
        {"abcdefghij", 10, "...hij"},
    };
    for (const auto& c : cases) {
        char out[64];
        std::memset(out, 'Z', sizeof out);
        shorten_path(c.path, out, c.maxLen);
        EXPECT_STREQ(out, c.expect) << c.path;
        EXPECT_LT(std::strlen(out), static_cast<size_t>(c.maxLen));
    }
    // The buffer is exactly as long as the limit. Not even the file name fits after "C:...", so
    // just its last letter is left.
    char small[8];
    shorten_path("c:\\a\\very\\long\\path\\name.txt", small, 8);
    EXPECT_STREQ(small, "C:...t");
}

// Tab, CR and LF count as printable and so does an empty text, while other control characters, DEL
// and bytes above 127 do not.
TEST(PrintableText, Table)
{
    EXPECT_EQ(is_printable_text(""), 1);
    EXPECT_EQ(is_printable_text("Point 1\t2\r\n"), 1);
    EXPECT_EQ(is_printable_text("bell\a"), 0);
    EXPECT_EQ(is_printable_text("del\x7f"), 0);
    EXPECT_EQ(is_printable_text("umlaut\xe4"), 0);
}

}  // namespace
