// Code tokens: next_token_in, getcode, match_special_point and find_special.
//
// State (module-wide, one walk at a time):
//   g_tokenizer  the walk of next_token_in and getcode (place and end of the walked text), the
//                copy of the description getcode walks and its token buffer (kTokenTextSize bytes
//                each; a longer description is cut). A text given to next_token_in or a desc given
//                to getcode (also through find_special and compare_points_by_code) starts a new
//                walk; the token buffer is overwritten by the next getcode call.
// Reads: eagle_point_toggle, the Eagle Point designators and the special-code texts of the
// settings (current_code_words), and pt_root for point names after JPN, ROT, 2ND, 3RD, HOLE3D,
// BLOCK3D and WALL3D.
#include "engine/code_tokens.h"

#include "engine/fieldpoint.h"
#include "engine/settings.h"

#include "cadhost/console.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <vector>

const char* const kSpecialKeywords =
    " COAL NE NOS PC PT CLO AZI DIST ROT SCA OH OV SMO CIR SZ RECT JPN JOG FACE3D HOLE3D BLOCK3D "
    "WALL3D OFL OFB MULT ";

const char* const kSignCodes[] = {"+0", "*0", "-0", "+1", "-1",  "+2",  "+3",  "-3",  "*4",
                                  "+4", "-4", "-04", "-5", "+5",  "*5",  "-05", "-50", "+6",
                                  "*6", "-6", "+7", "-7", "+8",  "*8",  "-8",  "-08", "-80"};
const int kSignCodeCount = static_cast<int>(sizeof(kSignCodes) / sizeof(kSignCodes[0]));

