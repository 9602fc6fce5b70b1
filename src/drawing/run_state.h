// The state one run of the drawing command shares between its phases, and the phases themselves.
//
// A RunState lives for one call of draw_tarnex. Its records and managers are constructed with it
// and destroyed in reverse order (the point-number list, the draw manager, its scratch record, the
// erase manager, its scratch record); destroying a manager puts back the system variables it
// changed. Everything else a run makes (sorted_points, a DEFAULT definition of its own, a preview
// marker and the preview's output, the saved code texts) is released by finish_run, which runs on
// every return path.
//
// Conventions: plan boxes hold x and y in drawing units; a box whose minX is kNoExtent holds no
// point yet ("no value").
#pragma once
#include "drawing/drawing_services.h"
#include "drawing/tags.h"
#include "geometry/vertex_chain.h"

#include "cadhost/adscodes.h"

#include <memory>

struct FieldCodeDef;
class EntityRecordList;

constexpr double kNoExtent = 98765432.1;

// Bits of the kinds to draw and to erase (drawing_mode).
constexpr int kDrawPointsBit = 1;
constexpr int kDrawLineworkBit = 2;
constexpr int kDrawSymbolsBit = 4;
constexpr int kDrawFacesBit = 8;
constexpr int kDrawAllKinds = 15;

struct PlanBox {
    double minX = kNoExtent, minY = kNoExtent, maxX = -kNoExtent, maxY = -kNoExtent;
    bool empty() const { return minX == kNoExtent; }
    void extend(double x, double y);
};

struct RunState {
    RunState(int mode, EntityRecordList* records);
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    int mode;
    EntityRecordList* records;   // not owned; null: draw
    int preview = 0;             // this run is a preview (only modes 0 and 1)
    int eraseKinds = kDrawAllKinds;  // kinds of earlier output the erase may remove (mode 4: 2 | 8)

    PlineProps plineProps;
    // Constructed in this order, destroyed in the reverse one.
    std::unique_ptr<PointDraw> erasePoint;
    std::unique_ptr<PointDrawMgr> eraseManager;
    std::unique_ptr<PointDraw> drawPoint;
    std::unique_ptr<PointDrawMgr> drawManager;
    std::unique_ptr<PointNumberList> pointList;

    char startLayer[kLayerNameSize] = "0";  // CLAYER when the points phase began
    int acad_release = 13;       // 12 when ACADVER holds "12"
    PlanBox view_box;            // the view at the start of the run
    PlanBox point_extents;       // points processed by the run
    int realZModePoints = 0;     // copy of giRealZMode_Points after the erase
    int overLength = 0;          // figures broken at a segment longer than max_len
    int overHeight = 0;          // figures broken at a height step larger than max_dz

    FieldCodeDef* defaultDef = nullptr;  // the run's DEFAULT definition
    int defaultCreated = 0;              // 1: made for this run (deleted by finish_run)
    int codesSaved = 0;                  // 1: the code texts were saved and are put back at the end

    ads_name preview_marker = {0, 0};    // the marker POINT; null until made
    int finished = 0;                    // finish_run has run
};

// The phases that other units build. Each gets the run's state. A unit not built yet has a weak
// stand-in that does the least and says so.
// Draw Options dialog loop (modes 0 and 1): 0 cancel, 1 OK, 2 "&Edit Codes/Points". It may set
// preview (mode 0).
int draw_options_phase(RunState& run);
// Erases the entities of earlier runs of the kinds in run.eraseKinds (only when erase_old is 1).
void erase_earlier_output(RunState& run);
// Points and codes: sorted_points (num_pnts entries), the DEFAULT definition (run.defaultDef and
// run.defaultCreated), the saved code texts (run.codesSaved = 1 once saved), the undefined-code
// check. 1 when the user aborted in the undefined-code dialog, else 0.
int prepare_points_and_codes(RunState& run);
// Per-point parsing: draw_flag, figure_state, figure_open and run.point_extents.
void parse_point_codes(RunState& run);
// Automatic point groups and the points with symbols and labels. 1 when the user broke off.
int points_phase(RunState& run);
// 3D faces (drawing_mode bit 8). 1 when the user broke off.
int faces_phase(RunState& run);
// The linework figures (drawing_mode bit 2). 1 when the user broke off.
int linework_phase(RunState& run);
// restore_point_codes, which puts the saved code texts back at the end: drawing/point_preparation.h.

// The phase table a run calls (tests give their own).
struct DrawPhases {
    int (*options)(RunState&) = draw_options_phase;
    void (*erase)(RunState&) = erase_earlier_output;
    int (*prepare)(RunState&) = prepare_points_and_codes;
    void (*parse)(RunState&) = parse_point_codes;
    int (*points)(RunState&) = points_phase;
    int (*faces)(RunState&) = faces_phase;
    int (*linework)(RunState&) = linework_phase;
};

// draw_tarnex with an explicit phase table.
int draw_tarnex_with(const DrawPhases& phases, int mode, EntityRecordList* list);
