// Readable failure output for the view library's value types, and a fixed-seed random source.
#pragma once

#include "glview/queries.h"

#include <ostream>
#include <random>

namespace QLNGL {

inline void PrintTo(const Point2D& p, std::ostream* os) { *os << "P(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Vector2D& v, std::ostream* os) { *os << "V(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const Point3D& p, std::ostream* os) { *os << "P(" << p.x << ", " << p.y << ", " << p.z << ")"; }
inline void PrintTo(const Vector3D& v, std::ostream* os) { *os << "V(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Interval& i, std::ostream* os) { *os << "[" << i.lower << ", " << i.upper << "]"; }

}  // namespace QLNGL

namespace glview_test {

struct Random {
    std::mt19937_64 engine;
    explicit Random(unsigned seed) : engine(seed) {}
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
    QLNGL::Point2D Point2(double range) { return {Uniform(-range, range), Uniform(-range, range)}; }
    QLNGL::Point3D Point3(double range)
    {
        return {Uniform(-range, range), Uniform(-range, range), Uniform(-range, range)};
    }
};

// Exact component comparisons, where the tolerant == of the library would hide a difference.
inline bool SameExactly(const QLNGL::Point3D& a, const QLNGL::Point3D& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace glview_test
