// The Edit Field Code Definition dialog over edit_def (editor_state.h): every property of one
// definition on one page, the enable rules between its tiles, and OK, Cancel and the placing of
// a new record (edit_dialog_ok.cpp).
#pragma once

class CWnd;
class EZDialog;
class PopDialog;
struct FieldCodeDef;

// Runs the dialog on edit_def (the caller sets edit_def, edit_backup and insert_after). 1 when
// accepted (a new record is then in the table), 0 when cancelled. Afterwards edit_backup is
// gone, and after a cancel a new edit_def too. The done code is also left in editor_state.
int edit_definition_dialog();
// The dialog with all its tiles, not yet filled or shown.
PopDialog* build_edit_dialog();
// Fills the tiles from def as the dialog opens. A category row or a code sequence fills only the
// code, the description and its toggle.
void fill_edit_dialog(PopDialog* dialog, const FieldCodeDef& def);
// 1 while the open dialog shows all the tiles of a plain definition, 0 for a category row or a
// code sequence (only code, description and the toggle were filled).
extern int edit_filled_all;

// 1 when the toggle or radio reads "1".
int tile_reads_one(EZDialog* dialog, const char* key);

// Enable rules (tile actions; each reads tiles and enables others).
int use_code_cb(CWnd* dialog, char* key, int reason);
int unit_symbol_cb(CWnd* dialog, char* key, int reason);
int category_cb(CWnd* dialog, char* key, int reason);
int sequence_toggle_cb(CWnd* dialog, char* key, int reason);
int entity_type_cb(CWnd* dialog, char* key, int reason);
int random_rotate_cb(CWnd* dialog, char* key, int reason);
int distinct_point_layer_cb(CWnd* dialog, char* key, int reason);
int attr_format_cb(CWnd* dialog, char* key, int reason);
int separate_layers_cb(CWnd* dialog, char* key, int reason);
void linetype_sizes_enable(EZDialog* dialog);

// OK and Cancel of the dialog.
int edit_ok_cb(CWnd* dialog, char* key, int reason);
int edit_cancel_cb(CWnd* dialog, char* key, int reason);
// What Cancel undoes: edit_def set back from edit_backup (which is destroyed), or a new record
// destroyed (edit_def null).
void undo_edit();
// Links newDef into rooter behind after (null: the first row); behind the first row the user is
// asked "Add Row" (above or below). Counts it and marks the table changed.
void insert_def(FieldCodeDef* newDef, FieldCodeDef* after);
