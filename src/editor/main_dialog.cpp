/*
 * Builds and runs the editor's main window, whose list shows the code table row for row in the
 * order of rooter. One pass goes through run_main_dialog: build the tiles, fill the list, select
 * the first row, read a coordinate file if one was named, then run until a button ends the dialog
 * with a done code. Row numbers link the list to the table, so selected_rows, the list and rooter
 * must stay in step; refresh_code_list restores that after a change. Small edits rewrite rows in
 * place, while a changed number or order of records needs a rebuild. Reports and point editing are
 * not run here but requested through the done code.
 */
#include "editor/main_dialog.h"

#include "coordfiles/crd_loader.h"
#include "drawing/draw_command.h"
#include "editor/edit_dialog.h"
#include "editor/editor_commands.h"
#include "editor/code_table_driver.h"
#include "editor/editor_state.h"
#include "editor/load_data_file.h"
#include "editor/code_table_settings.h"
#include "editor/crd_to_definitions.h"
#include "editor/multiple_set.h"
#include "editor/multiple_set_dialogs.h"
#include "dialogs/pop_dialog.h"
#include "engine/codetable.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "host/pending.h"
#include "util/cstring_helpers.h"
#include "util/files.h"

#include <algorithm>
#include <cstring>

namespace {

struct ListColumn {
    const char* heading;
    int width;  // characters
};
// The order must match the indexes code_row_texts fills: t[0] is CODE and t[8] is ON/OFF.
constexpr ListColumn kColumns[kCodeListColumns] = {{"CODE", 6},     {"FULL NAME", 16}, {"DESC", 7},
                                                   {"SYMBOL", 7},   {"LINETYPE", 9},   {"ENTITY", 7},
                                                   {"TIE", 5},      {"LAYER", 8},      {"ON/OFF", 7}};
constexpr const char kBlankMessage[] = "                               ";  // 31 blanks

PopDialog* main_of(CWnd* window) { return PopDialogOf(window); }

// The driver runs the report once the dialog has ended with kEditorReport.
int print_cb(CWnd* dialog, char*, int)
{
    if (EZDialog* d = DialogOf(dialog)) d->DoneDialog(kEditorReport);
    return 0;
}
int crd_to_defs_cb(CWnd* dialog, char* key, int reason) { return crd_to_defs(dialog, key, reason); }
// Every row is selected: the selection has no fixed capacity.
int select_all_cb(CWnd* dialog, char*, int)
{
    PopDialog* d = main_of(dialog);
    selected_rows.clear();
    // Filled from 0 upwards, which keeps the selection ascending. The count comes from num_defs,
    // so that must agree with the length of rooter.
    for (int row = 0; row < num_defs; ++row) selected_rows.push_back(row);
    reselect_rows(d);
    // Copy needs exactly one selected row, the same rule list_box_cb applies; here that means a
    // table of one record.
    if (d) d->EnableTile("copy", selected_rows.size() == 1);
    return 0;
}

// This and the next three actions adapt commands that take a PopDialog to the CWnd signature a
// tile action must have.
int save_cb(CWnd* dialog, char*, int)
{
    save_definitions(main_of(dialog));
    return 0;
}

int load_cb(CWnd* dialog, char* key, int reason)
{
    load_data_file(main_of(dialog), key, reason);
    return 0;
}

int draw_action(CWnd* dialog, char* key, int reason)
{
    draw_cb(main_of(dialog), key, reason);
    return 0;
}

int quit_action(CWnd* dialog, char* key, int reason)
{
    quit_cb(main_of(dialog), key, reason);
    return 0;
}

void add_code_table_column(PopDialog* d)
{
    d->BeginColumn("ctb", "Code Table");
    d->AddButton("settings", 0, "Code &Table Settings...", code_table_settings);
    d->EndRow();
    d->AddButton("sort", 0, "S&ort Table...", sort_cb);
    d->EndRow();
    d->AddButton("print", 0, "Re&port Codes/Points...", print_cb);
    d->EndRow();
    d->AddButton("crd2def", 0, "Code Table by C&RD...", crd_to_defs_cb);
    d->EndRow();
    d->AddButton("save", 0, "&Save", save_cb);
    d->AddButton("saveAs", 0, "Sa&ve As", save_as_cb);
    d->EndColumn();
}

void add_definitions_column(PopDialog* d)
{
    d->BeginColumn("cdf", "Code Definitions");
    d->AddButton("edit", 0, "&Edit...", edit_cb);
    d->EndRow();
    d->AddButton("select_all", 0, "&Select All", select_all_cb);
    d->EndRow();
    d->AddButton("add", 0, "&Add...", add_cb);
    d->AddButton("copy", 0, "&Copy...", copy_cb);
    d->EndRow();
    d->AddButton("cut", 0, "&Cut", cut_cb);
    d->AddButton("paste", 0, "&Paste", paste_cb);
    d->EndRow();
    d->AddButton("search", 0, "Searc&h...", search_cb);
    d->EndColumn();
}

void add_file_column(PopDialog* d)
{
    // An outer column without a label holds the labelled "Coordinate File" column and, below it,
    // the Draw, Exit and Help buttons. Each BeginColumn needs its own EndColumn, hence the two
    // further down.
    d->BeginColumn(nullptr, nullptr);
    d->BeginColumn("crdf", "Coordinate File");
    d->AddButton("load", 0, "&Set CRD File...", load_cb);
    d->EndRow();
    d->AddText("crdf_space", 0, 0, nullptr);
    d->EndRow();
    d->AddButton("CFU", 0, "Ed&it Points...", edit_points_cb);
    d->EndColumn();
    d->EndRow();
    d->AddButton("draw", 0, "&Draw...", draw_action);
    d->EndRow();
    d->AddButton("quit", 0, "E&xit", quit_action);
    d->AddButton("help", 0, "Help", HelpAction);
    d->EndColumn();
}

void add_list(PopDialog* d)
{
    // With LVS_NOSORTHEADER the column headings do not act as buttons, so a click on one cannot be
    // taken for a sort; table order is changed by the Sort button.
    d->AddListCtrl("list_box", 74, 14, LVS_NOSORTHEADER);
    CListCtrl* list = d->GetListCtrl("list_box");
    if (!list) return;
    // Widths are kept in characters and scaled to the dialog's font: 16 characters at a CharWidth
    // of 8 give 128.
    for (int c = 0; c < kCodeListColumns; ++c)
        list->InsertColumn(c, kColumns[c].heading, 0, kColumns[c].width * d->CharWidth());
    d->ActionTile("list_box", list_box_cb, kDefaultReasonMask);
}

const char* entity_column(short type)
{
    switch (type) {
    case 0: return "Point";
    case 1: return "Line";
    case 2: return "2DPline";
    case 3: return "3DPline";
    case 7: return "3D & 2D";
    // Types 4 to 6 and anything else without a case end here, so a new entity type needs its own
    // case to show properly.
    default: return "?bad type?";
    }
}

}  // namespace

