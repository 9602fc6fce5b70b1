/*
 * Builds, fills and runs the dialog that edits one field code definition, and keeps its tiles
 * enabled or disabled to match each other. A run starts from edit_def: the tiles are created
 * first, then filled from the definition, and the actions for most of them are attached last. The
 * small callbacks read the tiles rather than the definition, so the filling code calls them
 * directly to bring the dialog into its starting state. Code sequences and categories fill only a
 * few tiles and disable most of the others. The resource library and the symbol preview are held
 * outside the functions because they must outlast the building step.
 */
#include "editor/edit_dialog.h"

#include "editor/edit_subdialogs.h"
#include "editor/code_table_driver.h"
#include "editor/editor_state.h"
#include "dialogs/dwg_preview_button.h"
#include "dialogs/pop_dialog.h"
#include "dialogs/resource_library.h"
#include "drawing/linetype_table.h"
#include "engine/codetable.h"
#include "util/cstring_helpers.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

// Set by fill_edit_dialog: 1 when the tiles were filled from a plain definition, 0 for a sequence
// or a category. At 0 most tiles were never loaded, so their contents do not stand for the
// definition's values.
int edit_filled_all = 1;

namespace {

// What the dialog built last keeps alive as long as it lives: the resource library its bitmaps
// come from and its symbol preview. Replaced by the next build, released after the run.
std::unique_ptr<ResourceLibrarySwitch> edit_library;
std::unique_ptr<DwgPreviewButton> edit_preview;

// The preview's size in characters and text lines; add_symbol_preview turns it into pixels with
// the dialog's own font measures.
constexpr int kPreviewColumns = 13;
constexpr int kPreviewLines = 6;

// A linetype's picture is this base plus its linetype_index, so index 3 shows bitmap 703.
constexpr int kLinetypeBitmapBase = 700;
constexpr int kLinetypeBitmapHeight = 90;
constexpr int kContinuousBitmap = 707;
constexpr int kTemplateShownSize = 41;

// Gives 0 when the read leaves the value alone, which the callers treat as the first entry of a
// drop-down.
int tile_index(EZDialog* d, const char* key)
{
    int v = 0;
    d->GetTileInt(key, &v);
    return v;
}

void enable_all(EZDialog* d, std::initializer_list<const char*> keys, int enable)
{
    for (const char* k : keys) d->EnableTile(k, enable);
}

// The order of the entries matters: definitions store the index, so a new entry belongs at the end
// unless stored values are converted.
void add_combo(EZDialog* d, const char* key, int width, std::initializer_list<const char*> entries)
{
    d->AddCombo(key, width);
    for (const char* e : entries) d->AddListItem(key, e);
}

// The tile shows the value rounded to three decimals, for instance 1.23456 as 1.235; the
// definition itself is not touched.
void set_real(EZDialog* d, const char* key, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    d->SetTile(key, text);
}

// The rules that depend on other tiles, re-applied after a toggle enabled everything again.
void reapply_dependent_rules(CWnd* w, EZDialog* d)
{
    // Each callback reads its deciding tile and disables again what the blanket enabling should
    // not have opened. With "Line" chosen, for example, entity_type_cb turns "smooth" back off.
    distinct_point_layer_cb(w, nullptr, 0);
    attr_format_cb(w, nullptr, 0);
    use_code_cb(w, nullptr, 0);
    entity_type_cb(w, nullptr, 0);
    linetype_sizes_enable(d);
    unit_symbol_cb(w, nullptr, 0);
}

// Buttons created here with a null action stay without one until attach_actions runs, so a new
// button also needs an entry in that table.
void add_heading_rows(PopDialog* d)
{
    d->AddToggle("cat", 12, "&Category", 0);
    d->AddToggle("eb_on", 12, "&Processing ON", 0);
    d->AddButton("companion", 20, "Companion Codes...", nullptr);
    d->AddButton("param_setup", 21, "Fixed Parameters...", nullptr);
    d->EndRow();
    d->AddText("t_eb_Code", 10, 0, "C&ode");
    d->AddEdit("eb_Code", 15, nullptr);
    d->AddToggle("template", 17, "Use Code Se&quence", 0);
    d->AddButton("define", 20, "&Define Code Sequence...", nullptr);
    d->EndRow();
    d->AddText("t_print_name", 10, 0, "&Full Name");
    d->AddEdit("print_name", 15, nullptr);
    d->AddText("spc2", 10, 0, nullptr);
    d->AddText("t_point_group", 10, 0, "Point &Groups");
    d->AddEdit("point_group", 15, nullptr);
    d->EndRow();
    d->AddText("t_eb_Full", 10, 0, "&Description");
    d->AddEdit("eb_Full", 15, nullptr);
    d->AddText("spc2", 10, 0, nullptr);
    d->AddToggle("use_code", 20, "&Use Raw Description", 0);
    d->EndRow();
}

void add_layer_column(PopDialog* d)
{
    d->BeginColumn(nullptr, nullptr);
    d->AddText("t_eb_Layer", 23, 0, "Main &Layer");
    d->AddEdit("eb_Layer", 15, nullptr);
    d->AddButton("set_eb_layer", 5, "Set", nullptr);
    d->EndRow();
    d->AddToggle("eb_pt_layer", 20, "&Distinct Point Layer", 0);
    d->AddEdit("pt_layer", 15, nullptr);
    d->AddButton("set_pt_layer", 5, "Set", nullptr);
    d->EndRow();
    d->AddText("t_eb_Additional3DLayer", 23, 0, "Dual 3D Polyline Layer");
    d->AddEdit("eb_Additional3DLayer", 15, nullptr);
    d->AddButton("set_dual_layer", 5, "Set", nullptr);
    d->EndRow();
    d->AddText("t_attrVsText", 23, 0, "Attribute Format");
    // attr_format_cb depends on these positions: 0 disables the "Set" button beside the list, and
    // 1 disables the separate layer tiles.
    add_combo(d, "listAttrVsText", 15, {"Attribute Block", "Text Attribute", "Both"});
    d->AddButton("btnAttributesAsText", 5, "Set", attributes_as_text_dialog);
    d->EndRow();
    d->AddText("t_chg_layer", 23, 0, "Separate &Attribute Layers");
    // Position 0 must stay "None", since separate_layers_cb enables "set_layers" for every other
    // index.
    add_combo(d, "chg_layer", 15, {"None", "Points", "Symbols", "Both"});
    d->AddButton("set_layers", 5, "Set", nullptr);
    d->EndRow();
    d->AddButton("color", 10, "Set Co&lor...", nullptr);
    d->AddImage("image", 25, 25, 0);
    d->AddText("spacer1", 2, 0, nullptr);
    d->AddToggle("unit_symbol", 10, "Unit Symbol", 0);
    d->AddButton("symbol_pts", 10, "S&ymbol Pts...", nullptr);
    d->EndColumn();
}

// The symbol preview: a window tile over 13 characters by 6 lines; the tile data holds its control
// id, by which the previews find it.
void add_symbol_preview(PopDialog* d)
{
    // The preview object must exist before AddWindow, which takes its pointer, and edit_preview
    // owns it from here on.
    edit_preview = std::make_unique<DwgPreviewButton>();
    const int width = kPreviewColumns * d->CharWidth(), height = kPreviewLines * d->LineHeight();
    // The width goes in as characters but the height as pixels: with a line height of 16, the call
    // gets 13 and 96. If the tile cannot be added the function stops here, and the "Set Symbol"
    // button still gives access to the symbol.
    if (!d->AddWindow("img_Symbol", kPreviewColumns, height, edit_preview.get())) return;  // laid out in characters
    // The control id is known only once the tile is in the dialog, so the window is created after
    // AddWindow and given that id.
    const int id = d->Tile(d->FindTile("img_Symbol", 1)).controlId;
    const RECT r{0, 0, width, height};
    edit_preview->Create(r, d, static_cast<UINT>(id));
    d->SetTileData("img_Symbol", static_cast<unsigned>(id));
    d->ActionTile("img_Symbol", symbol_button_cb, kDefaultReasonMask);
}

void add_picture_columns(PopDialog* d)
{
    d->BeginColumn(nullptr, nullptr);
    d->AddButton("img_LineType", 13, "Line", nullptr);
    // Shows the continuous line to begin with; fill_plain_definition replaces it by the bitmap of
    // the definition's own linetype.
    d->SetTileBitmap("img_LineType", kContinuousBitmap, kLinetypeBitmapHeight, nullptr);
    d->EndRow();
    d->AddEdit("txt_LineType", 13, nullptr);
    d->EndRow();
    d->AddButton("btn_LineType", 13, "Set L&inetype", nullptr);
    d->EndRow();
    d->AddButton("btn_CustomAttributes", 13, "Custom Attributes", custom_attributes_dialog);
    d->EndColumn();
    d->BeginColumn(nullptr, nullptr);
    add_symbol_preview(d);
    d->EndRow();
    d->AddButton("btn_Symbol", 13, "Set S&ymbol", symbol_button_cb);
    d->EndColumn();
}

void add_size_rows(PopDialog* d)
{
    d->AddText("t_eb_Size", 15, 0, "&Symbol Size Scaler");
    d->AddEdit("eb_Size", 7, nullptr);
    d->AddText("spc3", 3, 0, nullptr);
    d->AddText("t_eb_text_size", 15, 0, "&Text Size Scaler");
    d->AddEdit("eb_text_size", 7, nullptr);
    d->AddText("spc4", 3, 0, nullptr);
    d->AddText("t_eb_lwidth", 10, 0, "Line &Width");
    d->AddEdit("eb_lwidth", 7, nullptr);
    d->EndRow();
    d->AddText("t_eb_line_spacing", 25, 0, "Line Type &Spacing Scaler");
    d->AddEdit("eb_line_spacing", 5, nullptr);
    d->AddText("spc5", 6, 0, nullptr);
    d->AddText("t_eb_line_text_size", 26, 0, "Line Type &Text Scaler");
    d->AddEdit("eb_line_text_size", 5, nullptr);
    d->EndRow();
    d->AddText("t_tpl", 9, 0, "Template:");
    d->AddButton("edit_tpl", 7, "Edit", nullptr);
    d->AddButton("tpl", 7, "Set", nullptr);
    // "NONE" stands here until fill_plain_definition puts in the shortened template path.
    d->AddText("tplfil", 0, 0, "NONE");
    d->EndRow();
}

void add_entity_rows(PopDialog* d)
{
    d->AddRadioGroup("g_ent_type", "Entity Type");
    // These keys are the ones entity_radio returns and entity_type_cb tests, so a new type has to
    // be added in all three places.
    const char* const radios[][2] = {{"3d", "&3D Polyline"}, {"3d2d", "&3D and 2D"}, {"2d", "&2D Polyline"},
                                     {"line", "&Line"},      {"point", "Points &Only"}};
    for (const auto& r : radios) {
        if (&r != &radios[0]) d->EndRow();  // a row end after the last radio would end the whole row
        d->AddRadio(r[0], 10, r[1]);
    }
    d->BeginColumn(nullptr, nullptr);
    d->AddText("t_is_nearest", 20, 0, "Connection &Order");
    add_combo(d, "is_nearest", 15, {"Sequential", "Nearest Found"});
    d->EndRow();
    d->AddText("t_is_open", 20, 0, "&Tie");
    add_combo(d, "is_open", 15, {"Closed", "Open"});
    d->EndRow();
    d->AddText("t_attr_id", 20, 0, "&Attribute Layout ID");
    // Each entry's text equals its index, which lets the stored layout number be set directly as
    // the selection.
    add_combo(d, "attr_id", 15, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    d->EndRow();
    d->AddText("txtDigitsElev", 13, 0, "Elevation Integers");
    // Index 0 is "All"; from 1 on, the index equals the number of zeros before the point, so 3
    // selects "000.".
    add_combo(d, "digitsElev", 7, {"All", "0.", "00.", "000.", "0000.", "00000."});
    d->AddText("t_dec", 6, 0, "Decimals");
    // Up to 5 the index equals the number of decimals, so 3 selects "0.000"; index 6 is the extra
    // choice without a label.
    add_combo(d, "dec", 7, {"0", "0.0", "0.00", "0.000", "0.0000", "0.00000", "No Label"});
    d->EndRow();
    d->AddText("t_elev_prefix", 10, 0, "Elevation &Prefix");
    d->AddEdit("elev_prefix", 6, nullptr);
    d->AddText("spaceA", 3, 0, nullptr);
    d->AddText("t_elev_suffix", 7, 0, "&Suffix");
    d->AddEdit("elev_suffix", 6, nullptr);
    d->EndColumn();
    d->BeginColumn(nullptr, nullptr);
    const char* const toggles[][2] = {{"realz", "Locate Pts on Real &Z"}, {"noncontourable", "&Non-Surface"},
                                      {"random", "&Random Rotate"},       {"tglRotateToLine", "Rotate to Line"},
                                      {"smooth", "&Smooth Polyline"},     {"hard", "&Hard Breakline"}};
    for (const auto& t : toggles) {
        d->AddToggle(t[0], 15, t[1], 0);
        d->EndRow();
    }
    d->EndColumn();
    d->EndRow();
}

void attach_actions(PopDialog* d)
{
    // Pairs each key with its callback. The five entity radios share one callback, which finds out
    // for itself which of them is on.
    const struct {
        const char* key;
        TileAction action;
    } actions[] = {
        {"companion", companion_codes_dialog},  {"param_setup", fixed_parameters_dialog},
        {"cat", category_cb},                   {"template", sequence_toggle_cb},
        {"define", code_sequence_dialog},       {"use_code", use_code_cb},
        {"set_eb_layer", set_eb_layer_cb},      {"set_pt_layer", set_pt_layer_cb},
        {"set_dual_layer", set_dual_layer_cb},  {"eb_pt_layer", distinct_point_layer_cb},
        {"chg_layer", separate_layers_cb},      {"set_layers", separate_layers_dialog},
        {"unit_symbol", unit_symbol_cb},        {"symbol_pts", placement_points_dialog},
        {"img_LineType", linetype_button_cb},   {"btn_LineType", linetype_button_cb},
        {"btn_Symbol", symbol_button_cb},       {"edit_tpl", edit_template_cb},
        {"tpl", select_template_cb},            {"3d", entity_type_cb},
        {"3d2d", entity_type_cb},               {"2d", entity_type_cb},
        {"line", entity_type_cb},               {"point", entity_type_cb},
        {"ok", edit_ok_cb},                     {"cancel", edit_cancel_cb},
        {"help", HelpAction},
    };
    for (const auto& a : actions) d->ActionTile(a.key, a.action, kDefaultReasonMask);
    // The typed linetype is handled on Enter or when the field loses focus, not through the
    // default reasons used for the other tiles.
    d->ActionTile("txt_LineType", linetype_text_cb, REASON_ENTER | REASON_FOCUS_LOST);
}

// Translates the stored type into a radio key and is the inverse of the numbers in entity_type_cb.
// Type 0 and any unlisted value select "point", so one radio is always chosen.
const char* entity_radio(short type)
{
    switch (type) {
    case 1: return "line";
    case 2: return "2d";
    case 3: return "3d";
    case 7: return "3d2d";
    default: return "point";
    }
}

// Loads the values into the tiles and then runs the rule callbacks, in that order, because the
// callbacks decide by what the tiles hold. A new tile with a rule should be set before its
// callback is called.
void fill_plain_definition(PopDialog* d, const FieldCodeDef& def)
{
    CWnd* w = d;
    d->FocusTile("eb_Code");
    d->SetTile("cat", "0");
    // The text "use_code" in the description field is a marker, not a description: the toggle is
    // switched on and the edit box is left empty.
    const bool raw = std::strcmp(def.description, "use_code") == 0;
    d->SetTile("eb_Full", raw ? "" : def.description);
    d->SetTile("use_code", raw ? "1" : "0");
    d->SetTile("print_name", def.fullName);
    d->SetTile("eb_Layer", def.layer);
    d->SetTile("eb_Additional3DLayer", def.add3DLayer);
    set_real(d, "eb_Size", def.symbolSize);
    d->SetTileInt("unit_symbol", def.unitSymbol);
    set_real(d, "eb_text_size", def.textSize);
    set_real(d, "eb_line_text_size", def.lineTextSize);
    set_real(d, "eb_line_spacing", def.lineSpacing);
    set_real(d, "eb_lwidth", def.lineWidth);
    d->SetTile("eb_on", def.processingOn == 1 ? "1" : "0");
    d->SetTile("pt_layer", def.distinctPointLayer);
    d->SetTile("eb_pt_layer", def.distinctLayerOn ? "1" : "0");
    d->SetTileInt("smooth", def.smooth);
    d->SetTileInt("noncontourable", def.nonSurface);
    d->SetTileInt("hard", def.hardBreakline);
    d->SetTileInt("random", def.randomRotate);
    // Called once "random" holds its value, so that "Rotate to Line" starts disabled for a
    // definition that rotates at random.
    random_rotate_cb(w, nullptr, 0);
    d->SetTileInt("tglRotateToLine", def.rotateToLine);
    char shown[kTemplateShownSize];
    shorten_path(def.templateFile, shown, kTemplateShownSize);
    d->SetTile("tplfil", shown);
    d->SetTileInt("chg_layer", def.separateLayers);
    d->SetTileInt("listAttrVsText", def.attributeFormat);
    d->SetTileInt("attr_id", def.attributeBlock);
    d->SetTileInt("realz", def.realZ);
    d->SetTileInt("template", def.isSequence);
    d->SetTileInt("dec", def.decimals);
    d->SetTileInt("digitsElev", def.elevDigits);
    d->SetTile("elev_prefix", def.elevPrefix);
    d->SetTile("elev_suffix", def.elevSuffix);
    d->SetTile("point_group", def.pointGroups);
    d->SetTileInt("is_nearest", def.connection);
    d->SetTileInt("is_open", def.tie);
    show_color_swatch(d);
    d->ActionTile("color", color_cb, kDefaultReasonMask);
    // Both layer texts and the toggle must already be set, because this call may fill an empty
    // point layer from the main layer.
    distinct_point_layer_cb(w, nullptr, 0);
    use_code_cb(w, nullptr, 0);
    // The radio has to be on before the next call, which would otherwise find none selected and
    // apply the rules for points.
    d->SetTile(entity_radio(def.entityType), "1");
    entity_type_cb(w, nullptr, 0);
    linetype_sizes_enable(d);
    unit_symbol_cb(w, nullptr, 0);
    attr_format_cb(w, nullptr, 0);
    d->SetTile("txt_LineType", def.linetype);
    d->SetTileBitmap("img_LineType", kLinetypeBitmapBase + linetype_index(def.linetype), kLinetypeBitmapHeight,
                     nullptr);
}

}  // namespace

// Only the exact text "1" counts as on. If the read leaves the buffer untouched it stays empty,
// and the result is 0.
int tile_reads_one(EZDialog* d, const char* key)
{
    char v[8] = "";
    d->GetTile(key, v, sizeof v);
    return std::strcmp(v, "1") == 0 ? 1 : 0;
}

// Creates the tiles without loading a definition; fill_edit_dialog has to follow before the dialog
// is run.
PopDialog* build_edit_dialog()
{
    // The old preview goes before the library, and both go before the new library is made.
    // Assigning the new one directly would construct it while the old one still existed.
    edit_preview.reset();
    edit_library.reset();
    edit_library = std::make_unique<ResourceLibrarySwitch>(0, nullptr);
    ResourceLibrarySwitch& library = *edit_library;
    // The library's resources are active only while the tiles are created; the switch back comes
    // before the return, yet edit_library stays alive for the bitmaps.
    library.UseLibraryResources();
    PopDialog* d = new_editor_dialog("Edit Field Code Definition");
    add_heading_rows(d);
    add_layer_column(d);
    add_picture_columns(d);
    d->EndRow();
    add_size_rows(d);
    add_entity_rows(d);
    d->AddText("space1", 0, 0, nullptr);
    d->AddButton("ok", 8, "&OK", nullptr);
    d->AddButton("cancel", 8, "&Cancel", nullptr);
    d->AddButton("help", 8, "&Help", nullptr);
    d->AddText("space1", 0, 0, nullptr);
    // edit_def may be null at this point, in which case the first format is selected.
    d->SetTileInt("listAttrVsText", edit_def ? edit_def->attributeFormat : 0);
    d->ActionTile("listAttrVsText", attr_format_cb, kDefaultReasonMask);
    d->ActionTile("random", random_rotate_cb, kDefaultReasonMask);
    library.UseAcadResources();
    return d;
}

// Chooses between the full and the short filling. A sequence or category gets its code and
// description, and its toggle callback then disables the tiles that do not apply.
void fill_edit_dialog(PopDialog* d, const FieldCodeDef& def)
{
    // Off by default; sequence_toggle_cb enables it again when the definition is a sequence.
    d->EnableTile("define", 0);
    d->SetTile("eb_Code", def.code);
    // A code that starts with '@' marks a category, so "@ROADS" takes the short path even though
    // isSequence is 0.
    edit_filled_all = !(def.isSequence == 1 || def.code[0] == '@');
    if (edit_filled_all) {
        fill_plain_definition(d, def);
    } else {
        d->FocusTile("eb_Full");
        d->SetTile("eb_Full", def.description);
        // The sequence flag is tested first, so a definition that has both the flag and a leading
        // '@' is shown as a sequence.
        if (def.isSequence == 1) {
            d->SetTile("template", "1");
            sequence_toggle_cb(d, nullptr, 0);
        } else {
            d->SetTile("cat", "1");
            category_cb(d, nullptr, 0);
        }
    }
    refresh_previews(d);
    separate_layers_cb(d, nullptr, 0);
    attach_actions(d);
}

// Runs one edit of edit_def from building to clean-up and returns the dialog's closing code, or 0
// at once when there is nothing to edit.
int edit_definition_dialog()
{
    if (!edit_def) return 0;
    PopDialog* d = build_edit_dialog();
    // Published before the filling starts, so code that reaches the dialog through this global
    // already finds it then.
    edit_dialog = d;
    fill_edit_dialog(d, *edit_def);
    const int code = RunPopDialog(d, true);
    // A dialog stopped without OK or Cancel is undone as Cancel would undo it.
    if (edit_backup || (code != 1 && edit_def && row_of_def(edit_def) < 0)) undo_edit();
    editor_state = code;
    // Cleared once the run is over, so that the global no longer names a finished dialog; the
    // preview and then the library are released next.
    edit_dialog = nullptr;
    edit_preview.reset();
    edit_library.reset();
    return code;
}

// The description can be typed only while the raw description is not in use. Disabling the box
// leaves its text in place.
int use_code_cb(CWnd* w, char*, int)
{
    if (EZDialog* d = DialogOf(w)) d->EnableTile("eb_Full", !tile_reads_one(d, "use_code"));
    return 0;
}

int unit_symbol_cb(CWnd* w, char*, int)
{
    if (EZDialog* d = DialogOf(w)) d->EnableTile("eb_Size", !tile_reads_one(d, "unit_symbol"));
    return 0;
}

// Random rotation and rotation to the line exclude each other, so the second is open only while
// the first is off.
int random_rotate_cb(CWnd* w, char*, int)
{
    if (EZDialog* d = DialogOf(w)) d->EnableTile("tglRotateToLine", !tile_reads_one(d, "random"));
    return 0;
}

int distinct_point_layer_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    // With the toggle off both tiles are disabled, but a layer name already typed stays and
    // returns when the toggle is switched on.
    if (!tile_reads_one(d, "eb_pt_layer")) {
        enable_all(d, {"pt_layer", "set_pt_layer"}, 0);
        return 0;
    }
    constexpr int kShownLayer = 50;  // read cut to 49 characters
    char pointLayer[kShownLayer] = "";
    d->GetTile("pt_layer", pointLayer, sizeof pointLayer);
    // A name is proposed only when the point layer is empty, so a typed one is never replaced.
    // Main layer "ROAD" gives "ROAD_PNTS"; a longer name is first cut to 49 characters, so the
    // proposal has at most 54.
    if (!pointLayer[0] && d->FindTile("eb_Layer", 1) >= 0) {
        char mainLayer[kShownLayer] = "";
        d->GetTile("eb_Layer", mainLayer, sizeof mainLayer);
        if (mainLayer[0]) d->SetTile("pt_layer", (std::string(mainLayer) + "_PNTS").c_str());
    }
    enable_all(d, {"pt_layer", "set_pt_layer"}, 1);
    return 0;
}

