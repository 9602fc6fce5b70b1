/*
 * Carries out the main dialog's commands on the linked list of definitions that starts at rooter.
 * A command finds the main dialog from its window, changes or searches the list, sets
 * selected_rows where the selection moves, and has the list tile redrawn or reselected. Sort and
 * Cut work on a vector of row pointers and then relink the list, while Add and Copy set
 * insert_after, edit_def and edit_backup before they open the edit dialog. Cut records wait in
 * cut_list until Paste links them back in. The small questions answer through done codes, and the
 * sort kind and search text stay in shared variables that the next question starts from.
 */
#include "editor/editor_commands.h"

#include "editor/edit_dialog.h"
#include "editor/code_table_driver.h"
#include "editor/editor_state.h"
#include "editor/main_dialog.h"
#include "dialogs/pop_dialog.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

int done_with(CWnd* dialog, int code)
{
    if (EZDialog* d = DialogOf(dialog)) d->DoneDialog(code);
    return 0;
}

void add_ok_cancel(PopDialog* d, TileAction ok)
{
    d->AddText("space1", 0, 0, nullptr);
    d->AddButton("ok", 8, "&OK", ok);
    d->AddButton("cancel", 8, "&Cancel", CancelAction);
    d->AddText("space1", 0, 0, nullptr);
}

void focus_list(PopDialog* d)
{
    if (d) d->FocusTile("list_box");
}

// Any answer other than "bycode" counts as by layer. The choice is written to sort_by_layer only
// here, so a cancelled question leaves the earlier kind preset for next time.
int sort_ok_cb(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return 0;
    char chosen[16] = "";
    d->GetTile("sort_type", chosen, sizeof chosen);
    sort_by_layer = std::strcmp(chosen, "bycode") != 0 ? 1 : 0;
    d->DoneDialog(kSortChosen);
    return 0;
}

int ask_sort_kind()
{
    PopDialog* d = new_editor_dialog("Sort Code Definition Table");
    d->AddRadioGroup("sort_type", "Type of Sort");
    d->AddRadio("bycode", 20, "&By Code");
    d->EndRow();
    d->AddRadio("bylayer", 20, "By &Layer");
    d->EndRow();
    d->SetTile(sort_by_layer ? "bylayer" : "bycode", "1");
    add_ok_cancel(d, sort_ok_cb);
    return RunPopDialog(d, true);
}

int search_enter_cb(CWnd* dialog, char*, int)
{
    if (EZDialog* d = DialogOf(dialog)) d->FocusTile("ok");
    return 0;
}

int search_ok_cb(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return 0;
    // The text is stored as typed; search_cb puts it in upper case before the search, so the next
    // question offers it in that form.
    d->GetTile("edbox1", search_code, sizeof search_code);
    d->DoneDialog(kSearchChosen);
    return 0;
}

int ask_search_code()
{
    PopDialog* d = new_editor_dialog("Search Code Definition");
    d->AddText("t_edbox1", 10, 0, "Code Name");
    d->AddEdit("edbox1", 10, search_code);
    d->ActionTile("edbox1", search_enter_cb, REASON_ENTER);
    d->EndRow();
    add_ok_cancel(d, search_ok_cb);
    d->FocusTile("edbox1");
    return RunPopDialog(d, true);
}

// The record Add copies its common settings from: the last "DEFAULT", else the first definition.
const FieldCodeDef* add_seed()
{
    const FieldCodeDef* lastDefault = nullptr;
    const FieldCodeDef* firstPlain = nullptr;
    for (const FieldCodeDef* d = rooter; d; d = d->next) {
        // Later matches overwrite earlier ones, which makes the last "DEFAULT" win. The comparison
        // is case-sensitive.
        if (std::strcmp(d->code, "DEFAULT") == 0) lastDefault = d;
        if (!firstPlain && d->code[0] != '@') firstPlain = d;
    }
    // Null when the table is empty or holds only category rows; add_cb then leaves the new record
    // with its own initial values.
    return lastDefault ? lastDefault : firstPlain;
}

