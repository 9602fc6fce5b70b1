// The Special Codes and Eagle Point Code Definition Settings dialogs: one table row per edit.
#include "editor/keyword_codes_dialog.h"

#include "coordfiles/crd_loader.h"
#include "dialogs/pop_dialog.h"
#include "editor/code_table_driver.h"
#include "editor/editor_state.h"
#include "editor/load_data_file.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr int kCodeRead = 256;  // an edit is read this far, so a longer text is seen

// One edit: tile key = settings key; its label tile is "t_" + key unless labelKey is given.
struct CodeRow {
    const char* key;
    const char* labelKey;
    const char* label;
    // Points at the setting's own buffer: it fills the edit when the dialog opens and receives the
    // new text on OK.
    char* setting;
    int size;            // bytes of the setting
    // A longer text is refused with a message rather than cut.
    int most;            // characters the dialog stores
    bool byFirstChar;    // a separator character: compared by its first character
    const char* keyword; // how messages name it
};

// #key turns the variable's name into the tile key, so renaming a setting renames its tile too.
// sizeof gives the buffer's bytes only while the setting is an array; for a pointer it would give
// the pointer's size.
#define ROW(key, labelKey, label, most, first, keyword) {#key, labelKey, label, key, sizeof key, most, first, keyword}

// The order matters: kGroups picks its rows by index, so a row inserted or moved here shifts the
// contents of the columns after it.
const CodeRow kSpecialRows[] = {
    ROW(ne_str, nullptr, "For &NE Code (No Elevation):", 3, false, "NE"),
    ROW(ns_str, "t_nos", "For &NOS Code (Non-Surface):", 3, false, "NOS"),
    ROW(mult_str, "t_mult", "For MULT Code (Multiple Field Code):", 4, false, "MULT"),
    ROW(addFieldCodeDesc, nullptr, "For // Code (&Add Field Code Desc):", 2, false, "//"),
    ROW(ac, nullptr, "For * Character:", 2, true, "*"),
    ROW(pc, nullptr, "For + Charact&er:", 2, true, "+"),
    ROW(mc, nullptr, "For - Character:", 2, true, "-"),
    ROW(dc, nullptr, "For / Character (Additional Desc):", 2, true, "/"),
    ROW(uc, nullptr, "For _ C&haracter (Underscore):", 2, true, "_"),
    ROW(rot_str, nullptr, "For &ROT Code (Rotate):", 3, false, "ROT"),
    ROW(sz_str, nullptr, "For S&Z Code (Symbol Size):", 3, false, "SZ"),
    ROW(azi_str, nullptr, "For AZI Code (Azi&muth):", 3, false, "AZI"),
    ROW(dist_str, nullptr, "For DIST Code (Distance):", 4, false, "DIST"),
    ROW(second_point_str, nullptr, "For Multi-Point &2ND Code:", 3, false, "2ND"),
    ROW(third_point_str, nullptr, "For Multi-Point &3RD Code:", 3, false, "3RD"),
    ROW(str7a, nullptr, "For BEG Code (Begin Linework):", 3, false, "BEG"),
    ROW(str7b, nullptr, "For END Code (End Linework):", 3, false, "END"),
    ROW(pc_str, nullptr, "For PC Code (Start Curve):", 3, false, "PC"),
    ROW(pt_str, nullptr, "For PT Co&de (End Curve):", 3, false, "PT"),
    ROW(clo_str, "tclo_str", "For CLO Code (Close):", 3, false, "CLO"),
    ROW(rect_str, nullptr, "For &RECT Code (Close Rectangular):", 4, false, "RECT"),
    ROW(oh_str, nullptr, "For OH Code (Offset Horiz):", 3, false, "OH"),
    ROW(ov_str, nullptr, "For O&V Code (Offset Vertical):", 3, false, "OV"),
    ROW(ofl_str, nullptr, "For OFL Code (Offset Left):", 3, false, "OFL"),
    ROW(ofb_str, nullptr, "For OFB Code (Offset Both L/R):", 3, false, "OFB"),
    ROW(cir_str, nullptr, "For CIR Code (Circle):", 3, false, "CIR"),
    ROW(jpn_str, nullptr, "For JPN Code (Join to Point Name):", 3, false, "JPN"),
    ROW(smo_str, nullptr, "For &SMO Code (Smooth):", 3, false, "SMO"),
    ROW(gszJog, nullptr, "For JOG Code (Extend By Distance):", 3, false, "JOG"),
    ROW(gszFace3D, nullptr, "For &3D Face:", 11, false, "3D Face"),
    ROW(gszHole3D, nullptr, "For &3D Hole:", 11, false, "3D Hole"),
    ROW(gszBlock3D, nullptr, "For 3D Block:", 11, false, "3D Block"),
    ROW(gszWall3D, nullptr, "For 3D Wall:", 11, false, "3D Wall"),
};

