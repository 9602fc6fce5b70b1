// Description normalization and multiple codes.
//
// State: none of its own. Reads and writes pt_root, num_pnts, num_base_pnts (fieldpoint.h),
// code_split_mode and editor_state; upper-cases the 28 special-code settings in place; reads the
// coding toggles, the Eagle Point designators, the 3D and JOG texts and
// gbMultipleCodesAreLineworkOnly; reads rooter, def_index and num_defs (num_defs is recounted
// when the table has no index).
#include "engine/description_normalize.h"

#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "host/pending.h"
#include "util/cstring_helpers.h"

#include "cadhost/console.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Kinds of substitution rows: a whole word, or one character.
constexpr int kWordRow = 1;
constexpr int kCharRow = 2;

struct SubstitutionRow {
    char* user;               // the setting holding the user's text
    const char* keyword;
    const char* replacement;
    int kind;
};

// One slot of the longest-first order.
struct Slot {
    const char* user;
    const char* replacement;
    int kind;
    bool isMult;
};

constexpr int kRowCount = 28;
constexpr int kMultRow = 1;

// The rows in their tie-break order.
void substitution_rows(SubstitutionRow rows[kRowCount])
{
    const SubstitutionRow table[kRowCount] = {
        {rect_str, "RECT", " RECT", kWordRow},   {mult_str, "MULT", " MULT ", kWordRow},
        {dist_str, "DIST", " DIST", kWordRow},   {azi_str, "AZI", " AZI", kWordRow},
        {clo_str, "CLO", " CLO ", kWordRow},     {ofl_str, "OFL", " OFL", kWordRow},
        {ofb_str, "OFB", " OFB", kWordRow},      {rot_str, "ROT", " ROT", kWordRow},
        {second_point_str, "2ND", " 2ND ", kWordRow}, {third_point_str, "3RD", " 3RD ", kWordRow},
        {smo_str, "SMO", " SMO ", kWordRow},     {cir_str, "CIR", " CIR", kWordRow},
        {jpn_str, "JPN", " JPN", kWordRow},      {ne_str, "NE", " NE ", kWordRow},
        {ns_str, "NOS", " NOS ", kWordRow},      {oh_str, "OH", " OH", kWordRow},
        {ov_str, "OV", " OV", kWordRow},         {sz_str, "SZ", " SZ", kWordRow},
        {pc_str, "PC", " PC ", kWordRow},        {pt_str, "PT", " PT ", kWordRow},
        {str7a, "+7", " +7 ", kWordRow},         {str7b, "-7", " -7 ", kWordRow},
        {addFieldCodeDesc, "//", "//", kWordRow}, {ac, "*", "*", kCharRow},
        {pc, "+", "+", kCharRow},                {mc, "-", "-", kCharRow},
        {uc, "_", "_", kCharRow},                {dc, "/", "/", kCharRow},
    };
    for (int i = 0; i < kRowCount; ++i) rows[i] = table[i];
}

bool own_coding() { return !eagle_point_toggle && !CAiCE_toggle; }

// The rows whose user text differs from the keyword, longest user text first (table order on
// equal length). An empty user text stands for nothing and gets no slot.
std::vector<Slot> longest_first_slots(const SubstitutionRow rows[kRowCount])
{
    std::vector<Slot> slots;
    bool picked[kRowCount] = {};
    for (int pass = 0; pass < kRowCount; ++pass) {
        int best = -1;
        size_t bestLength = 0;
        for (int i = 0; i < kRowCount; ++i) {
            if (picked[i] || !rows[i].user[0] || !std::strcmp(rows[i].user, rows[i].keyword))
                continue;
            size_t n = std::strlen(rows[i].user);
            if (best < 0 || n > bestLength) {
                best = i;
                bestLength = n;
            }
        }
        if (best < 0) break;
        picked[best] = true;
        slots.push_back({rows[best].user, rows[best].replacement, rows[best].kind, best == kMultRow});
    }
    return slots;
}

const char kOwnSigns[] = "+-*/\\_";

bool follows_word(char after)
{
    return after == ' ' || after == '\0' || after == '/' || after == '-' || after == '+' ||
           after == '.' || std::isdigit(static_cast<unsigned char>(after));
}