// Copies only the settings listed; the code and all other fields keep the values of a new
// FieldCodeDef. Copy differs in that it duplicates the whole record. A new field that Add should
// carry over must be added here.
void seed_new_record(FieldCodeDef& def, const FieldCodeDef& seed)
{
    bounded_copy(def.symbol, seed.symbol);
    def.symbolSize = seed.symbolSize;
    def.textSize = seed.textSize;
    def.lineTextSize = seed.lineTextSize;
    def.lineSpacing = seed.lineSpacing;
    def.lineWidth = seed.lineWidth;
    def.attributeBlock = seed.attributeBlock;
    def.decimals = seed.decimals;
    def.realZ = seed.realZ;
    def.separateLayers = seed.separateLayers;
    def.distinctLayerOn = seed.distinctLayerOn;
    bounded_copy(def.layer, seed.layer);
    def.connection = seed.connection;
    def.tie = seed.tie;
}

int quit_prompt()
{
    PopDialog* d = new_editor_dialog("Quitting");
    d->AddText("txt1", 30, 0, "Code definitions have changed.");
    d->EndRow();
    d->AddText("txt2", 0, 0, "Do you want to save?");
    d->EndRow();
    d->AddButton("yes", 0, "&Yes", quit_yes_cb);
    d->AddButton("no", 0, "&No", quit_no_cb);
    d->FocusTile("yes");
    return RunPopDialog(d, true);
}

}  // namespace

int sort_table_runs(int byLayer)
{
    std::vector<FieldCodeDef*> rows = table_rows();
    // A list that disagrees with num_defs is left as it is, and the 0 returned makes sort_cb skip
    // the refresh.
    if (static_cast<int>(rows.size()) != num_defs) {
        acutPrintf("\nError 1: Disagreement between 'count' and 'num_defs'.");
        return 0;
    }
    auto key = [byLayer](const FieldCodeDef* d) { return byLayer ? d->layer : d->code; };
    auto before = [&key](const FieldCodeDef* a, const FieldCodeDef* b) { return std::strcmp(key(a), key(b)) < 0; };
    auto runStart = rows.begin();
    // Each pass skips category rows, then sorts up to the next one. Codes @A, C, B, @D, F, E
    // become @A, B, C, @D, E, F. If only categories remain, both ends reach rows.end() and the
    // loop stops after an empty sort.
    while (runStart != rows.end()) {
        auto isCategory = [](const FieldCodeDef* d) { return d->code[0] == '@'; };
        runStart = std::find_if_not(runStart, rows.end(), isCategory);
        auto runEnd = std::find_if(runStart, rows.end(), isCategory);
        // Equal keys keep their order, so sorting by code and then by layer leaves the codes in
        // order within each layer.
        std::stable_sort(runStart, runEnd, before);
        runStart = runEnd;
    }
    // Until here only pointers in the vector have moved; this call puts the new order into the
    // list itself.
    relink_table(rows);
    return 1;
}

int find_search_row(const char* code)
{
    if (!code) return -1;
    const size_t length = std::strlen(code);
    int best = -1;
    // Rank of the best hit so far: 3 is none, 2 a code beginning with the text, 1 a wildcard hit.
    // Searching TR among TREE, TR* and TRUNK first takes TREE with rank 2, then TR* with rank 1,
    // and TRUNK can no longer replace it.
    int rank = 3;
    int row = 0;
    for (const FieldCodeDef* d = rooter; d; d = d->next, ++row) {
        // Category rows are skipped but still counted by the loop, because the result is a row of
        // the whole list.
        if (d->code[0] == '@') continue;
        if (std::strcmp(d->code, code) == 0) return row;
        const size_t codeLength = std::strlen(d->code);
        // True for a definition ending in * whose part before the star begins the searched text:
        // TR* covers TREE1.
        const bool wildcardCovers = codeLength > 0 && d->code[codeLength - 1] == '*' &&
                                    std::strncmp(code, d->code, codeLength - 1) == 0;
        // Here the searched text is the pattern. Each such match replaces the last, whereas a
        // covering definition below is taken only while no wildcard hit exists.
        if (wcmatch_text(d->code, code) == RTNORM) {
            best = row;
            rank = 1;
        } else if (wildcardCovers) {
            if (rank > 1) best = row, rank = 1;
        } else if (std::strncmp(d->code, code, length) == 0) {
            if (rank == 3) best = row, rank = 2;
        }
    }
    return best;
}

