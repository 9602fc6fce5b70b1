// The pickers and previews of the Edit Field Code Definition dialog: layers, symbol, linetype,
// colour and template, each written into edit_def at once; the symbol preview and the linetype
// bitmap; the colour swatch.
//
// State: none of its own; reads and writes edit_def and edit_dialog (editor_state.h) and reads
// usrdir, lspdir and tmpdir (engine/tarnex.h).
#include "editor/edit_pickers.h"

#include "dialogs/cdraw.h"
#include "dialogs/dwg_preview_button.h"
#include "dialogs/pop_dialog.h"
#include "drawing/linetype_table.h"
#include "editor/choose_linetype.h"
#include "editor/edit_dialog.h"
#include "editor/edit_subdialogs.h"
#include "editor/editor_state.h"
#include "engine/codetable.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Runs the choosers behind the dialog's buttons and stores what they return. A chosen layer goes
// only into its tile and reaches the record on OK, while symbol, linetype, colour and template are
// written into edit_def at once, so Cancel depends on undo_edit to take them back. The layer,
// symbol and colour choosers are called through acedInvoke, and the type of the first value
// returned is checked before use. A change of symbol or linetype is followed by refresh_previews,
// which redraws both pictures from edit_def, so the record has to be written first.
constexpr int kLinetypeBitmapBase = 700;
constexpr int kLinetypeBitmapHeight = 90;
constexpr int kTemplateShownSize = 41;
constexpr int kSwatchSize = 25;
constexpr int kPickLayerOption = 67;
constexpr int kPickSymbolOption = 8;
constexpr int kTypedLinetypeRead = 256;  // the tile is read this far, so a longer text is seen

// The first element of an invoke result (a leading RTLB skipped).
const resbuf* first_value(const resbuf* rb) { return rb && rb->restype == RTLB ? rb->rbnext : rb; }

// Sets the tile and leaves edit_def alone. A cancelled choice or an overlong name makes pick_layer
// return 0, and the tile then keeps its text.
int layer_into(CWnd* w, const char* key)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    char layer[kPickedLayerSize];
    if (pick_layer(layer)) d->SetTile(key, layer);
    return 0;
}

// The tile holds a shortened path for display, so it must not be read back as a file name; the
// full path is in edit_def->templateFile.
void show_template(EZDialog* d, const char* path)
{
    char shown[kTemplateShownSize];
    shorten_path(path, shown, kTemplateShownSize);
    d->SetTile("tplfil", shown);
}

// Where the template chooser opens: the definition's template, else the temporary folder.
const char* template_start()
{
    const char* t = edit_def ? edit_def->templateFile : "";
    return t[0] && strcasecmp(t, "NONE") != 0 ? t : tmpdir;
}

// The row of a linetype name that the table holds; -1 for a name it does not hold.
int known_linetype_row(const char* name)
{
    const int row = linetype_index(name);
    return row != 0 || strcasecmp(name, LinetypeTable[0].name) == 0 ? row : -1;
}

}  // namespace

// out must hold kPickedLayerSize characters. It is emptied first, so each return of 0 leaves an
// empty string and not an old name.
int pick_layer(char* out)
{
    out[0] = '\0';
    // Each value follows its type code and the final 0 ends the list; the first string names the
    // function that acedInvoke calls.
    resbuf* args = acutBuildList(RTSTR, "vx:moltutil", RTSTR, usrdir, RTSHORT, kPickLayerOption, 0);
    if (!args) return 0;
    resbuf* result = nullptr;
    acedInvoke(args, &result);
    acutRelRb(args);
    const resbuf* v = first_value(result);
    int picked = 0;
    if (v && v->restype == RTSTR && v->resval.rstring) {
        // An overlong name is refused and not cut, since a shortened name could denote a different
        // layer. A name of exactly kPickedLayerSize characters is refused too, as the terminator
        // needs the last place.
        if (std::strlen(v->resval.rstring) < static_cast<size_t>(kPickedLayerSize)) {
            bounded_copy(out, kPickedLayerSize, v->resval.rstring);
            picked = 1;
        } else {
            acutPrintf("\nThe layer name chosen is longer than %d characters; the layer is not changed.\n",
                       kPickedLayerSize - 1);
        }
    }
    // v points into this list, so it can be released only after the name has been copied out.
    acutRelRb(result);
    return picked;
}

