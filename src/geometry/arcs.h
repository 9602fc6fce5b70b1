// Arcs from bulges and back, the polar point, and Line2, the implicit 2-D line.
//
// Conventions as in geometry/primitives.h. The turning direction of an arc is an int: -1
// counter-clockwise (bulge 0 or more), +1 clockwise (negative bulge).
#pragma once

// The arc of segment a-b with that bulge: centre (z untouched), the counter-clockwise span
// startAng..endAng, radius and dir. A radius below 1e-6 (a chord shorter than about 1e-6, or a
// bulge of 0) gives radius 0 and angles 0 with the centre untouched.
void arcFromBulge(const double a[3], const double b[3], double bulge, double centre[3], double* startAng,
                  double* endAng, double* radius, int* dir);
// MINUS the bulge of the counter-clockwise arc from a to b about centre: negate it for a
// counter-clockwise arc, or pass the points swapped (b, a) for a clockwise one.
double bulgeFromCenter(const double a[2], const double b[2], const double centre[2]);
// The signed bulge of the arc from a to b about centre turning in dir (-1 ccw, +1 cw).
double bulgeFromCenterDir(const double a[2], const double b[2], const double centre[2], int dir);
// out = p + dist * (cos angle, sin angle), z of p.
void polarPoint(const double p[3], double angle, double dist, double out[3]);

// The 2-D line a*x + b*y + c = 0; (a, b) is its normal, not normalised.
class Line2 {
public:
    Line2() = default;
    // a = y2 - y1, b = x1 - x2, c = -(a*x1 + b*y1): (a, b) is the left normal of p1->p2.
    virtual void SetThroughPoints(const double p1[2], const double p2[2]);
    // Line through p along dir (need not be a unit vector).
    void SetPointDirection(const double p[2], const double dir[2]);
    // Turns the line into its perpendicular through p.
    void SetPerpendicular(const double p[3]);
    // True and the crossing (z 0) when |determinant| > 0.001; false, out untouched, for lines
    // closer to parallel.
    bool Intersect(const Line2& other, double out[3]) const;

    double a = 0, b = 0, c = 0;
};