int separate_layers_cb(CWnd* w, char*, int)
{
    if (EZDialog* d = DialogOf(w)) d->EnableTile("set_layers", tile_index(d, "chg_layer") != 0);
    return 0;
}

// For formats 0 and 2 the layer list is opened and separate_layers_cb decides about its "Set"
// button. For format 1 all of them are closed, whatever the list holds.
int attr_format_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    const int format = tile_index(d, "listAttrVsText");
    d->EnableTile("btnAttributesAsText", format != 0);
    if (format != 1) {
        enable_all(d, {"t_chg_layer", "chg_layer"}, 1);
        separate_layers_cb(w, nullptr, 0);
    } else {
        enable_all(d, {"t_chg_layer", "chg_layer", "set_layers"}, 0);
    }
    return 0;
}

// Goes by the linetype stored in edit_def, not by the text in the tile, so it must be called again
// after the stored linetype changes. The spacing answer comes back as the return value and the
// text size answer through the pointer.
void linetype_sizes_enable(EZDialog* d)
{
    if (!d) return;
    int textSizeApplies = 0;
    const char* linetype = edit_def ? edit_def->linetype : "";
    const int spacing = linetype_size_flags(linetype, &textSizeApplies, nullptr);
    d->EnableTile("eb_line_spacing", spacing != 0);
    d->EnableTile("eb_line_text_size", textSizeApplies != 0);
}

