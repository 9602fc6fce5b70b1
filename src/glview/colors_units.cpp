// Colours, time stamps, unit conversions and number text of the view library.
#include "glview/colors_units.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace QLNGL {

namespace {

// Converts small values for the drawing code: colours between bytes, packed ints and float
// components, clock readings into times of day, lengths and angles between units, and numbers into
// text. The colour conversions go through one pair of byte helpers, so packing and unpacking
// agree. A stamp holds only the time of day, and elapsed time is found by turning both stamps into
// hundredths since midnight.
constexpr float kByteScale = 1.0f / 255.0f;
constexpr double kHundredthsPerDay = 8640000;
constexpr int kNumberTextCapacity = 64;  // print buffer of NumberText, terminator included
constexpr int kFormatCapacity = 16;      // "%+.32767f" and its terminator fit

float fromByte(int v) { return static_cast<float>(v & 255) * kByteScale; }
// The single-precision 1/255 lies a little above the true quotient, so a byte that went in through
// fromByte comes back unchanged in spite of the truncation. Other components lose their fraction:
// 0.5 gives 127.
int toByte(float component) { return static_cast<int>(component * 255.0); }

double hundredthsOfDay(const TimeStamp& t)
{
    return (t.hours * 60 + t.minutes) * 6000 + t.seconds * 100 + t.hundredths;
}

// Prints with the format into the fixed buffer, or whole into the string when it does not fit.
template <class V>
std::string printNumber(const char* format, V value)
{
    char buffer[kNumberTextCapacity];
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    if (length < 0) return std::string();
    // snprintf reports the length without the terminator, so a text of exactly 64 characters
    // already does not fit.
    if (length < kNumberTextCapacity) return std::string(buffer, static_cast<size_t>(length));
    std::string whole(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(whole.data(), whole.size(), format, value);
    whole.resize(static_cast<size_t>(length));
    return whole;
}

}  // namespace

// ---- colours ----

ColorRGB::ColorRGB(int r, int g, int b) : red(fromByte(r)), green(fromByte(g)), blue(fromByte(b)) {}

int ColorRGB::RedByte() const { return toByte(red); }
int ColorRGB::GreenByte() const { return toByte(green); }
int ColorRGB::BlueByte() const { return toByte(blue); }
void ColorRGB::SetRedByte(int v) { red = fromByte(v); }
void ColorRGB::SetGreenByte(int v) { green = fromByte(v); }
void ColorRGB::SetBlueByte(int v) { blue = fromByte(v); }

ColorRGB ColorRGB::FromColorRef(int packed)
{
    ColorRGB c;
    c.SetRedByte(packed & 255);
    c.SetGreenByte((packed >> 8) & 255);
    c.SetBlueByte((packed >> 16) & 255);
    return c;
}

// Masking keeps a component above 1 from spilling into the bits of the next channel.
int ColorRGB::ToColorRef() const { return ((BlueByte() & 255) * 256 + (GreenByte() & 255)) * 256 + (RedByte() & 255); }

const ColorRGB& ColorRGB::Default()
{
    static const ColorRGB black;
    return black;
}

// ---- time stamps ----

TimeStamp TimeStampAt(long long seconds, int milliseconds)
{
    TimeStamp t;
    t.hours = static_cast<int>((seconds / 3600) % 24);
    t.minutes = static_cast<int>((seconds / 60) % 60);
    t.seconds = static_cast<int>(seconds % 60);
    t.hundredths = milliseconds * 0.1;
    return t;
}

void GetTimeStamp(TimeStamp* out)
{
    using namespace std::chrono;
    const long long ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    *out = TimeStampAt(ms / 1000, static_cast<int>(ms % 1000));
}

double ElapsedHundredths(TimeStamp from, TimeStamp to)
{
    double elapsed = hundredthsOfDay(to) - hundredthsOfDay(from);
    // From 23:59:59 to 00:00:01 the difference is 100 - 8639900 = -8639800, and the added day
    // makes it 200.
    if (elapsed < 0) elapsed += kHundredthsPerDay;
    return elapsed;
}

// ---- units ----

double FeetToMetres(double value) { return value * 0.304799999536704; }
double RadiansToDegrees(double value) { return value * 57.29577951308232; }
double DegreesToRadians(double value) { return value * 0.017453292519943295; }

// ---- number text ----

std::string NumberText(double value, short decimals, bool withSign)
{
    if (decimals > 0) {
        char format[kFormatCapacity];
        std::snprintf(format, sizeof format, withSign ? "%%+.%df" : "%%.%df", static_cast<int>(decimals));
        return printNumber(format, value);
    }
    const double truncated = std::trunc(value);
    // The range is tested before the cast, since converting an out-of-range double to int is
    // undefined; NaN fails the test and goes to the last line. Passing through int also prints
    // -0.4 as 0 rather than -0.
    if (truncated >= -2147483648.0 && truncated <= 2147483647.0)
        return printNumber(withSign ? "%+d" : "%d", static_cast<int>(truncated));
    return printNumber(withSign ? "%+.0f" : "%.0f", truncated);
}

}  // namespace QLNGL
