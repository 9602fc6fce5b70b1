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
PENDING int attributes_as_text_dialog(CWnd*, char*, int)
{
    return not_here("The Point Attributes as Text Settings dialog");
}
PENDING int custom_attributes_dialog(CWnd*, char*, int) { return not_here("The Custom Attributes dialog"); }
