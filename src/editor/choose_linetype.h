// The "Choose Linetype" dialog: a row of the linetype table chosen by name (a list of the 109
// rows) or by picture (pages of 20 image buttons), written into edit_def's linetype; "userdash"
// and "hedge" then ask for their parameters ("Choose User Dash Settings", "Choose Hedge Width")
// and are written as userdash<dash>-<gap> and hedge<width>. The linetype tile "txt_LineType" of
// edit_dialog shows the answer when that dialog is open. Cancel leaves the linetype as it was.
//
// State (module-wide, kept between uses):
//   linetype_page   the page shown: 0-5, page p holding rows 20p to 20p + 19; 0 at each opening
//   dash_length, gap_length, hedge_width   the parameters, read again from the old linetype
//                   (read_line_params) before each choice
#pragma once

class CWnd;
class EZDialog;

constexpr int kLinetypePageSize = 20;
constexpr int kLastLinetypePage = 5;

extern short linetype_page;
extern double dash_length, gap_length, hedge_width;

// Builds and runs the dialog; the answer is edit_def's linetype.
void choose_linetype();

// Tile actions.
int linetype_ok_cb(CWnd* dialog, char* key, int reason);
int set_linestyle_list(CWnd* dialog, char* key, int reason);
int set_linestyle(CWnd* dialog, char* key, int reason);
int linetype_next_cb(CWnd* dialog, char* key, int reason);
int linetype_prev_cb(CWnd* dialog, char* key, int reason);
int dash_params_ok_cb(CWnd* dialog, char* key, int reason);
int hedge_params_ok_cb(CWnd* dialog, char* key, int reason);
int params_cancel_cb(CWnd* dialog, char* key, int reason);

// The buttons of the current page: bitmaps of rows 20p ... (enabled), the rest disabled; "prev"
// and "next" keep the page within 0-5.
void show_linetype_page(EZDialog* dialog);
// Dash 10, gap 30 and hedge width 10, replaced by what "userdash%lg-%lg" and "hedge%lg" read from old.
void read_line_params(const char* oldLinetype);
// For "userdash" and "hedge" exactly: asks for the parameters and writes the parameterised name
// into linetype (kDefLinetypeSize bytes).
void ask_line_params(char* linetype);
