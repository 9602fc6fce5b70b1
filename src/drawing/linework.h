// The linework phase of the drawing command: the figures of every code drawn as LINE entities,
// 2D and 3D polylines (and both for a code of entity type 7), on their layers with their linetypes,
// colours, widths, closing, smoothing, hard breaklines and templates; every entity tagged with the
// names of its points.
//
// A figure is the run of points of one line in sorted_points order: it starts at a point whose
// figure_state names a kind (1 line, 2 2D polyline, 3 3D polyline, 4 curve start, 5 smoothed 2D
// polyline, 7 3D and 2D) and ends at a point whose figure_state is -1 (a LINE figure also at 4 or 5,
// a 2D polyline also at 1). Only points with draw_flag 1 and without the JOG-carrier bit take part.
//
// Entity kind by figure_state and giRealZMode_Lines (0 off, 1 on, 2 by code):
//   2, 4, 5: 2D, 3D, 2D      3: 2D, 3D, 3D      7: 2D, 3D, 2D then 3D
// 2D polylines are flat (z 0), 3D polylines use the points' z; LINE figures use z only in mode 1.
//
// The phase itself, linework_phase (declared with the other phases in drawing/run_state.h), prints
// "\nDrawing linework ..." and answers 1 when the run is to stop (a point without a definition, or
// the user break), else 0.
#pragma once
#include "drawing/run_state.h"

struct FieldPoint;
struct LineworkFigure;

// A point takes part in linework: processed by the run (draw_flag 1) and not a JOG carrier.
bool takes_part(const FieldPoint* p);
// The special code (a setting text such as pc_str) stands as a code in the point's description.
bool has_special(const FieldPoint* p, const char* code);
// The figure's special codes at one point: closing code, rectangle width, SMO.
void read_figure_codes(const FieldPoint* p, LineworkFigure& fig);
