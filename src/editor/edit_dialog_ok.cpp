// OK, Cancel and the placing of a new record of the Edit Field Code Definition dialog.
#include "editor/edit_dialog.h"

#include "editor/editor_commands.h"
#include "editor/code_table_driver.h"
#include "editor/editor_state.h"
#include "dialogs/pop_dialog.h"
#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"

#include "cadhost/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Carries the tile values into edit_def on OK, takes the edit back on Cancel, and links a new
// record into the list at rooter. edit_ok_cb reads the sequence flag, then the code, then layer
// and sizes, then the rest; the code and layer steps can refuse, which leaves the dialog open.
// edit_backup tells the two kinds of edit apart. When it is null the record is new, so OK links it
// and Cancel deletes it; otherwise the record is already in the table, so OK drops the backup and
// Cancel copies it back.
int tile_number(EZDialog* d, const char* key)
{
    char v[32] = "";
    d->GetTile(key, v, sizeof v);
    return std::atoi(v);
}

// Text that does not begin with a number gives 0.0 without a message, so an emptied size tile is
// stored as zero.
double tile_real(EZDialog* d, const char* key)
{
    char v[64] = "";
    d->GetTile(key, v, sizeof v);
    return std::atof(v);
}

// N comes from the array itself, so the read is bounded by the field's own size. It accepts arrays
// only; a char pointer will not compile.
template <size_t N>
void read_text(EZDialog* d, const char* key, char (&field)[N])
{
    d->GetTile(key, field, static_cast<int>(N));
}

// Cuts in place at the first bar: "AB|C|D" becomes "AB", and text without a bar is unchanged.
void cut_at_bar(char* text)
{
    if (char* bar = std::strchr(text, '|')) *bar = '\0';
}

// Skips edit_def by address, so that a record already in the table does not clash with its own
// code. The comparison is case sensitive, which is why read_code converts to upper case first.
bool code_taken_by_another(const char* code)
{
    for (const FieldCodeDef* d = rooter; d; d = d->next)
        if (d != edit_def && std::strcmp(d->code, code) == 0) return true;
    return false;
}

// Steps of the code: false after a message (the dialog stays open).
bool read_code(EZDialog* d, FieldCodeDef& def)
{
    // A category row gets "@" without the uniqueness test, so many rows can share it.
    if (tile_reads_one(d, "cat")) {
        bounded_copy(def.code, "@");
        return true;
    }
    // The code is worked on in a local buffer, so def.code keeps its old value if a check below
    // refuses.
    char code[kCodeTextSize] = "";
    read_text(d, "eb_Code", code);
    // Spaces go before the empty test, so a code of blanks alone is refused as missing. With the
    // upper casing below, "ep 1" is compared and stored as "EP1".
    remove_spaces(code);
    if (!code[0]) {
        show_alert("All field definitions must have a code.\nAfter clicking 'OK', either enter a code\nor press "
                   "'Cancel'.");
        return false;
    }
    to_upper(code);
    if (code_taken_by_another(code)) {
        show_alert("All field codes must be unique!\nPlease enter another field code or press\n'Cancel' to abort "
                   "changes.");
        return false;
    }
    if (!is_valid_code(code, 1)) {
        // The fixed words of the message take 59 characters, so 80 beyond the code size leaves
        // room for the longest code and the terminator.
        char text[kCodeTextSize + 80];
        std::snprintf(text, sizeof text, "\nInvalid code %s: reserved special code or illegal characters", code);
        show_alert(text);
        return false;
    }
    bounded_copy(def.code, code);
    return true;
}

// The layer and the sizes of a definition that is no code sequence; false after a message.
bool read_layer_and_sizes(EZDialog* d, FieldCodeDef& def)
{
    // The layer is checked before anything is stored, so a refused name leaves the layer and all
    // the sizes as they were.
    char layer[kDefLayerSize] = "";
    read_text(d, "eb_Layer", layer);
    if (invalid_layer_name(layer)) {
        show_alert("Invalid Layer Name");
        d->FocusTile("eb_Layer");
        return false;
    }
    bounded_copy(def.layer, layer);
    def.symbolSize = tile_real(d, "eb_Size");
    def.textSize = tile_real(d, "eb_text_size");
    def.lineTextSize = tile_real(d, "eb_line_text_size");
    def.lineSpacing = tile_real(d, "eb_line_spacing");
    def.unitSymbol = tile_number(d, "unit_symbol");
    return true;
}

// With the toggle on, the word use_code itself is stored as the description and serves as the
// marker; whatever stands in eb_Full is then ignored.
void read_description(EZDialog* d, FieldCodeDef& def)
{
    if (tile_reads_one(d, "use_code")) bounded_copy(def.description, "use_code");
    else read_text(d, "eb_Full", def.description);
}

// Only the first character is replaced, after the trim and the cut: "-A-B|C" is stored as "_A-B".
void read_point_groups(EZDialog* d, FieldCodeDef& def)
{
    read_text(d, "point_group", def.pointGroups);
    trim_string(def.pointGroups, 0, nullptr, nullptr);
    cut_at_bar(def.pointGroups);
    if (def.pointGroups[0] == '-' || def.pointGroups[0] == ' ') def.pointGroups[0] = '_';
}

// The first radio that reads "1" decides. 0 covers both the point radio and the case where none is
// set.
short entity_type_of_radios(EZDialog* d)
{
    if (tile_reads_one(d, "3d")) return 3;
    if (tile_reads_one(d, "3d2d")) return 7;
    if (tile_reads_one(d, "2d")) return 2;
    if (tile_reads_one(d, "line")) return 1;
    return 0;
}

