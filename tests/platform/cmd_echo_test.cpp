// The command echo writes numbers as "%.6g" (std::to_chars general, precision 6) does.
#include "../../platform/lib/commands/command_internal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using cadhost::cmd::Token;

// Gives the reference text. std::to_chars writes no terminating zero, so the string is built from
// the end pointer it returns.
std::string six_g(double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

// Fills a number token by hand, so the formatting can be tried on any double without running a
// command.
std::string echoed(double v)
{
    Token t;
    t.kind = Token::Number;
    t.value = v;
    return t.shown();
}

// Values around the places where the digits or the form change: powers of ten, halves of the
// sixth digit, the ends of the fixed form, and a few special ones.
std::vector<double> edge_values()
{
    std::vector<double> out = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-5, 1e-4, 1e-3, 1e14, 1e15, 1e300, 5e-324,
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (int e = -6; e <= 16; ++e) {
        const double p = std::pow(10.0, e);
        for (double base : {p, 9.999995 * p, 9.999994999 * p, 1.000005 * p, 1.234565 * p, 1.234575 * p, 5.0 * p}) {
            double x = base;
            // Three steps towards zero and then seven values upwards cover the base itself and its
            // three nearest neighbours on either side, where a rounding slip would show first.
            for (int i = 0; i < 3; ++i) x = std::nextafter(x, 0.0);
            for (int i = 0; i < 7; ++i, x = std::nextafter(x, 1e308)) {
                out.push_back(x);
                out.push_back(-x);
            }
        }
    }
    // 100000.5 and 100001.5 are exact in binary, so they are true ties and go to the even digit:
    // 100000 and 100002. A value such as 12345.65 is not exact, and what is really stored decides
    // its direction.
    for (double exact : {100000.5, 100001.5, 999999.5, 123456.5, 12345.65, 0.1234565, 2.5, 3.5})
        out.push_back(exact);
    return out;
}

TEST(CommandEcho, NumbersAreWrittenAsSixSignificantDigits)
{
    // Texts are compared and not numbers, so NaN and negative zero are covered as well.
    for (double v : edge_values()) EXPECT_EQ(echoed(v), six_g(v)) << v;
    // The fixed seed repeats the same values on every run, so a failure can be reproduced.
    std::mt19937_64 random(21);
    std::uniform_real_distribution<double> decade(-5.0, 16.0);
    std::uniform_int_distribution<int64_t> whole(0, 9999999999LL);
    std::uniform_int_distribution<int> places(0, 12);
    for (int i = 0; i < 200000; ++i) {
        const double spread = std::pow(10.0, decade(random));
        const double decimal = static_cast<double>(whole(random)) / std::pow(10.0, places(random));
        // Builds a whole number of up to six digits plus one half, then scales it, which puts the
        // value on or next to a rounding tie.
        const double half = (static_cast<double>(whole(random) % 1000000) + 0.5) * std::pow(10.0, places(random) - 8);
        uint64_t bits = random();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        // ASSERT stops at the first difference; otherwise one fault could print a message for each
        // of more than a million values.
        for (double v : {spread, -spread, decimal, half, -half, any}) ASSERT_EQ(echoed(v), six_g(v)) << v;
    }
}

TEST(CommandEcho, PointsJoinTheirCoordinates)
{
    Token t;
    t.kind = Token::Point;
    t.pt[0] = 5012.3456;
    t.pt[1] = -0.000123456789;
    t.pt[2] = 1234567.0;
    // z is already set but stays out of the text until is3d is true. 1234567 needs seven digits
    // before the point, so it changes to the exponent form.
    EXPECT_EQ(t.shown(), "5012.35,-0.000123457");
    t.is3d = true;
    EXPECT_EQ(t.shown(), "5012.35,-0.000123457,1.23457e+06");
}

}  // namespace
