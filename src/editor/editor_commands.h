// The commands of the main code-table dialog that work on the table as a whole: Sort, Search,
// Add, Copy, Cut, Paste, Save, Save As and Exit, and the actions that end the editor's small
// questions with fixed done codes. They change rooter in place and leave the main list matching.
#pragma once

class CWnd;
class PopDialog;

// Done codes of the editor's questions.
enum EditorAnswer {
    kQuitYes = 5,
    kQuitNo = 6,
    kSavePromptSave = 11,
    kSavePromptNo = 6,
    kRowAbove = 1,
    kRowBelow = 0,
    kSortChosen = 3,
    kSearchChosen = 3,
};

// Sorts every run of rows between category rows by itself (by layer when byLayer, else by
// code, byte order); category rows keep their places. 0 when the table was left alone.
int sort_table_runs(int byLayer);
// The row the search for code selects (code upper-cased by the caller): the exact code, else
// the last code the text matches as a wildcard pattern or a wildcard definition covering it,
// else the first code that begins with it. -1 when none; category rows are never found.
int find_search_row(const char* code);

// Writes the table to DefName through the definition-file writer. The dialog's "message" tile
// (when a dialog is given) shows "Saved %s", or the failure, which also goes to the command
// line; a failed save leaves the old file. RTNORM or RTERROR.
int save_definitions(PopDialog* dialog);

// Exit: with a changed table asks "Quitting" (Yes saves); then ends the dialog with 0. Without
// a dialog only the question runs. A save that fails keeps the dialog open.
void quit_cb(PopDialog* dialog, const char* key, int reason);

// Tile actions of the main dialog.
int sort_cb(CWnd* dialog, char* key, int reason);
int search_cb(CWnd* dialog, char* key, int reason);
int add_cb(CWnd* dialog, char* key, int reason);
int copy_cb(CWnd* dialog, char* key, int reason);
int cut_cb(CWnd* dialog, char* key, int reason);
int paste_cb(CWnd* dialog, char* key, int reason);
int save_as_cb(CWnd* dialog, char* key, int reason);

// Actions of fixed done codes.
int quit_yes_cb(CWnd* dialog, char* key, int reason);
int quit_no_cb(CWnd* dialog, char* key, int reason);
int save_prompt_save_cb(CWnd* dialog, char* key, int reason);
int save_prompt_no_cb(CWnd* dialog, char* key, int reason);
int row_above_cb(CWnd* dialog, char* key, int reason);
int row_below_cb(CWnd* dialog, char* key, int reason);
