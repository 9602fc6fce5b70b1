// Weak stand-ins of the Edit dialog's sub-dialogs, pickers and previews whose units are not built
// yet. Each leaves edit_def and the dialog as they were.
#include "editor/edit_subdialogs.h"

#include "editor/editor_state.h"

#define PENDING __attribute__((weak))

namespace {

int not_here(const char* what)
{
    say_not_available(what);
    return 0;
}

}  // namespace

PENDING int companion_codes_dialog(CWnd*, char*, int) { return not_here("The Companion Codes dialog"); }
PENDING int fixed_parameters_dialog(CWnd*, char*, int) { return not_here("The Fixed Parameters dialog"); }
PENDING int code_sequence_dialog(CWnd*, char*, int) { return not_here("The Code Sequence dialog"); }
PENDING int set_eb_layer_cb(CWnd*, char*, int) { return not_here("The layer picker"); }
PENDING int set_pt_layer_cb(CWnd*, char*, int) { return not_here("The layer picker"); }
PENDING int set_dual_layer_cb(CWnd*, char*, int) { return not_here("The layer picker"); }
PENDING int attributes_as_text_dialog(CWnd*, char*, int)
{
    return not_here("The Point Attributes as Text Settings dialog");
}
PENDING int separate_layers_dialog(CWnd*, char*, int) { return not_here("The Separate Layers dialog"); }
PENDING int color_cb(CWnd*, char*, int) { return not_here("The colour chooser"); }
PENDING int placement_points_dialog(CWnd*, char*, int) { return not_here("The Symbol Placement Points dialog"); }
PENDING int linetype_button_cb(CWnd*, char*, int) { return not_here("The Choose Linetype dialog"); }
PENDING int linetype_text_cb(CWnd*, char*, int) { return not_here("Storing a typed linetype"); }
PENDING int custom_attributes_dialog(CWnd*, char*, int) { return not_here("The Custom Attributes dialog"); }
PENDING int symbol_button_cb(CWnd*, char*, int) { return not_here("The symbol picker"); }
PENDING int edit_template_cb(CWnd*, char*, int) { return not_here("The template editor"); }
PENDING int select_template_cb(CWnd*, char*, int) { return not_here("The template chooser"); }
PENDING void refresh_previews(EZDialog*) {}
PENDING void show_color_swatch(EZDialog*) {}