#undef ROW

// Unlike ROW, the tile key is given separately from the setting. All designators share a limit of
// 3 characters and are compared as whole texts.
#define DESIGNATOR(key, setting, label, keyword) {key, nullptr, label, setting, sizeof setting, 3, false, keyword}

const CodeRow kDesignatorRows[] = {
    DESIGNATOR("code", gszEPCode, "&Field Code:", "Field Code"),
    DESIGNATOR("line_end", gszEPLineEnd, "&Line End:", "Line End"),
    DESIGNATOR("arc", gszEPArc, "&Point-On-Curve:", "Point-On-Curve"),
    DESIGNATOR("comment", gszEPDescriptionInserter, "&Insert Description:", "Insert Description"),
    DESIGNATOR("close", gszEPClose, "&Close Line:", "Close Line"),
    DESIGNATOR("parallelogram", gszEPParallelogram, "&Bearing Close:", "Bearing Close"),
};

#undef DESIGNATOR

// A framed column of the Special Codes dialog: rows first to first + count - 1 of kSpecialRows.
struct Group {
    const char* key;
    const char* label;
    // Index into kSpecialRows, so it must follow any change of that table's order.
    int first;
    int count;
    int labelWidth;
    int editWidth;
};
// The ranges adjoin and cover the whole table: rows 0 to 8, 9 to 14, 15 to 28 and 29 to 32, which
// is 9 + 6 + 14 + 4 = 33. A row outside these ranges would get no edit, although OK reads an edit
// for every row.
constexpr Group kGroups[] = {
    {"gspc", "General Special Codes", 0, 9, 23, 5},
    {"psaspc", "Point Symbol/Attribute Special Codes", 9, 6, 23, 5},
    {"lwspc", "Linework Special Codes", 15, 14, 23, 5},
    {"3dfspc", "3D Face Special Codes", 29, 4, 20, 8},
};
// Stops the build when a row is added or removed, as a reminder to adjust kGroups as well; the
// group ranges themselves are not checked.
static_assert(sizeof kSpecialRows / sizeof kSpecialRows[0] == 33, "every keyword has its row");

// For example ne_str gets the label tile "t_ne_str", while mult_str uses its own key "t_mult".
std::string label_key(const CodeRow& r) { return r.labelKey ? r.labelKey : std::string("t_") + r.key; }

// Label-and-edit pairs, two to a row, the pairs apart by a blank text of spaceWidth.
void add_pairs(PopDialog* d, const CodeRow* rows, int count, int labelWidth, int editWidth, int spaceWidth)
{
    // An even i starts a line and an odd i adds the spacer and ends it. With 9 rows, i = 8 is even
    // but is the last, so the second half of the EndRow test closes a line holding a single pair.
    for (int i = 0; i < count; ++i) {
        const CodeRow& r = rows[i];
        if (i % 2 == 1) d->AddText("space1", spaceWidth, 0, "");
        d->AddText(label_key(r).c_str(), labelWidth, 0, r.label);
        d->AddEdit(r.key, editWidth, r.setting);
        if (i % 2 == 1 || i + 1 == count) d->EndRow();
    }
}

// The two dialogs differ here only in their OK action, which the caller passes in.
void add_buttons(PopDialog* d, TileAction ok)
{
    d->AddText("space1", 0, 0, "");
    d->AddButton("ok", 8, "&OK", ok);
    d->AddButton("cancel", 8, "&Cancel", CancelAction);
    d->AddButton("help", 8, "&Help", HelpAction);
    d->AddText("space1", 0, 0, "");
}

