/*
 * Pins down the exact results of the colour, clock, unit and number-text helpers with plain
 * values, so no window or GL context is needed. Colours go from bytes or a packed int into float
 * components and back. Clock readings are cut down to a time of day before two of them are
 * subtracted, which is why whole days vanish from a difference. The tests share no state and can
 * run in any order; failing table rows are told apart by a trace or by their values.
 */
#include "glview/colors_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace QLNGL;

namespace {

TEST(GlviewColor, EveryByteSurvivesEachChannel)
{
    // Reading a byte back truncates, so a stored fraction that scaled up to just under v would
    // return v - 1. Rounding differs from value to value, hence the run through all 256.
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        ColorRGB c;
        c.SetRedByte(v);
        c.SetGreenByte(v);
        c.SetBlueByte(v);
        ASSERT_EQ(c.RedByte(), v);
        ASSERT_EQ(c.GreenByte(), v);
        ASSERT_EQ(c.BlueByte(), v);
        const ColorRGB made(v, 255 - v, v);
        ASSERT_EQ(made.RedByte(), v);
        ASSERT_EQ(made.GreenByte(), 255 - v);
        ASSERT_EQ(made.BlueByte(), v);
        // Packed both ways, each channel alone and all three together.
        for (int packed : {v, v << 8, v << 16, v | (255 - v) << 8 | (v ^ 0x5A) << 16}) {
            // For v = 1 the mixed value is 0x5BFE01. The top byte stays 0 in all four, so the
            // round trip can be compared exactly.
            ASSERT_EQ(ColorRGB::FromColorRef(packed).ToColorRef(), packed);
        }
    }
}

TEST(GlviewColor, ComponentsBytesAndPackedLayout)
{
    const ColorRGB half(0.5f, 1.0f, 0.0f);
    EXPECT_EQ(half.red, 0.5f);
    EXPECT_EQ(half.RedByte(), 127);  // truncated, not rounded
    EXPECT_EQ(half.GreenByte(), 255);
    EXPECT_EQ(half.BlueByte(), 0);

    // Blue 255, green 128, red 0.
    const ColorRGB c = ColorRGB::FromColorRef(0x00FF8000);
    EXPECT_EQ(c.red, 0.0f);
    EXPECT_FLOAT_EQ(c.green, 128.0f / 255.0f);
    EXPECT_EQ(c.blue, 1.0f);
    EXPECT_EQ(c.ToColorRef(), 0x00FF8000);
    EXPECT_EQ(ColorRGB(0x12, 0x34, 0x56).ToColorRef(), 0x00563412);  // red in the lowest byte

    // Only the low byte of each int counts, and the packed value's top byte is ignored.
    const ColorRGB wrapped(256 + 5, -1, 512);
    // 261 is 0x105 and keeps 0x05; -1 has all bits set and keeps 0xFF; 512 is 0x200 and keeps 0.
    EXPECT_EQ(wrapped.RedByte(), 5);
    EXPECT_EQ(wrapped.GreenByte(), 255);
    EXPECT_EQ(wrapped.BlueByte(), 0);
    ColorRGB set;
    set.SetBlueByte(0x1FF);
    EXPECT_EQ(set.BlueByte(), 255);
    EXPECT_EQ(ColorRGB::FromColorRef(0x7F123456).ToColorRef(), 0x00123456);
    EXPECT_EQ(ColorRGB::FromColorRef(-1).ToColorRef(), 0x00FFFFFF);

    const ColorRGB black;
    EXPECT_TRUE(black.red == 0 && black.green == 0 && black.blue == 0);
    // Compares addresses: Default() must hand out one shared object, not a fresh copy per call.
    EXPECT_EQ(&ColorRGB::Default(), &ColorRGB::Default());
    EXPECT_EQ(ColorRGB::Default().ToColorRef(), 0);
}

TimeStamp at(int hours, int minutes, int seconds, double hundredths)
{
    TimeStamp t;
    t.hours = hours;
    t.minutes = minutes;
    t.seconds = seconds;
    t.hundredths = hundredths;
    return t;
}

