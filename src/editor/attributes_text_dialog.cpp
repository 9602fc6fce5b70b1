// The Point Attributes as Text Settings dialog over edit_def.
//
// State: none of its own; reads and writes edit_def (editor_state.h).
#include "editor/attributes_text_dialog.h"

#include "dialogs/generic_actions.h"
#include "dialogs/pop_dialog.h"
#include "editor/dialog_fields.h"
#include "editor/edit_dialog.h"
#include "editor/edit_pickers.h"
#include "editor/edit_subdialogs.h"
#include "editor/editor_state.h"
#include "editor/select_style.h"
#include "engine/codetable.h"
#include "util/cstring_helpers.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Affix = char (FieldCodeFields::*)[kAffixSize];
using Layer = char (FieldCodeFields::*)[kDefLayerSize];

// One value row: its tiles and the fields of edit_def they show.
struct ValueRow {
    // The tiles are named by key and the stored values by pointers to members, so one loop can
    // build, read, store or enable any row without code per value.
    const char* name;  // the toggle's label, also the field's name in messages
    const char* toggle;
    const char* angleText;
    const char* angleEdit;
    const char* prefixText;
    const char* prefixEdit;
    const char* suffixText;
    const char* suffixEdit;
    const char* layerText;
    const char* layerEdit;
    const char* layerButton;
    short FieldCodeFields::*shown;
    double FieldCodeFields::*angle;
    Affix prefix;
    Affix suffix;
    Layer layer;
};

// The row order is also the index into the arrays of Settings, which hold five entries. A new row
// needs those arrays and the loops that count to 5 enlarged, and its layer button added to
// kLayerButtons.
const ValueRow kRows[] = {
    {"Point#", "tglPointNum", "txtPointNumAngle", "editPointNumAngle", "txtPointNumPrefix", "editPointNumPrefix",
     "txtPointNumSuffix", "editPointNumSuffix", "txtPtnoLayer", "editPtnoLayer", "btnAttrPtnoLayer",
     &FieldCodeFields::showNumber, &FieldCodeFields::numberAngle, &FieldCodeFields::numberPrefix,
     &FieldCodeFields::numberSuffix, &FieldCodeFields::numberTextLayer},
    {"Northing", "tglNorthing", "txtNorthingAngle", "editNorthingAngle", "txtNorthingPrefix", "editNorthingPrefix",
     "txtNorthingSuffix", "editNorthingSuffix", "txtNorthLayer", "editNorthLayer", "btnAttrNorthLayer",
     &FieldCodeFields::showNorthing, &FieldCodeFields::northingAngle, &FieldCodeFields::northingPrefix,
     &FieldCodeFields::northingSuffix, &FieldCodeFields::northingTextLayer},
    {"Easting", "tglEasting", "txtEastingAngle", "editEastingAngle", "txtEastingPrefix", "editEastingPrefix",
     "txtEastingSuffix", "editEastingSuffix", "txtEastLayer", "editEastLayer", "btnAttrEastLayer",
     &FieldCodeFields::showEasting, &FieldCodeFields::eastingAngle, &FieldCodeFields::eastingPrefix,
     &FieldCodeFields::eastingSuffix, &FieldCodeFields::eastingTextLayer},
    {"Elevation", "tglElev", "txtElevAngle", "editElevAngle", "txtElevPrefix", "editElevPrefix", "txtElevSuffix",
     "editElevSuffix", "txtElevLayer", "editElevLayer", "btnAttrElevLayer", &FieldCodeFields::showElev,
     &FieldCodeFields::elevAngle, &FieldCodeFields::elevTextPrefix, &FieldCodeFields::elevTextSuffix,
     &FieldCodeFields::elevTextLayer},
    {"Description", "tglDesc", "txtDescAngle", "editDescAngle", "txtDescPrefix", "editDescPrefix", "txtDescSuffix",
     "editDescSuffix", "txtDescLayer", "editDescLayer", "btnAttrDescLayer", &FieldCodeFields::showDesc,
     &FieldCodeFields::descAngle, &FieldCodeFields::descPrefix, &FieldCodeFields::descSuffix,
     &FieldCodeFields::descTextLayer},
};

// The position radios in reading order, with the stored value of each.
const struct {
    const char* key;
    const char* label;
    // The number kept in textPosition, which is not the place in this table: Lower Left stands at
    // index 3 but is stored as 2.
    int value;
} kPositions[] = {
    {"btnLeftSide", "Left Side", 4},       {"btnCentered", "Centered", 5},
    {"btnRightSide", "Right Side", 3},     {"btnLowerLeft", "Lower Left", 2},
    {"btnCenteredBelow", "Centered Below", 0}, {"btnLowerRight", "Lower Right", 1},
};

