/*
 * Exercises tolerance comparisons, point and vector arithmetic, angles, orientation, spherical
 * coordinates, and 3x3 and 4x4 matrices. Static assertions settle the type rules at compile time;
 * tables hold cases worked out by hand, and random inputs are checked against formulas written out
 * in this code, such as the permutation sum for determinants and Rodrigues' formula for rotations.
 * Vector equality is tolerant, so tests that need exact results compare coordinates or use
 * SameExactly instead. Matrices hold their translation in the last column and their projective
 * part in the last row, and the tests expect a point multiplied from either side to give the same
 * result.
 */
#include "glview/vectors.h"

#include "glview_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <type_traits>

using namespace QLNGL;
using glview_test::Random;
using glview_test::SameExactly;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Point and vector arithmetic keeps the two apart.
static_assert(std::is_same_v<decltype(Point2D() - Point2D()), Vector2D>);
// A point moved by a vector remains a point, so a result of the wrong kind fails to compile
// instead of slipping through a test.
static_assert(std::is_same_v<decltype(Point2D() + Vector2D()), Point2D>);
static_assert(std::is_same_v<decltype(Point2D() - Vector2D()), Point2D>);
static_assert(std::is_same_v<decltype(Vector2D() + Vector2D()), Vector2D>);
static_assert(std::is_same_v<decltype(Point3D() - Point3D()), Vector3D>);
static_assert(std::is_same_v<decltype(Point3D() + Vector3D()), Point3D>);
static_assert(std::is_same_v<decltype(Vector3D() + Vector3D()), Vector3D>);
// The compound form must return the point itself by reference, not a copy. The expression is only
// examined for its type and never run.
static_assert(std::is_same_v<decltype(std::declval<Point3D&>() += Vector3D()), Point3D&>);
// Value types: nothing virtual, copied by value.
static_assert(!std::is_polymorphic_v<Vector3D> && !std::is_polymorphic_v<Matrix4x4>);
// Trivial copying means that copying the bytes is a full copy, with no constructor or owned memory
// involved.
static_assert(std::is_trivially_copyable_v<Point3D> && std::is_trivially_copyable_v<Matrix3x3>);
// Rules out extra members and padding: a 4x4 matrix is exactly its 16 doubles.
static_assert(sizeof(Point3D) == sizeof(Vector3D) && sizeof(Matrix4x4) == 16 * sizeof(double));

// The message thrown by f, or "" when it throws nothing.
template <class F>
std::string thrownText(F f)
{
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "";
}

// Determinant by the sum over permutations, independent of the cofactor expansion.
template <int N, class M>
double leibnizDeterminant(const M& m)
{
    int perm[N];
    // Has to start in ascending order, because next_permutation reports the end after the last
    // arrangement in sorted order; another start would skip products. N = 3 gives 6 products and N
    // = 4 gives 24.
    std::iota(perm, perm + N, 0);
    double sum = 0;
    do {
        // An odd number of pairs out of order makes the product count negatively. For the
        // arrangement 1, 0, 2 there is one such pair, so m01 * m10 * m22 is subtracted.
        int inversions = 0;
        for (int i = 0; i < N; ++i)
            for (int j = i + 1; j < N; ++j) inversions += perm[i] > perm[j];
        double product = inversions % 2 ? -1 : 1;
        for (int i = 0; i < N; ++i) product *= m.m[i][perm[i]];
        sum += product;
    } while (std::next_permutation(perm, perm + N));
    return sum;
}

// Gives the largest single difference from the identity, so one limit covers the whole matrix and
// errors of opposite sign cannot cancel.
template <int N, class M>
double maxDeviationFromIdentity(const M& m)
{
    double worst = 0;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) worst = std::max(worst, std::fabs(m.m[i][j] - (i == j ? 1.0 : 0.0)));
    return worst;
}