// The text of what a row compares by: the first character of a separator, else the whole text.
std::string compared(const CodeRow& r, const std::string& value)
{
    // substr(0, 1) of an empty text is empty, so no separate test is needed.
    return r.byFirstChar ? value.substr(0, 1) : value;
}

// Reads every edit into values (blanks around removed). False after a message for a text that is
// too long or holds a blank.
bool read_edits(EZDialog* d, const CodeRow* rows, int count, std::vector<std::string>& values)
{
    // Sized before reading, so that values[i] belongs to rows[i]. After a false return the later
    // entries are still empty and the caller must drop the result.
    values.assign(static_cast<size_t>(count), "");
    for (int i = 0; i < count; ++i) {
        char text[kCodeRead] = "";
        d->GetTile(rows[i].key, text, sizeof text);
        // Trimming comes before the checks, so blanks at the ends neither count towards the length
        // nor are refused as inner blanks.
        trim_string(text, 1, nullptr, nullptr);
        std::string problem;
        // Length is tested first, so a text that is both too long and holds a blank is reported as
        // too long.
        if (std::strlen(text) > static_cast<size_t>(rows[i].most))
            problem = "is longer than " + std::to_string(rows[i].most) + " characters";
        else if (std::strpbrk(text, " \t"))
            problem = "holds a blank";
        if (!problem.empty()) {
            show_alert((std::string("The text \"") + text + "\" for " + rows[i].keyword + " " + problem + ".").c_str());
            // Puts the user back in the refused edit; the dialog is still open because the OK
            // action returns without ending it.
            d->FocusTile(rows[i].key);
            return false;
        }
        values[static_cast<size_t>(i)] = text;
    }
    return true;
}

// Refuses a new value that another row's value (after the change) already holds; empty values
// collide with nothing. False after a message naming both keywords.
bool check_collisions(EZDialog* d, const CodeRow* rows, int count, const std::vector<std::string>& after,
                      const std::vector<bool>& changed)
{
    // Comparing the values as they will be after OK lets two keywords swap texts in one go: NE to
    // "NOS" and NOS to "NE" passes, while changing just NE to "NOS" is refused.
    for (int i = 0; i < count; ++i) {
        // Rows that did not change are not tested as i, so two settings that were equal before the
        // dialog opened do not block an unrelated edit. They still take part as j.
        if (!changed[static_cast<size_t>(i)] || after[static_cast<size_t>(i)].empty()) continue;
        const std::string mine = compared(rows[i], after[static_cast<size_t>(i)]);
        for (int j = 0; j < count; ++j) {
            if (j == i || after[static_cast<size_t>(j)].empty()) continue;
            // Each side is shortened by its own row's rule: a separator typed as "+x" counts as
            // "+", and so meets a keyword whose whole text is "+" but not one whose text is "+A".
            if (strcasecmp(mine.c_str(), compared(rows[j], after[static_cast<size_t>(j)]).c_str()) != 0) continue;
            show_alert((std::string("The text \"") + after[static_cast<size_t>(i)] + "\" for " + rows[i].keyword +
                        " is already the text for " + rows[j].keyword + ".").c_str());
            d->FocusTile(rows[i].key);
            return false;
        }
    }
    return true;
}

void reread_coordinate_file()
{
    // The flag makes load_data_file read the file CRDName already names instead of asking the
    // user. It is cleared afterwards so that a later load asks again.
    read_named_crd = 1;
    load_data_file(main_dialog);
    read_named_crd = 0;
}

constexpr int kSpecialCount = static_cast<int>(sizeof kSpecialRows / sizeof kSpecialRows[0]);
constexpr int kDesignatorCount = static_cast<int>(sizeof kDesignatorRows / sizeof kDesignatorRows[0]);

}  // namespace