// Reads the radios into the stored type numbers and opens the tiles that suit the type. If none
// reads as on, the type stays 0 and the rules for points apply.
int entity_type_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    int t = 0;
    if (tile_reads_one(d, "line")) t = 1;
    if (tile_reads_one(d, "2d")) t = 2;
    if (tile_reads_one(d, "3d2d")) t = 7;
    if (tile_reads_one(d, "3d")) t = 3;
    // From here each tile is opened by the types it serves. Type 7, 3D and 2D, opens everything
    // except the symbol points, while type 0 opens just the symbol points and the dual layer
    // tiles.
    d->EnableTile("symbol_pts", t == 0);
    enable_all(d, {"is_nearest", "is_open"}, t != 0);
    d->EnableTile("eb_lwidth", t == 2 || t == 7);
    d->EnableTile("smooth", t == 2 || t == 3 || t == 7);
    enable_all(d, {"hard", "tpl", "tplfil"}, t == 3 || t == 7);
    enable_all(d, {"eb_Additional3DLayer", "set_dual_layer"}, t == 7 || t == 0);
    return 0;
}

// A category keeps little more than its description, so nearly everything else is switched
// together. The list includes "template", and sequence_toggle_cb's list includes "cat", so turning
// on either toggle locks the other.
int category_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    const int e = tile_reads_one(d, "cat") ? 0 : 1;
    enable_all(d,
               {"eb_Code", "print_name", "point_group", "use_code", "eb_Layer", "set_eb_layer", "eb_pt_layer",
                "pt_layer", "set_pt_layer", "eb_Additional3DLayer", "set_dual_layer", "listAttrVsText",
                "btnAttributesAsText", "chg_layer", "set_layers", "color", "unit_symbol", "symbol_pts",
                "txt_LineType", "btn_LineType", "btn_CustomAttributes", "btn_Symbol", "eb_Size", "eb_text_size",
                "eb_lwidth", "eb_line_spacing", "eb_line_text_size", "edit_tpl", "tpl", "tplfil", "3d", "3d2d",
                "2d", "line", "point", "is_nearest", "is_open", "attr_id", "digitsElev", "dec", "elev_prefix",
                "elev_suffix", "realz", "noncontourable", "random", "tglRotateToLine", "smooth", "hard", "eb_on",
                "template", "define", "companion", "param_setup"},
               e);
    // The loop above enabled every listed tile regardless of the other settings, so the narrower
    // rules have to run again after it.
    if (e) reapply_dependent_rules(w, d);
    return 0;
}

// A sequence takes its details from the "define" dialog, so that button is switched opposite to
// the listed tiles. The code and description boxes are not in the list and keep their state.
int sequence_toggle_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    const int s = tile_reads_one(d, "template") ? 1 : 0;
    d->EnableTile("define", s);
    const int e = s ? 0 : 1;
    enable_all(d,
               {"eb_Layer", "eb_Additional3DLayer", "btn_LineType", "txt_LineType", "eb_Size", "unit_symbol",
                "btn_Symbol", "symbol_pts", "eb_text_size", "eb_line_text_size", "eb_line_spacing", "eb_pt_layer",
                "pt_layer", "eb_lwidth", "print_name", "3d", "3d2d", "2d", "line", "point", "is_open",
                "is_nearest", "eb_on", "smooth", "hard", "random", "tglRotateToLine", "color", "chg_layer", "cat",
                "noncontourable", "set_dual_layer", "set_pt_layer", "dec", "digitsElev", "tpl", "tplfil",
                "attr_id", "realz", "elev_prefix", "elev_suffix", "point_group", "set_layers", "use_code"},
               e);
    // Needed only when the tiles come back on; while they are disabled, running the rules would
    // open some of them again.
    if (e) reapply_dependent_rules(w, d);
    return 0;
}
