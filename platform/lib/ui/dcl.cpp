// DCL dialogs run without a window, driven by the answers file.
//
// State (one per process): `files` (loaded DCL files by id), `dialogs` (dialogs made by
// ads_new_dialog and not yet ended, by handle), `listTarget`/`imageTarget` (the tile between
// ads_start_list/ads_end_list and ads_start_image/ads_end_image), `shown` (records of ended dialogs).
#include "cadhost/dcl.h"
#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/support.h"
#include "dcl_file.h"
#include "typed_input.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// One keyed tile of a live dialog. Its type and attrs are copied from the parsed file, while
// value, items, image, action and disabled change as the program and the played answers work on
// it.
struct Tile {
    std::string key;
    std::string type;
    std::map<std::string, std::string> attrs;
    std::string value;
    std::vector<std::string> items;   // list tiles
    std::vector<std::string> image;   // image tiles: drawing operations
    CLIENTFUNC action = nullptr;
    void* clientData = nullptr;
    bool disabled = false;
};

struct Dialog {
    std::string name;
    CLIENTFUNC defaultAction = nullptr;
    // collect_tiles fills this once, before the handle is given out, and nothing resizes it
    // afterwards. The Tile pointers in listTarget, imageTarget and tile_of's callers depend on
    // that, because a reallocation would leave them dangling.
    std::vector<Tile> tiles;
    bool running = false;
    bool done = false;
    // Starts as DLGCANCEL; pick, cancel_dialog and ads_done_dialog overwrite it when they set
    // done.
    int status = DLGCANCEL;
};

struct DclState {
    std::map<int, cadhost::DclFile> files;
    // Only ever counts up, so the id of an unloaded file is not given to a later one.
    int nextId = 1;
    // Held by pointer so that a Dialog keeps its address when the vector grows; that address is
    // the handle callers hold, and callbacks may create further dialogs while one is running.
    std::vector<std::unique_ptr<Dialog>> dialogs;
    Tile* listTarget = nullptr;
    short listOperation = LIST_NEW;
    // Position in the target's items that the next ads_add_list writes under LIST_CHANGE.
    size_t listIndex = 0;
    Tile* imageTarget = nullptr;
    std::vector<cadhost::DialogRecord> shown;
};

DclState& state()
{
    static DclState s;
    return s;
}

// Exact, case-sensitive match: a missing attribute, "TRUE" or "1" all count as false.
bool is_true(const std::map<std::string, std::string>& attrs, const char* name)
{
    auto it = attrs.find(name);
    return it != attrs.end() && it->second == "true";
}

bool is_list(const Tile& t) { return t.type == "list_box" || t.type == "popup_list"; }

// Flattens the tree depth first into the order of the file. A tile without a key is left out,
// since no call could address it, but its children are still visited, so keyed tiles inside plain
// rows and columns are found.
void collect_tiles(const cadhost::DclTile& t, std::vector<Tile>& out)
{
    auto key = t.attrs.find("key");
    if (key != t.attrs.end()) {
        Tile tile;
        tile.key = key->second;
        tile.type = t.type;
        tile.attrs = t.attrs;
        // An explicit value attribute wins. Otherwise toggles, radio buttons and popup lists start
        // at "0", texts and buttons show their label, and other types start empty.
        auto v = t.attrs.find("value");
        if (v != t.attrs.end()) tile.value = v->second;
        else if (t.type == "toggle" || t.type == "radio_button" || t.type == "popup_list") tile.value = "0";
        else if (t.type == "text" || t.type == "button") tile.value = t.attrs.count("label") ? t.attrs.at("label") : "";
        tile.disabled = t.attrs.count("is_enabled") && t.attrs.at("is_enabled") == "false";
        out.push_back(tile);
    }
    for (const cadhost::DclTile& c : t.children) collect_tiles(c, out);
}

// Compares the handle with the addresses of the live dialogs and never dereferences it, so null or
// the handle of an ended dialog gives nullptr unless that address is in use again.
Dialog* dialog_of(ads_hdlg h)
{
    for (auto& d : state().dialogs)
        if (d.get() == h) return d.get();
    return nullptr;
}

