// The points phase of the drawing command (see drawing/points_phase.h).
//
// State: none of its own beyond one run of points_phase; the per-run values live in PhaseRun.
#include "drawing/points_phase.h"

#include "drawing/code_parsing.h"
#include "drawing/draw_command.h"
#include "drawing/layers_styles.h"
#include "drawing/point_draw.h"
#include "drawing/point_draw_mgr.h"
#include "drawing/point_groups.h"
#include "drawing/point_xdata.h"
#include "drawing/point_preparation.h"
#include "drawing/points_phase_geometry.h"
#include "drawing/run_report.h"
#include "drawing/run_state.h"
#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"
#include "util/progress.h"
#include "util/random15.h"
#include "util/unit_text.h"

#include "cadhost/console.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kProgressStep = 10;
constexpr int kLabelAttributeFormatText = 1;
// Limit handed to bounded_append for a point's note, so it must not exceed the size of that
// buffer.
constexpr int kPointDescCapacity = kFieldTextSize;

// What one run of the phase keeps across its points.
struct PhaseRun {
    RunState& run;
    // Moves on for each point process_point carries to its end, including one drawn_as_point turns
    // down; a point without a definition or with draw_flag 0 leaves it unchanged.
    FieldPoint* previous = nullptr;     // previous drawn point
    FieldPoint* figureFirst = nullptr;  // first point of the current figure
    // Owned by the run: end_notes frees the list, and so does the cancel path of points_phase.
    PointNote* notes = nullptr;
    PointNoteIndex noteIndex{};  // of notes
    char notesPath[kPathSize] = "";
    // CLAYER as it stood before the first point. Layer names are worked out from this copy because
    // make_layer_current changes the current layer during the run.
    char currentLayer[kLayerNameSize] = "";
    int realZ = 0;
    int linearUnits = 2;  // LUNITS, which nothing in the phase sets
};

bool has_special(const FieldPoint* pt, const char* code, int prefixOk = 0)
{
    return find_special(pt->desc, code, nullptr, nullptr, prefixOk) != 0;
}

double special_number(const FieldPoint* pt, const char* code)
{
    double v = 0.0;
    find_special(pt->desc, code, &v, nullptr, 0);
    return v;
}

double plan_distance_between(const FieldPoint* a, const FieldPoint* b)
{
    return std::hypot(b->x - a->x, b->y - a->y);
}

double upright_direction(const double p1[2], const double p2[2])
{
    return upright_text_angle(direction_angle(p1, p2));
}

// Adds text to the point's note after a single space, cutting at the capacity. The note belongs to
// the field point, so text given to a second or third placement point is kept there outside the
// current PointWork.
void append_point_desc(FieldPoint* pt, const char* text)
{
    if (!pt || !text || !text[0]) return;
    if (pt->note[0]) bounded_append(pt->note, kPointDescCapacity, " ");
    bounded_append(pt->note, kPointDescCapacity, text);
}

// Leading and trailing white space removed in place.
void trim_blanks(char* text)
{
    rtrim(text);
    size_t lead = std::strspn(text, " \t\r\n");
    // The count takes in the terminator: "  AB" has lead 2 and moves three bytes. Text of blanks
    // alone ends up empty.
    if (lead) std::memmove(text, text + lead, std::strlen(text + lead) + 1);
}

// Corrects the definition itself, not a copy, so the user is alerted once and later points sharing
// the definition find it valid. A text size of 0 is invalid, a line width of 0 is not.
void repair_definition(FieldCodeDef* def)
{
    char message[kCodeTextSize + 64];
    if (def->textSize <= 0.0) {
        def->textSize = 1.0;
        std::snprintf(message, sizeof message, "Setting invalid text size for %s", def->code);
        show_alert(message);
    }
    if (def->lineWidth < 0.0) {
        def->lineWidth = 0.0;
        std::snprintf(message, sizeof message, "Setting invalid line width for %s", def->code);
        show_alert(message);
    }
}

void find_neighbours(PointWork& w, int i)
{
    FieldPoint** pts = sorted_points;
    if (i + 1 < num_pnts && !different_figure(pts[i], pts[i + 1])) {
        w.next = pts[i + 1];
        // Set only when next is set, so afterNext always lies in the same figure as the point and
        // its successor.
        if (i + 2 < num_pnts && !different_figure(pts[i + 1], pts[i + 2])) w.afterNext = pts[i + 2];
    }
}

