// The drawing command: its set-up, the choice of mode, and the frame that runs the phases and
// releases what a run made on every return path.
//
// State: preview and sorted_points (draw_command.h) are defined here.
#include "drawing/draw_command.h"

#include "drawing/result_set.h"
#include "drawing/run_state.h"
#include "editor/load_data_file.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "host/pending.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"

#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"

#include <exception>
#include <new>
#include <string>

int preview = 0;
FieldPoint** sorted_points = nullptr;

// Runs phases 4 to 15 (draw_phases.cpp).
int run_drawing_phases(RunState& run, const DrawPhases& phases);

void PlanBox::extend(double x, double y)
{
    if (empty()) {
        minX = maxX = x;
        minY = maxY = y;
        return;
    }
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
}

RunState::RunState(int mode_, EntityRecordList* records_) : mode(mode_), records(records_)
{
    initPlineProps(&plineProps);
    erasePoint = std::make_unique<PointDraw>();
    eraseManager = std::make_unique<PointDrawMgr>(0, false);
    drawPoint = std::make_unique<PointDraw>();
    drawManager = std::make_unique<PointDrawMgr>(0, false);
    pointList = std::make_unique<PointNumberList>();
}

namespace {

// The view at the start of the run: 1.5 view heights wide, one high, about VIEWCTR.
void read_view_box(PlanBox* box)
{
    double centre[3] = {0, 0, 0};
    double size = 0.0;
    get_sysvar_point(centre, "VIEWCTR");
    get_sysvar_real(&size, "VIEWSIZE");
    box->minX = centre[0] - 0.75 * size;
    box->maxX = centre[0] + 0.75 * size;
    box->minY = centre[1] - 0.5 * size;
    box->maxY = centre[1] + 0.5 * size;
}

// 12 for release 12, else 13. The leading number of ACADVER decides: a later release whose
// version text merely holds "12" (15.12) is no release 12.
int read_acad_release()
{
    double version = get_acadver_number();
    return version >= 12.0 && version < 13.0 ? 12 : 13;
}

// Phase 1. false when the code table is empty (the run ends with kDrawNothing).
bool set_up(RunState& run)
{
    register_app("TARNEX");
    register_app("SPT");
    register_app("PNTNO");
    read_view_box(&run.view_box);
    run.acad_release = read_acad_release();
    register_app("HARDBRK");
    if (!rooter) {
        // The definition file, when one is named, on a line of its own.
        std::string text = "Error: No codes defined";
        if (DefName[0]) text = text + "\n" + DefName;
        message_box(text.c_str());
        return false;
    }
    for (FieldPoint* pt = pt_root; pt; pt = pt->next) trim_string(pt->name, 0, nullptr, nullptr);
    return true;
}

// Mode 2: the range of "tnx_buf", every kind, earlier output of the range erased. false when the
// variable is unset or empty.
bool take_range_mode()
{
    qlString range;
    if (!get_lisp_qlstring(&range, "tnx_buf") || range.GetLength() == 0) return false;
    rons = range;
    erase_old = 1;
    erase_old_in_range = 1;
    drawing_mode = kDrawAllKinds;
    return true;
}

// Phase 2 and 3. -1 when the run goes on, else its result.
int choose_mode(RunState& run, const DrawPhases& phases)
{
    switch (run.mode) {
    case kModeRange:
        return take_range_mode() ? -1 : kDrawNothing;
    case kModeCurrentLinework:
        run.eraseKinds = kDrawLineworkBit | kDrawFacesBit;
        return -1;
    case kModeCurrent:
        return -1;
    case kModeDialog:
    case kModeDialogNoPreview: {
        int r = phases.options(run);
        if (r == 0) return kDrawNothing;
        if (r == 2) return kDrawEditCodes;
        if (drawing_mode == 0) {
            acutPrintf("No entities were chosen to be drawn!\n");
            return kDrawNothing;
        }
        // Only the dialog with the "Preview Only" toggle makes a preview.
        run.preview = run.mode == kModeDialog && preview == 1 ? 1 : 0;
        return -1;
    }
    default:
        acutPrintf("\nUnknown drawing mode %d: nothing drawn.", run.mode);
        return kDrawNothing;
    }
}

int run_command(RunState& run, const DrawPhases& phases)
{
    if (!set_up(run)) return kDrawNothing;
    int r = choose_mode(run, phases);
    if (r >= 0) return r;
    return run_drawing_phases(run, phases);
}

// finish_run on every way out of the run, exceptions included.
struct RunFinisher {
    RunState& run;
    ~RunFinisher() { finish_run(run); }
};

}  // namespace

int draw_tarnex_with(const DrawPhases& phases, int mode, EntityRecordList* list)
{
    try {
        RunState run(mode, list);
        RunFinisher finisher{run};
        return run_command(run, phases);
    } catch (const std::bad_alloc&) {
        acutPrintf("\nThe drawing command stopped: not enough memory.");
        return kDrawAborted;
    } catch (const std::exception& e) {
        acutPrintf("\nThe drawing command stopped: %s", e.what());
        return kDrawAborted;
    }
}

int draw_tarnex(int mode, EntityRecordList* list) { return draw_tarnex_with(DrawPhases{}, mode, list); }

void draw_cb(PopDialog* dialog, const char* key, int reason)
{
    if (!CRDName[0]) load_data_file(dialog, key, reason);
    if (CRDName[0]) done_dialog(dialog, 9);
}

void thaw_layer(const char* layer)
{
    if (!layer || !layer[0]) return;
    resbuf* record = acdbTblSearch("LAYER", layer, 0);
    if (!record) return;
    acutRelRb(record);
    acedCommand(RTSTR, "_.LAYER", RTSTR, "_T", RTSTR, layer, RTSTR, "", 0);
}
