// Curve makers of the linework: the bulge of the arc through three points, Bezier curving of
// chains of field points, the curve between two points tangent to their neighbouring segments,
// the best-fit arc over a run of polyline vertices and the arc in a steep plane appended to a 3-D
// polyline as points.
//
// Chains of field points are singly linked through next and end with null; new records come from
// new_field_point and are released with acad_free. A record's extra field is its curve mark:
// 0 a surveyed point, 1 a Bezier control point, 2 a point made by the curve code; only marks 1
// and 2 are ever removed again. Bulges as on vertex chains: positive counter-clockwise, on the
// point where the arc starts. Everything is computed in plan unless it says 3-D.
//
// State: none; every function works on the chain it is given.
#pragma once
#include <vector>

struct FieldPoint;
struct VertexNode;

constexpr short kSurveyedMark = 0;
constexpr short kControlMark = 1;
constexpr short kGeneratedMark = 2;

// +1 when (x1, y1) lies right of the directed chord (x0, y0) -> (x2, y2), -1 left, 0 on its line.
int side_of_chord(double x0, double y0, double x2, double y2, double x1, double y1);
// Bulge of the arc from a through b to c; 0 for collinear or coincident points. A null or
// repeated argument prints "\nERROR: 'getBulge' received bad arguments." and gives 0. A centre
// search that fails asks the host for the arc (bulge_by_arc_command).
double getBulge(FieldPoint* a, FieldPoint* b, FieldPoint* c);
// The same bulge from a temporary "_.ARC" through the three points (erased again); 0 when none
// is made.
double bulge_by_arc_command(FieldPoint* a, FieldPoint* b, FieldPoint* c);
double plan_distance(const FieldPoint* a, const FieldPoint* b);
double point_distance3d(const FieldPoint* a, const FieldPoint* b);
// A new unlinked record with every field of p; null for null.
FieldPoint* copy_field_point(const FieldPoint* p);

// Curves the chain in place (smoothing 2.7, step 1/13, thinned at 0.0002); the head stays. Fewer
// than three records print "\nBezier curving requires at least 3 points." and change nothing.
void bezier_field_points(FieldPoint* head);
// Inserts two control records (mark 1) in every segment: P, C1 of P, C0 of the next point, ...
void bezier_control_points(FieldPoint* head, double smoothing);
// Replaces every group P0, K1, K2, P3 whose P0 carries no bulge by the curve points (mark 2) at
// t = step, 2 step, ... below 1.
void bezier_evaluate(FieldPoint* head, double step);
// Releases every record of mark 1; answers the first one left.
FieldPoint* drop_control_points(FieldPoint* head);
// Removes records of mark 1 or 2 whose squared 3-D distance from the line through their
// neighbours is below tolSq, in passes until none goes.
void drop_collinear_points(FieldPoint* head, double tolSq);

// RMS distance of the points from their least-squares line over the length of the fitted
// segment; 98765432.1 when all points coincide.
double straightness(const double x[], const double y[], int n);

// The curve between a and b (a's next is b) that leaves a along before->a and reaches b along
// b->after: its points are linked in between a and b. Nothing unless all four are given and
// both directions have a length.
void two_point_curve(const double before[3], FieldPoint* a, FieldPoint* b, const double after[3]);

// The arc through p0, p1, p2 when they lie straight in plan (the arc stands in a steep plane),
// appended to the vertex chain's open tail as points (each with that bulge and station; a new tail
// at seed after each). fromStart 1 appends from p0 on, 0 only the points after p1. 1 when
// appended; 0 when the points are not straight in plan, are collinear in 3-D, or chain is null.
int plane_arc_vertices(VertexNode* chain, FieldPoint* p0, FieldPoint* p1, FieldPoint* p2, const double seed[3],
                       double bulge, double station, int fromStart);
// The run from first to the end of the chain becomes first and the last node, first carrying the
// arc about the least-squares circle of the run's points (the circle through them for three);
// flatten 1 then turns the arc into chords and sets every keep from first to 1. Fewer than three
// nodes, or points on one line, leave the chain as it is.
void best_fit_arc(VertexNode* first, int flatten);

// ---- helpers shared with the curves of the linework ----

// Writes p (keep 1, with that bulge and station) into the chain's open tail and hangs a new tail
// at seed (keep 0) behind it; answers the node written, null when out of memory or chain is null.
VertexNode* fill_chain_tail(VertexNode* chain, const double p[3], double bulge, double station, const double seed[3]);

struct ArcSample {
    double p[3];
};
// Points of the arc from a to b about centre, turning dir (-1 counter-clockwise, +1 clockwise), at
// k / count of the turn for k = 1 (0 with includeStart) up to count - 1, z interpolated from a to
// b. false (nothing added) for a radius that is not above 0.
bool arc_samples_about(const double centre[2], double radius, int dir, const double a[3], const double b[3], int count,
                       int includeStart, std::vector<ArcSample>* out);
// The same for the arc from a to b with that bulge; false for a bulge of 0 or a chord too short.
bool arc_samples_by_bulge(const double a[3], const double b[3], double bulge, int count, int includeStart,
                          std::vector<ArcSample>* out);