// Replaces the word slot at desc[i] when it stands there; *written = characters written.
bool replace_word_at(FieldPoint* pt, size_t i, const Slot& slot, bool own, size_t* written)
{
    char* d = pt->desc;
    const char* u = slot.user;
    if (upper_ascii_of(d[i]) != u[0]) return false;
    size_t n = std::strlen(u);
    bool startOk = i == 0 || d[i - 1] == ' ' || u[0] == '.' || (own && char_in_set(u[0], kOwnSigns));
    if (!startOk || strncasecmp(d + i, u, n) != 0) return false;
    char after = d[i + n];
    bool endOk = follows_word(after) || (slot.isMult && n > 1) ||
                 (own && char_in_set(u[n - 1], kOwnSigns) && !char_in_set(after, kOwnSigns));
    if (!endOk) return false;
    bool digitAfter = std::isdigit(static_cast<unsigned char>(after)) != 0;
    if (digitAfter && std::isdigit(static_cast<unsigned char>(u[n - 1]))) return false;
    if (digitAfter && u[n - 1] == '.' && has_numeric_argument(d, d + i)) return false;

    const char* r = slot.replacement;
    if (i > 0 && d[i - 1] == ' ' && r[0] == ' ') ++r;
    size_t rn = std::strlen(r);
    if (after == ' ' && rn > 0 && r[rn - 1] == ' ') --rn;
    size_t length = std::strlen(d);
    if (length - n + rn >= static_cast<size_t>(kFieldTextSize)) {
        acutPrintf("\nMaximum description length exceeded by replacing %s with %s on point #%s.\n",
                   u, slot.replacement, pt->name);
        return false;
    }
    std::memmove(d + i + rn, d + i + n, length - i - n + 1);
    std::memcpy(d + i, r, rn);
    *written = rn;
    return true;
}

// Replaces the character slot at desc[i] (a user text of one or two characters) by its keyword.
bool replace_char_at(char* d, size_t i, const Slot& slot, const char* keyword)
{
    if (d[i] != slot.user[0]) return false;
    size_t n = std::strlen(slot.user);
    if (n < 1 || n > 2) return false;
    if (n == 2 && d[i + 1] != slot.user[1]) return false;
    d[i] = keyword[0];
    if (n == 2) std::memmove(d + i + 1, d + i + 2, std::strlen(d + i + 2) + 1);
    return true;
}

void substitute_user_texts(FieldPoint* pt, const std::vector<Slot>& slots, bool own)
{
    char* d = pt->desc;
    size_t i = 0;
    while (d[i]) {
        size_t advance = 1;
        for (const Slot& slot : slots) {
            size_t written = 0;
            if (slot.kind == kWordRow ? replace_word_at(pt, i, slot, own, &written)
                                      : replace_char_at(d, i, slot, slot.replacement)) {
                advance = slot.kind == kWordRow ? written : 1;
                break;
            }
        }
        i += advance;
    }
}

// Cuts the description at the first note marker; the rest becomes the note.
void split_off_note(FieldPoint* pt, const char* marker, bool own)
{
    size_t codeMarkerLength = std::strlen(addFieldCodeDesc);
    size_t markerLength = std::strlen(marker);
    for (char* p = pt->desc; *p; ++p) {
        if (*p != addFieldCodeDesc[0] && *p != marker[0]) continue;  // neither marker starts here
        if (own && codeMarkerLength && !std::strncmp(p, addFieldCodeDesc, codeMarkerLength)) {
            std::snprintf(pt->note, sizeof pt->note, "/%s", p + codeMarkerLength);
            *p = '\0';
            return;
        }
        if (markerLength && !std::strncmp(p, marker, markerLength)) {
            bounded_copy(pt->note, p + markerLength);
            *p = '\0';
            return;
        }
    }
}

// Inserts made right after pt in the list and counts it.
void link_after(FieldPoint* pt, FieldPoint* made)
{
    made->next = pt->next;
    pt->next = made;
    ++num_pnts;
}

// The place of the first token of desc that is the word (not followed by a letter), or null.
char* find_token_word(char* desc, const char* word)
{
    size_t n = std::strlen(word);
    for (char* p = desc; (p = std::strstr(p, word)) != nullptr; ++p) {
        bool starts = p == desc || *(p - 1) == ' ';
        if (starts && !std::isalpha(static_cast<unsigned char>(p[n]))) return p;
    }
    return nullptr;
}