// An entry's index equals its number of decimals, so the combo's selection is stored directly:
// "0.00" is index 2. Entries must stay in this order, and kDecimalsCount must match their number
// because read_decimals uses it as the upper limit.
const char* const kDecimals[] = {"0", "0.0", "0.00", "0.000", "0.0000", "0.00000"};
constexpr int kDecimalsCount = 6;

// The layer edit of each layer button.
const struct {
    // Covers the five rows and the MTEXT layer, which has no row in kRows. The edit keys must
    // match those used when the tiles are added.
    const char* button;
    const char* edit;
} kLayerButtons[] = {
    {"btnAttrPtnoLayer", "editPtnoLayer"}, {"btnAttrNorthLayer", "editNorthLayer"},
    {"btnAttrEastLayer", "editEastLayer"}, {"btnAttrElevLayer", "editElevLayer"},
    {"btnAttrDescLayer", "editDescLayer"}, {"btnAttrMtextLayer", "editMtextLayer"},
};

// Works for both precision combos; value is selected as an index into kDecimals.
void add_decimals(PopDialog* d, const char* textKey, const char* label, const char* key, int value)
{
    d->AddText(textKey, 13, 0, label);
    d->AddCombo(key, 8);
    for (const char* e : kDecimals) d->AddListItem(key, e);
    d->SetTileInt(key, value);
}

void add_position_and_decimals(PopDialog* d, const FieldCodeDef& def)
{
    d->AddRadioGroup("PositionGroup", "Position of Text");
    for (size_t i = 0; i < sizeof kPositions / sizeof kPositions[0]; ++i) {
        // Breaks the radios into two rows of three, so the order of kPositions also fixes the
        // layout.
        if (i == 3) d->EndRow();
        d->AddRadio(kPositions[i].key, 10, kPositions[i].label);
        // A stored position that matches no entry leaves every radio unset. Settings::position
        // then stays -1 unless the user picks one, and store_settings keeps the old value.
        if (kPositions[i].value == def.textPosition) d->SetTile(kPositions[i].key, "1");
    }
    d->BeginColumn("decimalsGroup", "Number of Decimal Places");
    add_decimals(d, "txtPrecisionNE", "Northing/Easting", "precisionNE", def.neDecimals);
    d->EndRow();
    add_decimals(d, "txtPrecisionElev", "Elevation", "precisionElev", def.elevDecimals);
    d->EndColumn();
    d->EndRow();
}

void add_value_rows(PopDialog* d, const FieldCodeDef& def)
{
    for (const ValueRow& r : kRows) {
        d->AddToggle(r.toggle, 6, r.name, def.*r.shown ? 1 : 0);
        d->AddText(r.angleText, 6, 2, "Rotation");
        char angle[64];
        // The edit starts with one decimal, so a stored 12.34 is shown as 12.3.
        std::snprintf(angle, sizeof angle, "%.1f", def.*r.angle);
        d->AddEdit(r.angleEdit, 10, angle);
        d->AddText(r.prefixText, 6, 2, "Prefix");
        d->AddEdit(r.prefixEdit, 10, def.*r.prefix);
        d->AddText(r.suffixText, 6, 2, "Suffix");
        d->AddEdit(r.suffixEdit, 10, def.*r.suffix);
        d->AddText(r.layerText, 5, 2, "Layer");
        d->AddEdit(r.layerEdit, 12, def.*r.layer);
        // Created without an action; attach_actions connects it to pick_attr_layer_cb later.
        d->AddButton(r.layerButton, 6, "Set", nullptr);
        d->EndRow();
    }
}

void add_style_and_buttons(PopDialog* d, const FieldCodeDef& def)
{
    d->AddText("txtStyle", 5, 0, "Style");
    d->AddEdit("editStyle", 12, def.textStyle);
    d->AddButton("btnAttributeAsTextStyle", 8, "&Select", nullptr);
    d->AddText("space1", 1, 0, nullptr);
    // This toggle decides which layer fields can be used: the one beside it when on, those of the
    // rows when off. See attr_text_toggles_cb.
    d->AddToggle("tglMtext", 12, "Create as MTEXT", def.mtextOn ? 1 : 0);
    d->AddText("txtMtextLayer", 5, 0, "Layer");
    d->AddEdit("editMtextLayer", 12, def.mtextLayer);
    d->AddButton("btnAttrMtextLayer", 6, "Set", nullptr);
    d->EndRow();
    d->AddText("space", 20, 0, nullptr);
    d->AddButton("ok", 8, "&OK", nullptr);
    d->AddButton("cancel", 8, "&Cancel", nullptr);
    d->AddButton("help", 8, "&Help", nullptr);
}