// Uses non-fatal checks, so a failure reports the other coordinates too.
void expectNear(const Point3D& got, const Point3D& want, double tol)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST(GlviewTolerance, ComparisonsAtTheirBoundaries)
{
    // The rows step just inside and just outside the tolerance, at 0.9 and 1.1 times its value.
    // The last row shows that it is absolute and does not grow with the operands: 1e9 and 1e9 + 1
    // are different.
    const double t = GeomTolerance;
    struct Case {
        double a, b;
        bool less, greater, equal;
    } cases[] = {
        {0, 0, false, false, true},     {0, 0.9 * t, false, false, true}, {0, 1.1 * t, true, false, false},
        {1.1 * t, 0, false, true, false}, {-5, -5 + 5e-7, false, false, true}, {1e9, 1e9 + 1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
        EXPECT_EQ(LessTol(c.a, c.b), c.less);
        EXPECT_EQ(GreaterTol(c.a, c.b), c.greater);
        EXPECT_EQ(EqualTol(c.a, c.b), c.equal);
    }
    // The limit itself still counts as zero, on both sides: t and -t have sign 0 and -t is not
    // negative.
    struct Sign {
        double x;
        bool zero, negative;
        int sign;
    } signs[] = {{0, true, false, 0},          {t, true, false, 0},     {-t, true, false, 0},
                 {1.1 * t, false, false, 1},   {-1.1 * t, false, true, -1}, {-1e300, false, true, -1}};
    for (const Sign& s : signs) {
        SCOPED_TRACE(s.x);
        EXPECT_EQ(IsZeroTol(s.x), s.zero);
        EXPECT_EQ(IsNegativeTol(s.x), s.negative);
        EXPECT_EQ(SignTol(s.x), s.sign);
    }
}

TEST(GlviewVectors, NormalizeDivideAndCompare)
{
    // A zero vector has no direction, so it becomes the unit x vector and no NaN arises. AngleTo
    // shows the same choice for zero vectors.
    EXPECT_TRUE(SameExactly(Vector3D(0, 0, 0).Normalized().AsPoint(), Point3D(1, 0, 0)));
    EXPECT_EQ(Vector2D(0, 0).Normalized().x, 1.0);
    EXPECT_EQ(Vector2D(0, 0).Normalized().y, 0.0);
    // Tiny but not zero: divided by its length, not replaced by the unit x vector.
    const Vector3D tiny = Vector3D(0, 1e-100, 0).Normalized();
    // The squared length, 1e-200, is still within the range of a double, so the division works.
    // Comparing the length with the tolerance would have treated this vector as zero.
    EXPECT_EQ(tiny.x, 0.0);
    EXPECT_DOUBLE_EQ(tiny.y, 1.0);
    const Vector2D tiny2 = Vector2D(0, -1e-100).Normalized();
    EXPECT_DOUBLE_EQ(tiny2.y, -1.0);
    EXPECT_DOUBLE_EQ(Vector3D(3, 4, 12).Normalized().Length(), 1.0);

    // Division by exactly 0 (either sign) leaves the vector as it was.
    for (double zero : {0.0, -0.0}) {
        // Negative zero compares equal to zero, so one comparison covers both signs.
        const Vector3D v = Vector3D(1, -2, 3) / zero;
        EXPECT_TRUE(v.x == 1 && v.y == -2 && v.z == 3);
        const Vector2D w = Vector2D(4, 5) / zero;
        EXPECT_TRUE(w.x == 4 && w.y == 5);
    }
    // Only an exact zero is exempt. A divisor of 1e-300, far below the tolerance, is still used.
    EXPECT_DOUBLE_EQ((Vector3D(1, -2, 3) / 1e-300).x, 1e300);

    // Vectors are equal when their components differ by no more than the tolerance; a single
    // component off by 2e-6, in either direction, is enough to make them unequal.
    EXPECT_TRUE(Vector3D(1, 0, 0) == Vector3D(1, 1e-7, 0));
    EXPECT_FALSE(Vector3D(1, 0, 0) == Vector3D(1, 2e-6, 0));
    EXPECT_FALSE(Vector3D(1, 0, 0) == Vector3D(1, 0, -2e-6));
    EXPECT_TRUE(Vector2D(1, 0) == Vector2D(1 + 9e-7, -9e-7));
    EXPECT_FALSE(Vector2D(1, 0) == Vector2D(1, 2e-6));
}

TEST(GlviewVectors, ArithmeticDotCrossAndLengths)
{
    Point3D p(1, 2, 3);
    // Both operators change p in place: (1, 2, 3) becomes (2, 3, 4) and then (2, 3, 0). The values
    // are small integers, so the comparison can be exact.
    p += Vector3D(1, 1, 1);
    p -= Vector3D(0, 0, 4);
    EXPECT_TRUE(SameExactly(p, Point3D(2, 3, 0)));
    // The two-point constructor runs from the first point to the second: (4, 5, 1) - (1, 1, 1) =
    // (3, 4, 0), of length 5.
    const Vector3D from = Vector3D(Point3D(1, 1, 1), Point3D(4, 5, 1));
    EXPECT_TRUE(SameExactly(from.AsPoint(), Point3D(3, 4, 0)));
    EXPECT_DOUBLE_EQ(Point3D(1, 1, 1).Distance(Point3D(4, 5, 13)), 13);
    EXPECT_DOUBLE_EQ(from.Length(), 5);
    EXPECT_DOUBLE_EQ(from.LengthSquared(), 25);
    // Right-handed cross product.
    EXPECT_TRUE(Vector3D::UnitX.Cross(Vector3D::UnitY) == Vector3D::UnitZ);
    EXPECT_TRUE(Vector3D::UnitY.Cross(Vector3D::UnitX) == -Vector3D::UnitZ);
    // -4 + 10 + 1.5 = 7.5, where a wrong sign or a swapped component would show.
    EXPECT_DOUBLE_EQ(Vector3D(1, 2, 3).Dot(Vector3D(-4, 5, 0.5)), 7.5);
    // The factor is the dot product over the squared length of the target, 6 / 4 = 1.5, and 1.5 *
    // (0, 2, 0) = (0, 3, 0). The length of the target cancels out.
    EXPECT_TRUE(Vector3D(2, 3, 4).ProjectOnto(Vector3D(0, 2, 0)) == Vector3D(0, 3, 0));

    Point2D q(1, 2);
    q += Vector2D(2, 2);
    q -= Vector2D(1, 0);
    EXPECT_TRUE(q.x == 2 && q.y == 4);
    EXPECT_DOUBLE_EQ(Point2D(0, 0).Distance(Point2D(-3, 4)), 5);
    // In plan the cross product is a single number, positive for a counter-clockwise turn from the
    // first vector to the second.
    EXPECT_DOUBLE_EQ(Vector2D(1, 0).Cross(Vector2D(0, 1)), 1);
    EXPECT_DOUBLE_EQ(Vector2D(2, 3).Dot(Vector2D(4, -1)), 5);
    EXPECT_TRUE(Vector2D(Point2D(1, 1), Point2D(0, 3)) == Vector2D(-1, 2));
    EXPECT_TRUE((Vector2D(1, 2) * 3 + -Vector2D(1, 1)) == Vector2D(2, 5));
}

TEST(GlviewVectors, AnglesBetweenVectors)
{
    // Angles have no sign and run from 0 to pi. The vector tilted by 1e-7 must give 0 to within
    // 1e-12, although its true angle is about 1e-7, so vectors equal after normalizing need their
    // own branch.
    struct Case {
        Vector3D a, b;
        double angle;
    } cases[] = {
        {{1, 0, 0}, {-2, 0, 0}, kPi},          {{1, 0, 0}, {0, 5, 0}, kPi / 2},
        {{1, 0, 0}, {3, 0, 0}, 0},             {{1, 0, 0}, {1, 1e-7, 0}, 0},  // equal once normalized
        {{0, 0, 0}, {1, 0, 0}, 0},             {{0, 0, 0}, {-1, 0, 0}, kPi},  // zero vector as unit x
        {{1, 1, 0}, {0, 0, 7}, kPi / 2},       {{1, 0, 0}, {1, 1, 0}, kPi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " to " + testing::PrintToString(c.b));
        EXPECT_NEAR(c.a.AngleTo(c.b), c.angle, 1e-12);
    }
    // The plan version follows the same rules. A zero vector in second place also stands for unit
    // x, so (1, 1) against it gives pi / 4, and a clockwise or counter-clockwise turn gives the
    // same positive angle.
    struct Case2 {
        Vector2D a, b;
        double angle;
    } cases2[] = {
        {{1, 0}, {-2, 0}, kPi}, {{1, 0}, {0, 5}, kPi / 2}, {{0, 0}, {1, 0}, 0},  {{0, 0}, {-1, 0}, kPi},
        {{1, 1}, {0, 0}, kPi / 4}, {{1, 0}, {1, 1e-7}, 0}, {{0, 1}, {0, -1e-3}, kPi}, {{-1, 0}, {0, -4}, kPi / 2},
    };
    for (const Case2& c : cases2) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " to " + testing::PrintToString(c.b));
        EXPECT_NEAR(c.a.AngleTo(c.b), c.angle, 1e-12);
    }
    // Nearly opposite within the tolerance counts as opposite, exactly pi.
    EXPECT_EQ(Vector3D(1, 0, 0).AngleTo(Vector3D(-1, 1e-7, 0)), kPi);
}