namespace {

CodeTokenizer g_tokenizer;

// Capacity of the separator set that getcode builds (designators of at most 7 characters each).
constexpr int kSeparatorSetSize = 64;
// Capacity of a word looked up in the keyword list (with its two blanks).
constexpr int kKeywordProbeSize = kTokenTextSize + 3;

const char* text_or_empty(const char* s) { return s ? s : ""; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Lower case of an ASCII letter (the module runs in the "C" locale, as tolower there).
int lower_ascii_char(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
}

// Up to 8 characters packed into one number (0 for a longer text): a word compares in one step.
uint64_t packed_word(std::string_view word)
{
    if (word.empty() || word.size() > 8) return 0;
    uint64_t v = 0;
    for (char c : word) v = (v << 8) | static_cast<unsigned char>(c);
    return v;
}

// The keywords of kSpecialKeywords packed and sorted, cut once (every keyword has at most 8
// characters).
const std::vector<uint64_t>& packed_keywords()
{
    static const std::vector<uint64_t> words = [] {
        std::vector<uint64_t> out;
        std::string_view all = kSpecialKeywords;
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find(' ', at);
            if (end == std::string_view::npos) end = all.size();
            if (end > at) out.push_back(packed_word(all.substr(at, end - at)));
            at = end + 1;
        }
        std::sort(out.begin(), out.end());
        return out;
    }();
    return words;
}

// True when word (without blanks or NUL characters) is one of the keywords.
bool is_keyword(std::string_view word)
{
    const uint64_t v = packed_word(word);
    const std::vector<uint64_t>& keywords = packed_keywords();
    return v && std::binary_search(keywords.begin(), keywords.end(), v);
}

// Every sign code begins with '+', '*' or '-'.
bool is_sign_code_start(char c) { return c == '+' || c == '*' || c == '-'; }

// Copies length characters of src (at most size - 1) into dst and terminates it.
void copy_slice(char* dst, int size, const char* src, int length)
{
    if (size <= 0) return;
    if (length > size - 1) length = size - 1;
    if (length < 0) length = 0;
    std::memcpy(dst, src, static_cast<size_t>(length));
    dst[length] = '\0';
}

// 1 when text (of length characters) begins with prefix, ignoring case; an empty prefix never matches.
int begins_with_nocase(const char* text, int length, const char* prefix)
{
    // Most prefixes differ in the first character: no length and no compare for them.
    if (!prefix || !prefix[0] || length < 1 || lower_ascii_char(text[0]) != lower_ascii_char(prefix[0]))
        return 0;
    int n = static_cast<int>(std::strlen(prefix));
    return n <= length && strncasecmp(text, prefix, static_cast<size_t>(n)) == 0;
}

// Moves the walk's place by step (backwards too), never outside the walked text.
void move_place(TokenWalk& walk, int step)
{
    if (!walk.place) return;
    char* target = walk.place + step;
    if (target > walk.end) target = walk.end;
    if (target < walk.begin) target = walk.begin;
    walk.place = target;
}

// The separators of getcode: a blank, or in Eagle Point coding with classification the
// designator characters and a blank.
void build_separators(const CodeWords& w, bool classify, char* out)
{
    size_t used = 0;
    auto append = [&](const char* part) {
        for (; *part && used + 1 < kSeparatorSetSize; ++part) out[used++] = *part;
    };
    if (w.eaglePoint && classify) {
        const char* parts[] = {"..", w.epCode, w.epDescriptionInserter, w.epClose,
                               w.epLineEnd, w.epParallelogram, w.epArc};
        for (const char* part : parts) append(text_or_empty(part));
    }
    append(" ");
    out[used] = '\0';
}

// Eagle Point designators that stand as tokens of their own, at the walk's place after white
// space. Returns the designator (and its place) or null.
const char* eagle_designator_at(const CodeWords& w, const char* at)
{
    if (std::strncmp(at, "..", 2) == 0) return "..";
    const char* designators[] = {w.epClose, w.epLineEnd, w.epParallelogram, w.epArc};
    for (const char* d : designators) {
        size_t n = std::strlen(text_or_empty(d));
        if (n > 0 && std::strncmp(at, d, n) == 0) return d;
    }
    return nullptr;
}

// The leading letters of a token, as a word; returns their count.
int leading_word(const char* token, int length, char* out, int size)
{
    int n = 0;
    while (n < length && is_ascii_letter(token[n])) ++n;
    copy_slice(out, size, token, n);
    return n;
}

// Up to 8 ASCII letters lower-cased and packed into one number; 0 for a longer text, an empty
// one or one with another character.
uint64_t packed_lower_letters(const char* text)
{
    uint64_t v = 0;
    int n = 0;
    for (; text[n]; ++n) {
        if (n == 8 || !is_ascii_letter(text[n])) return 0;
        v = (v << 8) | static_cast<unsigned char>(lower_ascii_char(text[n]));
    }
    return v;
}

bool is_user_word(const CodeWords& w, const char* word)
{
    // Equal first characters ignoring case have equal bit 5 set, and the second characters (or
    // ends) must be equal ignoring case too: cheap tests before the compare.
    if (w.wordsPacked) {
        // A word of letters equals a user word ignoring case only when that one is of letters too.
        const uint64_t packed = packed_lower_letters(word);
        if (packed) return std::binary_search(w.packedUserWords, w.packedUserWords + w.packedCount, packed);
    }
    const int first = word[0] | 0x20;
    const int second = lower_ascii_char(word[1]);
    for (const char* user : w.userWords)
        if (user && (user[0] | 0x20) == first && user[0] && lower_ascii_char(user[1]) == second &&
            strcasecmp(word, user) == 0)
            return true;
    return false;
}

// A token that ends in a digit, followed by '+' and two digits, takes the number after the '+'
// (a station). Returns 1 when it grew, 0 when there is no '+' after it, -1 for a '+' that does
// not start such a number.
int take_station_number(CodeTokenizer& tok, const char* token, int* length)
{
    const char* after = token + *length;
    if (*after != '+') return 0;
    bool digits = std::isdigit(static_cast<unsigned char>(after[1])) &&
                  std::isdigit(static_cast<unsigned char>(after[2]));
    if (*length == 0 || !digits || !std::isdigit(static_cast<unsigned char>(token[*length - 1])))
        return -1;
    int used = 0;
    std::sscanf(after + 1, "%*f%n", &used);
    if (used <= 0) {
        acutPrintf("internal error in getcode()\n");
        return -1;
    }
    *length += 1 + used;
    move_place(tok.walk, 1 + used);
    return 1;
}

// Classifies the token at token (of *length characters); may lengthen it. 1 when special.
int classify_token(CodeTokenizer& tok, const CodeWords& w, FieldPoint* points, const char* token,
                   int* length)
{
    for (;;) {
        if (*length > 0 && is_sign_code_start(token[0])) {
            char head[kTokenTextSize];
            copy_slice(head, sizeof head, token, *length);
            if (begins_with_sign_code(head)) return 1;
        }
        int station = take_station_number(tok, token, length);
        if (station < 0) return 0;
        if (station == 0) break;
    }
    // A special can only match when its first character is the token's (ignoring case).
    const int first = *length > 0 ? lower_ascii_char(token[0]) : -1;
    auto may_begin = [first](const char* special) { return special && lower_ascii_char(special[0]) == first; };
    const char* pointCodes[] = {"JPN", "ROT", "2ND", "3RD"};
    for (const char* special : pointCodes)
        if (may_begin(special) && match_special_point_in(tok.walk, token, length, special, points)) return 1;
    if (may_begin(w.face3D) && begins_with_nocase(token, *length, w.face3D)) return 1;
    const char* pointFaces[] = {w.hole3D, w.block3D, w.wall3D};
    for (const char* special : pointFaces)
        if (may_begin(special) && match_special_point_in(tok.walk, token, length, special, points))
            return 1;
    if (may_begin(w.jog) && begins_with_nocase(token, *length, w.jog)) {
        *length = static_cast<int>(tok.walk.end - token);
        tok.walk.place = tok.walk.end;
        return 1;
    }
    char word[kTokenTextSize];
    const int letters = leading_word(token, *length, word, sizeof word);
    if (!letters) return 0;
    return is_keyword(std::string_view(word, static_cast<size_t>(letters))) || is_user_word(w, word);
}

}  // namespace

