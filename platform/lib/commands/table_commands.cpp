// Commands on tables and properties: LAYER, LINETYPE (with .lin files), COLOR, CHANGE, GROUP.
#include "../db/drawing.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/selection.h"
#include "cadhost/support.h"
#include "cadhost/sysvar.h"
#include "command_internal.h"
#include "geometry2d.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

namespace cadhost::cmd {
namespace {

using db::Group;
using db::Record;

// The cast to unsigned char matters: toupper is undefined for a negative char, and bytes above 127
// are negative where char is signed.
std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Inner empty pieces are kept but a trailing one is dropped: "A,,B" gives three pieces, "A,B,"
// gives two, and an empty string gives none.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep)) out.push_back(item);
    return out;
}

// The fallback is appended when the record has no group of this code, so callers can assign
// through the result at once. The reference points into the record's own list and holds only until
// another group is added to it.
Group& group_of(Record& r, int code, Group fallback)
{
    db::Groups& d = r.data.edit();
    if (Group* g = db::first_group(d, code)) return *g;
    d.push_back(fallback);
    return d.back();
}

// The group is dereferenced unchecked, so the record must have a name group (2).
std::string record_name(const Record& r) { return db::first_group(r.data, 2)->text; }

// ---- LAYER ----

// Layer names of an answer: comma-separated; Enter means the current layer.
bool layer_names(Answers& a, std::vector<std::string>& names)
{
    std::string w;
    if (a.enter()) names = {sysvar_str("CLAYER", "0")};
    else if (a.word(w)) names = split(w, ',');
    else return false;
    return true;
}

void set_current_layer(const std::string& name)
{
    // The record is looked up for its name as written in the table: if it holds "Walls", an answer
    // of "WALLS" still stores "Walls". A name without a record is stored as given, so callers
    // check or create the layer first.
    Record* r = db::drawing().table_record("LAYER", name);
    resbuf v;
    v.restype = RTSTR;
    std::string n = r ? record_name(*r) : name;
    // The resbuf borrows the buffer of n, so n has to stay alive until force_sysvar returns.
    v.resval.rstring = const_cast<char*>(n.c_str());
    force_sysvar("CLAYER", v);
}

// Applies a change to each named layer (wildcards allowed); false when one names no layer.
template <typename Fn>
bool for_layers(const std::vector<std::string>& names, Fn fn)
{
    db::Drawing& d = db::drawing();
    Record* table = d.table("LAYER");
    // Names are applied as they are reached: with "A,NOPE", layer A is already changed when NOPE
    // makes the result false. A layer matched by two names, as AB by "A*,AB", gets fn twice, so fn
    // should give the same state when repeated.
    for (const std::string& n : names) {
        bool found = false;
        for (uint64_t h : table->children()) {
            Record* r = d.find(h);
            // Erased records are passed over, so a name that matches nothing else counts as not
            // found.
            if (!r || r->erased || !db::wc_match(record_name(*r), n, true)) continue;
            found = true;
            fn(*r);
        }
        if (!found) {
            print("\nCannot find layer \"" + n + "\".\n");
            return false;
        }
    }
    return true;
}

bool new_layer(const std::string& name)
{
    if (!ensure_layer(name, 7, "Continuous")) {
        print("\nInvalid layer name.\n");
        return false;
    }
    return true;
}

// The layer-state options: T(haw), F(reeze), O(n), o(ff), U(nlock), L(ock); 0 when none.
char state_option(Answers& a)
{
    if (a.option("THAW", 1)) return 'T';
    if (a.option("FREEZE", 1)) return 'F';
    // On and off differ only in the case of the letter returned, 'O' and 'o', so the code must be
    // compared without folding case.
    if (a.option("ON", 2)) return 'O';
    if (a.option("OFF", 2)) return 'o';
    if (a.option("UNLOCK", 1)) return 'U';
    if (a.option("LOCK", 2)) return 'L';
    // Zero also serves as false in the condition of layer_command, which then treats the answer as
    // unknown.
    return 0;
}

// Frozen and locked are bits 1 and 4 of group 70; off is a negative colour.
void change_state(Record& r, char op, const std::string& current)
{
    // One group at a time: adding a missing group may move the others.
    auto flags = [&]() -> Group& { return group_of(r, 70, db::make_int(70, 0)); };
    // A layer without a colour group is given colour 7 here, so the on and off cases have a number
    // to put a sign on.
    auto colour = [&]() -> Group& { return group_of(r, 62, db::make_int(62, 7)); };
    switch (op) {
    // Masking single bits leaves the rest of the flags alone: thawing a layer with flags 5 (frozen
    // and locked) gives 4, still locked.
    case 'T': flags().num &= ~1; break;
    case 'F':
        // The caller passes current in upper case already. A refused freeze only prints its
        // message; the other layers of the same answer are still handled.
        if (upper(record_name(r)) == current)
            print("\nCannot freeze layer \"" + record_name(r) + "\".  It is the CURRENT layer.\n");
        else
            flags().num |= 1;
        break;
    case 'O': colour().num = std::llabs(colour().num); break;
    // The absolute value comes first so that repeating Off does no harm: -3 becomes 3 and then -3
    // again, where a plain minus would turn the layer back on.
    case 'o': colour().num = -std::llabs(colour().num); break;
    case 'U': flags().num &= ~4; break;
    case 'L': flags().num |= 4; break;
    default: break;
    }
}

Outcome layer_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    // Kept in upper case for the comparison in change_state, which protects the current layer from
    // being frozen.
    std::string current = upper(sysvar_str("CLAYER", "0"));
    // Each pass takes one option with its answers, so one command can chain several; options
    // already done stay in effect when a later one fails.
    while (!a.at_end() && !a.enter()) {
        std::string name;
        std::vector<std::string> names;
        if (a.option("MAKE", 1)) {
            if (!a.word(name)) return missing(a);
            if (!new_layer(name)) return Outcome::Failed;
            // The layer may have existed before and be frozen, so it is thawed before it becomes
            // current, keeping to the rule that change_state enforces.
            for_layers({name}, [](Record& r) { group_of(r, 70, db::make_int(70, 0)).num &= ~1; });
            set_current_layer(name);
        } else if (a.option("SET", 1)) {
            if (!a.word(name)) return missing(a);
            // This test is needed because set_current_layer accepts a name that has no record.
            if (!table_has("LAYER", name)) return fail("Cannot find layer \"" + name + "\".");
            set_current_layer(name);
        } else if (a.option("NEW", 1)) {
            if (!a.word(name)) return missing(a);
            // Layers made before an invalid name in the list remain.
            for (const std::string& n : split(name, ','))
                if (!new_layer(n)) return Outcome::Failed;
        } else if (a.option("COLOR", 1)) {
            std::string w;
            double v = 0;
            // A number is tried before a word, and its fraction is dropped, so 3.7 means colour 3.
            // With neither, -1 falls to the range check below.
            int colour = a.number(v) ? int(v) : a.word(w) ? colour_number(w) : -1;
            // 0 and 256, which CHANGE accepts for objects as BYBLOCK and BYLAYER, are refused for
            // a layer.
            if (colour < 1 || colour > 255) return missing(a);
            if (!layer_names(a, names)) return missing(a);
            if (!for_layers(names, [&](Record& r) {
                    Group& g = group_of(r, 62, db::make_int(62, 7));
                    // The sign carries the on/off state, so it is kept: giving colour 3 to an off
                    // layer with -7 stores -3.
                    g.num = g.num < 0 ? -colour : colour;
                }))
                return Outcome::Failed;
        } else if (a.option("LTYPE", 2)) {
            std::string lt;
            if (!a.word(lt)) return missing(a);
            // The linetype is checked before the layer names are read, so an unknown one ends the
            // command with no layer touched.
            Record* ltr = db::drawing().table_record("LTYPE", lt);
            if (!ltr) return fail("Linetype " + lt + " not found.  Use LINETYPE command to load it.");
            if (!layer_names(a, names)) return missing(a);
            // Layers get the name as the linetype's record spells it, not as it was typed.
            std::string ltName = record_name(*ltr);
            if (!for_layers(names, [&](Record& r) { group_of(r, 6, db::make_str(6, "")).text = ltName; })) return Outcome::Failed;
        } else if (char op = state_option(a)) {
            if (!layer_names(a, names)) return missing(a);
            // The result is ignored here, so a name that matches no layer prints its message and
            // the command goes on, whereas Color and Ltype fail.
            for_layers(names, [&](Record& r) { change_state(r, op, current); });
        } else {
            return missing(a);
        }
        // Make and Set may have changed CLAYER, and a Freeze later in the same command must be
        // tested against the new current layer.
        current = upper(sysvar_str("CLAYER", "0"));
    }
    return Outcome::Done;
}

