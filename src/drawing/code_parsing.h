// Per-point code parsing of a drawing run: one walk over the points in drawing order decides
// which points the run processes and how each stands in its figure (draw_flag, figure_state,
// figure_open, the circle mark), appends "PC" and "PT" where curves begin and end, and takes
// the extents of the processed points. The description carries this by the coding method of the
// settings: the sign codes of the module's own coding, Eagle Point markers or CAiCE marks.
#pragma once
#include "util/cstring_helpers.h"

struct FieldCodeDef;
struct FieldPoint;

// Values of FieldPoint::figure_state beyond the entity types of a definition.
constexpr short kFigureEnds = -1;
constexpr short kFigurePointsOnly = 0;
constexpr short kFigureLine = 1;
constexpr short kFigure2DPolyline = 2;
constexpr short kFigure3DPolyline = 3;
constexpr short kFigureCurve = 4;
constexpr short kFigureSmoothed = 5;
constexpr short kFigure3DAnd2D = 7;

// Minimum and maximum X and Y of the points a run processes; kNoValue until a point is taken.
struct PointExtents {
    double minX = kNoValue, minY = kNoValue, maxX = kNoValue, maxY = kNoValue;
    void Take(double x, double y);
};

// 1 when cur starts another figure than prev (prev null, other code texts, suffix rule, CAiCE
// code or line numbers), else 0.
int different_figure(FieldPoint* prev, FieldPoint* cur);
// Appends a blank and code to the working description when it fits (length + code + 1 below
// 255); otherwise prints a message and leaves the description.
void append_code(FieldPoint* pt, const char* code);
// "PT" appended when curveOpen is 1; the figure ends at pt.
void end_figure(FieldPoint* pt, int curveOpen);
int is_closing_code(const char* description);
int is_figure_end_code(const char* description);
// The nearest processed point before index, unless it ends its figure; null otherwise.
FieldPoint* previous_drawn_point(FieldPoint** points, int index);
// The nearest processed point after index (below count); null when none, or when anyState is 0
// and the point at index ends its figure.
FieldPoint* next_drawn_point(FieldPoint** points, int index, int count, int anyState);

// The walk over points[0..count). range is the run's point range (null or empty: every point);
// defaultDef is given to points without a definition (null leaves them without one, read as a
// point-only definition with processing on); extents (or null) takes every processed point.
void parse_point_codes(FieldPoint** points, int count, const char* range, FieldCodeDef* defaultDef,
                       PointExtents* extents);
