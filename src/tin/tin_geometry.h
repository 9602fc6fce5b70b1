// Plan-geometry primitives, vertex-chain helpers and boundary polygons as the TIN uses them.
// They stand in for the geometry library's own until the TIN links against it; the names and
// behaviour follow it so that the two can be folded into one.
//
// Conventions: positions are arrays of doubles (x, y[, z]); plan tests use x and y only.
// Exact tests: none here. Tolerant tests take their tolerance as an argument, except the chain
// tests, which use 1e-6.
#pragma once

#include "geometry/vertex_chain.h"

namespace tingeo {

// 1 when b is given and lies within tol of a on each axis and in plan distance.
int samePoint2d(const double a[2], const double b[2], double tol);
double dist2dSq(const double a[2], const double b[2]);
// Signed plan area, positive when the three points run counter-clockwise.
double triangleArea2d(double x1, double y1, double x2, double y2, double x3, double y3);
double triangleArea3d(const double a[3], const double b[3], const double c[3]);
// 1 when p lies in the triangle or on its border (within tol); 0 for a triangle of plan area
// below tol squared.
int pointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3,
                    double tol);
// 1 when p lies on segment a-b: perpendicular 0 by | |ab| - |ap| - |pb| | < tol / 2; perpendicular
// 1 when the foot of p lies on the segment within tol of p.
int pointOnSegment(const double a[2], const double b[2], const double p[2], double tol, int perpendicular);

// 1 when p lies on segment a-b strictly between its ends: not within tol of a or b, and
// | |ab| - |ap| - |pb| | < tol / 2.
int pointInsideSegment(const double a[2], const double b[2], const double p[2], double tol);
// out = the foot of the perpendicular from p on the line a-b (out z 0); 1 when its parameter
// along a->b lies in [-1e-6, 1.000001).
int perpendicularFoot(const double a[2], const double b[2], const double p[2], double out[3]);
// 0 when the plan segments a-b and c-d do not meet within tol; 1 with the meeting point in out1
// (z interpolated along a-b); 2 when they overlap along one line, out1 and out2 the common part.
int segIntersect(const double a[3], const double b[3], const double c[3], const double d[3], double out1[3],
                 double out2[3], double tol);

// 1 and out = the centre of the circle through a, b, c in plan (the mean of the pairwise meeting
// points of the sides' perpendicular bisectors), out z the mean z; 0 when two bisectors do not meet.
int triangleCircumcenter(const double a[3], const double b[3], const double c[3], double out[3]);

// Chains (malloc'd VertexNode lists; null is the empty chain).
VertexNode* newNode(const double p[3]);           // bulge 0, flag and keep 1; null when out of memory
VertexNode* freeNodes(VertexNode* head);          // returns null
VertexNode* reverseNodes(VertexNode* head);       // in place; returns the new head
int countNodes(const VertexNode* head);
// Removes, until nothing changes, every successor closer than tol to its node in plan and in z.
void weedNodes(VertexNode* head, double tol);
// a followed by b; b's first node is dropped when it repeats a's last within 1e-6 in x and y.
VertexNode* appendNodes(VertexNode* a, VertexNode* b);
// Repeated passes remove every middle node whose squared 3-D offset from the line through its
// neighbours is below tolSq.
void removeCollinearNodes(VertexNode* head, double tolSq);
// +1 when the closed chain runs clockwise, -1 counter-clockwise, 0 when it cannot tell.
int chainOrientation(const VertexNode* closedChain);
// 3-D extents of the vertices; min and max start at +98765432.1 and -98765432.1.
void chainExtents(const VertexNode* head, double min[3], double max[3]);
// 1 inside or on the boundary (on a vertex, on a horizontal side, or with edgeInside within
// 1e-6 of any side); otherwise the even-odd crossing parity.
int pointInChain(const double p[2], const VertexNode* closedChain, int edgeInside);

// A boundary polygon of a list; the list owns its records, each record its chain.
struct BoundaryPolygon {
    VertexNode* chain = nullptr;
    int kind = 0;                 // 0 inclusion, 1 exclusion
    int mark = 0;
    double min[3] = {0, 0, 0};
    double max[3] = {0, 0, 0};
    int extentsValid = 0;
    BoundaryPolygon* next = nullptr;
};

// A new record holding the chain itself (taken over, not copied) and the kind.
BoundaryPolygon* newBoundaryPolygon(VertexNode* chain, int kind);
void freePolygonList(BoundaryPolygon** head);
// Stores the chain's extents in the record.
void buildIndex(BoundaryPolygon* polygon);
// Mode 0: 0 once p lies in an exclusion, 1 when in an inclusion; any other mode: 1 when p lies
// in an odd number of the records.
int pointInPolygonSet(const double p[2], BoundaryPolygon* list, int mode, int edgeInside);

}  // namespace tingeo
