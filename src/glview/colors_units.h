// The view library's value helpers around drawing: float RGB colours with their packed and byte
// forms, time-of-day stamps for frame pacing, unit and angle conversions, and number text for
// labels and legends.
//
// Packed colours are ints laid out 0x00BBGGRR (red in the lowest byte). A byte goes in as its low
// 8 bits times the single-precision 1/255 and comes out as the component times 255.0, truncated.
#pragma once

#include <string>

namespace QLNGL {

struct ColorRGB {
    float red = 0;  // each 0 to 1
    float green = 0;
    float blue = 0;

    ColorRGB() = default;  // black
    ColorRGB(float r, float g, float b) : red(r), green(g), blue(b) {}
    ColorRGB(int r, int g, int b);  // bytes (low 8 bits of each)

    int RedByte() const;
    int GreenByte() const;
    int BlueByte() const;
    void SetRedByte(int v);
    void SetGreenByte(int v);
    void SetBlueByte(int v);

    static ColorRGB FromColorRef(int packed);
    int ToColorRef() const;

    static const ColorRGB& Default();  // one shared black, made on the first request
};

// A time of day (UTC), fields in this order; hundredths is the milliseconds times 0.1 (0 to 99.9).
struct TimeStamp {
    int minutes;
    int hours;
    int seconds;
    double hundredths;
};

// Fills out from the system clock.
void GetTimeStamp(TimeStamp* out);
// The stamp of a clock reading of seconds since 1970 and milliseconds.
TimeStamp TimeStampAt(long long seconds, int milliseconds);
// Hundredths from `from` to `to` by time of day; one passing of midnight is corrected (a negative
// difference gains a day), no more.
double ElapsedHundredths(TimeStamp from, TimeStamp to);

double FeetToMetres(double value);  // value * 0.304799999536704 (the reciprocal of 3.2808399)
double RadiansToDegrees(double value);
double DegreesToRadians(double value);

// The value with decimals places ("%.2f", "%+.2f" with withSign); with 0 decimals the value is
// truncated toward zero and printed as an integer. Decimals below 0 count as 0. A value beyond the
// int range prints its truncated digits; a text longer than the 63 characters of the print buffer
// is printed whole, never cut.
std::string NumberText(double value, short decimals, bool withSign);

}  // namespace QLNGL
