// The multi-point symbol command: its arguments, the "mult_symbol" dialog and the placement passes.
//
// State: default_rotation (module-wide, 0 at load); `session` points to the running command's
// dialog state while its dialog is open (the DCL actions reach it there).
#include "drawing/mult_symbol.h"

#include "coordfiles/crd_file.h"
#include "coordfiles/crd_point.h"
#include "drawing/figure_layers.h"
#include "drawing/point_draw.h"
#include "drawing/point_draw_mgr.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "host/pending.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"
#include "util/unit_text.h"

#include "cadhost/console.h"
#include "cadhost/dcl.h"
#include "cadhost/input.h"
#include "cadhost/lisp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Marks a placement coordinate that the definition does not give. It is compared exactly, so it
// must be stored and copied unchanged.
constexpr double kUnset = kUnsetPlacement;
constexpr int kSymbolLayerSize = 123;  // the layer read back from "symLayer": 122 characters
// The status values that the dialog's own handlers end it with; only the accepted one lets the
// placement loop run.
constexpr int kStatusAccepted = 1;
constexpr int kStatusCancelled = 4;
constexpr int kPreviewCode = 33;
constexpr int kTileTextSize = 256;
constexpr const char* kNoSymbolsWarning = "Warning: no multi-point symbols found in\nField to Tarnex code definitions.";
constexpr const char* kPointPrompt = "\nPick point or point name (Enter to End): ";

double default_rotation = 0.0;

// What the dialog hands back to the command. The selected pointer refers to a definition in the
// code table, so it is valid only until that table is freed. The layer name starts as "PNTS" and
// may be replaced by argument 7 and then by the dialog's tile.
struct Session {
    ads_hdlg dialog = nullptr;
    FieldCodeDef* selected = nullptr;
    char symbolLayer[kSymbolLayerSize] = "PNTS";
};
// Non-null only while run_dialog has the dialog up. The handlers that use the session test it
// first, since DCL passes them no pointer to the command's locals.
Session* session = nullptr;

// A point counts as given only when both coordinates are.
bool is_set(double x, double y) { return x != kUnset && y != kUnset; }
double size_or_one(double size) { return size > 0 ? size : 1.0; }

// p - Rot(r) (x sx, y sy), the insertion point that puts the symbol's point (x, y) on p.
void insertion_for(const double p[3], double x, double y, SymbolPlacement* s)
{
    // Scaling comes before turning, so the scales and the rotation in s must be final before this
    // is called. For p = (100, 50), a symbol point (2, 0), scale 3 and a quarter turn, u is 6 and
    // v is 0, which puts the insertion at (100, 44); the symbol's point then lies 6 above it, on
    // p.
    const double u = x * s->xscale, v = y * s->yscale;
    const double c = std::cos(s->rotation), n = std::sin(s->rotation);
    s->at[0] = p[0] - (c * u - n * v);
    s->at[1] = p[1] - (n * u + c * v);
    s->at[2] = p[2];
}

// Only x and y are read, so three-element points can be passed and their elevations do not count.
double plan_distance(const double a[2], const double b[2]) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

// Decides whether a definition appears in the list. Codes starting with '@', sequences and
// definitions with a non-zero entityType are left out.
bool offered(const FieldCodeDef* d)
{
    if (d->code[0] == '@' || d->isSequence == 1 || d->entityType != 0) return false;
    // A first point of (0, 0) alone does not qualify a definition, as it cannot be told from one
    // left at zero; a second point in either coordinate then has to be present.
    const bool firstSet = d->placeX1 != 0.0 || d->placeY1 != 0.0;
    return firstSet || d->placeX2 != kUnset || d->placeY2 != kUnset;
}

// The n-th marked definition in table order, counting from 0.
FieldCodeDef* marked_at(int n)
{
    // multiMark is tested first, so n drops only at marked definitions. This walk has to skip the
    // same entries as fill_symbol_list, or a row number would name another symbol.
    for (FieldCodeDef* d = rooter; d; d = d->next)
        if (d->multiMark && n-- == 0) return d;
    return nullptr;
}

