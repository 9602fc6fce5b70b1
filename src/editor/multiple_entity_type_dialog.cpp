// The Multiple Set Entity Type dialog.
//
// State: multiple_set_result (see the header); edit_def is read and, on OK, written.
#include "editor/multiple_entity_type_dialog.h"

#include "dialogs/pop_dialog.h"
#include "editor/edit_dialog.h"
#include "editor/editor_state.h"
#include "engine/codetable.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"

// Builds the entity type form from edit_def, runs it and leaves its done code in
// multiple_set_result. edit_def must be set beforehand, since the form does not open without it.
// While the form is up, the radio action adjusts which tiles are enabled, and edit_def changes in
// the OK action alone, after the layer check has passed. Cancel therefore leaves the record as it
// was, and the caller looks at multiple_set_result to decide whether to use it.
int multiple_set_result = 0;

namespace {

constexpr int kLayerRead = 140;  // at most 139 characters

}  // namespace

int multiple_entity_type_radio_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    // Both states are worked out afresh from the radios on each call, so it does not matter which
    // radio sent the action.
    d->EnableTile("is_nearest", !tile_reads_one(d, "point"));
    d->EnableTile("eb_Additional3DLayer", tile_reads_one(d, "3d2d"));
    return 0;
}

int multiple_entity_type_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d || !edit_def) return 0;
    char layer[kLayerRead] = "";
    d->GetTile("eb_Additional3DLayer", layer, sizeof layer);
    if (tile_reads_one(d, "3d2d")) {
        // The check runs on a copy, so nothing it does to its argument can reach the name stored
        // below. A refused name returns before the first write to edit_def and keeps the form
        // open.
        char tested[kLayerRead];
        bounded_copy(tested, layer);
        if (invalid_layer_name(tested)) {
            show_alert("Invalid Layer Name");
            return 0;
        }
    }
    bounded_copy(edit_def->add3DLayer, layer);
    int connection = 0;
    d->GetTileInt("is_nearest", &connection);
    edit_def->connection = static_cast<short>(connection);
    short type = 0;
    if (tile_reads_one(d, "3d")) type = 3;
    else if (tile_reads_one(d, "2d")) type = 2;
    else if (tile_reads_one(d, "line")) type = 1;
    else if (tile_reads_one(d, "3d2d")) type = 7;
    edit_def->entityType = type;
    d->DoneDialog(1);
    return 0;
}

int multiple_entity_type_cancel_cb(CWnd* w, char*, int)
{
    if (EZDialog* d = DialogOf(w)) d->DoneDialog(0);
    return 0;
}

void multiple_entity_type_dialog()
{
    // This return leaves multiple_set_result at its previous value, which is why entity_all_cb
    // clears it before the call.
    if (!edit_def) return;
    PopDialog* d = new_editor_dialog("Multiple Set");
    d->AddRadioGroup("g_entt", "Entity Type");
    const char* const radios[][2] = {{"3d", "&3D Polyline"}, {"3d2d", "&3D and 2D"}, {"2d", "&2D Polyline"},
                                     {"line", "&Line"},      {"point", "Points &Only"}};
    for (const auto& r : radios) {
        d->AddRadio(r[0], 30, r[1]);
        d->EndRow();
    }
    d->AddText("t_eb_Additional3DLayer", 20, 0, "Additional 3D Polyline &Layer:");
    d->AddEdit("eb_Additional3DLayer", 0, nullptr);
    d->EndRow();
    d->AddText("t_is_nearest", 20, 0, "Connection &Order");
    d->AddCombo("is_nearest", 0);
    d->AddListItem("is_nearest", "Sequential");
    d->AddListItem("is_nearest", "Nearest Found");
    d->EndRow();
    d->AddText("space1", 0, 0, nullptr);
    d->AddButton("ok", 8, "&OK", nullptr);
    d->AddButton("cancel", 8, "&Cancel", nullptr);
    d->AddButton("help", 8, "&Help", nullptr);
    d->AddText("space1", 0, 0, nullptr);
    d->FocusTile("ok");
    d->ActionTile("ok", multiple_entity_type_ok_cb, kDefaultReasonMask);
    d->ActionTile("cancel", multiple_entity_type_cancel_cb, kDefaultReasonMask);
    d->ActionTile("help", HelpAction, kDefaultReasonMask);
    for (const auto& r : radios) d->ActionTile(r[0], multiple_entity_type_radio_cb, kDefaultReasonMask);
    d->SetTileInt("is_nearest", edit_def->connection);
    d->SetTile("eb_Additional3DLayer", edit_def->add3DLayer);
    d->EnableTile("eb_Additional3DLayer", 0);
    switch (edit_def->entityType) {
    case 0:
        d->SetTile("point", "1");
        d->EnableTile("is_nearest", 0);
        d->EnableTile("eb_Additional3DLayer", 1);
        break;
    case 1: d->SetTile("line", "1"); break;
    case 2: d->SetTile("2d", "1"); break;
    case 3: d->SetTile("3d", "1"); break;
    case 7:
        d->SetTile("3d2d", "1");
        d->EnableTile("eb_Additional3DLayer", 1);
        break;
    default: break;
    }
    multiple_set_result = RunPopDialog(d, true);
}
