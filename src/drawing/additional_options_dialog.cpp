// The Additional Draw Options dialog.
//
// State: none of its own; the tiles are the settings (engine/settings.h).
#include "drawing/additional_options_dialog.h"

#include "dialogs/pop_dialog.h"
#include "engine/settings.h"
#include "util/cstring_helpers.h"

#include <cstring>

namespace {

// A toggle and its int setting; exactOne: shown ticked only when the setting is exactly 1.
struct ToggleSetting {
    const char* key;
    int* setting;
    // Matters only for settings other than 0 and 1: at 2, "notes" is shown unticked but "desc"
    // ticked.
    bool exactOne;
};
// Both the display and the OK action walk this table, so each key must match a toggle added below.
// A new toggle needs an entry here to be loaded and stored.
const ToggleSetting kToggles[] = {
    {"onoff", &bPrntNmbr, false},
    {"desc", &bPrntDesc, false},
    {"elev", &bPrntElev, false},
    {"label0", &label0, false},
    {"notes", &notes_on, true},
    {"elev_prefix_by_code", &elev_prefix_by_code, false},
    {"use_plus", &use_plus, false},
    {"use_minus", &use_minus, false},
    {"auto_point_groups", &auto_point_groups, false},
    {"auto_point_groups_ignore_suffix", &auto_point_groups_ignore_suffix, false},
    {"point_groups_by_def", &point_groups_by_def, false},
    {"is_desc_note", &is_desc_note, false},
    {"is_code_note", &is_code_note, false},
    {"pause_on_undefined_code", &pause_on_undefined_code, false},
    {"is_flip", &is_flip, false},
    {"is_zoom", &is_zoom, true},
};

// An edit and its text setting.
struct TextSetting {
    const char* key;
    char* setting;
    // Bytes in the setting's buffer, used as the limit both for reading the tile and for copying
    // back.
    int size;
};
const TextSetting kTexts[] = {
    {"elev_prefix", elev_prefix, kElevAffixSize},
    {"elev_suffix", elev_suffix, kElevAffixSize},
    {"point_groups_prefix", point_groups_prefix, kPointGroupsPrefixSize},
};

// A radio cluster: its radios in reading order with their values, and its setting.
struct RadioSetting {
    const char* cluster;
    const char* label;
    const char* keys[3];
    const char* labels[3];
    // Matched by position with keys and labels. In group1 the third radio, "PointsRealZ_ByCode",
    // stands for 2.
    int values[3];
    int* setting;
};
const RadioSetting kRadios[] = {
    {"group1", "Locate Points on Real Z Axis", {"PointsRealZ_On", "PointsRealZ_Off", "PointsRealZ_ByCode"},
     {"&On", "O&ff", "&By Code"}, {1, 0, 2}, &giRealZMode_Points},
    {"group2", "Locate Linework on Real Z Axis", {"LinesRealZ_On", "LinesRealZ_Off", "LinesRealZ_ByCode"},
     {"&On", "O&ff", "&By Code"}, {1, 0, 2}, &giRealZMode_Lines},
    {"group3", "PC-PT Curve Type", {"curve1", "curve2", "curve3"}, {"Bez&ier", "Sequential &Arcs", "Be&st Fit"},
     {0, 1, 2}, &curve_mode},
};

// 1 when the tile reads the number value.
bool reads(EZDialog* d, const char* key, int value)
{
    int v = 0;
    // A tile that cannot be read as a number is false for any value, so a false answer for 1 does
    // not mean that the tile reads 0.
    return d->GetTileInt(key, &v) && v == value;
}

void add_label_columns(PopDialog* d)
{
    d->BeginColumn("pls", "Point Label Settings");
    d->AddToggle("onoff", 10, "&Point Numbers", 0);
    d->EndRow();
    d->EndRow();
    d->AddToggle("desc", 10, "&Descriptions", 0);
    d->EndRow();
    d->EndRow();
    d->AddToggle("notes", 10, "Point &Notes", 0);
    d->EndColumn();
    d->BeginColumn("els", "Elev Label Settings");
    d->AddToggle("elev", 10, "&Elevations", 0);
    d->EndRow();
    d->AddToggle("label0", 10, "Label &Zeros", 0);
    d->EndRow();
    d->AddToggle("elev_prefix_by_code", 0, "Prefix and Suffix &By Code", 0);
    d->EndRow();
    d->AddText("t_prefix", 5, 0, "&Prefix:");
    d->AddText("space1", 2, 0, "");
    d->AddEdit("elev_prefix", 5, "");
    d->AddText("space1", 1, 0, "");
    d->AddText("t_Suffix", 5, 0, "&Suffix:");
    d->AddText("space1", 2, 0, "");
    d->AddEdit("elev_suffix", 5, "");
    d->EndRow();
    d->AddToggle("use_plus", 0, "&Use '+'", 0);
    d->AddToggle("use_minus", 0, "&Use '-'", 0);
    d->EndColumn();
    d->EndRow();
}

void add_radio_rows(PopDialog* d)
{
    // Built from the same table that show_values and store_radio use, so the radios on screen and
    // the ones read back cannot differ. Each cluster needs exactly three.
    for (const RadioSetting& r : kRadios) {
        d->AddRadioGroup(r.cluster, r.label);
        for (int n = 0; n < 3; ++n) d->AddRadio(r.keys[n], 12, r.labels[n]);
        d->EndRow();
    }
}

void add_group_and_note_columns(PopDialog* d)
{
    d->BeginColumn("c4", "Creating Point Groups");
    d->AddToggle("auto_point_groups", 20, "&Automatically By Code", 0);
    d->AddToggle("auto_point_groups_ignore_suffix", 0, "Ignore Code &Suffix", 0);
    d->EndRow();
    d->AddToggle("point_groups_by_def", 20, "By Code &Definition", 0);
    d->AddText("t_grp_prefix", 15, 0, "Group Name &Prefix");
    d->AddEdit("point_groups_prefix", 5, "");
    d->EndColumn();
    d->EndRow();
    d->BeginColumn("c5", "Creating Point Notes");
    d->AddToggle("is_desc_note", 30, "Create Drawing Description Notes", 0);
    d->EndRow();
    d->AddToggle("is_code_note", 25, "Create Special Code Notes", 0);
    d->EndColumn();
    d->EndRow();
}

void add_switch_and_button_rows(PopDialog* d)
{
    d->AddToggle("is_flip", 0, "Flip Text for Twist Screen (for Rotate to Line)", 0);
    d->EndRow();
    d->AddToggle("pause_on_undefined_code", 0, "Pause on Undefined &Codes", 0);
    d->AddToggle("is_zoom", 0, "Auto &Zoom Extents", 0);
    d->EndRow();
    d->AddText("space1", 0, 0, "");
    // The one button here whose action stores the tiles; Cancel ends the dialog without touching
    // the settings.
    d->AddButton("ok", 8, "&OK", additional_draw_options_ok);
    d->AddButton("cancel", 8, "&Cancel", CancelAction);
    d->AddButton("help", 8, "&Help", HelpAction);
    d->AddText("space1", 0, 0, "");
}

void show_values(PopDialog* d)
{
    for (const ToggleSetting& t : kToggles) {
        const bool on = t.exactOne ? *t.setting == 1 : *t.setting != 0;
        d->SetTile(t.key, on ? "1" : "0");
    }
    for (const TextSetting& t : kTexts) d->SetTile(t.key, t.setting);
    // A setting that equals none of the three values ticks no radio here.
    for (const RadioSetting& r : kRadios)
        for (int n = 0; n < 3; ++n)
            if (*r.setting == r.values[n]) d->SetTile(r.keys[n], "1");
}

// These four toggles decide which other tiles can be used, so a click on one recomputes the
// enabled state of its group.
void attach_actions(PopDialog* d)
{
    d->ActionTile("elev", elev_tile_action, kDefaultReasonMask);
    d->ActionTile("elev_prefix_by_code", elev_tile_action, kDefaultReasonMask);
    d->ActionTile("auto_point_groups", point_groups_enable_action, kDefaultReasonMask);
    d->ActionTile("point_groups_by_def", point_groups_enable_action, kDefaultReasonMask);
}

// The radio of the cluster that reads 1 gives the setting; true when it changed.
bool store_radio(EZDialog* d, const RadioSetting& r)
{
    // The first radio that reads 1 wins. If none does, the setting keeps its value and counts as
    // unchanged.
    for (int n = 0; n < 3; ++n) {
        if (!reads(d, r.keys[n], 1)) continue;
        // Compared before the assignment, which would otherwise make the two equal.
        const bool changed = *r.setting != r.values[n];
        *r.setting = r.values[n];
        return changed;
    }
    return false;
}

}  // namespace

