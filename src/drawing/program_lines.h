// Special lines: the look of a figure whose linetype lies in rows 26-108 of the linetype table,
// drawn along the figure's base entity (the drawing's last entity when the call starts).
//
// Rows 51-108 get a generated complex linetype. Rows 26-50 are drawn by the program: the base is
// read into a plan chain with its arcs flattened and cut into pieces with labels, squares or plain
// gaps at regular spacing (here), drawn over with a pattern of symbols (line_patterns.h) or
// scalloped (scallop_lines.h). Every entity made is tagged with the figure's point numbers.
// Sizes: the definition's line text size T and spacing S times LTSCALE.
#pragma once
#include "geometry/vertex_chain.h"

#include "cadhost/adscodes.h"

#include <vector>

class EntityRecordList;
class PointNumberList;

// One point of a base chain: position and the bulge of the segment that starts at it.
struct BasePoint {
    double x, y, z;
    double bulge;
};
using BaseChain = std::vector<BasePoint>;

// The row's look along the drawing's last entity is drawn by draw_special_linetype
// (drawing_services.h); with a record list nothing is drawn.

// The chain of a 2D, 3D or lightweight polyline (a closed one ends at its first point again);
// empty when the vertices cannot be read.
BaseChain pline_to_field_points(const ads_name entity);
// The chain of a polyline or LINE; false (and "\nError: selection not a POLYLINE or LINE") for
// any other entity.
bool read_base_chain(const ads_name entity, BaseChain* chain);
// Arcs replaced by chords, 145 per arc, then nearly collinear points thinned (0.0002 squared).
void flatten_arcs(BaseChain& chain);

// A vertex chain (owned by the caller) through the points with their bulges; null for none.
VertexNode* vertex_chain_of(const BaseChain& chain);

// Unit vector at right angles to p -> q on its right; (1, 0) for a zero-length segment.
void segment_normal_right(const double p[2], const double q[2], double* nx, double* ny);
// a - b brought into [-pi, pi].
double angle_difference(double a, double b);
// Direction of the line at pt (prev and next may be null): the bisector of the two directions,
// the one direction there is, or defaultAngle; turned upright when is_flip is 1.
double line_angle_at_point(const double* prev, const double* pt, const double* next, double defaultAngle);

// false with "\nError: special line step %g is too small; the line stays as drawn." when the
// step of a loop along a line is 1e-6 or less.
bool step_usable(double step);

// Tagging the entity a maker or command just made (lastBefore: the last entity before it ran).
// 1 when there was one.
int tag_made(const ads_name lastBefore, PointNumberList* tag);
// A LINE from a to b (z 0) on the layer from an entity data list; tagged. RTNORM when made.
int make_pattern_line(const char* layer, const double a[2], const double b[2], PointNumberList* tag);
