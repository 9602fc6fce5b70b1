// Points text files: one point a line, name, northing, easting, elevation and description in the
// order the column letters P, N, E, Z and D give (PNEZD unless told otherwise).
//
// Fields are separated by commas, else by tabs, else by blanks (runs of blanks count as one); the
// last column keeps the rest of the line, so a description may hold the separator. An empty
// elevation (comma or tab separated) or an order without Z means no elevation. Blank lines are
// skipped; a first line that is no point is the header and skipped too, unless its northing or
// easting column holds a digit (a point with a typing error, reported like any other line). A
// UTF-8 byte order mark is ignored.
#pragma once
#include <string>
#include <vector>

struct TextPoint {
    std::string name;
    double northing = 0;
    double easting = 0;
    bool hasElevation = false;
    double elevation = 0;
    std::string description;
    int line = 0;  // 1-based line of the file
};

struct PointsText {
    std::vector<TextPoint> points;
    std::vector<std::string> problems;  // "LINE: what is wrong", in file order
    // Why the column order cannot be right for the whole file ("" when it may be): on more than
    // half of the lines the northing or easting holds no number, or an order without D meets a
    // field after its last column.
    std::string orderMisfit;
};

// The typical value (median) of a set of coordinates and the width of its middle (10% to 90%).
struct CoordinateSpread {
    bool any = false;
    double typical = 0;
    double width = 0;
};
CoordinateSpread spread_of(std::vector<double> values);

// Whether imported northings and eastings look swapped against the points already in the file:
// put as given, their typical values lie more than four widths (the widest of the four middles)
// from the file's, and swapped at least four times closer. Sets without values never do.
bool ranges_look_swapped(const CoordinateSpread& northing, const CoordinateSpread& easting,
                         const CoordinateSpread& fileNorthing, const CoordinateSpread& fileEasting);

// "" when order is a usable column order (the letters of P, N, E and optionally Z and D, each
// once, any case), else why not.
std::string column_order_problem(const std::string& order);
// The points of text read in that (usable) column order.
PointsText read_points_text(const std::string& text, const std::string& order);