int is_special_keyword(const char* word)
{
    if (!word || !word[0]) return 0;
    // A word without blanks is found in the list only as a whole keyword.
    if (!std::strchr(word, ' ')) return is_keyword(word) ? 1 : 0;
    char probe[kKeywordProbeSize];
    probe[0] = ' ';
    size_t n = std::strlen(word);
    if (n > sizeof probe - 3) n = sizeof probe - 3;
    std::memcpy(probe + 1, word, n);
    probe[n + 1] = ' ';
    probe[n + 2] = '\0';
    return std::strstr(kSpecialKeywords, probe) != nullptr;
}

int begins_with_sign_code(const char* text)
{
    if (!text || !is_sign_code_start(text[0])) return 0;
    for (const char* code : kSignCodes)
        if (std::strncmp(text, code, std::strlen(code)) == 0) return 1;
    return 0;
}

char* next_token_in_walk(TokenWalk& walk, char* text, const char* separators, int* length, int step)
{
    if (text) {
        walk.begin = walk.place = text;
        walk.end = text + std::strlen(text);
    }
    if (!walk.place) {
        if (length) *length = 0;
        return nullptr;
    }
    if (!separators && !length) {
        move_place(walk, step);
        return walk.place;
    }
    const char* seps = text_or_empty(separators);
    char* p = walk.place;
    char* start = nullptr;
    if (seps[0] && !seps[1]) {
        // One separator (a blank, as getcode mostly walks): no set search per character.
        const char sep = seps[0];
        while (p < walk.end && (*p == '\0' || *p == sep)) ++p;
        start = p;
        while (p < walk.end && *p != '\0' && *p != sep) ++p;
    } else {
        while (p < walk.end && (*p == '\0' || char_in_set(*p, seps))) ++p;
        start = p;
        while (p < walk.end && *p != '\0' && !char_in_set(*p, seps)) ++p;
    }
    int n = static_cast<int>(p - start);
    if (length) *length = n;
    walk.place = p;
    return n > 0 ? start : nullptr;
}

char* next_token_in(char* text, const char* separators, int* length, int step)
{
    return next_token_in_walk(g_tokenizer.walk, text, separators, length, step);
}

int match_special_point_in(TokenWalk& walk, const char* token, int* length, const char* special,
                           FieldPoint* list)
{
    if (!token || !length || !begins_with_nocase(token, *length, special)) return 0;
    int specialLength = static_cast<int>(std::strlen(special));
    if (!list) return 1;  // no points, so no point name can follow
    FieldPoint* named = FindLongestPointName(list, token + specialLength);
    if (named) {
        int newLength = specialLength + static_cast<int>(std::strlen(named->name));
        move_place(walk, newLength - *length);
        *length = newLength;
    }
    return 1;
}

int match_special_point(const char* token, int* length, const char* special, FieldPoint* list)
{
    return match_special_point_in(g_tokenizer.walk, token, length, special, list);
}

