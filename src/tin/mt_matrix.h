// Small value types of double-precision 3-vectors, 3x3 matrices, 4-vectors and 4x4 matrices.
//
// Matrices are row-major (entry (i, j) at index 3i + j or 4i + j) and act on column vectors: a
// point (x, y, z) goes through a Matrix4 as M times (x, y, z, 1), so a translation sits in the last
// column. Nothing here allocates; the one failure, a singular matrix, is reported by a determinant
// of exactly 0.0 (no tolerance).
#pragma once

struct MxVector3 {
    double x = 0, y = 0, z = 0;
};

MxVector3 operator-(const MxVector3& a, const MxVector3& b);
MxVector3 operator+(const MxVector3& a, const MxVector3& b);
MxVector3 operator-(const MxVector3& a);
MxVector3 operator*(const MxVector3& a, double s);
MxVector3 operator/(const MxVector3& a, double s);
double operator*(const MxVector3& a, const MxVector3& b);     // dot product
MxVector3 operator^(const MxVector3& a, const MxVector3& b);  // cross product
double length(const MxVector3& a);
// Divides by the length unless the squared length is exactly 1 or 0; returns the length (the
// squared length when left unchanged).
double unitize(MxVector3& a);

struct MxMatrix3 {
    double m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

    MxMatrix3() = default;
    MxMatrix3(const MxVector3& r0, const MxVector3& r1, const MxVector3& r2);
    MxVector3 Row(int i) const { return {m[3 * i], m[3 * i + 1], m[3 * i + 2]}; }
    MxVector3 Column(int j) const { return {m[j], m[3 + j], m[6 + j]}; }
    MxVector3 operator*(const MxVector3& v) const;
    MxMatrix3 Transpose() const;
    MxMatrix3 Adjoint() const;               // rows r1 x r2, r2 x r0, r0 x r1
    MxMatrix3 operator/(double s) const;

    static const MxMatrix3 kZero, kIdentity, kOnes;
};

// The determinant of m; out = the inverse unless the determinant is 0.0 (out left as it was).
double invert(const MxMatrix3& m, MxMatrix3& out);

struct Vector4 {
    double v[4] = {0, 0, 0, 0};

    void Copy(const Vector4& src);
    double Dot(const Vector4& b) const;      // summed from the last component to the first
    // Cross product of the first three entries of a and b into out; the fourth entry 0.
    static void Cross(Vector4* out, const Vector4& a, const Vector4& b);
    double LengthSquared() const;
    void Divide(double s);
    // Divides by the length unless the squared length is exactly 1 or 0; returns the length.
    double Normalize();
    Vector4 operator-() const;
};

// The 4-vector orthogonal to a, b and c.
Vector4 cross(const Vector4& a, const Vector4& b, const Vector4& c);

class Matrix4 {
public:
    Matrix4();                               // every entry 0
    Matrix4(const Matrix4& other) = default;
    Matrix4& operator=(const Matrix4& other) = default;
    Matrix4(const Vector4& r0, const Vector4& r1, const Vector4& r2, const Vector4& r3);

    void Copy(const Matrix4& src);
    void Apply(Vector4* out, const Vector4& in) const;     // out = this x in
    Vector4 Row(int i) const;
    Vector4 Column(int j) const;
    double& At(int i, int j) { return m[4 * i + j]; }
    double At(int i, int j) const { return m[4 * i + j]; }

    static Matrix4 Translation(double x, double y, double z);
    Matrix4 operator*(const Matrix4& b) const;
    // The determinant; the inverse into `inverse` (Gauss-Jordan with partial pivoting). 0.0 when a
    // column runs out of pivots: `inverse` then holds a partial result and must not be used.
    double Invert(Matrix4& inverse) const;

    double m[16];

    static const Matrix4 kZero, kIdentity, kOnes;
};

// Rows cross(r1, r2, r3), cross(-r0, r2, r3), cross(r0, r1, r3), cross(-r0, r1, r2).
Matrix4 adjoint(const Matrix4& m);
