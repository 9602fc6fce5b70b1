// Angle groups that DXF files hold in degrees while the drawing's data lists hold radians.
#include "dxf_internal.h"

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace cadhost::db {

namespace {

// Entity and table-record types with their angle groups in degrees, one bit per code from 50
// (bit 0) to 53. MTEXT's rotation (50), ELLIPSE's parameters (41, 42) and LTYPE's shape rotations
// (50) are radians in the file too.
struct DegreeGroups {
    std::string_view type;
    unsigned codes;
};

constexpr int kFirstAngleCode = 50, kLastAngleCode = 53;
constexpr unsigned kCodes50 = 1, kCodes50To51 = 3, kCodes50To53 = 15;

constexpr DegreeGroups kDegreeGroups[] = {
    {"ARC", kCodes50To51},        // start and end angle
    {"TEXT", kCodes50To51},       // rotation, oblique angle
    {"ATTRIB", kCodes50To51},     // rotation, oblique angle
    {"ATTDEF", kCodes50To51},     // rotation, oblique angle
    {"INSERT", kCodes50},         // rotation
    {"SHAPE", kCodes50To51},      // rotation, oblique angle
    {"POINT", kCodes50},          // X axis of the UCS the point was drawn in
    {"VERTEX", kCodes50},         // curve-fit tangent direction
    {"DIMENSION", kCodes50To53},  // rotation, horizontal direction, oblique angle, text rotation
    {"HATCH", kCodes50To53},      // edge start and end angles, pattern angle, pattern line angle
    {"VIEWPORT", kCodes50To51},   // snap angle, view twist
    {"STYLE", kCodes50},          // oblique angle
    {"VPORT", kCodes50To51},      // snap rotation, view twist
    {"VIEW", kCodes50},           // twist angle
};

constexpr double kRadiansPerDegree = M_PI / 180.0;

double radians_of(double degrees) { return degrees * kRadiansPerDegree; }

// The degree value whose text is shortest among those that read back as exactly these radians,
// so that saving a loaded drawing writes the same numbers (90 stays "90.0"). The candidates are
// the plain quotient and the four doubles on either side; on equal lengths the first in the order
// plain, below, above, next below, ... wins. Zero is "0.0" (or "-0.0") and nothing is shorter; when
// one value alone reads back there is nothing to compare.
double degrees_of(double radians)
{
    double plain = radians / kRadiansPerDegree;
    if (std::isinf(plain)) plain = std::copysign(DBL_MAX, radians);  // from the file's largest values
    if (radians == 0) return plain;
    double readBack[10];
    int count = 0;
    double below = plain, above = plain;
    for (int step = 0; step <= 4; ++step) {
        for (double candidate : {below, above})
            if (radians_of(candidate) == radians) readBack[count++] = candidate;
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
    }
    if (count == 0) return plain;
    if (std::all_of(readBack, readBack + count, [&](double c) { return c == readBack[0]; })) return readBack[0];
    double best = readBack[0];
    size_t bestLength = SIZE_MAX;
    char text[64];
    for (int i = 0; i < count; ++i) {
        const size_t length = format_real_into(readBack[i], text);
        if (length < bestLength) best = readBack[i], bestLength = length;
    }
    return best;
}

}  // namespace

unsigned degree_codes(const std::string& type)
{
    for (const DegreeGroups& d : kDegreeGroups)
        if (type == d.type) return d.codes;
    return 0;
}

bool angle_in_degrees(const std::string& type, int code)
{
    return code >= kFirstAngleCode && code <= kLastAngleCode && in_degree_codes(degree_codes(type), code);
}

double angle_to_file(double radians) { return degrees_of(radians); }

double real_to_file(const std::string& type, int code, double value)
{
    return angle_in_degrees(type, code) ? degrees_of(value) : value;
}

double real_from_file(const std::string& type, int code, double value)
{
    return angle_in_degrees(type, code) ? radians_of(value) : value;
}

}  // namespace cadhost::db
