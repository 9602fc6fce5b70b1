// Points, vectors, matrices, rotations and spherical coordinates of the view library.
#include "glview/vectors.h"

#include "glview/queries.h"

#include <cmath>

namespace QLNGL {

namespace {

// Supplies the arithmetic beneath the view library: tolerant comparisons, point and vector
// operations, orientation tests, and homogeneous 3x3 and 4x4 matrices. Vector equality rests on
// the tolerant comparisons, and the angle and coplanarity tests build on them in turn. Matrices
// act on column vectors, so in a product the right-hand factor applies first; points take part in
// translation and the division by w, while vectors use only the rotation and scale part. Rotations
// about a point are composed from a translation, a rotation and the inverse translation, which
// comes from the cofactors.
constexpr double kPi = 3.14159265358979323846;

// These are thrown as plain character pointers, so a handler has to catch const char*, not
// std::exception.
const char* const kBadRow = "Error: invalid row index!";
const char* const kBadColumn = "Error: invalid column index!";

// The row is tested first, so an index with both parts out of range reports the row.
void checkIndex(int row, int column, int size)
{
    if (row < 0 || row >= size) throw kBadRow;
    if (column < 0 || column >= size) throw kBadColumn;
}

// The angle between two unit vectors as AngleTo defines it.
template <class V>
double unitAngle(const V& a, const V& b)
{
    // Parallel and opposite vectors are settled before the arc cosine, because rounding can carry
    // their dot product just past 1 or -1, where acos returns NaN.
    if (a == b) return 0;
    if (a == -b) return kPi;
    return std::acos(a.Dot(b));
}

}  // namespace

// ---- tolerant comparisons ----

bool LessTol(double a, double b) { return a < b - GeomTolerance; }
bool GreaterTol(double a, double b) { return a > b + GeomTolerance; }
// This relation does not chain: with tolerance t, 0 equals 0.9t and 0.9t equals 1.8t, yet 0 and
// 1.8t differ.
bool EqualTol(double a, double b) { return !LessTol(a, b) && !GreaterTol(a, b); }
bool IsZeroTol(double x) { return -GeomTolerance <= x && x <= GeomTolerance; }
bool IsNegativeTol(double x) { return x < -GeomTolerance; }

// The whole band from -t to t counts as 0, so a result of 1 or -1 means the value clearly left it.
int SignTol(double x)
{
    if (IsZeroTol(x)) return 0;
    return x < -GeomTolerance ? -1 : 1;
}

// ---- 2-D ----

Vector2D Point2D::AsVector() const { return {x, y}; }

Point2D& Point2D::operator+=(const Vector2D& v)
{
    x += v.x;
    y += v.y;
    return *this;
}

Point2D& Point2D::operator-=(const Vector2D& v)
{
    x -= v.x;
    y -= v.y;
    return *this;
}

double Point2D::Distance(const Point2D& other) const
{
    const double dx = x - other.x, dy = y - other.y;
    return std::sqrt(dx * dx + dy * dy);
}

Vector2D::Vector2D(const Point2D& from, const Point2D& to) : x(to.x - from.x), y(to.y - from.y) {}

Point2D Vector2D::AsPoint() const { return {x, y}; }
double Vector2D::Dot(const Vector2D& o) const { return x * o.x + y * o.y; }
// The z component of the 3-D cross product: positive when o lies counter-clockwise from this
// vector, as (1, 0) with (0, 1) gives 1. Its size is the area of the parallelogram they span.
double Vector2D::Cross(const Vector2D& o) const { return x * o.y - y * o.x; }
double Vector2D::Length() const { return std::sqrt(x * x + y * y); }
double Vector2D::LengthSquared() const { return x * x + y * y; }

// A zero vector becomes UnitX, so callers such as AngleTo and Matrix4x4::Rotation need no case of
// their own for it.
Vector2D Vector2D::Normalized() const
{
    const double length = Length();
    if (length == 0) return UnitX;
    return *this / length;
}

// The angle is unsigned, from 0 to pi, and does not tell which way to turn. A zero vector is
// measured as if it were UnitX.
double Vector2D::AngleTo(const Vector2D& other) const { return unitAngle(Normalized(), other.Normalized()); }

// Projecting both the tip and the origin and subtracting cancels the line's offset, so only its
// direction matters: (3, 4) onto the line y = 2 gives (3, 2) - (0, 2) = (3, 0).
Vector2D Vector2D::ProjectOnto(const Line2D& line) const
{
    return AsPoint().ProjectOnto(line) - Point2D::Origin.ProjectOnto(line);
}

Point2D operator+(const Point2D& p, const Vector2D& v) { return {p.x + v.x, p.y + v.y}; }
Point2D operator-(const Point2D& p, const Vector2D& v) { return {p.x - v.x, p.y - v.y}; }
Vector2D operator-(const Point2D& a, const Point2D& b) { return {a.x - b.x, a.y - b.y}; }
Vector2D operator+(const Vector2D& a, const Vector2D& b) { return {a.x + b.x, a.y + b.y}; }
Vector2D operator*(const Vector2D& v, double s) { return {v.x * s, v.y * s}; }

// Division by exactly zero returns v unchanged instead of infinities; a tiny divisor still
// divides.
Vector2D operator/(const Vector2D& v, double s)
{
    if (s == 0) return v;
    return {v.x / s, v.y / s};
}

Vector2D operator-(const Vector2D& v) { return {-v.x, -v.y}; }
bool operator==(const Vector2D& a, const Vector2D& b) { return EqualTol(a.x, b.x) && EqualTol(a.y, b.y); }

// The sign is exact, without the tolerance that OrientationAlong applies. Counter-clockwise points
// give 1: (0, 0), (1, 0), (0, 1) has a cross product of 1.
int Orientation2D(const Point2D& a, const Point2D& b, const Point2D& c)
{
    const double cross = (b - a).Cross(c - a);
    if (cross > 0) return 1;
    if (cross < 0) return -1;
    return 0;
}

// ---- 3-D ----

Vector3D Point3D::AsVector() const { return {x, y, z}; }

Point3D& Point3D::operator+=(const Vector3D& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

Point3D& Point3D::operator-=(const Vector3D& v)
{
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

double Point3D::Distance(const Point3D& other) const
{
    const double dx = x - other.x, dy = y - other.y, dz = z - other.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vector3D::Vector3D(const Point3D& from, const Point3D& to) : x(to.x - from.x), y(to.y - from.y), z(to.z - from.z)
{
}

Point3D Vector3D::AsPoint() const { return {x, y, z}; }
double Vector3D::Dot(const Vector3D& o) const { return x * o.x + y * o.y + z * o.z; }
// Right-handed: the x axis crossed with the y axis gives the z axis, and swapping the operands
// flips the sign.
Vector3D Vector3D::Cross(const Vector3D& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
double Vector3D::Length() const { return std::sqrt(x * x + y * y + z * z); }
double Vector3D::LengthSquared() const { return x * x + y * y + z * z; }

Vector3D Vector3D::Normalized() const
{
    const double length = Length();
    if (length == 0) return UnitX;
    return *this / length;
}

double Vector3D::AngleTo(const Vector3D& other) const { return unitAngle(Normalized(), other.Normalized()); }

Vector3D Vector3D::ProjectOnto(const Vector3D& w) const { return w * (Dot(w) / w.Dot(w)); }

// As with the 2-D line, the difference of two projected points removes the plane's offset, leaving
// the part of the vector parallel to the plane.
Vector3D Vector3D::ProjectOntoPlane(const Plane3D& plane) const
{
    return AsPoint().ProjectOnto(plane) - Point3D::Origin.ProjectOnto(plane);
}

Point3D operator+(const Point3D& p, const Vector3D& v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }
Point3D operator-(const Point3D& p, const Vector3D& v) { return {p.x - v.x, p.y - v.y, p.z - v.z}; }
Vector3D operator-(const Point3D& a, const Point3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3D operator+(const Vector3D& a, const Vector3D& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3D operator*(const Vector3D& v, double s) { return {v.x * s, v.y * s, v.z * s}; }

Vector3D operator/(const Vector3D& v, double s)
{
    if (s == 0) return v;
    return {v.x / s, v.y / s, v.z / s};
}

Vector3D operator-(const Vector3D& v) { return {-v.x, -v.y, -v.z}; }

// The tolerance applies to each component separately, so equal vectors may lie slightly more than
// t apart.
bool operator==(const Vector3D& a, const Vector3D& b)
{
    return EqualTol(a.x, b.x) && EqualTol(a.y, b.y) && EqualTol(a.z, b.z);
}

// The cross product's length is twice the triangle's area, so the tolerance bounds an area and not
// a distance from the line. Coinciding points count as collinear.
bool AreCollinear(const Point3D& a, const Point3D& b, const Point3D& c)
{
    return IsZeroTol((b - a).Cross(c - a).Length());
}

// Gives 1 when a, b, c run counter-clockwise seen from the side n points to. The product grows
// with the triangle's size and with the length of n, and so does its margin over the tolerance.
int OrientationAlong(const Point3D& a, const Point3D& b, const Point3D& c, const Vector3D& n)
{
    return SignTol((b - a).Cross(c - a).Dot(n));
}

// The triple product is six times the volume of the tetrahedron, which vanishes when d lies in the
// plane of the others. If a, b and c are collinear, any d passes.
bool AreCoplanar(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d)
{
    return OrientationAlong(a, b, c, d - c) == 0;
}

// The result packs theta, the angle in the xy plane from +x, into x, phi, the angle from +z, into
// y, and the radius into z. For (0, -2, 0) that is (3 pi / 2, pi / 2, 2).
Vector3D CartesianToSpherical(const Point3D& p)
{
    const double r = p.AsVector().Length();
    // At the origin the angles are undefined, and p.z / r below would divide by zero.
    if (IsZeroTol(r)) return {0, 0, 0};
    double theta = std::atan2(p.y, p.x);
    double phi = std::acos(p.z / r);
    // atan2 returns -pi to pi; negative angles move up by a full turn, except those within the
    // tolerance of 0, which stay as they are.
    if (theta < -GeomTolerance) theta += 2 * kPi;
    if (phi < -GeomTolerance) phi += 2 * kPi;
    return {theta, phi, r};
}

// Reads the components in the order CartesianToSpherical writes them, in radians: (3 pi / 2, pi /
// 2, 2) leads back to (0, -2, 0), apart from rounding.
Point3D SphericalToCartesian(const Vector3D& s)
{
    const double theta = s.x, phi = s.y, r = s.z;
    return {r * std::sin(phi) * std::cos(theta), r * std::sin(phi) * std::sin(theta), r * std::cos(phi)};
}

// ---- 3x3 matrices ----

Matrix3x3::Matrix3x3() : m{} {}

Matrix3x3::Matrix3x3(double angle, const Point2D& centre) : Matrix3x3(RotationAbout(angle, centre)) {}

// Built once, on first use, so it is ready even for code that runs during static initialization.
// Callers share the one object and copy it before changing entries.
const Matrix3x3& Matrix3x3::Identity()
{
    static const Matrix3x3 identity = [] {
        static const double table[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        Matrix3x3 made;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) made.m[i][j] = table[i][j];
        return made;
    }();
    return identity;
}

// A positive angle turns counter-clockwise with y up: the first column (c, s) is where (1, 0)
// lands.
Matrix3x3 Matrix3x3::Rotation(double angle)
{
    Matrix3x3 r = Identity();
    const double c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = -s;
    r.m[1][0] = s;
    r.m[1][1] = c;
    return r;
}

// The offset sits in the last column, which the product with a point adds and the product with a
// vector leaves out.
Matrix3x3 Matrix3x3::Translation(const Vector2D& t)
{
    Matrix3x3 r = Identity();
    r.m[0][2] = t.x;
    r.m[1][2] = t.y;
    return r;
}

Matrix3x3 Matrix3x3::RotationAbout(double angle, const Point2D& centre)
{
    const Matrix3x3 toOrigin = Translation(-centre.AsVector());
    // Read from the right: the centre moves to the origin, the rotation follows, and the inverse
    // moves it back. A quarter turn about (1, 0) takes (2, 0) to (1, 0), then (0, 1), then (1, 1).
    return toOrigin.Inverse() * Rotation(angle) * toOrigin;
}

double& Matrix3x3::At(int row, int column)
{
    checkIndex(row, column, 3);
    return m[row][column];
}

double Matrix3x3::At(int row, int column) const
{
    checkIndex(row, column, 3);
    return m[row][column];
}

// Expands along the first row; the alternating signs are already in Cofactor.
double Matrix3x3::Determinant() const
{
    double det = 0;
    for (int j = 0; j < 3; ++j) det += m[0][j] * Cofactor(0, j);
    return det;
}

// Strikes out the given row and column and signs the remaining determinant like a chessboard: for
// (0, 1) it uses rows 1 and 2 with columns 0 and 2, and negates the result.
double Matrix3x3::Cofactor(int row, int column) const
{
    checkIndex(row, column, 3);
    double minor[2][2];
    for (int i = 0, mi = 0; i < 3; ++i) {
        if (i == row) continue;
        for (int j = 0, mj = 0; j < 3; ++j) {
            if (j == column) continue;
            minor[mi][mj++] = m[i][j];
        }
        // Advances only after a kept row; a skipped one leaves through continue, so the minor
        // fills without gaps.
        ++mi;
    }
    const double det = minor[0][0] * minor[1][1] - minor[0][1] * minor[1][0];
    return (row + column) % 2 == 0 ? det : -det;
}

// Transposed cofactors over the determinant, hence the swapped (j, i). The determinant is not
// tested, so the matrix must be invertible.
Matrix3x3 Matrix3x3::Inverse() const
{
    const double det = Determinant();
    Matrix3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = Cofactor(j, i) / det;
    return r;
}

// The sum goes into a fresh matrix, so the result may be assigned to either operand.
Matrix3x3 operator*(const Matrix3x3& a, const Matrix3x3& b)
{
    Matrix3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// For rotations and translations the last row is (0, 0, 1) and w is 1; a projective matrix makes
// the division matter, and w must then not be zero.
Point2D operator*(const Matrix3x3& m, const Point2D& p)
{
    const double w = m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2];
    return {(m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2]) / w, (m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2]) / w};
}

// Only the upper left 2x2 part is used, so a direction is turned or scaled but never shifted.
Vector2D operator*(const Matrix3x3& m, const Vector2D& v)
{
    return {m.m[0][0] * v.x + m.m[0][1] * v.y, m.m[1][0] * v.x + m.m[1][1] * v.y};
}

// ---- 4x4 matrices ----

Matrix4x4::Matrix4x4() : m{} {}

Matrix4x4::Matrix4x4(double angle, const Vector3D& axis, const Point3D& p) : Matrix4x4(RotationAbout(angle, axis, p))
{
}

const Matrix4x4& Matrix4x4::Identity()
{
    static const Matrix4x4 identity = [] {
        static const double table[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        Matrix4x4 made;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) made.m[i][j] = table[i][j];
        return made;
    }();
    return identity;
}

Matrix4x4 Matrix4x4::Translation(const Vector3D& t)
{
    Matrix4x4 r = Identity();
    r.m[0][3] = t.x;
    r.m[1][3] = t.y;
    r.m[2][3] = t.z;
    return r;
}

// Rotation about an axis through the origin, right-handed for a positive angle: about +z by a
// quarter turn c = 0 and s = 1, so the x axis lands on the y axis. The axis may have any length; a
// zero one becomes the x axis.
Matrix4x4 Matrix4x4::Rotation(const Vector3D& axis, double angle)
{
    const Vector3D u = axis.Normalized();
    const double x = u.x, y = u.y, z = u.z;
    const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    Matrix4x4 r = Identity();
    r.m[0][0] = x * x * k + c;
    r.m[0][1] = x * y * k - z * s;
    r.m[0][2] = x * z * k + y * s;
    r.m[1][0] = x * y * k + z * s;
    r.m[1][1] = y * y * k + c;
    r.m[1][2] = y * z * k - x * s;
    r.m[2][0] = x * z * k - y * s;
    r.m[2][1] = y * z * k + x * s;
    r.m[2][2] = z * z * k + c;
    return r;
}

// The axis passes through p, so points on that line stay where they are.
Matrix4x4 Matrix4x4::RotationAbout(double angle, const Vector3D& axis, const Point3D& p)
{
    const Matrix4x4 toOrigin = Translation(-p.AsVector());
    return toOrigin.Inverse() * Rotation(axis, angle) * toOrigin;
}

double& Matrix4x4::At(int row, int column)
{
    checkIndex(row, column, 4);
    return m[row][column];
}

double Matrix4x4::At(int row, int column) const
{
    checkIndex(row, column, 4);
    return m[row][column];
}

double Matrix4x4::Determinant() const
{
    double det = 0;
    for (int j = 0; j < 4; ++j) det += m[0][j] * Cofactor(0, j);
    return det;
}

// Works as in the 3x3 case, with the remaining nine entries handed to Matrix3x3::Determinant,
// which runs its own cofactor expansion.
double Matrix4x4::Cofactor(int row, int column) const
{
    checkIndex(row, column, 4);
    Matrix3x3 minor;
    for (int i = 0, mi = 0; i < 4; ++i) {
        if (i == row) continue;
        for (int j = 0, mj = 0; j < 4; ++j) {
            if (j == column) continue;
            minor.At(mi, mj++) = m[i][j];
        }
        ++mi;
    }
    const double det = minor.Determinant();
    return (row + column) % 2 == 0 ? det : -det;
}

// Each entry costs a 3x3 determinant, sixteen in all besides those for the determinant itself. As
// in the 3x3 case, the matrix must be invertible.
Matrix4x4 Matrix4x4::Inverse() const
{
    const double det = Determinant();
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = Cofactor(j, i) / det;
    return r;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// The last row yields w, which is 1 for rotations and translations and varies with the point under
// a perspective matrix; it must not be zero.
Point3D operator*(const Matrix4x4& m, const Point3D& p)
{
    const double w = m.m[3][0] * p.x + m.m[3][1] * p.y + m.m[3][2] * p.z + m.m[3][3];
    return {(m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3]) / w,
            (m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3]) / w,
            (m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]) / w};
}

// Skips the last column and the division by w, so translation leaves a direction unchanged.
Vector3D operator*(const Matrix4x4& m, const Vector3D& v)
{
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z, m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

// Writing the point on the left does not transpose the matrix: the sums are those of m * p, so
// both spellings give the same point.
Point3D operator*(const Point3D& p, const Matrix4x4& m)
{
    const double w = m.At(3, 0) * p.x + m.At(3, 1) * p.y + m.At(3, 2) * p.z + m.At(3, 3);
    return {(m.At(0, 0) * p.x + m.At(0, 1) * p.y + m.At(0, 2) * p.z + m.At(0, 3)) / w,
            (m.At(1, 0) * p.x + m.At(1, 1) * p.y + m.At(1, 2) * p.z + m.At(1, 3)) / w,
            (m.At(2, 0) * p.x + m.At(2, 1) * p.y + m.At(2, 2) * p.z + m.At(2, 3)) / w};
}

// Likewise the same result as m * v, not a row-vector product.
Vector3D operator*(const Vector3D& v, const Matrix4x4& m)
{
    return {m.At(0, 0) * v.x + m.At(0, 1) * v.y + m.At(0, 2) * v.z,
            m.At(1, 0) * v.x + m.At(1, 1) * v.y + m.At(1, 2) * v.z,
            m.At(2, 0) * v.x + m.At(2, 1) * v.y + m.At(2, 2) * v.z};
}

}  // namespace QLNGL
