// The code-table driver: the body of a drawing request. It starts the drawing command at once or
// runs the code-table dialog, hands control between the two, and after a completed drawing runs
// the family's overlap fixing ("vx:cogoutil" of the companion module "cogoutil").
//
// State (module-wide):
//   editor_state  int  the driver's loop state: 9 open the code-table dialog (again), 3 a drawing
//                      ran to its end (the overlap fixing may follow), 4 the drawing was cancelled
//                      or aborted, 0 the user left the dialog, 51 report asked for, 52 point editing
//                      asked for. The editor's dialogs also leave their done codes in it; the
//                      driver tests it only right after assigning it.
#pragma once

struct resbuf;
class EntityRecordList;

extern int editor_state;

// Values of editor_state.
enum EditorState {
    kEditorExit = 0,
    kEditorDrawn = 3,
    kEditorCancelled = 4,
    kEditorOpenDialog = 9,
    kEditorReport = 51,
    kEditorEditPoints = 52,
};

// args: the arguments of "vx:tarnex" from its third on, or null; mode: the start mode when args is
// null (with args, define_tarnex gives it); readData: read the coordinate file before a drawing
// run; list: handed to draw_tarnex. With args the code table and the field points are freed at
// the end.
void field_to_tarnex(struct resbuf* args, int mode, int readData, EntityRecordList* list);

// The loop state after draw_tarnex returned result in the given mode (0: also the dialog's
// "&Draw..."). An aborted run is never completed: it neither offers to save nor fixes overlaps.
int state_after_drawing(int mode, int result);