// Adds the tiles, fills them from the settings and attaches the actions. The dialog is neither
// shown nor run here, and the caller owns it.
PopDialog* make_additional_options_dialog()
{
    PopDialog* d = new PopDialog(nullptr, nullptr);
    d->Create(0, 0, 0, 1, 0, 0, 1);
    d->SetWindowTextA("Additional Draw Options");
    add_label_columns(d);
    add_radio_rows(d);
    add_group_and_note_columns(d);
    add_switch_and_button_rows(d);
    elev_label_enable(d);
    show_values(d);
    attach_actions(d);
    // The enabled states are worked out from the tiles and not from the settings, so they are
    // computed once the values are in place.
    point_groups_enable(d);
    elev_label_enable(d);
    return d;
}

// Gives 1 after OK and 0 after Cancel; the dialog is deleted before the return.
int run_additional_options_dialog() { return RunPopDialog(make_additional_options_dialog(), true); }

void elev_label_enable(CWnd* dialog)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return;
    // With elevations off, everything in this group is disabled, whatever the other tiles read.
    const int elevOn = reads(d, "elev", 1);
    for (const char* key : {"label0", "use_plus", "use_minus", "elev_prefix_by_code"}) d->EnableTile(key, elevOn);
    // The typed prefix and suffix apply only when they are not taken by code. With "elev" 1 and
    // "elev_prefix_by_code" 1 the toggles are enabled but both edits are not.
    const int editsOn = elevOn && reads(d, "elev_prefix_by_code", 0);
    d->EnableTile("elev_prefix", editsOn);
    d->EnableTile("elev_suffix", editsOn);
}

