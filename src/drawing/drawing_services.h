// Services of the drawing subsystem that the drawing command, its phases and the code-table
// driver call. This is the one place the command's units find them: the point records and the
// point-drawing manager, the extended data of drawn entities, layers and text styles, and the
// linetype table live in their own units' headers, included here. A unit that builds a further
// service the command calls adds its header here.
#pragma once
#include "drawing/figure_layers.h"
#include "drawing/label_box.h"
#include "drawing/layers_styles.h"
#include "drawing/linetype_table.h"
#include "drawing/linetypes.h"
#include "drawing/linework_makers.h"
#include "drawing/notes_file.h"
#include "drawing/point_draw.h"
#include "drawing/point_draw_mgr.h"
#include "drawing/point_groups.h"
#include "drawing/point_xdata.h"
#include "drawing/polyline_entities.h"
#include "drawing/rect_circle.h"

#include "geometry/vertex_chain.h"

struct FieldPoint;
struct FieldCodeDef;
class EntityRecordList;
class PointNumberList;
struct RunState;

// Offsets of a figure (OH, OFL, OFB, OV), reset when a figure starts; a point without offset codes
// keeps the values of the point before it. value: positive right of the direction of travel.
struct FigureOffsets {
    double value = 0;   // horizontal offset, drawing units
    int kind = 0;       // 0 none, 1 one side, 2 both sides
    double ov = 0;      // vertical offset, added to z
    int ovSeen = 0;     // a point of a 3D figure had OV
    int perVertex = 0;  // 3D figures: a second offset code was met
};

// What the figure passes of the linework hand the shape services: the figure being drawn.
struct LineworkFigure {
    FieldCodeDef* def = nullptr;
    VertexNode* chain = nullptr;   // the chain being built (ends in one empty node, keep 0)
    VertexNode* last = nullptr;    // its last vertex written, where walks to the tail start (null: chain)
    PlineProps* props = nullptr;   // the run's polyline properties for this figure
    PointNumberList* tag = nullptr;
    const char* layer = "";        // the figure's line layer
    int threeD = 0;                // the 3D pass
    int setLinetype = 1;           // entities get the definition's linetype explicitly
    int closingCode = 0;           // 0 none, 1 CLO, 2 RECT, 3 parallelogram
    double rectWidth = 0;
    int smo = 0;                   // SMO met: the figure is smoothed
    int smooth = 0;                // its polyline is smoothed (set at its end; offsets get the same)
    int closed = 0;                // set by close_rectangle when it closed the figure
    FigureOffsets offsets;
};

// Curves between PC and PT: adds the curve's vertices to fig.chain for the point at *index (which
// starts a curve), may move *index to the curve's last point and answers the current point; null
// when no curve was drawn (the caller then makes a plain vertex).
FieldPoint* add_curve_vertices(RunState& run, LineworkFigure& fig, int* index);
// Reads the offset codes of a point into the figure's offsets (polyline 1 also reads OV).
void read_offset_codes(FieldPoint* pt, FigureOffsets* offsets, int polyline, int threeD);
// The offset lines of the segment p1-p2 of a LINE figure.
void draw_segment_offsets(const double p1[3], const double p2[3], LineworkFigure& fig, EntityRecordList* records);
// The offset polylines of a polyline figure (its chain before the figure's own polyline is made).
void draw_polyline_offsets(LineworkFigure& fig, EntityRecordList* records);
// JPN links of a point: a line from it to every point named after a JPN code.
void draw_jpn_links(FieldPoint* pt, FieldCodeDef* def, FieldPoint* points, double offset, double verticalOffset,
                    int setLinetype, int makeLayer, int primary, const char* startLayer, EntityRecordList* records);
// Closing codes 2 (RECT) and 3 (parallelogram) of a finished polyline chain.
void close_rectangle(LineworkFigure& fig);
// A CIR point at index: draws its circle; answers the index of the last point the circle used.
int draw_circle_figure(RunState& run, int index);
// The look of a linetype of rows 26-108 along the drawing's last entity (a LINE or a polyline).
void draw_special_linetype(int row, const char* linetype, double lineTextSize, double lineSpacing,
                           const char* layer, PointNumberList* tag, EntityRecordList* records);
