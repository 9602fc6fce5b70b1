// Numbers, angles and unit text.
//
// State: none. Every function reads the system variables it needs at the time of the call.
#include "util/unit_text.h"

#include "cadhost/adscodes.h"
#include "util/cstring_helpers.h"
#include "util/lisp_vars.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Largest LUPREC used for the fraction's denominator (2^8 = 256).
constexpr int kMaxFractionPower = 8;
// Decimals accepted by real_to_string; more would not change a double's text.
constexpr int kMaxDecimals = 20;
// Text of |v| printed with "%.12f" for v below kNoValue: at most 8 + 1 + 12 characters.
constexpr std::size_t kDmsTextSize = 64;
// One feet-inch text: three numbers of at most 11 characters and the marks.
constexpr std::size_t kFeetInchSize = 96;

int sysvar_int_or(const char* name, int fallback)
{
    int value = fallback;
    return get_sysvar_int(&value, name) ? value : fallback;
}

// Decimals written by whole-number arithmetic (10^9 and the scaled values below kMaxScaled are
// exact in a double).
constexpr int kMaxScaledPrecision = 9;
constexpr double kMaxScaled = 1e15;

// text := value with that many decimals, written from value * 10^precision rounded to a whole
// number. The product is off by at most 2^-53 of itself: a fraction that close to a half could
// round either way, and false is returned, as for values out of range or a text that does not fit.
bool scaled_fixed_text(double value, int precision, char* text, std::size_t size)
{
    static constexpr double kPowers[kMaxScaledPrecision + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (precision < 0 || precision > kMaxScaledPrecision) return false;
    const double scaled = std::fabs(value) * kPowers[precision];
    if (!(scaled < kMaxScaled)) return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;  // exact
    if (std::fabs(fraction - 0.5) <= scaled * 0x1p-50) return false;
    unsigned long long units = static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1 : 0);
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units != 0);
    while (count < precision + 1) digits[count++] = '0';
    const bool negative = std::signbit(value);
    const std::size_t length = (negative ? 1 : 0) + count + (precision > 0 ? 1 : 0);
    if (length + 1 > size) return false;
    char* out = text;
    if (negative) *out++ = '-';
    for (int i = count - 1; i >= 0; --i) {
        *out++ = digits[i];
        if (i == precision && precision > 0) *out++ = '.';
    }
    *out = '\0';
    return true;
}

// text := value with that many decimals, as "%.*f" prints it; false for a value that is not
// finite or whose text does not fit (printf then decides).
bool fixed_text(double value, int precision, char* text, std::size_t size)
{
    if (!std::isfinite(value)) return false;
    if (scaled_fixed_text(value, precision, text, size)) return true;
    const std::to_chars_result r = std::to_chars(text, text + size - 1, value, std::chars_format::fixed, precision);
    if (r.ec != std::errc()) return false;
    *r.ptr = '\0';
    return true;
}

