/*
 * Builds code table definitions from the codes found on the field points, either added to the
 * loaded table or put in a new one. The tile action first settles which table is meant, asking for
 * append or new when a definition file is already set and for a file path when one is needed. It
 * then walks the point list, reduces each code to its base and links a definition to the end of
 * the table for each base not yet covered. The table root, the file name and the changed flag are
 * shared editor state, so the index is rebuilt whenever the list is altered.
 */
#include "editor/crd_to_definitions.h"

#include "dialogs/pop_dialog.h"
#include "editor/code_table_driver.h"
#include "editor/code_table_lookup.h"
#include "editor/editor_state.h"
#include "editor/main_dialog.h"
#include "editor/save_prompt.h"
#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr int kAppend = 7;
constexpr int kNew = 10;
constexpr int kCancel = 4;

// Ends the dialog with the given code, which RunPopDialog hands back to ask_append_or_new.
int done_as(CWnd* dialog, int code)
{
    if (EZDialog* d = DialogOf(dialog)) d->DoneDialog(code);
    return 0;
}
int append_cb(CWnd* dialog, char*, int) { return done_as(dialog, kAppend); }
int new_cb(CWnd* dialog, char*, int) { return done_as(dialog, kNew); }
int cancel_cb(CWnd* dialog, char*, int) { return done_as(dialog, kCancel); }

int ask_append_or_new()
{
    PopDialog* d = new_editor_dialog("CRD To Field Code Definitions");
    d->AddText("txt1", 30, 0, "Do you want to append the current");
    d->EndRow();
    d->AddText("txt2", 30, 0, "table or create a new one?");
    d->EndRow();
    d->AddButton("append", 8, "&Append", append_cb);
    d->AddButton("new", 5, "&New", new_cb);
    d->AddButton("cancel", 6, "Cancel", cancel_cb);
    return RunPopDialog(d, true);
}

void focus_list(PopDialog* main)
{
    if (main) main->FocusTile("list_box");
}

// The code with its trailing digits cut off, unless it is one character or digits only.
std::string base_code(const char* code)
{
    std::string s(code);
    if (s.size() < 2) return s;
    // Only digits at the end are cut: "EP12" becomes "EP" and "A1B2" becomes "A1B", while "12"
    // stays whole. This test also guarantees that the loop below stops before the string is empty.
    bool anyOther = false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) anyOther = true;
    if (!anyOther) return s;
    while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

// The new definition belongs to no list yet; the caller has to link it into the table.
FieldCodeDef* new_def(const char* code, const char* layer, const char* description)
{
    auto* d = new FieldCodeDef;
    bounded_copy(d->code, code);
    bounded_copy(d->layer, layer);
    bounded_copy(d->description, description);
    bounded_copy(d->symbol, "SPT4");
    return d;
}

}  // namespace

int add_point_codes_to_table()
{
    CoveredCodes covered(rooter);
    FieldCodeDef* tail = table_tail();
    int added = 0;
    // Registering the code at once makes later points with the same base skip it, so EP1 and EP2
    // give one "EP". With an empty table there is no tail, and the first definition becomes the
    // root.
    auto append = [&](FieldCodeDef* d) {
        covered.Add(d->code);
        (tail ? tail->next : rooter) = d;
        tail = d;
        ++added;
    };
    for (FieldPoint* p = pt_root; p; p = p->next) {
        int isSpecial = 0;
        const char* token = getcode(p->desc, &isSpecial);
        if (!token || !token[0] || isSpecial) {
            if (!covered.Covers("DEFAULT")) append(new_def("DEFAULT", "DEFAULT", ""));
            continue;
        }
        const std::string code = base_code(token);
        if (code.empty() || covered.Covers(code.c_str())) continue;
        // The code also serves as the layer name, so the layer size is the limit. A refused code
        // is not registered as covered, so each further point that uses it prints its own message.
        if (code.size() >= static_cast<size_t>(kDefLayerSize)) {
            acutPrintf("\nThe code of point %s is longer than %d characters (a layer name): no definition made.",
                       p->name, kDefLayerSize - 1);
            continue;
        }
        append(new_def(code.c_str(), code.c_str(), code.c_str()));
    }
    build_def_index();
    if (added > 0) defs_changed = 1;
    return added;
}

int crd_to_defs(CWnd* dialog, char*, int)
{
    PopDialog* main = PopDialogOf(dialog);
    if (!CRDName[0]) return 0;
    bool fresh = false;
    if (DefName[0]) {
        editor_state = ask_append_or_new();
        // Any result other than append or new counts as a cancel and leaves the table as it was.
        if (editor_state == kCancel || (editor_state != kAppend && editor_state != kNew)) return 0;
        if (editor_state == kNew) {
            // The offer to save has to come before the old list is deleted further down.
            if (defs_changed) ask_save_definitions(main);
            fresh = true;
        }
    }
    if (!DefName[0] || fresh) {
        char folder[kPathSize] = "";
        get_lisp_str(folder, sizeof folder, "setdir$");
        char chosen[kPathSize] = "";
        resbuf result{};
        result.restype = RTSTR;
        result.resval.rstring = chosen;
        if (my_getfiled("Specify Field Code Definition File", folder, "fld", 1, &result) != RTNORM || !chosen[0]) {
            focus_list(main);
            return 0;
        }
        // The path is checked before the old table is dropped, so a cancelled or refused choice
        // loses no definitions.
        if (std::strlen(chosen) >= sizeof DefName) {
            acutPrintf("\nThe path %s is longer than %d characters: no definition file chosen.", chosen,
                       static_cast<int>(sizeof DefName) - 1);
            focus_list(main);
            return 0;
        }
        if (fresh) {
            // The root is cleared and the index rebuilt right after the deletion, so that neither
            // still refers to freed definitions.
            delete_def_list(rooter);
            rooter = nullptr;
            build_def_index();
        }
        bounded_copy(DefName, chosen);
    }
    add_point_codes_to_table();
    if (main) {
        refresh_code_list(main, 1);
        focus_list(main);
    }
    return 0;
}
