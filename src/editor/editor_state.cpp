/*
 * Holds the variables the editor's dialogs share and walks the linked code table from rooter,
 * turning 0-based rows into records and back. Reordering goes through table_rows and relink_table:
 * take the pointers, rearrange them, then relink.
 */
#include "editor/editor_state.h"

#include "dialogs/pop_dialog.h"
#include "engine/codetable.h"

#include "cadhost/console.h"

std::vector<int> selected_rows;
FieldCodeDef* cut_list = nullptr;
int sort_by_layer = 0;
char search_code[kSearchCodeSize] = "";
FieldCodeDef* edit_def = nullptr;
FieldCodeDef* edit_backup = nullptr;
FieldCodeDef* insert_after = nullptr;
PopDialog* edit_dialog = nullptr;

int current_row() { return selected_rows.empty() ? 0 : selected_rows.front(); }

std::string selected_rows_text()
{
    std::string text;
    for (int row : selected_rows) text += std::to_string(row) + " ";
    return text;
}

FieldCodeDef* def_at_row(int row)
{
    if (row < 0) return nullptr;
    // Stepping stops at the end of the chain: in a table of 3 records, row 2 gives the last one
    // and row 3 gives null.
    FieldCodeDef* d = rooter;
    for (int i = 0; d && i < row; ++i) d = d->next;
    return d;
}

int row_of_def(const FieldCodeDef* def)
{
    int row = 0;
    for (const FieldCodeDef* d = rooter; d; d = d->next, ++row)
        if (d == def) return row;
    return -1;
}

std::vector<FieldCodeDef*> table_rows()
{
    std::vector<FieldCodeDef*> rows;
    for (FieldCodeDef* d = rooter; d; d = d->next) rows.push_back(d);
    return rows;
}

void relink_table(const std::vector<FieldCodeDef*>& rows)
{
    rooter = rows.empty() ? nullptr : rows.front();
    for (size_t i = 0; i < rows.size(); ++i) rows[i]->next = i + 1 < rows.size() ? rows[i + 1] : nullptr;
    // The index is rebuilt last because rooter and the next links have just changed. Records left
    // out of rows are not deleted here.
    build_def_index();
}

void clear_cut_list()
{
    delete_def_list(cut_list);
    // Nulling the pointer keeps a second call from deleting the same records again.
    cut_list = nullptr;
}

PopDialog* new_editor_dialog(const char* title)
{
    PopDialog* d = new PopDialog(nullptr, nullptr);
    d->Create(0, 0, 0, 1, 0, 0, 1);
    d->SetWindowTextA(title);
    return d;
}

void show_message(PopDialog* dialog, const char* text)
{
    if (dialog) dialog->SetTile("message", text);
}

void say_not_available(const char* what) { acutPrintf("\n%s is not available here.", what); }
