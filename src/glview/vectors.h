// The view library's points, vectors, 3x3 and 4x4 matrices, rotations, spherical coordinates and
// the tolerant comparisons that all of its geometry shares.
//
// Conventions for all of src/glview/:
// - Plain values of doubles, copied and returned by value; no virtual functions, no heap (the shared
//   identity matrices and the reference-counted results of queries.h excepted).
// - GeomTolerance (1e-6) is absolute and never scaled to the data. Functions named *Tol and the
//   operations documented as tolerant use it; Orientation2D is exact.
// - Matrices are row-major, m[row][column], and act on column vectors: a 2-D point is (x, y, 1), a
//   3-D point (x, y, z, 1); a translation sits in the last column; in A * B * p, B acts first.
// - Angles are radians; a positive angle turns counter-clockwise seen from the tip of the axis (in
//   2-D from +z).
// - Index errors are thrown as their message text (const char*).
#pragma once

namespace QLNGL {

constexpr double GeomTolerance = 1e-6;

// ---- tolerant comparisons (t = GeomTolerance) ----
bool LessTol(double a, double b);     // a < b - t
bool GreaterTol(double a, double b);  // a > b + t
bool EqualTol(double a, double b);    // neither less nor greater
bool IsZeroTol(double x);             // -t <= x <= t
bool IsNegativeTol(double x);         // x < -t
int SignTol(double x);                // 0 within t, else -1 or 1

struct Vector2D;
struct Vector3D;
struct Line2D;
struct Segment2D;
struct Triangle2D;
struct Segment3D;
struct Triangle3D;
struct Plane3D;
class ReferenceCountedPointer;

// ---- 2-D ----
struct Point2D {
    double x = 0;
    double y = 0;

    constexpr Point2D() = default;
    constexpr Point2D(double px, double py) : x(px), y(py) {}

    Vector2D AsVector() const;
    Point2D& operator+=(const Vector2D& v);
    Point2D& operator-=(const Vector2D& v);
    double Distance(const Point2D& other) const;

    // Queries against lines, segments and triangles (queries.cpp).
    double SignedDistanceTo(const Line2D& line) const;  // positive on the side the normal (a, b) points to
    Point2D ProjectOnto(const Line2D& line) const;
    double DistanceTo(const Segment2D& segment) const;
    // A handle to the foot of the perpendicular when it lies on the segment (within the tolerance),
    // else the empty handle.
    ReferenceCountedPointer ClosestOnSegment(const Segment2D& segment) const;
    // 0 inside or on the triangle, else the distance to the nearest edge or vertex.
    double DistanceTo(const Triangle2D& triangle) const;

    static const Point2D Origin;
};

struct Vector2D {
    double x = 0;
    double y = 0;

    constexpr Vector2D() = default;
    constexpr Vector2D(double vx, double vy) : x(vx), y(vy) {}
    Vector2D(const Point2D& from, const Point2D& to);  // to - from

    Point2D AsPoint() const;
    double Dot(const Vector2D& o) const;
    double Cross(const Vector2D& o) const;  // x*oy - y*ox
    double Length() const;
    double LengthSquared() const;
    Vector2D Normalized() const;  // (1, 0) for a length of exactly 0
    double AngleTo(const Vector2D& other) const;
    Vector2D ProjectOnto(const Line2D& line) const;

    static const Vector2D Zero;
    static const Vector2D UnitX;
    static const Vector2D UnitY;
};

constexpr Point2D Point2D::Origin{0, 0};
constexpr Vector2D Vector2D::Zero{0, 0};
constexpr Vector2D Vector2D::UnitX{1, 0};
constexpr Vector2D Vector2D::UnitY{0, 1};

Point2D operator+(const Point2D& p, const Vector2D& v);
Point2D operator-(const Point2D& p, const Vector2D& v);
Vector2D operator-(const Point2D& a, const Point2D& b);  // from b to a
Vector2D operator+(const Vector2D& a, const Vector2D& b);
Vector2D operator*(const Vector2D& v, double s);
Vector2D operator/(const Vector2D& v, double s);  // unchanged when s is exactly 0
Vector2D operator-(const Vector2D& v);
bool operator==(const Vector2D& a, const Vector2D& b);  // EqualTol on each component

// Exact sign of (b - a) cross (c - a): 1 counter-clockwise, -1 clockwise, 0 only when exactly 0.
int Orientation2D(const Point2D& a, const Point2D& b, const Point2D& c);

// ---- 3-D ----
struct Point3D {
    double x = 0;
    double y = 0;
    double z = 0;

    constexpr Point3D() = default;
    constexpr Point3D(double px, double py, double pz) : x(px), y(py), z(pz) {}

    Vector3D AsVector() const;
    Point3D& operator+=(const Vector3D& v);
    Point3D& operator-=(const Vector3D& v);
    double Distance(const Point3D& other) const;

    // Queries against segments, planes and triangles (queries.cpp).
    double LineDistance(const Segment3D& segment) const;  // to the infinite line through it
    Point3D ClosestOnLine(const Segment3D& segment) const;
    double DistanceTo(const Segment3D& segment) const;
    ReferenceCountedPointer ClosestOnSegment(const Segment3D& segment) const;
    double SignedDistanceTo(const Plane3D& plane) const;  // positive on the side the normal points to
    Point3D ProjectOnto(const Plane3D& plane) const;
    // With h the signed distance to the triangle's plane and q the projection onto it: h when q lies
    // inside or on the triangle, else sqrt (e*e + h*h) with e the distance from q to the nearest edge
    // or vertex (not signed; computed as this point's own distance to that edge). A triangle without
    // a plane (a point or a line) gives the distance to its nearest edge.
    double DistanceTo(const Triangle3D& triangle) const;
    // A handle to q when q lies inside or on the triangle, else the empty handle; for a triangle
    // without a plane a handle to this point when it lies on the triangle within the tolerance.
    ReferenceCountedPointer ProjectInto(const Triangle3D& triangle) const;