Tile* tile_of(Dialog* d, const char* key)
{
    // Accepting a null dialog lets the handle overload pass on dialog_of's result unchecked. Where
    // two tiles share a key, the first in file order is found.
    if (!d || !key) return nullptr;
    for (Tile& t : d->tiles)
        if (t.key == key) return &t;
    return nullptr;
}

Tile* tile_of(ads_hdlg h, const char* key) { return tile_of(dialog_of(h), key); }

void run_action(Dialog* d, Tile& t, CLIENTFUNC fn, int reason)
{
    // The callback gets a terminated copy, valid only during the call. Writing into it does not
    // change the tile, and an ads_set_tile made by the callback does not show up in it.
    std::vector<char> value(t.value.begin(), t.value.end());
    value.push_back('\0');
    ads_callback_packet p{};
    p.dialog = d;
    p.tile = &t;
    p.value = value.data();
    p.client_data = t.clientData;
    p.reason = reason;
    fn(&p);
}

// What a pick of the tile does: its action, else the dialog's default action, else the standard
// ending of the OK and Cancel buttons.
void pick(Dialog* d, Tile& t, int reason)
{
    // An action replaces the standard ending: an OK button that has one leaves the dialog open
    // until the callback calls ads_done_dialog.
    if (t.action) return run_action(d, t, t.action, reason);
    bool accept = t.key == "accept" || (t.type == "button" && is_true(t.attrs, "is_default"));
    bool cancel = t.key == "cancel" || (t.type == "button" && is_true(t.attrs, "is_cancel"));
    if (d->defaultAction) return run_action(d, t, d->defaultAction, reason);
    if (accept || cancel) {
        d->done = true;
        // Accept wins when a button is both, as the one of ok_only is: pressing it, even through
        // cancel_dialog, ends with DLGOK when no callback is set.
        d->status = accept ? DLGOK : DLGCANCEL;
    }
}

// Esc: the cancel button is pressed; a dialog that stays open ends with DLGCANCEL.
void cancel_dialog(Dialog* d)
{
    for (Tile& t : d->tiles) {
        if (t.type == "button" && (is_true(t.attrs, "is_cancel") || t.key == "cancel")) {
            // The button's own action or the default action runs here too, so a callback can do
            // its cleanup and choose the status through ads_done_dialog.
            pick(d, t, CBR_SELECT);
            break;
        }
    }
    // Reached with done unset when there is no cancel button or its callback did not end the
    // dialog. Forcing the end here keeps a run without answers from waiting forever.
    if (!d->done) {
        d->done = true;
        d->status = DLGCANCEL;
    }
}

// Only reports; the event is dropped and the dialog stays open for the next answer.
void bad_answer(const cadhost::Answer& a, const std::string& why)
{
    cadhost::print("\n[bad answer] " + a.where + ": " + why + "\n");
}

// Plays one event on the dialog.
void play(Dialog* d, const cadhost::Answer& a)
{
    Tile* t = tile_of(d, a.words[1].c_str());
    if (!t) return bad_answer(a, "the dialog " + d->name + " has no tile " + a.words[1]);
    if (t->disabled) return bad_answer(a, "the tile " + t->key + " is disabled");
    if (a.verb == "press") {
        cadhost::print("[dialog " + d->name + "] press " + t->key + "\n");
        return pick(d, *t, CBR_SELECT);
    }
    const std::string& value = a.words[2];
    // A list's value is the zero-based index of the chosen item: with 3 items "0" to "2" pass,
    // while "3", "-1" and "2x" are refused. An empty value skips the check and stands for no
    // selection.
    if (is_list(*t) && !value.empty()) {
        char* end = nullptr;
        long i = std::strtol(value.c_str(), &end, 10);
        if (*end != '\0' || i < 0 || size_t(i) >= t->items.size())
            return bad_answer(a, "the list " + t->key + " has no item " + value);
    }
    // Stored before pick, so that the callback sees the new value both in its packet and through
    // ads_get_tile.
    t->value = value;
    // The words are dialog, tile and value; a fourth one marks a double click.
    bool dclick = a.words.size() == 4;
    cadhost::print("[dialog " + d->name + "] " + t->key + " = " + value + (dclick ? " (double click)" : "") + "\n");
    pick(d, *t, dclick ? CBR_DOUBLE_CLICK : CBR_SELECT);
}