TEST(GlviewVectors, OrientationIsExactCollinearityTolerant)
{
    // The three points lie on the diagonal with coordinates that doubles hold exactly, so the
    // expected 0 does not depend on rounding.
    const Point2D a(0, 0), b(1, 1), c(3, 3);
    EXPECT_EQ(Orientation2D(a, b, c), 0);
    // Moving c by the smallest possible step, about 4.4e-16 at 3, must already change the answer.
    // The plan test therefore works without the tolerance used by the 3-D tests below.
    EXPECT_EQ(Orientation2D(a, b, Point2D(3, std::nextafter(3.0, 4.0))), 1);  // one ulp off
    EXPECT_EQ(Orientation2D(a, b, Point2D(3, std::nextafter(3.0, 2.0))), -1);
    EXPECT_EQ(Orientation2D(a, c, b), 0);
    // A left turn, that is counter-clockwise order, is positive.
    EXPECT_EQ(Orientation2D(Point2D(0, 0), Point2D(1, 0), Point2D(0, 1)), 1);

    // The sign along z comes from the normal of the triangle a, b, c. The last row has its normal
    // along y, so it gives 0 although the points are not collinear: 0 alone does not prove that
    // they lie on a line.
    struct Case {
        Point3D a, b, c;
        bool collinear;
        int alongZ;
    } cases[] = {
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, true, 0},
        {{0, 0, 0}, {1, 0, 0}, {2, 5e-7, 0}, true, 0},  // cross 5e-7: within
        {{0, 0, 0}, {1, 0, 0}, {2, 3e-6, 0}, false, 1},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, 1},
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, false, -1},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, false, 0},  // normal along y: none along z
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.c));
        EXPECT_EQ(AreCollinear(k.a, k.b, k.c), k.collinear);
        EXPECT_EQ(OrientationAlong(k.a, k.b, k.c, Vector3D::UnitZ), k.alongZ);
    }
    // The first three points span a right angle with legs of length 1, so the triple product
    // equals the height of the fourth point. 9e-7 is therefore just within the tolerance and 1 far
    // beyond it.
    EXPECT_TRUE(AreCoplanar({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 7, 0}));
    EXPECT_TRUE(AreCoplanar({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 7, 9e-7}));
    EXPECT_FALSE(AreCoplanar({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 7, 1}));
}

