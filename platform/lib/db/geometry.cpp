// Geometry services: polar points, distances, angles, line intersection.
#include "cadhost/geometry.h"

#include <cmath>

// Works on caller-owned points and keeps no state; a null pointer yields RTERROR from the
// functions that return a status and 0.0 from those that return a number.
int acutPolar(const ads_point pt, ads_real angle, ads_real dist, ads_point result)
{
    if (!pt || !result) return RTERROR;
    // All coordinates are computed before any is stored, so result may be the same array as pt.
    double x = pt[X] + dist * std::cos(angle);
    double y = pt[Y] + dist * std::sin(angle);
    double z = pt[Z];
    result[X] = x;
    result[Y] = y;
    result[Z] = z;
    return RTNORM;
}

ads_real acutDistance(const ads_point p1, const ads_point p2)
{
    if (!p1 || !p2) return 0.0;
    return std::sqrt((p2[X] - p1[X]) * (p2[X] - p1[X]) + (p2[Y] - p1[Y]) * (p2[Y] - p1[Y]) +
                     (p2[Z] - p1[Z]) * (p2[Z] - p1[Z]));
}

ads_real acutAngle(const ads_point p1, const ads_point p2)
{
    if (!p1 || !p2) return 0.0;
    double dx = p2[X] - p1[X], dy = p2[Y] - p1[Y];
    if (dx == 0.0 && dy == 0.0) return 0.0;
    double a = std::atan2(dy, dx);
    if (a < 0) a += 2 * M_PI;
    // Adding 2 pi to a tiny negative angle such as -1e-20 rounds to 2 pi itself; folding it to 0
    // keeps the range half-open.
    if (a >= 2 * M_PI) a = 0.0;
    return a;
}

int acdbInters(const ads_point from1, const ads_point to1, const ads_point from2, const ads_point to2, int teston,
               ads_point result)
{
    if (!from1 || !to1 || !from2 || !to2 || !result) return RTERROR;
    double ax = to1[X] - from1[X], ay = to1[Y] - from1[Y];
    double bx = to2[X] - from2[X], by = to2[Y] - from2[Y];
    double den = ax * by - ay * bx;
    double scale = std::fabs(ax * by) + std::fabs(ay * bx);
    if (den == 0.0 || std::fabs(den) <= 1e-12 * scale) return RTNONE;
    double cx = from2[X] - from1[X], cy = from2[Y] - from1[Y];
    // Fractions along each line: (0,0)-(4,0) and (1,-1)-(1,1) give den 8, t 0.25, u 0.5, hence
    // (1,0).
    double t = (cx * by - cy * bx) / den;
    double u = (cx * ay - cy * ax) / den;
    const double eps = 1e-10;
    if (teston && (t < -eps || t > 1 + eps || u < -eps || u > 1 + eps)) return RTNONE;
    double z1 = from1[Z] + t * (to1[Z] - from1[Z]);
    double z2 = from2[Z] + u * (to2[Z] - from2[Z]);
    // Lines that cross in plan must also meet in height, within a tolerance that grows with z1.
    if (std::fabs(z1 - z2) > eps * (1 + std::fabs(z1))) return RTNONE;
    result[X] = from1[X] + t * ax;
    result[Y] = from1[Y] + t * ay;
    result[Z] = z1;
    return RTNORM;
}
