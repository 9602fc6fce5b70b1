// Text labels, notes text and notes-file lines of one drawn point.
//
// State: none of its own (see drawing/points_phase.h).
#include "drawing/points_phase.h"

#include "drawing/label_box.h"
#include "drawing/point_draw.h"
#include "drawing/point_xdata.h"
#include "drawing/points_phase_geometry.h"
#include "drawing/tags.h"
#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/ename_array.h"
#include "util/lisp_vars.h"
#include "util/qlstring.h"
#include "util/unit_text.h"

#include "cadhost/adscodes.h"
#include "cadhost/commands.h"
#include "cadhost/db.h"
#include "cadhost/geometry.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAroundPoint = 0.01;  // margin of the label box around the point
constexpr int kDecimalUnits = 2;

// One label ready to draw. layer and angleDeg count when each label becomes its own TEXT; the
// MTEXT branch of draw_labels joins the texts and uses neither.
struct Label {
    std::string text;
    std::string layer;
    double angleDeg;
};

// The result points into list and is gone once list is released; a null list gives null.
const resbuf* find_group(const resbuf* list, int code)
{
    for (; list; list = list->rbnext)
        if (list->restype == code) return list;
    return nullptr;
}

// The four corners c1 (end of the baseline side), c2 (lower left), c3 (upper left), c4 of a text
// entity's box; false when it is no text or its extents are not both above 1e-6.
bool entity_corners(const ads_name ent, double corners[4][3])
{
    if (ads_name_nil(ent)) return false;
    resbuf* data = acdbEntGet(ent);
    if (!data) return false;
    bool ok = false;
    ads_point p1, p2;
    const resbuf* at = find_group(data, 10);
    // acedTextBox measures the text as if it stood unrotated at the origin, so the corners are
    // then turned by group 50 and moved by group 10. A missing group 50 counts as no rotation.
    if (at && find_group(data, 1) && acedTextBox(data, p1, p2) == RTNORM && p2[0] - p1[0] > 1e-6 &&
        p2[1] - p1[1] > 1e-6) {
        const resbuf* angle = find_group(data, 50);
        const double a = angle ? angle->resval.rreal : 0.0, c = std::cos(a), s = std::sin(a);
        const double local[4][2] = {{p2[0], p1[1]}, {p1[0], p1[1]}, {p1[0], p2[1]}, {p2[0], p2[1]}};
        for (int i = 0; i < 4; ++i) {
            corners[i][0] = at->resval.rpoint[0] + c * local[i][0] - s * local[i][1];
            corners[i][1] = at->resval.rpoint[1] + s * local[i][0] + c * local[i][1];
            corners[i][2] = 0.0;
        }
        ok = true;
    }
    // Reached with or without a box: the list from acdbEntGet belongs to the caller, and at and
    // angle point into it, so it is released after their last use.
    acutRelRb(data);
    return ok;
}

// The box of a text entity: end1, origin, end2 from its extents.
bool label_text_box(const ads_name ent, LabelBox* box)
{
    double c[4][3];
    if (!entity_corners(ent, c)) return false;
    box->Set(c[0], c[1], c[2]);
    return true;
}

// The box over the texts among the record's entities (point block, its attributes, symbol, point
// entity, other entity): the first text's box grown by the point, then by every further text's
// box. With no text, the tiny box at the point. The number of texts found.
int label_extents(const PointDraw& record, const double point[2], LabelBox* out)
{
    out->SetPoint(point);
    MtENameArray names(0);
    record.GetEntities(&names, true);
    int found = 0;
    for (int i = 0; i < names.Count(); ++i) {
        ads_name ent;
        names.Get(i, ent);
        LabelBox text;
        if (!label_text_box(ent, &text)) continue;
        // found counts entities with a measurable text, so the first of those replaces the
        // starting box even when other entities come before it in the list.
        if (found++ == 0) {
            *out = text;
            out->Grow(point);
        } else {
            out->GrowByBox(text);
        }
    }
    return found;
}

