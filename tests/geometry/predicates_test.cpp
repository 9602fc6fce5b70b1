#include "geometry/predicates.h"

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// A 512-bit two's-complement integer: enough for the determinants of coordinates below 2^62.
struct Wide {
    uint32_t limb[16] = {};

    static Wide of(int64_t v)
    {
        Wide w;
        const uint64_t u = static_cast<uint64_t>(v);
        w.limb[0] = static_cast<uint32_t>(u);
        w.limb[1] = static_cast<uint32_t>(u >> 32);
        for (int i = 2; i < 16; ++i) w.limb[i] = v < 0 ? 0xffffffffu : 0;
        return w;
    }
    Wide operator+(const Wide& o) const
    {
        Wide r;
        uint64_t carry = 0;
        for (int i = 0; i < 16; ++i) {
            const uint64_t s = uint64_t(limb[i]) + o.limb[i] + carry;
            r.limb[i] = static_cast<uint32_t>(s);
            carry = s >> 32;
        }
        return r;
    }
    Wide operator-() const
    {
        Wide r;
        for (int i = 0; i < 16; ++i) r.limb[i] = ~limb[i];
        return r + of(1);
    }
    Wide operator-(const Wide& o) const { return *this + -o; }
    Wide operator*(const Wide& o) const
    {
        Wide r;
        for (int i = 0; i < 16; ++i) {
            uint64_t carry = 0;
            for (int j = 0; i + j < 16; ++j) {
                const uint64_t t = uint64_t(limb[i]) * o.limb[j] + r.limb[i + j] + carry;
                r.limb[i + j] = static_cast<uint32_t>(t);
                carry = t >> 32;
            }
        }
        return r;
    }
    int sign() const
    {
        if (limb[15] & 0x80000000u) return -1;
        for (uint32_t l : limb)
            if (l) return 1;
        return 0;
    }
};

// v * 2^scale as an integer; the test's inputs are chosen so that this is exact.
Wide fixed(double v, int scale)
{
    const double s = std::ldexp(v, scale);
    EXPECT_EQ(s, std::floor(s)) << v << " is not a multiple of 2^-" << scale;
    EXPECT_LT(std::fabs(s), 0x1p62);
    return Wide::of(static_cast<int64_t>(s));
}

int exactOrient(const double a[2], const double b[2], const double c[2], int scale)
{
    const Wide ax = fixed(a[0], scale), ay = fixed(a[1], scale), bx = fixed(b[0], scale), by = fixed(b[1], scale),
               cx = fixed(c[0], scale), cy = fixed(c[1], scale);
    return ((ax - cx) * (by - cy) - (ay - cy) * (bx - cx)).sign();
}

int exactInCircle(const double a[2], const double b[2], const double c[2], const double d[2], int scale)
{
    const Wide dx = fixed(d[0], scale), dy = fixed(d[1], scale);
    const Wide adx = fixed(a[0], scale) - dx, ady = fixed(a[1], scale) - dy;
    const Wide bdx = fixed(b[0], scale) - dx, bdy = fixed(b[1], scale) - dy;
    const Wide cdx = fixed(c[0], scale) - dx, cdy = fixed(c[1], scale) - dy;
    const Wide det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                     (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                     (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    return det.sign();
}

int sgn(double v) { return (v > 0) - (v < 0); }

TEST(Orient2d, NearlyCollinearPointsGetTheExactSign)
{
    // Points a few units in the last place off the line y = x, where plain arithmetic errs.
    const double u = 0x1p-53;
    const double b[2] = {12, 12}, c[2] = {24, 24};
    int naiveWrong = 0;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            const double a[2] = {0.5 + i * u, 0.5 + j * u};
            const int exact = exactOrient(a, b, c, 53);
            ASSERT_EQ(orient2dSign(a, b, c), exact) << i << "," << j;
            ASSERT_EQ(sgn(orient2dExact(a, b, c)), exact);
            const double naive = (a[0] - c[0]) * (b[1] - c[1]) - (a[1] - c[1]) * (b[0] - c[0]);
            naiveWrong += sgn(naive) != exact;
        }
    }
    EXPECT_GT(naiveWrong, 0) << "the inputs must be ones plain arithmetic gets wrong";
}

TEST(Predicates, DegenerateCasesAreZero)
{
    const double p00[2] = {0, 0}, p10[2] = {1, 0}, p11[2] = {1, 1}, p01[2] = {0, 1}, p22[2] = {2, 2};
    EXPECT_EQ(orient2dSign(p00, p11, p22), 0);
    EXPECT_EQ(orient2dSign(p00, p10, p11), 1);
    EXPECT_EQ(orient2dSign(p00, p11, p10), -1);
    EXPECT_EQ(incircleSign(p00, p10, p11, p01), 0);
    const double inside[2] = {0.5, 0.5}, outside[2] = {2, 0.5};
    EXPECT_EQ(incircleSign(p00, p10, p11, inside), 1);
    EXPECT_EQ(incircleSign(p00, p10, p11, outside), -1);
    EXPECT_EQ(incircleSign(p00, p11, p10, inside), -1);  // clockwise reverses the sign
}