void attach_actions(PopDialog* d)
{
    // All toggles share one callback, which works out every tile's state afresh and so need not
    // know which toggle changed.
    for (const ValueRow& r : kRows) d->ActionTile(r.toggle, attr_text_toggles_cb, kDefaultReasonMask);
    d->ActionTile("tglMtext", attr_text_toggles_cb, kDefaultReasonMask);
    // The shared callback tells the buttons apart by the key it receives.
    for (const auto& b : kLayerButtons) d->ActionTile(b.button, pick_attr_layer_cb, kDefaultReasonMask);
    d->ActionTile("btnAttributeAsTextStyle", pick_attr_style_cb, kDefaultReasonMask);
    d->ActionTile("ok", attributes_as_text_ok_cb, kDefaultReasonMask);
    d->ActionTile("cancel", generic_cancel_cb, kDefaultReasonMask);
    d->ActionTile("help", HelpAction, kDefaultReasonMask);
}

// Every value of the dialog, read and checked before anything is stored.
struct Settings {
    int position = -1;  // -1: no radio on
    int neDecimals = 0, elevDecimals = 0;
    // In this and the following arrays, entry i belongs to kRows[i].
    short shown[5] = {};
    double angle[5] = {};
    char prefix[5][kAffixSize] = {};
    char suffix[5][kAffixSize] = {};
    char layer[5][kDefLayerSize] = {};
    char mtextLayer[kDefLayerSize] = "";
    char style[kCodeTextSize] = "";
    short mtext = 0;
};

// Returns 0 when the field cannot be read, which stops the OK. A number outside 0 to 5 is no
// failure: with 3 stored, a reading of -1 gives 3.
int read_decimals(EZDialog* d, const char* key, const char* field, int stored, int* out)
{
    int v = 0;
    if (!read_int_field(d, key, &v, field)) return 0;
    *out = v >= 0 && v < kDecimalsCount ? v : stored;  // no entry selected: the stored value stays
    return 1;
}

// Returns 1 only when every field was read. It stops at the first failure with s partly filled, so
// the caller must not store s then. def is used only for the decimals' fallback and is not
// changed. The order of the blocks decides which bad field is met first: decimals, rotations,
// prefixes and suffixes, layers, then the MTEXT layer and style.
int read_settings(EZDialog* d, const FieldCodeDef& def, Settings* s)
{
    for (const auto& p : kPositions)
        if (tile_reads_one(d, p.key)) s->position = p.value;
    if (!read_decimals(d, "precisionNE", "Northing/Easting number of decimal places", def.neDecimals, &s->neDecimals) ||
        !read_decimals(d, "precisionElev", "Elevation number of decimal places", def.elevDecimals, &s->elevDecimals))
        return 0;
    // Rows that are switched off are read too, so their values are kept for when they are switched
    // on again, and an unreadable rotation there also stops the OK.
    for (int i = 0; i < 5; ++i) {
        const ValueRow& r = kRows[i];
        const std::string name = r.name;
        if (!read_real_field(d, r.angleEdit, &s->angle[i], (name + " rotation").c_str())) return 0;
    }
    for (int i = 0; i < 5; ++i) {
        const ValueRow& r = kRows[i];
        const std::string name = r.name;
        s->shown[i] = static_cast<short>(tile_reads_one(d, r.toggle));
        if (!read_text_field(d, r.prefixEdit, s->prefix[i], kAffixSize, (name + " prefix").c_str()) ||
            !read_text_field(d, r.suffixEdit, s->suffix[i], kAffixSize, (name + " suffix").c_str()))
            return 0;
    }
    for (int i = 0; i < 5; ++i) {
        const std::string name = kRows[i].name;
        if (!read_text_field(d, kRows[i].layerEdit, s->layer[i], kDefLayerSize, (name + " layer").c_str())) return 0;
    }
    if (!read_text_field(d, "editMtextLayer", s->mtextLayer, kDefLayerSize, "MTEXT layer") ||
        !read_text_field(d, "editStyle", s->style, kCodeTextSize, "text style"))
        return 0;
    s->mtext = static_cast<short>(tile_reads_one(d, "tglMtext"));
    return 1;
}

