// The small dialogs of the Edit dialog's buttons "define", "symbol_pts" and "set_layers":
// "Define Code Sequence", "Define Symbol Placement Points" and "Set Separate Layers". Each works
// on edit_def and writes into it on its own OK; its Cancel, Esc and the close box change nothing
// (the Edit dialog's Cancel still restores the whole record). None sets defs_changed.
#pragma once

class CWnd;

// The dialogs (their done code goes to editor_state, except for Set Separate Layers).
int code_sequence_dialog(CWnd* dialog, char* key, int reason);
int placement_points_dialog(CWnd* dialog, char* key, int reason);
int separate_layers_dialog(CWnd* dialog, char* key, int reason);

// Their actions.
int code_sequence_ok_cb(CWnd* dialog, char* key, int reason);
int shot_order_preview(CWnd* dialog, char* key, int reason);
int placement_points_ok_cb(CWnd* dialog, char* key, int reason);
int separate_layers_ok_cb(CWnd* dialog, char* key, int reason);
// The "cancel" of the sequence and placement dialogs: done code 2, nothing changes.
int sequence_done_cb(CWnd* dialog, char* key, int reason);