void note_figure_start(PhaseRun& s, PointWork& w)
{
    FieldPoint* prev = s.previous;
    // A figure also starts after a point with figure_state -1, which closes the one before it even
    // when different_figure sees no change.
    w.startsFigure = !prev || prev->figure_state == -1 || different_figure(prev, w.pt);
    if (w.startsFigure) s.figureFirst = w.pt->figure_state != 0 ? w.pt : nullptr;
}

void set_position(PhaseRun& s, PointWork& w)
{
    // In mode 2 each point takes the setting of its own definition; in other modes the value from
    // set_up holds for the whole run.
    if (giRealZMode_Points == 2) s.realZ = w.def->realZ;
    w.x = w.pt->x, w.y = w.pt->y;
    w.z = s.realZ == 1 ? w.pt->z : 0.0;
}

// Needs both AZI and DIST. The field point itself is moved, so points handled later measure from
// the new place, and w.x and w.y must follow because rotation and symbol placement read them. The
// moved bit later makes prepare_point_entity call SetNoLink.
void move_by_azimuth(PointWork& w)
{
    FieldPoint* pt = w.pt;
    if (!w.starts.may_begin("AZI") || !w.starts.may_begin("DIST")) return;
    if (!has_special(pt, "AZI") || !has_special(pt, "DIST")) return;
    azimuth_distance_move(pt->x, pt->y, special_number(pt, "AZI"), special_number(pt, "DIST"), &pt->x, &pt->y);
    pt->flags |= kPointMovedBit;
    w.x = pt->x, w.y = pt->y;
}

bool placement_set(double x, double y) { return x != kUnsetPlacement && y != kUnsetPlacement; }

// ROT or 2ND: an azimuth, or a second point.
void rotate_by_code(PointWork& w, const char* code)
{
    char text[kFieldTextSize];
    special_code_text(w.pt->desc, code, 1, text, sizeof text);
    // A sign settles that the text is an azimuth, so "+45" is not looked up as a point name,
    // whereas "45" is first tried as a name and read as an angle only under ROT when no point is
    // found.
    if (text[0] == '+' || text[0] == '-') {
        w.r = azimuth_dms_to_angle(std::atof(text));
        return;
    }
    FieldPoint* named = text[0] ? FindLongestPointName(pt_root, text) : nullptr;
    if (named) {
        w.p2 = named;
    } else {
        if (std::strcmp(code, "ROT") == 0) w.r = azimuth_dms_to_angle(std::atof(text));
        // Reached when the text names no point. A 2ND code then takes the next point of the
        // figure, and its direction replaces the azimuth just read from ROT.
        if (w.starts.may_begin("2ND") && has_special(w.pt, "2ND", 1)) w.p2 = w.next;
    }
    if (!w.p2) return;
    const double a[2] = {w.x, w.y}, b[2] = {w.p2->x, w.p2->y};
    w.r = upright_direction(a, b);
    // The second point is used up by this symbol only if the definition has a second placement
    // point; otherwise it merely gives the direction and keeps its own symbol.
    if (placement_set(w.def->placeX2, w.def->placeY2)) w.p2->no_symbol = 1;
}

void rotate_to_line(PhaseRun& s, PointWork& w)
{
    FieldPoint* pt = w.pt;
    if (pt->figure_state == 0 || (pt->flags & kCircleMarkBit)) return;
    FieldPoint* prev = w.startsFigure ? nullptr : s.previous;
    FieldPoint* next = w.next;
    // The last point of a closed figure looks on to the first point, so it follows the closing
    // segment; in an open figure it has only the segment before it.
    if (pt->figure_state == -1) next = pt->figure_open == 0 ? s.figureFirst : nullptr;
    const double pp[2] = {prev ? prev->x : 0, prev ? prev->y : 0};
    const double np[2] = {next ? next->x : 0, next ? next->y : 0};
    const double here[2] = {w.x, w.y};
    w.r = line_direction(prev ? pp : nullptr, here, next ? np : nullptr, twang);
    if (is_flip == 1 && (prev || next)) w.r = upright_text_angle(w.r);
}