// Prints the non-empty text tiles as the dialog opens, so messages set between ads_new_dialog and
// ads_start_dialog reach the transcript.
void show(const Dialog* d)
{
    std::string line = "\n[dialog " + d->name + "]";
    for (const Tile& t : d->tiles)
        if (t.type == "text" && !t.value.empty()) line += " " + t.key + ": " + t.value;
    cadhost::print(line + "\n");
}

// Copies everything out of the dialog, so the record outlives the tiles that forget destroys.
cadhost::DialogRecord record_of(const Dialog* d)
{
    cadhost::DialogRecord r;
    r.name = d->name;
    r.status = d->status;
    for (const Tile& t : d->tiles) {
        r.values[t.key] = t.value;
        if (is_list(t)) r.lists[t.key] = t.items;
        if (t.type == "image" || t.type == "image_button") r.images[t.key] = t.image;
        if (t.disabled) r.disabled.push_back(t.key);
    }
    return r;
}

void forget(Dialog* d)
{
    // The list and image targets may point into this dialog's tiles and must be cleared before the
    // erase frees them. After the erase d itself is dangling.
    auto& s = state();
    if (s.listTarget && std::any_of(d->tiles.begin(), d->tiles.end(), [&](const Tile& t) { return &t == s.listTarget; }))
        s.listTarget = nullptr;
    if (s.imageTarget && std::any_of(d->tiles.begin(), d->tiles.end(), [&](const Tile& t) { return &t == s.imageTarget; }))
        s.imageTarget = nullptr;
    s.dialogs.erase(std::remove_if(s.dialogs.begin(), s.dialogs.end(), [d](const auto& p) { return p.get() == d; }),
                    s.dialogs.end());
}

int unit_of(const Tile& t, const char* attr, int fallback)
{
    // The fallback serves only a missing attribute. One that is present is cut to its leading
    // whole number, "20.5" to 20, and text without a number gives 0.
    auto it = t.attrs.find(attr);
    return it == t.attrs.end() ? fallback : std::atoi(it->second.c_str());
}

}  // namespace

int ads_load_dialog(const char* dclfile, int* dcl_id)
{
    // Set first, so that each failure below leaves the caller with -1 and not an old id.
    if (dcl_id) *dcl_id = -1;
    if (!dclfile || !dcl_id) return RTERROR;
    std::string path = cadhost::find_support_file(dclfile);
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) return RTERROR;
    std::stringstream ss;
    ss << in.rdbuf();
    cadhost::DclFile file;
    std::string error;
    if (!cadhost::parse_dcl(ss.str(), file, error)) {
        cadhost::print("\nError in dialog file " + path + ", " + error + "\n");
        return RTERROR;
    }
    int id = state().nextId++;
    state().files[id] = file;
    *dcl_id = id;
    return RTNORM;
}

// Dialogs already made from the file carry on, because collect_tiles copied their tiles.
int ads_unload_dialog(int dcl_id) { return state().files.erase(dcl_id) ? RTNORM : RTERROR; }

// Makes the dialog without running it, which gives the caller time to fill tiles and set actions
// by handle. The name must match the file's case.
int ads_new_dialog(const char* dlgname, int dcl_id, CLIENTFUNC def_callback, ads_hdlg* hdlg)
{
    if (hdlg) *hdlg = nullptr;
    auto f = state().files.find(dcl_id);
    if (!dlgname || !hdlg || f == state().files.end()) return RTERROR;
    auto it = f->second.dialogs.find(dlgname);
    if (it == f->second.dialogs.end()) return RTERROR;
    auto d = std::make_unique<Dialog>();
    d->name = dlgname;
    d->defaultAction = def_callback;
    collect_tiles(it->second, d->tiles);
    *hdlg = d.get();
    // Moving the pointer does not move the Dialog, so the handle stored just before stays right.
    // The list owns the dialog until ads_start_dialog ends it through forget.
    state().dialogs.push_back(std::move(d));
    return RTNORM;
}