// ---- linetypes from .lin files ----

// One element of a definition line: a dash (positive), gap (negative) or dot (0), with an optional
// shape or text drawn at its end.
struct LinElement {
    double length = 0;
    bool complex = false, isText = false, absolute = false;
    std::string shapeOrText, file;  // shape name and its .shx, or the text and its style
    // These defaults stand for fields left out of the brackets. The rotation is in radians,
    // although the file gives degrees.
    double scale = 1, rotation = 0, x = 0, y = 0;
};

// "[CL,moltline.shx,S=0.1,X=0,Y=-0.05]" or "[\"T\",STANDARD,S=.1,R=0]".
bool parse_complex(const std::string& body, LinElement& e, std::string& error)
{
    std::vector<std::string> parts;
    std::string cur;
    bool quoted = false;
    for (char c : body) {
        // The quote characters stay in the piece, since they are what later tells a text from a
        // shape name; a comma between them belongs to the text.
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    if (parts.size() < 2) {
        error = "a shape or text needs its file or style";
        return false;
    }
    // The element is filled in step by step, so after a false result it may be half set and the
    // caller has to discard it.
    e.complex = true;
    std::string first = parts[0];
    // The size test keeps a lone quote, which is both first and last character, from being taken
    // as a quoted text.
    if (first.size() >= 2 && first.front() == '"' && first.back() == '"') {
        e.isText = true;
        e.shapeOrText = first.substr(1, first.size() - 2);
    } else {
        e.shapeOrText = first;
    }
    e.file = parts[1];
    for (size_t i = 2; i < parts.size(); ++i) {
        // Only the fields from the third on are folded to upper case, so "s=.1" works while the
        // text and file name keep their case.
        std::string p = upper(parts[i]);
        size_t eq = p.find('=');
        double v = 0;
        if (eq == std::string::npos || !number_word(p.substr(eq + 1), v)) {
            error = "bad value " + parts[i];
            return false;
        }
        std::string key = p.substr(0, eq);
        if (key == "S") e.scale = v;
        else if (key == "R") e.rotation = v * kPi / 180;
        else if (key == "A") {
            // A and R both give an angle in degrees, but only A marks it as absolute: A=90 stores
            // about 1.5708 and sets the flag.
            e.rotation = v * kPi / 180;
            e.absolute = true;
        } else if (key == "X") e.x = v;
        else if (key == "Y") e.y = v;
        else {
            error = "unknown field " + parts[i];
            return false;
        }
    }
    return true;
}

// Commas inside brackets do not separate items. "A,.5,-.2,[CL,moltline.shx,S=0.1],-.2" splits into
// five items and yields three elements, .5, -.2 and -.2, with the shape attached to the first gap
// rather than counted as an element. The caller passes an empty vector and drops it on failure.
bool parse_definition(const std::string& line, std::vector<LinElement>& out, std::string& error)
{
    std::vector<std::string> items;
    std::string cur;
    int depth = 0;
    for (char c : line) {
        if (c == '[') ++depth;
        if (c == ']') --depth;
        if (c == ',' && depth == 0) {
            items.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    items.push_back(cur);
    if (items.empty() || upper(items[0]) != "A") {
        error = "a definition starts with A";
        return false;
    }
    for (size_t i = 1; i < items.size(); ++i) {
        std::string it = items[i];
        size_t b = it.find_first_not_of(" \t"), e = it.find_last_not_of(" \t");
        // Blanks around an item are trimmed, so "A, .5, -.2" reads like "A,.5,-.2"; an item of
        // blanks alone becomes empty.
        it = b == std::string::npos ? "" : it.substr(b, e - b + 1);
        if (!it.empty() && it.front() == '[') {
            // The brackets modify out.back(), so at least one length must have been read before
            // them.
            if (out.empty() || it.back() != ']') {
                error = "a shape or text must follow a dash";
                return false;
            }
            if (!parse_complex(it.substr(1, it.size() - 2), out.back(), error)) return false;
            continue;
        }
        LinElement el;
        if (!number_word(it, el.length)) {
            error = "bad dash length " + it;
            return false;
        }
        out.push_back(el);
    }
    return true;
}

// The definition of a linetype in a .lin file: description and definition line.
bool find_in_lin(const std::string& path, const std::string& name, std::string& realName, std::string& description,
                 std::string& definition)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool taking = false;
    while (std::getline(in, line)) {
        // The file is read in binary mode, so the carriage return of a CRLF line end has to be
        // taken off here on every platform.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '*') {
            size_t comma = line.find(',');
            // The name lies between the star and the first comma: in "*DASHED,__ __" the comma is
            // at 7, so six characters from position 1 are taken. Without a comma the whole rest is
            // the name.
            std::string n = line.substr(1, comma == std::string::npos ? std::string::npos : comma - 1);
            // Every header sets this anew, so a definition line is taken only from under the
            // matching header. The outputs may be partly filled when the result is false.
            taking = upper(n) == upper(name);
            if (taking) {
                realName = n;
                description = comma == std::string::npos ? "" : line.substr(comma + 1);
            }
        } else if (taking) {
            definition = line;
            return true;
        }
    }
    return false;
}

// All linetype names of a .lin file.
std::vector<std::string> names_in_lin(const std::string& path)
{
    std::vector<std::string> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The name is cut exactly as in find_in_lin, so each name listed here can be found again
        // there.
        if (!line.empty() && line[0] == '*') out.push_back(line.substr(1, line.find(',') == std::string::npos ? std::string::npos : line.find(',') - 1));
    }
    return out;
}