void expand_mult_codes()
{
    for (FieldPoint* p = pt_root; p; p = p->next) {
        if (!find_special(p->desc, "MULT", nullptr, nullptr, 0)) continue;
        char* at = find_token_word(p->desc, "MULT");
        if (!at) continue;
        FieldPoint* made = new_field_point();
        if (!made) {
            acutPrintf("\nOut of memory expanding the MULT code of point #%s.", p->name);
            return;
        }
        bounded_copy(made->desc, at + 4);
        *at = '\0';
        made->x = p->x;
        made->y = p->y;
        made->z = p->z;
        bounded_copy(made->name, p->name);
        made->splitFrom = p;
        link_after(p, made);
        trim_string(p->desc, 0, nullptr, nullptr);
        trim_string(made->desc, 0, nullptr, nullptr);
        bounded_copy(made->origDesc, made->desc);
    }
}

// The DEFAULT definition of the table, or null when the table has none (a point without a
// definition stands for DEFAULT everywhere).
FieldCodeDef* table_default_def()
{
    int created = 0;
    FieldCodeDef* d = get_default_def(&created);
    if (created) {
        delete d;
        return nullptr;
    }
    return d;
}

int fixed_param_kind(const FieldCodeDef* def, int index)
{
    switch (index) {
    case 1: return def->fixedParam1;
    case 2: return def->fixedParam2;
    case 3: return def->fixedParam3;
    default: return 0;
    }
}

// Appends a blank and text to the point's description, bounded to the field.
void append_to_desc(FieldPoint* pt, const char* text)
{
    bounded_append(pt->desc, " ");
    bounded_append(pt->desc, text);
}

// The definition find_def_in_list gave the last code looked up; forgotten once a point is split
// off (that may ask a question), else the table does not change while codes are split.
struct LastCodeDef {
    std::string code;
    FieldCodeDef* def = nullptr;
    bool valid = false;
};

FieldCodeDef* code_definition(const std::string& code, LastCodeDef& last)
{
    if (!last.valid || last.code != code) {
        last.code = code;
        last.def = find_def_in_list(code.c_str(), rooter);
        last.valid = true;
    }
    return last.def;
}

// Splits the multiple codes of one point; tok is a work tokenizer (its walk starts anew), words
// those of the settings (their coding toggle is read anew, they are packed again after a question
// may have been asked), last the last code's definition.
void split_point_codes(FieldPoint* p, CodeTokenizer& tok, CodeWords& words, LastCodeDef& last)
{
    tok.walk = TokenWalk{};
    words.eaglePoint = eagle_point_toggle;
    int special = 0;
    std::string specials;
    const char* t = getcode_in(tok, words, pt_root, p->desc, &special);
    while (t && special) {
        if (!specials.empty()) specials += ' ';
        specials += t;
        t = getcode_in(tok, words, pt_root, nullptr, &special);
    }
    if (!t) {
        bounded_copy(p->desc, specials.c_str());
        return;
    }
    std::string code = t;
    std::string desc = code;
    if (!specials.empty()) desc += " " + specials;
    bounded_copy(p->desc, desc.c_str());

    FieldPoint* current = p;
    FieldCodeDef* codeDef = code_definition(code, last);
    int applied = 0;
    bool lineEndHeld = false;
    while ((t = getcode_in(tok, words, pt_root, nullptr, &special)) != nullptr) {
        if (eagle_point_toggle && special && !std::strcmp(t, "..")) {
            lineEndHeld = true;
            continue;
        }
        if (special) {
            append_to_desc(current, t);
            continue;
        }
        if (code == t) continue;
        if (codeDef && applied < 3 && fixed_param_kind(codeDef, applied + 1) != 0) {
            apply_fixed_param(p, codeDef, t, ++applied);
            continue;
        }
        std::string further = t;
        const bool mayAsk = code_split_mode == 0;
        FieldPoint* made = make_new_point(current, further.c_str(), lineEndHeld ? ".." : nullptr);
        last.valid = false;  // it may have asked a question
        if (mayAsk) pack_user_words(words);
        lineEndHeld = false;
        if (made == p) break;
        current = made;
    }
    if (lineEndHeld) append_to_desc(current, "..");
}

