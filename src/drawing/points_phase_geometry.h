// The arithmetic of the points phase: moves by azimuth and distance, symbol sizes, the fitting of
// two- and three-point symbols, the elevation text and the places of the text labels.
//
// Conventions: angles in radians counter-clockwise from +x unless a name says degrees; plan
// points as double[2] (or [3] with z ignored).
#pragma once
#include <cstddef>

struct FieldCodeDef;
class LabelBox;

constexpr double kUnsetPoint = 98765432.1;  // "no value" of a placement point
constexpr int kMaxFurtherSizes = 5;          // symbol sizes after the first
constexpr double kLabelLineFactor = 1.61;    // line spacing of labels in text heights
constexpr double kNotesMinDrop = 3.25;       // notes start at least this many text heights down

// The point moved d along the north azimuth a (decimal degrees).
void azimuth_distance_move(double x, double y, double azimuthDeg, double distance, double* nx, double* ny);

// One "SZ" code's text: "%lf%c%lf". 3 values: x and y; 1 or 2: x = y = the first; 0: none.
int parse_size_text(const char* text, double* xs, double* ys);

// The symbol sizes of a description: every "SZ" code in order. The first replaces the base scale
// (*xs, *ys); later ones go to further[] (pairs x, y), at most kMaxFurtherSizes, *furtherCount.
// A code without values takes nextDistance when hasNext, else the previous pair's x. Values of 0
// or less become 1.0.
void symbol_sizes(const char* desc, double base, int hasNext, double nextDistance, double* xs, double* ys,
                  double further[][2], int* furtherCount);

// Fitting of a symbol by its placement points P1, P2, P3 (P2 and P3 unset at kUnsetPoint).
struct SymbolFit {
    double rotation;  // radians
    double xscale, yscale;
    double insertX, insertY;
    int fitted;       // 1 when the rotation came from the placement (then labels use the twist)
};
// p2 and p3 may be null. rotation and the scales come in as the current values.
SymbolFit fit_symbol(const FieldCodeDef& def, const double point[2], const double* p2, const double* p3,
                     double rotation, double xscale, double yscale);

// The elevation attribute text: decimals 6 gives empty; an elevation of exactly 0 is empty unless
// label0; "+" before a positive drawing elevation when usePlus; the "-" of a negative drawing
// elevation dropped unless useMinus. out holds outSize bytes.
void elevation_attribute_text(double elevation, double drawingElevation, int units, int decimals, int label0,
                              int usePlus, int useMinus, char* out, size_t outSize);
// "+" and "-" of the drawing elevation applied to text in place (outSize bytes).
void apply_elevation_sign(char* text, size_t outSize, double drawingElevation, int usePlus, int useMinus);

// Places around a point's label box: below (A) and one text height outside the right and left
// sides (S). r is the label rotation, h the text height.
struct LabelAnchors {
    double below[2], right[2], left[2];
};
LabelAnchors label_anchors(const LabelBox& box, const double point[2], double r, double h);

// The first line of n TEXT labels for a text position (0-5; others as 1) and its justification.
const char* label_first_line(int textPosition, int n, const LabelAnchors& a, const double point[2], double r,
                             double h, double out[2]);
// MTEXT attachment and insertion for a text position.
int mtext_placement(int textPosition, const LabelAnchors& a, const double point[2], double out[2]);

// The drop of the notes below the point: with a label box corners (4 points), the largest
// -(c - point).u plus the line spacing, at least kNotesMinDrop h; without, kNotesMinDrop h.
double notes_drop(const double corners[4][3], int haveCorners, const double point[2], double r, double h);

// The direction of the line through the point: prev to pt, pt to next, their bisector, or the
// default when neither is given.
double line_direction(const double* prev, const double pt[2], const double* next, double defaultAngle);