// The number of a shape in a shape file, read from its source (.shp) on the support path.
int shape_number(const std::string& shx, const std::string& shape)
{
    // "moltline.shx" becomes "moltline"; a name without a dot is used whole, as npos then makes
    // substr take everything.
    std::string base = shx.substr(0, shx.find_last_of('.'));
    std::string path = find_support_file(base + ".shp");
    // If no source file is found the stream does not open, the loop never runs and the result is
    // 0.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '*') continue;
        std::vector<std::string> f = split(line.substr(1), ',');
        // A shape header has the form number, byte count, name: "*132,8,ZIG" gives 132 for the
        // shape ZIG. Headers with fewer fields are skipped.
        if (f.size() >= 3) {
            std::string n = f[2];
            while (!n.empty() && (n.back() == '\r' || n.back() == ' ')) n.pop_back();
            if (upper(n) == upper(shape)) return std::atoi(f[0].c_str());
        }
    }
    // Zero means not found, and load_linetype relies on that.
    return 0;
}

// The STYLE record of a shape file (no name, flag 1), made when missing.
Record* shape_style(const std::string& shx)
{
    db::Drawing& d = db::drawing();
    for (uint64_t h : d.table("STYLE")->children()) {
        Record* r = d.find(h);
        std::optional<Group> f = r ? db::first_group(r->data, 70) : std::nullopt;
        std::optional<Group> file = r ? db::first_group(r->data, 3) : std::nullopt;
        // The file is compared without regard to case, so all shapes from one .shx share a single
        // record instead of each adding its own.
        if (f && (f->num & 1) && file && upper(file->text.str()) == upper(shx)) return r;
    }
    return d.add_table_record("STYLE", "STYLE", {db::make_str(2, ""), db::make_int(70, 1), db::make_real(40, 0.0),
                                                 db::make_real(41, 1.0), db::make_real(50, 0.0), db::make_int(71, 0),
                                                 db::make_real(42, 0.2), db::make_str(3, shx), db::make_str(4, "")});
}

