/*
 * Checks how qlString sizes and reuses its buffer, how assignment and append cope with a source
 * inside the string's own buffer, and how Format renders text. The tests read the public buffer
 * and capacity directly, so comparing buffer pointers tells an in-place change from a
 * reallocation. Format is held against the C library, and against fixed answers where its rounding
 * differs. The last test writes to one empty string and looks at others, because empty strings
 * share storage until their first write.
 */
#include "util/qlstring.h"

#include "cadhost/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct CapacityCase {
    const char* text;
    int capacity;
};

TEST(QlStringCapacity, FollowsTheRule)
{
    // The expected values fit length + 6 up to 8 characters and (length + 1) * 4 / 3, cut to a
    // whole number, from 9 on: 8 gives 14, 9 gives 13, 11 gives 16 and 30 gives 41. Capacity
    // therefore drops by one between 8 and 9 characters.
    const CapacityCase cases[] = {
        {"", 6}, {"a", 7}, {"12345678", 14}, {"123456789", 13}, {"1234567890", 14},
        {"12345678901", 16}, {"123456789012345678901234567890", 41},
    };
    for (const auto& c : cases) {
        qlString s(c.text);
        EXPECT_EQ(s.capacity, c.capacity) << '"' << c.text << '"';
        EXPECT_STREQ(s.buffer, c.text);
        EXPECT_LT(s.GetLength(), s.capacity);
    }
    qlString fromNull(nullptr);
    EXPECT_STREQ(fromNull.buffer, "");
    EXPECT_EQ(fromNull.capacity, 6);
}

TEST(QlStringCapacity, ShorterAssignmentReusesTheBuffer)
{
    qlString s("a fairly long text of thirty");
    int32_t capacity = s.capacity;
    char* buffer = s.buffer;
    // A shorter text must neither move nor shrink the buffer, so the capacity depends on the
    // string's history and not just on its present length.
    s = "short";
    EXPECT_EQ(s.buffer, buffer);
    EXPECT_EQ(s.capacity, capacity);
    EXPECT_STREQ(s.buffer, "short");
    s = static_cast<const char*>(nullptr);
    EXPECT_STREQ(s.buffer, "");
}

TEST(QlStringAssign, TailOfItsOwnBuffer)
{
    qlString s("abcdef");
    char* old = s.buffer;
    s.Assign(s.buffer + 2);
    EXPECT_STREQ(s.buffer, "cdef");
    EXPECT_NE(s.buffer, old);  // a fresh buffer; the old one is freed (ASan checks the read)
    // The fresh buffer is sized for the new text: 4 characters give 10, where the six of "abcdef"
    // had 12.
    EXPECT_EQ(s.capacity, 10);
}

TEST(QlStringAssign, EndOfItsOwnBufferIsTheEmptyText)
{
    qlString s("abc");
    // The capacity is 9 while the text ends at index 3, so this address lies behind the whole
    // allocation, not at the terminator. A range check for "points into my buffer" has to include
    // that end address.
    s.Assign(s.buffer + s.capacity);  // one past the end: nothing may be read there
    EXPECT_STREQ(s.buffer, "");
}

TEST(QlStringAssign, SelfAssignmentAndCopies)
{
    qlString s("keep me");
    qlString& alias = s;
    s = alias;
    EXPECT_STREQ(s.buffer, "keep me");
    qlString copy(s);
    // Writing through the copy must leave s alone, which holds only if copying duplicates the
    // characters.
    copy[0] = 'K';
    EXPECT_STREQ(s.buffer, "keep me");
    EXPECT_STREQ(copy.buffer, "Keep me");
    qlString other("x");
    other = s;
    EXPECT_NE(other.buffer, s.buffer);
    EXPECT_STREQ(other.buffer, "keep me");
    other = 42;
    EXPECT_STREQ(other.buffer, "42");
    other = -7;
    EXPECT_STREQ(other.buffer, "-7");
}

TEST(QlStringAppend, InPlaceAndGrowing)
{
    qlString s("ab");  // capacity 8
    char* buffer = s.buffer;
    s += "cd";
    EXPECT_EQ(s.buffer, buffer);  // fits: appended in place
    EXPECT_STREQ(s.buffer, "abcd");
    // 4 + 8 characters and the terminator need 13 bytes, more than the capacity of 8, so this
    // append has to reallocate.
    s += "efghijkl";
    EXPECT_STREQ(s.buffer, "abcdefghijkl");
    EXPECT_EQ(s.capacity, 17);  // rule for 12 characters
    s += static_cast<const char*>(nullptr);
    EXPECT_STREQ(s.buffer, "abcdefghijkl");
    s += qlString("!");
    EXPECT_STREQ(s.buffer, "abcdefghijkl!");
}

