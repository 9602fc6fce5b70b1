// The Draw Options dialog ("Draw Field to Tarnex"), its actions and its loop.
//
// State: none of its own; the tiles are the settings (engine/settings.h), preview
// (drawing/draw_command.h), lowest_point and highest_point (engine/tarnex.h).
#include "drawing/draw_options_dialog.h"

#include "dialogs/pop_dialog.h"
#include "dialogs/resource_library.h"
#include "drawing/additional_options_dialog.h"
#include "drawing/companion_calls.h"
#include "drawing/draw_command.h"
#include "drawing/run_state.h"
#include "engine/deffile.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "host/pending.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"

#include "cadhost/console.h"

#include <cstring>
#include <strings.h>

namespace {

// The four kind toggles and their bits of drawing_mode.
struct KindToggle {
    const char* key;
    int bit;
};
// Each key here must match a toggle added in add_range_rows. show_values and draw_options_read
// both walk this table, so a kind missing from it is neither shown nor stored.
constexpr KindToggle kKindToggles[] = {{"process_points", kDrawPointsBit},
                                       {"process_lines", kDrawLineworkBit},
                                       {"process_symbols", kDrawSymbolsBit},
                                       {"process_triangles", kDrawFacesBit}};

// Reads a 0/1 tile into an int setting; true when the setting changed.
bool store_int(EZDialog* d, const char* key, int* setting)
{
    int value = 0;
    // A tile that can't be read counts as unchanged, so the setting keeps its old value instead of
    // becoming 0.
    if (!d->GetTileInt(key, &value) || value == *setting) return false;
    *setting = value;
    return true;
}

void show_code_table(EZDialog* d)
{
    // Only this local copy is shortened to fit the tile; DefName keeps the full path that is read
    // and stored.
    char shown[kShownDefPathChars] = "";
    shorten_path(DefName, shown, kShownDefPathChars);
    qlString text;
    text.Format("Code Table: %s", shown);
    d->SetTile("fld_name", text.buffer);
}

// Greys the toggle without changing its value, so a tick in it survives switching "erase_old" off
// and on again.
void enable_erase_in_range(EZDialog* d, int enable) { d->EnableTile("erase_old_in_range", enable); }

void add_range_rows(PopDialog* d)
{
    d->BeginColumn("do", "Draw Options");
    // This text is a placeholder: show_values overwrites it with the real highest point number
    // before the dialog runs.
    d->AddText("hpn", 20, 0, "Highest point number = ");
    d->EndRow();
    d->AddText("t_range", 10, 0, "&Range of Points");
    d->AddText("space1", 3, 0, "");
    d->AddEdit("rons", 13, "");
    d->AddButton("point_all", 4, "All", point_all_action);
    d->AddButton("point_group", 0, "Point Group", point_group_action);
    d->EndRow();
    d->BeginColumn("en", "Entities to Draw");
    d->AddToggle("process_points", 6, "Po&ints", 0);
    d->AddToggle("process_lines", 6, "&Lines", 0);
    d->AddToggle("process_symbols", 6, "&Symbols", 0);
    d->AddToggle("process_triangles", 8, "3D &Faces", 0);
    d->EndColumn();
    d->EndRow();
}

void add_option_rows(PopDialog* d)
{
    d->AddText("t_prefix", 12, 0, "&Layer Prefix");
    d->AddEdit("prefix", 10, "");
    d->AddText("space1", 3, 0, "");
    d->AddButton("draw_setup", 23, "Additional Draw Options", additional_draw_options);
    d->EndRow();
    d->BeginColumn(nullptr, nullptr);
    d->AddToggle("erase_old", 23, "Erase E&xisting Field to Tarnex Entities", 0);
    d->EndRow();
    d->AddToggle("preview", 0, "Preview Only", 0);
    d->EndColumn();
    d->BeginColumn(nullptr, nullptr);
    d->AddToggle("erase_old_in_range", 0, "Erase In &Range", 0);
    d->EndRow();
    d->AddToggle("fix_overlaps", 0, "Fi&x Overlaps", 0);
    d->EndColumn();
    d->EndColumn();
    d->EndRow();
}

// The key "space1" repeats across the rows because spacers are not addressed afterwards; every
// tile that is read or set later has a key of its own.
void add_button_rows(PopDialog* d)
{
    d->AddText("fld_name", 0, 0, "");
    d->AddButton("set_fld", 6, "Set", set_fld_action);
    d->EndRow();
    d->AddButton("edit", 18, "&Edit Codes/Points", edit_action);
    d->AddButton("print", 18, "&Report Codes/Points", report_action);
    d->EndRow();
    d->AddText("space1", 0, 0, "");
    d->AddButton("ok", 8, "&OK", draw_options_ok);
    d->AddButton("cancel", 8, "&Cancel", CancelAction);
    d->AddButton("help", 8, "&Help", HelpAction);
    d->AddText("space1", 0, 0, "");
}

// The range shown at the start: the whole file when none is set.
void default_range()
{
    // Changes the module's lowest_point itself, not just the text shown. With lowest "0", highest
    // "250" and an empty range, the result is "1-250"; a range already set is left alone.
    if (!std::strcmp(lowest_point, "0")) bounded_copy(lowest_point, "1");
    if (rons.GetLength() == 0) rons.Format("%s-%s", lowest_point, highest_point);
}

void show_values(PopDialog* d)
{
    default_range();
    d->SetTile("rons", rons.buffer);
    qlString hpn;
    hpn.Format("Highest point number: %s", highest_point);
    d->SetTile("hpn", hpn.buffer);
    d->SetTile("prefix", layer_prefix);
    d->SetTileInt("fix_overlaps", fix_overlaps);
    show_code_table(d);
    d->SetTile("erase_old", erase_old == 1 ? "1" : "0");
    enable_erase_in_range(d, erase_old == 1);
    d->SetTile("erase_old_in_range", erase_old_in_range == 1 ? "1" : "0");
    // Only ticks toggles, never clears one, so it relies on the dialog being freshly built.
    for (const KindToggle& k : kKindToggles)
        if (drawing_mode & k.bit) d->SetTile(k.key, "1");
    // The tick starts off on every showing, whatever preview holds; store_options then copies the
    // tile back into preview.
    d->SetTile("preview", "0");
}

void attach_actions(PopDialog* d, int mode)
{
    // The buttons got theirs, with the same mask, when they were added.
    d->ActionTile("rons", range_edit_action, kDefaultReasonMask);
    d->ActionTile("erase_old", erase_old_action, kDefaultReasonMask);
    // The tile is only disabled here; choose_mode separately keeps a run in this mode from
    // becoming a preview.
    if (mode == kModeDialogNoPreview) d->EnableTile("preview", 0);
}

// The kinds, the prefix and the flags; true when a setting changed. Only with a kind ticked.
bool store_options(EZDialog* d)
{
    bool changed = false;
    char prefix[kPrefixTileChars + 1] = "";
    d->GetTile("prefix", prefix, sizeof prefix);
    // The comparison ignores case, so "ab" typed over "AB" counts as the same prefix and the
    // stored spelling stays.
    if (strcasecmp(prefix, layer_prefix) != 0) {
        bounded_copy(layer_prefix, prefix);
        trim_string(layer_prefix, 0, nullptr, nullptr);
        changed = true;
    }
    // Left out of changed on purpose of the rule that preview lives in memory only: ticking it
    // causes no write of the settings.
    d->GetTileInt("preview", &preview);
    // The |= form calls store_int every time; a short-circuiting || would skip the remaining tiles
    // after the first change.
    changed |= store_int(d, "fix_overlaps", &fix_overlaps);
    changed |= store_int(d, "erase_old", &erase_old);
    changed |= store_int(d, "erase_old_in_range", &erase_old_in_range);
    return changed;
}

// The end of "&Edit Codes/Points" and "&Report Codes/Points": the dialog ends with code when the
// unit the button leads to is in the module; otherwise the dialog stays open and says so.
void end_or_stay(CWnd* dialog, int code, int available, const char* missing)
{
    // The tiles are stored before availability is checked, so the entries are kept whether the
    // dialog ends or stays open.
    draw_options_read(dialog);
    EZDialog* d = DialogOf(dialog);
    if (!d) return;
    if (available) d->DoneDialog(code);
    else acutPrintf("%s", missing);
}

}  // namespace