// Loads one linetype into the LTYPE table (replacing a loaded one). False with a message.
bool load_linetype(const std::string& name, const std::string& description, const std::string& definition)
{
    std::vector<LinElement> elements;
    std::string error;
    if (!parse_definition(definition, elements, error)) {
        print("\nError in linetype " + name + ": " + error + "\n");
        return false;
    }
    std::vector<double> pattern;
    // The plain lengths are what define_linetype needs; shapes and texts are added to its record
    // afterwards.
    for (const LinElement& e : elements) pattern.push_back(e.length);
    db::Drawing& d = db::drawing();
    // Resolve shapes and styles before anything changes.
    std::vector<std::pair<uint64_t, int>> refs;  // style handle, shape number
    // Each element adds exactly one entry, {0, 0} for a plain one, so that refs[i] always belongs
    // to elements[i] in the rewrite below.
    for (const LinElement& e : elements) {
        if (!e.complex) {
            refs.push_back({0, 0});
            continue;
        }
        if (e.isText) {
            Record* st = d.table_record("STYLE", e.file);
            if (!st) {
                print("\nText style " + e.file + " for linetype " + name + " not found.\n");
                return false;
            }
            refs.push_back({st->handle, 0});
        } else {
            int n = shape_number(e.file, e.shapeOrText);
            if (n == 0) {
                print("\nShape " + e.shapeOrText + " for linetype " + name + " not found in " + e.file + ".\n");
                return false;
            }
            refs.push_back({shape_style(e.file)->handle, n});
        }
    }
    if (!define_linetype(name, description, pattern)) {
        print("\nInvalid linetype name " + name + ".\n");
        return false;
    }
    // Rewrite the elements with their shapes and texts.
    Record* r = d.table_record("LTYPE", name);
    // The new list is built apart because the loop is still reading r->data; it replaces the old
    // one only once complete.
    db::Groups g;
    size_t i = 0;
    for (const Group& x : r->data) {
        if (x.code == 74 || x.code == 49) {
            // Existing 74 groups are dropped, since a fresh one is written right after each length
            // (49).
            if (x.code == 74) continue;
            g.push_back(x);
            // This counts on the record holding one 49 group per element, in the order of the
            // pattern passed to define_linetype.
            const LinElement& e = elements[i];
            // Bit 2 marks a text, 4 a shape and 1 an absolute rotation: a text with A= gives 3, a
            // shape with R= gives 4, a plain dash 0.
            int flags = e.complex ? (e.isText ? 2 : 4) | (e.absolute ? 1 : 0) : 0;
            g.push_back(db::make_int(74, flags));
            if (e.complex) {
                // The shape number is 0 for a text, whose string follows in group 9 instead.
                g.push_back(db::make_int(75, refs[i].second));
                g.push_back(db::make_ref(340, refs[i].first));
                g.push_back(db::make_real(46, e.scale));
                g.push_back(db::make_real(50, e.rotation));
                g.push_back(db::make_real(44, e.x));
                g.push_back(db::make_real(45, e.y));
                if (e.isText) g.push_back(db::make_str(9, e.shapeOrText));
            }
            ++i;
            continue;
        }
        g.push_back(x);
    }
    r->data = std::move(g);
    return true;
}

