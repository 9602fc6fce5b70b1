// The Select Field Code dialog.
//
// State: none of its own; reads the code table (engine/codetable.h).
#include "editor/select_field_code_dialog.h"

#include "dialogs/generic_actions.h"
#include "dialogs/pop_dialog.h"
#include "engine/codetable.h"
#include "util/cstring_helpers.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kListRows = 20;
constexpr int kSearchTextSize = 256;

// Categories are entries of the same linked table as the definitions, told apart only by a leading
// '@' in the code.
bool is_category(const FieldCodeDef* def) { return def->code[0] == '@'; }

// GetNextItem gives -1 when nothing is selected, which becomes null here. Row 0 of the category
// list also gives null, since its item data is null.
FieldCodeDef* row_definition(CListCtrl* list, int row)
{
    return row < 0 ? nullptr : reinterpret_cast<FieldCodeDef*>(list->GetItemData(row));
}

// A single-selection list has one selected row at most.
void clear_selection(CListCtrl* list)
{
    for (int r = list->GetNextItem(-1, LVNI_SELECTED); r >= 0; r = list->GetNextItem(r, LVNI_SELECTED))
        list->SetItemState(r, 0, LVIS_SELECTED);
}

// Appends at the end, so the new row's index is the old item count. texts must hold at least
// columns entries. The row keeps the pointer def, not a copy, so the table entry has to outlive
// the list's use of it.
void add_row(CListCtrl* list, FieldCodeDef* def, const char* const texts[], int columns)
{
    const int row = list->GetItemCount();
    list->InsertItem(row, texts[0]);
    for (int c = 1; c < columns; ++c) list->SetItemText(row, c, texts[c]);
    list->SetItemData(row, reinterpret_cast<LPARAM>(def));
}

void add_definition_row(CListCtrl* list, FieldCodeDef* def)
{
    char entity[kEntityTypeNameSize] = "";
    entity_type_name(def, entity);
    const char* const texts[] = {def->code, def->description, entity};
    add_row(list, def, texts, 3);
}

// The definitions after category (up to the next category row), or every definition for null.
void fill_definitions(CListCtrl* list, FieldCodeDef* category)
{
    list->DeleteAllItems();
    // For a table of @A, x, y, @B, z, the category @A lists x and y, while null lists x, y and z.
    // A category followed directly by another leaves the list empty.
    for (FieldCodeDef* def = category ? category->next : rooter; def; def = def->next) {
        if (is_category(def)) {
            // With a category given, the next '@' entry ends its group; without one, the '@'
            // entries are merely skipped.
            if (category) return;
            continue;
        }
        add_definition_row(list, def);
    }
}

void fill_categories(PopDialog* d)
{
    CListCtrl* list = d->GetListCtrl("CatList");
    const char* const all[] = {"(all categories)"};
    // The null definition makes fill_definitions list every category when this row is picked. It
    // has to stay row 0, because cat_list_cb falls back to that row.
    add_row(list, nullptr, all, 1);
    for (FieldCodeDef* def = rooter; def; def = def->next) {
        if (!is_category(def)) continue;
        const char* const texts[] = {def->description};
        add_row(list, def, texts, 1);
    }
    // Selects "(all categories)", which matches the unfiltered definition list the dialog starts
    // with.
    d->SetTile("CatList", "0");
}

void add_columns(PopDialog* d, const char* key, const char* const headings[], const int widths[], int count)
{
    CListCtrl* list = d->GetListCtrl(key);
    // Widths are given in characters and scaled by the dialog's character width, so a width of 13
    // becomes 13 * CharWidth().
    for (int c = 0; c < count; ++c) list->InsertColumn(c, headings[c], 0, widths[c] * d->CharWidth());
}

void add_tiles(PopDialog* d)
{
    d->AddListCtrl("CatList", 18, kListRows, LVS_SINGLESEL);
    const char* const catHeadings[] = {"Category"};
    const int catWidths[] = {18};
    add_columns(d, "CatList", catHeadings, catWidths, 1);
    d->ActionTile("CatList", cat_list_cb, kDefaultReasonMask);
    d->AddListCtrl("DefList", 47, kListRows, LVS_SINGLESEL);
    const char* const defHeadings[] = {"Code", "Full Name", "Entity"};
    const int defWidths[] = {13, 20, 11};
    add_columns(d, "DefList", defHeadings, defWidths, 3);
    // Enter or a double click on a definition runs the same action as the OK button.
    d->ActionTile("DefList", generic_ok_cb, REASON_ENTER | REASON_DOUBLE_CLICK);
    d->EndRow();
    d->AddText("pad", 10, 0, "");
    d->AddButton("SearchCodeList", 12, "Code Search", code_search_cb);
    d->AddEdit("SearchCodeListEdit", 8, "");
    // Enter in the search box runs the search instead of accepting the dialog.
    d->ActionTile("SearchCodeListEdit", code_search_cb, REASON_ENTER);
    d->AddButton("GenericOK", 12, "OK", generic_ok_cb);
    d->AddButton("GenericCancel", 12, "Cancel", generic_cancel_cb);
}

}  // namespace

PopDialog* make_select_field_code_dialog()
{
    PopDialog* d = new PopDialog(nullptr, nullptr);
    d->Create(0, 0, 0, 1, 0, 0, 1);
    d->SetWindowTextA("Select Field Code");
    add_tiles(d);
    fill_categories(d);
    fill_definitions(d->GetListCtrl("DefList"), nullptr);
    d->FocusTile("GenericOK");
    return d;
}

int select_field_code(char* codeOut)
{
    codeOut[0] = '\0';
    PopDialog* d = make_select_field_code_dialog();
    // The selection is read from the list control after the run, so the dialog is kept here and
    // deleted only once the code has been copied out.
    int result = RunPopDialog(d, false);
    int accepted = 0;
    if (result == 1) {
        CListCtrl* list = d->GetListCtrl("DefList");
        // OK can be pressed with no row selected; the definition is then null, codeOut stays empty
        // and the result is 0.
        if (FieldCodeDef* def = row_definition(list, list->GetNextItem(-1, LVNI_SELECTED))) {
            bounded_copy(codeOut, kCodeTextSize, def->code);
            accepted = 1;
        }
    }
    delete d;
    return accepted;
}

int cat_list_cb(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return 0;
    CListCtrl* categories = d->GetListCtrl("CatList");
    int row = categories->GetNextItem(-1, LVNI_SELECTED);
    // Having no selected category counts as "(all categories)".
    if (row < 0) row = 0;
    fill_definitions(d->GetListCtrl("DefList"), row_definition(categories, row));
    return 0;
}

int code_search_cb(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return 0;
    char text[kSearchTextSize] = "";
    d->GetTile("SearchCodeListEdit", text, sizeof text);
    if (!text[0]) return 0;
    // The comparison below is case-sensitive, so typed "tr" is raised to "TR" and can then find a
    // code such as "TREE".
    to_upper(text);
    const size_t length = std::strlen(text);
    CListCtrl* list = d->GetListCtrl("DefList");
    // Only the rows now in the list are searched, so the chosen category limits the search. The
    // first match in table order wins; without a match the selection stays as it was.
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const FieldCodeDef* def = row_definition(list, row);
        if (!def || std::strncmp(def->code, text, length) != 0) continue;
        char index[16];
        std::snprintf(index, sizeof index, "%d", row);
        clear_selection(list);
        d->SetTile("DefList", index);
        return 0;
    }
    return 0;
}