// The source is part of the buffer being extended. Copying in place overwrites the terminator that
// would end the source, and growing replaces the block the source lies in, so the length must be
// taken first and the old block kept until the copy is done.
TEST(QlStringAppend, SelfAppendDoublesTheText)
{
    qlString fits("ab");  // capacity 8: "abab" fits in place
    fits += fits;
    EXPECT_STREQ(fits.buffer, "abab");
    qlString grows("abcdefgh");  // capacity 14: 16 characters do not fit
    grows += grows.buffer;
    EXPECT_STREQ(grows.buffer, "abcdefghabcdefgh");
    qlString tail("abcd");
    tail += tail.buffer + 2;
    EXPECT_STREQ(tail.buffer, "abcdcd");
}

TEST(QlStringOperators, ConcatenationAndComparison)
{
    qlString a("North");
    qlString b("East");
    qlString c = a + b;
    EXPECT_STREQ(c.buffer, "NorthEast");
    EXPECT_STREQ(a.buffer, "North");
    qlString d = a + "-1";
    EXPECT_STREQ(d.buffer, "North-1");
    EXPECT_EQ(a == qlString("North"), 1);
    EXPECT_EQ(a == "north", 0);
    EXPECT_EQ(a == "North", 1);
    EXPECT_EQ(a != "North", 0);
    EXPECT_EQ(a != "South", 1);
    // A null pointer compares equal to the empty text. The comparisons answer int 1 or 0 and
    // respect case.
    EXPECT_EQ(qlString("") == static_cast<const char*>(nullptr), 1);
}

TEST(QlStringOperators, UpperAndTrim)
{
    // Where char is signed, the byte e4 is negative, which toupper does not accept as an argument,
    // so such bytes need to be kept away from it.
    qlString s("abc xyz 09\xe4");
    s.MakeUpper();
    EXPECT_STREQ(s.buffer, "ABC XYZ 09\xe4");  // bytes above 127 stay
    qlString t("  text \t\r\n\v\f ");
    t.TrimRight();
    EXPECT_STREQ(t.buffer, "  text");
    // With nothing but blanks the backward scan has no text to stop at and must end at the start
    // of the buffer.
    qlString blank(" \t ");
    blank.TrimRight();
    EXPECT_STREQ(blank.buffer, "");
    EXPECT_EQ(blank.GetLength(), 0);
}

TEST(QlStringIndex, ChecksAgainstCapacity)
{
    cadhost::set_echo(false);
    qlString s("abc");  // capacity 9
    s[s.capacity - 1] = '\0';
    s[1] = '\0';  // cutting the text inside the buffer is allowed
    EXPECT_STREQ(s.buffer, "a");
    cadhost::clear_transcript();
    // A bad index is answered with the first character, so the caller still holds a usable
    // reference. Both the capacity itself and a negative index count as bad.
    EXPECT_EQ(&s[s.capacity], &s.buffer[0]);
    EXPECT_EQ(&s[-1], &s.buffer[0]);
    const std::string& shown = cadhost::transcript();
    size_t first = shown.find("bad index passed to qlString::operator[]");
    ASSERT_NE(first, std::string::npos);
    // Searching on from first + 1 proves a second message, one for each bad index.
    EXPECT_NE(shown.find("bad index passed to qlString::operator[]", first + 1), std::string::npos);
    EXPECT_NE(shown.find("[Quenlor Software Message]"), std::string::npos);
}

// Every conversion the module's format strings use, against the C library's printf.
struct FormatCase {
    const char* name;
    std::string (*ours)();
    std::string (*libc)();
};

// Builds one table entry from a format and its arguments. The lambdas capture nothing, which lets
// them convert to plain function pointers, so the arguments must be literals or constants such as
// sh below. The C library side is cut at 511 characters, so longer results cannot be compared this
// way.
#define FORMAT_CASE(fmt, ...)                                                          \
    FormatCase                                                                        \
    {                                                                                 \
        fmt, [] { qlString s; EXPECT_EQ(s.Format(fmt, __VA_ARGS__), 1); return std::string(s.buffer); }, \
            [] { char b[512]; std::snprintf(b, sizeof b, fmt, __VA_ARGS__); return std::string(b); } \
    }

