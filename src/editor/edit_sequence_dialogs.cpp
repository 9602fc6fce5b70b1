// Define Code Sequence, Define Symbol Placement Points and Set Separate Layers.
//
// State: none of its own; writes edit_def and editor_state (editor_state.h, code_table_driver.h).
#include "editor/edit_sequence_dialogs.h"

#include "dialogs/pop_dialog.h"
#include "editor/code_table_driver.h"
#include "editor/edit_pickers.h"
#include "editor/editor_state.h"
#include "engine/codetable.h"
#include "util/cstring_helpers.h"

#include "cadhost/console.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kReadSize = 123;       // texts are read up to 122 characters
constexpr int kMainLayerRead = 140;  // the Edit dialog's main layer: up to 139 characters
constexpr int kSequenceEnded = 2;

// The buffer holds kMainLayerRead bytes and size is capped to that, so a larger request cannot run
// past it. The text comes back as typed, blanks included; callers that care strip it themselves.
std::string read_tile(EZDialog* d, const char* key, int size = kReadSize)
{
    char text[kMainLayerRead] = "";
    d->GetTile(key, text, size < kMainLayerRead ? size : kMainLayerRead);
    return text;
}

// The cancel action is passed in because the dialogs end differently: the sequence and placement
// dialogs need done code 2 from sequence_done_cb, while Set Separate Layers uses the common
// CancelAction.
void add_ok_row(PopDialog* d, TileAction ok, TileAction cancel)
{
    d->AddText("space1", 0, 0, nullptr);
    d->AddButton("ok", 8, "&OK", ok);
    d->AddButton("cancel", 8, "&Cancel", cancel);
    d->AddButton("help", 8, "&Help", HelpAction);
    d->AddText("space1", 0, 0, nullptr);
}

// Lets shot_order_preview treat a tile holding only blanks as empty. The cast matters because
// isspace is undefined for negative values, which a signed char gives for characters above 127.
std::string without_spaces(std::string s)
{
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

// Three decimals go into the tile, and the placement OK reads that text back. A stored 1.23456 is
// shown as 1.235, and 1.235 is what OK stores.
void set_real(EZDialog* d, const char* key, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", v);
    d->SetTile(key, text);
}

// A placement coordinate: trimmed; empty = not set.
double optional_number(EZDialog* d, const char* key)
{
    char text[kReadSize] = "";
    d->GetTile(key, text, sizeof text);
    trim_string(text, 0, nullptr, nullptr);
    // Only an empty tile means unset. Text that does not start with a number gives 0 from atof,
    // which counts as a real coordinate.
    return text[0] ? std::atof(text) : kUnsetPlacement;
}

// A point is shown only as a whole: if either coordinate is unset, both tiles are blanked. With x
// = 5 and y unset, both tiles are empty, and a following OK stores both as unset.
void show_point(EZDialog* d, const char* xKey, const char* yKey, double x, double y)
{
    if (x == kUnsetPlacement || y == kUnsetPlacement) {
        d->SetTile(xKey, "");
        d->SetTile(yKey, "");
        return;
    }
    set_real(d, xKey, x);
    set_real(d, yKey, y);
}

}  // namespace

int sequence_done_cb(CWnd* w, char*, int)
{
    if (EZDialog* d = DialogOf(w)) d->DoneDialog(kSequenceEnded);
    return 0;
}

// Rebuilds the "Order of Shots" column from the tiles alone, so it follows unsaved typing and
// never touches edit_def. It runs on each change of a code or of the toggle, and once by hand
// before the dialog opens.
int shot_order_preview(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    int n = 0;
    char key[16];
    while (n < kSequenceCodeCount) {
        std::snprintf(key, sizeof key, "code%d", n + 1);
        // The first blank code ends the count, so codes after a gap get no row in the preview.
        // With code1, code2 and code4 filled, n is 2.
        if (without_spaces(read_tile(d, key)).empty()) break;
        ++n;
    }
    // All rows are cleared first because n may have shrunk since the last call, which would leave
    // old numbers below the new ones.
    for (int i = 1; i <= kSequenceCodeCount; ++i) {
        std::snprintf(key, sizeof key, "text%d", i);
        d->SetTile(key, "");
    }
    int z = 0;
    d->GetTileInt("zorro", &z);
    for (int i = 1; i <= n; ++i) {
        char line[64];
        // Each row lists the shot numbers of one code over three passes of n shots. For n = 3 the
        // plain rows are 1 4 7, 2 5 8 and 3 6 9. In Zorro style the second pass runs backwards, 2n
        // + 1 - i, giving 1 6 7, 2 5 8 and 3 4 9.
        std::snprintf(line, sizeof line, "%d   %d   %d", i, z == 1 ? 2 * n + 1 - i : n + i, 2 * n + i);
        std::snprintf(key, sizeof key, "text%d", i);
        d->SetTile(key, line);
    }
    return 0;
}