Outcome linetype_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    while (!a.at_end() && !a.enter()) {
        if (!a.option("LOAD", 1)) return missing(a);
        std::string names, file;
        if (!a.word(names)) return missing(a);
        if (!a.word(file)) return missing(a);
        std::string path = find_support_file(file);
        // The extension is added only to a name without a dot, and only after the name as given
        // was not found.
        if (path.empty() && file.find('.') == std::string::npos) path = find_support_file(file + ".lin");
        if (path.empty()) return fail("Can't find file \"" + file + "\".");
        std::vector<std::string> wanted;
        // A name matched by two patterns is queued twice; the second time it is already loaded and
        // goes through the reload question.
        for (const std::string& pattern : split(names, ','))
            for (const std::string& n : names_in_lin(path))
                if (db::wc_match(n, pattern, true)) wanted.push_back(n);
        if (wanted.empty()) {
            // Linetypes every drawing holds (ByLayer, Continuous) are not in files.
            bool loaded = true;
            // Every listed name must be in the table already for the load to count as done;
            // otherwise the file is reported as lacking them.
            for (const std::string& n : split(names, ',')) loaded = loaded && table_has("LTYPE", n);
            if (loaded) continue;
            return fail("Linetype " + names + " not found in " + file + ".");
        }
        for (const std::string& n : wanted) {
            std::string realName, description, definition;
            if (!find_in_lin(path, n, realName, description, definition)) continue;
            if (table_has("LTYPE", realName)) {
                // "Linetype NAME is already loaded.  Reload it? <Y>"
                std::string w;
                bool reload = true;
                // Only a word beginning with N declines. Enter, or an answer that is not a word,
                // means reload, and the latter is left for the next step to read.
                if (a.word(w)) reload = upper(w)[0] != 'N';
                else a.enter();
                if (!reload) continue;
            }
            // One bad definition ends the command, but the linetypes loaded before it stay.
            if (!load_linetype(realName, description, definition)) return Outcome::Failed;
            print("\nLinetype " + realName + " loaded.");
        }
    }
    return Outcome::Done;
}