void point_groups_enable(CWnd* dialog)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return;
    const bool autoOff = reads(d, "auto_point_groups", 0);
    d->EnableTile("auto_point_groups_ignore_suffix", !autoOff);
    // The prefix is usable when either way of making groups is on. With "auto_point_groups" 0 and
    // "point_groups_by_def" 1 the prefix is enabled while the suffix toggle stays disabled.
    d->EnableTile("point_groups_prefix", !(autoOff && reads(d, "point_groups_by_def", 0)));
}

int elev_tile_action(CWnd* dialog, char*, int)
{
    elev_label_enable(dialog);
    return 0;
}

int point_groups_enable_action(CWnd* dialog, char*, int)
{
    point_groups_enable(dialog);
    return 0;
}

// Copies the tiles into the settings, and this is where the dialog's edits take effect. Disabled
// tiles are not skipped: they are read like the others.
int additional_draw_options_ok(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return 0;
    bool changed = false;
    for (const ToggleSetting& t : kToggles) {
        int value = 0;
        // Unreadable tiles and equal values leave the setting alone, so changed is set only by a
        // real difference.
        if (!d->GetTileInt(t.key, &value) || value == *t.setting) continue;
        *t.setting = value;
        changed = true;
    }
    for (const TextSetting& t : kTexts) {
        // Shared by all the text tiles, so it has to be at least as large as each size in kTexts.
        char text[kPointGroupsPrefixSize] = "";
        d->GetTile(t.key, text, t.size);
        if (std::strcmp(text, t.setting) == 0) continue;
        bounded_copy(t.setting, static_cast<size_t>(t.size), text);
        changed = true;
    }
    // The |= evaluates its right side each time, unlike ||, so each cluster is stored even after a
    // change was found.
    for (const RadioSetting& r : kRadios) changed |= store_radio(d, r);
    // One write covers all the changes, and pressing OK with nothing changed leaves the file
    // alone.
    if (changed) write_settings_ini();
    // Called last, when the tiles have been read and the settings stored.
    d->DoneDialog(1);
    return 0;
}