// Returns nothing, so a caller cannot tell a choice from a cancel. The symbol changes only if a
// definition is being edited and the answer is a string that fits.
void pick_symbol()
{
    resbuf* args = acutBuildList(RTSTR, "vx:moltutil", RTSTR, usrdir, RTSHORT, kPickSymbolOption, RTSTR, lspdir, 0);
    if (!args) return;
    resbuf* result = nullptr;
    acedInvoke(args, &result);
    const resbuf* v = first_value(result);
    if (edit_def && v && v->restype == RTSTR && v->resval.rstring) {
        if (std::strlen(v->resval.rstring) < static_cast<size_t>(kPickedSymbolSize))
            bounded_copy(edit_def->symbol, v->resval.rstring);
        else
            acutPrintf("\nThe symbol name chosen is longer than %d characters; the symbol is not changed.\n",
                       kPickedSymbolSize - 1);
    }
    acutRelRb(result);
    acutRelRb(args);
}

// Gives null while the dialog has no window, when the tile has no control id, and when the control
// is of another class, which the dynamic_cast detects. Callers have to test the result.
DwgPreviewButton* symbol_preview_of(EZDialog* d)
{
    if (!d || !d->DialogWindow()) return nullptr;
    const unsigned id = d->GetTileData("img_Symbol");
    if (!id) return nullptr;
    return dynamic_cast<DwgPreviewButton*>(d->DialogWindow()->GetDlgItem(static_cast<int>(id)));
}

void refresh_previews(EZDialog* d)
{
    if (!d) return;
    DwgPreviewButton* preview = symbol_preview_of(d);
    // Without the preview button the function stops here, and the linetype bitmap is not updated
    // either.
    if (!preview) {
        acutPrintf("\nWarning: unable to preview linetype");
        return;
    }
    const char* symbol = edit_def ? edit_def->symbol : "";
    // Only a scratch buffer: the lookup is made for its message, and the path found is not passed
    // on.
    char path[kPathSize] = "";
    if (symbol[0]) find_symbol_dwg(path, symbol, 0);  // says when the drawing is missing
    char caption[kPathSize] = "";
    get_file_name(symbol, caption, sizeof caption);
    preview->SetDrawing(symbol, caption);  // the button finds the drawing again when it paints
    const char* linetype = edit_def ? edit_def->linetype : "";
    // The bitmap number is the base plus the table row, so row 7 shows 707. linetype_index also
    // gives 0 for a name it does not find, so such a name shows the picture of row 0.
    d->SetTileBitmap("img_LineType", kLinetypeBitmapBase + linetype_index(linetype), kLinetypeBitmapHeight, nullptr);
}

void show_color_swatch(EZDialog* d)
{
    if (!d) return;
    // Without a definition the swatch uses colour 256, which is ByLayer in the AutoCAD colour
    // index.
    const int colour = edit_def ? edit_def->color : 256;
    d->SetImageBrush("image", new CBrush(AciToColorRef(colour)));
    d->FillImageRect("image", 0, 0, kSwatchSize, kSwatchSize);
    d->LayoutTiles();
}

// A tile action has a fixed signature with no room for a target key, so each layer tile has its
// own wrapper, and a new layer tile needs another one.
int set_eb_layer_cb(CWnd* w, char*, int) { return layer_into(w, "eb_Layer"); }
int set_pt_layer_cb(CWnd* w, char*, int) { return layer_into(w, "pt_layer"); }
int set_dual_layer_cb(CWnd* w, char*, int) { return layer_into(w, "eb_Additional3DLayer"); }
int set_edbox1_layer_cb(CWnd* w, char*, int) { return layer_into(w, "edbox1"); }
int set_layer0_cb(CWnd* w, char*, int) { return layer_into(w, "layer0"); }
int set_layer1_cb(CWnd* w, char*, int) { return layer_into(w, "layer1"); }
int set_layer2_cb(CWnd* w, char*, int) { return layer_into(w, "layer2"); }
int set_layer3_cb(CWnd* w, char*, int) { return layer_into(w, "layer3"); }

// Refreshes the dialog held in edit_dialog and not the one passed in. The refresh also runs after
// a cancelled choice, where it redraws the same symbol.
int symbol_button_cb(CWnd*, char*, int)
{
    pick_symbol();
    refresh_previews(edit_dialog);
    return 0;
}

// choose_linetype comes first so that both the pictures and the enabling of the size tiles work on
// the newly chosen linetype.
int linetype_button_cb(CWnd*, char*, int)
{
    choose_linetype();
    refresh_previews(edit_dialog);
    linetype_sizes_enable(edit_dialog);
    return 0;
}

