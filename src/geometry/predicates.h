// Robust plan predicates: the sign of the orientation and in-circle determinants, exact for
// every input of finite doubles.
//
// Each test first evaluates the determinant in floating point together with a bound of its
// rounding error; only when the value lies within that bound is it evaluated again exactly, in
// expansion arithmetic (sums of non-overlapping doubles). The ordinary case thus costs a few
// multiplications, and a near-degenerate one gives the true sign, so that triangulations far
// from the origin or at millimetre spacing decide swaps and sides as exact arithmetic would.
//
// Inputs: arrays of at least two doubles (x, y). Results: a value whose sign is the
// determinant's sign; it is the determinant itself where the filter decides, and an
// approximation of it (of the right sign) where the exact evaluation was needed. Overflow of
// the exact evaluation (coordinates beyond about 1e76) is not guarded.
#pragma once

#include <cmath>

// The exact evaluations alone (no filter); for tests and for callers that know the filter fails.
double orient2dExact(const double a[2], const double b[2], const double c[2]);
double incircleExact(const double a[2], const double b[2], const double c[2], const double d[2]);

// The filters are inline, so that the ordinary case costs no call. Their bounds assume no fused
// multiply-add, which the targets built (baseline x86-64) do not have.
namespace predicates_detail {
constexpr double kEpsilon = 1.1102230246251565e-16;  // 2^-53
constexpr double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;
}  // namespace predicates_detail

// Positive when a, b, c run counter-clockwise, negative clockwise, zero when collinear.
inline double orient2d(const double a[2], const double b[2], const double c[2])
{
    const double left = (a[0] - c[0]) * (b[1] - c[1]);
    const double right = (a[1] - c[1]) * (b[0] - c[0]);
    const double det = left - right;
    double detSum;
    if (left > 0) {
        if (right <= 0) return det;
        detSum = left + right;
    } else if (left < 0) {
        if (right >= 0) return det;
        detSum = -left - right;
    } else {
        return det;
    }
    const double bound = predicates_detail::kOrientBound * detSum;
    if (det >= bound || -det >= bound) return det;
    return orient2dExact(a, b, c);
}

// Positive when d lies inside the circle through a, b, c (given counter-clockwise), negative
// outside, zero on it. For a clockwise a, b, c the sign is reversed.
inline double incircle(const double a[2], const double b[2], const double c[2], const double d[2])
{
    const double adx = a[0] - d[0], ady = a[1] - d[1];
    const double bdx = b[0] - d[0], bdy = b[1] - d[1];
    const double cdx = c[0] - d[0], cdy = c[1] - d[1];
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                             (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                             (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    const double bound = predicates_detail::kInCircleBound * permanent;
    if (det > bound || -det > bound) return det;
    return incircleExact(a, b, c, d);
}

// The signs as -1, 0 or +1.
int orient2dSign(const double a[2], const double b[2], const double c[2]);
int incircleSign(const double a[2], const double b[2], const double c[2], const double d[2]);