// The list tile's selection; -1 when there is none.
int list_selection(ads_hdlg h)
{
    char value[kTileTextSize] = "";
    if (ads_get_tile(h, "lister", value, sizeof value) != RTNORM || !value[0]) return -1;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    // When strtol consumes nothing, end still equals value, which keeps text that is no number
    // from passing as row 0.
    return end != value && n >= 0 ? static_cast<int>(n) : -1;
}

// Marking has to come before the list is filled, since the list shows only marked definitions.
void mark_with_warning()
{
    if (mark_multi_point_symbols() == 0) message_box(kNoSymbolsWarning);
}

void fill_symbol_list(ads_hdlg h)
{
    // LIST_NEW discards the rows already there, so the list can be filled again after another
    // definition file is read.
    ads_start_list(h, "lister", LIST_NEW, 0);
    for (FieldCodeDef* d = rooter; d; d = d->next) {
        if (!d->multiMark) continue;
        char line[3 * kCodeTextSize];
        // The precision cuts and the width pads, so a code takes exactly 9 columns and a name 17,
        // and the symbol names line up in a fixed-width font.
        std::snprintf(line, sizeof line, "%-9.9s %-17.17s %s", d->code, d->fullName, d->symbol);
        ads_add_list(line);
    }
    ads_end_list();
}

// Declared ahead because a double click in the list handler below runs the OK handler.
void symbol_ok_cb(ads_callback_packet* packet);

// Redraws the preview for the current row. It also serves clear_image, which passes a null packet,
// so the packet is tested before its reason is read.
void symbol_list_cb(ads_callback_packet* packet)
{
    if (!session) return;
    ads_hdlg h = session->dialog;
    short width = 0, height = 0;
    // The image is blanked first, so no earlier symbol stays visible when there is no selection or
    // the new preview draws nothing.
    ads_dimensions_tile(h, "img_Symbol", &width, &height);
    ads_start_image(h, "img_Symbol");
    ads_fill_image(0, 0, width, height, 0);
    ads_end_image();
    const int n = list_selection(h);
    if (FieldCodeDef* d = n >= 0 ? marked_at(n) : nullptr) {
        // The preview is drawn by another function reached through acedInvoke; the argument list
        // and whatever result comes back are both released here.
        resbuf* args = acutBuildList(RTSTR, "vx:moltutil", RTSTR, usrdir, RTSHORT, kPreviewCode, RTSTR, lspdir, RTSTR,
                                     d->symbol, RTSHORT, 1, 0);
        resbuf* result = nullptr;
        acedInvoke(args, &result);
        acutRelRb(args);
        acutRelRb(result);
    }
    if (packet && packet->reason == CBR_DOUBLE_CLICK) symbol_ok_cb(packet);
}

void symbol_ok_cb(ads_callback_packet*)
{
    if (!session) return;
    ads_hdlg h = session->dialog;
    const int n = list_selection(h);
    // Both refusals return without ending the dialog, so the user can choose again.
    if (n < 0) {
        message_box("No symbol selected");
        return;
    }
    FieldCodeDef* d = marked_at(n);
    if (!d) {
        message_box("Unable to match selected symbol");
        return;
    }
    // The tiles have to be read before ads_done_dialog, because their values cannot be fetched
    // once the dialog has ended.
    char size[kTileTextSize] = "";
    ads_get_tile(h, "symHeight", size, sizeof size);
    // atof gives 0 for text that is no number, and size_or_one turns that, like a negative size,
    // into 1.
    default_symbol_size = size_or_one(std::atof(size));
    ads_get_tile(h, "symLayer", session->symbolLayer, sizeof session->symbolLayer);
    session->selected = d;
    ads_done_dialog(h, kStatusAccepted);
}

void symbol_cancel_cb(ads_callback_packet*)
{
    if (session) ads_done_dialog(session->dialog, kStatusCancelled);
}

void help_cb(ads_callback_packet*) { open_help(); }