int save_definitions(PopDialog* dialog)
{
    // The writer reports a failure on the command line when it is given no dialog.
    const int r = write_definitions(nullptr);
    if (r == RTNORM) {
        std::string text = std::string("Saved ") + DefName;
        show_message(dialog, text.c_str());
    } else {
        show_message(dialog, "Error: unable to open file for saving!");
    }
    return r;
}

void quit_cb(PopDialog* dialog, const char*, int)
{
    if (defs_changed) {
        editor_state = quit_prompt();
        // Only a failed save with an open dialog stops the exit. Any answer other than Yes goes on
        // to close without saving.
        if (editor_state == kQuitYes && save_definitions(dialog) != RTNORM && dialog) return;
    }
    if (dialog) dialog->DoneDialog(kEditorExit);
}

int sort_cb(CWnd* dialog, char*, int)
{
    PopDialog* main = PopDialogOf(dialog);
    if (num_defs == 0 || !rooter) {
        show_message(main, "There's nothing to sort!");
        return 0;
    }
    editor_state = ask_sort_kind();
    // The focus returns to the list before the answer is tested, so a cancelled sort gets it back
    // too.
    focus_list(main);
    if (editor_state != kSortChosen) return 0;
    if (sort_table_runs(sort_by_layer)) refresh_code_list(main, 1);
    return 0;
}

int search_cb(CWnd* dialog, char*, int)
{
    PopDialog* main = PopDialogOf(dialog);
    if (num_defs == 0 || !rooter) {
        message_box("There are no codes to search!");
        return 0;
    }
    if (ask_search_code() != kSearchChosen) return 0;
    upper_ascii(search_code);
    const int row = find_search_row(search_code);
    if (row < 0) {
        char text[kSearchCodeSize + 32];
        std::snprintf(text, sizeof text, "Code %s not found", search_code);
        message_box(text);
        focus_list(main);
        return 0;
    }
    // The found row replaces the whole selection, even if several rows were selected.
    selected_rows = {row};
    reselect_rows(main);
    focus_list(main);
    return 0;
}

int add_cb(CWnd* dialog, char*, int)
{
    PopDialog* main = PopDialogOf(dialog);
    const int row = current_row();
    insert_after = def_at_row(row);
    edit_def = new FieldCodeDef;
    edit_backup = nullptr;
    if (const FieldCodeDef* seed = add_seed()) seed_new_record(*edit_def, *seed);
    // The new record goes in after the current row, so the selection moves down one, from row 4 to
    // row 5. Any other result leaves the selection alone.
    if (edit_definition_dialog() == 1) selected_rows = {row + 1};
    refresh_code_list(main, 1);
    return 0;
}

int copy_cb(CWnd* dialog, char*, int)
{
    PopDialog* main = PopDialogOf(dialog);
    if (!rooter || selected_rows.empty()) {
        acutPrintf("One field code definition must be selected.\n");
        return 0;
    }
    const int n = current_row();
    const FieldCodeDef* source = def_at_row(n);
    if (!source) return 0;
    // The selected row is also the insertion point, except that copying the last row uses the one
    // above: with 5 rows, copying row 4 selects row 3 and inserts after it.
    selected_rows = {n == num_defs - 1 ? n - 1 : n};
    insert_after = def_at_row(selected_rows.front());
    edit_def = new FieldCodeDef(*source);
    // The copy keeps the other settings of its source but starts without a code.
    edit_def->code[0] = '\0';
    edit_backup = nullptr;
    edit_definition_dialog();
    refresh_code_list(main, 1);
    return 0;
}