TEST(GlviewTimeStamp, ClockFieldsAndElapsedAcrossMidnight)
{
    struct Clock {
        long long seconds;
        int milliseconds;
        int hours, minutes, secs;
        double hundredths;
    } clocks[] = {
        {0, 0, 0, 0, 0, 0},
        {86399, 999, 23, 59, 59, 99.9},
        {86400, 5, 0, 0, 0, 0.5},
        {1000000000, 250, 1, 46, 40, 25},  // 2001-09-09 01:46:40 UTC
        {3600 * 13 + 60 * 7 + 9, 0, 13, 7, 9, 0},
    };
    for (const Clock& c : clocks) {
        SCOPED_TRACE(c.seconds);
        // 1000000000 seconds leave 6400 after whole days of 86400, which is 1 h 46 min 40 s; 250
        // ms become 25 hundredths.
        const TimeStamp t = TimeStampAt(c.seconds, c.milliseconds);
        EXPECT_EQ(t.hours, c.hours);
        EXPECT_EQ(t.minutes, c.minutes);
        EXPECT_EQ(t.seconds, c.secs);
        EXPECT_NEAR(t.hundredths, c.hundredths, 1e-9);
    }
    TimeStamp now;
    // The real clock gives no fixed answer, so only the field ranges can be checked.
    GetTimeStamp(&now);
    EXPECT_TRUE(now.hours >= 0 && now.hours < 24 && now.minutes >= 0 && now.minutes < 60 && now.seconds >= 0 &&
                now.seconds < 60 && now.hundredths >= 0 && now.hundredths < 100);

    struct Span {
        TimeStamp from, to;
        double hundredths;
    } spans[] = {
        {at(23, 59, 59, 90), at(0, 0, 0, 10), 20},
        {at(10, 0, 0, 0), at(10, 0, 0, 0), 0},
        {at(10, 0, 0, 0), at(11, 2, 3, 4.5), 372304.5},
        {at(10, 0, 0, 1), at(10, 0, 0, 0), 8640000 - 1},  // backwards reads as nearly a day
        {at(0, 0, 0, 0), at(23, 59, 59, 99.9), 8639999.9},
    };
    for (const Span& s : spans) {
        // In the first row 10 - 8639990 is negative, and adding a day's 8640000 hundredths gives
        // 20.
        EXPECT_NEAR(ElapsedHundredths(s.from, s.to), s.hundredths, 1e-6);
    }
    // Two days and a bit apart: only the time-of-day difference remains.
    EXPECT_NEAR(ElapsedHundredths(TimeStampAt(0, 0), TimeStampAt(2 * 86400 + 3, 0)), 300, 1e-9);
}

TEST(GlviewUnits, ConversionFactors)
{
    // Compared exactly on purpose: 0.3048 differs by less than 5e-10 and would pass a loose
    // tolerance.
    EXPECT_EQ(FeetToMetres(1), 0.304799999536704);
    EXPECT_NEAR(FeetToMetres(3.2808399), 1, 1e-12);  // the reciprocal of 3.2808399, not 0.3048
    EXPECT_NE(FeetToMetres(1), 0.3048);
    EXPECT_EQ(FeetToMetres(0), 0);
    const double pi = 3.14159265358979323846;
    EXPECT_DOUBLE_EQ(RadiansToDegrees(pi), 180);
    EXPECT_DOUBLE_EQ(DegreesToRadians(180), pi);
    EXPECT_DOUBLE_EQ(RadiansToDegrees(-pi / 2), -90);
    for (double d : {-720.0, -1.5, 0.0, 33.3, 359.999}) {
        // Angles are not wrapped to one turn: -720 must come back as -720.
        EXPECT_NEAR(RadiansToDegrees(DegreesToRadians(d)), d, 1e-12);
    }
}

TEST(GlviewNumberText, FormatsAtTheirBoundaries)
{
    struct Case {
        double value;
        short decimals;
        bool sign;
        const char* text;
    } cases[] = {
        {3.14, 2, true, "+3.14"},
        {-2.7, 0, false, "-2"},
        {2.7, 0, true, "+2"},
        {3.14159, 3, false, "3.142"},
        {-0.5, 0, false, "0"},  // truncated to the int 0: no minus
        {-0.5, 0, true, "+0"},
        {0, 1, true, "+0.0"},
        {-0.04, 1, false, "-0.0"},
        {2147483647.9, 0, false, "2147483647"},
        {-2147483648.9, 0, true, "-2147483648"},
        {3e9, 0, true, "+3000000000"},  // beyond the int range: its truncated digits
        {-3e9 - 0.5, 0, false, "-3000000000"},
        {12.5, -2, false, "12"},  // decimals below 0 count as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // With no decimals the value is truncated, so 2.7 gives 2; with decimals it is rounded, so
        // 3.14159 gives 3.142.
        EXPECT_EQ(NumberText(c.value, c.decimals, c.sign), c.text);
    }
    // 63 characters fill the print buffer; longer texts are given whole, never cut.
    for (short decimals : {60, 61, 62, 200}) {
        // "1." plus 61 zeros is exactly 63 characters, so 60 and 61 still fit and 62 is the first
        // length that does not.
        const std::string text = NumberText(1, decimals, false);
        EXPECT_EQ(text, "1." + std::string(decimals, '0'));
    }
    const std::string signed63 = NumberText(-1, 60, true);
    EXPECT_EQ(signed63.size(), 63u);
    // 1e80 has 81 digits before the point; the point and two decimals add 3.
    EXPECT_EQ(NumberText(1e80, 2, false).size(), 81u + 3u);
}

}  // namespace
