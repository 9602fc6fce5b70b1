// The phases of one drawing run after the choice of mode, in their order.
//
// State: none of its own (the run's state is a RunState; the settings are module-wide).
#include "drawing/draw_command.h"
#include "drawing/result_set.h"
#include "drawing/run_report.h"
#include "drawing/run_state.h"

#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/lisp_vars.h"

int run_drawing_phases(RunState& run, const DrawPhases& phases);

namespace {

// Phase 4.
void set_up_draw_manager(RunState& run)
{
    register_app("TARNEX");
    run.drawManager->ReadSettings();
    run.drawManager->SetElevPrefix(elev_prefix);
    run.drawManager->SetElevSuffix(elev_suffix);
}

// Phase 6.
void thaw_label_layers(RunState& run)
{
    run.realZModePoints = giRealZMode_Points;
    if (bPrntNmbr == 1) thaw_layer("PNTNO");
    if (bPrntElev == 1) thaw_layer("PNTELEV");
    if (bPrntDesc == 1) thaw_layer("PNTDESC");
}

// Phase 7: a preview's marker goes before everything it draws, at the first point in plan.
void make_preview_marker(RunState& run)
{
    double at[3] = {0, 0, 0};
    if (pt_root) {
        at[0] = pt_root->x;
        at[1] = pt_root->y;
    }
    make_marker(run, at);
}

// Phase 8.
void link_to_coordinate_file(RunState& run)
{
    long link = 0;
    if (!run.preview && !get_lisp_int(&link, "linkon1")) link = 0;
    run.drawManager->SetCrdFile(CRDName, run.preview ? 0 : static_cast<int>(link));
    run.drawManager->SetTarnexTags(1);
}

// Phase 13: the end of a run without linework.
int end_without_linework(RunState& run)
{
    zoom_after_run(run, 1);
    if (run.preview) end_preview(run);
    return kDrawDone;
}

// Phases 14 and 15.
int draw_linework_and_end(RunState& run, const DrawPhases& phases)
{
    if (!run.preview) {
        const double origin[3] = {0, 0, 0};
        make_marker(run, origin);
    }
    break_long_segments(run);
    if (phases.linework(run)) return kDrawAborted;
    show_length_warnings(run);
    if (run.preview) {
        zoom_after_run(run, 0);
        end_preview(run);
    } else {
        collect_pick_set(run);
        zoom_after_run(run, 0);
    }
    return kDrawDone;
}

int run_phases(RunState& run, const DrawPhases& phases)
{
    set_up_draw_manager(run);
    // A preview leaves the drawing as it was: it erases no earlier output.
    if (erase_old == 1 && !run.preview) phases.erase(run);
    thaw_label_layers(run);
    if (run.preview) make_preview_marker(run);
    link_to_coordinate_file(run);
    if (phases.prepare(run)) return kDrawAborted;
    phases.parse(run);
    if (!get_sysvar_str(run.startLayer, sizeof run.startLayer, "CLAYER")) bounded_copy(run.startLayer, "0");
    if (phases.points(run)) return kDrawAborted;
    if ((drawing_mode & kDrawFacesBit) && phases.faces(run)) return kDrawAborted;
    if (!(drawing_mode & kDrawLineworkBit)) return end_without_linework(run);
    return draw_linework_and_end(run, phases);
}

}  // namespace

// The phases, then the run's summary on the command line, whatever their result. A run that
// hands its records to a list draws nothing and says nothing.
int run_drawing_phases(RunState& run, const DrawPhases& phases)
{
    begin_run_report();
    const int r = run_phases(run, phases);
    if (run.records) clear_unanswered_questions();
    else print_run_summary(run);
    return r;
}
