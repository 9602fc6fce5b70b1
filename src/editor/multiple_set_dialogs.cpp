// The eleven Multiple Set dialogs: one table row per member (its tiles, start value, how the
// value is shown, read and written), run by one common form.
//
// State: running, the member whose dialog is open (null otherwise); set and cleared by
// run_member, read by multiple_set_ok_cb.
#include "editor/multiple_set_dialogs.h"

#include "dialogs/pop_dialog.h"
#include "editor/code_table_driver.h"
#include "editor/edit_dialog.h"
#include "editor/edit_pickers.h"
#include "editor/edit_subdialogs.h"
#include "editor/editor_state.h"
#include "editor/multiple_set.h"
#include "engine/codetable.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/message_box.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Runs eleven small dialogs through one form, with what differs between them held in a table of
// function pointers. Each command passes its Member to run_member, which adds the tiles, makes a
// scratch record, fills it from the first selected row and shows it. OK arrives in
// multiple_set_ok_cb, which finds the member through running and closes the form once read has
// accepted the value. After that run_member copies the member's fields into the selected rows,
// while a done code of 0 drops the scratch record with no row changed.
constexpr int kLayerRead = 256;  // a layer tile is read this far, so a longer name is seen
// Index of "no label", the last of the seven items that precision_tiles adds; it moves if an item
// is added or removed.
constexpr int kNoLabelPrecision = 6;
constexpr int kLastLayoutId = 9;

// One command as data. run_member calls addTiles, start and show in that order, multiple_set_ok_cb
// calls read, and copy runs for each selected row after an accepted close. name is null for the
// members that are not plain numbers, because read_number is its one user.
struct Member {
    void (*addTiles)(PopDialog* d);
    void (*start)(FieldCodeDef& scratch, const FieldCodeDef* first);  // first may be null
    void (*show)(PopDialog* d, const FieldCodeDef& scratch);
    bool (*read)(EZDialog* d, FieldCodeDef& scratch);  // false keeps the dialog open
    CopyFields copy;
    const char* name;  // of a number value, for its messages
};

// A tile action receives no pointer to the member, so the OK action has to find it here.
const Member* running = nullptr;

// A number member's label and widths, by member.
struct NumberTiles {
    const char* label;
    int labelWidth;
    int editWidth;
};

// --- elevation label decimals ---
void precision_tiles(PopDialog* d)
{
    d->AddText("t_dec", 20, 0, "&Elevation Label Decimals");
    d->AddCombo("dec", 10);
    // The position of an item is the value stored in decimals: "0.00" is at index 2 and stands for
    // 2 decimals. The order of the items is therefore part of the data.
    for (const char* item : {"0", "0.0", "0.00", "0.000", "0.0000", "0.00000", "no label"}) d->AddListItem("dec", item);
}
void precision_start(FieldCodeDef& s, const FieldCodeDef* first) { s.decimals = first ? first->decimals : 1; }
void precision_show(PopDialog* d, const FieldCodeDef& s) { d->SetTileInt("dec", s.decimals); }
bool precision_read(EZDialog* d, FieldCodeDef& s)
{
    int index = -1;
    d->GetTileInt("dec", &index);
    // An index outside 0 to 6 does not hold the dialog open: the scratch record keeps its start
    // value, and that value goes into the selected rows.
    if (index >= 0 && index <= kNoLabelPrecision) s.decimals = index;  // else nothing was chosen
    return true;
}
void precision_copy(FieldCodeDef& row, const FieldCodeDef& s) { row.decimals = s.decimals; }

// --- tie ---
void tie_tiles(PopDialog* d)
{
    d->AddRadioGroup("g_tie", "Tie");
    d->AddRadio("tog1", 10, "&Open");
    d->EndRow();
    d->AddRadio("tog2", 10, "&Closed");
}
void tie_start(FieldCodeDef& s, const FieldCodeDef* first) { s.tie = first ? first->tie : 1; }
void tie_show(PopDialog* d, const FieldCodeDef& s)
{
    // Any tie other than 1 is shown as Closed.
    d->SetTile("tog1", s.tie == 1 ? "1" : "0");
    d->SetTile("tog2", s.tie == 1 ? "0" : "1");
}
bool tie_read(EZDialog* d, FieldCodeDef& s)
{
    s.tie = static_cast<short>(tile_reads_one(d, "tog1"));
    return true;
}
void tie_copy(FieldCodeDef& row, const FieldCodeDef& s) { row.tie = s.tie; }