// The first case that applies wins: ROT, 2ND, random rotation, rotation to the line. With none of
// them the twist angle stays. Runs after move_by_azimuth, since the directions start from w.x and
// w.y.
void set_rotation(PhaseRun& s, PointWork& w)
{
    w.r = twang;
    w.fitted = 0;
    if (w.starts.may_begin("ROT") && has_special(w.pt, "ROT", 1)) {
        rotate_by_code(w, "ROT");
    } else if (w.starts.may_begin("2ND") && has_special(w.pt, "2ND", 1)) {
        rotate_by_code(w, "2ND");
    } else if (w.def->randomRotate == 1) {
        // Scales the random number to a full turn: a quarter of kRandom15Range gives pi/2.
        w.r = static_cast<double>(random15_next()) / kRandom15Range * 2.0 * kPi;
        w.fitted = 1;
    } else if (w.def->rotateToLine == 1) {
        rotate_to_line(s, w);
    }
}

void find_third_point(PointWork& w)
{
    if (!w.starts.may_begin("3RD") || !has_special(w.pt, "3RD", 1)) return;
    char text[kFieldTextSize];
    special_code_text(w.pt->desc, "3RD", 1, text, sizeof text);
    w.p3 = text[0] ? FindLongestPointName(pt_root, text) : nullptr;
    // With no point of that name the point two further on in the figure is taken, which is null
    // near the figure's end.
    if (!w.p3) w.p3 = w.afterNext;
    if (w.p3) w.p3->no_symbol = 1;
}

void apply_ne_and_nos(PointWork& w)
{
    w.noElevationCode = w.starts.may_begin("NE") && has_special(w.pt, "NE");
    // Clears the field point's elevation as well as the drawing one, so it has to follow
    // set_position, which would copy the old value back. The flag also keeps the elevation text
    // empty.
    if (w.noElevationCode) w.pt->z = w.z = 0.0;
    if ((w.starts.may_begin("NOS") && has_special(w.pt, "NOS")) || w.def->nonSurface != 0) w.pt->flags |= kNonSurfaceBit;
}

// A point turned down here still gets its lines in the notes list and still counts as the previous
// point of its figure.
bool drawn_as_point(const FieldPoint* pt)
{
    if (!(drawing_mode & (kDrawPointsBit | kDrawSymbolsBit))) return false;
    if (pt->flags & kJogInsertedBit) return false;
    return !(gbMultipleCodesAreLineworkOnly && pt->splitFrom);
}

// layer is one of the point's layer names (a terminated kLayerNameSize buffer).
void make_layer_current(const char* layer, int colour) { my_mlayer(layer, colour, 1); }

void place_symbol(PointWork& w)
{
    // The insertion point defaults to the point itself, which is what remains when the definition
    // or no_symbol rules out a fit.
    w.insertX = w.x, w.insertY = w.y;
    if (w.def->entityType != 0 || w.pt->no_symbol) return;
    const double point[2] = {w.x, w.y};
    double p2[2], p3[2];
    const bool withP2 = w.p2 && placement_set(w.def->placeX2, w.def->placeY2);
    if (withP2) p2[0] = w.p2->x, p2[1] = w.p2->y;
    // The third point counts only along with a second one; alone it has no effect on the fit.
    const bool withP3 = withP2 && w.p3 && placement_set(w.def->placeX3, w.def->placeY3);
    if (withP3) p3[0] = w.p3->x, p3[1] = w.p3->y;
    SymbolFit fit = fit_symbol(*w.def, point, withP2 ? p2 : nullptr, withP3 ? p3 : nullptr, w.r, w.xs, w.ys);
    w.r = fit.rotation, w.xs = fit.xscale, w.ys = fit.yscale;
    // Only ever set here, so the mark left by a random rotation survives a symbol that was not
    // fitted.
    if (fit.fitted) w.fitted = 1;
    if (withP2) append_point_desc(w.p2, w.def->pointDesc2);
    if (withP3) append_point_desc(w.p3, w.def->pointDesc3);
    w.insertX = fit.insertX, w.insertY = fit.insertY;
    append_point_desc(w.pt, w.def->pointDesc1);
}

void set_symbol(PointWork& w, PointDraw* record, double xs, double ys)
{
    const double at[3] = {w.insertX, w.insertY, w.z};
    record->SetSymbol(w.def->symbol, at, xs, ys, w.r, w.symbolLayer);
    record->pointName = w.pt->name;
}