// Asks for a definition file; RTNORM when one was chosen and became DefName. A path too long for
// DefName is refused with a message (RTERROR).
int choose_definition_file(int flags)
{
    resbuf* chosen = acutNewRb(RTSTR);
    if (!chosen) return RTERROR;
    char folder[kFolderSize] = "";
    get_lisp_str(folder, sizeof folder, "setdir$");
    int rc = my_getfiled("Specify Field Code Definition File", folder, "fld", flags, chosen);
    const char* path = chosen->resval.rstring ? chosen->resval.rstring : "";
    // The test is >= because the terminating null needs a place in DefName as well.
    if (rc == RTNORM && std::strlen(path) >= sizeof DefName) {
        acutPrintf("\nThe definition file name is too long: %s", path);
        rc = RTERROR;
    }
    if (rc == RTNORM) bounded_copy(DefName, path);
    // path points into this buffer, so the release has to wait until the name has been copied or
    // reported.
    acutRelRb(chosen);
    return rc;
}

// Blanks the preview through the list handler, which then draws it again if a row is still
// selected.
void clear_image() { symbol_list_cb(nullptr); }

void symbol_set_file_cb(ads_callback_packet*)
{
    if (!session) return;
    if (choose_definition_file(0) != RTNORM) return;
    // Must be dropped before free_code_table, since it points into the table about to go.
    session->selected = nullptr;
    free_code_table();
    read_definitions(1);
    // The order matters from here: the new definitions are marked, then listed, and then the
    // preview is brought into line with the new list.
    mark_with_warning();
    ads_set_tile(session->dialog, "filenm", DefName);
    fill_symbol_list(session->dialog);
    clear_image();
}

// ---- Arguments ----------------------------------------------------------------------------------

struct Arguments {
    // The have flags tell a missing or refused number from a real 0, so a rotation of 0 can be
    // passed to reset the default.
    double symbolSize = 0;
    bool haveSize = false;
    double rotation = 0;
    bool haveRotation = false;
};

void report_wrong_type(int n, const char* what)
{
    acutPrintf("\nERROR in insert_mult_symbol: arg#%d wasn't %s.", n, what);
}

bool is_number(const resbuf* rb) { return rb->restype == RTSHORT || rb->restype == RTLONG || rb->restype == RTREAL; }

// Call it only after is_number, as any other type would be read as a real.
double number_of(const resbuf* rb)
{
    if (rb->restype == RTSHORT) return rb->resval.rint;
    if (rb->restype == RTLONG) return static_cast<double>(rb->resval.rlong);
    return rb->resval.rreal;
}

// A text argument into out; false when it is no text or too long for out (reported).
bool take_text(const resbuf* rb, int n, char* out, size_t size)
{
    if (rb->restype != RTSTR || !rb->resval.rstring) {
        report_wrong_type(n, "string");
        return false;
    }
    // Text that does not fit is refused as a whole, not cut, and out keeps what it held before.
    if (std::strlen(rb->resval.rstring) >= size) {
        acutPrintf("\nERROR in insert_mult_symbol: arg#%d is too long: %s", n, rb->resval.rstring);
        return false;
    }
    bounded_copy(out, size, rb->resval.rstring);
    return true;
}

// Leaves *out alone when the item is no number.
bool take_number(const resbuf* rb, int n, double* out)
{
    if (!is_number(rb)) {
        report_wrong_type(n, "a number");
        return false;
    }
    *out = number_of(rb);
    return true;
}

// Arguments 3 to 8 of "vx:tarnex" (args = argument 3 on).
void read_arguments(const resbuf* args, Arguments* a, char* layer, size_t layerSize)
{
    const resbuf* rb = args;
    // Arguments go by position: a refused one is reported but still uses up its number, so those
    // after it keep their meaning. A list of three items fills arguments 3 to 5 and leaves the
    // rest absent, and items after argument 8 are ignored.
    for (int n = 3; rb && n <= 8; ++n, rb = rb->rbnext) {
        switch (n) {
        // The two folders and the coordinate file name go straight into the module-wide settings,
        // not into Arguments.
        case 3: take_text(rb, n, lspdir, sizeof lspdir); break;
        case 4: take_text(rb, n, tmpdir, sizeof tmpdir); break;
        case 5: a->haveSize = take_number(rb, n, &a->symbolSize); break;
        case 6: take_text(rb, n, CRDName, sizeof CRDName); break;
        case 7: take_text(rb, n, layer, layerSize); break;
        case 8: a->haveRotation = take_number(rb, n, &a->rotation); break;
        default: break;
        }
    }
}

