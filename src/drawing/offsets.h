// Offsets and parallel lines of linework figures: the OH, OFL, OFB and OV codes of a point, the
// offset LINEs of a LINE figure, the offset polylines of 2D and 3D figures, and the offsetting of
// 3D vertex chains with per-vertex distances.
//
// Offsets are positive to the right of the direction of travel, negative to the left. A vertical
// offset of kNoElevationOffset keeps a point's elevation. In the chain of a 3D figure each vertex
// carries the offset value current when it was made in its bulge field and the OV value in its
// station field.
//
// read_offset_codes, draw_segment_offsets and draw_polyline_offsets are declared with the other
// drawing services in drawing/drawing_services.h.
#pragma once
#include "geometry/vertex_chain.h"

struct FieldCodeDef;
struct FieldPoint;
class EntityRecordList;
class PointNumberList;

constexpr double kNoElevationOffset = -98765432.1;

// A LINE parallel to p1-p2 at offset (right positive), z of the ends kept, on the layer, with the
// definition's linetype when withLinetype is 1, no colour group, tagged with the tag list; the
// special-linetype look for rows 26 to 108. Nothing for an offset of 0 or a segment of no plan
// length. RTNORM when a LINE was made.
int make_offset_line(const double p1[3], const double p2[3], double offset, FieldCodeDef* def, int withLinetype,
                     const char* layer, PointNumberList* tag, EntityRecordList* records);

// A copy of the chain (closed first when props has the closed bit, more than two vertices and
// open ends) offset by |offset| to the right for offset >= 0, else to the left; mode 1, flat z.
// The caller frees the result (null when no offset could be formed).
VertexNode* offset_chain_signed(VertexNode* chain, double offset, int option, PlineProps props);

// The chain offset by d (right positive) times factor, raised by dz; with perVertex each vertex's
// bulge gives its distance and its station its vertical offset. Corners are the crossings of the
// offset segments (nearly parallel ones meet at the midpoint of their near ends), later crossings
// are cut out, and a figure with the closed bit gets its closing corner. A new chain the caller
// frees; the input chain is not changed.
VertexNode* offset_vertex_chain(VertexNode* chain, double d, double dz, double factor, int perVertex,
                                PlineProps* props);

// Helpers of offset_vertex_chain.
// Appends a node at base + (dx, dy) * f1 * f2, z = base.z + dz (base.z for kNoElevationOffset);
// returns head, or the new node when head is null.
VertexNode* append_offset_vertex(VertexNode* head, const VertexNode* base, double dx, double dy, double f1,
                                 double f2, double dz);
// The node where the segment a->a.next is crossed by a segment Bi->Bi+1 of the chain from b (the
// first such Bi); null when none or when a, b or b.next is missing.
VertexNode* first_crossing_segment(VertexNode* a, VertexNode* b);
// The corner of segments A0->A0.next and B0->B0.next: the crossing of their lines, or for nearly
// parallel lines (or a crossing far outside the four points' enlarged box) the midpoint of the
// nearer pair of ends. z: A1's, or with interpolateZ the mean of both segments' z there.
VertexNode* segment_corner(const VertexNode* a0, const VertexNode* b0, int interpolateZ);
// Unlinks and frees middle nodes lying within sqrt(tol2) of the 3-D line of their neighbours,
// passing until nothing goes; returns head.
VertexNode* remove_collinear_3d(VertexNode* head, double tol2);

// Helpers of the same unit that nothing in the module calls.
// +1.0 when p lies on the left of or on the line from field point a to its successor (to fallback
// when a has none), else -1.0; a line of no length is taken as 1e-7 long.
double side_of_field_point(const double p[2], const FieldPoint* a, const FieldPoint* fallback);
// Reverses the field-point list in place; returns the new head.
FieldPoint* reverse_field_points(FieldPoint* head);
// The bulge of the arc from a to b that leaves a along the direction from pt to a; pt is moved to
// where the arc's tangents at a and b meet. 0 (pt unchanged) for a chord below 1e-6 or no arc (b
// straight ahead or behind).
double tangent_arc_bulge(double pt[3], const FieldPoint* a, const FieldPoint* b);
