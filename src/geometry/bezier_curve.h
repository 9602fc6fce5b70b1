// Bezier curving of vertex chains: the chain becomes a dense polyline of piecewise cubic Bezier
// curves through its vertices, the tangent at each vertex along the direction from the previous to
// the next vertex; arc segments stay arcs.
//
// The pass marks nodes with keep: 0 a vertex of the caller's chain, 1 a control point (temporary),
// 2 a point computed on a curve. Afterwards the chain holds only keep 0 and 2.
#pragma once

struct VertexNode;

// Curves the chain (smoothing 2.7 from the drawing; above 0) and returns its head. Every keep
// becomes 0; fewer than three nodes print "\nBezier curving requires at least 3 points." and change
// nothing else. Ends with removeCollinearVertices (0.01, mode 0), which keeps the curve points.
VertexNode* bezierCurveChain(VertexNode* head, double smoothing);
// Inserts the control points: the chain then runs vertex, C1, C2, vertex, ...
void bezierControlPoints(VertexNode* head, double smoothing);
// Replaces each group vertex, C1, C2, vertex (whose first vertex carries no bulge) by the curve
// points at u = step, 2 * step, ... below 1.
void bezierEvaluate(VertexNode* head, double step);
// Unlinks and frees every node whose keep is 1; returns the head (replaced when it was one).
VertexNode* removeControlPoints(VertexNode* head);

// The AutoLISP variable "remove_arcs_tol" as a number; 0.0001 when unset, empty or not above 0.
double getRemoveArcsTol();
