/*
 * Checks number-to-text conversion, angle helpers and plane geometry against worked results. Tests
 * that depend on the drawing set LUNITS, LUPREC or VIEWTWIST on the simulated host before the
 * call, and the fixture resets the variables on both sides, so a test that sets none sees LUNITS 2
 * and LUPREC 4. Decimal output is also swept against printf over many values and precisions, while
 * the feet-and-inch forms are compared with tables of expected strings.
 */
#include "util/unit_text.h"

#include "cadhost/adscodes.h"
#include "cadhost/sysvar.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The value goes into the short member that RTSHORT selects, so it must fit a short. The remaining
// fields are zeroed.
void set_short(const char* name, int value)
{
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = static_cast<short>(value);
    cadhost::force_sysvar(name, rb);
}

void set_real(const char* name, double value)
{
    resbuf rb{};
    rb.restype = RTREAL;
    rb.resval.rreal = value;
    cadhost::force_sysvar(name, rb);
}

class UnitTextTest : public ::testing::Test {
protected:
    void SetUp() override { cadhost::reset_sysvars(); }
    void TearDown() override { cadhost::reset_sysvars(); }
};

std::string real_text(double value, int units, int precision)
{
    char out[REAL_TEXT_SIZE];
    // A failed conversion is recorded here without ending the test, so the caller's own comparison
    // still runs.
    EXPECT_EQ(real_to_string(value, units, precision, out), RTNORM);
    return out;
}

}  // namespace

TEST_F(UnitTextTest, NormalizeAngleTakesOneStepOnly)
{
    EXPECT_DOUBLE_EQ(normalize_angle(2 * kPi), 0.0);
    EXPECT_DOUBLE_EQ(normalize_angle(-0.1), 2 * kPi - 0.1);
    // 13.0 is more than two full turns, so a single step leaves about 6.717, still above 2 pi
    // (6.283). Callers must not rely on a result within one turn for such input.
    EXPECT_DOUBLE_EQ(normalize_angle(13.0), 13.0 - 2 * kPi);
    EXPECT_DOUBLE_EQ(normalize_angle(1.0), 1.0);
    EXPECT_DOUBLE_EQ(normalize_angle(-7.0), -7.0 + 2 * kPi);  // still negative: one step
}

TEST_F(UnitTextTest, ViewQuadrantBoundariesAndTwist)
{
    EXPECT_EQ(view_quadrant(kPi / 2, 0), 1);
    EXPECT_EQ(view_quadrant(kPi, 0), 2);
    // The boundaries are not treated alike: pi/2 and pi belong to the quadrant below them, but 3
    // pi/2 already counts as quadrant 4.
    EXPECT_EQ(view_quadrant(3 * kPi / 2, 0), 4);
    EXPECT_EQ(view_quadrant(4.0, 0), 3);
    EXPECT_EQ(view_quadrant(-0.1, 0), 4);
    set_real("VIEWTWIST", kPi / 2);
    EXPECT_EQ(view_quadrant(0.1, 0), 1);
    // A nonzero second argument adds the view twist: 0.1 + pi/2 is about 1.67 and falls in
    // quadrant 2, while the call before it ignores the twist.
    EXPECT_EQ(view_quadrant(0.1, 1), 2);
}

TEST_F(UnitTextTest, UprightTextAngleTurnsUpsideDownText)
{
    // pi lies in quadrant 2, so it is turned by pi, and the resulting 2 pi is normalized to 0.
    EXPECT_DOUBLE_EQ(upright_text_angle(kPi), 0.0);
    EXPECT_DOUBLE_EQ(upright_text_angle(kPi / 2), kPi / 2);
    EXPECT_DOUBLE_EQ(upright_text_angle(3.0), 3.0 + kPi);
    EXPECT_DOUBLE_EQ(upright_text_angle(-0.5), -0.5);  // quadrant 4, returned as given
    set_real("VIEWTWIST", kPi);
    // The twist takes part in the decision: 0.5 + pi lies in quadrant 3 of the view, so the text
    // is turned although 0.5 alone would read upright.
    EXPECT_DOUBLE_EQ(upright_text_angle(0.5), 0.5 + kPi);
}

