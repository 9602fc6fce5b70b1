// The drawing command: one call turns the current field points into drawing content following the
// code table and the settings.
//
// State (module-wide):
//   preview        int  "Preview Only" of the Draw Options dialog, kept in memory only; a run
//                       without the dialog (modes 2 to 4) is never a preview, whatever it holds.
//   sorted_points  FieldPoint*[num_pnts] of one run in drawing order (acad_malloc); null between
//                  runs: every run releases it on every return path.
#pragma once

struct FieldPoint;
class EntityRecordList;
class PopDialog;

extern int preview;
extern FieldPoint** sorted_points;

// Results of draw_tarnex.
enum DrawResult {
    kDrawNothing = 0,    // nothing drawn: no code table, empty "tnx_buf", dialog cancelled, no kind chosen
    kDrawDone = 1,       // the run went through
    kDrawEditCodes = 2,  // the user pressed "&Edit Codes/Points" in the options dialog
    kDrawAborted = 3,    // the user aborted the run (undefined-code dialog, user break): not completed
};

// Modes of draw_tarnex.
enum DrawMode {
    kModeDialog = 0,         // Draw Options dialog, "Preview Only" enabled
    kModeDialogNoPreview = 1,
    kModeRange = 2,          // no dialog; the range from the AutoLISP variable "tnx_buf", all kinds
    kModeCurrent = 3,        // no dialog, current settings
    kModeCurrentLinework = 4 // as 3; the erase of earlier output spares points, symbols and texts
};

// Runs the drawing command in mode 0 to 4. list: an entity-record list the makers fill instead of
// drawing (no caller passes one; null changes nothing). A DrawResult.
int draw_tarnex(int mode, EntityRecordList* list);

// Action of the code-table dialog's "&Draw..." button: with no coordinate file current it reads one
// first (load_data_file, which lets the user pick one); when one is then current the dialog ends
// with 9, else it stays open.
void draw_cb(PopDialog* dialog, const char* key, int reason);

// Thaws the layer when the drawing has it ("_.LAYER" "_T" layer ""); nothing otherwise.
void thaw_layer(const char* layer);
