// The shared steps of the Multiple Set commands and the five commands without a dialog.
#include "editor/multiple_set.h"

#include "editor/choose_linetype.h"
#include "editor/edit_pickers.h"
#include "editor/editor_state.h"
#include "editor/main_dialog.h"
#include "editor/multiple_entity_type_dialog.h"
#include "engine/codetable.h"
#include "engine/tarnex.h"
#include "dialogs/pop_dialog.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The records of the selected rows that exist, in selection order; the table is walked once.
std::vector<FieldCodeDef*> selected_defs()
{
    const std::vector<FieldCodeDef*> rows = table_rows();
    std::vector<FieldCodeDef*> picked;
    picked.reserve(selected_rows.size());
    // Indices outside the table are dropped: with 5 rows and a selection of 1, 4 and 7, the result
    // holds the records of rows 1 and 4.
    for (int r : selected_rows)
        if (r >= 0 && static_cast<size_t>(r) < rows.size()) picked.push_back(rows[static_cast<size_t>(r)]);
    return picked;
}

void copy_symbol(FieldCodeDef& row, const FieldCodeDef& s) { bounded_copy(row.symbol, s.symbol); }
void copy_linetype(FieldCodeDef& row, const FieldCodeDef& s) { bounded_copy(row.linetype, s.linetype); }
// Serves both directions in entity_all_cb: first from the first selected row into the scratch
// record, then from the scratch record into each selected row. The first argument is the one
// written.
void copy_entity(FieldCodeDef& row, const FieldCodeDef& s)
{
    row.entityType = s.entityType;
    row.connection = s.connection;
    bounded_copy(row.add3DLayer, s.add3DLayer);
}

}  // namespace

bool read_number_tile(EZDialog* d, const char* key, const char* name, double low, bool aboveLow, double* out)
{
    constexpr int kNumberRead = 256;  // longer than any number typed
    char text[kNumberRead] = "";
    d->GetTile(key, text, sizeof text);
    char trimmed[kNumberRead];
    // Trimming works on a copy, so the message can quote the text as it was typed.
    bounded_copy(trimmed, text);
    trim_string(trimmed, 1, nullptr, nullptr);
    char* end = nullptr;
    // For blank text strtod is not called and end stays null, so the test below must look at
    // trimmed[0] before it reads *end. "12abc" fails because end stops at the a, and "1e999" fails
    // because it overflows to infinity.
    const double v = trimmed[0] ? std::strtod(trimmed, &end) : 0.0;
    std::string problem;
    if (!trimmed[0] || *end || !std::isfinite(v)) problem = std::string("\"") + text + "\" is not a number.";
    else if (aboveLow ? v <= low : v < low) {
        char bound[64];
        std::snprintf(bound, sizeof bound, aboveLow ? "greater than %g." : "at least %g.", low);
        problem = std::string("it must be ") + bound;
    }
    if (problem.empty()) {
        *out = v;
        return true;
    }
    show_alert((std::string("Invalid ") + name + ": " + problem).c_str());
    d->FocusTile(key);
    return false;
}

FieldCodeDef* begin_scratch()
{
    // The caller owns the record and must hand the same pointer to end_scratch, also when the user
    // cancels.
    edit_def = new FieldCodeDef;
    return edit_def;
}

void end_scratch(FieldCodeDef* scratch)
{
    delete scratch;
    edit_def = nullptr;
}

FieldCodeDef* first_selected_def() { return def_at_row(current_row()); }

void apply_to_selected_rows(const FieldCodeDef& scratch, CopyFields copy)
{
    for (FieldCodeDef* row : selected_defs()) copy(*row, scratch);
    refresh_code_list(main_dialog, 0);  // selects the rows of selected_rows again
    defs_changed = 1;
}

void set_processing_of_selected_rows(short on)
{
    for (FieldCodeDef* row : selected_defs()) {
        row->processingOn = on;
        defs_changed = 1;
    }
    refresh_code_list(main_dialog, 0);
}

int symbol_all_cb(CWnd*, char*, int)
{
    FieldCodeDef* scratch = begin_scratch();
    // Cleared first, so that a symbol still empty after pick_symbol means none was chosen and the
    // rows stay untouched. linetype_all_cb uses the same test.
    scratch->symbol[0] = '\0';
    pick_symbol();
    if (scratch->symbol[0]) apply_to_selected_rows(*scratch, copy_symbol);
    end_scratch(scratch);
    return 0;
}

int linetype_all_cb(CWnd*, char*, int)
{
    FieldCodeDef* scratch = begin_scratch();
    scratch->linetype[0] = '\0';
    choose_linetype();
    if (scratch->linetype[0]) apply_to_selected_rows(*scratch, copy_linetype);
    end_scratch(scratch);
    return 0;
}

int entity_all_cb(CWnd*, char*, int)
{
    FieldCodeDef* scratch = begin_scratch();
    scratch->entityType = 0;
    scratch->connection = 0;
    scratch->add3DLayer[0] = '\0';
    // If the first selected row has no record, the dialog starts from the values set just above:
    // type 0, connection 0 and no layer.
    if (const FieldCodeDef* first = first_selected_def()) copy_entity(*scratch, *first);
    multiple_set_result = 0;
    multiple_entity_type_dialog();
    if (multiple_set_result != 0) apply_to_selected_rows(*scratch, copy_entity);
    end_scratch(scratch);
    return 0;
}

int on_all_cb(CWnd*, char*, int)
{
    set_processing_of_selected_rows(1);
    return 0;
}

int off_all_cb(CWnd*, char*, int)
{
    set_processing_of_selected_rows(0);
    return 0;
}