// The label box of the point: its texts' extents widened around the point.
LabelBox point_text_box(const PointDraw& record, const double point[2])
{
    LabelBox box;
    label_extents(record, point, &box);
    const double around[4][2] = {{point[0] + kAroundPoint, point[1]},
                                 {point[0] - kAroundPoint, point[1]},
                                 {point[0], point[1] + kAroundPoint},
                                 {point[0], point[1] - kAroundPoint}};
    // Points on four sides give the box some extent around the point, which label_anchors needs:
    // it starts its rays at ten times the box's height and length.
    for (const double* p : around) box.Grow(p);
    return box;
}

std::string affixed(const char* prefix, const char* value, const char* suffix)
{
    return std::string(prefix) + value + suffix;
}

std::string number_text(double v, int decimals)
{
    char out[REAL_TEXT_SIZE];
    real_to_string(v, kDecimalUnits, decimals, out, sizeof out);
    return out;
}

// The elevation label value; false when there is none.
bool elevation_label(const PointWork& w, std::string* out)
{
    const FieldCodeDef& d = *w.def;
    if (!(d.showElev && bPrntElev) || w.noElevationCode) return false;
    // The test and the printed number use the point's own z, while the sign rules below look at
    // w.z.
    if (!(label0 || w.pt->z != 0.0)) return false;
    qlString text(number_text(w.pt->z, d.elevDecimals).c_str());
    elevation_digits(&text, d.elevDigits);
    char signedText[REAL_TEXT_SIZE];
    bounded_copy(signedText, text.buffer);
    // The sign comes after elevation_digits, so an added plus is not part of the text that
    // function works on.
    apply_elevation_sign(signedText, sizeof signedText, w.z, use_plus, use_minus);
    *out = signedText;
    return true;
}

std::vector<Label> collect_labels(const PointWork& w)
{
    const FieldCodeDef& d = *w.def;
    std::vector<Label> labels;
    // The order of these blocks is the order of the drawn lines from the first down: number,
    // northing (y), easting (x), elevation, description. A label that is switched off leaves no
    // gap, since it is not in the list.
    if (d.showNumber && bPrntNmbr)
        labels.push_back({affixed(d.numberPrefix, w.pt->name, d.numberSuffix), d.numberTextLayer, d.numberAngle});
    if (d.showNorthing)
        labels.push_back({affixed(d.northingPrefix, number_text(w.y, d.neDecimals).c_str(), d.northingSuffix),
                          d.northingTextLayer, d.northingAngle});
    if (d.showEasting)
        labels.push_back({affixed(d.eastingPrefix, number_text(w.x, d.neDecimals).c_str(), d.eastingSuffix),
                          d.eastingTextLayer, d.eastingAngle});
    std::string elev;
    if (elevation_label(w, &elev))
        labels.push_back({affixed(d.elevTextPrefix, elev.c_str(), d.elevTextSuffix), d.elevTextLayer, d.elevAngle});
    if (d.showDesc && bPrntDesc)
        labels.push_back({affixed(d.descPrefix, w.descText, d.descSuffix), d.descTextLayer, d.descAngle});
    return labels;
}

// Finds its entity as the last one in the drawing, so it has to be called right after the text is
// made, before anything else is added.
void tag_last(const char* pointText, const char* extra)
{
    ads_name last;
    last_entity_or_null(last);
    if (!ads_name_nil(last)) tarnex_xdata_write(last, CRDName, pointText, extra, nullptr);
}

// The justification answer of TEXT as draw_text_angle gives it: "_BL" for none, a leading '_' added.
std::string justification_answer(const char* justification)
{
    constexpr size_t kLongest = 63;
    // The underscore makes the host read the option by its English name in a localized version
    // too; "BR" becomes "_BR".
    if (justification == nullptr) return "_BL";
    std::string answer = justification[0] == '_' ? justification : std::string("_") + justification;
    if (answer.size() > kLongest) answer.resize(kLongest);
    return answer;
}

// draw_text_angle of a label, with the host's TEXT made from its answers directly.
void draw_label_text(const std::string& text, double h, const double at[2], double angle, const char* justification)
{
    ads_point p = {at[0], at[1], 0.0};
    // Written as a negated test so that NaN goes this way too, along with zero and negative
    // heights.
    if (!(h > 0)) {
        draw_text_angle(text.c_str(), h, p, angle, justification);  // its message
        return;
    }
    ads_point toward;
    acutPolar(p, angle, 1.0, toward);
    cadhost::text_justified_command(justification_answer(justification).c_str(), p, h, toward, text.c_str());
}