// Acts only on Enter or on leaving the tile, so a half-typed name is not looked up and rejected.
// An unchanged text returns early, without a message or a redraw.
int linetype_text_cb(CWnd* w, char*, int reason)
{
    EZDialog* d = DialogOf(w);
    if (!d || !edit_def || (reason != REASON_ENTER && reason != REASON_FOCUS_LOST)) return 0;
    char typed[kTypedLinetypeRead] = "";
    d->GetTile("txt_LineType", typed, sizeof typed);
    if (std::strcmp(typed, edit_def->linetype) == 0) return 0;
    // The tile is read into a buffer larger than the field so that this test sees the excess; read
    // straight into the field, a long text would arrive already cut and might match another name.
    if (std::strlen(typed) >= sizeof edit_def->linetype) {
        acutPrintf("\nThe linetype typed is longer than %d characters; the linetype stays %s.\n",
                   static_cast<int>(sizeof edit_def->linetype) - 1, edit_def->linetype);
        d->SetTile("txt_LineType", edit_def->linetype);
        return 0;
    }
    // known_linetype_row is needed because index 0 means either the first row or not found. After
    // a refusal the tile is set back, so that tile and record agree.
    if (known_linetype_row(typed) < 0) {
        acutPrintf("\nLinetype '%s' is not in the linetype table; the linetype stays %s.\n", typed,
                   edit_def->linetype);
        d->SetTile("txt_LineType", edit_def->linetype);
        return 0;
    }
    bounded_copy(edit_def->linetype, typed);
    refresh_previews(d);
    linetype_sizes_enable(d);
    return 0;
}

// The present colour is passed as the starting choice. A cancel or an answer of another type
// leaves colour and swatch alone.
int color_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!edit_def) return 0;
    resbuf* args = acutBuildList(RTSTR, "acad_colordlg", RTSHORT, edit_def->color, 0);
    if (!args) return 0;
    resbuf* result = nullptr;
    const int status = acedInvoke(args, &result);
    acutRelRb(args);
    const resbuf* v = first_value(result);
    if (status == RTNORM && v && (v->restype == RTSHORT || v->restype == RTLONG)) {
        // The number can come back as a short or a long, and each type is held in its own member
        // of the value. It is copied before the list is released, because v points into that list.
        edit_def->color = static_cast<int16_t>(v->restype == RTSHORT ? v->resval.rint : v->resval.rlong);
        acutRelRb(result);
        show_color_swatch(d);
        return 0;
    }
    acutRelRb(result);
    return 0;
}

namespace {

// A template file chosen from the template folder into path (kPathSize); false when cancelled.
// *isNew: the chooser's answer names a file that does not exist yet.
bool choose_template_file(const char* title, int flags, char* path, int* isNew = nullptr)
{
    // The buffer belongs to the caller and the resbuf is on the stack, so neither is released
    // here. Clearing the resbuf first means isNew stays 0 unless the chooser sets the type itself.
    resbuf result;
    std::memset(&result, 0, sizeof result);
    result.resval.rstring = path;
    const bool chosen = my_getfiled(title, template_start(), "tpl", flags, &result) == RTNORM;
    if (isNew) *isNew = result.restype == 1000 ? 1 : 0;
    return chosen;
}

}  // namespace

// Cancelling here is a choice of its own: it removes the template. The tile then says NONE while
// the record holds an empty string, and template_start treats both as no template.
int select_template_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d || !edit_def) return 0;
    char path[kPathSize] = "";
    if (choose_template_file("Select Template Definition (Cancel for NONE)", 0, path)) {
        bounded_copy(edit_def->templateFile, path);
        show_template(d, edit_def->templateFile);
    } else {
        d->SetTile("tplfil", "NONE");
        edit_def->templateFile[0] = '\0';
    }
    return 0;
}

int edit_template_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d || !edit_def) return 0;
    char path[kPathSize] = "";
    int isNew = 0;
    // Unlike in select_template_cb, a cancel here keeps the template the definition already has.
    if (!choose_template_file("Select Template Definition To Edit", 33, path, &isNew)) return 0;
    // Stored before the call below, which takes the path from edit_def. The definition therefore
    // keeps this template whatever the called function returns.
    bounded_copy(edit_def->templateFile, path);
    show_template(d, edit_def->templateFile);
    char metricText[32] = "";
    get_lisp_str(metricText, sizeof metricText, "is_metric");
    // An empty text converts to 0, so metric is then passed as off.
    const int metric = std::atoi(metricText);
    resbuf* args = acutBuildList(RTSTR, "vx:tplmake", RTSTR, usrdir, RTSHORT, 1, RTSTR, lspdir, RTSTR, tmpdir, RTSTR,
                                 tmpdir, RTSTR, edit_def->templateFile, RTSHORT, isNew, RTSHORT, metric, RTSHORT, 1, 0);
    if (!args) return 0;
    resbuf* answer = nullptr;
    acedInvoke(args, &answer);
    // The answer is not looked at, but the list still has to be released.
    acutRelRb(answer);
    acutRelRb(args);
    return 0;
}
