// The code-table driver.
//
// State: editor_state (code_table_driver.h) is defined here.
#include "editor/code_table_driver.h"

#include "coordfiles/crd_loader.h"
#include "drawing/draw_command.h"
#include "editor/editor_state.h"
#include "editor/load_data_file.h"
#include "editor/main_dialog.h"
#include "editor/report_dialog.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/lisp_vars.h"
#include "host/pending.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"

int editor_state = 0;

namespace {

// The short the overlap fixing of "vx:cogoutil" is asked for.
constexpr short kCogoFixOverlaps = 61;

// "vx:crdedit" edits the coordinate file; then the points are read again without asking.
void run_crd_editor()
{
    resbuf* args = acutBuildList(RTSTR, "vx:crdedit", RTSTR, CRDName, RTSTR, lspdir, 0);
    if (args) {
        resbuf* result = nullptr;
        if (acedInvoke(args, &result) == RTNORM) acutRelRb(result);
        acutRelRb(args);
    }
    // The flag is module-wide, so it is set just around this one read; left at 1 it would also
    // govern the next read of coordinates.
    read_named_crd = 1;
    load_data_file(nullptr);
    read_named_crd = 0;
}

// The passes of the code-table dialog while it is to be opened (again).
void run_dialog_loop(EntityRecordList* list)
{
    // Each pass ends by assigning the state the next test looks at. A drawing that comes back with
    // kDrawEditCodes gives 9 and shows the dialog again, as do the report and the point editor; a
    // done code such as 0 falls to the last branch and ends the loop.
    while (editor_state == kEditorOpenDialog) {
        const int done = run_main_dialog();
        if (done == kEditorOpenDialog) {
            editor_state = state_after_drawing(kModeDialog, draw_tarnex(kModeDialog, list));
        } else if (done == kEditorReport) {
            report_codes_points(nullptr);
            editor_state = kEditorOpenDialog;
        } else if (done == kEditorEditPoints) {
            run_crd_editor();
            editor_state = kEditorOpenDialog;
        } else {
            editor_state = done;
        }
    }
}

// "vx:cogoutil" with (user folder, 61, rons) when "cogoutil" loads; its answer is not examined.
void fix_overlaps_now()
{
    if (!arx_load("cogoutil")) {
        char name[64] = "cogoutil";
        arx_version_suffix(name, sizeof name);
        acutPrintf("\nThe overlap fix needs the coordinate-geometry module %s in the program folder; it could not "
                   "be loaded, so the labels stay as drawn.",
                   name);
        return;
    }
    resbuf* args = acutBuildList(RTSTR, "vx:cogoutil", RTSTR, usrdir, RTSHORT, kCogoFixOverlaps, RTSTR,
                                 rons.buffer, 0);
    if (args) {
        resbuf* result = nullptr;
        if (acedInvoke(args, &result) == RTNORM) acutRelRb(result);
        acutRelRb(args);
    }
    arx_unload("cogoutil");
}

}  // namespace

// The abort is tested before the mode, so an aborted direct run gives 4 as well; any other result
// outside dialog mode counts as drawn. In dialog mode only kDrawDone reaches quit_cb, and the
// callers store the returned state after it has run.
int state_after_drawing(int mode, int result)
{
    if (result == kDrawAborted) return kEditorCancelled;
    if (mode != kModeDialog) return kEditorDrawn;
    if (result == kDrawEditCodes) return kEditorOpenDialog;
    if (result == kDrawDone) {
        quit_cb(nullptr, nullptr, 0);
        return kEditorDrawn;
    }
    return kEditorCancelled;
}

void field_to_tarnex(struct resbuf* args, int mode, int readData, EntityRecordList* list)
{
    if (args) {
        mode = define_tarnex(args);
        if (mode == -1) {
            // -1 ends the request before the dialog or a drawing starts; the table and points are
            // freed here because the return skips the cleanup at the end.
            free_defs_and_points();
            return;
        }
        read_named_crd = crd_given;
    }
    if (mode >= kModeDialog && mode <= kModeCurrentLinework) {
        crd_read_once = 0;
        if (readData) load_data_file(nullptr);
        // Dialog mode with an empty table (rooter null) has no definitions to draw with, so the
        // dialog opens first.
        if (mode == kModeDialog && !rooter) editor_state = kEditorOpenDialog;
        else editor_state = state_after_drawing(mode, draw_tarnex(mode, list));
    } else {
        editor_state = kEditorOpenDialog;
    }
    run_dialog_loop(list);
    if (args) {
        free_defs_and_points();
        clear_cut_list();
    }
    // Comes last because only the final state tells whether the drawing ran to its end; a dialog
    // left with 0 or an abort with 4 skips it.
    if (editor_state == kEditorDrawn && fix_overlaps == 1) fix_overlaps_now();
}
