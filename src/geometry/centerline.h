// Centerline files: an alignment as comma-separated station lines (plain points, circular
// curves, spiral transitions), read into a list of CenterlineStation records and turned into a
// plan vertex chain in which circular curves are bulge arcs and spirals traced point runs.
//
// File: one station per line, fields separated by commas:
//   1 name (a point number; "EQ" or a negative number skips the line), 2 station, 3 type ("PC",
//   "TS", "SC", "SP", "ST", anything else a plain station), 4 northing, 5 easting (0 when
//   missing), 6 "TS" heading in radians / "SP" radius / "ST" exit spiral angle in DD.MMSS,
//   7 "SP" heading, 8 "SP" angle in radians.
// A "PC", "TS" or "SC" line is followed by a continuation line: name2, angle in DD.MMSS (a
// leading minus makes it negative), an ignored field, the centre's northing and easting.
// Lines shorter than 3 characters or with fewer than 4 fields are skipped.
#pragma once

struct VertexNode;

constexpr int kCenterlineNameSize = 11;   // at most 9 characters are kept
constexpr int kCenterlineName2Size = 13;  // at most 12 characters are kept

// One station (acad_malloc'd; a list owns its records, freed with freeStationList).
struct CenterlineStation {
    double x, y;              // easting, northing
    double station;
    double delta;             // radians: the curve's or spiral's angle; 0 for a plain station
    double radius;            // curve: distance from the station to the centre; "SP": field 6
    double centreX, centreY;  // centre of a curve
    double heading;           // "TS": field 6 in [0, 2pi]; "SP": field 7
    char name[kCenterlineNameSize];
    char name2[kCenterlineName2Size];
    int kind;                 // 0 plain or circular curve, 1 "TS"/"SC", 2 general spiral "SP"
    CenterlineStation* next;
};

// The station list of the file; null when it cannot be opened ("\nError: Can't open centerline
// file %s."), holds no station, ends before a continuation line, or holds a number that cannot be
// read (both with a message naming the file and the line). The last station read is dropped.
CenterlineStation* readCenterlineFile(const char* path);
// A zeroed record; null with "UNABLE TO ALLOCATE MEMORY FOR NEW STATION!" when memory runs out.
CenterlineStation* newCenterlineStation();
void freeStationList(CenterlineStation* head);
// The alignment as a new chain (z 0); null for fewer than two stations. A spiral group without its
// three stations prints "\nInvalid spiral error N" and a user break "\nFunction cancelled at user
// request."; both answer the chain built so far.
VertexNode* centerlineToChain(const CenterlineStation* head);

// A clothoid traced from start away from back: length 2 * |theta| * radius, curvature growing
// from 0 to 1 / radius, turning counter-clockwise for a positive theta. The end point goes to end;
// with makeChain the points (start, one every 101 steps, end) are answered as a chain.
VertexNode* spiralPoints(const double back[2], const double start[2], double theta, double radius, int makeChain,
                         double end[2]);
// A spiral of length L from start along heading whose curvature changes linearly from 1 / r1 to
// 1 / r2 (radius 0: straight), turning to the side of turn's sign. The end heading goes to
// *endHeading (may be null); with makeChain the points as above (a single vertex when L is 0).
VertexNode* generalSpiral(const double start[2], double heading, double L, double turn, double r1, double r2,
                          int makeChain, double end[2], double* endHeading);
