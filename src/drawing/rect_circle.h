// Circles, rectangles and figures closed from two sides.
//
// close_rectangle and draw_circle_figure are declared with the other drawing services in
// drawing/drawing_services.h.
#pragma once

struct VertexNode;
class EntityRecordList;
class PointNumberList;

// Appends to the chain (at least three nodes) the corner that closes it (z of the first node, keep
// 0) and answers 1. The corner is the crossing of the lines through its first two and its last two
// nodes; for three nodes, end segments that touch or parallel ones, the crossing of the lines at
// right angles to them through the first and the last node. When those are (nearly) parallel too
// prints "Parallel lines cannot be "closed from two sides"." and answers 0; fewer than three nodes
// print that a figure needs three points.
int close_from_two_sides(VertexNode* chain);

// A circle by "_.CIRCLE" on the current layer, tagged with CRDName and the tag list: a radius not 0
// centred at p1; radius 0 with p2 and p3 through the three points (plan; collinear ones print
// "Could not create circle because 3 points were colinear." and make nothing); radius 0 with p2
// only centred at p1 through p2; nothing without p2. With records a circle record is appended
// instead and nothing is drawn. RTNORM when a circle was made or recorded.
int make_circle(const double p1[3], const double* p2, const double* p3, double radius, PointNumberList* tag,
                EntityRecordList* records);
