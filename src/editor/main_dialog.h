// The main code-table dialog "Field to Tarnex": the banner, the list of every definition in
// table order, the message line and the buttons of the editor's commands, the coordinate file and
// the drawing. Done codes: 9 draw, 52 edit points, 0 exit.
//
// The driver builds a fresh dialog for each pass and holds it in main_dialog (engine/tarnex.h).
#pragma once
#include <array>
#include <string>

struct FieldCodeDef;
class CListCtrl;
class CWnd;
class PopDialog;

constexpr int kCodeListColumns = 9;
// The coordinate-file and definition-file paths of the banner are shortened to this.
constexpr int kBannerPathSize = 49;

// The banner: "DATA:%s, CODE:%s" with both paths shortened, or "<NO DATA FILE>, CODE:%s" with the
// whole definition path when no coordinate file is current.
std::string file_names_banner();
void show_file_names(PopDialog* dialog);

// The texts of one list row (CODE, FULL NAME, DESC, SYMBOL, LINETYPE, ENTITY, TIE, LAYER, ON/OFF).
std::array<std::string, kCodeListColumns> code_row_texts(const FieldCodeDef& def);
// Writes the texts of def into an existing row of the list.
void set_code_row(CListCtrl* list, int row, const FieldCodeDef& def);

// The dialog with its tiles, actions and first enable states; not filled or shown.
PopDialog* build_main_dialog();
// One pass of the driver: builds the dialog into main_dialog, fills it, reads a coordinate file
// named by the caller, runs it and destroys it. The done code.
int run_main_dialog();

// Blanks the message, rewrites the banner and the rows (rebuild: all rows anew; else each row in
// place), then selects the rows of selected_rows again.
void refresh_code_list(PopDialog* dialog, int rebuild);
// Selects exactly the rows of selected_rows that exist and shows the first.
void reselect_rows(PopDialog* dialog);

// Tile actions.
int list_box_cb(CWnd* dialog, char* key, int reason);
int edit_cb(CWnd* dialog, char* key, int reason);
int edit_points_cb(CWnd* dialog, char* key, int reason);
int multiple_set_exit_cb(CWnd* dialog, char* key, int reason);
// The panel of the Multiple Set commands over the selected rows.
void multiple_set_panel(PopDialog* mainDialog);