// --- attribute layout id ---
void id_tiles(PopDialog* d)
{
    d->AddText("t_addt_id", 15, 0, "&Attribute Layout ID");
    d->AddCombo("attr_id", 5);
    for (char digit = '0'; digit <= '9'; ++digit) {
        // AddListItem takes a string, so the digit gets its own terminator. The items go in from 0
        // to 9, which makes the index equal to the layout id, as id_show and id_read expect.
        const char item[2] = {digit, '\0'};
        d->AddListItem("attr_id", item);
    }
}
void id_start(FieldCodeDef& s, const FieldCodeDef* first) { s.attributeBlock = first ? first->attributeBlock : 0; }
void id_show(PopDialog* d, const FieldCodeDef& s) { d->SetTileInt("attr_id", s.attributeBlock); }
bool id_read(EZDialog* d, FieldCodeDef& s)
{
    int index = -1;
    d->GetTileInt("attr_id", &index);
    if (index >= 0 && index <= kLastLayoutId) s.attributeBlock = index;  // else nothing was chosen
    return true;
}
void id_copy(FieldCodeDef& row, const FieldCodeDef& s) { row.attributeBlock = s.attributeBlock; }

// --- main layer ---
void layer_tiles(PopDialog* d)
{
    d->AddText("t_edbox1", 15, 0, "&Layer Name");
    d->AddEdit("edbox1", 10, nullptr);
    d->AddButton("set_layer_all", 5, "Set", set_edbox1_layer_cb);
}
void layer_start(FieldCodeDef& s, const FieldCodeDef* first) { bounded_copy(s.layer, first ? first->layer : "0"); }
void layer_show(PopDialog* d, const FieldCodeDef& s) { d->SetTile("edbox1", s.layer); }
// A layer name of an edit: blanks trimmed, not empty, at most kMultipleLayerChars characters.
bool read_layer_tile(EZDialog* d, const char* key, char (&out)[kDefLayerSize], const char* emptyMessage, bool box)
{
    char layer[kLayerRead] = "";
    d->GetTile(key, layer, sizeof layer);
    trim_string(layer, 0, nullptr, nullptr);
    if (!layer[0]) {
        // box chooses the kind of message for an empty name: layer_read asks for message_box,
        // pt_layer_read for show_alert. The length message below uses show_alert for both.
        if (box) message_box(emptyMessage);
        else show_alert(emptyMessage);
        d->FocusTile(key);
        return false;
    }
    // The read buffer is larger than the limit on purpose: a name of 130 characters arrives whole
    // and is refused here, instead of being cut to fit and accepted.
    if (std::strlen(layer) > static_cast<size_t>(kMultipleLayerChars)) {
        char text[120];
        std::snprintf(text, sizeof text, "The layer name is longer than %d characters.", kMultipleLayerChars);
        show_alert(text);
        d->FocusTile(key);
        return false;
    }
    // Written after both tests, so a refused name leaves the field of the scratch record as it
    // was.
    bounded_copy(out, layer);
    return true;
}
bool layer_read(EZDialog* d, FieldCodeDef& s) { return read_layer_tile(d, "edbox1", s.layer, "Invalid Layer", true); }
void layer_copy(FieldCodeDef& row, const FieldCodeDef& s) { bounded_copy(row.layer, s.layer); }