TEST(GlviewSpherical, PolesOriginAndQuadrants)
{
    // The result packs three numbers into a vector: x is the angle around z, y the angle down from
    // the positive z axis, and z the radius. Angles around z are brought into 0 to 2 pi, so (0,
    // -1, 0) gives 1.5 pi and not -pi / 2. At the poles the angle around z is undefined and is
    // reported as 0.
    struct Case {
        Point3D p;
        double theta, phi, r;
    } cases[] = {
        {{0, -1, 0}, 1.5 * kPi, kPi / 2, 1},
        {{0, 0, 0}, 0, 0, 0},
        {{1e-7, -1e-7, 0}, 0, 0, 0},  // zero within the tolerance
        {{0, 0, 2}, 0, 0, 2},         // north pole
        {{0, 0, -3}, 0, kPi, 3},      // south pole
        {{-1, 0, 0}, kPi, kPi / 2, 1},
        {{1, 1, std::sqrt(2.0)}, kPi / 4, kPi / 4, 2},
        {{1, -1, 0}, 1.75 * kPi, kPi / 2, std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.p));
        const Vector3D s = CartesianToSpherical(c.p);
        EXPECT_NEAR(s.x, c.theta, 1e-12);
        EXPECT_NEAR(s.y, c.phi, 1e-12);
        EXPECT_NEAR(s.z, c.r, 1e-12);
    }
    // The way back takes the same packing: both angles at pi / 2 with radius 2 give (0, 2, 0). At
    // the south pole the first angle, here 1.234, has no influence.
    expectNear(SphericalToCartesian({kPi / 2, kPi / 2, 2}), {0, 2, 0}, 1e-12);
    expectNear(SphericalToCartesian({1.234, kPi, 5}), {0, 0, -5}, 1e-12);
}

// Converts there and back, which catches a wrong quadrant that the range checks alone would let
// through.
TEST(GlviewSpherical, RandomRoundTrips)
{
    Random rnd(11);
    for (int i = 0; i < 10000; ++i) {
        const Point3D p = rnd.Point3(1000);
        const Vector3D s = CartesianToSpherical(p);
        // An angle slightly below 0 is accepted within the tolerance, while the upper limit is
        // strict: a full turn must not be reported.
        ASSERT_GE(s.x, -GeomTolerance);
        ASSERT_LT(s.x, 2 * kPi);
        ASSERT_GE(s.y, 0);
        ASSERT_LE(s.y, kPi);
        const Point3D back = SphericalToCartesian(s);
        ASSERT_LT(back.Distance(p), 1e-9) << testing::PrintToString(p);
    }
}

