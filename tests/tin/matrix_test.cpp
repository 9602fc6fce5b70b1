/*
 * Checks the 4 by 4 and 3 by 3 matrix and vector operations on small inputs with known results.
 * Inverses are verified by multiplying back to the identity or to the starting vector, and a
 * determinant of exactly zero is the signal for a singular matrix. Other tests fix conventions
 * that callers depend on: the order in a product, the sign of the adjoint and the treatment of the
 * fourth component.
 */
#include "tin/mt_matrix.h"

#include <gtest/gtest.h>

namespace {

Matrix4 sample()
{
    // Expanding along the last row gives the determinant 2 * 2 + 1 * 6 = 10, the value the
    // inversion test expects.
    return Matrix4({{2, 1, 0, 3}}, {{0, 1, 4, 1}}, {{1, 0, 1, 2}}, {{0, 2, 0, 1}});
}

void expectNear(const Matrix4& a, const Matrix4& b, double tol)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "entry " << i;
}

}  // namespace

TEST(Matrix4Ops, TranslationMovesAPoint)
{
    Vector4 out;
    Matrix4::Translation(1, -2, 3).Apply(&out, {{10, 20, 30, 1}});
    EXPECT_DOUBLE_EQ(out.v[0], 11);
    EXPECT_DOUBLE_EQ(out.v[1], 18);
    EXPECT_DOUBLE_EQ(out.v[2], 33);
    EXPECT_DOUBLE_EQ(out.v[3], 1);
}

TEST(Matrix4Ops, ProductTranslatesFirstThenAppliesTheFrame)
{
    // Frame: a quarter turn about z (x axis -> y).
    Matrix4 frame({{0, 1, 0, 0}}, {{-1, 0, 0, 0}}, {{0, 0, 1, 0}}, {{0, 0, 0, 1}});
    // With frame * t, the point (5, 1) first moves to (0, 1) and then turns to (1, 0). With t *
    // frame, it first turns to (1, -5) and then moves to (-4, -5).
    Matrix4 t = Matrix4::Translation(-5, 0, 0);
    Vector4 a, b;
    (frame * t).Apply(&a, {{5, 1, 0, 1}});
    EXPECT_DOUBLE_EQ(a.v[0], 1);
    EXPECT_DOUBLE_EQ(a.v[1], 0);
    (t * frame).Apply(&b, {{5, 1, 0, 1}});
    EXPECT_DOUBLE_EQ(b.v[0], -4);
    EXPECT_DOUBLE_EQ(b.v[1], -5);
}

TEST(Matrix4Ops, InvertGivesDeterminantAndInverse)
{
    Matrix4 inv;
    EXPECT_EQ(Matrix4::kIdentity.Invert(inv), 1.0);
    expectNear(inv, Matrix4::kIdentity, 0.0);

    Matrix4 m = sample();
    double det = m.Invert(inv);
    EXPECT_NEAR(det, 10.0, 1e-12);
    expectNear(m * inv, Matrix4::kIdentity, 1e-12);

    // The first two rows of sample() exchanged, which flips the sign of the determinant to -10.
    Matrix4 swapped({{0, 1, 4, 1}}, {{2, 1, 0, 3}}, {{1, 0, 1, 2}}, {{0, 2, 0, 1}});
    EXPECT_NEAR(swapped.Invert(inv), -det, 1e-12);
}

TEST(Matrix4Ops, SingularMatrixAnswersExactlyZero)
{
    Matrix4 inv;
    // One matrix has a column of zeros and the next a second row that is twice the first. Both are
    // compared with 0.0 exactly, so callers can test for singularity without a tolerance.
    Matrix4 zeroColumn({{1, 0, 2, 0}}, {{3, 0, 1, 1}}, {{0, 0, 1, 2}}, {{1, 0, 0, 1}});
    EXPECT_EQ(zeroColumn.Invert(inv), 0.0);
    Matrix4 dependentRows({{1, 2, 3, 4}}, {{2, 4, 6, 8}}, {{0, 1, 0, 1}}, {{1, 0, 0, 0}});
    EXPECT_EQ(dependentRows.Invert(inv), 0.0);
    EXPECT_EQ(Matrix4().Invert(inv), 0.0);
}

TEST(Matrix4Ops, TiedPivotTakesTheTopRow)
{
    // |A(0,0)| = |A(2,0)|: no swap, so the determinant keeps the sign of the product of pivots.
    Matrix4 m({{2, 0, 0, 0}}, {{0, 1, 0, 0}}, {{-2, 0, 3, 0}}, {{0, 0, 0, 1}});
    Matrix4 inv;
    // Adding the first row to the third clears its -2 and leaves the pivots 2, 1, 3 and 1, whose
    // product is 6.
    EXPECT_DOUBLE_EQ(m.Invert(inv), 6.0);
    expectNear(m * inv, Matrix4::kIdentity, 1e-15);
}

TEST(Matrix4Ops, AdjointOfIdentityIsNegatedIdentity)
{
    // The textbook adjugate of the identity is the identity, so this function has the opposite
    // sign and callers must allow for it.
    Matrix4 a = adjoint(Matrix4::kIdentity);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(a.At(i, j), i == j ? -1.0 : 0.0);
}

TEST(Vector4Ops, NormalizeAndCross)
{
    Vector4 z{{0, 0, 0, 0}};
    // Normalize returns the length before scaling, and 0 for a zero vector.
    EXPECT_EQ(z.Normalize(), 0.0);
    Vector4 v{{0, 3, 4, 0}};
    EXPECT_DOUBLE_EQ(v.Normalize(), 5.0);
    EXPECT_DOUBLE_EQ(v.v[2], 0.8);
    Vector4 c;
    // The fourth components 7 and 9 must not leak into the cross product, whose own fourth
    // component is 0. Dot below does count all four: 1 + 2 + 3 + 4 = 10.
    Vector4::Cross(&c, {{1, 0, 0, 7}}, {{0, 1, 0, 9}});
    EXPECT_DOUBLE_EQ(c.v[2], 1.0);
    EXPECT_DOUBLE_EQ(c.v[3], 0.0);
    EXPECT_DOUBLE_EQ(Vector4({{1, 2, 3, 4}}).Dot({{1, 1, 1, 1}}), 10.0);
}

TEST(Matrix3Ops, UnitizeInvertAndSingular)
{
    MxVector3 zero;
    EXPECT_EQ(unitize(zero), 0.0);
    MxVector3 v{0, 3, 4};
    EXPECT_DOUBLE_EQ(unitize(v), 5.0);
    EXPECT_DOUBLE_EQ(v.y, 0.6);
    EXPECT_DOUBLE_EQ(v.z, 0.8);

    MxMatrix3 m({2, 0, 0}, {0, 4, 0}, {1, 0, 1});
    MxMatrix3 out;
    EXPECT_DOUBLE_EQ(invert(m, out), 8.0);
    // Applying the inverse and then the matrix must return the starting vector.
    MxVector3 back = m * (out * MxVector3{1, 2, 3});
    EXPECT_NEAR(back.x, 1, 1e-15);
    EXPECT_NEAR(back.y, 2, 1e-15);
    EXPECT_NEAR(back.z, 3, 1e-15);

    MxMatrix3 singular({1, 2, 3}, {2, 4, 6}, {0, 0, 1});
    // Filled with 9 so that a write shows up: for a singular matrix, invert returns 0 and leaves
    // the output as it was.
    MxMatrix3 untouched({9, 9, 9}, {9, 9, 9}, {9, 9, 9});
    EXPECT_EQ(invert(singular, untouched), 0.0);
    EXPECT_EQ(untouched.m[4], 9.0);
}
