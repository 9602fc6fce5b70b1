// Plan geometry of the commands: vectors, angles, circles through points, bulges.
//
// Angles are radians counter-clockwise from +x. A bulge is tan(theta / 4) of the arc's included
// angle theta (positive counter-clockwise). "Left" is the left of the direction of travel.
#pragma once
#include <cmath>

namespace cadhost::cmd {

constexpr double kPi = 3.14159265358979323846;

struct V2 {
    double x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, double k) { return {a.x * k, a.y * k}; }
inline double dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline double cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
inline double length(V2 a) { return std::hypot(a.x, a.y); }
inline double angle_of(V2 a) { return std::atan2(a.y, a.x); }
inline V2 direction(double angle) { return {std::cos(angle), std::sin(angle)}; }
inline V2 left_normal(double angle) { return {-std::sin(angle), std::cos(angle)}; }
inline V2 plan(const double p[3]) { return {p[0], p[1]}; }

// Angle in [0, 2 pi).
inline double normalize_angle(double a)
{
    a = std::fmod(a, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
}
// Angle in (-pi, pi].
inline double signed_angle(double a)
{
    a = normalize_angle(a);
    return a > kPi ? a - 2 * kPi : a;
}

// Centre of the circle through three points; false when they are collinear (exact test against a
// tolerance relative to the points' spread).
inline bool circle_through(V2 a, V2 b, V2 c, V2& centre)
{
    double d = 2 * cross(b - a, c - a);
    double scale = length(b - a) * length(c - a);
    if (scale == 0 || std::fabs(d) <= 1e-12 * scale) return false;
    double ab = dot(b - a, b - a), ac = dot(c - a, c - a);
    V2 u = b - a, v = c - a;
    centre = {a.x + (v.y * ab - u.y * ac) / d, a.y + (u.x * ac - v.x * ab) / d};
    return true;
}

// The signed included angle of the arc from a through m to b around centre.
inline double sweep_through(V2 centre, V2 a, V2 m, V2 b)
{
    bool ccw = cross(m - a, b - m) > 0;
    double a0 = angle_of(a - centre), a1 = angle_of(b - centre);
    return ccw ? normalize_angle(a1 - a0) : -normalize_angle(a0 - a1);
}

}  // namespace cadhost::cmd