// ---- COLOR ----

bool set_colour(int colour)
{
    // 256 and 0 are stored by their names, the other colours as digits, such as "7".
    std::string text = colour == 256 ? "BYLAYER" : colour == 0 ? "BYBLOCK" : std::to_string(colour);
    resbuf v;
    v.restype = RTSTR;
    // The resbuf points into text, which must outlive the call below.
    v.resval.rstring = const_cast<char*>(text.c_str());
    force_sysvar("CECOLOR", v);
    return true;
}

Outcome colour_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double v = 0;
    std::string w;
    // Two failures are told apart: -2 when there is neither a number nor a word, -1 for a number
    // that is fractional or out of range, such as 3.5 or 300.
    int colour = a.number(v) ? (v == std::floor(v) && v >= 0 && v <= 256 ? int(v) : -1) : a.word(w) ? colour_number(w) : -2;
    if (colour == -2) return missing(a);
    if (colour < 0) return fail("Requires an integer between 1 and 255, or BYLAYER or BYBLOCK.");
    set_colour(colour);
    return Outcome::Done;
}

// ---- object selection of CHANGE and GROUP ----

// Objects until Enter: names, selections and sets. False on any other answer.
bool select_objects(Answers& a, std::vector<uint64_t>& out)
{
    while (!a.at_end() && !a.enter()) {
        const Token* t = a.peek();
        // One such token stands for a whole selection and is expanded into its handles. It was
        // only peeked at, so it has to be consumed here.
        if (t->kind == Token::Picks) {
            for (uint64_t h : selection_handles(t->name)) out.push_back(h);
            a.next();
            continue;
        }
        long ent[2];
        if (!a.entity(ent, nullptr, nullptr)) return false;
        uint64_t h = handle_of_name(ent);
        // An object given by name must be a live main entity; parts of another entity and erased
        // ones end the selection as a wrong answer.
        if (h == 0 || is_sub_entity(ent) || is_erased(ent)) return false;
        out.push_back(h);
    }
    // Running out of answers counts like Enter, and the list may be empty, which the callers test
    // themselves.
    return true;
}

