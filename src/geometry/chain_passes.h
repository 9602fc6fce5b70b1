// Passes over whole vertex chains: arcs to chords, collinear vertices, length, area,
// orientation, the nearest point, stations and points along the chain, splitting and trimming at
// a point, and the first crossing of two chains.
//
// Conventions as in geometry/primitives.h and geometry/vertex_chain.h. Passes that change a chain
// work in place on the caller's chain and free the nodes they remove; the head is never removed.
// A null chain gives neutral answers (0, null, no crossing).
#pragma once

struct VertexNode;

// Replaces every arc by chord points: the first at arc distance R * 0.001 from the start, then a
// step of R * 0.001 raised to at least 1e-6 and to at least 10 * tol, at most 5000 points per arc,
// z interpolated; keep 0 on the new points, 2 on the node that started an arc. An arc whose chord
// is shorter than 1e-6 loses its end node. Then removeCollinearVertices (tol, mode 0). 1 when the
// chain held a bulge, else 0 (nothing changed).
int flattenArcs(VertexNode* head, double tol);
// Passes until nothing goes: the middle node M of three consecutive nodes A, M, B is removed when
// its squared 3-D distance from the line A-B is below tolSq and (mode 1 or M's keep is 0); next to
// an arc only when M lies within 1e-6 of A (A then takes M's bulge). The ends stay.
void removeCollinearVertices(VertexNode* head, double tolSq, int mode);

// Plan length, arcs by radius times swept angle.
double chainLength(const VertexNode* head);
// Absolute plan area of the chain read as closed (arcs flattened at 0.0001 on a copy).
double chainArea(const VertexNode* head);
// +1 clockwise, -1 counter-clockwise, 0 undetermined (null or one node).
int chainOrientation(const VertexNode* closedChain, int retry);
// SQUARED plan distance from p to the nearest point of the chain, that point's x, y in out;
// kNoValue (not squared) for a null chain. minEndSq (may be null) receives the smallest squared
// distance from p to a segment end seen.
double closestPointOnChain(const double p[2], const VertexNode* head, double* minEndSq, double out[2]);
// 1 and the point at plan distance dist from the start (z interpolated) with the direction of
// travel there in *dir (may be null); 0 when dist lies beyond the chain (1e-6 allowed).
int pointAtDistance(const VertexNode* head, double dist, double out[3], double* dir);
// Station of p (on the chain within 1e-6; on an arc within 0.1 radially) and the segment holding it
// (outputs may be null); a point on no segment gets the total length.
double stationOfPoint(const VertexNode* head, const double p[2], double segStart[3], double segEnd[3],
                      double* bulge);
double stationAt(const VertexNode* head, const double p[2]);
// Elevation of the chain at p, interpolated along the segment that holds it.
double chainZAtPoint(const VertexNode* head, const double p[2]);
// Cuts the chain at p: head then ends at p and the tail from p is answered (the caller owns it);
// null when p lies on no segment within tol. Unless keepZ is 1, p's z is set 0 first (in p).
VertexNode* splitChainAt(VertexNode* head, double p[3], int keepZ, double tol);
// 1 when splitChainAt cut the chain (the tail freed), else 0.
int trimChainAt(VertexNode* head, double p[3], int keepZ, double tol);
// 1 when the chain was cut at the last segment holding p and everything after p freed, else 0.
int trimChainAfter(VertexNode* head, double p[3], int keepZ);
// 1 and the first crossing of a with b along a (out, z 0), its station along a and the side b
// crosses from (-1 or +1); 0 when none. With ref the crossing nearest to ref is taken instead.
// a is weeded first (1e-6). sameChain is forced to 1 when a and b are the same chain.
int chainCrossing(VertexNode* a, VertexNode* b, double* station, int* side, double out[3], double tol,
                  const double ref[2], int sameChain);
