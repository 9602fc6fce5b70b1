// The state the code-table editor's dialogs and commands share, and the table helpers they use.
//
// State (module-wide; the code table itself is rooter/num_defs of engine/codetable.h):
//   selected_rows  the 0-based rows selected in the main list, ascending; grows with the
//                  selection. Its first row is the current row (0 when empty).
//   cut_list       the records removed by Cut, in cut order, chained by next; owned here until
//                  Paste puts them back into the table or the next Cut destroys them.
//   sort_by_layer  the kind of the last Sort: 0 by code, 1 by layer.
//   search_code    the last code searched for.
//   edit_def       the record the Edit Field Code Definition dialog works on: a row of rooter, or
//                  a new record not yet in the table.
//   edit_backup    a full copy of edit_def taken before an existing row is edited; null for a new
//                  record. Owned here; OK and Cancel destroy it.
//   insert_after   the row after which the Edit dialog's OK inserts a new record.
//   edit_dialog    the running Edit dialog, else null.
#pragma once
#include <string>
#include <vector>

struct FieldCodeDef;
class PopDialog;
class CWnd;

constexpr int kSearchCodeSize = 31;  // at most 30 characters

extern std::vector<int> selected_rows;
extern FieldCodeDef* cut_list;
extern int sort_by_layer;
extern char search_code[kSearchCodeSize];
extern FieldCodeDef* edit_def;
extern FieldCodeDef* edit_backup;
extern FieldCodeDef* insert_after;
extern PopDialog* edit_dialog;

// The first selected row; 0 when nothing is selected.
int current_row();
// selected_rows as text: "%d " per row (the form the list control reports).
std::string selected_rows_text();

// The record at a 0-based row of rooter, null past the end or for a negative row.
FieldCodeDef* def_at_row(int row);
// The row of a record in rooter, -1 when it is not there.
int row_of_def(const FieldCodeDef* def);
// The records of rooter in list order.
std::vector<FieldCodeDef*> table_rows();
// Relinks rooter in the given order and rebuilds the index.
void relink_table(const std::vector<FieldCodeDef*>& rows);
// Destroys every record of cut_list.
void clear_cut_list();

// A new dialog made the way every dialog of the editor is made, titled; tiles not yet added.
PopDialog* new_editor_dialog(const char* title);

// The main dialog's "message" tile shows text; nothing without a dialog.
void show_message(PopDialog* dialog, const char* text);
// A button whose dialog is built by a later unit: says so on the command line, changes nothing.
void say_not_available(const char* what);