// Every tile of a plain definition after the code, layer and description.
void read_plain_tiles(EZDialog* d, FieldCodeDef& def)
{
    def.lineWidth = tile_real(d, "eb_lwidth");
    def.spareReal = 0.0;
    def.processingOn = static_cast<short>(tile_number(d, "eb_on"));
    def.distinctLayerOn = static_cast<short>(tile_number(d, "eb_pt_layer"));
    // With the toggle off the name is not read, so the record keeps the distinct layer it had
    // before.
    if (def.distinctLayerOn == 1) read_text(d, "pt_layer", def.distinctPointLayer);
    def.smooth = static_cast<short>(tile_number(d, "smooth"));
    def.nonSurface = static_cast<short>(tile_number(d, "noncontourable"));
    def.hardBreakline = static_cast<short>(tile_number(d, "hard"));
    def.randomRotate = static_cast<short>(tile_number(d, "random"));
    def.rotateToLine = tile_number(d, "tglRotateToLine");
    def.isSequence = static_cast<short>(tile_number(d, "template"));
    def.attributeBlock = tile_number(d, "attr_id");
    def.attributeFormat = static_cast<short>(tile_number(d, "listAttrVsText"));
    def.separateLayers = static_cast<short>(tile_number(d, "chg_layer"));
    def.realZ = tile_number(d, "realz");
    def.decimals = tile_number(d, "dec");
    def.elevDigits = tile_number(d, "digitsElev");
    read_text(d, "elev_prefix", def.elevPrefix);
    cut_at_bar(def.elevPrefix);
    read_text(d, "elev_suffix", def.elevSuffix);
    cut_at_bar(def.elevSuffix);
    read_point_groups(d, def);
    read_text(d, "print_name", def.fullName);
    def.connection = static_cast<short>(tile_number(d, "is_nearest"));
    def.tie = static_cast<short>(tile_number(d, "is_open"));
    def.entityType = entity_type_of_radios(d);
    read_text(d, "eb_Additional3DLayer", def.add3DLayer);
}

}  // namespace

int edit_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d || !edit_def) return 0;
    FieldCodeDef& def = *edit_def;
    char flag[2] = "";
    d->GetTile("template", flag, sizeof flag);
    // Set before the other steps because the layer test below depends on it. If a later step
    // refuses, the new flag stays in the record until the next OK or until Cancel restores it.
    def.isSequence = static_cast<short>(std::atoi(flag));
    if (!read_code(d, def)) return 0;
    // A category row or a code sequence showed only its code, description and toggle: the
    // other fields keep their values.
    if (edit_filled_all && def.isSequence != 1 && !tile_reads_one(d, "cat") && !read_layer_and_sizes(d, def)) return 0;
    read_description(d, def);
    if (edit_filled_all) read_plain_tiles(d, def);
    // Without a backup the record is not yet in the list and is linked now. An existing record was
    // edited in place and only its backup has to go.
    if (!edit_backup) {
        insert_def(edit_def, insert_after);
    } else {
        delete edit_backup;
        edit_backup = nullptr;
    }
    // Needed for an edited record too, since its code may have changed.
    build_def_index();
    defs_changed = 1;
    d->DoneDialog(1);
    return 0;
}

// The backup is copied into the same record, so list links pointing at it stay good. Deleting
// edit_def in the other case relies on a new record not being linked before OK succeeds.
void undo_edit()
{
    if (edit_backup) {
        *edit_def = *edit_backup;
        delete edit_backup;
        edit_backup = nullptr;
    } else {
        delete edit_def;
        edit_def = nullptr;
    }
}

// The undo comes first and does not depend on finding the dialog, so the edit is taken back in
// either case.
int edit_cancel_cb(CWnd* w, char*, int)
{
    undo_edit();
    if (EZDialog* d = DialogOf(w)) d->DoneDialog(0);
    return 0;
}

namespace {

int ask_add_row()
{
    PopDialog* d = new_editor_dialog("Add Row");
    d->AddText("txt1", 30, 0, "Insert new row above or below the top row?");
    d->EndRow();
    d->AddButton("above", 0, "&Above", row_above_cb);
    d->AddButton("below", 0, "&Below", row_below_cb);
    return RunPopDialog(d, true);
}

}  // namespace

// Takes an unlinked record. With rows A, B, C and after = B the result is A, B, new, C; only a
// place at the first row leads to the question.
void insert_def(FieldCodeDef* newDef, FieldCodeDef* after)
{
    if (!newDef) {
        acutPrintf("\n:ERROR: In function insert_def, 'new_def' was NULL.");
        return;
    }
    newDef->next = nullptr;
    if (!after) after = rooter;
    // In an empty table the record becomes the only row and nothing is asked, as above and below
    // would mean the same.
    if (!rooter) {
        rooter = newDef;
    } else if (after != rooter) {
        newDef->next = after->next;
        after->next = newDef;
    } else {
        editor_state = ask_add_row();
        // Any answer other than kRowBelow places the record on top, so the record is linked
        // however the question ends.
        if (editor_state != kRowBelow) {
            newDef->next = rooter;
            rooter = newDef;
        } else {
            newDef->next = rooter->next;
            rooter->next = newDef;
        }
    }
    build_def_index();
    defs_changed = 1;
}