    static const Point3D Origin;
};

struct Vector3D {
    double x = 0;
    double y = 0;
    double z = 0;

    constexpr Vector3D() = default;
    constexpr Vector3D(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}
    Vector3D(const Point3D& from, const Point3D& to);  // to - from

    Point3D AsPoint() const;
    double Dot(const Vector3D& o) const;
    Vector3D Cross(const Vector3D& o) const;
    double Length() const;
    double LengthSquared() const;
    Vector3D Normalized() const;  // UnitX for a length of exactly 0
    // 0 for equal unit vectors, pi for opposite ones, else acos of the unit vectors' dot product.
    double AngleTo(const Vector3D& other) const;
    Vector3D ProjectOnto(const Vector3D& w) const;  // w * (this . w / w . w); w must not be zero
    Vector3D ProjectOntoPlane(const Plane3D& plane) const;

    static const Vector3D Zero;
    static const Vector3D UnitX;
    static const Vector3D UnitY;
    static const Vector3D UnitZ;
};

constexpr Point3D Point3D::Origin{0, 0, 0};
constexpr Vector3D Vector3D::Zero{0, 0, 0};
constexpr Vector3D Vector3D::UnitX{1, 0, 0};
constexpr Vector3D Vector3D::UnitY{0, 1, 0};
constexpr Vector3D Vector3D::UnitZ{0, 0, 1};

Point3D operator+(const Point3D& p, const Vector3D& v);
Point3D operator-(const Point3D& p, const Vector3D& v);
Vector3D operator-(const Point3D& a, const Point3D& b);  // from b to a
Vector3D operator+(const Vector3D& a, const Vector3D& b);
Vector3D operator*(const Vector3D& v, double s);
Vector3D operator/(const Vector3D& v, double s);  // unchanged when s is exactly 0
Vector3D operator-(const Vector3D& v);
bool operator==(const Vector3D& a, const Vector3D& b);  // EqualTol on each component

bool AreCollinear(const Point3D& a, const Point3D& b, const Point3D& c);        // |(b-a) x (c-a)| within t
int OrientationAlong(const Point3D& a, const Point3D& b, const Point3D& c, const Vector3D& n);
bool AreCoplanar(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d);

// (theta, phi, r) in the vector's x, y, z: theta = atan2 (y, x) in [0, 2 pi), phi from +z in
// [0, pi]; (0, 0, 0) when r is zero within the tolerance.
Vector3D CartesianToSpherical(const Point3D& p);
Point3D SphericalToCartesian(const Vector3D& s);

// ---- matrices ----
class Matrix3x3 {
public:
    Matrix3x3();  // every entry 0
    Matrix3x3(double angle, const Point2D& centre);  // RotationAbout (angle, centre)

    static const Matrix3x3& Identity();  // one shared instance, made on the first request
    static Matrix3x3 Rotation(double angle);
    static Matrix3x3 Translation(const Vector2D& t);
    static Matrix3x3 RotationAbout(double angle, const Point2D& centre);

    // Rows and columns 0 to 2; throws "Error: invalid row index!" or "Error: invalid column
    // index!" (the row is tested first).
    double& At(int row, int column);
    double At(int row, int column) const;

    double Determinant() const;
    double Cofactor(int row, int column) const;  // index-tested as At
    // Adjugate over determinant, no pivoting: a singular matrix gives infinities or NaNs.
    Matrix3x3 Inverse() const;

    double m[3][3];
};

Matrix3x3 operator*(const Matrix3x3& a, const Matrix3x3& b);
Point2D operator*(const Matrix3x3& m, const Point2D& p);   // divided by w = m20 x + m21 y + m22
Vector2D operator*(const Matrix3x3& m, const Vector2D& v);  // upper-left 2x2 block

class Matrix4x4 {
public:
    Matrix4x4();  // every entry 0
    Matrix4x4(double angle, const Vector3D& axis, const Point3D& p);  // RotationAbout (angle, axis, p)

    static const Matrix4x4& Identity();  // one shared instance, made on the first request
    static Matrix4x4 Translation(const Vector3D& t);
    static Matrix4x4 Rotation(const Vector3D& axis, double angle);  // a zero axis turns about x
    static Matrix4x4 RotationAbout(double angle, const Vector3D& axis, const Point3D& p);

    // Rows and columns 0 to 3; throws as Matrix3x3::At.
    double& At(int row, int column);
    double At(int row, int column) const;

    double Determinant() const;
    double Cofactor(int row, int column) const;  // index-tested as At
    Matrix4x4 Inverse() const;  // as Matrix3x3::Inverse

    double m[4][4];
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Point3D operator*(const Matrix4x4& m, const Point3D& p);    // divided by w = m30 x + m31 y + m32 z + m33
Vector3D operator*(const Matrix4x4& m, const Vector3D& v);  // upper-left 3x3 block
// The same transforms written with the point or vector first, read through At.
Point3D operator*(const Point3D& p, const Matrix4x4& m);
Vector3D operator*(const Vector3D& v, const Matrix4x4& m);

}  // namespace QLNGL