// ---- Placement passes ---------------------------------------------------------------------------

void prompt_for(const char* description, const char* fallback)
{
    acutPrintf("\nSpecify %s point.", description && description[0] ? description : fallback);
}

// One symbol placed by up to three picks and drawn; false when the first pick was not given.
bool place_one_symbol(const FieldCodeDef* d, const char* layer, CrdFile* crd, PointDrawMgr* mgr)
{
    add_layer(layer, 7, 1, nullptr);
    double p1[3], p2[3], p3[3];
    prompt_for(d->pointDesc1, "First");
    // Without a first pick nothing has been drawn, and the false result ends the command's repeat
    // loop.
    if (!get_point_or_name(p1, crd)) return false;
    PointDraw record;
    // The one-pick placement is recorded at once, so ending at the second or third prompt still
    // draws a symbol. Each further pick replaces the placement with a better determined one, and
    // the third is asked for only after a second was given.
    SymbolPlacement s = place_by_one_point(d, p1, default_symbol_size, default_rotation);
    record.SetSymbol(d->symbol, s.at, s.xscale, s.yscale, s.rotation, layer);
    if (is_set(d->placeX2, d->placeY2)) {
        prompt_for(d->pointDesc2, "Second");
        if (get_point_or_name(p2, crd)) {
            s = place_by_two_points(d, p1, p2, default_symbol_size, default_rotation);
            record.SetSymbol(d->symbol, s.at, s.xscale, s.yscale, s.rotation, layer);
            if (is_set(d->placeX3, d->placeY3)) {
                prompt_for(d->pointDesc3, "Third");
                if (get_point_or_name(p3, crd)) {
                    s = place_by_three_points(d, p1, p2, p3, default_symbol_size);
                    // The direction is passed as a point one unit away from the insertion along
                    // the rotation: for rotation 0 that is 1 to the east of it.
                    const double toward[3] = {s.at[0] + std::cos(s.rotation), s.at[1] + std::sin(s.rotation), s.at[2]};
                    record.SetSymbolToward(d->symbol, s.at, s.xscale, s.yscale, toward, layer);
                }
            }
        }
    }
    record.SetColours(-1, -1, -1, -1, 7);
    mgr->Draw(&record);
    return true;
}

// "Yes" or Enter: true; "No", Esc or an error: false.
bool insert_another(const FieldCodeDef* d)
{
    acutPrintf("\nInsert another %s symbol [<Yes>/No]", d->code);
    // Flag 0 leaves an empty answer allowed, which is what makes Enter come back as RTNONE and
    // count as yes.
    acedInitGet(0, "Yes No");
    char keyword[kTileTextSize] = "";
    const int rc = acedGetKword("? ", keyword);
    if (rc == RTNONE) return true;
    return rc == RTNORM && !std::strcmp(keyword, "Yes");
}

// The dialog; its status (DLGCANCEL when it could not be made, with the message printed).
int run_dialog(Session* s, const std::string& dclPath, int* dclId)
{
    *dclId = -1;
    // When the file loads but the dialog cannot be made, dclId is already set, so the caller still
    // unloads the file; -1 means there is nothing to unload.
    if (ads_load_dialog(dclPath.c_str(), dclId) != RTNORM ||
        ads_new_dialog("mult_symbol", *dclId, NULLCB, &s->dialog) != RTNORM) {
        acutPrintf("\nLoad Dialog Error in %s", dclPath.c_str());
        return DLGCANCEL;
    }
    // Has to be set before clear_image below, which does nothing without a session.
    session = s;
    ads_set_tile(s->dialog, "filenm", DefName);
    ads_set_tile(s->dialog, "symLayer", s->symbolLayer);
    char size[64];
    std::snprintf(size, sizeof size, "%.3f", default_symbol_size);
    ads_set_tile(s->dialog, "symHeight", size);
    fill_symbol_list(s->dialog);
    clear_image();
    // The handlers are attached before ads_start_dialog, which does not return until one of them
    // ends the dialog.
    ads_action_tile(s->dialog, "lister", symbol_list_cb);
    ads_action_tile(s->dialog, "ok", symbol_ok_cb);
    ads_action_tile(s->dialog, "cancel", symbol_cancel_cb);
    ads_action_tile(s->dialog, "set_file", symbol_set_file_cb);
    ads_action_tile(s->dialog, "help", help_cb);
    int status = DLGCANCEL;
    ads_start_dialog(s->dialog, &status);
    // The handle and the session end with the dialog; what the user chose stays in s for the
    // caller.
    session = nullptr;
    s->dialog = nullptr;
    return status;
}