TEST(GlviewMatrix3x3, RotationsTranslationsAndProjectiveDivide)
{
    // A positive angle turns counter-clockwise. The cosine of the double nearest pi / 2 is not
    // exactly 0, hence the small allowance.
    const Point2D turned = Matrix3x3::Rotation(kPi / 2) * Point2D(1, 0);
    EXPECT_NEAR(turned.x, 0, 1e-15);
    EXPECT_NEAR(turned.y, 1, 1e-15);
    // The named function and the constructor must build the same rotation. Relative to the centre,
    // (2, 1) is (1, 0), which turns to (0, 1) and lands on (1, 2).
    for (const Matrix3x3& m : {Matrix3x3::RotationAbout(kPi / 2, Point2D(1, 1)), Matrix3x3(kPi / 2, Point2D(1, 1))}) {
        const Point2D q = m * Point2D(2, 1);
        EXPECT_NEAR(q.x, 1, 1e-15);
        EXPECT_NEAR(q.y, 2, 1e-15);
        // The centre of a rotation has to stay where it is, which fails if the two translations
        // around the rotation are in the wrong order.
        const Point2D centre = m * Point2D(1, 1);
        EXPECT_NEAR(centre.x, 1, 1e-15);
        EXPECT_NEAR(centre.y, 1, 1e-15);
    }
    const Matrix3x3 t = Matrix3x3::Translation(Vector2D(5, -2));
    const Point2D moved = t * Point2D(1, 1);
    EXPECT_TRUE(moved.x == 6 && moved.y == -1);
    const Vector2D unmoved = t * Vector2D(1, 1);  // vectors ignore the translation
    EXPECT_TRUE(unmoved.x == 1 && unmoved.y == 1);
    // Copies the shared identity, so the change in the next line must not reach it. The checks of
    // the shared instance further down would show it if it did.
    Matrix3x3 halve = Matrix3x3::Identity();
    halve.At(2, 2) = 2;
    // The last row yields 2 for the third coordinate, and the result is divided by it: (4, 6)
    // becomes (2, 3).
    const Point2D halved = halve * Point2D(4, 6);
    EXPECT_TRUE(halved.x == 2 && halved.y == 3);
    // The shared identity is one instance and stays the identity.
    EXPECT_EQ(&Matrix3x3::Identity(), &Matrix3x3::Identity());
    EXPECT_EQ(maxDeviationFromIdentity<3>(Matrix3x3::Identity()), 0);
    EXPECT_EQ(maxDeviationFromIdentity<4>(Matrix4x4::Identity()), 0);
    // A matrix made without arguments is filled with zeros; it is not the identity.
    const Matrix3x3 zero;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(zero.m[i][j], 0);
}

TEST(GlviewMatrices, IndexChecksThrowTheirMessages)
{
    const char* row = "Error: invalid row index!";
    const char* column = "Error: invalid column index!";
    Matrix4x4 m4 = Matrix4x4::Identity();
    // The const references name the same matrices, so that both the writing and the reading form
    // of At are called.
    const Matrix4x4& c4 = m4;
    Matrix3x3 m3 = Matrix3x3::Identity();
    const Matrix3x3& c3 = m3;
    // An index of 3 is valid in the 4x4 matrix and invalid in the 3x3 one, which is why the two
    // texts differ for some rows. The row is checked first: 4, 9 has both indices out of range and
    // reports the row.
    struct Case {
        int row, column;
        const char *m4Text, *m3Text;
    } cases[] = {
        {4, 0, row, row},   {4, 9, row, row},   {0, 4, column, column}, {-1, 0, row, row},
        {0, -1, column, column}, {3, 3, "", row},   {2, 3, "", column},     {3, 2, "", row},
        {0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(thrownText([&] { m4.At(c.row, c.column) = 1; }), c.m4Text);
        EXPECT_EQ(thrownText([&] { (void)c4.At(c.row, c.column); }), c.m4Text);
        // Cofactor has to make the same checks as At, in the same order and with the same texts.
        EXPECT_EQ(thrownText([&] { (void)c4.Cofactor(c.row, c.column); }), c.m4Text);
        EXPECT_EQ(thrownText([&] { m3.At(c.row, c.column) = 1; }), c.m3Text);
        EXPECT_EQ(thrownText([&] { (void)c3.At(c.row, c.column); }), c.m3Text);
        EXPECT_EQ(thrownText([&] { (void)c3.Cofactor(c.row, c.column); }), c.m3Text);
    }
    // The thrown object is the text itself.
    try {
        (void)c4.At(7, 0);
        // Reached only when At returns normally. The handler then requires a C string, as an
        // exception of another type would not match it.
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, row);
    }
}

