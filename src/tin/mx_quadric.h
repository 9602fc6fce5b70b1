// The error quadric of the edge-collapse simplifier and the triangle geometry it uses.
//
// A quadric holds the symmetric 4x4 matrix of the squared distance to a plane ax + by + cz + d = 0
// as its ten coefficients a², ab, ac, ad, b², bc, bd, c², cd, d²; sums of quadrics give the summed
// squared distance to several planes. `area` and `planes` travel with the sums (the face area
// used by area weighting and the number of planes summed).
#pragma once

#include "tin/mt_matrix.h"

struct ErrorQuadric {
    double a2 = 0, ab = 0, ac = 0, ad = 0, b2 = 0, bc = 0, bd = 0, c2 = 0, cd = 0, d2 = 0;
    double area = 0;
    int planes = 1;

    static ErrorQuadric FromPlane(double a, double b, double c, double d, double area, int count);
    void Init(double s);                     // every double = s, one plane
    ErrorQuadric& operator+=(const ErrorQuadric& q)
    {
        a2 += q.a2, ab += q.ab, ac += q.ac, ad += q.ad, b2 += q.b2;
        bc += q.bc, bd += q.bd, c2 += q.c2, cd += q.cd, d2 += q.d2;
        area += q.area;
        planes += q.planes;
        return *this;
    }
    void Scale(double s);                    // the ten coefficients only
    double Evaluate(double x, double y, double z) const
    {
        return x * x * a2 + 2 * ab * x * y + 2 * ac * x * z + 2 * ad * x + y * y * b2 + 2 * bc * y * z + 2 * bd * y +
               z * z * c2 + 2 * cd * z + d2;
    }
    double Evaluate(const MxVector3& v) const { return Evaluate(v.x, v.y, v.z); }
    MxMatrix3 Tensor() const;
    MxVector3 Vector() const { return {ad, bd, cd}; }
    Matrix4 Homogeneous() const;
    static ErrorQuadric FromHomogeneous(const Matrix4& m, double area, int count);
    void Transform(const Matrix4& p);        // by the adjoint of p, area and count kept
    // The point of least value; false when the tensor is singular (|det| < 1e-12).
    bool Optimize(MxVector3& out) const;
    // The point of least value on the segment p1-p2 (parameter from p2 towards p1, clamped to
    // 0..1); false when the quadric does not vary along the segment.
    bool Optimize(MxVector3& out, const MxVector3& p1, const MxVector3& p2) const;
};

inline ErrorQuadric operator+(const ErrorQuadric& a, const ErrorQuadric& b)
{
    ErrorQuadric s = a;
    s += b;
    return s;
}

// Triangle geometry of three points a, b, c.
MxVector3 triangleRawNormal(const MxVector3& a, const MxVector3& b, const MxVector3& c);
MxVector3 triangleNormal(const MxVector3& a, const MxVector3& b, const MxVector3& c);  // unitized
double triangleArea(const MxVector3& a, const MxVector3& b, const MxVector3& c);
// The plane (n, -n·a) with the unit normal (raw: the raw normal) into out[4].
void trianglePlane(const MxVector3& a, const MxVector3& b, const MxVector3& c, double out[4]);
void triangleRawPlane(const MxVector3& a, const MxVector3& b, const MxVector3& c, double out[4]);
// 4√3 · area / (sum of squared side lengths): 1 equilateral, 0 degenerate.
double triangleCompactness(const MxVector3& a, const MxVector3& b, const MxVector3& c);
// The same measure of the triangle's plan (x, y only).
double planCompactness(const MxVector3& a, const MxVector3& b, const MxVector3& c);