Outcome change_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    std::vector<uint64_t> objects;
    if (!select_objects(a, objects)) return missing(a);
    if (objects.empty()) return fail("*Invalid selection*");
    if (!a.option("PROPERTIES", 1)) return missing(a);
    // Properties: read them all, then change every object (nothing changes on a bad answer).
    std::vector<std::pair<int, std::string>> changes;  // group code, value
    while (!a.at_end() && !a.enter()) {
        std::string w;
        double v = 0;
        if (a.option("LAYER", 2)) {
            if (!a.word(w)) return missing(a);
            // A layer that does not exist is created at this point, while an unknown linetype ends
            // the command.
            if (!table_has("LAYER", w) && !ensure_layer(w)) return fail("Invalid layer name.");
            changes.push_back({8, w});
        } else if (a.option("LTYPE", 2)) {
            if (!a.word(w)) return missing(a);
            if (!table_has("LTYPE", w)) return fail("Linetype " + w + " not found.  Use LINETYPE command to load it.");
            changes.push_back({6, w});
        } else if (a.option("COLOR", 1)) {
            int c = a.number(v) ? int(v) : a.word(w) ? colour_number(w) : -1;
            // Unlike for a layer, 0 (BYBLOCK) and 256 (BYLAYER) are valid for an object.
            if (c < 0 || c > 256) return missing(a);
            // The number travels as text so that all changes fit one pair type; it is turned back
            // into an integer when the list is built.
            changes.push_back({62, std::to_string(c)});
        } else {
            return missing(a);
        }
    }
    for (uint64_t h : objects) {
        ads_name ent;
        if (!name_of_handle(h, ent)) continue;
        // The list starts with the entity name, and each change is then hooked onto the end of the
        // chain.
        resbuf* list = acutBuildList(-1, ent, 0);
        for (const auto& [code, value] : changes)
            chain_last(list)->rbnext = code == 62 ? acutBuildList(62, std::atoi(value.c_str()), 0) : acutBuildList(code, value.c_str(), 0);
        int rc = acdbEntMod(list);
        // The list is released before the result is looked at, so a failure does not leak it.
        // Objects changed before the failing one keep their changes.
        acutRelRb(list);
        if (rc != RTNORM) return fail("*Invalid*");
    }
    return Outcome::Done;
}

// ---- GROUP ----

Outcome group_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    // Enter takes the default, which is Create.
    if (!a.enter() && !a.option("CREATE", 1)) return missing(a);
    std::string name, description;
    if (!a.word(name)) return missing(a);
    // A star asks for an unnamed group; its real name is generated further down.
    bool unnamed = name == "*";
    db::Drawing& d = db::drawing();
    Record* root = d.find(d.namedDictionary);
    Record* dict = nullptr;
    for (const auto& [key, h] : root->entries())
        if (key == "ACAD_GROUP") dict = d.find(h);
    if (!dict) return fail("*Invalid*");
    if (!unnamed) {
        if (!db::valid_table_name(name)) return fail("Invalid group name.");
        for (const auto& e : dict->entries())
            if (db::same_name(e.first, name)) return fail("Group " + name + " already exists.");
    }
    // Enter leaves the description empty.
    if (!a.enter()) {
        if (!a.word(description)) return missing(a);
    }
    std::vector<uint64_t> members;
    if (!select_objects(a, members)) return missing(a);
    if (members.empty()) return fail("*Invalid selection*");
    if (unnamed) {
        int n = 1;
        // Generated names are tried from 1 upwards and the first free one is taken: with *A1 and
        // *A3 present, the new group is *A2.
        auto taken = [&](const std::string& k) {
            for (const auto& e : dict->entries())
                if (e.first == k) return true;
            return false;
        };
        while (taken("*A" + std::to_string(n))) ++n;
        name = "*A" + std::to_string(n);
    } else {
        name = upper(name);
    }
    // The record is made only after every answer has been read and checked, so a failed command
    // leaves no partial group behind.
    auto g = std::make_unique<Record>();
    g->type = "GROUP";
    g->owner = dict->handle;
    // Group 300 is the description, 70 is 1 for an unnamed group, and 71 makes the group
    // selectable.
    g->data = {db::make_str(300, description), db::make_int(70, unnamed ? 1 : 0), db::make_int(71, 1)};
    // Members are referenced in the order selected, and an object picked twice is listed twice.
    for (uint64_t h : members) g->data.push_back(db::make_ref(340, h));
    uint64_t gh = d.add(std::move(g))->handle;
    // The group record carries no name of its own; this dictionary entry is what names it and lets
    // the duplicate check find it later.
    dict->lists().entries.push_back({name, gh});
    return Outcome::Done;
}

}  // namespace

// Entries are appended to the caller's table, which keeps what it already holds.
void register_table_commands(std::vector<std::pair<std::string, CommandFn>>& table)
{
    table.push_back({"LAYER", layer_command});
    table.push_back({"LINETYPE", linetype_command});
    table.push_back({"COLOR", colour_command});
    // Both spellings lead to the same handler.
    table.push_back({"COLOUR", colour_command});
    table.push_back({"CHANGE", change_command});
    table.push_back({"GROUP", group_command});
}

}  // namespace cadhost::cmd