// Has no way to fail, so it must run only after read_settings returned 1; edit_def then takes
// either all of the new values or none.
void store_settings(const Settings& s, FieldCodeDef* def)
{
    // With no radio on, the earlier position stays.
    if (s.position >= 0) def->textPosition = s.position;
    def->neDecimals = s.neDecimals;
    def->elevDecimals = s.elevDecimals;
    for (int i = 0; i < 5; ++i) {
        const ValueRow& r = kRows[i];
        def->*r.angle = s.angle[i];
        def->*r.shown = s.shown[i];
        // The buffers in Settings have the same sizes as the prefix, suffix and layer fields, so
        // these three copies cut nothing off.
        bounded_copy(def->*r.prefix, s.prefix[i]);
        bounded_copy(def->*r.suffix, s.suffix[i]);
        bounded_copy(def->*r.layer, s.layer[i]);
    }
    bounded_copy(def->mtextLayer, s.mtextLayer);
    bounded_copy(def->textStyle, s.style);
    def->mtextOn = s.mtext;
}

}  // namespace

// Sets the enabled state of every dependent tile from the toggles as they stand now. Called by
// each toggle and once directly before the dialog is shown.
int attr_text_toggles_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    const int m = tile_reads_one(d, "tglMtext");
    for (const ValueRow& r : kRows) {
        const int t = tile_reads_one(d, r.toggle);
        for (const char* k : {r.angleText, r.angleEdit, r.prefixText, r.prefixEdit, r.suffixText, r.suffixEdit})
            d->EnableTile(k, t);
        // A row's own layer matters only while its toggle is on and MTEXT is off. With Elevation
        // and MTEXT both on, its rotation, prefix and suffix stay enabled, its layer tiles go grey
        // and the MTEXT layer tiles open up.
        for (const char* k : {r.layerText, r.layerEdit, r.layerButton}) d->EnableTile(k, t && !m);
    }
    for (const char* k : {"txtMtextLayer", "editMtextLayer", "btnAttrMtextLayer"}) d->EnableTile(k, m);
    return 0;
}

// Finds the edit that belongs to the pressed button and puts the picked layer there. edit_def is
// untouched until OK, so Cancel drops the choice. A key not in kLayerButtons does nothing.
int pick_attr_layer_cb(CWnd* w, char* key, int)
{
    EZDialog* d = DialogOf(w);
    if (!d || !key) return 0;
    for (const auto& b : kLayerButtons) {
        if (std::strcmp(key, b.button) != 0) continue;
        char layer[kPickedLayerSize];
        // When pick_layer reports no choice, the buffer is not used and the edit keeps its text.
        if (pick_layer(layer)) d->SetTile(b.edit, layer);
        return 0;
    }
    return 0;
}

int pick_attr_style_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    char style[kChosenStyleSize];
    // Any result other than 1 leaves the style edit as it was. Like a picked layer, the style
    // reaches edit_def only through OK.
    if (select_text_style(d->DialogWindow(), style) == 1) d->SetTile("editStyle", style);
    return 0;
}

int attributes_as_text_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    // Without a definition there is nowhere to store the values, so the dialog closes with 0, not
    // the 1 of a stored OK.
    if (!edit_def) {
        d->DoneDialog(0);
        return 0;
    }
    Settings s;
    // A failed read returns before DoneDialog, so the dialog stays open for a correction and
    // edit_def still holds its old values.
    if (!read_settings(d, *edit_def, &s)) return 0;
    store_settings(s, edit_def);
    d->DoneDialog(1);
    return 0;
}

// Builds the tiles from edit_def, connects the actions, sets the enabled states and then runs the
// dialog. The result is 0 in every case, so a caller cannot tell OK from Cancel by it.
int attributes_as_text_dialog(CWnd*, char*, int)
{
    if (!edit_def) return 0;
    PopDialog* d = new_editor_dialog("Point Attributes as Text Settings");
    add_position_and_decimals(d, *edit_def);
    add_value_rows(d, *edit_def);
    add_style_and_buttons(d, *edit_def);
    attach_actions(d);
    // Has to come after the tiles are added, because it reads the toggles' starting values and
    // enables or disables the other tiles by key.
    attr_text_toggles_cb(d, nullptr, 0);
    RunPopDialog(d, true);
    return 0;
}
