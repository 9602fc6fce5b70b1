// Geometry primitives: distances, coincidence tests, angles, segment and arc intersections,
// point-in-chain tests, chain extents, triangle helpers and a small 3-D vector type.
//
// Conventions for all of src/geometry/:
// - A point is an array of three doubles: x (easting), y (northing), z (elevation), in drawing
//   units. Functions marked plan read only x and y; a function that writes a point writes all three
//   doubles, its z as stated.
// - Angles are radians counter-clockwise from +X (east); directions are normalised into [0, 2pi).
//   angleAtVertex alone answers in degrees.
// - An arc is either a bulge on a vertex chain (see vertex_chain.h) or a centre, radius, start and
//   end angle; the latter always runs counter-clockwise from the start angle to the end angle.
// - Coincidence: 1e-6 in plan, 1e-12 where squared distances are compared. Functions that take
//   tol compare squared quantities with tol * tol.
// - kNoValue (98765432.1) means "no value" (no radius, no elevation, no extent yet).
//
// Exact tests and tolerant tests: samePoint* are the tolerant coincidence tests every other
// predicate builds on; nothing here compares points for exact equality.
#pragma once
#include "util/cstring_helpers.h"  // kNoValue

struct VertexNode;

constexpr double kGeomPi = 3.14159265358979323846;
constexpr double kGeomTwoPi = 2 * kGeomPi;

// ---- distances and coincidence (plan unless 3-D) ----
double dist2d(const double a[2], const double b[2]);
double dist3d(const double a[3], const double b[3]);
double dist2dSq(const double a[2], const double b[2]);
double dist3dSq(const double a[3], const double b[3]);
// 1 when b is not null and a, b agree within 1e-6 on x and y and in plan distance; a not tested.
int samePoint2dEps(const double a[2], const double b[2]);
// The same with tolerance tol.
int samePoint2d(const double a[2], const double b[2], double tol);
// 1 when both are not null and are the same array or agree within 1e-6 on each axis and in 3-D.
int samePoint3d(const double a[3], const double b[3]);

// acos and asin of an argument clamped into [-1, 1] (rounding never gives NaN).
double safeAcos(double v);
double safeAsin(double v);

// ---- angles ----
// Direction of a->b in [0, 2pi); for points closer than 1e-6 the plan distance itself.
double polarAngle(const double a[2], const double b[2]);
// Degrees in [0, 360) turned counter-clockwise from ray b->a to ray b->c.
double angleAtVertex(const double a[2], const double b[2], const double c[2]);
// True when the direction centre->p lies in the counter-clockwise span start..end. radius kNoValue
// makes the test strict; any other radius widens the span by 1e-6 / radius at each end. A radius
// of 0 or less contains no angle.
bool angleInArc(const double centre[2], const double p[2], double startAng, double endAng, double radius);

// ---- segments, arcs and polygons ----
// Segment a-b against c-d: 0 no common point, 1 one point in out1, 2 a collinear overlap out1..out2
// (ordered along a->b). z of the outputs interpolated along a-b.
int segIntersect(const double a[3], const double b[3], const double c[3], const double d[3], double out1[3],
                 double out2[3], double tol);
// 0, 1 or 2 points where segment a-b meets the arc; z of the points is a's z.
int segArcIntersect(const double a[3], const double b[3], const double centre[2], double radius, double startAng,
                    double endAng, double out1[3], double out2[3]);
// 0, 1 or 2 common points of two arcs; z 0.
int arcArcIntersect(const double centre1[2], double r1, double start1, double end1, const double centre2[2],
                    double r2, double start2, double end2, double out1[3], double out2[3]);
// 1 when p lies on a-b strictly between its ends (not within tol of either).
int pointInsideSegment(const double a[2], const double b[2], const double p[2], double tol);
// 1 when p lies on segment a-b: by the length sum (perpendicular 0) or within tol of its
// perpendicular foot (perpendicular non-zero).
int pointOnSegment(const double a[2], const double b[2], const double p[2], double tol, int perpendicular);
// out = foot of the perpendicular from p on the line a-b (z 0); 1 when it lies on the segment
// (parameter in (-1e-6, 1.000001)).
int perpendicularFoot(const double a[2], const double b[2], const double p[2], double out[3]);
// out = a + along * u + left * n (u the plan unit direction a->b, n u turned left); z of a; a itself
// when a and b are closer than 1e-6.
void segmentFramePoint(const double a[3], const double b[2], double along, double left, double out[3]);
// 1 when p is inside the closed figure of the chain (last node joined to the first) or on its
// boundary by the rules of the even-odd walk; edgeFlag non-zero counts every boundary point.
int pointInChain(const double p[2], const VertexNode* chain, int edgeFlag);
// 1 when p is strictly inside the figure of the chain's straight segments (bulges ignored).
int pointInChainStrict(const double p[2], const VertexNode* chain);
// 3-D extents, arcs included (their whole circle); min and max start at kNoValue and -kNoValue.
void chainExtents(const VertexNode* head, double min[3], double max[3]);

// ---- triangles ----
// Signed area, positive counter-clockwise.
double triangleArea2d(double x1, double y1, double x2, double y2, double x3, double y3);
double triangleArea3d(const double a[3], const double b[3], const double c[3]);
int pointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3,
                    double tol);
// 1 and the centre of the circle through the points; 0 when there is none (collinear points).
int triangleCircumcenter(const double a[3], const double b[3], const double c[3], double out[3]);

// ---- 3-D vectors by value ----
struct Vector3 {
    double x = 0, y = 0, z = 0;
    Vector3() = default;
    Vector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    explicit Vector3(const double* p) : x(p[0]), y(p[1]), z(p[2]) {}
};
// Scales v to unit length in place; a zero vector (or one of no finite length) stays as it is and
// the answer is false.
bool vecNormalize(Vector3* v);
double vecLength(Vector3 v);
Vector3 vecAdd(Vector3 a, Vector3 b);
Vector3 vecSub(Vector3 a, Vector3 b);
Vector3 vecScale(double s, Vector3 v);
double vecDot(Vector3 a, Vector3 b);
double vecDistance(Vector3 a, Vector3 b);