// The order matters: the tiles must exist before show_values fills them and attach_actions hooks
// or disables them.
PopDialog* make_draw_options_dialog(int mode)
{
    PopDialog* d = new PopDialog(nullptr, nullptr);
    d->Create(0, 0, 0, 1, 0, 0, 1);
    d->SetWindowTextA("Draw Field to Tarnex");
    add_range_rows(d);
    add_option_rows(d);
    add_button_rows(d);
    show_values(d);
    attach_actions(d, mode);
    return d;
}

int run_draw_options_dialog(int mode) { return RunPopDialog(make_draw_options_dialog(mode), true); }

// Moves the tiles into the settings: range first, then kinds, then the rest through store_options,
// with one write at the end if something differs. OK, Edit and Report all pass through here.
void draw_options_read(CWnd* dialog)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return;
    bool changed = false;
    char range[kRangeTileChars + 1] = "";
    d->GetTile("rons", range, sizeof range);
    // Compared as typed, before expand_group_range works on rons in place.
    if (std::strcmp(range, rons.buffer) != 0) {
        rons = range;
        changed = true;
    }
    expand_group_range(&rons);
    int kinds = drawing_mode;
    for (const KindToggle& k : kKindToggles) {
        int on = 0;
        d->GetTileInt(k.key, &on);
        // Sets or clears just this toggle's bit; bits of drawing_mode outside the table pass
        // through unchanged.
        kinds = on == 1 ? kinds | k.bit : kinds & ~k.bit;
    }
    // Must precede the assignment below, which would make the two values equal.
    changed |= kinds != drawing_mode;
    drawing_mode = kinds;
    // With no kind ticked, the range and the empty drawing_mode are already in memory, but the
    // prefix and flags are not read and nothing is written.
    if (drawing_mode == 0) {
        message_box("No Entities Chosen to Draw");
        return;
    }
    changed |= store_options(d);
    if (changed) write_settings_ini();
}

