// The Custom Attributes dialog over edit_def.
//
// State: none of its own; reads and writes edit_def (editor_state.h).
#include "editor/custom_attributes_dialog.h"

#include "dialogs/generic_actions.h"
#include "dialogs/pop_dialog.h"
#include "drawing/symbol_blocks.h"
#include "editor/dialog_fields.h"
#include "editor/edit_subdialogs.h"
#include "editor/editor_state.h"
#include "engine/codetable.h"

#include <cstdio>
#include <string>

namespace {

// The tile keys of one row. Building, finding and OK all take them from row_keys, which keeps the
// three in step.
struct RowKeys {
    char tagText[16], tagEdit[16], valueText[16], valueEdit[16], label[16];
};

// Rows count from 1, so row 5 has "editTag5" and "editValue5"; the longest key is ten characters
// and fits the 16 bytes with its terminator.
RowKeys row_keys(int n)
{
    RowKeys k{};
    std::snprintf(k.tagText, sizeof k.tagText, "txtTag%d", n);
    std::snprintf(k.tagEdit, sizeof k.tagEdit, "editTag%d", n);
    std::snprintf(k.valueText, sizeof k.valueText, "txtValue%d", n);
    std::snprintf(k.valueEdit, sizeof k.valueEdit, "editValue%d", n);
    std::snprintf(k.label, sizeof k.label, "Tag #%d", n);
    return k;
}

PopDialog* build_dialog(const FieldCodeDef& def)
{
    PopDialog* d = new_editor_dialog("Custom Attributes");
    d->AddText("txt", 30, 0, "Attributes must not be Constant or Preset.");
    d->EndRow();
    d->AddText("space", 6, 0, nullptr);
    d->AddButton("btnFindAttrs", 20, "Find Custom Attributes", nullptr);
    d->EndRow();
    // The stored pairs fill the rows in list order. Once the list ends the pointer stays null, and
    // the remaining rows are added with empty edits.
    const AttributePair* pair = def.attributes;
    for (int n = 1; n <= kCustomAttributeRows; ++n) {
        const RowKeys k = row_keys(n);
        d->AddText(k.tagText, 6, 2, k.label);
        d->AddEdit(k.tagEdit, 10, pair && pair->tag.buffer ? pair->tag.buffer : "");
        d->AddText(k.valueText, 6, 2, "Value");
        d->AddEdit(k.valueEdit, 10, pair && pair->value.buffer ? pair->value.buffer : "");
        d->EndRow();
        if (pair) pair = pair->next;
    }
    d->AddText("space", 3, 0, nullptr);
    d->AddButton("ok", 8, "&OK", nullptr);
    d->AddButton("cancel", 8, "&Cancel", nullptr);
    d->AddButton("help", 8, "&Help", nullptr);
    d->ActionTile("btnFindAttrs", find_custom_attributes_cb, kDefaultReasonMask);
    d->ActionTile("ok", custom_attributes_ok_cb, kDefaultReasonMask);
    d->ActionTile("cancel", generic_cancel_cb, kDefaultReasonMask);
    d->ActionTile("help", HelpAction, kDefaultReasonMask);
    return d;
}

// A qlString may hold a null buffer, which is turned into an empty text for the tile.
const char* text_of(const qlString& s) { return s.buffer ? s.buffer : ""; }

}  // namespace

// Walks two attribute lists as if they were one, the layout block's first and the symbol's after
// it. Only the tiles change here; edit_def gets the pairs when OK is pressed.
int find_custom_attributes_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d || !edit_def) return 0;
    char block[kPointBlockNameSize];
    edit_def->PointBlockName(block);
    AttributePair* fromBlock = nullptr;
    AttributePair* fromSymbol = nullptr;
    get_symbol_attdefs(block, &fromBlock, 0);
    if (edit_def->symbol[0]) get_symbol_attdefs(edit_def->symbol, &fromSymbol, 0);
    // When the block yields nothing the walk starts directly in the symbol's list, and inBlock is
    // then false from the outset.
    const AttributePair* p = fromBlock ? fromBlock : fromSymbol;
    bool inBlock = fromBlock != nullptr;
    for (int n = 1; n <= kCustomAttributeRows; ++n) {
        const RowKeys k = row_keys(n);
        d->SetTile(k.tagEdit, p ? text_of(p->tag) : "");
        d->SetTile(k.valueEdit, p ? text_of(p->value) : "");
        if (!p) continue;
        p = p->next;
        // Moves on to the symbol's list when the block's ends: with two pairs in the block and
        // four in the symbol, rows 3 to 5 show the symbol's first three. Clearing inBlock lets
        // this happen once; otherwise a short symbol list would start over and repeat its pairs.
        if (!p && inBlock) {
            p = fromSymbol;
            inBlock = false;
        }
    }
    // The tiles were set from pointers into these lists, so they are freed only after the last
    // row.
    free_attribute_list(fromBlock);
    free_attribute_list(fromSymbol);
    return 0;
}

int custom_attributes_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    if (!edit_def) {
        d->DoneDialog(0);
        return 0;
    }
    char tags[kCustomAttributeRows][kCustomAttributeTextSize] = {};
    char values[kCustomAttributeRows][kCustomAttributeTextSize] = {};
    for (int n = 1; n <= kCustomAttributeRows; ++n) {
        const RowKeys k = row_keys(n);
        const std::string row = std::to_string(n);
        // Rows are read into local arrays first, and the first text that is too long ends the
        // callback with the dialog still open.
        if (!read_text_field(d, k.tagEdit, tags[n - 1], kCustomAttributeTextSize, ("tag #" + row).c_str()) ||
            !read_text_field(d, k.valueEdit, values[n - 1], kCustomAttributeTextSize, ("value #" + row).c_str()))
            return 0;
    }
    // The old list is cleared only after all ten texts were read, so a refusal cannot lose it.
    edit_def->ClearAttributes();
    for (int i = 0; i < kCustomAttributeRows; ++i) edit_def->AddAttribute(tags[i], values[i]);
    d->DoneDialog(1);
    return 0;
}

int custom_attributes_dialog(CWnd*, char*, int)
{
    if (!edit_def) return 0;
    RunPopDialog(build_dialog(*edit_def), true);
    return 0;
}