// Stores every code tile, also blank ones and those after a gap that the preview ignores. Blanks
// inside a code are not removed here. Done code 0 tells this OK apart from Cancel, which gives 2.
int code_sequence_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d || !edit_def) return 0;
    for (int i = 0; i < kSequenceCodeCount; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "code%d", i + 1);
        bounded_copy(edit_def->sequenceCodes[i], read_tile(d, key).c_str());
    }
    int z = 0;
    d->GetTileInt("zorro", &z);
    edit_def->zorro = z;
    d->DoneDialog(0);
    return 0;
}

// Builds the code tiles in the left column and the preview texts in the right. The keys "code1",
// "text1" and so on are formed again in shot_order_preview and code_sequence_ok_cb, so a change of
// naming must be made in all three.
int code_sequence_dialog(CWnd*, char*, int)
{
    if (!edit_def) return 0;
    PopDialog* d = new_editor_dialog("Define Code Sequence");
    d->BeginColumn(nullptr, nullptr);
    d->AddText("text", 0, 0, nullptr);
    d->EndRow();
    for (int i = 1; i <= kSequenceCodeCount; ++i) {
        char text[16], label[16], edit[16];
        std::snprintf(text, sizeof text, "t_code%d", i);
        std::snprintf(label, sizeof label, "Code %d:", i);
        std::snprintf(edit, sizeof edit, "code%d", i);
        d->AddText(text, 15, 0, label);
        d->AddEdit(edit, 10, nullptr);
        d->EndRow();
    }
    d->EndColumn();
    d->BeginColumn(nullptr, nullptr);
    d->AddText("text0", 15, 0, "Order of Shots");
    d->EndRow();
    for (int i = 1; i <= kSequenceCodeCount; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "text%d", i);
        d->AddText(key, 15, 0, nullptr);
        d->EndRow();
    }
    d->EndColumn();
    d->EndRow();
    d->AddToggle("zorro", 10, "&Zorro Style", 0);
    add_ok_row(d, code_sequence_ok_cb, sequence_done_cb);
    for (int i = 0; i < kSequenceCodeCount; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "code%d", i + 1);
        d->SetTile(key, edit_def->sequenceCodes[i]);
        d->ActionTile(key, shot_order_preview, kDefaultReasonMask);
    }
    d->SetTileInt("zorro", edit_def->zorro);
    d->ActionTile("zorro", shot_order_preview, kDefaultReasonMask);
    // Must come after the codes and the toggle are set, because the preview reads them from the
    // tiles.
    shot_order_preview(d, nullptr, 0);
    editor_state = RunPopDialog(d, true);
    return 0;
}

int placement_points_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d || !edit_def) return 0;
    // As plain pointers these no longer carry their array size, so the copy below has to be given
    // kPointDescSize.
    char* descs[] = {edit_def->pointDesc1, edit_def->pointDesc2, edit_def->pointDesc3};
    for (int i = 0; i < 3; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "mdesc%d", i + 1);
        const std::string typed = read_tile(d, key);
        // The length is tested before trimming, so blanks around the text count towards the limit
        // and can set off the message.
        if (!bounded_copy(descs[i], kPointDescSize, typed.c_str()))
            acutPrintf("\nThe description of point %d is longer than %d characters; its first %d are stored.\n",
                       i + 1, kPointDescSize - 1, kPointDescSize - 1);
        trim_string(descs[i], 0, nullptr, nullptr);
    }
    // Point 1 has no unset state: an empty tile becomes 0. Points 2 and 3 go through
    // optional_number, where an empty tile becomes kUnsetPlacement.
    edit_def->placeX1 = std::atof(read_tile(d, "mpt1x").c_str());
    edit_def->placeY1 = std::atof(read_tile(d, "mpt1y").c_str());
    edit_def->placeX2 = optional_number(d, "mpt2x");
    edit_def->placeY2 = optional_number(d, "mpt2y");
    edit_def->placeX3 = optional_number(d, "mpt3x");
    edit_def->placeY3 = optional_number(d, "mpt3y");
    d->DoneDialog(1);
    return 0;
}