TEST(GlviewMatrices, InverseOfSingularAndNearSingular)
{
    // Exactly singular: every entry is a cofactor over 0, so none is finite.
    Matrix3x3 s3;
    // The second row is twice the first. With small integers the products are exact, so the
    // determinant is exactly 0 and not merely close to it.
    const double rows3[3][3] = {{1, 2, 3}, {2, 4, 6}, {1, 0, 1}};
    std::memcpy(s3.m, rows3, sizeof rows3);
    EXPECT_EQ(s3.Determinant(), 0);
    Matrix4x4 s4 = Matrix4x4::Identity();
    // A zero on the diagonal of an otherwise identity matrix makes the determinant 0.
    s4.m[2][2] = 0;
    EXPECT_EQ(s4.Determinant(), 0);
    // Inverse does not throw for a singular matrix and gives no other sign than its entries, so a
    // caller who needs to know must look at the determinant or at the result.
    const Matrix3x3 i3 = s3.Inverse();
    const Matrix4x4 i4 = s4.Inverse();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_FALSE(std::isfinite(i3.m[i][j])) << i << "," << j;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_FALSE(std::isfinite(i4.m[i][j])) << i << "," << j;

    // Nearly singular: [[1, 1], [1, 1 + e]] has determinant e and inverse [[1 + e, -1], [-1, 1]] / e
    // exactly, with e the double that 1 + 1e-10 rounds to minus 1.
    const double onePlus = 1 + 1e-10, e = onePlus - 1;
    Matrix3x3 n3 = Matrix3x3::Identity();
    n3.m[0][1] = n3.m[1][0] = 1;
    n3.m[1][1] = onePlus;
    Matrix4x4 n4 = Matrix4x4::Identity();
    n4.m[0][1] = n4.m[1][0] = 1;
    n4.m[1][1] = onePlus;
    n4.m[3][0] = 7;  // a projective row that does not change the block
    // The determinant is about 1e-10, so the allowance is scaled by it; a fixed 1e-12 would accept
    // an error of one percent.
    EXPECT_NEAR(n3.Determinant(), e, 1e-12 * e);
    EXPECT_NEAR(n4.Determinant(), e, 1e-12 * e);
    const Matrix3x3 inv3 = n3.Inverse();
    const Matrix4x4 inv4 = n4.Inverse();
    // These entries are around 1e10 in size, so the comparisons below allow a relative error.
    const double want[2][2] = {{onePlus / e, -1 / e}, {-1 / e, 1 / e}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            EXPECT_NEAR(inv3.m[i][j], want[i][j], 1e-9 * std::fabs(want[i][j]));
            EXPECT_NEAR(inv4.m[i][j], want[i][j], 1e-9 * std::fabs(want[i][j]));
        }
    // With a lower row r beside a block A, the inverse has -r times the inverse of A in that row.
    // Here r starts with 7 and is otherwise 0, so the entries are -7 times the first row of the
    // inverted block.
    EXPECT_NEAR(inv4.m[3][0], -7 * want[0][0], 1e-9 * 7 * want[0][0]);
    EXPECT_NEAR(inv4.m[3][1], -7 * want[0][1], 1e-9 * 7 * std::fabs(want[0][1]));
}

