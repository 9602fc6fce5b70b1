// Arcs and bulges, the polar point and Line2.
//
// State: none.
#include "geometry/arcs.h"

#include "geometry/primitives.h"

#include <cmath>

namespace {

// Converts between the bulge of a segment and the centre, radius and angles of its arc, and
// supplies an implicit 2-D line with its crossings. The arc functions work from the chord length c
// and the sagitta s, the height of the arc over its chord, since a bulge is 2 * s / c. They share
// kTol as their tolerance and keep no state between calls.
constexpr double kTol = 1e-6;

// Angle of centre->p raised into [0, 2pi).
double positiveAngle(const double centre[2], const double p[2])
{
    double a = polarAngle(centre, p);
    if (a < 0) a += kGeomTwoPi;
    return a;
}

// True when the centre lies right of a->b or on it.
bool centreRightOrOn(const double a[2], const double b[2], const double centre[2])
{
    return triangleArea2d(a[0], a[1], b[0], b[1], centre[0], centre[1]) <= 0;
}

}  // namespace

void arcFromBulge(const double a[3], const double b[3], double bulge, double centre[3], double* startAng,
                  double* endAng, double* radius, int* dir)
{
    const double c = dist2d(a, b);
    double s = c * bulge * 0.5;
    *dir = -1;
    if (s < 0) {
        s = -s;
        *dir = 1;
    }
    // Comes from r = c^2 / (8 * s) + s / 2 with s = c * bulge / 2. A chord of 2 with bulge 1 has s
    // = 1 and r = 0.5 + 0.5 = 1, a half circle.
    const double r = bulge != 0.0 ? c / (4 * std::fabs(bulge)) + s * 0.5 : 0.0;
    if (!(r >= kTol) || !std::isfinite(r)) {
        *radius = 0;
        *startAng = 0;
        *endAng = 0;
        return;
    }
    *radius = r;
    const double z = centre[2];
    // s - r changes sign once the arc exceeds a half circle, which moves the centre to the other
    // side of the chord.
    segmentFramePoint(a, b, c * 0.5, (s - r) * *dir, centre);
    centre[2] = z;
    if (*dir == -1) {
        *startAng = polarAngle(centre, a);
        *endAng = polarAngle(centre, b);
    } else {
        *startAng = polarAngle(centre, b);
        *endAng = polarAngle(centre, a);
    }
}

double bulgeFromCenter(const double a[2], const double b[2], const double centre[2])
{
    const double c = dist2d(a, b);
    double R = dist2d(a, centre);
    if (R * R < c * c / 4) R = c / 2;
    if (!(R > 0)) return 0.0;
    const double h = std::sqrt(std::fmax(0.0, R * R - c * c / 4));
    const double s = R - h;
    // A chord of 0 makes s 0 and returns here, before the divisions by c below.
    if (s / R < 1e-12) return std::fabs(c - 2 * R) < kTol ? 1.0 : 0.0;
    const double aa = positiveAngle(centre, a);
    double ab = positiveAngle(centre, b);
    if (std::fabs(aa - ab - kGeomPi) < kTol) return ab >= kGeomPi ? 2 * s / c : -2 * s / c;
    if (std::fabs(ab - aa - kGeomPi) < kTol) return ab <= kGeomPi ? 2 * s / c : -2 * s / c;
    if (ab < aa) ab += kGeomTwoPi;
    const double sigma = centreRightOrOn(a, b, centre) ? 1.0 : -1.0;
    // For a = (1, 0), b = (0, 1) about the origin, s is 0.293 and c is 1.414: the quarter arc
    // gives -0.414, while the points swapped span 270 degrees and give -2.414.
    if (ab - aa > kGeomPi) return -2 * sigma * (2 * R - s) / c;
    return 2 * sigma * s / c;
}

double bulgeFromCenterDir(const double a[2], const double b[2], const double centre[2], int dir)
{
    const double c = dist2d(a, b);
    const double R = dist2d(a, centre);
    if (!(R > 0) || !(c > 0)) return 0.0;
    const double h = std::sqrt(std::fmax(0.0, R * R - c * c / 4));
    const double s = R - h;
    if (s / R < 1e-12) return std::fabs(c - 2 * R) < kTol ? -dir : 0.0;
    const bool longArc = centreRightOrOn(a, b, centre) ? dir == -1 : dir == 1;
    return -2.0 * dir * (longArc ? 2 * R - s : s) / c;
}

void polarPoint(const double p[3], double angle, double dist, double out[3])
{
    // Each component is read before it is written, so out may be the same array as p.
    out[0] = p[0] + dist * std::cos(angle);
    out[1] = p[1] + dist * std::sin(angle);
    out[2] = p[2];
}

void Line2::SetThroughPoints(const double p1[2], const double p2[2])
{
    a = p2[1] - p1[1];
    b = p1[0] - p2[0];
    c = -(a * p1[0] + b * p1[1]);
}

void Line2::SetPointDirection(const double p[2], const double dir[2])
{
    a = dir[1];
    b = -dir[0];
    c = -(a * p[0] + b * p[1]);
}

void Line2::SetPerpendicular(const double p[3])
{
    // q must be formed before SetThroughPoints overwrites a and b.
    const double q[2] = {p[0] + a, p[1] + b};
    SetThroughPoints(p, q);
}

bool Line2::Intersect(const Line2& other, double out[3]) const
{
    const double det = b * other.a - other.b * a;
    if (!(std::fabs(det) > 0.001)) return false;
    // a x + b y = -c, other.a x + other.b y = -other.c
    out[0] = (-c * other.b + other.c * b) / -det;
    out[1] = (-a * other.c + other.a * c) / -det;
    out[2] = 0;
    return true;
}