void draw_label_mtext(int attachment, const double at[2], double r, double h, const std::string& text, const char* layer)
{
    ads_point p = {at[0], at[1], 0.0};
    // RTDXF0 stands for group 0, as a plain 0 would end the argument list. Group 50 takes r in
    // radians.
    resbuf* list = acutBuildList(RTDXF0, "MTEXT", 8, layer, 10, p, 40, h, 71, static_cast<short>(attachment), 50, r,
                                 1, text.c_str(), 0);
    if (list) acdbEntMake(list);
    // acdbEntMake leaves the list with its caller, so it is released whether or not the entity was
    // made.
    acutRelRb(list);
}

// Draws the labels; the last label entity (or a null name) in last.
void draw_labels(const PointWork& w, const std::vector<Label>& labels, const LabelAnchors& a, double r, double h,
                 ads_name last)
{
    const FieldCodeDef& d = *w.def;
    const double point[2] = {w.x, w.y};
    const char* code = point_code_name(w.pt);
    ads_name_clear(last);
    if (d.mtextOn) {
        std::string joined;
        for (size_t i = 0; i < labels.size(); ++i) joined += (i ? "\n" : "") + labels[i].text;
        char layer[kLayerNameSize];
        bounded_copy(layer, d.mtextLayer);
        my_mlayer(layer, d.color, 1);
        double at[2];
        int attachment = mtext_placement(d.textPosition, a, point, at);
        draw_label_mtext(attachment, at, r, h, joined, layer);
        tag_last(w.pt->name, code);
        last_entity_or_null(last);
        return;
    }
    double at[2];
    const char* justification = label_first_line(d.textPosition, static_cast<int>(labels.size()), a, point, r, h, at);
    const double s = kLabelLineFactor * h, ux = std::cos(r + kPi / 2), uy = std::sin(r + kPi / 2);
    for (const Label& label : labels) {
        char layer[kLayerNameSize];
        bounded_copy(layer, label.layer.c_str());
        my_mlayer(layer, d.color, 0);
        // A label's own angle turns just its text; the step to the next line follows r, so the
        // stack keeps its direction.
        draw_label_text(label.text, h, at, r + label.angleDeg * kPi / 180.0, justification);
        ads_name ent;
        last_entity_or_null(ent);
        if (!ads_name_nil(ent)) {
            set_entity_layer(layer, ent);
            tarnex_xdata_write(ent, CRDName, w.pt->name, code, nullptr);
            // Copies ent to last. After the loop last names the final label drawn, which the
            // caller measures to place the notes.
            ads_name_set(ent, last);
        }
        at[0] -= s * ux, at[1] -= s * uy;
    }
}

void draw_notes_text(const PointWork& w, const PointNote* rec, double drop, double r, double h)
{
    const double s = kLabelLineFactor * h, ux = std::cos(r + kPi / 2), uy = std::sin(r + kPi / 2);
    double at[2] = {w.x - drop * ux, w.y - drop * uy};
    const char* code = point_code_name(w.pt);
    for (const NoteLine* line = rec->notes; line; line = line->next) {
        const char* text = line->text;
        if (rec->gisFile[0]) {
            // Lines of the form key,value lose the key here: "SIZE,2x3" is drawn as "2x3". The
            // first comma decides, so commas inside the value stay.
            const char* comma = std::strchr(text, ',');
            if (comma) text = comma + 1;
        }
        draw_label_text(text, h, at, r, nullptr);
        tag_last(rec->id, code);
        at[0] -= s * ux, at[1] -= s * uy;
    }
}

}  // namespace