// Compares the determinants with the permutation sum, then multiplies each matrix by its inverse
// and expects the identity.
TEST(GlviewMatrices, RandomDeterminantsAndInverses)
{
    Random rnd(3);
    for (int n = 0; n < 2000; ++n) {
        Matrix4x4 m4;
        Matrix3x3 m3;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m4.m[i][j] = rnd.Uniform(-10, 10);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m3.m[i][j] = rnd.Uniform(-10, 10);
        const double d4 = leibnizDeterminant<4>(m4), d3 = leibnizDeterminant<3>(m3);
        // Adding 1 to the size makes the allowance absolute for small determinants and relative
        // for large ones.
        ASSERT_NEAR(m4.Determinant(), d4, 1e-9 * (1 + std::fabs(d4)));
        ASSERT_NEAR(m3.Determinant(), d3, 1e-9 * (1 + std::fabs(d3)));
        // Errors in the inverse grow as the determinant nears 0. This also skips the 3x3 check for
        // the same round, while the determinants have already been compared above.
        if (std::fabs(d4) < 1) continue;  // keep the conditioning sane for the identity check
        ASSERT_LT(maxDeviationFromIdentity<4>(m4 * m4.Inverse()), 1e-9);
        // Multiplies in the other order as well, since matrix products depend on it.
        ASSERT_LT(maxDeviationFromIdentity<4>(m4.Inverse() * m4), 1e-9);
        if (std::fabs(d3) < 1) continue;
        ASSERT_LT(maxDeviationFromIdentity<3>(m3 * m3.Inverse()), 1e-9);
    }
}

TEST(GlviewMatrix4x4, RotationsAboutAxesAndPoints)
{
    // The rotation is right-handed: looking against the axis, x turns towards y.
    expectNear(Matrix4x4::Rotation(Vector3D(0, 0, 1), kPi / 2) * Point3D(1, 0, 0), {0, 1, 0}, 1e-15);
    // A zero axis turns about x.
    expectNear(Matrix4x4::Rotation(Vector3D(0, 0, 0), kPi / 2) * Point3D(0, 1, 0), {0, 0, 1}, 1e-15);
    // The axis' length does not matter.
    expectNear(Matrix4x4::Rotation(Vector3D(0, 0, -9), kPi / 2) * Point3D(1, 0, 0), {0, -1, 0}, 1e-15);
    // Both ways of building the rotation must agree. Seen from the centre (1, 1, 3), the point (2,
    // 1, 5) is (1, 0, 2); it turns to (0, 1, 2) and lands on (1, 2, 5), with its height along the
    // axis unchanged.
    for (const Matrix4x4& m : {Matrix4x4::RotationAbout(kPi / 2, Vector3D::UnitZ, Point3D(1, 1, 3)),
                               Matrix4x4(kPi / 2, Vector3D::UnitZ, Point3D(1, 1, 3))}) {
        expectNear(m * Point3D(2, 1, 5), {1, 2, 5}, 1e-15);
        // Writing the point on the left does not mean a product with the transposed matrix, which
        // would turn the other way; both orders give the same point.
        expectNear(Point3D(2, 1, 5) * m, {1, 2, 5}, 1e-15);
        // Vectors ignore the translation part.
        const Vector3D v = m * Vector3D(1, 0, 0);
        expectNear(v.AsPoint(), {0, 1, 0}, 1e-15);
        expectNear((Vector3D(1, 0, 0) * m).AsPoint(), {0, 1, 0}, 1e-15);
    }
    const Matrix4x4 t = Matrix4x4::Translation(Vector3D(1, 2, 3));
    // Small integers and a matrix with ones on its diagonal bring no rounding, so these
    // comparisons can be exact.
    EXPECT_TRUE(SameExactly(t * Point3D(1, 1, 1), Point3D(2, 3, 4)));
    EXPECT_TRUE(SameExactly((t * Vector3D(1, 1, 1)).AsPoint(), Point3D(1, 1, 1)));
    EXPECT_TRUE(SameExactly(t.Inverse() * Point3D(2, 3, 4), Point3D(1, 1, 1)));
    // The homogeneous divide.
    Matrix4x4 persp = Matrix4x4::Identity();
    // Makes the fourth coordinate equal to z. (4, 8, 2) is then divided by 2 and becomes (2, 4,
    // 1), whichever side the point is on.
    persp.m[3][2] = 1;
    persp.m[3][3] = 0;
    EXPECT_TRUE(SameExactly(persp * Point3D(4, 8, 2), Point3D(2, 4, 1)));
    EXPECT_TRUE(SameExactly(Point3D(4, 8, 2) * persp, Point3D(2, 4, 1)));
}

// Rodrigues' formula on a unit axis k: v cos a + (k x v) sin a + k (k . v)(1 - cos a).
Vector3D rodrigues(const Vector3D& k, double a, const Vector3D& v)
{
    // Written out by component without the library's own dot and cross products, so a mistake in
    // those cannot hide in the expected value. The axis must have length 1.
    const double c = std::cos(a), s = std::sin(a);
    const double kv = k.x * v.x + k.y * v.y + k.z * v.z;
    return {v.x * c + (k.y * v.z - k.z * v.y) * s + k.x * kv * (1 - c),
            v.y * c + (k.z * v.x - k.x * v.z) * s + k.y * kv * (1 - c),
            v.z * c + (k.x * v.y - k.y * v.x) * s + k.z * kv * (1 - c)};
}