void prepare_symbol(PointWork& w, PointDraw* record, const char* currentLayer)
{
    // The definition's scale comes first because symbol_sizes starts from it, and place_symbol
    // then fits the result. Without a next point the distance passed is 0.
    w.xs = w.ys = w.def->SymbolScale(drawing_scale);
    symbol_sizes(w.pt->desc, w.xs, w.next != nullptr, w.next ? plan_distance_between(w.pt, w.next) : 0.0, &w.xs, &w.ys,
                 w.further, &w.furtherCount);
    // On the point's layer the symbol takes the name worked out for the point.
    if (w.def->SymbolOnPointLayer()) bounded_copy(w.symbolLayer, w.pointLayer);
    else w.def->SymbolLayerName(w.symbolLayer, layer_prefix, currentLayer, sizeof w.symbolLayer);
    make_layer_current(w.symbolLayer, w.def->color);
    const double savedX = w.x, savedY = w.y;
    place_symbol(w);
    if ((drawing_mode & kDrawSymbolsBit) && !w.pt->no_symbol && w.def->symbol[0]) {
        set_symbol(w, record, w.xs, w.ys);
        w.symbolDrawn = 1;
    }
    w.x = savedX, w.y = savedY;
    // Must come after set_symbol has taken the rotation: from here on w.r serves the point entity
    // and the labels, which follow the twist.
    if (w.fitted) w.r = twang;
}

void prepare_point_entity(PointWork& w, PointDraw* record, FieldCodeDef* defaultDef, int linearUnits)
{
    FieldCodeDef* d = w.def;
    w.descBuilt = 0;
    w.descText[0] = '\0';
    if (bPrntDesc) {
        build_label_text(w.pt, defaultDef, rooter, w.descText);
        trim_blanks(w.descText);
        // Tells that the text was worked out, even when it came out empty.
        w.descBuilt = 1;
    }
    char elev[REAL_TEXT_SIZE] = "";
    if (bPrntElev == 1 && !w.noElevationCode)
        elevation_attribute_text(w.pt->z, w.z, linearUnits, d->decimals, label0, use_plus, use_minus, elev,
                                 sizeof elev);
    char block[kPointBlockNameSize] = "";
    if (d->attributeFormat != kLabelAttributeFormatText) {
        // An index outside 0 to 9 becomes 1 in the definition itself, so it stays corrected for
        // later points.
        if (d->attributeBlock < 0 || d->attributeBlock > 9) d->attributeBlock = 1;
        d->PointBlockName(block, sizeof block);
    }
    char numberLayer[kDefLayerSize], elevLayer[kDefLayerSize], descLayer[kDefLayerSize];
    d->NumberLayerName(numberLayer, layer_prefix);
    d->ElevLayerName(elevLayer, layer_prefix);
    d->DescLayerName(descLayer, layer_prefix);
    if (w.pt->flags & kPointMovedBit) record->SetNoLink();
    // Text height in drawing units: a scale of 50 and a text size of 0.08 give 4.
    const double h = drawing_scale * d->textSize;
    const double at[3] = {w.x, w.y, w.z};
    // The name goes in twice: first as the printed number, blank when numbers are off, then always
    // as the point's own name. The field elevation is passed beside the position because w.z is 0
    // when real elevations are off.
    record->SetPoint(block, at, h, h, w.r, bPrntNmbr ? w.pt->name : "", w.pt->name, elev, w.descText, numberLayer,
                     elevLayer, descLayer, w.pointLayer, w.pt->z);
    record->SetExtraText(point_code_name(w.pt));
    record->SetAttributes(d->attributes);
}

// With a record list a copy of the point goes into it instead of the drawing.
void draw_record(PhaseRun& s, PointDraw* record)
{
    // A copy is needed because the run has one record, which is reset and refilled for the next
    // symbol or point.
    if (s.run.records) s.run.records->Append(new PointDraw(*record));
    else s.run.drawManager->Draw(record);
}

void draw_further_sizes(PhaseRun& s, PointWork& w, PointDraw* record)
{
    if (!w.symbolDrawn) return;
    // Runs from the last size to the first. Each pass fills an already reset record with the
    // symbol alone, so no second point entity appears.
    for (int k = w.furtherCount - 1; k >= 0; --k) {
        set_symbol(w, record, w.further[k][0], w.further[k][1]);
        draw_record(s, record);
        record->Reset();
    }
}

