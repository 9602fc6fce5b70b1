// Geometry services of the host: points, angles, line intersection, wildcard match, text extents.
//
// Conventions: points are (x, y, z) in world coordinates; angles are radians counter-clockwise from
// the +x axis, measured in the xy plane.
#pragma once
#include "cadhost/adscodes.h"

// The point at distance dist from pt in the direction angle (in the xy plane; z is kept).
int acutPolar(const ads_point pt, ads_real angle, ads_real dist, ads_point result);
// The 3D distance between two points.
ads_real acutDistance(const ads_point p1, const ads_point p2);
// The angle of the line p1 -> p2 projected on the xy plane, 0 <= angle < 2 pi (0 for equal points).
ads_real acutAngle(const ads_point p1, const ads_point p2);
// The intersection of the lines from1-to1 and from2-to2. With teston 1 it must lie on both segments.
// Lines are intersected in plan; the result's z lies on the first line, and lines whose z differ at
// that place by more than 1e-10 do not meet. RTNORM; RTNONE for parallel lines, degenerate lines or
// no intersection.
int acdbInters(const ads_point from1, const ads_point to1, const ads_point from2, const ads_point to2,
               int teston, ads_point result);

// Wildcard match (case-sensitive): # digit, @ letter, . neither letter nor digit, * any run, ? any
// character, [...] one of (ranges a-z), [~...] none of, `x the character x literally, ~ at the start
// of a pattern: anything but the rest; comma-separated patterns match when any of them does.
// RTNORM on a match; RTERROR otherwise or for a null argument.
int acutWcMatch(const char* string, const char* pattern);

// The box of a TEXT or ATTRIB data list (groups 1 text, 40 height, 41 width factor, 7 style) relative
// to its insertion point in the text's own direction, on this fixed model of text metrics:
//   height h = group 40, else the style's fixed height when not 0, else TEXTSIZE;
//   width factor w = group 41, else the style's, else 1;
//   every character advances 0.6 * h * w;  the box spans y 0 .. h, and -0.25 h .. h when the text
//   holds a descender (g j p q y , ;);  an empty text gives two zero corners.
// p1 = lower left, p2 = upper right (z 0). RTNORM; RTERROR without group 1 or with a null argument.
int acedTextBox(const struct resbuf* args, ads_point p1, ads_point p2);

namespace cadhost {

// Character advance and descent of the text model above, as fractions of the text height.
constexpr double kTextAdvance = 0.6;
constexpr double kTextDescent = 0.25;

}  // namespace cadhost