int clamp_int(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The parts of a feet-inch value after rounding to the fraction's denominator.
struct FeetInch {
    bool negative = false;
    int feet = 0;
    int inches = 0;
    int numerator = 0;
    int denominator = 1;
};

FeetInch split_feet_inch(double value)
{
    FeetInch f;
    if (value < 0) {
        f.negative = true;
        value = -value;
    }
    f.denominator = 1 << clamp_int(sysvar_int_or("LUPREC", 4), 0, kMaxFractionPower);
    double feet = std::trunc(value / 12.0);
    double rest = value - feet * 12.0;
    if (rest < 0) rest = 0;
    double inches = std::trunc(rest);
    double scaled = (rest - inches) * f.denominator;
    double whole = std::trunc(scaled);
    int numerator = static_cast<int>(whole);
    if (scaled - whole >= 0.5) ++numerator;
    f.feet = static_cast<int>(feet);
    f.inches = static_cast<int>(inches);
    if (numerator == f.denominator) {
        ++f.inches;
        numerator = 0;
    } else {
        while (numerator > 0 && numerator % 2 == 0) {
            numerator /= 2;
            f.denominator /= 2;
        }
    }
    f.numerator = numerator;
    if (f.inches >= 12) {
        f.inches = 0;
        ++f.feet;
    }
    return f;
}

qlString full_feet_inch_text(const FeetInch& f, int spaceBeforeFraction)
{
    const char* format;
    if (spaceBeforeFraction == 1)
        format = f.negative ? "-%d'-%d %d/%d\"" : "%d'-%d %d/%d\"";
    else
        format = f.negative ? "-%d'%d-%d/%d\"" : "%d'%d-%d/%d\"";
    char text[kFeetInchSize];
    std::snprintf(text, sizeof text, format, f.feet, f.inches, f.numerator, f.denominator);
    return text;
}

qlString short_feet_inch_text(const FeetInch& f, int spaceBeforeFraction)
{
    if (f.feet == 0 && f.inches == 0 && f.numerator == 0) return "0";
    char feetPart[kFeetInchSize] = "";
    char inchPart[kFeetInchSize] = "";
    char fractionPart[kFeetInchSize] = "";
    const bool space = spaceBeforeFraction == 1;
    if (f.feet != 0) std::snprintf(feetPart, sizeof feetPart, "%d'", f.feet);
    if (f.inches != 0) {
        const char* format;
        if (f.numerator != 0)
            format = (space && f.feet != 0) ? "-%d" : "%d";
        else
            format = (space && f.feet != 0) ? "-%d\"" : "%d\"";
        std::snprintf(inchPart, sizeof inchPart, format, f.inches);
    }
    if (f.numerator != 0) {
        const char* format;
        if (f.inches != 0)
            format = space ? " %d/%d\"" : "-%d/%d\"";
        else if (f.feet != 0)
            format = space ? " %d/%d\"" : "-%d/%d\"";
        else
            format = "%d/%d\"";
        std::snprintf(fractionPart, sizeof fractionPart, format, f.numerator, f.denominator);
    }
    char text[3 * kFeetInchSize + 2];
    std::snprintf(text, sizeof text, f.negative ? "-%s%s%s" : "%s%s%s", feetPart, inchPart, fractionPart);
    return text;
}

// Determinant of the 3x3 matrix given by rows.
double det3(const double m[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace

double normalize_angle(double a)
{
    if (a >= kTwoPi) a -= kTwoPi;
    if (a < 0) a += kTwoPi;
    return a;
}

int view_quadrant(double a, int addTwist)
{
    double twist = 0.0;
    get_sysvar_real(&twist, "VIEWTWIST");
    a = normalize_angle(a);
    if (addTwist == 1) a = normalize_angle(a + twist);
    if (a <= kPi / 2) return 1;
    if (a <= kPi) return 2;
    if (a < 3 * kPi / 2) return 3;
    return 4;
}

double upright_text_angle(double a)
{
    int quadrant = view_quadrant(a, 1);
    if (quadrant == 2 || quadrant == 3) return normalize_angle(a + kPi);
    return a;
}

double direction_angle(const double p0[2], const double p1[2])
{
    double dx = p1[0] - p0[0];
    double dy = p1[1] - p0[1];
    double distance = std::sqrt(dx * dx + dy * dy);
    if (distance < 1e-6) return 0.0;
    double cosine = dx / distance;
    if (cosine > 1.0) cosine = 1.0;
    if (cosine < -1.0) cosine = -1.0;
    double a = std::acos(cosine);
    return dy < 0 ? kTwoPi - a : a;
}

void split_dms(double v, double* deg, double* min, double* sec)
{
    double magnitude = std::fabs(v);
    if (!(magnitude < kNoValue)) {
        *deg = *min = *sec = 0.0;
        return;
    }
    char text[kDmsTextSize];
    std::snprintf(text, sizeof text, "%.12f", magnitude);
    const char* point = std::strchr(text, '.');
    // "%.12f" always writes the point and twelve digits after it.
    char degText[kDmsTextSize];
    std::size_t degLength = static_cast<std::size_t>(point - text);
    std::memcpy(degText, text, degLength);
    degText[degLength] = '\0';
    char minText[3] = {point[1], point[2], '\0'};
    char secText[kDmsTextSize];
    std::snprintf(secText, sizeof secText, "%c%c.%s", point[3], point[4], point + 5);
    *deg = std::atof(degText);
    *min = std::atof(minText);
    *sec = std::atof(secText);
    if (v < 0) {
        *deg = -*deg;
        *min = -*min;
        *sec = -*sec;
    }
}

double azimuth_dms_to_angle(double v)
{
    double d, m, s;
    split_dms(std::fabs(v), &d, &m, &s);
    double a = d + m / 60.0 + s / 3600.0;
    if (v < 0) a = -a;
    double result = kTwoPi - (a * kPi / 180.0 - kPi / 2.0);
    if (result < 0) result += kTwoPi;
    if (result > kTwoPi) result -= kTwoPi;
    return result;
}

int real_to_string(double value, int units, int precision, char* out, std::size_t outSize)
{
    if (units == 4) {
        bounded_copy(out, outSize, feet_inch_text(value, 0, 3, 1).buffer);
        return RTNORM;
    }
    if (precision == -1) precision = sysvar_int_or("LUPREC", 2);
    precision = clamp_int(precision, 0, kMaxDecimals);
    char text[REAL_TEXT_SIZE];
    if (value >= 1e16) std::snprintf(text, sizeof text, "%.*E", precision, value);
    else if (!fixed_text(value, precision, text, sizeof text)) std::snprintf(text, sizeof text, "%.*f", precision, value);
    bounded_copy(out, outSize, text);
    return RTNORM;
}

qlString feet_inch_text(double value, int fullForm, int decimals, int spaceBeforeFraction)
{
    if (!is_architectural_units()) {
        char text[REAL_TEXT_SIZE];
        std::snprintf(text, sizeof text, "%.*f", clamp_int(decimals, 0, kMaxDecimals), value);
        return text;
    }
    if (!std::isfinite(value) || std::fabs(value) >= 12.0 * 2147483647.0) {
        // Beyond the feet an int can count: the plain inches, not a wrapped-around number.
        char text[REAL_TEXT_SIZE];
        std::snprintf(text, sizeof text, "%.*f\"", clamp_int(decimals, 0, kMaxDecimals), value);
        return text;
    }
    FeetInch parts = split_feet_inch(value);
    return fullForm == 1 ? full_feet_inch_text(parts, spaceBeforeFraction)
                         : short_feet_inch_text(parts, spaceBeforeFraction);
}

bool is_architectural_units()
{
    return sysvar_int_or("LUNITS", 2) == 4;
}

int get_lunits()
{
    return sysvar_int_or("LUNITS", 2);
}

void unit_normal_right(const double dir[2], double out[2])
{
    double dx = dir[0];
    double dy = dir[1];
    double length = std::hypot(dx, dy);  // no underflow of tiny components
    if (!(length > 0.0) || !std::isfinite(length)) {
        out[0] = dx;
        out[1] = dy;
        return;
    }
    out[0] = dy / length;
    out[1] = -dx / length;
}

double side_of_line(const double p0[2], const double p1[2], const double q[2])
{
    const double dir[2] = {p1[0] - p0[0], p1[1] - p0[1]};
    double normal[2];
    unit_normal_right(dir, normal);
    double dot = normal[0] * (q[0] - p0[0]) + normal[1] * (q[1] - p0[1]);
    return dot > 0.0 ? 1.0 : -1.0;
}

double fit_circle(const double pts[][3], int n, double centre[3])
{
    centre[0] = centre[1] = centre[2] = 0.0;
    if (pts == nullptr || n < 4) return 0.0;
    const double x0 = pts[0][0];
    const double y0 = pts[0][1];
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0, sr2x = 0, sr2y = 0, sr2 = 0;
    for (int i = 0; i < n; ++i) {
        double x = pts[i][0] - x0;
        double y = pts[i][1] - y0;
        double r2 = x * x + y * y;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
        sr2x += r2 * x;
        sr2y += r2 * y;
        sr2 += r2;
    }
    const double count = n;
    // Normal equations of min sum (r2 + D x + E y + F)^2, solved by Cramer's rule.
    const double a[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, count}};
    const double rhs[3] = {-sr2x, -sr2y, -sr2};
    double det = det3(a);
    // Collinear or coincident points make the matrix singular; compare with its scale.
    double scale = sxx * syy * count;
    if (!(std::fabs(det) > 1e-12 * scale) || !std::isfinite(det)) return 0.0;
    double solution[3];
    for (int column = 0; column < 3; ++column) {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] = (c == column) ? rhs[r] : a[r][c];
        solution[column] = det3(m) / det;
    }
    const double D = solution[0], E = solution[1], F = solution[2];
    double radiusSq = D * D / 4 + E * E / 4 - F;
    if (!(radiusSq >= 0.0)) return 0.0;
    centre[0] = x0 - D / 2;
    centre[1] = y0 - E / 2;
    return std::sqrt(radiusSq);
}