int ads_start_dialog(ads_hdlg hdlg, int* status)
{
    Dialog* d = dialog_of(hdlg);
    // A callback that starts its own dialog again is refused; the inner run would otherwise free
    // the dialog while the outer loop still uses it.
    if (!d || d->running) return RTERROR;
    d->running = true;
    show(d);
    // Each answer goes through play and pick, whose callbacks set done. If ads_done_dialog was
    // called before the start, no answer is taken and its status stands.
    while (!d->done) {
        auto a = cadhost::take_answer(cadhost::AnswerKind::Dcl, [&](const cadhost::Answer& e) {
            return cadhost::title_matches(e.words[0], d->name);
        });
        if (!a) {
            cadhost::report_unanswered("dialog " + d->name);
            cancel_dialog(d);
            break;
        }
        play(d, *a);
    }
    cadhost::print("[dialog " + d->name + "] done " + std::to_string(d->status) + "\n");
    if (status) *status = d->status;
    // The record has to be taken before forget, which destroys the dialog and makes the handle
    // invalid.
    state().shown.push_back(record_of(d));
    forget(d);
    return RTNORM;
}

int ads_done_dialog(ads_hdlg hdlg, int status)
{
    Dialog* d = dialog_of(hdlg);
    if (!d) return RTERROR;
    // Only sets the flag. The dialog must outlive the callback that usually calls this, so
    // ads_start_dialog frees it once its loop ends.
    d->done = true;
    d->status = status;
    return RTNORM;
}

int ads_set_tile(ads_hdlg hdlg, const char* key, const char* value)
{
    Tile* t = tile_of(hdlg, key);
    if (!t) return RTERROR;
    // Stores the text as given, without checking list indexes and without running the tile's
    // action; null becomes an empty value.
    t->value = value ? value : "";
    return RTNORM;
}

int ads_get_tile(ads_hdlg hdlg, const char* key, char* value, int maxlen)
{
    Tile* t = tile_of(hdlg, key);
    if (!t || !value || maxlen <= 0) return RTERROR;
    cadhost::copy_bounded(value, size_t(maxlen), t->value);
    return RTNORM;
}

int ads_get_attr(ads_hdlg hdlg, const char* key, const char* attr, char* value, int maxlen)
{
    Tile* t = tile_of(hdlg, key);
    if (!t || !attr || !value || maxlen <= 0) return RTERROR;
    auto it = t->attrs.find(attr);
    // A tile that lacks the attribute yields an empty string and still RTNORM; RTERROR is kept for
    // an unknown tile or bad arguments.
    cadhost::copy_bounded(value, size_t(maxlen), it == t->attrs.end() ? "" : it->second);
    return RTNORM;
}

int ads_action_tile(ads_hdlg hdlg, const char* key, CLIENTFUNC action)
{
    Tile* t = tile_of(hdlg, key);
    if (!t) return RTERROR;
    t->action = action;
    return RTNORM;
}

int ads_mode_tile(ads_hdlg hdlg, const char* key, short mode)
{
    Tile* t = tile_of(hdlg, key);
    if (!t) return RTERROR;
    // Modes other than these three are accepted and change nothing.
    if (mode == MODE_ENABLE) t->disabled = false;
    else if (mode == MODE_DISABLE) t->disabled = true;
    else if (mode == MODE_FLIP) t->disabled = !t->disabled;
    return RTNORM;
}

int ads_client_data_tile(ads_hdlg hdlg, const char* key, void* data)
{
    Tile* t = tile_of(hdlg, key);
    if (!t) return RTERROR;
    t->clientData = data;
    return RTNORM;
}

