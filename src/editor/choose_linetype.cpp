// The Choose Linetype dialog and its two parameter dialogs.
//
// State: linetype_page, dash_length, gap_length, hedge_width (see choose_linetype.h); written here
// only. The dialogs write edit_def's linetype and read edit_dialog (editor_state.h).
#include "editor/choose_linetype.h"

#include "dialogs/pop_dialog.h"
#include "dialogs/resource_library.h"
#include "drawing/linetype_table.h"
#include "editor/editor_state.h"
#include "engine/codetable.h"
#include "util/cstring_helpers.h"

#include "cadhost/console.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

short linetype_page = 0;
double dash_length = 10, gap_length = 30, hedge_width = 10;

namespace {

// The picture of table row n is bitmap 700 + n, so row 7 shows bitmap 707. A new row in the table
// needs its bitmap at the matching number.
constexpr int kLinetypeBitmapBase = 700;
constexpr int kLinetypeBitmapHeight = 90;
constexpr int kFirstPictureBitmap = 707;
// The parameter dialogs end with one of these two codes; run_params compares with the first, so
// any other ending counts as a cancel.
constexpr int kParamsAccepted = 3;
constexpr int kParamsCancelled = 4;
constexpr int kParamTextSize = 80;  // an edit is read up to 79 characters

// The tile gives its row number as text, which atoi converts; text that is no number gives 0, the
// first row. The size asked for is capped at the local buffer.
int list_value(EZDialog* d, int size)
{
    char text[32] = "";
    d->GetTile("lister", text, size < static_cast<int>(sizeof text) ? size : static_cast<int>(sizeof text));
    return std::atoi(text);
}

// The row's name into edit_def, and into the Edit dialog's linetype tile when that is open.
void store_row(int row, bool askParams)
{
    if (!edit_def) return;
    // The old parameters must be read before the copy below overwrites the name. An old
    // "userdash5-20" thus offers 5 and 20 again when userdash is chosen once more.
    if (askParams) read_line_params(edit_def->linetype);
    bounded_copy(edit_def->linetype, LinetypeTable[row].name);
    if (askParams) ask_line_params(edit_def->linetype);
    // The tile is set last because ask_line_params may have rewritten the name in place.
    if (edit_dialog) edit_dialog->SetTile("txt_LineType", edit_def->linetype);
}

// Stores the row and closes the picker. A parameter dialog runs inside store_row, so the picker is
// still open behind it. A row outside the table is reported, and both the linetype and the open
// dialog stay as they are.
int choose_row(CWnd* w, int row)
{
    if (row < 0 || row >= kLinetypeRowCount) {
        acutPrintf("\nUnknown style '%d' in 'set_linestyle'.  Using default.", row);
        return 0;
    }
    store_row(row, true);
    if (EZDialog* d = DialogOf(w)) d->DoneDialog(1);
    return 0;
}

// A number read with "%lg" from an edit; the value stays when the text is no number.
void read_number(EZDialog* d, const char* key, double* value)
{
    char text[kParamTextSize] = "";
    d->GetTile(key, text, sizeof text);
    double v = 0;
    // sscanf also accepts "inf" and "nan", hence the isfinite test. Only the start of the text has
    // to be a number: "12abc" gives 12.
    if (std::sscanf(text, "%lg", &v) == 1 && std::isfinite(v)) *value = v;
}

void set_number(EZDialog* d, const char* key, double value)
{
    char text[64];
    // %g keeps six significant digits, so 12.34567 is shown as 12.3457, and OK reads back what is
    // shown.
    std::snprintf(text, sizeof text, "%g", value);
    d->SetTile(key, text);
}

PopDialog* params_dialog(const char* title)
{
    PopDialog* d = new PopDialog(nullptr, nullptr);
    d->Create(0, 0, 0, 1, 0, 0, 1);
    d->SetWindowTextA(title);
    return d;
}

void add_params_buttons(PopDialog* d, TileAction ok)
{
    d->AddText("space1", 0, 0, nullptr);
    d->AddButton("ok", 8, "&OK", ok);
    d->AddButton("cancel", 8, "&Cancel", params_cancel_cb);
    d->AddButton("help", 8, "&Help", HelpAction);
    d->AddText("space1", 0, 0, nullptr);
    d->FocusTile("ok");
}

// Runs a parameter dialog; 1 when its OK took the values.
int run_params(PopDialog* d) { return RunPopDialog(d, true) == kParamsAccepted; }

}  // namespace