// --- the number members ---
void number_tiles(PopDialog* d, const NumberTiles& t)
{
    // The five number members share the key edbox1, which lets show_number and read_number serve
    // them all. The main layer uses the same key; the two never meet, because a form holds the
    // tiles of one member.
    d->AddText("t_edbox1", t.labelWidth, 0, t.label);
    d->AddEdit("edbox1", t.editWidth, nullptr);
}
void show_number(PopDialog* d, double v)
{
    char text[64];
    // OK reads this text back, so the value stored is the one shown, with three decimals: 0.0826
    // in the first row appears as 0.083 and is stored as 0.083 if the text is left alone.
    std::snprintf(text, sizeof text, "%.3f", v);
    d->SetTile("edbox1", text);
}
bool read_number(EZDialog* d, double& field)
{
    // The bound is 0 and included: 0 is accepted, -0.5 is refused with "at least 0." The fallback
    // name covers a call made while no member is running.
    return read_number_tile(d, "edbox1", running ? running->name : "value", 0.0, false, &field);
}

void symbol_size_tiles(PopDialog* d) { number_tiles(d, {"&Symbol Size Scaler", 12, 12}); }
// The four scalers start at 0.08 when the first selected row has no record; the line width starts
// at 0 instead.
void symbol_size_start(FieldCodeDef& s, const FieldCodeDef* f) { s.symbolSize = f ? f->symbolSize : 0.08; }
void symbol_size_show(PopDialog* d, const FieldCodeDef& s) { show_number(d, s.symbolSize); }
bool symbol_size_read(EZDialog* d, FieldCodeDef& s) { return read_number(d, s.symbolSize); }
void symbol_size_copy(FieldCodeDef& row, const FieldCodeDef& s) { row.symbolSize = s.symbolSize; }

void text_size_tiles(PopDialog* d) { number_tiles(d, {"&Text Size Scaler", 12, 12}); }
void text_size_start(FieldCodeDef& s, const FieldCodeDef* f) { s.textSize = f ? f->textSize : 0.08; }
void text_size_show(PopDialog* d, const FieldCodeDef& s) { show_number(d, s.textSize); }
bool text_size_read(EZDialog* d, FieldCodeDef& s) { return read_number(d, s.textSize); }
void text_size_copy(FieldCodeDef& row, const FieldCodeDef& s) { row.textSize = s.textSize; }

void line_text_tiles(PopDialog* d) { number_tiles(d, {"Line &Text Size Scaler", 15, 15}); }
void line_text_start(FieldCodeDef& s, const FieldCodeDef* f) { s.lineTextSize = f ? f->lineTextSize : 0.08; }
void line_text_show(PopDialog* d, const FieldCodeDef& s) { show_number(d, s.lineTextSize); }
bool line_text_read(EZDialog* d, FieldCodeDef& s) { return read_number(d, s.lineTextSize); }
void line_text_copy(FieldCodeDef& row, const FieldCodeDef& s) { row.lineTextSize = s.lineTextSize; }

void line_space_tiles(PopDialog* d) { number_tiles(d, {"&Line Spacing Scaler", 15, 10}); }
void line_space_start(FieldCodeDef& s, const FieldCodeDef* f) { s.lineSpacing = f ? f->lineSpacing : 0.08; }
void line_space_show(PopDialog* d, const FieldCodeDef& s) { show_number(d, s.lineSpacing); }
bool line_space_read(EZDialog* d, FieldCodeDef& s) { return read_number(d, s.lineSpacing); }
void line_space_copy(FieldCodeDef& row, const FieldCodeDef& s) { row.lineSpacing = s.lineSpacing; }

void width_tiles(PopDialog* d) { number_tiles(d, {"&Line Width", 12, 12}); }
void width_start(FieldCodeDef& s, const FieldCodeDef* f) { s.lineWidth = f ? f->lineWidth : 0.0; }
void width_show(PopDialog* d, const FieldCodeDef& s) { show_number(d, s.lineWidth); }
bool width_read(EZDialog* d, FieldCodeDef& s) { return read_number(d, s.lineWidth); }
void width_copy(FieldCodeDef& row, const FieldCodeDef& s) { row.lineWidth = s.lineWidth; }