void draw_point(PhaseRun& s, PointWork& w)
{
    PointDraw* record = s.run.drawPoint.get();
    FieldCodeDef* d = w.def;
    d->PointLayerName(w.pointLayer, layer_prefix, s.currentLayer, sizeof w.pointLayer);
    make_layer_current(w.pointLayer, d->color);
    // Has to precede prepare_point_entity, since it uses the rotation for the symbol and then
    // settles it for the point's texts.
    prepare_symbol(w, record, s.currentLayer);
    // prepare_symbol left the symbol's layer current, so the point's layer is set again before
    // drawing.
    make_layer_current(w.pointLayer, d->color);
    if (drawing_mode & kDrawPointsBit) prepare_point_entity(w, record, s.run.defaultDef, s.linearUnits);
    if (elev_prefix_by_code) {
        s.run.drawManager->SetElevPrefix(d->elevPrefix);
        s.run.drawManager->SetElevSuffix(d->elevSuffix);
    }
    s.run.drawManager->SetElevDigits(d->elevDigits);
    if ((drawing_mode & kDrawPointsBit) || w.symbolDrawn) {
        draw_record(s, record);
        note_point_drawn();
    }
    // Comes before the Reset because the labels are bounded by the attribute texts still held in
    // the record.
    if (drawing_mode & kDrawPointsBit) draw_point_labels_and_notes(w, *record, s.noteIndex);
    record->Reset();
    draw_further_sizes(s, w, record);
}

void process_point(PhaseRun& s, int i)
{
    PointWork w;
    w.pt = sorted_points[i];
    w.def = w.pt->def ? w.pt->def : s.run.defaultDef;
    if (!w.def) return;
    find_neighbours(w, i);
    repair_definition(w.def);
    if (w.pt->draw_flag == 0) return;
    note_figure_start(s, w);
    // Must be set before move_by_azimuth and the steps after it, which ask may_begin before they
    // search the description.
    w.starts = TokenStarts(w.pt->desc);
    set_position(s, w);
    move_by_azimuth(w);
    set_rotation(s, w);
    find_third_point(w);
    apply_ne_and_nos(w);
    if (drawn_as_point(w.pt)) draw_point(s, w);
    s.notes = add_point_note_lines(w, s.notes, &s.noteIndex);
    s.previous = w.pt;
}

void create_groups()
{
    if (auto_point_groups != 0)
        create_point_groups_by_code(sorted_points, num_pnts, auto_point_groups_ignore_suffix, point_groups_prefix,
                                  CRDName);
    if (point_groups_by_def != 0) create_point_groups_by_definition(sorted_points, num_pnts, point_groups_prefix, CRDName);
}

void set_up(PhaseRun& s)
{
    create_groups();
    s.run.drawManager->SuspendReactions();
    acutPrintf("\n");
    // notes_on alone is enough to read the file for drawing; end_notes writes it back only for
    // description or code notes.
    if (notes_on == 1 || is_desc_note == 1 || is_code_note == 1) {
        notes_file_path(s.notesPath, sizeof s.notesPath, CRDName);
        if (s.notesPath[0]) s.notes = read_point_notes(s.notesPath);
        s.noteIndex.Build(s.notes);
    }
    // Drops a break left from before the run, which would otherwise cancel at the first point.
    clear_user_break();
    zoom_refresh();
    get_sysvar_str(s.currentLayer, sizeof s.currentLayer, "CLAYER");
    s.realZ = s.run.realZModePoints;
    s.linearUnits = get_lunits();
    progress_meter_start("Drawing points ...", 0, num_pnts);
}

void end_notes(PhaseRun& s)
{
    if (s.notes && s.notesPath[0] && (is_desc_note == 1 || is_code_note == 1)) write_point_notes(s.notesPath, s.notes);
    free_point_notes(s.notes);
    s.notes = nullptr;
}

}  // namespace

// Returns 0 when all points were handled and 1 when the user broke off. The break is looked at
// between points, so a point is never left half processed. On a break the notes list is freed
// without being written.
int points_phase(RunState& run)
{
    // The phase removes no registered application, freezes, turns off, locks, renames and
    // removes no layer and writes the coordinate-file list only through crd_file_index, so what
    // those found holds for the whole phase.
    RegisteredAppMemory registeredApps;
    UsableLayerMemory usableLayers;
    CrdIndexTrust crdIndexTrust;
    PointNameScope names(pt_root);  // ROT, 2ND and 3RD name their points
    PhaseRun s{run};
    set_up(s);
    for (int i = 0; i < num_pnts; ++i) {
        if (user_break() > 0) {
            acutPrintf("\nFunction cancelled at user request.");
            restore_point_codes();
            progress_meter_end();
            free_point_notes(s.notes);
            return 1;
        }
        if (i % kProgressStep == 0) progress_meter_pos(i);
        process_point(s, i);
    }
    end_notes(s);
    progress_meter_end();
    return 0;
}
