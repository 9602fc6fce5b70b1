/*
 * Builds a small modal dialog around a refused name, runs it and hands back the retyped text.
 * Building is separate from running, so the tiles are complete before anything is shown.
 */
#include "dialogs/layer_name_dialog.h"

#include "dialogs/generic_actions.h"
#include "dialogs/pop_dialog.h"

PopDialog* make_layer_name_dialog(const char* asked)
{
    PopDialog* d = new PopDialog(nullptr, nullptr);
    d->Create(0, 0, 0, 1, 0, 0, 1);
    d->SetWindowTextA("Layer Name Error");
    qlString line;
    line.Format("Invalid Layer Name - %s", asked);
    d->AddText("txt_bad_name", 35, 0, line.buffer);
    d->EndRow();
    d->AddText("txt_edit_box", 10, 0, "&Re-enter Layer:");
    d->AddEdit("edit_layer_name", 25, asked);
    d->EndRow();
    d->AddButton("OK", 8, "OK", generic_ok_cb);
    d->AddText("space", 3, 0, "");
    d->AddButton("Cancel", 8, "Cancel", generic_cancel_cb);
    d->AddAccelerator("Cancel", VK_ESCAPE);
    d->FocusTile("OK");
    return d;
}

int ask_layer_name(const char* asked, char* candidate, int size)
{
    // The builder formats the name with %s, so a null one is replaced by empty text first.
    PopDialog* d = make_layer_name_dialog(asked ? asked : "");
    d->Show(1, 0);
    const int result = d->RunModal();
    // Read before the delete below, while the dialog and its edit box still exist.
    if (result == 1 && candidate && size > 0) d->GetTile("edit_layer_name", candidate, size);
    delete d;
    return result;
}
