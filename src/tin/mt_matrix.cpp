/*
 * Arithmetic for small vectors and for 3x3 and 4x4 matrices in double precision. Matrices are
 * built from rows and multiply column vectors, so each result component is the dot product of a
 * row with the vector. The 3x3 inverse is built from cross products of rows, the 4x4 inverse by
 * elimination with row exchanges. Both return the determinant, with 0 for a matrix that can't be
 * inverted, and callers have to test it before using the output.
 */
#include "tin/mt_matrix.h"

#include <cmath>
#include <utility>

MxVector3 operator-(const MxVector3& a, const MxVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MxVector3 operator+(const MxVector3& a, const MxVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MxVector3 operator-(const MxVector3& a) { return {-a.x, -a.y, -a.z}; }
MxVector3 operator*(const MxVector3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
MxVector3 operator/(const MxVector3& a, double s) { return {a.x / s, a.y / s, a.z / s}; }
double operator*(const MxVector3& a, const MxVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The cross product. In C++ ^ binds more loosely than *, + and ==, so it needs parentheses: a ^ b
// * c means a ^ (b * c).
MxVector3 operator^(const MxVector3& a, const MxVector3& b)
{
    return {a.y * b.z - b.y * a.z, a.z * b.x - a.x * b.z, b.y * a.x - a.y * b.x};
}

double length(const MxVector3& a) { return std::sqrt(a * a); }

// Returns the length before scaling. A zero vector is left as it is and gives 0, which avoids a
// division by 0; for 0 and 1 the square equals the length, so no root is needed.
double unitize(MxVector3& a)
{
    double s = a * a;
    if (s == 1.0 || s == 0.0) return s;
    s = std::sqrt(s);
    a = a / s;
    return s;
}

// ---- MxMatrix3 ----

const MxMatrix3 MxMatrix3::kZero;
const MxMatrix3 MxMatrix3::kIdentity({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
const MxMatrix3 MxMatrix3::kOnes({1, 1, 1}, {1, 1, 1}, {1, 1, 1});

MxMatrix3::MxMatrix3(const MxVector3& r0, const MxVector3& r1, const MxVector3& r2)
    : m{r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z}
{
}

MxVector3 MxMatrix3::operator*(const MxVector3& v) const { return {Row(0) * v, Row(1) * v, Row(2) * v}; }

MxMatrix3 MxMatrix3::Transpose() const { return {Column(0), Column(1), Column(2)}; }

// The rows are cofactors, not yet transposed; invert relies on this for the determinant and does
// the transposing itself.
MxMatrix3 MxMatrix3::Adjoint() const { return {Row(1) ^ Row(2), Row(2) ^ Row(0), Row(0) ^ Row(1)}; }

MxMatrix3 MxMatrix3::operator/(double s) const { return {Row(0) / s, Row(1) / s, Row(2) / s}; }

double invert(const MxMatrix3& m, MxMatrix3& out)
{
    MxMatrix3 a = m.Adjoint();
    // Expansion along the first row. For a diagonal of 2, 4, 5 the cofactors are 20, 10, 8, the
    // determinant is 2 * 20 = 40 and the inverse diagonal is 0.5, 0.25, 0.2. With determinant 0,
    // out is left untouched.
    double det = a.Row(0) * m.Row(0);
    if (det == 0.0) return 0.0;
    out = a.Transpose() / det;
    return det;
}

// ---- Vector4 ----

void Vector4::Copy(const Vector4& src)
{
    for (int i = 0; i < 4; ++i) v[i] = src.v[i];
}

double Vector4::Dot(const Vector4& b) const { return v[3] * b.v[3] + v[2] * b.v[2] + v[1] * b.v[1] + v[0] * b.v[0]; }

// Uses the first three components and sets the fourth to 0. The locals are complete before out is
// written, so out may be a or b.
void Vector4::Cross(Vector4* out, const Vector4& a, const Vector4& b)
{
    const double x = a.v[1] * b.v[2] - a.v[2] * b.v[1];
    const double y = a.v[2] * b.v[0] - a.v[0] * b.v[2];
    const double z = a.v[0] * b.v[1] - a.v[1] * b.v[0];
    out->v[0] = x, out->v[1] = y, out->v[2] = z, out->v[3] = 0.0;
}

double Vector4::LengthSquared() const { return Dot(*this); }

void Vector4::Divide(double s)
{
    for (double& c : v) c /= s;
}

// All four components count towards the length, the last one included. The result is the former
// length, or 0 for a zero vector, which stays unchanged.
double Vector4::Normalize()
{
    double s = LengthSquared();
    if (s == 1.0) return 1.0;
    if (s == 0.0) return 0.0;
    s = std::sqrt(s);
    Divide(s);
    return s;
}

Vector4 Vector4::operator-() const { return {{-v[0], -v[1], -v[2], -v[3]}}; }

// A vector orthogonal to a, b and c, expanded along a from the 2x2 minors of b and c. Unit vectors
// along axes 0, 1 and 2 give (0, 0, 0, 1); exchanging two arguments flips the sign.
Vector4 cross(const Vector4& a, const Vector4& b, const Vector4& c)
{
    const double* p = b.v;
    const double* q = c.v;
    const double m01 = p[0] * q[1] - p[1] * q[0], m02 = p[0] * q[2] - p[2] * q[0], m03 = p[0] * q[3] - p[3] * q[0];
    const double m12 = p[1] * q[2] - p[2] * q[1], m13 = p[1] * q[3] - p[3] * q[1], m23 = p[2] * q[3] - p[3] * q[2];
    const double* s = a.v;
    return {{s[2] * m13 - s[1] * m23 - s[3] * m12, s[0] * m23 - s[2] * m03 + s[3] * m02,
             s[1] * m03 - s[0] * m13 - s[3] * m01, s[0] * m12 - s[1] * m02 + s[2] * m01}};
}

// ---- Matrix4 ----

const Matrix4 Matrix4::kZero;
const Matrix4 Matrix4::kIdentity = Matrix4::Translation(0, 0, 0);
const Matrix4 Matrix4::kOnes({{1, 1, 1, 1}}, {{1, 1, 1, 1}}, {{1, 1, 1, 1}}, {{1, 1, 1, 1}});

Matrix4::Matrix4() : m{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} {}

Matrix4::Matrix4(const Vector4& r0, const Vector4& r1, const Vector4& r2, const Vector4& r3)
{
    const Vector4* rows[4] = {&r0, &r1, &r2, &r3};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[4 * i + j] = rows[i]->v[j];
}

void Matrix4::Copy(const Matrix4& src) { *this = src; }

// The result is gathered in r first, so out may point to in.
void Matrix4::Apply(Vector4* out, const Vector4& in) const
{
    Vector4 r;
    for (int i = 0; i < 4; ++i) r.v[i] = Row(i).Dot(in);
    *out = r;
}

Vector4 Matrix4::Row(int i) const { return {{m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]}}; }

Vector4 Matrix4::Column(int j) const { return {{m[j], m[4 + j], m[8 + j], m[12 + j]}}; }

// The offsets sit in the last column, so they move a vector with fourth component 1 and leave one
// with 0 unchanged.
Matrix4 Matrix4::Translation(double x, double y, double z)
{
    return Matrix4({{1, 0, 0, x}}, {{0, 1, 0, y}}, {{0, 0, 1, z}}, {{0, 0, 0, 1}});
}

Matrix4 Matrix4::operator*(const Matrix4& b) const
{
    Matrix4 c;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) c.m[4 * i + j] = Row(i).Dot(b.Column(j));
    return c;
}

// Row operations that reduce the copy a to the identity are repeated on inverse, which starts as
// the identity. Because of the copy, inverse may be this matrix itself.
double Matrix4::Invert(Matrix4& inverse) const
{
    Matrix4 a(*this);
    inverse = kIdentity;
    double det = 1.0;
    for (int i = 0; i < 4; ++i) {
        int p = i;
        double best = -1.0;
        for (int r = i; r < 4; ++r)
            if (std::fabs(a.At(r, i)) > best) best = std::fabs(a.At(r, i)), p = r;
        // No usable pivot is left in the column. inverse is then only partly reduced and must not
        // be used.
        if (best <= 0.0) return 0.0;
        if (p != i) {
            // Columns left of i are not read again, so a needs exchanging only from i on, while
            // inverse needs all four. Each exchange flips the sign of the determinant.
            for (int k = i; k < 4; ++k) std::swap(a.At(i, k), a.At(p, k));
            for (int k = 0; k < 4; ++k) std::swap(inverse.At(i, k), inverse.At(p, k));
            det = -det;
        }
        const double pivot = a.At(i, i);
        det *= pivot;
        for (int k = i + 1; k < 4; ++k) a.At(i, k) /= pivot;
        for (int k = 0; k < 4; ++k) inverse.At(i, k) /= pivot;
        for (int j = i + 1; j < 4; ++j) {
            const double f = a.At(j, i);
            for (int k = i + 1; k < 4; ++k) a.At(j, k) -= f * a.At(i, k);
            for (int k = 0; k < 4; ++k) inverse.At(j, k) -= f * inverse.At(i, k);
        }
    }
    // Clears the entries above the diagonal, last column first. Row i is then zero right of its
    // diagonal, so the factors still to be read from a don't change and only inverse is updated.
    for (int i = 3; i >= 1; --i)
        for (int j = 0; j < i; ++j) {
            const double f = a.At(j, i);
            for (int k = 0; k < 4; ++k) inverse.At(j, k) -= f * inverse.At(i, k);
        }
    return det;
}

// Row i of the result is orthogonal to the other three rows of m. Negating r0 in two rows gives
// all four the same sign: row i times row i of m is minus the determinant, -1 for the identity.
Matrix4 adjoint(const Matrix4& m)
{
    const Vector4 r0 = m.Row(0), r1 = m.Row(1), r2 = m.Row(2), r3 = m.Row(3);
    return {cross(r1, r2, r3), cross(-r0, r2, r3), cross(r0, r1, r3), cross(-r0, r1, r2)};
}
