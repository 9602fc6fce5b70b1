// Values in DXF text: the writer's own formatting of reals and angles gives the same text as the
// shortest std::to_chars form it stands in for, and strings their caret form wherever it is needed.
#include "../../platform/lib/db/dxf_internal.h"
#include "db_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cadhost::db::format_real_into;

// The shortest std::to_chars text, with ".0" when it would read as an integer.
std::string to_chars_text(double v)
{
    char buf[64];
    char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    std::string s(buf, end);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::string written(double v)
{
    char buf[64];
    return std::string(buf, format_real_into(v, buf));
}

// Values around the borders of the writer's fixed form: decimals, integers, signs, magnitudes.
std::vector<double> border_values()
{
    std::vector<double> out = {0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 0.2, 0.3, 0.08, 98.173, 12679.875, 20124.735,
                               1e5, 99999.0, 100000.0, 120000.0, 1200000.0, 1.2e6, 1e6, 123456.0, 1e15, 1e16,
                               0.001, 0.0001, 0.00012, 1.5e-4, 1e-5, 1e-9, 1.25e-9, 1e-10, 0.123456789,
                               0.1234567891, 9.999999999, 0x1p50, 0x1p50 - 1, 0x1p50 + 2, 0x1p49 + 0.5, 0x1p53,
                               0x1p53 + 2, 4503599627370495.5, 1.0 / 3, 2.0 / 3, M_PI, 1e22, 1e23, 1e-300,
                               DBL_MAX, DBL_MIN, DBL_TRUE_MIN, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (int e = -12; e <= 17; ++e) {
        const double p = std::pow(10.0, e);
        for (double m : {1.0, 2.5, 9.0, 9.5, 1.2, 123.0, 7.0 / 3})
            for (double s : {1.0, -1.0}) out.push_back(s * m * p);
    }
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i)
        for (int step = 1; step <= 3; ++step) {
            double below = out[i], above = out[i];
            for (int k = 0; k < step; ++k) below = std::nextafter(below, -INFINITY), above = std::nextafter(above, INFINITY);
            out.push_back(below);
            out.push_back(above);
        }
    return out;
}

// Random decimals of 1 to 17 digits with 0 to 12 decimals, and random bit patterns.
std::vector<double> random_values()
{
    std::mt19937_64 rng(20261227);
    std::vector<double> out;
    for (int i = 0; i < 400000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 17), decimals = static_cast<int>(rng() % 13);
        uint64_t top = 1;
        for (int k = 0; k < digits; ++k) top *= 10;
        const double m = static_cast<double>(rng() % top);
        const double v = m / std::pow(10.0, decimals);
        out.push_back((rng() & 1) ? -v : v);
    }
    for (int i = 0; i < 200000; ++i) {
        const double v = std::bit_cast<double>(rng());
        out.push_back(v);
        out.push_back(std::ldexp(std::fabs(std::fmod(v, 1.0)), static_cast<int>(rng() % 60) - 20));
    }
    return out;
}

TEST(DxfNumbers, RealsReadAsTheShortestToCharsText)
{
    for (const std::vector<double>& values : {border_values(), random_values()})
        for (double v : values) ASSERT_EQ(written(v), to_chars_text(v)) << "bits " << std::bit_cast<uint64_t>(v);
}

// The angle in degrees as it was first written: the shortest text among the quotient and the four
// doubles on either side that read back as the radians.
double degrees_by_search(double radians)
{
    const double perDegree = M_PI / 180.0;
    double plain = radians / perDegree;
    if (std::isinf(plain)) plain = std::copysign(DBL_MAX, radians);
    double best = plain;
    size_t bestLength = 0;
    double below = plain, above = plain;
    for (int step = 0; step <= 4; ++step) {
        for (double candidate : {below, above}) {
            if (candidate * perDegree != radians) continue;
            const size_t length = to_chars_text(candidate).size();
            if (bestLength == 0 || length < bestLength) best = candidate, bestLength = length;
        }
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
    }
    return best;
}

TEST(DxfNumbers, AnglesInDegreesAreTheShortestThatReadBack)
{
    std::mt19937_64 rng(1227);
    std::vector<double> radians = {0.0, -0.0, M_PI, -M_PI, M_PI_2, 2 * M_PI, 1e-310, -1e-310, DBL_TRUE_MIN,
                                   DBL_MAX, -DBL_MAX, std::numeric_limits<double>::quiet_NaN()};
    for (int tenth = -7200; tenth <= 7200; ++tenth) radians.push_back(tenth / 10.0 * (M_PI / 180.0));
    for (int i = 0; i < 100000; ++i) {
        radians.push_back(std::uniform_real_distribution<double>(-7.0, 7.0)(rng));
        radians.push_back(static_cast<double>(rng() % 36000) / 100.0 * (M_PI / 180.0));
        radians.push_back(std::bit_cast<double>(rng()));
    }
    for (double r : radians) {
        const double expected = degrees_by_search(r), got = cadhost::db::angle_to_file(r);
        ASSERT_EQ(written(got), written(expected)) << "radians bits " << std::bit_cast<uint64_t>(r);
        ASSERT_EQ(std::signbit(got), std::signbit(expected));
    }
    EXPECT_EQ(cadhost::db::real_to_file("INSERT", 50, M_PI_2), 90.0);
    EXPECT_EQ(cadhost::db::real_to_file("INSERT", 51, M_PI_2), M_PI_2);
    EXPECT_EQ(cadhost::db::real_to_file("MTEXT", 50, M_PI_2), M_PI_2);
    EXPECT_EQ(cadhost::db::real_to_file("DIMENSION", 53, M_PI), 180.0);
}

class DxfStringTest : public DrawingTest {};

// The texts (group 1) of the TEXT records of DXF text, in file order.
std::vector<std::string> text_values(const std::string& dxf)
{
    std::istringstream in(dxf);
    std::string code, value, type;
    std::vector<std::string> out;
    while (std::getline(in, code) && std::getline(in, value)) {
        code.pop_back(), value.pop_back();  // the '\r' of the line end
        if (code == "0") type = value;
        else if (type == "TEXT" && code == "1") out.push_back(value);
    }
    return out;
}

// Every length up to past a word and two long ones, with a byte that needs a caret (or one that
// does not) at every place: the file holds the text's caret form.
TEST_F(DxfStringTest, StringsAreWrittenInCaretFormWhereverTheByteIs)
{
    std::vector<std::string> texts;
    for (size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 230, 300})
        for (size_t at = 0; at < length; at += length > 30 ? 37 : 1)
            for (char c : {'\x01', '\x1f', '^', ' ', '\x7f', '\xe9'}) {
                std::string t(length, 'a');
                t[at] = c;
                t[length - 1] = at + 1 == length ? c : 'z';
                texts.push_back(t);
            }
    const double o[3] = {0, 0, 0};
    for (const std::string& t : texts)
        ASSERT_EQ(make(acutBuildList(RTDXF0, "TEXT", 10, o, 40, 1.0, 1, t.c_str(), 0)), RTNORM) << t;
    std::string dxf;
    ASSERT_TRUE(cadhost::db::write_dxf(cadhost::db::drawing(), [&](const char* data, size_t size) {
        dxf.append(data, size);
        return true;
    }));
    const std::vector<std::string> written = text_values(dxf);
    ASSERT_EQ(written.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(written[i], cadhost::db::encode_dxf_string(texts[i])) << i;
}

}  // namespace
