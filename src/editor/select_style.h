// "Select Style": one of the drawing's text styles, or a typed style name.
#pragma once

class CWnd;

constexpr int kChosenStyleSize = 256;  // a chosen style name: at most 255 characters

// 1 when the user accepted a name (copied into out, kChosenStyleSize bytes), 0 when cancelled.
// out is emptied first. parent (may be null) becomes the dialog's parent window.
int select_text_style(CWnd* parent, char* out);

// The dialog over the drawing's text styles, not yet run (the chosen name emptied).
class PopDialog;
PopDialog* make_select_style_dialog(CWnd* parent);

// Tile actions of the dialog. style_list_cb puts the selected row's name into "style_nm" and on
// a double click (reason 16) accepts it. The framework drops a double click that follows the
// selection change it caused while that one still waits to be run.
int style_list_cb(CWnd* dialog, char* key, int reason);
int style_name_cb(CWnd* dialog, char* key, int reason);
int style_ok_cb(CWnd* dialog, char* key, int reason);