// The Draw Options dialog's "&Edit Codes/Points" returns to this dialog.
int code_table_dialog_built() { return 1; }

std::string file_names_banner()
{
    // A name of one character is treated like an empty one. load_data_file clears CRDName after a
    // failed read, which brings up this form of the banner.
    if (std::strlen(CRDName) < 2) return std::string("<NO DATA FILE>, CODE:") + DefName;
    char data[kBannerPathSize];
    char code[kBannerPathSize];
    shorten_path(CRDName, data, kBannerPathSize);
    shorten_path(DefName, code, kBannerPathSize);
    return std::string("DATA:") + data + ", CODE:" + code;
}

void show_file_names(PopDialog* dialog)
{
    if (dialog) dialog->SetTile("file_names", file_names_banner().c_str());
}

std::array<std::string, kCodeListColumns> code_row_texts(const FieldCodeDef& def)
{
    std::array<std::string, kCodeListColumns> t;
    // A code starting with '@' is shown as a heading: the text stands in the FULL NAME column and
    // the other eight stay empty.
    if (def.code[0] == '@') {
        t[1] = std::string("---> ") + def.description + " <---";
        return t;
    }
    t[0] = def.code;
    // A sequence shows its description in the FULL NAME column, and the row ends after "Sequence"
    // under ENTITY; the remaining columns stay blank.
    t[1] = def.isSequence == 1 ? def.description : def.fullName;
    if (def.isSequence == 1) {
        t[5] = "Sequence";
        return t;
    }
    char symbolName[kDefPathSize];
    get_file_name(def.symbol, symbolName, sizeof symbolName);
    t[2] = def.description;
    t[3] = symbolName;
    t[4] = def.linetype;
    t[5] = entity_column(def.entityType);
    t[6] = def.tie ? "Open" : "Close";
    t[7] = def.layer;
    t[8] = def.processingOn ? "On" : "Off";
    return t;
}

void set_code_row(CListCtrl* list, int row, const FieldCodeDef& def)
{
    if (!list) return;
    const auto texts = code_row_texts(def);
    // All nine cells are written, empty ones too, so text left from what the row showed before is
    // cleared.
    for (int c = 0; c < kCodeListColumns; ++c) list->SetItemText(row, c, texts[c].c_str());
}

