// Placement of point labels so that none overprints another or a fixed box (a point symbol, a label
// that stays), each label moved as little as the others allow.
//
// A label is an axis-aligned box in plan at its place (home) and a unit, its text height: it may
// be shifted by any offset of one table of candidate offsets (in units, sorted by distance: steps
// of 1/4 unit near its place, growing to 2 units far from it, out to kMaxShiftUnits). Boxes
// overlap when their interiors do (touching boxes do not).
//
// Method: every label's home is scored by the number of boxes it overprints there; labels are
// placed greedily, the least contested first, each at the nearest candidate offset that is free of
// the fixed boxes and of the labels placed before it. A bounded local search then lowers the sum
// of squared shifts: a label takes a nearer free offset, or takes a nearer offset held by exactly
// one other label (among its 256 nearest offsets), which moves to its own nearest free offset,
// when that lowers the two labels' squared shifts together. Overlap stays a hard rule throughout. Conflicts are found through a
// hashed grid of cells about the size of a median label, so the work grows with the number of
// labels and the number of candidates tried, never with pairs of labels.
#pragma once
#include <cstddef>
#include <vector>

// A label is never shifted farther than this many of its units from its home.
constexpr double kMaxShiftUnits = 60.0;

struct PlacementBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x0 <= x1, y0 <= y1
};

struct PlacementLabel {
    PlacementBox home;  // its box at its place
    double unit = 1.0;  // its text height (above 0): the scale of its candidate offsets
};

struct PlacementResult {
    std::vector<double> dx, dy;  // the shift of each label, in drawing units
    std::vector<char> placed;    // 1 when the label's box is free at its shift
    size_t unplaced = 0;         // labels that found no free offset (left at home)
};

// True when the interiors of the two boxes meet.
bool boxes_overlap(const PlacementBox& a, const PlacementBox& b);

// Places the labels among the fixed boxes. Labels with a non-finite box or unit are left at home
// and counted as unplaced.
PlacementResult place_labels(const std::vector<PlacementBox>& fixed, const std::vector<PlacementLabel>& labels);