// --- distinct point layer ---
void pt_layer_tiles(PopDialog* d)
{
    d->AddToggle("eb_pt_layer", 15, "Distinct Point Layer", 0);
    d->EndRow();
    d->AddText("t_pt_layer", 13, 0, "&Layer Name: ");
    d->AddEdit("pt_layer", 13, nullptr);
    d->AddButton("set_pt_layer", 5, "Set", set_pt_layer_cb);
}
void pt_layer_start(FieldCodeDef& s, const FieldCodeDef* first)
{
    // Without a first record the scratch record keeps the defaults it was made with.
    // pt_layer_all_cb stops before this can happen; the other ten start functions supply a value
    // of their own.
    if (!first) return;
    s.distinctLayerOn = first->distinctLayerOn;
    bounded_copy(s.distinctPointLayer, first->distinctPointLayer);
}
void pt_layer_show(PopDialog* d, const FieldCodeDef& s)
{
    d->SetTile("eb_pt_layer", s.distinctLayerOn == 1 ? "1" : "0");
    d->SetTile("pt_layer", s.distinctPointLayer);
    // The toggle's action is run once by hand, after both tiles have their values, so that the
    // form opens in the state a click on the toggle would give.
    distinct_point_layer_cb(d, nullptr, 0);
    d->ActionTile("eb_pt_layer", distinct_point_layer_cb, kDefaultReasonMask);
}
bool pt_layer_read(EZDialog* d, FieldCodeDef& s)
{
    s.distinctLayerOn = static_cast<short>(tile_reads_one(d, "eb_pt_layer"));
    // With the toggle off the name is emptied without looking at the edit, so OK also clears the
    // point layer name in the selected rows.
    if (s.distinctLayerOn != 1) {
        s.distinctPointLayer[0] = '\0';
        return true;
    }
    // If the name is refused, distinctLayerOn is already set in the scratch record. That does no
    // harm: the next OK reads the toggle again, and Cancel discards the record.
    return read_layer_tile(d, "pt_layer", s.distinctPointLayer, "Error: layer name missing", false);
}
void pt_layer_copy(FieldCodeDef& row, const FieldCodeDef& s)
{
    row.distinctLayerOn = s.distinctLayerOn;
    bounded_copy(row.distinctPointLayer, s.distinctPointLayer);
}

// --- separate layers ---
constexpr const char* kSeparateRadios[] = {"radio0", "radio1", "radio2", "radio3"};
void separate_tiles(PopDialog* d)
{
    d->AddRadioGroup("g_csl", "Create Separate Layers");
    const char* labels[] = {"&None", "&Points", "&Symbols", "&Both"};
    for (int i = 0; i < 4; ++i) d->AddRadio(kSeparateRadios[i], 6, labels[i]);
}
void separate_start(FieldCodeDef& s, const FieldCodeDef* first) { s.separateLayers = first ? first->separateLayers : 0; }
void separate_show(PopDialog* d, const FieldCodeDef& s)
{
    // None is set first, so a stored value outside 0 to 3 still shows a choice. For 1 to 3 the
    // second call moves the choice within the group.
    d->SetTile("radio0", "1");
    if (s.separateLayers >= 1 && s.separateLayers <= 3) d->SetTile(kSeparateRadios[s.separateLayers], "1");
}
bool separate_read(EZDialog* d, FieldCodeDef& s)
{
    // The index of the radio is the stored code, so Symbols, which is radio2, gives 2. If no radio
    // reads as set, the start value stays.
    for (short i = 0; i < 4; ++i)
        if (tile_reads_one(d, kSeparateRadios[i])) {
            s.separateLayers = i;
            break;
        }
    return true;
}
void separate_copy(FieldCodeDef& row, const FieldCodeDef& s) { row.separateLayers = s.separateLayers; }