const char* getcode_in(CodeTokenizer& tok, const CodeWords& words, FieldPoint* points,
                       const char* desc, int* isSpecial)
{
    if (isSpecial) *isSpecial = 0;
    if (desc && !desc[0]) return desc;
    bool classify = isSpecial != nullptr;
    char separators[kSeparatorSetSize];
    build_separators(words, classify, separators);
    if (desc) {
        // A new walk over the copy, as next_token_in_walk(tok.walk, tok.text, ...) starts it.
        const size_t length = std::strlen(desc);
        const size_t kept = length < sizeof tok.text ? length : sizeof tok.text - 1;
        std::memcpy(tok.text, desc, kept);
        tok.text[kept] = '\0';
        tok.walk.begin = tok.walk.place = tok.text;
        tok.walk.end = tok.text + kept;
    }
    if (!tok.walk.place) return nullptr;
    if (words.eaglePoint && classify) {
        const char* at = tok.walk.place;
        while (at < tok.walk.end && std::isspace(static_cast<unsigned char>(*at))) ++at;
        if (const char* designator = eagle_designator_at(words, at)) {
            int n = std::strncmp(designator, "..", 2) == 0 ? 2 : static_cast<int>(std::strlen(designator));
            tok.walk.place = const_cast<char*>(at) + n;
            *isSpecial = 1;
            copy_slice(tok.token, sizeof tok.token, designator, n);
            return tok.token;
        }
    }
    int length = 0;
    char* token = next_token_in_walk(tok.walk, nullptr, separators, &length, 0);
    if (!token) return nullptr;
    if (classify) *isSpecial = classify_token(tok, words, points, token, &length);
    copy_slice(tok.token, sizeof tok.token, token, length);
    return tok.token;
}

CodeWords current_code_words()
{
    CodeWords w;
    w.eaglePoint = eagle_point_toggle;
    w.epCode = gszEPCode;
    w.epDescriptionInserter = gszEPDescriptionInserter;
    w.epClose = gszEPClose;
    w.epLineEnd = gszEPLineEnd;
    w.epParallelogram = gszEPParallelogram;
    w.epArc = gszEPArc;
    w.face3D = gszFace3D;
    w.hole3D = gszHole3D;
    w.block3D = gszBlock3D;
    w.wall3D = gszWall3D;
    w.jog = gszJog;
    const char* user[CodeWords::kUserWordCount] = {
        addFieldCodeDesc, third_point_str, second_point_str, smo_str, cir_str, ofl_str, ofb_str,
        clo_str, sz_str, rot_str, azi_str, dist_str, rect_str, mult_str,
        ne_str, ns_str, oh_str, ov_str, pc_str, pt_str, str7a,
        str7b, jpn_str, gszJog, gszFace3D, gszHole3D, gszBlock3D, gszWall3D};
    for (int i = 0; i < CodeWords::kUserWordCount; ++i) w.userWords[i] = user[i];
    return w;
}

void pack_user_words(CodeWords& w)
{
    w.packedCount = 0;
    for (const char* user : w.userWords)
        if (const uint64_t packed = user ? packed_lower_letters(user) : 0) w.packedUserWords[w.packedCount++] = packed;
    std::sort(w.packedUserWords, w.packedUserWords + w.packedCount);
    w.wordsPacked = true;
}

namespace {

// The words of the settings, made once: they point to the settings' own texts, whose places do
// not change; only the coding toggle is read anew.
const CodeWords& module_code_words()
{
    static CodeWords words = current_code_words();
    words.eaglePoint = eagle_point_toggle;
    return words;
}

}  // namespace

const char* getcode(const char* desc, int* isSpecial)
{
    return getcode_in(g_tokenizer, module_code_words(), pt_root, desc, isSpecial);
}