TEST(GlviewMatrix4x4, RandomRotationsAreOrthonormalAndRoundTrip)
{
    Random rnd(7);
    for (int n = 0; n < 10000; ++n) {
        const Vector3D axis = rnd.Point3(5).AsVector();
        const double len = axis.Length();
        // Normalized by hand for the expected values, while the rotation receives the axis at its
        // random length and has to normalize it itself.
        const Vector3D k(axis.x / len, axis.y / len, axis.z / len);
        const double a = rnd.Uniform(-2 * kPi, 2 * kPi), b = rnd.Uniform(-kPi, kPi);
        const Matrix4x4 r = Matrix4x4::Rotation(axis, a);

        Matrix4x4 transposed;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) transposed.m[i][j] = r.m[j][i];
        // A rotation times its transpose is the identity. That also holds for a reflection, so the
        // determinant of +1 is needed as well.
        ASSERT_LT(maxDeviationFromIdentity<4>(r * transposed), 1e-12);
        ASSERT_NEAR(leibnizDeterminant<4>(r), 1, 1e-12);

        // Against Rodrigues' formula, and about a point.
        const Vector3D v = rnd.Point3(10).AsVector();
        ASSERT_TRUE((r * v) == rodrigues(k, a, v));
        const Point3D centre = rnd.Point3(100), q = rnd.Point3(100);
        const Point3D turned = Matrix4x4::RotationAbout(a, axis, centre) * q;
        // Turning about a point means turning the offset from it and adding the point back.
        const Point3D want = centre + rodrigues(k, a, q - centre);
        ASSERT_LT(turned.Distance(want), 1e-10);

        // Composition adds the angles about one axis.
        const Matrix4x4 composed = Matrix4x4::Rotation(axis, a) * Matrix4x4::Rotation(axis, b);
        // The sum may exceed a full turn. Comparing matrix entries rather than angles makes that
        // harmless, since sine and cosine repeat.
        const Matrix4x4 summed = Matrix4x4::Rotation(axis, a + b);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) ASSERT_NEAR(composed.m[i][j], summed.m[i][j], 1e-12);

        // Axis and angle read back from the matrix (well conditioned away from 0 and pi).
        const double theta = rnd.Uniform(0.1, kPi - 0.1);
        const Matrix4x4 m = Matrix4x4::Rotation(axis, theta);
        const double trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
        // The three diagonal entries of a rotation add up to 1 + 2 cos(theta), which is solved for
        // theta here.
        ASSERT_NEAR(std::acos((trace - 1) / 2), theta, 1e-9);
        // Subtracting mirrored entries leaves 2 sin(theta) times a component of the axis. With
        // theta kept 0.1 away from 0 and pi, this divisor stays near 0.2 or above.
        const double twoSin = 2 * std::sin(theta);
        const Vector3D back((m.m[2][1] - m.m[1][2]) / twoSin, (m.m[0][2] - m.m[2][0]) / twoSin,
                            (m.m[1][0] - m.m[0][1]) / twoSin);
        // Also checks the direction: the opposite axis with the same angle would turn the other
        // way.
        ASSERT_TRUE(back == k);
    }
}

// Compares the plan rotation with the formula written out for the offset from the centre.
TEST(GlviewMatrix3x3, RandomRotationsAboutCentres)
{
    Random rnd(5);
    for (int n = 0; n < 2000; ++n) {
        // Goes past a full turn in both directions, as 2 pi is about 6.28.
        const double a = rnd.Uniform(-7, 7);
        const Point2D centre = rnd.Point2(50), p = rnd.Point2(50);
        const Point2D q = Matrix3x3(a, centre) * p;
        const double dx = p.x - centre.x, dy = p.y - centre.y;
        ASSERT_NEAR(q.x, centre.x + dx * std::cos(a) - dy * std::sin(a), 1e-10);
        ASSERT_NEAR(q.y, centre.y + dx * std::sin(a) + dy * std::cos(a), 1e-10);
        // A rotation keeps areas and does not mirror, so its determinant is 1 at every angle.
        ASSERT_NEAR(Matrix3x3::Rotation(a).Determinant(), 1, 1e-12);
    }
}

}  // namespace