// The initialisers go by position, in the order of Member's fields. The five function types all
// differ, so a function in the wrong slot does not compile, but a function of another member in
// the right slot does, and would read or write the wrong field.
const Member kPrecision{precision_tiles, precision_start, precision_show, precision_read, precision_copy, nullptr};
const Member kTie{tie_tiles, tie_start, tie_show, tie_read, tie_copy, nullptr};
const Member kId{id_tiles, id_start, id_show, id_read, id_copy, nullptr};
const Member kLayer{layer_tiles, layer_start, layer_show, layer_read, layer_copy, nullptr};
const Member kSymbolSize{symbol_size_tiles, symbol_size_start, symbol_size_show,
                         symbol_size_read,  symbol_size_copy,  "Symbol Size Scaler"};
const Member kTextSize{text_size_tiles, text_size_start, text_size_show, text_size_read, text_size_copy,
                       "Text Size Scaler"};
const Member kLineText{line_text_tiles, line_text_start, line_text_show, line_text_read, line_text_copy,
                       "Line Text Size Scaler"};
const Member kLineSpace{line_space_tiles, line_space_start, line_space_show, line_space_read, line_space_copy,
                        "Line Spacing Scaler"};
const Member kWidth{width_tiles, width_start, width_show, width_read, width_copy, "Line Width"};
const Member kPtLayer{pt_layer_tiles, pt_layer_start, pt_layer_show, pt_layer_read, pt_layer_copy, nullptr};
const Member kSeparate{separate_tiles, separate_start, separate_show, separate_read, separate_copy, nullptr};

int run_member(const Member& m)
{
    PopDialog* d = new_editor_dialog("Multiple Set");
    m.addTiles(d);
    d->EndRow();
    d->AddText("space1", 0, 0, "");
    d->AddButton("ok", 8, "&OK", nullptr);
    d->AddButton("cancel", 8, "&Cancel", nullptr);
    d->AddText("space1", 0, 0, "");
    // The scratch record must exist before start and show use it, and must live until after the
    // copy below, because the OK action writes its value through edit_def.
    FieldCodeDef* scratch = begin_scratch();
    m.start(*scratch, first_selected_def());
    m.show(d, *scratch);
    d->ActionTile("cancel", CancelAction, kDefaultReasonMask);
    d->ActionTile("ok", multiple_set_ok_cb, kDefaultReasonMask);
    d->FocusTile("ok");
    // Set just around the run, so an OK action arriving at any other time finds null and does
    // nothing.
    running = &m;
    const int code = RunPopDialog(d, true);
    running = nullptr;
    editor_state = code;
    // multiple_set_ok_cb closes with 1, and by then read has filled the scratch record. The copy
    // has to come before end_scratch, which deletes the record it reads from.
    if (code != 0) apply_to_selected_rows(*scratch, m.copy);
    end_scratch(scratch);
    return 0;
}

}  // namespace

int multiple_set_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d || !running || !edit_def) return 0;
    // When read returns false the form stays open; the members that refuse a value have by then
    // shown the message and focused the tile.
    if (running->read(d, *edit_def)) d->DoneDialog(1);
    return 0;
}

int elev_precision_all_cb(CWnd*, char*, int) { return run_member(kPrecision); }
int tie_all_cb(CWnd*, char*, int) { return run_member(kTie); }
int id_all_cb(CWnd*, char*, int) { return run_member(kId); }
int layer_all_cb(CWnd*, char*, int) { return run_member(kLayer); }
int symbol_size_all_cb(CWnd*, char*, int) { return run_member(kSymbolSize); }
int text_size_all_cb(CWnd*, char*, int) { return run_member(kTextSize); }
int line_text_size_all_cb(CWnd*, char*, int) { return run_member(kLineText); }
int line_space_all_cb(CWnd*, char*, int) { return run_member(kLineSpace); }
int width_all_cb(CWnd*, char*, int) { return run_member(kWidth); }
int separate_layers_all_cb(CWnd*, char*, int) { return run_member(kSeparate); }

int pt_layer_all_cb(CWnd*, char*, int)
{
    // With nothing selected, first_selected_def falls back to row 0, so this message appears when
    // the row asked for has no record, as in an empty table.
    if (!first_selected_def()) {
        show_alert("Error: No codes selected!");
        return 0;
    }
    return run_member(kPtLayer);
}
