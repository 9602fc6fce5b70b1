// Angle groups that DXF files hold in degrees while the drawing's data lists hold radians.
#include "dxf_internal.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace cadhost::db {

namespace {

struct DegreeGroups {
    const char* type;
    std::initializer_list<int> codes;
};

// Entity and table-record types with their angle groups in degrees. MTEXT's rotation (50),
// ELLIPSE's parameters (41, 42) and LTYPE's shape rotations (50) are radians in the file too.
const DegreeGroups kDegreeGroups[] = {
    {"ARC", {50, 51}},          // start and end angle
    {"TEXT", {50, 51}},         // rotation, oblique angle
    {"ATTRIB", {50, 51}},       // rotation, oblique angle
    {"ATTDEF", {50, 51}},       // rotation, oblique angle
    {"INSERT", {50}},           // rotation
    {"SHAPE", {50, 51}},        // rotation, oblique angle
    {"POINT", {50}},            // X axis of the UCS the point was drawn in
    {"VERTEX", {50}},           // curve-fit tangent direction
    {"DIMENSION", {50, 51, 52, 53}},  // rotation, horizontal direction, oblique angle, text rotation
    {"HATCH", {50, 51, 52, 53}},      // edge start and end angles, pattern angle, pattern line angle
    {"VIEWPORT", {50, 51}},     // snap angle, view twist
    {"STYLE", {50}},            // oblique angle
    {"VPORT", {50, 51}},        // snap rotation, view twist
    {"VIEW", {50}},             // twist angle
};

constexpr double kRadiansPerDegree = M_PI / 180.0;

double radians_of(double degrees) { return degrees * kRadiansPerDegree; }

// The degree value whose text is shortest among those that read back as exactly these radians,
// so that saving a loaded drawing writes the same numbers (90 stays "90.0").
double degrees_of(double radians)
{
    double plain = radians / kRadiansPerDegree;
    if (std::isinf(plain)) plain = std::copysign(DBL_MAX, radians);  // from the file's largest values
    double best = plain;
    size_t bestLength = 0;
    double below = plain, above = plain;
    for (int step = 0; step <= 4; ++step) {
        for (double candidate : {below, above}) {
            if (radians_of(candidate) != radians) continue;
            const size_t length = format_real(candidate).size();
            if (bestLength == 0 || length < bestLength) best = candidate, bestLength = length;
        }
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
    }
    return best;
}

}  // namespace

bool angle_in_degrees(const std::string& type, int code)
{
    for (const DegreeGroups& d : kDegreeGroups)
        if (type == d.type)
            for (int c : d.codes)
                if (c == code) return true;
    return false;
}

double real_to_file(const std::string& type, int code, double value)
{
    return angle_in_degrees(type, code) ? degrees_of(value) : value;
}

double real_from_file(const std::string& type, int code, double value)
{
    return angle_in_degrees(type, code) ? radians_of(value) : value;
}

}  // namespace cadhost::db
