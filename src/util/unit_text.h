// Numbers, angles and unit text.
//
// Conventions: angles are radians, counter-clockwise from the +X axis (east), unless a function says
// otherwise. Points are arrays of doubles: x (easting), y (northing) and, where three are read, z.
// One drawing unit is one inch in architectural units (LUNITS 4).
// Azimuths in DD.MMSS are clockwise from north: 12.345678 is 12 degrees, 34 minutes, 56.78 seconds.
// The value 98765432.1 means "no value"; an azimuth of that size or more splits into zeros.
//
// System variables read here: LUNITS, LUPREC, VIEWTWIST.
#pragma once
#include "util/qlstring.h"

#include <cstddef>

// Capacity of a number text written by real_to_string when the caller gives no size: enough for
// any double in decimal form with up to 20 decimals.
constexpr std::size_t REAL_TEXT_SIZE = 352;

// One step into [0, 2pi): 2pi or more loses 2pi once, then a negative value gains 2pi once.
double normalize_angle(double a);

// Quadrant 1..4 of the normalised angle (with the view twist VIEWTWIST added when addTwist is 1):
// up to pi/2 is 1, up to pi is 2, below 3pi/2 is 3, from 3pi/2 on is 4.
int view_quadrant(double a, int addTwist);

// a turned by pi (normalised) when text at angle a would read upside down in the current view;
// otherwise a unchanged.
double upright_text_angle(double a);

// Direction of p0 to p1 in [0, 2pi); 0 when the points are less than 1e-6 apart.
double direction_angle(const double p0[2], const double p1[2]);

// Splits a DD.MMSS value into degrees, minutes and seconds (all negated for a negative v).
void split_dms(double v, double* deg, double* min, double* sec);

// North azimuth in DD.MMSS (clockwise from north) to a program angle: 0 gives pi/2, 90 gives 2pi.
double azimuth_dms_to_angle(double v);

// Number text in the drawing's linear units into out (outSize bytes, the text is cut to fit).
// units 4 gives the architectural feet-inch form; every other unit the decimal form with
// `precision` decimals (-1: the system variable LUPREC, 2 when it cannot be read). Values of 1e16
// or more are written in exponent form (2.00E+16). Returns RTNORM.
int real_to_string(double value, int units, int precision, char* out, std::size_t outSize = REAL_TEXT_SIZE);

// Feet-inch text of architectural units; when LUNITS is not 4, the value with `decimals` decimals.
// fullForm 1 writes every number (5'-0 0/1"), fullForm 0 the short form (5', 3 1/2", 0).
// The fraction's denominator is 2 to the power LUPREC.
qlString feet_inch_text(double value, int fullForm, int decimals, int spaceBeforeFraction);

// True when LUNITS is 4 (architectural).
bool is_architectural_units();

// LUNITS; 2 (decimal) when it cannot be read.
int get_lunits();

// out = dir turned 90 degrees clockwise, of unit length: (dy, -dx) / length. A zero vector (or one
// whose length is not a positive finite number) is copied to out unchanged.
void unit_normal_right(const double dir[2], double out[2]);

// +1.0 when q lies strictly right of the directed line p0 -> p1, -1.0 when left or on it.
double side_of_line(const double p0[2], const double p1[2], const double q[2]);

// Least-squares circle through the x, y of n points; centre (z 0) and the radius. Fewer than 4
// points, a null array, or points without a circle (collinear, coincident) give radius 0 and centre
// (0, 0, 0).
double fit_circle(const double pts[][3], int n, double centre[3]);
