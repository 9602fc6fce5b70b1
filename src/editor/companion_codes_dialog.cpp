// The Companion Codes and Fixed Parameters dialogs over edit_def.
//
// State: none of its own; reads and writes edit_def (editor_state.h).
#include "editor/companion_codes_dialog.h"

#include "dialogs/pop_dialog.h"
#include "editor/dialog_fields.h"
#include "editor/edit_subdialogs.h"
#include "editor/editor_state.h"
#include "engine/codetable.h"
#include "util/cstring_helpers.h"

// The position of a name is what gets stored, so reordering or inserting entries changes the
// meaning of saved values: 3 reads as Rotate only while Rotate stays fourth. A new role also needs
// a larger kParameterRoleCount, which bounds both this array and the check made on OK.
const char* const kParameterRoles[kParameterRoleCount] = {
    "None",     "Description",  "Size",        "Rotate",      "Azimuth",
    "Distance", "Offset Horiz", "Offset Vert", "Offset Left", "Offset Both",
};

namespace {

// Entry i here, entry i of the names below and parameter_field(def, i) must all mean the same
// parameter, because the loops pair them by index.
const char* const kParameterLists[] = {"param_list0", "param_list1", "param_list2"};
const char* const kParameterNames[] = {"1st Parameter", "2nd Parameter", "3rd Parameter"};

// The buttons get no action here; each dialog attaches its own OK callback through ActionTile
// afterwards.
void add_buttons(PopDialog* d)
{
    d->AddButton("ok", 8, "&OK", nullptr);
    d->AddButton("cancel", 8, "&Cancel", nullptr);
    d->AddButton("help", 8, "&Help", nullptr);
}

// Any index other than 0 or 1 yields the third field, so callers must stay within 0 to 2.
int* parameter_field(FieldCodeDef* def, int i)
{
    return i == 0 ? &def->fixedParam1 : i == 1 ? &def->fixedParam2 : &def->fixedParam3;
}

}  // namespace

void fill_parameter_list(EZDialog* d, const char* key)
{
    d->ClearList(key);
    for (const char* role : kParameterRoles) d->AddListItem(key, role);
}

int companion_codes_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    if (!edit_def) {
        d->DoneDialog(0);
        return 0;
    }
    char codes[kCodeTextSize] = "";
    // A refusal returns without DoneDialog, so the dialog stays open and edit_def keeps its old
    // codes.
    if (!read_text_field(d, "edbox1", codes, sizeof codes, "companion codes text")) return 0;
    upper_ascii(codes);
    bounded_copy(edit_def->companionCodes, codes);
    d->DoneDialog(1);
    return 0;
}

int companion_codes_dialog(CWnd*, char*, int)
{
    if (!edit_def) return 0;
    PopDialog* d = new_editor_dialog("Companion Codes");
    d->AddText("txt1", 50, 0, "Companion codes are other codes that connect linework with the current code.");
    d->EndRow();
    d->AddText("t_edbox1", 15, 0, "&Companion Codes");
    d->AddEdit("edbox1", 0, nullptr);
    d->EndRow();
    d->AddText("space1", 0, 0, nullptr);
    add_buttons(d);
    d->AddText("space1", 0, 0, nullptr);
    d->SetTile("edbox1", edit_def->companionCodes);
    d->ActionTile("ok", companion_codes_ok_cb, kDefaultReasonMask);
    d->ActionTile("cancel", CancelAction, kDefaultReasonMask);
    d->ActionTile("help", HelpAction, kDefaultReasonMask);
    RunPopDialog(d, true);
    return 0;
}

int fixed_parameters_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    if (!edit_def) {
        d->DoneDialog(0);
        return 0;
    }
    int roles[3] = {};
    // All three lists are read before anything is stored, so a failure in the third cannot leave
    // the first two already changed.
    for (int i = 0; i < 3; ++i)
        if (!read_int_field(d, kParameterLists[i], &roles[i], kParameterNames[i])) return 0;
    // The range check keeps a value such as -1 or 10 from becoming an index outside the roles; the
    // valid choices beside it are still stored.
    for (int i = 0; i < 3; ++i)
        if (roles[i] >= 0 && roles[i] < kParameterRoleCount) *parameter_field(edit_def, i) = roles[i];
    d->DoneDialog(1);
    return 0;
}

int fixed_parameters_dialog(CWnd*, char*, int)
{
    if (!edit_def) return 0;
    PopDialog* d = new_editor_dialog("Fixed Parameters");
    d->AddText("t_param1", 14, 1, "1st Parameter");
    d->AddText("t_param2", 14, 1, "2nd Parameter");
    d->AddText("t_param3", 14, 1, "3rd Parameter");
    d->EndRow();
    for (const char* key : kParameterLists) d->AddCombo(key, 14);
    d->EndRow();
    add_buttons(d);
    d->ActionTile("ok", fixed_parameters_ok_cb, kDefaultReasonMask);
    d->ActionTile("cancel", CancelAction, kDefaultReasonMask);
    d->ActionTile("help", HelpAction, kDefaultReasonMask);
    for (int i = 0; i < 3; ++i) {
        // Filling comes first because it clears the list, and the index set next has to refer to
        // an entry that exists.
        fill_parameter_list(d, kParameterLists[i]);
        d->SetTileInt(kParameterLists[i], *parameter_field(edit_def, i));
    }
    RunPopDialog(d, true);
    return 0;
}