void read_line_params(const char* old)
{
    // The defaults come first because sscanf leaves alone whatever it doesn't match. "hedge12"
    // sets only the width to 12, and "userdash5" sets the dash but keeps the gap at 30.
    dash_length = 10;
    gap_length = 30;
    hedge_width = 10;
    if (!old) return;
    std::sscanf(old, "userdash%lg-%lg", &dash_length, &gap_length);
    std::sscanf(old, "hedge%lg", &hedge_width);
}

void ask_line_params(char* linetype)
{
    char name[kDefLinetypeSize];
    // Only the bare table name asks; a name that already carries numbers, such as "userdash5-20",
    // passes through unchanged.
    if (std::strcmp(linetype, "userdash") == 0) {
        // The OK action writes straight into the module's variables, so the values are saved here
        // and put back when the dialog ends any other way.
        const double dash = dash_length, gap = gap_length;
        PopDialog* d = params_dialog("Choose User Dash Settings");
        d->AddText("t_fDashLength", 12, 0, "&Dash Length");
        d->AddEdit("fDashLength", 10, nullptr);
        d->EndRow();
        d->AddText("t_fGapLength", 12, 0, "&Gap Length");
        d->AddEdit("fGapLength", 10, nullptr);
        d->EndRow();
        add_params_buttons(d, dash_params_ok_cb);
        set_number(d, "fDashLength", dash_length);
        set_number(d, "fGapLength", gap_length);
        if (!run_params(d)) {
            dash_length = dash;
            gap_length = gap;
        }
        // The name is written after a cancel too, from the restored values: with the defaults it
        // becomes "userdash10-30", not plain "userdash".
        std::snprintf(name, sizeof name, "userdash%g-%g", dash_length, gap_length);
        bounded_copy(linetype, kDefLinetypeSize, name);
    } else if (std::strcmp(linetype, "hedge") == 0) {
        const double width = hedge_width;
        PopDialog* d = params_dialog("Choose Hedge Width");
        d->AddText("t_fHedgeWidth", 12, 0, "&Hedge Width");
        d->AddEdit("fHedgeWidth", 10, nullptr);
        d->EndRow();
        add_params_buttons(d, hedge_params_ok_cb);
        set_number(d, "fHedgeWidth", hedge_width);
        if (!run_params(d)) hedge_width = width;
        std::snprintf(name, sizeof name, "hedge%g", hedge_width);
        bounded_copy(linetype, kDefLinetypeSize, name);
    }
}

void show_linetype_page(EZDialog* d)
{
    if (!d) return;
    for (int i = 0; i < kLinetypePageSize; ++i) {
        // On page 2 the button symbol1 stands for row 40. On the last page, with 109 rows, rows
        // 100 to 108 fill nine buttons and the other eleven are disabled.
        const int row = i + kLinetypePageSize * linetype_page;
        char key[16];
        std::snprintf(key, sizeof key, "symbol%d", i + 1);
        if (row < kLinetypeRowCount) {
            d->EnableTile(key, 1);
            d->SetTileBitmap(key, kLinetypeBitmapBase + row, kLinetypeBitmapHeight, nullptr);
        } else {
            d->EnableTile(key, 0);
        }
    }
    d->EnableTile("prev", linetype_page > 0);
    d->EnableTile("next", linetype_page < kLastLinetypePage);
}

int linetype_next_cb(CWnd* w, char*, int)
{
    // The limit is tested here as well as through the button's enable state, so the page number
    // can't leave its range whatever calls this.
    if (linetype_page < kLastLinetypePage) ++linetype_page;
    show_linetype_page(DialogOf(w));
    return 0;
}

int linetype_prev_cb(CWnd* w, char*, int)
{
    if (linetype_page > 0) --linetype_page;
    show_linetype_page(DialogOf(w));
    return 0;
}

int linetype_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    const int row = list_value(d, 19);
    if (row < 0 || row >= kLinetypeRowCount) {
        acutPrintf("\nIndex %d is not a recognized type of line in the 'ltype' library.", row);
        return 0;
    }
    store_row(row, false);
    d->DoneDialog(1);
    return 0;
}