// Ends the dialog even when no kind is ticked; choose_mode then finds drawing_mode 0 and draws
// nothing.
int draw_options_ok(CWnd* dialog, char*, int)
{
    draw_options_read(dialog);
    if (EZDialog* d = DialogOf(dialog)) d->DoneDialog(kOptionsOk);
    return 0;
}

int edit_action(CWnd* dialog, char*, int)
{
    end_or_stay(dialog, kOptionsEditCodes, code_table_dialog_built(),
                "\nThe code-table dialog is not available; the Draw Options dialog stays open.");
    return 0;
}

int report_action(CWnd* dialog, char*, int)
{
    end_or_stay(dialog, kOptionsReport, code_report_built(),
                "\nThe code and point report is not available; the Draw Options dialog stays open.");
    return 0;
}

// Changes the tile only; rons follows at the next draw_options_read.
int point_all_action(CWnd* dialog, char*, int)
{
    if (EZDialog* d = DialogOf(dialog)) d->SetTile("rons", "ALL");
    return 0;
}

int range_edit_action(CWnd* dialog, char*, int reason)
{
    EZDialog* d = DialogOf(dialog);
    if (d && reason == REASON_ENTER) d->FocusTile("ok");
    return 0;
}

int point_group_action(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return 0;
    qlString group;
    // A cancelled or empty pick leaves the typed range in place.
    if (call_pick_group(CRDName, &group) == RTNORM && group.GetLength() > 0) d->SetTile("rons", group.buffer);
    return 0;
}

int erase_old_action(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return 0;
    int on = 0;
    d->GetTileInt("erase_old", &on);
    enable_erase_in_range(d, on == 1);
    return 0;
}

int additional_draw_options(CWnd*, char*, int)
{
    run_additional_options_dialog();
    return 0;
}

int set_fld_action(CWnd* dialog, char*, int)
{
    char folder[kFolderSize] = "";
    get_lisp_str(folder, sizeof folder, "setdir$");
    char path[kPathSize] = "";
    resbuf chosen{};
    chosen.restype = RTSTR;
    chosen.resval.rstring = path;
    if (my_getfiled("Specify Field Code Definition File", folder, "fld", 0, &chosen) != RTNORM)
        return 0;
    // The terminating null needs a place too: a path one character shorter than the array fits,
    // one of exactly its size is refused before DefName is touched.
    if (std::strlen(path) >= sizeof DefName) {
        message_box("The definition file's path is too long.");
        return 0;
    }
    // Has to come before read_definitions, which is given no path.
    bounded_copy(DefName, path);
    read_definitions(1);
    write_settings_ini();
    if (EZDialog* d = DialogOf(dialog)) show_code_table(d);
    return 0;
}

void expand_group_range(qlString* range) { call_parse_range(CRDName, range); }

int draw_options_phase(RunState& run)
{
    ResourceLibrarySwitch library(1, nullptr);
    // Each round builds a new dialog from the settings, so entries stored before a report
    // reappear, apart from the preview tick.
    for (;;) {
        library.UseLibraryResources();
        const int result = run_draw_options_dialog(run.mode);
        // Any result other than OK or Edit, such as a cancel, becomes 0, which choose_mode turns
        // into kDrawNothing.
        if (result != kOptionsReport) return result == kOptionsOk || result == kOptionsEditCodes ? result : 0;
        report_codes_points(nullptr);
    }
}
