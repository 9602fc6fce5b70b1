// The Multiple Set commands with a small dialog of their own, titled "Multiple Set": each shows
// one value taken from the first selected row and on OK writes it into every selected row
// (multiple_set.h). Cancel or Esc ends with 0 and changes no row.
//
// Sizes, spacing and width must be numbers of at least 0: anything else keeps the dialog open
// with a message naming the value. A layer name must not be empty, nor longer than
// kMultipleLayerChars characters.
//
// State: none of its own; the done code of each dialog goes into editor_state.
#pragma once

class CWnd;

constexpr int kMultipleLayerChars = 121;

int elev_precision_all_cb(CWnd* dialog, char* key, int reason);
int tie_all_cb(CWnd* dialog, char* key, int reason);
int id_all_cb(CWnd* dialog, char* key, int reason);
int layer_all_cb(CWnd* dialog, char* key, int reason);
int symbol_size_all_cb(CWnd* dialog, char* key, int reason);
int text_size_all_cb(CWnd* dialog, char* key, int reason);
int line_text_size_all_cb(CWnd* dialog, char* key, int reason);
int line_space_all_cb(CWnd* dialog, char* key, int reason);
int width_all_cb(CWnd* dialog, char* key, int reason);
int pt_layer_all_cb(CWnd* dialog, char* key, int reason);
int separate_layers_all_cb(CWnd* dialog, char* key, int reason);

// The OK action of the running dialog: reads and checks its value into the scratch record.
int multiple_set_ok_cb(CWnd* dialog, char* key, int reason);
