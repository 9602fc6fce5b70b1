// "Select Style": one of the drawing's text styles, or a typed style name.
#pragma once

class CWnd;

constexpr int kChosenStyleSize = 256;  // a chosen style name: at most 255 characters

// 1 when the user accepted a name (copied into out, kChosenStyleSize bytes), 0 when cancelled.
// out is emptied first. parent (may be null) becomes the dialog's parent window.
int select_text_style(CWnd* parent, char* out);

// Tile actions of the dialog.
int style_list_cb(CWnd* dialog, char* key, int reason);
int style_name_cb(CWnd* dialog, char* key, int reason);
int style_ok_cb(CWnd* dialog, char* key, int reason);