void special_code_text(const char* desc, const char* special, int prefixOk, char* out, size_t outSize)
{
    // Emptied first, so a code that is not found leaves an empty text; out must therefore not
    // overlap desc.
    bounded_copy(out, outSize, "");
    char* rest = nullptr;
    if (!find_special(desc, special, nullptr, &rest, prefixOk) || !rest) return;
    std::string text(rest);
    // The text ends at the first blank or tab, or at the end of the description when there is
    // none: "2x3 OAK" gives "2x3".
    bounded_copy(out, outSize, text.substr(0, text.find_first_of(" \t")).c_str());
}

// Labels go first and notes second, because the notes are placed below the last label. A
// definition with another attributeFormat gets no labels here but can still get notes. w.def must
// not be null.
void draw_point_labels_and_notes(const PointWork& w, const PointDraw& record, const PointNoteIndex& notes)
{
    const FieldCodeDef& d = *w.def;
    const double h = drawing_scale * d.textSize;
    const double point[2] = {w.x, w.y};
    std::vector<Label> labels;
    if (d.attributeFormat == 1 || d.attributeFormat == 2) labels = collect_labels(w);
    ads_name last;
    ads_name_clear(last);
    if (!labels.empty()) {
        LabelBox box = point_text_box(record, point);
        LabelAnchors anchors = label_anchors(box, point, w.r, h);
        char savedStyle[kTextStyleNameSize] = "";
        const bool style = d.textStyle[0] != '\0';
        if (style) {
            get_sysvar_str(savedStyle, sizeof savedStyle, "TEXTSTYLE");
            char name[kTextStyleNameSize];
            bounded_copy(name, d.textStyle);
            set_text_style(name);
        }
        draw_labels(w, labels, anchors, w.r, h, last);
        // Put back before the notes are drawn, so they use the style that was current on entry and
        // not the definition's.
        if (style) set_sysvar_str("TEXTSTYLE", savedStyle);
    }
    if (notes_on != 1) return;
    const PointNote* rec = notes.Find(w.pt->name);
    if (!rec) return;
    double corners[4][3];
    // corners is filled only when entity_corners succeeds; with have at 0, notes_drop does not
    // read it and returns 3.25 text heights.
    const int have = !labels.empty() && entity_corners(last, corners) ? 1 : 0;
    draw_notes_text(w, rec, notes_drop(corners, have, point, w.r, h), w.r, h);
}

// Returns the head of the note list as the last Add gave it, so the caller has to go on with the
// returned pointer.
PointNote* add_point_note_lines(const PointWork& w, PointNote* notes, PointNoteIndex* index)
{
    const char* id = w.pt->name;
    char line[kNoteLineSize + kFieldTextSize];
    auto add = [&](const char* key, const char* value) {
        // add_point_note cuts the line to a note's width anyway
        if (std::snprintf(line, sizeof line, "%s,%s", key, value) < 0) line[0] = '\0';
        notes = index->Add(notes, id, line);
    };
    // Without a built description the line is still added, with nothing after the comma.
    if (is_desc_note == 1) add("DWG_DESC", w.descBuilt ? w.descText : "");
    if (is_code_note == 1) {
        if (w.pt->note[0]) add("ADD_DESC", w.pt->note);
        static const char* const kCodes[][2] = {{"OH", "OFFSET_HORIZ"}, {"OV", "OFFSET_VERT"}, {"OFL", "OFFSET_LEFT"},
                                                {"OFB", "OFFSET_BOTH"},  {"SZ", "SIZE"},       {"ROT", "ROTATE"},
                                                {"AZI", "AZIMUTH"},      {"DIST", "DISTANCE"}};
        for (const auto& c : kCodes) {
            // may_begin is asked first, so find_special runs just for the codes that pass.
            // prefixOk is 0 here and in special_code_text below, so both searches follow the same
            // rule.
            if (!w.starts.may_begin(c[0]) || !find_special(w.pt->desc, c[0], nullptr, nullptr, 0)) continue;
            char text[kFieldTextSize];
            special_code_text(w.pt->desc, c[0], 0, text, sizeof text);
            add(c[1], text);
        }
        // Here w.def may be null, unlike in draw_point_labels_and_notes. FULL_NAME and CODE are
        // added even when their values are empty.
        add("FULL_NAME", w.def ? w.def->fullName : "");
        add("CODE", w.pt->codeText);
    }
    return notes;
}