PopDialog* build_main_dialog()
{
    PopDialog* d = new_editor_dialog("Field to Tarnex");
    d->AddText("file_names", 0, 1, file_names_banner().c_str());
    d->EndRow();
    add_list(d);
    d->EndRow();
    d->AddText("message", 0, 0, "");
    d->EndRow();
    add_code_table_column(d);
    add_definitions_column(d);
    add_file_column(d);
    d->EndRow();
    // Escape is tied to the Draw button, not to Exit.
    d->AddAccelerator("draw", VK_ESCAPE);
    // The same two tiles load_data_file disables when a read fails and enables after a successful
    // one.
    if (!CRDName[0]) {
        d->EnableTile("crd2def", 0);
        d->EnableTile("CFU", 0);
    }
    d->EnableTile("paste", 0);  // a cut list of an earlier pass waits for the next Cut
    return d;
}

void reselect_rows(PopDialog* dialog)
{
    CListCtrl* list = dialog ? dialog->GetListCtrl("list_box") : nullptr;
    if (!list) return;
    const int rows = list->GetItemCount();
    for (int r = 0; r < rows; ++r) {
        // A linear search for each row: with 1000 rows all selected this makes about 500,000
        // comparisons.
        bool wanted = std::find(selected_rows.begin(), selected_rows.end(), r) != selected_rows.end();
        // The mask limits the change to the selected state, so unwanted rows are deselected and
        // the focus mark is left alone.
        list->SetItemState(r, wanted ? LVIS_SELECTED : 0u, LVIS_SELECTED);
    }
    // The first selected row may lie past the end when the table has become shorter, so it is
    // checked before scrolling to it.
    if (!selected_rows.empty() && selected_rows.front() < rows) list->EnsureVisible(selected_rows.front(), FALSE);
}

void refresh_code_list(PopDialog* dialog, int rebuild)
{
    if (!dialog) return;
    dialog->SetTile("message", kBlankMessage);
    show_file_names(dialog);
    CListCtrl* list = dialog->GetListCtrl("list_box");
    if (!list) return;
    // Without a rebuild the list must already have one row per record, because set_code_row writes
    // into existing rows and adds none.
    if (rebuild) list->DeleteAllItems();
    int row = 0;
    for (FieldCodeDef* d = rooter; d; d = d->next, ++row) {
        // Inserted blank because set_code_row fills column 0 together with the others.
        if (rebuild) list->InsertItem(row, "");
        set_code_row(list, row, *d);
    }
    // A negative first row, such as the -1 row_of_def gives for a record not in the table, stands
    // for no selection.
    if (!selected_rows.empty() && selected_rows.front() < 0) selected_rows.clear();
    if (rooter) {
        reselect_rows(dialog);
        dialog->FocusTile("list_box");
    }
}

int list_box_cb(CWnd* dialog, char* key, int reason)
{
    PopDialog* d = main_of(dialog);
    CListCtrl* list = d ? d->GetListCtrl("list_box") : nullptr;
    if (!list) return 0;
    // The selection is read anew from the control on every call. GetNextItem starts before row 0
    // at -1 and moves upwards, so the rows come out ascending, as current_row relies on.
    selected_rows.clear();
    for (int r = list->GetNextItem(-1, LVNI_SELECTED); r >= 0; r = list->GetNextItem(r, LVNI_SELECTED))
        selected_rows.push_back(r);
    if (selected_rows.size() == 1) {
        d->EnableTile("add", 1);
        d->EnableTile("copy", 1);
    } else {
        d->EnableTile("copy", 0);
    }
    // Must come after the selection has been collected, because edit_cb picks its record from
    // selected_rows.
    if (reason == REASON_DOUBLE_CLICK) edit_cb(dialog, key, reason);
    return 0;
}

int edit_cb(CWnd* dialog, char*, int)
{
    PopDialog* d = main_of(dialog);
    // Several rows go to the Multiple Set panel. The rows are then rewritten in place, without a
    // rebuild.
    if (selected_rows.size() >= 2) {
        multiple_set_panel(d);
        refresh_code_list(d, 0);
        return 0;
    }
    // With nothing selected this is row 0, so the first record is edited; in an empty table
    // def_at_row gives null and a new record is started instead.
    const int row = current_row();
    FieldCodeDef* existing = def_at_row(row);
    insert_after = nullptr;
    if (existing) {
        edit_def = existing;
        // Copied before the dialog can touch the record, since the dialog works directly on the
        // table's own record.
        edit_backup = new FieldCodeDef(*existing);
    } else {
        edit_def = new FieldCodeDef;
        edit_backup = nullptr;
    }
    edit_definition_dialog();
    // An edited record keeps its row, so rewriting that one row is enough. A new record may have
    // been added to the table, which calls for a full rebuild.
    if (existing) set_code_row(d ? d->GetListCtrl("list_box") : nullptr, row, *existing);
    else refresh_code_list(d, 1);
    return 0;
}