TEST(QlStringFormat, MatchesPrintfForTheModulesConversions)
{
    const short sh = -12;
    const FormatCase cases[] = {
        FORMAT_CASE("%s|%s", "point", ""),
        FORMAT_CASE("%d %d %d", 0, -5, 2147483647),
        FORMAT_CASE("%ld", 1234567890L),
        FORMAT_CASE("%ld", -9876543210L),
        FORMAT_CASE("%hd", sh),
        FORMAT_CASE("%hd,%s", sh, "x"),
        FORMAT_CASE("%.4lf", 1234.56789),
        FORMAT_CASE("%.3f", -0.0005),
        FORMAT_CASE("%f", 98765432.1),
        FORMAT_CASE("%.4f %.2f %.1f %.8f %.6f %.5f", 1.23456, 2.345, 3.45, 0.123456789, 1e-7, 2.5),
        FORMAT_CASE("%lf", 0.1),
        FORMAT_CASE("%lg %lg %lg", 1.5, 100000.0, 1e-5),
        FORMAT_CASE("%g %g", 0.0001, 1234567.0),
        FORMAT_CASE("[%2d][%4d]", 7, 12345),
        FORMAT_CASE("%c%c", 'A', '7'),
        FORMAT_CASE("%-12.0f|", 12.4),
        FORMAT_CASE("%-12.4f|%5.2f|%4.4f|%-5.1f|", 3.14159, 2.5, 1.0, 7.26),
        FORMAT_CASE("%.14f %.12f", 2.0 / 3.0, 1.0 / 7.0),
        FORMAT_CASE("[%-9.9s][%-7.7s][%-10.10s]", "abcdefghijkl", "ab", "0123456789X"),
        FORMAT_CASE("[%-8.8s][%-5.5s][%-17.17s][%-15.15s][%-11.11s]", "a", "bbbbbbb", "c", "d", "e"),
        FORMAT_CASE("%u", 4000000000u),
        FORMAT_CASE("%.2lE", 12345.678),
        FORMAT_CASE("%*d|%*f", 6, 42, 12, 1.5),
        FORMAT_CASE("%.*f", 3, 2.0005),
        FORMAT_CASE("%+d %+.2f % i", 4, 1.234, 9),
        FORMAT_CASE("%x %X %o %e", 255, 255, 8, 1e10),
        FORMAT_CASE("%.1lf %.2lf 100%%", 0.04, 2.674),
        FORMAT_CASE("%s=%d", "key", 77),
    };
    for (const auto& c : cases) EXPECT_EQ(c.ours(), c.libc()) << c.name;
}

// SQLite rounds the shortest decimal form half away from zero, where the C library rounds the
// exact binary value half to even: these are SQLite's answers.
TEST(QlStringFormat, RoundsHalfAwayFromZero)
{
    struct Case {
        const char* format;
        double value;
        const char* expect;
    };
    // 7.25 is an exact half, which printf rounds to the even 7.2. 2.675 is stored slightly below
    // its decimal form, so printf gives 2.67 where 2.68 is expected here.
    const Case cases[] = {
        {"%.0f", 12.5, "13"}, {"%.1f", 7.25, "7.3"}, {"%.2lf", 2.675, "2.68"},
        {"%.0f", -0.5, "-1"}, {"%.3f", 1.0005, "1.001"},
    };
    for (const auto& c : cases) {
        qlString s;
        ASSERT_EQ(s.Format(c.format, c.value), 1);
        EXPECT_STREQ(s.buffer, c.expect) << c.format << ' ' << c.value;
    }
}

TEST(QlStringFormat, OwnTextAsArgumentAndLongResults)
{
    qlString s("abc");
    // Both arguments point at the text being replaced, so the result must be complete before the
    // old buffer is changed or released.
    ASSERT_EQ(s.Format("%s-%s", s.buffer, s.buffer), 1);
    EXPECT_STREQ(s.buffer, "abc-abc");
    // 5000 characters plus the two brackets make 5002, which rules out a small fixed work buffer.
    std::string big(5000, 'x');
    ASSERT_EQ(s.Format("<%s>", big.c_str()), 1);
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_LT(s.GetLength(), s.capacity);
}

// Empty strings share one empty text until their first write: each write must leave every
// other empty string empty, and the capacity must follow the rule as if each had its own.
TEST(QlStringEmpty, WritesLeaveOtherEmptyStringsEmpty)
{
    struct Case {
        const char* name;
        void (*write)(qlString&);
        const char* expect;
        int capacity;
    };
    // The starting capacity of 6 holds five characters and the terminator, so "ab", "xyz" and
    // "12345" all stay at 6, although qlString("ab") built directly gets 8. Only the ten
    // characters of the long assignment force a new size, 14.
    const Case cases[] = {
        {"short assignment", [](qlString& s) { s = "ab"; }, "ab", 6},
        {"long assignment", [](qlString& s) { s = "0123456789"; }, "0123456789", 14},
        {"append", [](qlString& s) { s += "xyz"; }, "xyz", 6},
        {"append of nothing", [](qlString& s) { s += ""; }, "", 6},
        {"index write", [](qlString& s) { s[0] = 'Q'; s[1] = '\0'; }, "Q", 6},
        {"format", [](qlString& s) { s.Format("%d", 12345); }, "12345", 6},
        {"copy of an empty", [](qlString& s) { s = qlString(); }, "", 6},
        {"trim and upper", [](qlString& s) { s.TrimRight(); s.MakeUpper(); }, "", 6},
    };
    for (const auto& c : cases) {
        qlString written;
        qlString other(nullptr);
        c.write(written);
        EXPECT_STREQ(written.buffer, c.expect) << c.name;
        EXPECT_EQ(written.capacity, c.capacity) << c.name;
        EXPECT_STREQ(other.buffer, "") << c.name;
        // A string made after the write would show the damage if the shared empty text itself had
        // been written to.
        EXPECT_STREQ(qlString("").buffer, "") << c.name;
        qlString copy(written);
        EXPECT_STREQ(copy.buffer, c.expect) << c.name;
    }
}

}  // namespace
