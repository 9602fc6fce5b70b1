// Arcs of vertex chains turned into chords, the collinear-vertex pass, and the smoothing of a
// chain by Bezier curves.
//
// Conventions as in geometry/vertex_chain.h: plan coordinates x, y, elevation z; a node's bulge
// belongs to the segment that starts at it (positive counter-clockwise). Every function changes the
// caller's chain in place and frees the nodes it removes; the head node is never removed.
#pragma once

struct VertexNode;

// Replaces every arc of the chain by chord points: arc distance R * 0.001 from the start, then a
// step of R * 0.001 raised to at least 1e-6 and to at least 10 * tol, at most 5000 points per arc,
// z interpolated; keep 0 on the new points, 2 on the node that started an arc. An arc whose chord is
// shorter than 1e-6 loses its end node. Then removeCollinearVertices (tol, mode 0). 1 when the
// chain held a bulge, else 0 (nothing changed).
int flattenArcs(VertexNode* head, double tol);

// Passes until nothing goes: the middle node M of three consecutive nodes A, M, B is removed when its
// squared 3-D distance from the line A-B is below tolSq and (mode 1 or M's keep is 0); next to an
// arc only when M lies within 1e-6 of A (A then takes M's bulge). The ends stay.
void removeCollinearVertices(VertexNode* head, double tolSq, int mode);

// The AutoLISP variable "remove_arcs_tol" as a number; 0.0001 when unset, empty or not above 0.
double getRemoveArcsTol();

// Curves the chain through its vertices with piecewise cubic Bezier curves (smoothing 2.7 from the
// drawing). Every keep becomes 0; fewer than three nodes print "\nBezier curving requires at least
// 3 points." and change nothing else. Returns the head.
VertexNode* bezierCurveChain(VertexNode* head, double smoothing);