// The separators of code texts under the current coding method.
std::string code_separators()
{
    if (eagle_point_toggle) {
        std::string s;
        for (const char* d : {static_cast<const char*>(gszEPCode), static_cast<const char*>(gszEPLineEnd),
                              static_cast<const char*>(gszEPArc),
                              static_cast<const char*>(gszEPDescriptionInserter),
                              static_cast<const char*>(gszEPClose),
                              static_cast<const char*>(gszEPParallelogram)})
            s += d;
        return s + " ";
    }
    if (CAiCE_toggle) return " ";
    return "+-* ,;";
}

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A station such as 12+50.25 whose '+' is at plus moves from the description to the front of the
// note. 1 when it moved.
bool move_station_to_note(FieldPoint* pt, char* plus)
{
    char* d = pt->desc;
    if (plus == d || !is_digit(plus[-1]) || !is_digit(plus[1]) || !is_digit(plus[2])) return false;
    char* start = plus;
    while (start > d && is_digit(start[-1])) --start;
    int used = 0;
    if (std::sscanf(start, "%*d+%*f%n", &used) != 0 || used <= 0) return false;
    std::string station(start, static_cast<size_t>(used));
    std::string note = station;
    if (pt->note[0]) note += " " + std::string(pt->note);
    bounded_copy(pt->note, note.c_str());
    std::memmove(start, start + used, std::strlen(start + used) + 1);
    return true;
}

// In Eagle Point coding a description that begins with the arc designator gets the code in front
// of it. Returns the place of the designator afterwards.
char* arc_designator_to_back(char* d, const std::string& separators)
{
    size_t n = std::strlen(gszEPArc);
    const char* from = d + n;
    size_t codeLength = std::strcspn(from, separators.c_str());
    std::string moved = std::string(from, codeLength) + gszEPArc;
    bounded_copy(d, kFieldTextSize, moved.c_str());
    return d + (codeLength < std::strlen(d) ? codeLength : std::strlen(d));
}

void extract_code_text(FieldPoint* pt, const std::string& separators)
{
    char* d = pt->desc;
    if (CAiCE_toggle && is_digit(d[0])) {
        std::snprintf(pt->codeText, sizeof pt->codeText, "%d", std::atoi(d));
        return;
    }
    char* sep = d + std::strcspn(d, separators.c_str());
    if (*sep == '+' && move_station_to_note(pt, sep)) sep = d + std::strcspn(d, separators.c_str());
    size_t arcLength = std::strlen(gszEPArc);
    if (eagle_point_toggle && sep == d && *d && arcLength && !std::strncmp(d, gszEPArc, arcLength))
        sep = arc_designator_to_back(d, separators);
    size_t codeLength = static_cast<size_t>(sep - d);
    if (codeLength > sizeof pt->codeText - 1) codeLength = sizeof pt->codeText - 1;
    std::memcpy(pt->codeText, d, codeLength);
    pt->codeText[codeLength] = '\0';
    if (is_special_keyword(pt->codeText)) pt->codeText[0] = '\0';
}

}  // namespace

int has_numeric_argument(const char* desc, const char* at)
{
    if (!desc || !at || at == desc || !is_number_char(*at)) return 0;
    const char* keywords[] = {"AZI", "DIST", "ROT", "OH", "OV", "SZ", "RECT", gszJog, gszBlock3D, gszWall3D};
    for (const char* k : keywords) {
        size_t n = std::strlen(k);
        if (!n) continue;
        for (const char* p = std::strstr(desc, k); p && p + n <= at; p = std::strstr(p + 1, k))
            return 1;
    }
    return 0;
}

void split_note_at(FieldPoint* pt, const char* marker)
{
    if (!pt || !marker || !marker[0]) return;
    size_t from = 0;
    while (pt->desc[from] && pt->desc[from] == pt->origDesc[from]) ++from;
    size_t n = std::strlen(marker);
    for (size_t i = from; pt->origDesc[i]; ++i) {
        if (strncasecmp(pt->origDesc + i, marker, n) != 0) continue;
        if (i < std::strlen(pt->desc)) pt->desc[i] = '\0';
        bounded_copy(pt->note, pt->origDesc + i);
        return;
    }
}

void apply_fixed_param(FieldPoint* pt, FieldCodeDef* def, const char* value, int index)
{
    if (!pt || !def || !value) return;
    static const char* const kParamCodes[] = {nullptr, nullptr, " SZ", " ROT", " AZI", " DIST",
                                              " OH", " OV", " OFL", " OFB"};
    int kind = fixed_param_kind(def, index);
    if (kind == 1) {
        std::string oldNote = pt->note;
        pt->note[0] = '\0';
        split_note_at(pt, value);
        std::string taken = pt->note;
        taken = taken.substr(0, taken.find(' '));
        std::string note = oldNote;
        if (!taken.empty()) note = oldNote.empty() ? taken : oldNote + " " + taken;
        bounded_copy(pt->note, note.c_str());
    } else if (kind >= 2 && kind <= 9) {
        bounded_append(pt->desc, kParamCodes[kind]);
        bounded_append(pt->desc, value);
    }
}

