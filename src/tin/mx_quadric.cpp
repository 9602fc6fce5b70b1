/*
 * Builds and minimises quadrics, ten coefficients that give the weighted squared distance of a
 * point to a set of planes, and measures the triangles they come from. The plane functions supply
 * the input of FromPlane, and the two Optimize forms find the cheapest point in space or on a
 * segment, returning false when there is no definite one.
 */
#include "tin/mx_quadric.h"

#include <cmath>

ErrorQuadric ErrorQuadric::FromPlane(double a, double b, double c, double d, double area, int count)
{
    // For a unit normal the quadric yields the squared distance. Plane z = 2 is (0, 0, 1, -2); at
    // z = 5 it gives 25 - 20 + 4 = 9. The area is stored, not applied.
    ErrorQuadric q;
    q.a2 = a * a;
    q.ab = a * b;
    q.ac = a * c;
    q.ad = a * d;
    q.b2 = b * b;
    q.bc = b * c;
    q.bd = b * d;
    q.c2 = c * c;
    q.cd = c * d;
    q.d2 = d * d;
    q.area = area;
    q.planes = count;
    return q;
}

void ErrorQuadric::Init(double s)
{
    a2 = ab = ac = ad = b2 = bc = bd = c2 = cd = d2 = area = s;
    planes = 1;
}

void ErrorQuadric::Scale(double s)
{
    a2 *= s;
    ab *= s;
    ac *= s;
    ad *= s;
    b2 *= s;
    bc *= s;
    bd *= s;
    c2 *= s;
    cd *= s;
    d2 *= s;
}

MxMatrix3 ErrorQuadric::Tensor() const { return {{a2, ab, ac}, {ab, b2, bc}, {ac, bc, c2}}; }

Matrix4 ErrorQuadric::Homogeneous() const
{
    Matrix4 m;
    const double v[16] = {a2, ab, ac, ad, ab, b2, bc, bd, ac, bc, c2, cd, ad, bd, cd, d2};
    for (int i = 0; i < 16; ++i) m.m[i] = v[i];
    return m;
}

ErrorQuadric ErrorQuadric::FromHomogeneous(const Matrix4& m, double area, int count)
{
    ErrorQuadric q;
    q.a2 = m.At(0, 0);
    q.ab = m.At(0, 1);
    q.ac = m.At(0, 2);
    q.ad = m.At(0, 3);
    q.b2 = m.At(1, 1);
    q.bc = m.At(1, 2);
    q.bd = m.At(1, 3);
    q.c2 = m.At(2, 2);
    q.cd = m.At(2, 3);
    q.d2 = m.At(3, 3);
    q.area = area;
    q.planes = count;
    return q;
}

void ErrorQuadric::Transform(const Matrix4& p)
{
    Matrix4 a = adjoint(p);
    *this = FromHomogeneous(a * Homogeneous() * a, area, planes);
}

bool ErrorQuadric::Optimize(MxVector3& out) const
{
    MxMatrix3 inverse;
    double det = invert(Tensor(), inverse);
    // A determinant near zero means the planes meet in no single point, as on flat ground. out is
    // left untouched, so a caller can try another placement.
    if (std::fabs(det) < 1e-12) return false;
    out = -(inverse * Vector());
    return true;
}

bool ErrorQuadric::Optimize(MxVector3& out, const MxVector3& p1, const MxVector3& p2) const
{
    MxVector3 d = p1 - p2;
    MxMatrix3 A = Tensor();
    MxVector3 Ad = A * d;
    double denom = 2 * (d * Ad);
    if (std::fabs(denom) < 1e-12) return false;
    // Along p2 + a * d the cost is a parabola and this is its lowest point, then clamped to the
    // segment. For plane x = 3, p2 at x = 0 and p1 at x = 2, a is 12 / 8 = 1.5, so p1 is taken.
    double a = (-2 * (Vector() * d) - d * (A * p2) - p2 * Ad) / denom;
    if (a < 0.0) a = 0.0;
    else if (a > 1.0) a = 1.0;
    out = p2 + d * a;
    return true;
}

MxVector3 triangleRawNormal(const MxVector3& a, const MxVector3& b, const MxVector3& c) { return (b - a) ^ (c - a); }

MxVector3 triangleNormal(const MxVector3& a, const MxVector3& b, const MxVector3& c)
{
    MxVector3 n = triangleRawNormal(a, b, c);
    unitize(n);
    return n;
}

double triangleArea(const MxVector3& a, const MxVector3& b, const MxVector3& c)
{
    return 0.5 * length(triangleRawNormal(a, b, c));
}

static void planeOf(const MxVector3& n, const MxVector3& a, double out[4])
{
    out[0] = n.x;
    out[1] = n.y;
    out[2] = n.z;
    out[3] = -(n * a);
}

void trianglePlane(const MxVector3& a, const MxVector3& b, const MxVector3& c, double out[4])
{
    planeOf(triangleNormal(a, b, c), a, out);
}

void triangleRawPlane(const MxVector3& a, const MxVector3& b, const MxVector3& c, double out[4])
{
    planeOf(triangleRawNormal(a, b, c), a, out);
}

double triangleCompactness(const MxVector3& a, const MxVector3& b, const MxVector3& c)
{
    MxVector3 ab = b - a, bc = c - b, ca = a - c;
    double sum = ab * ab + bc * bc + ca * ca;
    // The factor gives an equilateral triangle the score 1: for side 1, 6.928 * 0.433 / 3.
    // Coinciding corners score 0 instead of dividing by zero.
    return sum > 0.0 ? 6.928203230275509 * triangleArea(a, b, c) / sum : 0.0;
}

double planCompactness(const MxVector3& a, const MxVector3& b, const MxVector3& c)
{
    double abx = b.x - a.x, aby = b.y - a.y, bcx = c.x - b.x, bcy = c.y - b.y, cax = a.x - c.x, cay = a.y - c.y;
    double sum = abx * abx + aby * aby + bcx * bcx + bcy * bcy + cax * cax + cay * cay;
    // Heights are ignored and the absolute value drops orientation, so a clockwise face scores
    // like its mirror image.
    return sum > 0.0 ? 6.928203230275509 * 0.5 * std::fabs(abx * bcy - aby * bcx) / sum : 0.0;
}
