// The pickers of the Edit dialog that other dialogs share (the tile actions of the Edit dialog
// itself are declared in edit_subdialogs.h).
//
// The layer picker and the symbol picker are "vx:moltutil" of the companion module (options 67
// and 8), the colour dialog is the host's "acad_colordlg", the template editor "vx:tplmake". A
// chosen text longer than its field is refused with a message naming the field; nothing is cut.
#pragma once

class CWnd;
class DwgPreviewButton;
class EZDialog;

constexpr int kPickedLayerSize = 32;   // a picked layer name: at most 31 characters
constexpr int kPickedSymbolSize = 256; // a picked symbol name: at most 255 characters

// 1 and the chosen layer in out (kPickedLayerSize bytes); 0 and an empty out when nothing was
// chosen or the name is too long ("\nThe layer name chosen is longer than 31 characters; the
// layer is not changed.\n").
int pick_layer(char* out);
// A chosen symbol name becomes the symbol of edit_def (at most 255 characters, else refused with
// "\nThe symbol name chosen is longer than 255 characters; the symbol is not changed.\n").
void pick_symbol();
// The symbol preview of a dialog: the window whose control id the tile data of "img_Symbol"
// holds; null when there is none.
DwgPreviewButton* symbol_preview_of(EZDialog* dialog);

// The layer picker into a tile of the dialog: "edbox1" (layer Multiple Set), "layer0" ... "layer3"
// (Set Separate Layers). The tile keeps its text when nothing was chosen.
int set_edbox1_layer_cb(CWnd* dialog, char* key, int reason);
int set_layer0_cb(CWnd* dialog, char* key, int reason);
int set_layer1_cb(CWnd* dialog, char* key, int reason);
int set_layer2_cb(CWnd* dialog, char* key, int reason);
int set_layer3_cb(CWnd* dialog, char* key, int reason);
