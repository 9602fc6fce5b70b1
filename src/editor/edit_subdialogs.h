// The sub-dialogs, pickers and previews that the Edit Field Code Definition dialog opens. Each
// writes its result into edit_def at once when its own OK is pressed: the pickers and previews in
// edit_pickers.cpp, the sequence, placement and separate-layer dialogs in edit_sequence_dialogs.cpp.
// The companion codes and fixed parameters in companion_codes_dialog.cpp, the attributes as text
// in attributes_text_dialog.cpp, the custom attributes in custom_attributes_dialog.cpp.
#pragma once

class CWnd;
class EZDialog;

int companion_codes_dialog(CWnd* dialog, char* key, int reason);
int fixed_parameters_dialog(CWnd* dialog, char* key, int reason);
int code_sequence_dialog(CWnd* dialog, char* key, int reason);
int set_eb_layer_cb(CWnd* dialog, char* key, int reason);
int set_pt_layer_cb(CWnd* dialog, char* key, int reason);
int set_dual_layer_cb(CWnd* dialog, char* key, int reason);
int attributes_as_text_dialog(CWnd* dialog, char* key, int reason);
int separate_layers_dialog(CWnd* dialog, char* key, int reason);
int color_cb(CWnd* dialog, char* key, int reason);
int placement_points_dialog(CWnd* dialog, char* key, int reason);
int linetype_button_cb(CWnd* dialog, char* key, int reason);
int linetype_text_cb(CWnd* dialog, char* key, int reason);
int custom_attributes_dialog(CWnd* dialog, char* key, int reason);
int symbol_button_cb(CWnd* dialog, char* key, int reason);
int edit_template_cb(CWnd* dialog, char* key, int reason);
int select_template_cb(CWnd* dialog, char* key, int reason);

// The symbol preview and the linetype bitmap of edit_def in the dialog (nothing for null; a
// dialog without a symbol preview prints "\nWarning: unable to preview linetype").
void refresh_previews(EZDialog* dialog);
// The swatch "image" painted in the colour of edit_def (white outside 0-255).
void show_color_swatch(EZDialog* dialog);
