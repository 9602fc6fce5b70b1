// The earlier layouts of the Edit Field Code Definition dialog.
#include "editor/edit_dialog_layouts.h"

#include "dialogs/pop_dialog.h"
#include "editor/edit_dialog.h"
#include "editor/edit_subdialogs.h"
#include "editor/editor_state.h"

#include <initializer_list>

namespace {

// Builds two variants of one dialog from shared helpers, with a single framed flag choosing the
// widths, the order and the kind of tiles. Each helper appends to the dialog it is given, so the
// order of calls in build_older is the layout from top to bottom. Tiles collect in a row until
// EndRow, and BeginColumn and EndColumn bracket blocks that stand side by side. No value of a
// definition is touched; the tile keys are the only tie to the code that fills or reads a dialog.
// linetype_bitmap_frame stands apart and only maps a row number to a rectangle.
constexpr int kLinetypeBitmap = 707;        // the continuous line
constexpr int kLinetypeBitmapHeight = 90;   // pixels
constexpr int kImageSide = 100;             // pixels of the image tiles
constexpr int kFirstShapeRow = 51;          // rows of the shape linetypes
constexpr int kLastShapeRow = 108;

// The combo is made first because AddListItem finds it by its key. The order of the entries
// matters: edit_ok_cb stores such a tile as a number, not as the text shown.
void add_combo(PopDialog* d, const char* key, int width, std::initializer_list<const char*> entries)
{
    d->AddCombo(key, width);
    for (const char* e : entries) d->AddListItem(key, e);
}

// Both variants give a key only one tile here and in the later helpers. Framed, this returns
// early, and the description comes from add_left_column and the distinct layers from
// add_entity_rows; unframed, they are made here.
void add_code_rows(PopDialog* d, bool framed)
{
    d->AddToggle("cat", 12, "&Category", 0);
    d->AddToggle("eb_on", 12, "&Processing ON", 0);
    d->AddToggle("template", 12, "Se&quence", 0);
    // The variants place the companion and define buttons differently: framed has both in these
    // rows, unframed has define here and companion at the end of add_entity_rows.
    if (framed) d->AddButton("companion", 20, "Companion Codes...", nullptr);
    else d->AddButton("define", 20, "&Define Sequence...", nullptr);
    d->EndRow();
    d->AddText("t_eb_Code", 10, 0, "C&ode");
    d->AddEdit("eb_Code", 15, nullptr);
    d->AddText("spc1", 20, 0, nullptr);
    if (framed) {
        d->AddButton("define", 20, "&Define Code Sequence...", nullptr);
        d->EndRow();
        d->AddText("t_print_name", 10, 0, "&Full Name");
        d->AddEdit("print_name", 15, nullptr);
        d->AddText("t_eb_Layer", 10, 0, "&Layer");
        d->AddEdit("eb_Layer", 15, nullptr);
        d->EndRow();
        d->AddText("t_eb_Additional3DLayer", 20, 0, "Additional 3D Polyline &Layer:");
        d->AddEdit("eb_Additional3DLayer", 15, nullptr);
        d->EndRow();
        return;
    }
    d->AddText("t_print_name", 10, 0, "&Full Name");
    d->AddEdit("print_name", 15, nullptr);
    d->EndRow();
    d->AddText("t_eb_Layer", 10, 0, "&Layer");
    d->AddEdit("eb_Layer", 15, nullptr);
    d->AddText("t_eb_Additional3DLayer", 30, 0, "Additional 3D Polyline &Layer:");
    d->AddEdit("eb_Additional3DLayer", 15, nullptr);
    d->EndRow();
    d->AddToggle("eb_pt_layer", 20, "&Distinct Point Layer", 0);
    d->AddEdit("pt_layer", 15, nullptr);
    d->AddToggle("chg_layer", 0, "Distinct Symbol Layer", 0);
    d->AddEdit("sym_layer", 15, nullptr);
    d->EndRow();
    d->AddText("t_eb_Full", 10, 0, "&Description");
    d->AddEdit("eb_Full", 15, nullptr);
    d->AddText("spc3", 0, 0, nullptr);
    d->AddToggle("use_code", 0, "&Use Raw Description", 0);
    d->EndRow();
}

// The column of buttons on the left; framed, the description heads it.
void add_left_column(PopDialog* d, bool framed)
{
    d->BeginColumn(nullptr, nullptr);
    // Unframed, add_code_rows has already made eb_Full and use_code, so without this test those
    // keys would occur twice.
    if (framed) {
        d->AddText("t_eb_Full", 10, 0, "&Description");
        d->AddEdit("eb_Full", 7, nullptr);
        d->EndRow();
        d->AddToggle("use_code", 0, "&Use Raw Description", 0);
        d->EndRow();
    }
    d->AddButton("btn_LineType", 0, "Set L&inetype...", nullptr);
    d->EndRow();
    d->AddButton("btn_Symbol", 0, "&Set Symbol...", nullptr);
    d->AddButton("symbol_pts", 0, "S&ymbol Pts...", nullptr);
    d->EndRow();
    d->AddButton("color", 19, "Set Co&lor...", nullptr);
    // 25 by 25 matches the rectangle that show_color_swatch fills under the same key.
    d->AddImage("image", 25, 25, 0);
    d->AddText("spacer1", 10, 0, nullptr);
    d->AddToggle("unit_symbol", 0, "U&nit Symbol", 0);
    d->EndColumn();
}

// Two columns, linetype then symbol. Framed, the pictures are buttons and the symbol has no text
// tile; unframed, they are images, each with an edit tile below.
void add_pictures(PopDialog* d, bool framed)
{
    d->BeginColumn(nullptr, nullptr);
    if (framed) {
        d->AddButton("img_LineType", 13, "Line", nullptr);
        // The button has to exist before its bitmap is set by key. refresh_previews uses 700 plus
        // the table row, so the starting picture 707 is the one for row 7.
        d->SetTileBitmap("img_LineType", kLinetypeBitmap, kLinetypeBitmapHeight, nullptr);
    } else {
        d->AddImage("img_LineType", kImageSide, kImageSide, 1);
    }
    d->EndRow();
    d->AddEdit("txt_LineType", 13, nullptr);
    d->EndColumn();
    d->BeginColumn(nullptr, nullptr);
    if (framed) {
        d->AddButton("img_Symbol", 13, "", nullptr);
    } else {
        d->AddImage("img_Symbol", kImageSide, kImageSide, 1);
        d->EndRow();
        d->AddEdit("txt_symbol", 13, nullptr);
    }
    d->EndColumn();
}

// Unframed, both rows add up to the same width: 15+7+15+7+10+7 = 61 and 25+5+26+5 = 61. A width
// changed in one row needs a matching change in the other to keep them even.
void add_size_rows(PopDialog* d, bool framed)
{
    const int align = framed ? 1 : 0;
    d->AddText("t_eb_text_size", framed ? 10 : 15, 0, "&Text Size");
    d->AddEdit("eb_text_size", 7, nullptr);
    d->AddText("t_eb_Size", framed ? 12 : 15, align, "&Symbol Size");
    d->AddEdit("eb_Size", 7, nullptr);
    d->AddText("t_eb_lwidth", framed ? 11 : 10, align, "Line &Width");
    d->AddEdit("eb_lwidth", 7, nullptr);
    d->EndRow();
    d->AddText("t_eb_line_spacing", framed ? 14 : 25, 0, "Line &Spacing");
    d->AddEdit("eb_line_spacing", 5, nullptr);
    d->AddText("t_eb_line_text_size", framed ? 15 : 26, align, "Line &Text Size");
    d->AddEdit("eb_line_text_size", 5, nullptr);
    d->EndRow();
}

// The radio keys are those entity_type_of_radios tests on OK; "point" is not tested there and is
// what remains, type 0. A renamed key would therefore silently store points only.
void add_entity_rows(PopDialog* d, bool framed)
{
    d->AddRadioGroup("g_ent_type", "Entity Type");
    const char* const radios[][2] = {{"3d", "&3D Polyline"}, {"3d2d", "&3D and 2D"}, {"2d", "&2D Polyline"},
                                     {"line", "&Line"},      {"point", "Points &Only"}};
    for (const auto& r : radios) {
        d->AddRadio(r[0], 10, r[1]);
        d->EndRow();
    }
    d->BeginColumn(nullptr, nullptr);
    d->AddText("t_is_nearest", framed ? 16 : 20, 0, "Connection &Order");
    add_combo(d, "is_nearest", framed ? 12 : 15, {"Sequential", "Nearest Found"});
    d->EndRow();
    d->AddText("t_is_open", framed ? 16 : 20, 0, "&Tie");
    add_combo(d, "is_open", framed ? 12 : 15, {"Closed", "Open"});
    if (framed) {
        d->EndRow();
        d->AddToggle("eb_pt_layer", 15, "&Distinct Point Layer", 0);
        d->AddEdit("pt_layer", 15, nullptr);
        d->EndRow();
        d->AddToggle("chg_layer", 15, "Distinct Symbol Layer", 0);
        d->AddEdit("sym_layer", 15, nullptr);
    }
    d->EndColumn();
    d->BeginColumn(nullptr, nullptr);
    // Only the framed variant has tiles for hard, random and tglRotateToLine, so code working on
    // both must not count on them.
    if (framed) {
        const char* const toggles[][2] = {{"hard", "&Hard Breakline"}, {"smooth", "&Smooth Polyline"},
                                          {"random", "&Random Rotate"}, {"tglRotateToLine", "Rotate to Line"},
                                          {"ElevOn", "&Elevation Attribute"}};
        for (const auto& t : toggles) {
            d->AddToggle(t[0], 15, t[1], 0);
            d->EndRow();
        }
    } else {
        d->AddToggle("smooth", 15, "&Smooth Polyline", 0);
        d->EndRow();
        d->AddToggle("ElevOn", 15, "&Elevation Attribute", 0);
        d->EndRow();
        d->AddButton("companion", 0, "Companion Codes...", nullptr);
    }
    d->EndColumn();
    d->EndRow();
}

// The buttons get a null callback, and nothing in the builders attaches edit_ok_cb or
// edit_cancel_cb to them.
void add_buttons(PopDialog* d)
{
    d->AddText("space1", 0, 0, nullptr);
    d->AddButton("ok", 8, "&OK", nullptr);
    d->AddButton("cancel", 8, "&Cancel", nullptr);
    d->AddButton("help", 8, "&Help", nullptr);
    d->AddText("space1", 0, 0, nullptr);
}

PopDialog* build_older(bool framed)
{
    PopDialog* d = new_editor_dialog("Edit Field Code Definition");
    add_code_rows(d, framed);
    add_left_column(d, framed);
    add_pictures(d, framed);
    // The left column and both picture columns share one row, which is closed here because those
    // helpers leave it open.
    d->EndRow();
    add_size_rows(d, framed);
    add_entity_rows(d, framed);
    add_buttons(d);
    return d;
}

}  // namespace

// The two actions are attached here and not in build_older because only this variant has a random
// toggle and a symbol picture that is a button.
PopDialog* build_edit_dialog_framed()
{
    PopDialog* d = build_older(true);
    d->ActionTile("img_Symbol", symbol_button_cb, kDefaultReasonMask);
    d->ActionTile("random", random_rotate_cb, kDefaultReasonMask);
    return d;
}

PopDialog* build_edit_dialog_images() { return build_older(false); }

// All four pointers are written without a test, so none may be null. Rows 51 and 108 still get the
// shape frame; 50, 109 and even a negative row get the plain one.
void linetype_bitmap_frame(int row, short* x, short* y, short* width, short* height)
{
    const bool shape = row >= kFirstShapeRow && row <= kLastShapeRow;
    *x = shape ? -57 : 0;
    *y = shape ? -37 : 0;
    *width = shape ? 190 : 76;
    *height = shape ? 78 : 52;
}
