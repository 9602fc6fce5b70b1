/*
 * Keeps a turned rectangle around texts in plan and finds how far a ray runs before it meets the
 * rectangle's edge. The box is first laid down from corner points or as a speck at one point, then
 * stretched to take in further points or boxes; its axes do not turn while it grows. Growing can
 * move the origin, so later measurements start from the moved corner. The ray test rebuilds the
 * four corners from the current state and tries each side as a segment.
 */
#include "drawing/label_box.h"

#include <cmath>

namespace {

constexpr double kShortSide = 1e-6;
constexpr double kShortSideLength = 0.001;
constexpr double kTinyBox = 0.0001;
constexpr double kGrowTolerance = 0.0001;
constexpr double kParallel = 0.001;

// Gives a unit axis and its length. A side too short to have a dependable direction takes the
// fallback, which also avoids dividing by a length near zero.
void set_axis(const double end[2], const double origin[2], double fallbackX, double fallbackY, double& ax,
              double& ay, double& length)
{
    double dx = end[0] - origin[0], dy = end[1] - origin[1];
    length = std::hypot(dx, dy);
    if (length < kShortSide) {
        length = kShortSideLength;
        ax = fallbackX, ay = fallbackY;
    } else {
        ax = dx / length, ay = dy / length;
    }
}

}  // namespace

void LabelBox::Set(const double end1[2], const double origin[2], const double end2[2])
{
    originX = origin[0], originY = origin[1];
    set_axis(end1, origin, 1.0, 0.0, axis1X, axis1Y, length1);
    set_axis(end2, origin, 0.0, 1.0, axis2X, axis2Y, length2);
}

void LabelBox::SetPoint(const double xy[2])
{
    originX = xy[0], originY = xy[1];
    axis1X = 1, axis1Y = 0, axis2X = 0, axis2Y = -1;
    length1 = length2 = kTinyBox;
}

void LabelBox::Corners(double c1[3], double c2[3], double c3[3], double c4[3]) const
{
    c2[0] = originX, c2[1] = originY;
    c1[0] = originX + length1 * axis1X, c1[1] = originY + length1 * axis1Y;
    c3[0] = originX + length2 * axis2X, c3[1] = originY + length2 * axis2Y;
    c4[0] = c1[0] + length2 * axis2X, c4[1] = c1[1] + length2 * axis2Y;
    c1[2] = c2[2] = c3[2] = c4[2] = 0.0;
}

void LabelBox::GrowAlong(double px, double py, double& ax, double& ay, double& length)
{
    // Signed distance of the point along the axis. With the origin at 0 and length 4, a point at
    // -2 moves the origin to -2 and makes the length 6, so the far end stays at 4; a point at 7
    // only makes the length 7.
    double t = (px - originX) * ax + (py - originY) * ay;
    if (t < -kGrowTolerance) {
        originX += t * ax, originY += t * ay;
        length -= t;
    } else if (t > length + kGrowTolerance) {
        length = t;
    }
}

void LabelBox::Grow(const double p[2])
{
    GrowAlong(p[0], p[1], axis1X, axis1Y, length1);
    GrowAlong(p[0], p[1], axis2X, axis2Y, length2);
}

void LabelBox::GrowByBox(const LabelBox& other)
{
    double c[4][3];
    other.Corners(c[0], c[1], c[2], c[3]);
    // A box is convex, so taking in its four corners takes in all of it.
    for (const double* p : c) Grow(p);
}

int LabelBox::RayDistance(const double from[3], const double dir[3], double* distance) const
{
    double c1[3], c2[3], c3[3], c4[3];
    Corners(c1, c2, c3, c4);
    const double a1[3] = {axis1X, axis1Y, 0}, a2[3] = {axis2X, axis2Y, 0};
    const double m1[3] = {-axis1X, -axis1Y, 0}, m2[3] = {-axis2X, -axis2Y, 0};
    struct Edge { const double* start; const double* dir; double length; };
    // The sides in order round the box: c2 to c1, c1 to c4, c4 to c3, c3 to c2.
    const Edge edges[4] = {{c2, a1, length1}, {c1, a2, length2}, {c4, m1, length1}, {c3, m2, length2}};
    double best = kRayMiss;
    for (const Edge& e : edges) {
        double t;
        if (ray_hits_segment(from, dir, e.start, e.dir, e.length, &t) && t < best) best = t;
    }
    if (best >= kRayMiss) return 0;
    *distance = best;
    return 1;
}

int ray_hits_segment(const double from[3], const double dir[3], const double start[3], const double segDir[3],
                     double length, double* t)
{
    // For unit vectors this is the sine of the angle between them, so the limit is about 0.06
    // degrees.
    double det = segDir[0] * dir[1] - dir[0] * segDir[1];
    if (std::fabs(det) <= kParallel) return 0;
    // from + u*dir = start + v*segDir, solved for u (Cramer's rule).
    double rx = start[0] - from[0], ry = start[1] - from[1];
    // From (0,0) along (1,0) to a segment from (5,-1) along (0,1), det is -1 and u is 5.
    double u = (segDir[0] * ry - segDir[1] * rx) / det;
    double xx = from[0] + u * dir[0], xy = from[1] + u * dir[1];
    double along = (xx - from[0]) * dir[0] + (xy - from[1]) * dir[1];
    // A hit behind the ray, or exactly at its start, does not count.
    if (along <= 0.0) return 0;
    double s = (xx - start[0]) * segDir[0] + (xy - start[1]) * segDir[1];
    if (s < 0.0 || s > length) return 0;
    *t = along;
    return 1;
}