// Moves the selected records to cut_list in their table order. An earlier cut that was not pasted
// is dropped first, so only the latest cut can be pasted.
int cut_cb(CWnd* dialog, char*, int)
{
    PopDialog* main = PopDialogOf(dialog);
    clear_cut_list();
    // A copy is needed because the loop reassigns selected_rows.
    const std::vector<int> chosen = selected_rows;
    FieldCodeDef** cutTail = &cut_list;
    int removed = 0;
    std::string failure;  // shown after the refresh, which blanks the message
    for (int index : chosen) {
        // The chosen rows refer to the table before the cut, so each removal shifts the later ones
        // up. With rows 2 and 4 chosen, old row 4 is at 3 once row 2 has gone. This relies on
        // ascending order.
        const int row = index - removed;
        std::vector<FieldCodeDef*> rows = table_rows();
        if (row < 0 || row >= static_cast<int>(rows.size())) {
            failure = "Error: unable to remove row " + std::to_string(row + 1);
            continue;
        }
        selected_rows = {row == static_cast<int>(rows.size()) - 1 ? row - 1 : chosen.front()};
        FieldCodeDef* gone = rows[static_cast<size_t>(row)];
        rows.erase(rows.begin() + row);
        relink_table(rows);
        // The record still points at its old neighbour; without this the cut list would run on
        // into the table.
        gone->next = nullptr;
        *cutTail = gone;
        cutTail = &gone->next;
        ++removed;
        defs_changed = 1;
        if (main) main->EnableTile("paste", 1);
    }
    refresh_code_list(main, 1);
    if (main) main->EnableTile("add", 1);
    if (!failure.empty()) show_message(main, failure.c_str());
    return 0;
}

int paste_cb(CWnd* dialog, char*, int)
{
    PopDialog* main = PopDialogOf(dialog);
    if (!cut_list) {
        show_message(main, "Nothing to paste!");
        return 0;
    }
    FieldCodeDef* after = def_at_row(current_row());
    // With no current row the paste goes in after the first record; in an empty table after stays
    // null for the first insertion.
    if (!after) after = rooter;
    FieldCodeDef* next = nullptr;
    for (FieldCodeDef* d = cut_list; d; d = next) {
        // Saved first, because inserting d relinks its next pointer. Moving after on to d then
        // keeps the cut order.
        next = d->next;
        insert_def(d, after);
        after = d;
    }
    // The records belong to the table again, so the cut list must let go of them; otherwise a
    // second paste would link the same records twice.
    cut_list = nullptr;
    if (main) main->EnableTile("paste", 0);
    refresh_code_list(main, 1);
    return 0;
}

int save_as_cb(CWnd* dialog, char*, int)
{
    PopDialog* main = PopDialogOf(dialog);
    char folder[kPathSize] = "";
    get_lisp_str(folder, sizeof folder, "setdir$");
    char chosen[kPathSize] = "";
    if (invoke_getfiled("Specify Field Code Definition File", folder, "fld", 1, chosen) == RTNORM) {
        // Must precede the save, since save_definitions writes to DefName. The chosen name then
        // stays in use for later saves.
        bounded_copy(DefName, chosen);
        save_definitions(main);
        show_file_names(main);
    }
    focus_list(main);
    return 0;
}

// Codes repeat between questions, as kQuitNo and kSavePromptNo are both 6, so an answer has
// meaning only together with the question that was run.
int quit_yes_cb(CWnd* dialog, char*, int) { return done_with(dialog, kQuitYes); }
int quit_no_cb(CWnd* dialog, char*, int) { return done_with(dialog, kQuitNo); }
int save_prompt_save_cb(CWnd* dialog, char*, int) { return done_with(dialog, kSavePromptSave); }
int save_prompt_no_cb(CWnd* dialog, char*, int) { return done_with(dialog, kSavePromptNo); }
int row_above_cb(CWnd* dialog, char*, int) { return done_with(dialog, kRowAbove); }
int row_below_cb(CWnd* dialog, char*, int) { return done_with(dialog, kRowBelow); }