// Settings and the definition file; false when the settings file was refused or no definition
// file was chosen.
bool read_code_table()
{
    free_code_table();
    // A definition file is asked for only when the settings could not be read for a reason other
    // than refusal. With settings read but no DefName the result is still true, and the user can
    // choose a file in the dialog.
    if (!read_settings_ini() && (settings_file_refused || choose_definition_file(33) != RTNORM)) return false;
    if (DefName[0]) read_definitions(1);
    return true;
}

}  // namespace

SymbolPlacement place_by_one_point(const FieldCodeDef* d, const double p1[3], double size, double rotation)
{
    SymbolPlacement s;
    s.rotation = rotation;
    s.xscale = s.yscale = size_or_one(size);
    // Comes last, because the insertion point depends on the scale and rotation set above.
    insertion_for(p1, d->placeX1, d->placeY1, &s);
    return s;
}

SymbolPlacement place_by_two_points(const FieldCodeDef* d, const double p1[3], const double p2[3], double size,
                                    double /*rotation*/)
{
    const double P1[2] = {d->placeX1, d->placeY1}, P2[2] = {d->placeX2, d->placeY2};
    SymbolPlacement s;
    // The turn is the direction of the picks less the direction of the definition's points, so the
    // passed rotation is not used. With points (1, 0) and (3, 0) and picks (10, 10) and (10, 16),
    // the turn is 90 degrees, the scale 6 / 2 = 3 and the insertion (10, 7), which brings the
    // second point to (10, 16).
    s.rotation = direction_angle(p1, p2) - direction_angle(P1, P2);
    const double D = plan_distance(P1, P2), dist = plan_distance(p1, p2);
    // Two definition points at the same place give no length to divide by, so the symbol size is
    // used.
    s.xscale = s.yscale = D > 0 ? dist / D : size_or_one(size);
    insertion_for(p1, d->placeX1, d->placeY1, &s);
    if (s.xscale <= 0) s.xscale = 1.0;
    if (s.yscale <= 0) s.yscale = s.xscale;
    return s;
}