// The rows use the keys "mpt1x", "mpt1y", "mdesc1" and so on, which placement_points_ok_cb reads
// back. Point 1 is filled with set_real since it always has a value; the other two go through
// show_point and may be blank.
int placement_points_dialog(CWnd*, char*, int)
{
    if (!edit_def) return 0;
    PopDialog* d = new_editor_dialog("Define Symbol Placement Points");
    d->AddText("spc1", 9, 0, nullptr);
    d->AddText("t_X", 10, 0, "X");
    d->AddText("t_Y", 10, 0, "Y");
    d->AddText("t_Desc", 12, 0, "Description");
    d->EndRow();
    for (int i = 1; i <= 3; ++i) {
        char t[16], label[16], x[16], y[16], desc[16];
        std::snprintf(t, sizeof t, "t_pt%d", i);
        std::snprintf(label, sizeof label, "Point %d", i);
        std::snprintf(x, sizeof x, "mpt%dx", i);
        std::snprintf(y, sizeof y, "mpt%dy", i);
        std::snprintf(desc, sizeof desc, "mdesc%d", i);
        d->AddText(t, 9, 0, label);
        d->AddEdit(x, 9, nullptr);
        d->AddEdit(y, 9, nullptr);
        d->AddEdit(desc, 12, nullptr);
        d->EndRow();
    }
    add_ok_row(d, placement_points_ok_cb, sequence_done_cb);
    set_real(d, "mpt1x", edit_def->placeX1);
    set_real(d, "mpt1y", edit_def->placeY1);
    show_point(d, "mpt2x", "mpt2y", edit_def->placeX2, edit_def->placeY2);
    show_point(d, "mpt3x", "mpt3y", edit_def->placeX3, edit_def->placeY3);
    d->SetTile("mdesc1", edit_def->pointDesc1);
    d->SetTile("mdesc2", edit_def->pointDesc2);
    d->SetTile("mdesc3", edit_def->pointDesc3);
    editor_state = RunPopDialog(d, true);
    return 0;
}

// Stores what the tiles show, so names that were only proposed from the main layer become real
// settings of edit_def once OK is pressed, even if nobody typed them.
int separate_layers_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d || !edit_def) return 0;
    bounded_copy(edit_def->numberLayer, read_tile(d, "layer0").c_str());
    bounded_copy(edit_def->elevLayer, read_tile(d, "layer1").c_str());
    bounded_copy(edit_def->descLayer, read_tile(d, "layer2").c_str());
    bounded_copy(edit_def->symbolLayer, read_tile(d, "layer3").c_str());
    d->DoneDialog(1);
    return 0;
}

int separate_layers_dialog(CWnd* w, char*, int)
{
    if (!edit_def) return 0;
    std::string main;
    // The main layer is taken from the Edit dialog's tile rather than from edit_def, so a name
    // just typed there already counts. Without a dialog main stays empty and the proposals are the
    // bare suffixes.
    if (EZDialog* edit = DialogOf(w)) main = read_tile(edit, "eb_Layer", kMainLayerRead);
    PopDialog* d = new_editor_dialog("Set Separate Layers");
    const struct {
        const char* text;
        const char* label;
        const char* edit;
        const char* button;
        TileAction pick;
        const char* field;
        const char* suffix;
    } rows[] = {
        {"t_layer0", "Point &Number Layer", "layer0", "set_layer0", set_layer0_cb, edit_def->numberLayer, "NO"},
        {"t_layer1", "Point &Elevation Layer", "layer1", "set_layer1", set_layer1_cb, edit_def->elevLayer, "ELEV"},
        {"t_layer2", "Point &Description Layer", "layer2", "set_layer2", set_layer2_cb, edit_def->descLayer, "DESC"},
        {"t_layer3", "&Symbol Layer", "layer3", "set_layer3", set_layer3_cb, edit_def->symbolLayer, "MARK"},
    };
    for (const auto& r : rows) {
        d->AddText(r.text, 25, 0, r.label);
        d->AddEdit(r.edit, 15, nullptr);
        d->AddButton(r.button, 5, "Set", r.pick);
        d->EndRow();
    }
    add_ok_row(d, separate_layers_ok_cb, CancelAction);
    // A stored layer wins; an empty one is proposed as main layer plus suffix, so "PTS" gives
    // PTSNO, PTSELEV, PTSDESC and PTSMARK. The temporary string lives until the end of the SetTile
    // call, so its pointer must not be kept beyond it.
    for (const auto& r : rows) d->SetTile(r.edit, r.field[0] ? r.field : (main + r.suffix).c_str());
    RunPopDialog(d, true);
    return 0;
}