// A choice in the list acts at once, like a picture button: it stores the row and closes the
// dialog without waiting for OK.
int set_linestyle_list(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    return d ? choose_row(w, list_value(d, 31)) : 0;
}

int set_linestyle(CWnd* w, char* key, int)
{
    // The button number is taken from the key and counts from 1: "symbol7" on page 2 is row 7 - 1
    // + 40 = 46.
    const int button = key && std::strncmp(key, "symbol", 6) == 0 ? std::atoi(key + 6) : 0;
    return choose_row(w, button - 1 + kLinetypePageSize * linetype_page);
}

int dash_params_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    // A field that holds no number keeps the value the dialog opened with.
    read_number(d, "fDashLength", &dash_length);
    read_number(d, "fGapLength", &gap_length);
    // A negative length is not refused: -5 becomes 5 with a warning and the dialog still closes.
    // Zero is accepted.
    if (dash_length < 0) {
        dash_length = -dash_length;
        acutPrintf("\nWarning:  dash length was negative.\n");
    }
    if (gap_length < 0) {
        gap_length = -gap_length;
        acutPrintf("\nWarning:  gap length was negative.\n");
    }
    d->DoneDialog(kParamsAccepted);
    return 0;
}

int hedge_params_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    read_number(d, "fHedgeWidth", &hedge_width);
    if (hedge_width < 0) {
        hedge_width = -hedge_width;
        acutPrintf("\nWarning:  negative hedge widths are not allowed.\n");
    }
    d->DoneDialog(kParamsAccepted);
    return 0;
}

// Only ends the dialog; ask_line_params restores the values when it sees that the code is not
// kParamsAccepted.
int params_cancel_cb(CWnd* w, char*, int)
{
    if (EZDialog* d = DialogOf(w)) d->DoneDialog(kParamsCancelled);
    return 0;
}

void choose_linetype()
{
    ResourceLibrarySwitch library(0, nullptr);
    // The library stays in use until the dialog has ended, because turning pages sets bitmaps
    // while it runs.
    library.UseLibraryResources();
    PopDialog* d = new PopDialog(nullptr, nullptr);
    d->Create(0, 0, 0, 1, 0, 0, 1);
    d->SetWindowTextA("Choose Linetype");
    d->BeginColumn(nullptr, nullptr);
    d->AddText("t_lister", 5, 0, "&Name");
    d->EndRow();
    d->AddListBox("lister", 15, 19, 0, 0);
    d->EndColumn();
    for (int column = 1; column <= 4; ++column) {
        d->BeginColumn(nullptr, nullptr);
        for (int line = 0; line < 5; ++line) {
            char key[16];
            std::snprintf(key, sizeof key, "symbol%d", column + 4 * line);
            d->AddButton(key, 13, "Linetype", set_linestyle);
            // A first picture for each button; show_linetype_page replaces it below.
            d->SetTileBitmap(key, kFirstPictureBitmap, kLinetypeBitmapHeight, nullptr);
            d->EndRow();
        }
        d->EndColumn();
    }
    d->EndRow();
    d->AddButton("prev", 10, "&Previous", linetype_prev_cb);
    d->AddButton("next", 10, "&Next", linetype_next_cb);
    d->AddText("space1", 0, 0, nullptr);
    d->AddButton("ok", 8, "&OK", linetype_ok_cb);
    d->AddButton("cancel", 8, "&Cancel", CancelAction);
    d->AddButton("help", 8, "&Help", HelpAction);
    d->AddText("space1", 0, 0, nullptr);
    // The page survives from the last use, so it is reset before the first page is drawn.
    linetype_page = 0;
    // Names are added in table order, so that a position in the list is also the row in
    // LinetypeTable.
    for (int row = 0; row < kLinetypeRowCount; ++row) d->AddListItem("lister", LinetypeTable[row].name);
    d->ActionTile("lister", set_linestyle_list, kDefaultReasonMask);
    // Has to follow the creation of the picture, "prev" and "next" buttons, since it sets the
    // state of all of them.
    show_linetype_page(d);
    RunPopDialog(d, true);
    library.UseAcadResources();
}