SymbolPlacement place_by_three_points(const FieldCodeDef* d, const double p1[3], const double p2[3],
                                      const double p3[3], double size)
{
    const double P[3][2] = {{d->placeX1, d->placeY1}, {d->placeX2, d->placeY2}, {d->placeX3, d->placeY3}};
    const double* picked[3] = {p1, p2, p3};
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    SymbolPlacement s;
    // The starting scales remain for an axis that no pair of points can determine.
    s.xscale = s.yscale = size_or_one(size);
    double bestX = 0, bestY = 0;
    for (const auto& pair : pairs) {
        const double* a = P[pair[0]];
        const double* b = P[pair[1]];
        const double angle = direction_angle(a, b);
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const double dist = plan_distance(picked[pair[0]], picked[pair[1]]);
        // The picked distance is laid along the direction of the definition's pair, so cx / dx and
        // cy / dy compare the two distances whichever way the picks are turned.
        const double cx = dist * std::cos(angle), cy = dist * std::sin(angle);
        const double rx = dy != 0 ? dx / dy : kUnset;
        const double ry = dx != 0 ? dy / dx : kUnset;
        // The pair with the greatest dx / dy sets the x scale and the one with the greatest dy /
        // dx the y scale. With points (0, 0), (4, 1) and (1, 3), the first pair has ratios 4 and
        // 0.25, the second 0.33 and 3, and the third negative ones. So x comes from the first pair
        // and y from the second. The zero tests avoid a division by zero and keep coinciding picks
        // from setting a scale of 0.
        if (dx != 0 && cx != 0 && rx > bestX) s.xscale = std::fabs(cx / dx), bestX = rx;
        if (dy != 0 && cy != 0 && ry > bestY) s.yscale = std::fabs(cy / dy), bestY = ry;
    }
    // Unequal scales change the direction from the first point to the second, so the turn is
    // measured from the scaled position. Points (0, 0) and (4, 1) at scales 2 and 3 give T = (8,
    // 3), about 20.6 degrees instead of 14.
    const double T[2] = {P[0][0] + (P[1][0] - P[0][0]) * s.xscale, P[0][1] + (P[1][1] - P[0][1]) * s.yscale};
    s.rotation = direction_angle(p1, p2) - direction_angle(P[0], T);
    insertion_for(p1, d->placeX1, d->placeY1, &s);
    if (s.xscale <= 0) s.xscale = 1.0;
    if (s.yscale <= 0) s.yscale = s.xscale;
    return s;
}

int mark_multi_point_symbols()
{
    int count = 0;
    for (FieldCodeDef* d = rooter; d; d = d->next) {
        // Every definition is set either way, so marks from an earlier pass do not linger.
        d->multiMark = offered(d) ? 1 : 0;
        count += d->multiMark;
    }
    return count;
}

int get_point_or_name(double out[3], CrdFile* crd)
{
    // RSG_OTHER lets acedGetPoint accept arbitrary text; it then answers RTKWORD, and acedGetInput
    // fetches what was typed.
    acedInitGet(RSG_OTHER, nullptr);
    ads_point pt = {0, 0, 0};
    const int rc = acedGetPoint(nullptr, kPointPrompt, pt);
    if (rc == RTNORM) {
        out[0] = pt[0], out[1] = pt[1], out[2] = pt[2];
        return 1;
    }
    // Enter, Esc and errors end here, and so does typed text when there is no coordinate file to
    // look it up in.
    if (rc != RTKWORD || !crd) return 0;
    char name[kTileTextSize] = "";
    if (acedGetInput(name) != RTNORM) return 0;
    CrdPoint found;
    if (!crd->ReadPoint(name, &found, 0)) return 0;
    out[0] = found.x, out[1] = found.y, out[2] = 0.0;
    return 1;
}

void insert_mult_symbol(resbuf* args)
{
    Session s;
    // Cleared before the arguments are read, so a call without argument 6 does not pick up the
    // name left by an earlier one.
    CRDName[0] = '\0';
    Arguments a;
    read_arguments(args, &a, s.symbolLayer, sizeof s.symbolLayer);
    // These outlive the call: a later call without a size or rotation uses the ones given here.
    if (a.haveSize) default_symbol_size = a.symbolSize;
    if (a.haveRotation) default_rotation = a.rotation;

    CrdFile crd;
    if (!crd.Open(CRDName, 0, -1)) {
        acutPrintf("\nError: unable to open coordinate file.");
        return;
    }
    if (!read_code_table()) {
        free_code_table();
        return;
    }
    mark_with_warning();
    int dclId = -1;
    const int status = run_dialog(&s, std::string(lspdir) + "field.dcl", &dclId);
    PointDrawMgr mgr(0, false);
    // The dialog is shown once; repeats use the same definition, layer and size. The loop reads
    // the selected definition, so the code table must stay until it has ended.
    while (status == kStatusAccepted && s.selected) {
        if (!place_one_symbol(s.selected, s.symbolLayer, &crd, &mgr)) break;
        if (!insert_another(s.selected)) break;
    }
    if (dclId >= 0) ads_unload_dialog(dclId);
    // Reached after a cancelled dialog as well, so a definition file chosen there is in DefName
    // when the settings are written.
    write_settings_ini();
    free_code_table();
    crd.Close();
}
