// The text style chooser.
//
// State (module-wide, reset each time the dialog opens):
//   chosen_style  char[kChosenStyleSize]  the name accepted by OK; written by style_ok_cb.
//   style_names   the drawing's style names, ascending ignoring case (equal names in table
//                 order); nodes from acad_malloc, owned here, built as the dialog is made and
//                 freed once its list box holds them.
#include "editor/select_style.h"

#include "dialogs/pop_dialog.h"
#include "util/cstring_helpers.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/db.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

namespace {

constexpr int kStyleNodeNameSize = 512;  // a listed name: at most 511 characters
constexpr int kCurrentStyleSize = 256;

struct StyleName {
    char name[kStyleNodeNameSize];
    StyleName* next;
};

char chosen_style[kChosenStyleSize] = "";
StyleName* style_names = nullptr;

// Takes next before freeing the node that holds it. The head ends up null, so a repeated call does
// nothing.
void free_style_names()
{
    while (style_names) {
        StyleName* next = style_names->next;
        acad_free(style_names);
        style_names = next;
    }
}

// Returns the first non-null string with this group code, or null. The pointer leads into the
// resbuf chain and is dead once that chain is released.
const char* group_text(const resbuf* rb, int code)
{
    for (; rb; rb = rb->rbnext)
        if (rb->restype == code && rb->resval.rstring) return rb->resval.rstring;
    return nullptr;
}

// The style table's names, trimmed, sorted (stable, so equal names keep table order) and linked.
void build_style_names()
{
    std::vector<StyleName*> nodes;
    // The 1 rewinds the table to its first record; the 0 in the loop step moves on to the
    // following one.
    for (resbuf* rec = acdbTblNext("STYLE", 1); rec; rec = acdbTblNext("STYLE", 0)) {
        const char* name = group_text(rec, 2);
        // A name of 511 characters still fits with its terminator; one of 512 is reported and left
        // out instead of being listed cut short.
        if (name && std::strlen(name) >= static_cast<size_t>(kStyleNodeNameSize)) {
            acutPrintf("\nA text style name is longer than %d characters; it is not listed.\n", kStyleNodeNameSize - 1);
        } else if (name) {
            auto* node = static_cast<StyleName*>(acad_malloc(sizeof(StyleName)));
            if (node) {
                // The name belongs to rec, which is released at the end of this pass, so the node
                // needs its own copy.
                bounded_copy(node->name, name);
                trim_string(node->name, 0, nullptr, nullptr);
                node->next = nullptr;
                // A name that is empty after trimming gets no row, and its node is freed at once
                // because nothing else would own it.
                if (node->name[0]) nodes.push_back(node);
                else acad_free(node);
            }
        }
        acutRelRb(rec);
    }
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const StyleName* a, const StyleName* b) { return strcasecmp(a->name, b->name) < 0; });
    // tail is the link to fill next, beginning with the list head. The head is overwritten without
    // a look at its old value, so the list must have been freed before this function runs. The
    // last node's next is already null.
    StyleName** tail = &style_names;
    for (StyleName* n : nodes) {
        *tail = n;
        tail = &n->next;
    }
}

}  // namespace

PopDialog* make_select_style_dialog(CWnd* parent)
{
    // Clearing the earlier choice and list comes before building, so nothing from a previous
    // opening is carried over or leaked.
    chosen_style[0] = '\0';
    free_style_names();
    build_style_names();
    PopDialog* d = new PopDialog(parent, nullptr);
    d->Create(0, 0, 0, 1, 0, 0, 1);
    d->SetWindowTextA("Select Style");
    char current[kCurrentStyleSize] = "";
    get_sysvar_str(current, sizeof current, "TEXTSTYLE");
    // "Current Style: " takes 15 characters, so with a name of up to 255 and the terminator 271
    // bytes are needed of the 288.
    char caption[kCurrentStyleSize + 32];
    std::snprintf(caption, sizeof caption, "Current Style: %s", current);
    d->AddText("text1", 44, 0, caption);
    d->EndRow();
    d->AddListBox("list1", 44, 11, 0, 0);
    d->ActionTile("list1", style_list_cb, kDefaultReasonMask);
    d->EndRow();
    d->AddText("text2", 11, 0, "Style Name");
    d->AddEdit("style_nm", 20, nullptr);
    d->ActionTile("style_nm", style_name_cb, kDefaultReasonMask);
    d->EndRow();
    d->AddButton("ok", 21, "OK", style_ok_cb);
    d->AddButton("exit", 21, "Cancel", CancelAction);
    for (const StyleName* n = style_names; n; n = n->next) d->AddListItem("list1", n->name);
    free_style_names();  // the list box holds copies
    d->FocusTile("style_nm");
    return d;
}

int style_list_cb(CWnd* w, char* key, int reason)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    int row = -1;
    // Anything but one selected row leaves row at -1, and the name already in the edit box is then
    // kept.
    if (d->GetListSelection("list1", &row, 1) != 1) row = -1;
    qlString name;
    if (row >= 0 && d->GetListItem("list1", row, &name) > 0) d->SetTile("style_nm", name.buffer ? name.buffer : "");
    // This has to follow the SetTile above, because style_ok_cb takes the name from the edit box
    // and not from the list.
    if (reason == REASON_DOUBLE_CLICK) style_ok_cb(w, key, reason);
    return 0;
}

int style_name_cb(CWnd* w, char* key, int reason)
{
    if (reason == REASON_ENTER) style_ok_cb(w, key, reason);
    return 0;
}

// Accepts whatever the edit box holds, trimmed; it is not looked up among the listed styles. A
// refused name returns without DoneDialog, so the dialog stays open for a correction.
int style_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    qlString typed;
    d->GetTileString("style_nm", &typed);
    trim_qlstring(&typed);
    const char* name = typed.buffer ? typed.buffer : "";
    // 255 characters pass and 256 are refused, so the copy into chosen_style below never cuts a
    // name.
    if (std::strlen(name) >= static_cast<size_t>(kChosenStyleSize)) {
        char text[80];
        std::snprintf(text, sizeof text, "The style name is longer than %d characters.", kChosenStyleSize - 1);
        message_box(text);
        return 0;
    }
    if (!name[0]) {
        message_box("Missing Style Name");
        return 0;
    }
    // typed ends with this function, so the name is stored module-wide before the dialog is ended;
    // select_text_style picks it up from there.
    bounded_copy(chosen_style, name);
    d->DoneDialog(1);
    return 0;
}

int select_text_style(CWnd* parent, char* out)
{
    out[0] = '\0';
    // The dialog is not touched after the run: the accepted name comes back through chosen_style,
    // and out stays empty for any code other than 1.
    const int code = RunPopDialog(make_select_style_dialog(parent), true);
    if (code == 1) bounded_copy(out, kChosenStyleSize, chosen_style);
    return code == 1 ? 1 : 0;
}