TEST_F(UnitTextTest, DirectionAngle)
{
    struct Case { double x0, y0, x1, y1, expected; };
    // Angles run counterclockwise from the x axis and stay at or above 0, so (1, -1) gives 7 pi/4.
    // Coincident points have no direction and must give 0, not NaN.
    const Case cases[] = {
        {0, 0, 1, 0, 0.0},
        {0, 0, 0, 1, kPi / 2},
        {0, 0, -1, 0, kPi},
        {0, 0, 0, -1, 3 * kPi / 2},
        {0, 0, 1, -1, 7 * kPi / 4},
        {5, 5, 5 + 1e-7, 5, 0.0},
        {5, 5, 5, 5, 0.0},
    };
    for (const Case& c : cases) {
        const double p0[2] = {c.x0, c.y0}, p1[2] = {c.x1, c.y1};
        double a = direction_angle(p0, p1);
        EXPECT_FALSE(std::isnan(a));
        EXPECT_NEAR(a, c.expected, 1e-12) << c.x1 << "," << c.y1;
    }
}

TEST_F(UnitTextTest, SplitDms)
{
    struct Case { double v, deg, min, sec; };
    // The input packs degrees before the decimal point, then two digits of minutes, then seconds:
    // 12.345678 is 12 degrees 34 minutes 56.78 seconds. A negative value carries its sign into all
    // three parts, and the oversized values give zeros.
    const Case cases[] = {
        {12.345678, 12, 34, 56.78},
        {45.3, 45, 30, 0},
        {0.0, 0, 0, 0},
        {-12.345678, -12, -34, -56.78},
        {359.5959, 359, 59, 59},
        {98765432.1, 0, 0, 0},
        {-98765432.1, 0, 0, 0},
        {1e300, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the zeros in the table are really written by the function.
        double d = -1, m = -1, s = -1;
        split_dms(c.v, &d, &m, &s);
        EXPECT_DOUBLE_EQ(d, c.deg) << c.v;
        EXPECT_DOUBLE_EQ(m, c.min) << c.v;
        EXPECT_NEAR(s, c.sec, 1e-6) << c.v;
    }
}

TEST_F(UnitTextTest, AzimuthDmsToAngle)
{
    const double deg = kPi / 180;
    struct Case { double v, expected; };
    // Turns a packed clockwise azimuth from north into a counterclockwise angle from east. The
    // results fit 450 degrees minus the azimuth, less 360 when that exceeds 360: 45.3 means 45.5
    // degrees and gives 404.5, then 44.5, while 90 gives exactly 360 and is kept.
    const Case cases[] = {
        {0.0, kPi / 2},
        {90.0, 2 * kPi},  // exactly 2pi stays
        {180.0, 3 * kPi / 2},
        {270.0, kPi},
        {45.3, 44.5 * deg},
        {-90.0, kPi},
        {-45.3, (90 + 45.5) * deg},
        {359.5959, (90 + 1.0 / 3600) * deg},
    };
    for (const Case& c : cases) EXPECT_NEAR(azimuth_dms_to_angle(c.v), c.expected, 1e-9) << c.v;
}

TEST_F(UnitTextTest, RealToStringDecimalUnitsAndPrecisions)
{
    struct Case { double value; int units, precision; const char* expected; };
    // Positive values switch to an exponent from 1e16 on, and 9.99e15 is still written out. Units
    // 1, 2, 3 and 5 all take this decimal path.
    const Case cases[] = {
        {1234.5, 2, 2, "1234.50"},
        {1234.5, 1, 0, "1234"},   // %.0f rounds half to even
        {1235.5, 3, 0, "1236"},
        {1234.5, 5, 4, "1234.5000"},
        {0.005, 2, 2, "0.01"},     // 0.005 is stored just above
        {0.125, 2, 2, "0.12"},     // exact half rounds to even
        {-0.004, 2, 2, "-0.00"},
        {-1234.5678, 2, 3, "-1234.568"},
        {99.995, 2, 2, "100.00"},  // carries through every digit
        {2e16, 2, 2, "2.00E+16"},
        {1.23456e16, 2, 2, "1.23E+16"},
        {9.99e15, 2, 1, "9990000000000000.0"},
        {1e16, 2, 0, "1E+16"},
        {2e200, 2, 3, "2.000E+200"},
        {-2e16, 2, 1, "-20000000000000000.0"},  // large negative values stay decimal
        {3.0, 2, 8, "3.00000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(real_text(c.value, c.units, c.precision), c.expected) << c.value << " p" << c.precision;
}

TEST_F(UnitTextTest, RealToStringPrecisionFromLuprec)
{
    // Precision -1 means "use LUPREC"; the other tests of decimal output pass the precision
    // outright.
    EXPECT_EQ(real_text(1.23456, 2, -1), "1.2346");  // fresh drawing: LUPREC 4
    set_short("LUPREC", 0);
    EXPECT_EQ(real_text(1.5, 2, -1), "2");
    set_short("LUPREC", 6);
    EXPECT_EQ(real_text(1.5, 2, -1), "1.500000");
}

TEST_F(UnitTextTest, RealToStringStaysInsideTheBuffer)
{
    char big[REAL_TEXT_SIZE];
    real_to_string(-1.7e308, 2, 8, big);
    // 309 digits, the sign, the point and 8 decimals make 319 characters, so REAL_TEXT_SIZE has to
    // be at least 320 with the terminator.
    EXPECT_EQ(std::strlen(big), 309u + 1 + 1 + 8);
    EXPECT_EQ(big[0], '-');

    char small[6];
    // The filler leaves no accidental zero byte, so the terminator must come from the function.
    // "1234.50" is cut to five characters to make room for it.
    std::memset(small, 'x', sizeof small);
    real_to_string(1234.5, 2, 2, small, sizeof small);
    EXPECT_STREQ(small, "1234.");
    char one[1] = {'x'};
    real_to_string(1234.5, 2, 2, one, sizeof one);
    EXPECT_EQ(one[0], '\0');
    // A nonsense precision is held to the range the format accepts.
    EXPECT_EQ(real_text(1.5, 2, -7), "2");
}

TEST_F(UnitTextTest, FeetInchShortFormTableWithLuprec4)
{
    set_short("LUNITS", 4);
    struct Case { double value; const char* expected; };
    // LUPREC 4 means sixteenths, since the denominator is 2 to that power. 63.5 is 5 feet and 3.5
    // inches, and 8/16 reduces to 1/2. Zero inches vanish along with their dash, as in 5' 1/2",
    // and a value that rounds to nothing is a bare 0 without sign or inch mark.
    const Case cases[] = {
        {63.5, "5'-3 1/2\""},
        {63.0, "5'-3\""},
        {60.5, "5' 1/2\""},
        {60.0, "5'"},
        {3.5, "3 1/2\""},
        {0.5, "1/2\""},
        {-63.5, "-5'-3 1/2\""},
        {71.999, "6'"},        // fraction carries into inches, inches into feet
        {0.01, "0"},
        {-0.01, "0"},
        {11.97, "1'"},         // 15.52/16 rounds up to a whole inch, then to a foot
        {3.25, "3 1/4\""},     // 4/16 reduced
        {3.1875, "3 3/16\""},
        {3.03125, "3 1/16\""}, // 0.5/16 rounds up
        {3.03, "3\""},         // 0.48/16 rounds down
        {-0.5, "-1/2\""},
        {-60.0, "-5'"},
        {120.0, "10'"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(feet_inch_text(c.value, 0, 3, 1).buffer, c.expected) << c.value;
        char out[REAL_TEXT_SIZE];
        // With units 4 the precision of 2 has no effect: the same sixteenths from LUPREC are
        // expected.
        real_to_string(c.value, 4, 2, out);
        EXPECT_STREQ(out, c.expected) << c.value;
    }
}

TEST_F(UnitTextTest, FeetInchWithoutSpaceBeforeFraction)
{
    set_short("LUNITS", 4);
    // With the last argument 0 the dash moves: it joins inches and fraction instead of feet and
    // inches. When the inches are zero it stands between the feet and the fraction.
    EXPECT_STREQ(feet_inch_text(63.5, 0, 3, 0).buffer, "5'3-1/2\"");
    EXPECT_STREQ(feet_inch_text(63.0, 0, 3, 0).buffer, "5'3\"");
    EXPECT_STREQ(feet_inch_text(60.5, 0, 3, 0).buffer, "5'-1/2\"");
    EXPECT_STREQ(feet_inch_text(3.5, 0, 3, 0).buffer, "3-1/2\"");
    EXPECT_STREQ(feet_inch_text(0.5, 0, 3, 0).buffer, "1/2\"");
    EXPECT_STREQ(feet_inch_text(-63.5, 0, 3, 0).buffer, "-5'3-1/2\"");
}

TEST_F(UnitTextTest, FeetInchFullForm)
{
    set_short("LUNITS", 4);
    EXPECT_STREQ(feet_inch_text(63.5, 1, 3, 1).buffer, "5'-3 1/2\"");
    EXPECT_STREQ(feet_inch_text(63.5, 1, 3, 0).buffer, "5'3-1/2\"");
    // The full form keeps parts that are zero, and an empty fraction stays unreduced as 0/16.
    // Other fractions are still reduced.
    EXPECT_STREQ(feet_inch_text(60.0, 1, 3, 1).buffer, "5'-0 0/16\"");
    EXPECT_STREQ(feet_inch_text(-63.5, 1, 3, 1).buffer, "-5'-3 1/2\"");
    EXPECT_STREQ(feet_inch_text(-63.5, 1, 3, 0).buffer, "-5'3-1/2\"");
}

TEST_F(UnitTextTest, FeetInchDenominatorFollowsLuprec)
{
    set_short("LUNITS", 4);
    struct Case { int luprec; double value; const char* expected; };
    // The denominators run from 1 for LUPREC 0 to 256 for LUPREC 8. In the last case 0.001 inch is
    // 0.256 of a 256th and rounds away.
    const Case cases[] = {
        {0, 3.5, "4\""},        // denominator 1: the half rounds up to an inch
        {0, 3.4, "3\""},
        {1, 3.25, "3 1/2\""},   // 0.5/2 rounds up
        {2, 3.25, "3 1/4\""},
        {3, 3.125, "3 1/8\""},
        {8, 3.00390625, "3 1/256\""},
        {8, 3.001, "3\""},
    };
    for (const Case& c : cases) {
        set_short("LUPREC", c.luprec);
        EXPECT_STREQ(feet_inch_text(c.value, 0, 3, 1).buffer, c.expected) << "LUPREC " << c.luprec << " " << c.value;
    }
}

TEST_F(UnitTextTest, FeetInchOutsideArchitecturalUnitsIsDecimal)
{
    // LUNITS is 2 after the reset, so the third argument, without effect in architectural units,
    // becomes the number of decimals.
    EXPECT_STREQ(feet_inch_text(63.5, 0, 3, 1).buffer, "63.500");
    EXPECT_STREQ(feet_inch_text(-2.25, 1, 1, 0).buffer, "-2.2");  // "%.1f" of -2.25
    char out[REAL_TEXT_SIZE];
    // Three decimals come out although precision 2 is passed, so this path does not honour the
    // caller's precision.
    real_to_string(63.5, 4, 2, out);  // units 4 asked for, the drawing is decimal
    EXPECT_STREQ(out, "63.500");
}

TEST_F(UnitTextTest, FeetInchOfHugeValuesDoesNotWrap)
{
    set_short("LUNITS", 4);
    std::string text = feet_inch_text(1e30, 0, 3, 1).buffer;
    // 1e30 is far beyond any built-in integer type, and a wrapped conversion could show up as a
    // minus sign. The search also excludes the dash between feet and inches.
    EXPECT_EQ(text.find('-'), std::string::npos) << text;
    EXPECT_EQ(text.back(), '"');
}

TEST_F(UnitTextTest, LunitsGetters)
{
    EXPECT_EQ(get_lunits(), 2);
    EXPECT_FALSE(is_architectural_units());
    set_short("LUNITS", 4);
    EXPECT_EQ(get_lunits(), 4);
    EXPECT_TRUE(is_architectural_units());
    set_short("LUNITS", 3);
    EXPECT_FALSE(is_architectural_units());
}

TEST_F(UnitTextTest, UnitNormalRight)
{
    struct Case { double dx, dy, nx, ny; };
    // The normal is (dy, -dx) divided by the length: (3, 4) gives (0.8, -0.6). A zero vector stays
    // zero. For 1e-300 the square underflows to 0, so a plain root of the sum of squares would
    // mistake it for a zero vector.
    const Case cases[] = {
        {1, 0, 0, -1},
        {0, 1, 1, 0},
        {0, 0, 0, 0},
        {3, 4, 0.8, -0.6},
        {-2, 0, 0, 1},
        {1e-300, 0, 0, -1},
    };
    for (const Case& c : cases) {
        const double dir[2] = {c.dx, c.dy};
        double out[2] = {9, 9};
        unit_normal_right(dir, out);
        EXPECT_NEAR(out[0], c.nx, 1e-12);
        EXPECT_NEAR(out[1], c.ny, 1e-12);
        EXPECT_FALSE(std::isnan(out[0]) || std::isnan(out[1]));
        EXPECT_EQ(dir[0], c.dx);
    }
}

TEST_F(UnitTextTest, SideOfLine)
{
    const double p0[2] = {0, 0}, p1[2] = {10, 0};
    const double right[2] = {5, -1}, left[2] = {5, 1}, on[2] = {5, 0}, beyond[2] = {20, -0.001};
    // 1 means right of the line seen from p0 towards p1; left and exactly on it both give -1. The
    // line is unbounded, so a point past p1 is still judged, and swapping the ends swaps the
    // sides.
    EXPECT_EQ(side_of_line(p0, p1, right), 1.0);
    EXPECT_EQ(side_of_line(p0, p1, left), -1.0);
    EXPECT_EQ(side_of_line(p0, p1, on), -1.0);
    EXPECT_EQ(side_of_line(p0, p1, beyond), 1.0);
    EXPECT_EQ(side_of_line(p1, p0, right), -1.0);
    EXPECT_EQ(side_of_line(p0, p0, right), -1.0);  // no line: nothing is right of it
}

TEST_F(UnitTextTest, FitCircle)
{
    double centre[3] = {7, 7, 7};
    // These three points do lie on a circle of radius 5 around (10, 20), but fewer than four are
    // refused. The centre is then set to zero, which the starting 7s make visible.
    const double three[3][3] = {{15, 20, 0}, {10, 25, 0}, {5, 20, 0}};
    EXPECT_EQ(fit_circle(three, 3, centre), 0.0);
    EXPECT_EQ(centre[0], 0.0);
    EXPECT_EQ(centre[2], 0.0);
    EXPECT_EQ(fit_circle(nullptr, 5, centre), 0.0);

    // The differing heights play no part in the fit, and the centre's z comes back as 0.
    const double four[4][3] = {{15, 20, 1}, {10, 25, 2}, {5, 20, 3}, {10, 15, 4}};
    EXPECT_NEAR(fit_circle(four, 4, centre), 5.0, 1e-9);
    EXPECT_NEAR(centre[0], 10.0, 1e-9);
    EXPECT_NEAR(centre[1], 20.0, 1e-9);
    EXPECT_EQ(centre[2], 0.0);

    // Survey-scale coordinates on an arc: the shift by the first point keeps the fit accurate.
    double arc[6][3];
    // Six points from 0.2 to 1.45 radians cover only about 72 degrees of the circle. The squared
    // northing is near 2e13, where neighbouring doubles are about 0.004 apart, too coarse for the
    // 1e-6 asked for below.
    for (int i = 0; i < 6; ++i) {
        double a = 0.2 + 0.25 * i;
        arc[i][0] = 612345.0 + 40.0 * std::cos(a);
        arc[i][1] = 4512345.0 + 40.0 * std::sin(a);
        arc[i][2] = 0;
    }
    EXPECT_NEAR(fit_circle(arc, 6, centre), 40.0, 1e-6);
    EXPECT_NEAR(centre[0], 612345.0, 1e-6);
    EXPECT_NEAR(centre[1], 4512345.0, 1e-6);
}

TEST_F(UnitTextTest, FitCircleOfCollinearOrCoincidentPointsIsZero)
{
    double centre[3];
    // Neither a straight line nor a single repeated point determines a circle, so the equations
    // have no unique solution. A radius of 0 is the signal for that, and callers should test it
    // before using the centre.
    const double line[4][3] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
    EXPECT_EQ(fit_circle(line, 4, centre), 0.0);
    EXPECT_EQ(centre[0], 0.0);
    EXPECT_EQ(centre[1], 0.0);
    const double same[4][3] = {{5, 5, 0}, {5, 5, 0}, {5, 5, 0}, {5, 5, 0}};
    double r = fit_circle(same, 4, centre);
    EXPECT_EQ(r, 0.0);
    EXPECT_FALSE(std::isnan(centre[0]));
}

TEST_F(UnitTextTest, RealToStringEveryDecimalUnitAndPrecision)
{
    // Rounding edges at each precision: a value just below and one just above a half unit.
    const double values[] = {1234.56789, -0.0049, 0.5, 2.675, -987.6543210987, 0.0};
    for (int units : {1, 2, 3, 5}) {
        for (int precision = 0; precision <= 8; ++precision) {
            for (double v : values) {
                char expected[64];
                std::snprintf(expected, sizeof expected, "%.*f", precision, v);
                EXPECT_EQ(real_text(v, units, precision), expected) << "units " << units << " p" << precision;
            }
            // The same precision is now supplied through LUPREC, and both routes must give
            // identical text.
            set_short("LUPREC", precision);
            EXPECT_EQ(real_text(1.0, units, -1), real_text(1.0, units, precision));
        }
    }
}

TEST_F(UnitTextTest, RealToStringMatchesPrintfAroundHalvesAndRanges)
{
    // Steps of 1/8 and 1/1000 put values on and next to the halves of each precision; the large
    // ones sit around the end of the whole-number range of the short writer.
    std::vector<double> values = {-0.0, 5e-324, 0.5, 1.5, 2.5, 2.675, 1.005, 1.0049999999999999, 0.045,
                                  999999.9999995, 123456.785, 1e14 + 0.5, 999999999999999.4, 1e15 - 0.5,
                                  1e15, 1e15 + 2, 4503599627370495.5, 9.999999999e5, -4.5, -0.0005};
    // i / 8.0 is exact in binary, so 0.125 is a true half at two decimals, while most of the i /
    // 1000.0 values fall just beside one. All values stay below 1e16, so the exponent form that
    // printf's %f lacks does not come into play.
    for (int i = -2000; i <= 2000; ++i) {
        values.push_back(i / 8.0);
        values.push_back(i / 1000.0);
        values.push_back(i * 1234.5675);
    }
    for (double v : values) {
        // Goes up to 10 decimals, so the range that a precision is held to must reach at least
        // that far.
        for (int precision = 0; precision <= 10; ++precision) {
            char expected[REAL_TEXT_SIZE];
            std::snprintf(expected, sizeof expected, "%.*f", precision, v);
            // Stops at the first mismatch; with roughly 132000 combinations a systematic error
            // would otherwise flood the log.
            ASSERT_EQ(real_text(v, 2, precision), expected) << v << " p" << precision;
        }
    }
}