namespace {

// The walk getcode(desc, nullptr) and its following calls make through desc (of length
// characters) until a token passes hit_at (or to the end), made directly: desc is cut into
// tok.text like getcode does, the tokens are the runs of non-blank characters, and the walk's
// place and token buffer end as getcode leaves them (the passing token in tok.token). False when
// no token passes.
template <class HitAt>
bool walk_blank_tokens(CodeTokenizer& tok, const char* desc, size_t length, HitAt hit_at)
{
    const int kept = length < sizeof tok.text ? static_cast<int>(length) : static_cast<int>(sizeof tok.text) - 1;
    copy_slice(tok.text, sizeof tok.text, desc, kept);
    char* p = tok.text;
    char* end = tok.text + kept;
    tok.walk.begin = tok.text;
    tok.walk.end = end;
    const char* last = nullptr;
    int lastLength = 0;
    bool found = false;
    while (p < end && !found) {
        while (p < end && *p == ' ') ++p;
        if (p == end) break;
        last = p;
        while (p < end && *p != ' ') ++p;
        lastLength = static_cast<int>(p - last);
        found = hit_at(last, lastLength);
    }
    tok.walk.place = p;
    if (last) copy_slice(tok.token, sizeof tok.token, last, lastLength);
    return found;
}

// 1 when special (n > 0 characters) stands somewhere in desc at the start of a blank-cut token.
bool begins_a_token(const char* desc, const char* special, size_t n)
{
    for (const char* p = std::strchr(desc, special[0]); p; p = std::strchr(p + 1, special[0]))
        if ((p == desc || p[-1] == ' ') && std::strncmp(p, special, n) == 0) return true;
    return false;
}

// The module-wide walk restarted on an empty text: getcode(nullptr, ...) and next_token_in
// find no further token.
void end_module_walk()
{
    g_tokenizer.text[0] = '\0';
    g_tokenizer.walk.begin = g_tokenizer.walk.place = g_tokenizer.walk.end = g_tokenizer.text;
}

}  // namespace

int find_special(const char* desc, const char* special, double* value, char** rest, int prefixOk)
{
    if (!desc || !special) {
        acutPrintf("\nERROR: 'find_special' in tarnex received bad arguments.");
        return 0;
    }
    // Special codes are short: counted here rather than by calls into the library.
    size_t n = 0;
    while (special[n]) ++n;
    size_t shortest = 0;
    while (shortest < n && desc[shortest]) ++shortest;
    if (shortest < n) return 0;  // shorter than special: the walk is left as it was
    if (n > 0 && !begins_a_token(desc, special, n)) {
        // No token can pass: the walk restarts and ends at once, as after a full walk.
        end_module_walk();
        return 0;
    }
    const size_t length = std::strlen(desc);
    if (std::strcmp(desc, special) == 0) {
        // The whole description: no number follows, and the rest is its end.
        if (value) *value = 0.0;
        if (rest) *rest = const_cast<char*>(desc) + n;
        return 1;
    }
    // A token passes when it begins with special and, unless prefixOk, no letter follows.
    auto token_hit = [&](const char* token, int tokenLength) {
        if (static_cast<size_t>(tokenLength) < n) return false;
        if (n > 0 && (token[0] != special[0] || std::memcmp(token, special, n) != 0)) return false;
        char after = static_cast<size_t>(tokenLength) > n ? token[n] : '\0';
        return prefixOk || !std::isalpha(static_cast<unsigned char>(after));
    };
    if (!walk_blank_tokens(g_tokenizer, desc, length, token_hit)) return 0;
    const char* hit = g_tokenizer.token;
    if (value) *value = hit[n] ? std::atof(hit + n) : 0.0;
    if (rest) {
        const char* at = std::strstr(desc, hit);
        *rest = at ? const_cast<char*>(at) + n : nullptr;
    }
    return 1;
}

TokenStarts::TokenStarts(const char* text)
{
    if (!text) {
        // find_special reports a missing text: every special is let through to it.
        for (unsigned long long& word : bits_) word = ~0ULL;
        return;
    }
    for (const char* p = text; *p; ++p) {
        if (p > text && p[-1] != ' ') continue;
        const unsigned char u = static_cast<unsigned char>(*p);
        bits_[u >> 6] |= 1ULL << (u & 63);
    }
}

int is_number_char(char c)
{
    return c == '.' || c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c));
}

int char_in_set(char c, const char* set)
{
    return c != '\0' && set && std::strchr(set, c) != nullptr;
}

void rtrim(char* s)
{
    if (!s) return;
    size_t n = std::strlen(s);
    while (n > 0 && std::isspace(static_cast<unsigned char>(s[n - 1]))) --n;
    s[n] = '\0';
}

void remove_spaces(char* s)
{
    if (!s) return;
    char* out = s;
    for (const char* in = s; *in; ++in)
        if (!std::isspace(static_cast<unsigned char>(*in))) *out++ = *in;
    *out = '\0';
}
