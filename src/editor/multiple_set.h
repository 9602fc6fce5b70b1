// The Multiple Set commands of the main code-table dialog: one value written into every selected
// row at once. This unit holds the steps they share (the scratch record, the writing into the
// selected rows) and the five commands that need no dialog of their own: symbol, linetype,
// entity type, processing on and processing off. The commands with a dialog are in
// multiple_set_dialogs.cpp.
//
// State: none of its own. A command makes a scratch record edit_def (editor_state.h) while it
// runs, so that the pickers and dialogs that fill edit_def fill the scratch record; the record is
// destroyed at the end and edit_def is null again. Rows are those of selected_rows; a row past the
// end of the table names no record and is skipped (also when it is the first one).
#pragma once

class CWnd;
struct FieldCodeDef;

// Copies the fields of one command from the scratch record into a row's record.
using CopyFields = void (*)(FieldCodeDef& row, const FieldCodeDef& scratch);

// A fresh record with the definition defaults, made edit_def.
FieldCodeDef* begin_scratch();
// Destroys the scratch record; edit_def becomes null.
void end_scratch(FieldCodeDef* scratch);
// The record of the first selected row (row 0 when nothing is selected); null past the end.
FieldCodeDef* first_selected_def();
// Copies the fields into every selected row (one walk of the table), rewrites the main list's
// rows in place, selects the rows again and marks the table changed.
void apply_to_selected_rows(const FieldCodeDef& scratch, CopyFields copy);
// Processing on (1) or off (0) for every selected row that exists, which marks the table changed;
// the list is rewritten in place also when no row was written.
void set_processing_of_selected_rows(short on);

// Tile actions of the Multiple Set panel.
int symbol_all_cb(CWnd* dialog, char* key, int reason);
int linetype_all_cb(CWnd* dialog, char* key, int reason);
int entity_all_cb(CWnd* dialog, char* key, int reason);
int on_all_cb(CWnd* dialog, char* key, int reason);
int off_all_cb(CWnd* dialog, char* key, int reason);

class EZDialog;

// Reads the edit key of dialog as a number for the value named name: the whole text (blanks
// around it allowed) one finite number, at least low (above low when aboveLow). Otherwise shows
// a message naming the value and the text, focuses the tile and returns false.
bool read_number_tile(EZDialog* dialog, const char* key, const char* name, double low, bool aboveLow,
                      double* out);