FieldPoint* make_new_point(FieldPoint* pt, const char* code, const char* suffix)
{
    if (!pt || !code) return pt;
    if (eagle_point_toggle || CAiCE_toggle) code_split_mode = 1;
    if (code_split_mode == -1) {
        split_note_at(pt, code);
        return pt;
    }
    if (code_split_mode == 0) {
        int answer = ask_multiple_codes(pt, code);
        editor_state = answer;
        if (answer == kKeepThisOne || answer == kSplitNone) {
            split_note_at(pt, code);
            if (answer == kSplitNone) code_split_mode = -1;
            return pt;
        }
        if (answer == kSplitAll) code_split_mode = 1;
    }
    FieldPoint* made = new_field_point();
    if (!made) {
        acutPrintf("\nOut of memory splitting code %s off point #%s.", code, pt->name);
        return pt;
    }
    std::snprintf(made->desc, sizeof made->desc, "%s%s", code, suffix ? suffix : "");
    if (!gbMultipleCodesAreLineworkOnly) {
        bounded_copy(made->note, pt->note);
        pt->note[0] = '\0';
    }
    made->x = pt->x;
    made->y = pt->y;
    made->z = pt->z;
    bounded_copy(made->origDesc, pt->origDesc);
    bounded_copy(made->name, pt->name);
    made->splitFrom = pt;
    made->figure_state = 0;
    made->figure_open = 1;
    pt->def = table_default_def();
    link_after(pt, made);
    return made;
}

void split_multiple_codes()
{
    expand_mult_codes();
    if (rooter && !def_index) {
        num_defs = 0;
        for (FieldCodeDef* d = rooter; d; d = d->next) ++num_defs;
    }
    FieldCodeDef* splitDef = table_default_def();
    if (splitDef) default_def = splitDef;
    for (FieldPoint* p = pt_root; p; p = p->next) {
        p->figure_state = 0;
        p->figure_open = 1;
        p->def = nullptr;
        p->splitFrom = nullptr;
    }
    num_base_pnts = num_pnts;
    CodeTokenizer tok;
    CodeWords words = current_code_words();  // the settings' texts stay in their places
    pack_user_words(words);
    LastCodeDef last;
    PointNameScope names(pt_root);  // the points split off repeat the names of their points
    for (FieldPoint* p = pt_root; p; p = p->next) split_point_codes(p, tok, words, last);
}

void extract_code_texts()
{
    std::string separators = code_separators();
    for (FieldPoint* p = pt_root; p; p = p->next) extract_code_text(p, separators);
}

namespace {

// What normalizing a description takes from the settings: the same for every point of a run.
struct NormalizeSettings {
    std::vector<Slot> slots;
    bool own = false;
    const char* marker = nullptr;
};

// Upper-cases the special-code settings in place and orders their substitutions.
NormalizeSettings normalize_settings()
{
    NormalizeSettings settings;
    SubstitutionRow rows[kRowCount];
    substitution_rows(rows);
    for (SubstitutionRow& row : rows) upper_ascii(row.user);
    settings.slots = longest_first_slots(rows);
    settings.own = own_coding();
    settings.marker = eagle_point_toggle ? " " : (dc[0] ? dc : "/");
    return settings;
}

void normalize_with(FieldPoint* pt, const NormalizeSettings& settings)
{
    bounded_copy(pt->origDesc, pt->desc);
    pt->note[0] = '\0';
    split_off_note(pt, settings.marker, settings.own);
    substitute_user_texts(pt, settings.slots, settings.own);
    to_upper(pt->desc);
}

}  // namespace

void normalize_description(FieldPoint* pt)
{
    if (!pt) return;
    normalize_with(pt, normalize_settings());
}

void normalize_point_codes(PopDialog* mainDialog)
{
    (void)mainDialog;  // its progress tiles wait for the dialog framework
    if (pt_root) {
        const NormalizeSettings settings = normalize_settings();
        for (FieldPoint* p = pt_root; p; p = p->next) normalize_with(p, settings);
    }
    split_multiple_codes();
    extract_code_texts();
}
