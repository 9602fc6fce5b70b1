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

// Positive when a, b, c run counter-clockwise, negative clockwise, zero when collinear.
double orient2d(const double a[2], const double b[2], const double c[2]);

// Positive when d lies inside the circle through a, b, c (given counter-clockwise), negative
// outside, zero on it. For a clockwise a, b, c the sign is reversed.
double incircle(const double a[2], const double b[2], const double c[2], const double d[2]);

// The signs as -1, 0 or +1.
int orient2dSign(const double a[2], const double b[2], const double c[2]);
int incircleSign(const double a[2], const double b[2], const double c[2], const double d[2]);

// The exact evaluations alone (no filter); for tests and for callers that know the filter fails.
double orient2dExact(const double a[2], const double b[2], const double c[2]);
double incircleExact(const double a[2], const double b[2], const double c[2], const double d[2]);