int edit_points_cb(CWnd* dialog, char*, int)
{
    // Ends the dialog and leaves the editing of the points to the caller of run_main_dialog, which
    // receives this code.
    if (EZDialog* d = DialogOf(dialog)) d->DoneDialog(kEditorEditPoints);
    return 0;
}

int multiple_set_exit_cb(CWnd* dialog, char*, int)
{
    if (EZDialog* d = DialogOf(dialog)) d->DoneDialog(1);
    return 0;
}

void multiple_set_panel(PopDialog*)
{
    struct PanelButton {
        const char* key;
        const char* label;
        TileAction action;
    };
    // Both arrays must hold exactly 8 buttons: they decay to pointers in the loop below, so the
    // compiler does not compare their lengths with the fixed bound.
    static const PanelButton kLeft[] = {
        {"symbol_all", "S&ymbol...", symbol_all_cb},
        {"tie_all", "T&ie...", tie_all_cb},
        {"linetype_all", "&Line Type...", linetype_all_cb},
        {"line_space_all", "&Line Spacing...", line_space_all_cb},
        {"entity_all", "&Entity...", entity_all_cb},
        {"layer_all", "M&ain Layer...", layer_all_cb},
        {"elev_precision_all", "&Elev. Precision...", elev_precision_all_cb},
        {"on_all", "&On", on_all_cb}};
    static const PanelButton kRight[] = {
        {"symbol_size_all", "Sy&mbol Size...", symbol_size_all_cb},
        {"text_size_all", "&Text Size...", text_size_all_cb},
        {"width_all", "Line &Width...", width_all_cb},
        {"line_text_size_all", "Line Text Size...", line_text_size_all_cb},
        {"pt_layer_all", "Point Layers...", pt_layer_all_cb},
        {"separate_layers_all", "&Separate Layers...", separate_layers_all_cb},
        {"id_all", "Layout &ID...", id_all_cb},
        {"off_all", "&Off", off_all_cb}};
    PopDialog* d = new_editor_dialog("Multiple Set");
    for (const auto* column : {kLeft, kRight}) {
        d->BeginColumn(nullptr, nullptr);
        for (int i = 0; i < 8; ++i) {
            d->AddButton(column[i].key, 15, column[i].label, column[i].action);
            d->EndRow();
        }
        d->EndColumn();
    }
    d->EndRow();
    d->AddText("spacer1", 5, 0, nullptr);
    d->AddButton("ok", 0, "Exit", multiple_set_exit_cb);
    d->AddButton("help", 0, "&Help", HelpAction);
    d->AddText("spacer2", 5, 0, nullptr);
    d->FocusTile("ok");
    // The done code is dropped: the commands make their changes while the panel is open, and Exit
    // just closes it.
    RunPopDialog(d, true);
}

int run_main_dialog()
{
    PopDialog* d = build_main_dialog();
    // Set before anything is loaded or run, so that code reached from a nested dialog, such as
    // reread_coordinate_file, can show its messages here.
    main_dialog = d;
    selected_rows.clear();  // each opening starts with row 0 selected
    refresh_code_list(d, 1);
    if (CListCtrl* list = d->GetListCtrl("list_box"); list && list->GetItemCount() > 0) {
        list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        d->FocusTile("list_box");
    }
    // Called directly to bring selected_rows and the Copy button in line with the row just
    // selected. Reason 0 is not a double click, so no edit starts.
    list_box_cb(d, nullptr, 0);
    if (read_named_crd) {
        load_data_file(d);
        // Cleared so that the next pass does not read the file again and "Set CRD File..." asks
        // for a name.
        read_named_crd = 0;
    }
    // Comes after the list took the focus above, so the dialog opens with Draw focused.
    d->FocusTile("draw");
    const int code = RunPopDialog(d, true);
    // The run has destroyed the dialog; with null here, show_message and the other helpers that
    // test the pointer do nothing.
    main_dialog = nullptr;
    return code;
}

void done_dialog(PopDialog* dialog, int code)
{
    if (dialog) dialog->DoneDialog(code);
}