// A 5 mm grid turned by 30 degrees at state-plane coordinates: every square's corners are nearly
// cocircular and the in-circle test is decided by the last bits.
TEST(Predicates, RotatedFineGridFarFromTheOriginMatchesExactArithmetic)
{
    const double e0 = 2000000.0, n0 = 5000000.0, step = 0.005, ca = std::cos(0.5235987755982988),
                 sa = std::sin(0.5235987755982988);
    std::vector<std::array<double, 2>> pts;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            pts.push_back({e0 + i * step * ca - j * step * sa, n0 + i * step * sa + j * step * ca});
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(pts.size()) - 1);
    int zeros = 0, tiny = 0;
    for (int t = 0; t < 4000; ++t) {
        // Every other test takes the corners of one grid square (in turn), the rest any four points.
        const int i = pick(rng) % 11, j = pick(rng) % 11;
        const bool square = t % 2 == 0;
        const double* a = pts[square ? i * 12 + j : pick(rng)].data();
        const double* b = pts[square ? (i + 1) * 12 + j : pick(rng)].data();
        const double* c = pts[square ? (i + 1) * 12 + j + 1 : pick(rng)].data();
        const double* d = pts[square ? i * 12 + j + 1 : pick(rng)].data();
        ASSERT_EQ(orient2dSign(a, b, c), exactOrient(a, b, c, 32));
        const int exact = exactInCircle(a, b, c, d, 32);
        ASSERT_EQ(incircleSign(a, b, c, d), exact) << t;
        zeros += exact == 0;
        tiny += exact != 0 && std::fabs(incircle(a, b, c, d)) < 1e-6;
    }
    EXPECT_GT(zeros, 0);
    EXPECT_GT(tiny, 0) << "a fixed threshold of 1e-6 would call these cocircular";
}

// Coordinates of mixed magnitude with fine fractions: differences that need more than one double,
// so the exact evaluation's expansions carry tails.
TEST(Predicates, ExactEvaluationsOfMixedMagnitudesMatchWideIntegers)
{
    std::mt19937_64 rng(11);
    auto value = [&]() {
        const int bits = 20 + static_cast<int>(rng() % 38);  // up to 2^58 units of 2^-40
        const int64_t m = static_cast<int64_t>(rng() >> (64 - bits)) * ((rng() & 1) ? 1 : -1);
        return std::ldexp(static_cast<double>(m), -40);
    };
    for (int t = 0; t < 3000; ++t) {
        double a[2] = {value(), value()}, b[2] = {value(), value()}, c[2] = {value(), value()},
               d[2] = {value(), value()};
        if (t % 3 == 0) {  // d on a: a degenerate circle test
            d[0] = a[0];
            d[1] = a[1];
        }
        ASSERT_EQ(sgn(orient2dExact(a, b, c)), exactOrient(a, b, c, 40)) << t;
        ASSERT_EQ(sgn(incircleExact(a, b, c, d)), exactInCircle(a, b, c, d, 40)) << t;
        ASSERT_EQ(incircleSign(a, b, c, d), exactInCircle(a, b, c, d, 40)) << t;
    }
}

// Integral coordinates in units of a power of two (or of ten), far from the origin: cocircular
// and collinear sets, the same nudged by one unit, and spreads too wide for doubles to hold the
// determinant, which must go to the expansions.
TEST(Predicates, IntegralGridsAtAnyScaleMatchWideIntegers)
{
    struct Case {
        double unit;
        int scale;  // unit * 2^scale is an integer
        int spread;
    };
    const Case cases[] = {{0x1p-200, 200, 6}, {0x1p-3, 3, 6}, {1, 0, 6}, {10, 0, 6}, {0x1p200, -200, 6},
                          {1, 0, 3000}, {0x1p-3, 3, 40000}};
    const int circle[12][2] = {{5, 0}, {4, 3}, {3, 4}, {0, 5}, {-3, 4}, {-4, 3}, {-5, 0}, {-4, -3}, {-3, -4}, {0, -5}, {3, -4}, {4, -3}};
    std::mt19937 rng(5);
    for (const Case& k : cases) {
        std::uniform_int_distribution<int> off(-k.spread, k.spread), pick(0, 11);
        auto at = [&](int x, int y, std::array<double, 2>& p) {
            p = {(1000000 + x) * k.unit, (3000000 + y) * k.unit};
        };
        int zeros = 0, nonzero = 0;
        for (int t = 0; t < 600; ++t) {
            std::array<double, 2> q[4];
            const int cx = off(rng), cy = off(rng), kind = t % 3;
            for (int i = 0; i < 4; ++i) {
                const int* c = circle[pick(rng)];
                if (kind == 2) at(off(rng), off(rng), q[i]);
                else if (i == 3 && kind == 1) at(cx + c[0] + 1, cy + c[1], q[i]);
                else at(cx + c[0], cy + c[1], q[i]);
            }
            const double *a = q[0].data(), *b = q[1].data(), *c = q[2].data(), *d = q[3].data();
            const int inCircle = exactInCircle(a, b, c, d, k.scale);
            ASSERT_EQ(sgn(incircleExact(a, b, c, d)), inCircle) << k.unit << " " << t;
            ASSERT_EQ(incircleSign(a, b, c, d), inCircle) << k.unit << " " << t;
            // Three on a line: a, b and the point beyond b as far again.
            const std::array<double, 2> e = {2 * b[0] - a[0], 2 * b[1] - a[1]};
            for (const double* r : {c, e.data()}) {
                const int orient = exactOrient(a, b, r, k.scale);
                ASSERT_EQ(sgn(orient2dExact(a, b, r)), orient) << k.unit << " " << t;
                ASSERT_EQ(orient2dSign(a, b, r), orient) << k.unit << " " << t;
            }
            zeros += inCircle == 0;
            nonzero += inCircle != 0;
        }
        EXPECT_GT(zeros, 0) << k.unit;
        EXPECT_GT(nonzero, 0) << k.unit;
    }
}

}  // namespace