int ads_start_list(ads_hdlg hdlg, const char* key, short operation, short index)
{
    Tile* t = tile_of(hdlg, key);
    if (!t || !is_list(*t)) return RTERROR;
    // LIST_NEW also resets the selection, since an old index would refer to items that are gone.
    if (operation == LIST_NEW) {
        t->items.clear();
        t->value = t->type == "popup_list" ? "0" : "";
    } else if (operation == LIST_CHANGE && (index < 0 || size_t(index) > t->items.size())) {
        return RTERROR;
    } else if (operation != LIST_APPEND && operation != LIST_CHANGE) {
        return RTERROR;
    }
    // Set only after all checks, so a refused call leaves an earlier target in place. One target
    // serves the whole process, and a second start replaces the first.
    state().listTarget = t;
    state().listOperation = operation;
    state().listIndex = operation == LIST_CHANGE ? size_t(index) : t->items.size();
    return RTNORM;
}

int ads_add_list(const char* item)
{
    auto& s = state();
    if (!s.listTarget) return RTERROR;
    std::string text = item ? item : "";
    // Under LIST_CHANGE consecutive calls replace consecutive items and append past the end: with
    // A, B, C and index 2, adding X and Y gives A, B, X, Y.
    if (s.listOperation == LIST_CHANGE && s.listIndex < s.listTarget->items.size())
        s.listTarget->items[s.listIndex] = text;
    else
        s.listTarget->items.push_back(text);
    ++s.listIndex;
    return RTNORM;
}

int ads_end_list()
{
    if (!state().listTarget) return RTERROR;
    state().listTarget = nullptr;
    return RTNORM;
}

int ads_dimensions_tile(ads_hdlg hdlg, const char* key, short* cx, short* cy)
{
    Tile* t = tile_of(hdlg, key);
    // A tile without width and height reports 80 by 80 pixels: 10 * 8 and 5 * 16.
    if (!t || !cx || !cy) return RTERROR;
    // Character cells of the layout as pixels: 8 wide, 16 high.
    *cx = short(unit_of(*t, "width", 10) * 8);
    *cy = short(unit_of(*t, "height", 5) * 16);
    return RTNORM;
}

int ads_start_image(ads_hdlg hdlg, const char* key)
{
    Tile* t = tile_of(hdlg, key);
    if (!t || (t->type != "image" && t->type != "image_button")) return RTERROR;
    state().imageTarget = t;
    return RTNORM;
}

int ads_fill_image(short x1, short y1, short width, short height, short color)
{
    Tile* t = state().imageTarget;
    if (!t) return RTERROR;
    // A fill of the whole tile covers everything drawn before.
    if (x1 <= 0 && y1 <= 0 && width >= unit_of(*t, "width", 10) * 8 && height >= unit_of(*t, "height", 5) * 16)
        t->image.clear();
    // After a whole-tile fill this entry is the first again: on a tile of the default size, a fill
    // of 0 0 80 80 in color 5 leaves just "fill 0 0 80 80 5".
    t->image.push_back("fill " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(width) + " " +
                       std::to_string(height) + " " + std::to_string(color));
    return RTNORM;
}

int ads_vector_image(short x1, short y1, short x2, short y2, short color)
{
    Tile* t = state().imageTarget;
    if (!t) return RTERROR;
    t->image.push_back("vector " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                       std::to_string(y2) + " " + std::to_string(color));
    return RTNORM;
}

int ads_slide_image(short x1, short y1, short width, short height, const char* slide)
{
    Tile* t = state().imageTarget;
    if (!t) return RTERROR;
    t->image.push_back("slide " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(width) + " " +
                       std::to_string(height) + " " + (slide ? slide : ""));
    return RTNORM;
}

int ads_end_image()
{
    if (!state().imageTarget) return RTERROR;
    state().imageTarget = nullptr;
    return RTNORM;
}

namespace cadhost {

// Refers to the live list: references to its records break when another dialog ends or the list is
// cleared.
const std::vector<DialogRecord>& shown_dialogs() { return state().shown; }
void clear_shown_dialogs() { state().shown.clear(); }

}  // namespace cadhost