// Works in three steps: read all edits, work out the resulting texts and test them, then store. No
// setting is written before both checks have passed, so a refused OK leaves the settings as they
// were.
int special_codes_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    std::vector<std::string> typed;
    if (!read_edits(d, kSpecialRows, kSpecialCount, typed)) return 0;
    std::vector<std::string> after(typed.size());
    std::vector<bool> changed(typed.size(), false);
    for (int i = 0; i < kSpecialCount; ++i) {
        const CodeRow& r = kSpecialRows[i];
        const std::string& t = typed[static_cast<size_t>(i)];
        // A separator differs only when its first character does: "*x" typed over "*" is no change
        // and is not stored. For the other rows the test respects case, so "ne" over "NE" is a
        // change.
        const bool differs = !t.empty() && (r.byFirstChar ? t[0] != r.setting[0] : t != r.setting);
        // Unchanged rows carry their current setting, so the collision check sees the complete set
        // of texts, including those whose edits were left empty.
        after[static_cast<size_t>(i)] = differs ? t : std::string(r.setting);
        changed[static_cast<size_t>(i)] = differs;
    }
    if (!check_collisions(d, kSpecialRows, kSpecialCount, after, changed)) return 0;
    bool any = false;
    for (int i = 0; i < kSpecialCount; ++i) {
        if (!changed[static_cast<size_t>(i)]) continue;
        bounded_copy(kSpecialRows[i].setting, static_cast<size_t>(kSpecialRows[i].size), after[static_cast<size_t>(i)].c_str());
        any = true;
    }
    // Skipped when nothing changed, since the points in memory were already prepared with these
    // texts.
    if (any) reread_coordinate_file();
    d->DoneDialog(0);
    return 0;
}

int ep_designators_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    std::vector<std::string> typed;
    if (!read_edits(d, kDesignatorRows, kDesignatorCount, typed)) return 0;
    std::vector<bool> changed(typed.size(), false);
    bool any = false;
    for (int i = 0; i < kDesignatorCount; ++i) {
        // Unlike in the Special Codes dialog, an emptied edit counts as a change if the setting
        // held text. check_collisions skips empty values, so several designators may be empty
        // together.
        changed[static_cast<size_t>(i)] = typed[static_cast<size_t>(i)] != kDesignatorRows[i].setting;
        any = any || changed[static_cast<size_t>(i)];
    }
    if (!check_collisions(d, kDesignatorRows, kDesignatorCount, typed, changed)) return 0;
    if (any) {
        // Every row is copied, changed or not; for an unchanged one this writes the same text
        // back.
        for (int i = 0; i < kDesignatorCount; ++i)
            bounded_copy(kDesignatorRows[i].setting, static_cast<size_t>(kDesignatorRows[i].size),
                         typed[static_cast<size_t>(i)].c_str());
        // Saved before the reread because load_data_file returns early on a cancel or a failed
        // read, and the new designators would then not reach the settings file from there.
        write_settings_ini();
        reread_coordinate_file();
    }
    d->DoneDialog(0);
    return 0;
}

int special_codes_cb(CWnd*, char*, int)
{
    PopDialog* d = new_editor_dialog("Special Codes");
    for (const Group& g : kGroups) {
        // One framed column per group; the EndRow after EndColumn puts the next group below it.
        d->BeginColumn(g.key, g.label);
        // The pointer is moved to the group's first row, so add_pairs counts from 0 within the
        // group and each column starts with a fresh line.
        add_pairs(d, kSpecialRows + g.first, g.count, g.labelWidth, g.editWidth, 2);
        d->EndColumn();
        d->EndRow();
    }
    add_buttons(d, special_codes_ok_cb);
    d->FocusTile("ok");
    // The dialog is destroyed by the run, so d must not be used after this. The done code goes to
    // editor_state for the code that opened this dialog.
    editor_state = RunPopDialog(d, true);
    return 0;
}

int ep_designators_cb(CWnd*, char*, int)
{
    PopDialog* d = new_editor_dialog("Eagle Point Code Definition Settings");
    d->BeginColumn("sd", "Special Designators");
    // The same helper as for the special codes, here with the 6 designators in three lines of two
    // pairs.
    add_pairs(d, kDesignatorRows, kDesignatorCount, 20, 5, 7);
    d->EndColumn();
    d->EndRow();
    add_buttons(d, ep_designators_ok_cb);
    d->FocusTile("ok");
    editor_state = RunPopDialog(d, true);
    return 0;
}
