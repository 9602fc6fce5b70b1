// The field-code definition record, the module-wide code table and its lookups.
//
// State of this unit:
//   rooter, num_defs, def_index  the code table (see codetable.h); written by the definition
//                                reader, the editor and build_def_index; freed by free_code_table.
//   default_def                  DEFAULT definition of the current drawing run or report; set
//                                and owned by those callers.
//   retired_lists                lists replaced by a reload that may still be referenced (field
//                                points, the editor); freed with the table by free_code_table.
// Reads: defs_changed (cleared when the table is freed), eagle_point_toggle, CAiCE_toggle,
// sort_by_layer, default_symbol, default_symbol_size, default_text_size.
#include "engine/codetable.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/sysvar.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "host/pending.h"
#include "util/cstring_helpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

// Keeps the field-code definitions as a linked list headed by rooter, with def_index as a sorted
// array of pointers to the same nodes. A lookup through defined cuts a code word out of the text
// and has find_code search that array, so build_def_index has to run after a change to the list or
// to a code. find_def_in_list walks the list it is given and needs no index. The definition's own
// methods turn its settings into layer names, block names and a symbol scale. The list owns the
// nodes and the index borrows them, so a pointer returned by a lookup lasts only as long as its
// list.
FieldCodeDef* rooter = nullptr;
int num_defs = 0;
FieldCodeDef** def_index = nullptr;
FieldCodeDef* default_def = nullptr;

namespace {

std::vector<FieldCodeDef*> retired_lists;

bool is_clayer(const char* layer)
{
    return !strcasecmp(layer, "CLAYER");
}

const char* or_empty(const char* s)
{
    return s ? s : "";
}

// out = a followed by b and c, cut to outSize.
void join_name(char* out, size_t outSize, const char* a, const char* b, const char* c = "")
{
    if (outSize == 0) return;
    const char* parts[] = {or_empty(a), or_empty(b), or_empty(c)};
    for (const char* part : parts) {
        // Copying part by part would overwrite a source that lies in out before it was read, as
        // when a caller extends a name in place.
        if (part >= out && part < out + outSize) {
            // A part inside out: joined apart first.
            const std::string joined = std::string(parts[0]) + parts[1] + parts[2];
            bounded_copy(out, outSize, joined.c_str());
            return;
        }
    }
    size_t used = 0;
    for (const char* part : parts) {
        // One byte is held back for the terminator, and once out is full the remaining parts copy
        // 0 bytes. With outSize 8, "V-", "TREE" and "_PNTS" give "V-TREE_".
        const size_t n = std::min(std::strlen(part), outSize - 1 - used);
        std::memcpy(out + used, part, n);
        used += n;
    }
    out[used] = '\0';
}

// Layer of the point's own field: the current layer for "CLAYER".
const char* own_layer(const char* layer, const char* currentLayer)
{
    // Layer "0" exists in every drawing, so it serves when the caller does not know the current
    // layer.
    if (is_clayer(layer)) return currentLayer ? currentLayer : "0";
    return layer;
}

// Label layer: the fixed name unless separateLayers is 1 or 3; then the own field, or prefix +
// layer + suffix when that is empty.
void label_layer(char* out, size_t outSize, const FieldCodeDef& d, const char* fixedName,
                 const char* own, const char* prefix, const char* suffix)
{
    // Only the composed name takes the prefix; the fixed name and the own field are used as they
    // stand. With prefix "V-", layer "TREE", suffix "ELEV" and an empty own field the result is
    // "V-TREEELEV".
    if (d.separateLayers != 1 && d.separateLayers != 3) bounded_copy(out, outSize, fixedName);
    else if (own[0]) bounded_copy(out, outSize, own);
    else join_name(out, outSize, prefix, d.layer, suffix);
}

// Halving search of the word in an index ordered by compare_def_codes (plain byte order).
FieldCodeDef* exact_search(const std::string& word, FieldCodeDef** index, int count)
{
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = std::strcmp(word.c_str(), index[mid]->code);
        if (c == 0) return index[mid];
        if (c < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return nullptr;
}

// Returns the first match in index order, not the longest. '*' sorts before letters and digits, so
// with "TR*" and "TREE*" defined the word "TREE1" gets "TR*", and a lone "*" matches any word,
// even an empty one.
FieldCodeDef* wildcard_search(const std::string& word, FieldCodeDef** index, int count)
{
    for (int i = 0; i < count; ++i) {
        const char* code = index[i]->code;
        const size_t len = std::strlen(code);
        if (len == 0 || code[len - 1] != '*') continue;
        if (word.size() >= len - 1 && !std::strncmp(code, word.c_str(), len - 1)) return index[i];
    }
    return nullptr;
}

bool is_word_char(char c, int mode)
{
    if (mode == kEaglePointCoding) return is_alnum(c) || c == '_';
    return is_alnum(c);
}

// The code word at the start of text, by coding mode.
std::string code_word(const char* text, int mode)
{
    std::string word;
    if (mode == kOwnCoding) {
        const size_t n = std::strcspn(text, " /+-*");
        word.assign(text, n);
    } else if (mode == kCaiceCoding && std::isdigit(static_cast<unsigned char>(text[0]))) {
        int code = 0;
        parse_caice_code(text, &code, nullptr, 0);
        // Going through the number drops leading zeros and a line part: "007" becomes "7" and
        // "12C3" becomes "12".
        word = std::to_string(code);
    } else {
        for (const char* p = text; *p && is_word_char(*p, mode); ++p) word += *p;
    }
    return word;
}

bool digit_or_dash(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-';
}

// Reads leading ASCII digits as an int that saturates at INT_MAX; *end past them.
int read_digits(const char* p, const char** end)
{
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + (*p - '0');
        // Clamping after each digit keeps v small enough that the next multiplication by 10 cannot
        // overflow, however long the digit run is.
        if (v > INT_MAX) v = INT_MAX;
        ++p;
    }
    *end = p;
    return static_cast<int>(v);
}

}  // namespace

// ---- AttributePair and FieldCodeDef ----

void AttributePair::ReleaseStrings()
{
    value = "";
    tag = "";
}

FieldCodeDef::FieldCodeDef(const FieldCodeDef& src) : FieldCodeFields()
{
    *this = src;
}

FieldCodeDef& FieldCodeDef::operator=(const FieldCodeDef& src)
{
    // Without this test a self-assignment would delete the attribute list before copying from it.
    if (this == &src) return *this;
    // multiMark belongs to the object and not to its contents, so it is saved around the copy of
    // the fields and put back.
    const short ownMark = multiMark;
    static_cast<FieldCodeFields&>(*this) = src;
    multiMark = ownMark;
    // The pairs are rebuilt one by one because each definition deletes its own list; sharing them
    // would free them twice.
    ClearAttributes();
    for (const AttributePair* p = src.attributes; p; p = p->next)
        AddAttribute(p->tag.buffer, p->value.buffer);
    return *this;
}

FieldCodeDef::~FieldCodeDef()
{
    ClearAttributes();
}

void FieldCodeDef::ClearAttributes()
{
    while (attributes) {
        AttributePair* next = attributes->next;
        delete attributes;
        attributes = next;
    }
}

// Appends a new pair at the end, so the attributes keep the order in which they were added and a
// copy has the same order. The definition owns the pair. A null or empty tag adds nothing.
void FieldCodeDef::AddAttribute(const char* tag, const char* value)
{
    if (!tag || !tag[0]) return;
    auto* pair = new AttributePair;
    pair->tag = tag;
    pair->value = value;
    AttributePair** tail = &attributes;
    while (*tail) tail = &(*tail)->next;
    *tail = pair;
}

// A drawing scale of 50 with symbol size 0.1 gives 5.0. A product of zero or less falls back to
// 1.0, so the result is always positive.
double FieldCodeDef::SymbolScale(double drawingScale) const
{
    if (unitSymbol == 1) return 1.0;
    const double scale = drawingScale * symbolSize;
    return scale > 0.0 ? scale : 1.0;  // also for NaN
}

// "CLAYER" is replaced by the current layer only when distinct layers are off. When they are on,
// the definition's distinct layer is used, or else its layer with a suffix: prefix "V-" and layer
// "TREE" give "V-TREE_PNTS".
void FieldCodeDef::PointLayerName(char* out, const char* prefix, const char* currentLayer,
                                  size_t outSize) const
{
    if (distinctLayerOn != 1) join_name(out, outSize, prefix, own_layer(layer, currentLayer));
    else if (distinctPointLayer[0]) join_name(out, outSize, prefix, distinctPointLayer);
    else join_name(out, outSize, prefix, layer, "_PNTS");
}

// The additional 3D layer applies only to the non-primary line of entity types 0 and 7, and only
// when it is filled in; other lines go to the definition's own layer.
void FieldCodeDef::LineLayerName(char* out, int primary, const char* prefix,
                                 const char* currentLayer, size_t outSize) const
{
    if ((entityType == 0 || entityType == 7) && primary == 0 && add3DLayer[0])
        join_name(out, outSize, prefix, add3DLayer);
    else join_name(out, outSize, prefix, own_layer(layer, currentLayer));
}

void FieldCodeDef::ElevLayerName(char* out, const char* prefix, size_t outSize) const
{
    label_layer(out, outSize, *this, "PNTELEV", elevLayer, prefix, "ELEV");
}

void FieldCodeDef::DescLayerName(char* out, const char* prefix, size_t outSize) const
{
    label_layer(out, outSize, *this, "PNTDESC", descLayer, prefix, "DESC");
}

void FieldCodeDef::NumberLayerName(char* out, const char* prefix, size_t outSize) const
{
    label_layer(out, outSize, *this, "PNTNO", numberLayer, prefix, "NO");
}

void FieldCodeDef::SymbolLayerName(char* out, const char* prefix, const char* currentLayer,
                                   size_t outSize) const
{
    if (!SymbolOnPointLayer()) {
        // An explicit symbol layer is used without the prefix; the prefix goes only on the name
        // built from the definition's layer.
        if (symbolLayer[0]) bounded_copy(out, outSize, symbolLayer);
        else join_name(out, outSize, prefix, layer, "MARK");
    } else {
        PointLayerName(out, prefix, currentLayer ? currentLayer : "0", outSize);
    }
}

// The description "use_code", in any case, is a marker that selects alt instead; a null alt then
// gives an empty text.
void FieldCodeDef::DescriptionOr(const char* alt, char* out, size_t outSize) const
{
    bounded_copy(out, outSize, strcasecmp(description, "use_code") ? description : or_empty(alt));
}

void FieldCodeDef::PointBlockName(char* out, size_t outSize) const
{
    // "SRVPNO%d", written without printf (cut to outSize like snprintf).
    char name[32] = "SRVPNO";
    // The number is written behind the six letters, and the range ends one byte before the array
    // does, so the terminator fits. An attributeBlock of 12 gives "SRVPNO12".
    const std::to_chars_result r = std::to_chars(name + 6, name + sizeof name - 1, attributeBlock);
    *r.ptr = '\0';
    if (outSize > 0) bounded_copy(out, outSize, name);
}

// ---- The code table ----

FieldCodeDef* get_default_def(int* created)
{
    for (FieldCodeDef* d = rooter; d; d = d->next) {
        if (!std::strcmp(d->code, "DEFAULT")) {
            if (created) *created = 0;
            return d;
        }
    }
    auto* d = new FieldCodeDef;
    bounded_copy(d->code, "DEFAULT");
    resbuf rb{};
    if (acedGetVar("CLAYER", &rb) == RTNORM && rb.restype == RTSTR && rb.resval.rstring) {
        bounded_copy(d->layer, rb.resval.rstring);
        // The host allocates the string that acedGetVar returns, so it is released here once it
        // has been copied.
        acad_free(rb.resval.rstring);
    } else {
        bounded_copy(d->layer, "DEFAULT");
    }
    bounded_copy(d->symbol, default_symbol);
    d->symbolSize = default_symbol_size;
    d->textSize = default_text_size;
    d->lineTextSize = default_text_size;
    d->lineSpacing = 3 * default_text_size;
    bounded_copy(d->linetype, "CONTINUOUS");
    if (created) *created = 1;
    return d;
}

// qsort passes pointers to the array's elements, which are pointers themselves, hence the double
// indirection. exact_search relies on this same byte order, so the two must change together.
int compare_def_codes(const void* a, const void* b)
{
    const FieldCodeDef* da = *static_cast<FieldCodeDef* const*>(a);
    const FieldCodeDef* db = *static_cast<FieldCodeDef* const*>(b);
    return std::strcmp(da->code, db->code);
}

// Rebuilds from scratch and stores only pointers to the nodes. An empty list leaves a null index
// with count 0, which find_code answers with null. The array comes from malloc and must be
// released with free, not delete.
void build_def_index()
{
    std::free(def_index);
    def_index = nullptr;
    num_defs = 0;
    for (FieldCodeDef* d = rooter; d; d = d->next) ++num_defs;
    if (num_defs == 0) return;
    def_index = static_cast<FieldCodeDef**>(std::malloc(sizeof(FieldCodeDef*) * num_defs));
    int i = 0;
    for (FieldCodeDef* d = rooter; d; d = d->next) def_index[i++] = d;
    std::qsort(def_index, static_cast<size_t>(num_defs), sizeof(FieldCodeDef*), compare_def_codes);
}

void delete_def_list(FieldCodeDef* list)
{
    while (list) {
        // The link is read before the node that holds it is deleted.
        FieldCodeDef* next = list->next;
        delete list;
        list = next;
    }
}

// Takes over ownership of the list. It must no longer be reachable from rooter, or free_code_table
// would delete its nodes twice.
void retire_def_list(FieldCodeDef* list)
{
    if (list) retired_lists.push_back(list);
}

// Ends the life of every definition in the table and in the retired lists, so no field point or
// editor may use one afterwards. default_def belongs to its callers and is left alone.
void free_code_table()
{
    delete_def_list(rooter);
    rooter = nullptr;
    num_defs = 0;
    std::free(def_index);
    def_index = nullptr;
    for (FieldCodeDef* list : retired_lists) delete_def_list(list);
    retired_lists.clear();
    defs_changed = 0;
}

// Returns 1 when def_index holds exactly the nodes of rooter in code order. The count is compared
// first because it decides how many index entries may be read. Equal neighbouring codes are
// accepted.
int code_table_consistent()
{
    int count = 0;
    for (FieldCodeDef* d = rooter; d; d = d->next) ++count;
    if (count != num_defs) return 0;
    if (count == 0) return 1;
    if (!def_index) return 0;
    std::vector<FieldCodeDef*> listed, indexed(def_index, def_index + count);
    for (FieldCodeDef* d = rooter; d; d = d->next) listed.push_back(d);
    for (int i = 1; i < count; ++i)
        if (std::strcmp(def_index[i - 1]->code, def_index[i]->code) > 0) return 0;
    // Sorting both copies by address lets them be compared as sets, and def_index itself keeps its
    // order.
    std::sort(listed.begin(), listed.end());
    std::sort(indexed.begin(), indexed.end());
    return listed == indexed ? 1 : 0;
}

// Tries the whole word, then drops trailing digits one at a time. An exact hit at either stage
// outranks a wildcard. "TREE12" is looked up as "TREE12", "TREE1" and "TREE"; if none is defined,
// a definition "TR*" is returned. At least one character is kept.
FieldCodeDef* find_code(const char* text, FieldCodeDef** index, int count, int mode)
{
    if (!text || count <= 0 || !index) return nullptr;
    std::string word = code_word(text, mode);
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    FieldCodeDef* exact = exact_search(word, index, count);
    FieldCodeDef* wildcard = nullptr;
    if (!exact) {
        // Searched before the loop shortens the word, so that wildcards are matched against the
        // full word.
        wildcard = wildcard_search(word, index, count);
        while (!exact && word.size() > 1 && digit_or_dash(word.back())) {
            word.pop_back();
            exact = exact_search(word, index, count);
        }
    }
    // A code beginning with '@' is a category heading and not a drawable code, so it never counts
    // as an exact hit.
    if (exact && exact->code[0] == '@') exact = nullptr;
    return exact ? exact : wildcard;
}

FieldCodeDef* defined(const char* text)
{
    if (!text) {
        acutPrintf("\nCode was NULL in function 'defined' in file 'tarnex'");
        return nullptr;
    }
    // CAiCE coding takes precedence when both toggles are on.
    const int mode = CAiCE_toggle ? kCaiceCoding : eagle_point_toggle ? kEaglePointCoding
                                                                      : kOwnCoding;
    return find_code(text, def_index, num_defs, mode);
}

// Compares the whole text, ignoring case, without cutting a word out of it. An exact match returns
// at once; otherwise the first wildcard in list order wins over the first definition that leaves
// only digits or dashes, as "TREE" does for "TREE-12". find_code ranks these two the other way
// round.
FieldCodeDef* find_def_in_list(const char* code, FieldCodeDef* list)
{
    if (!code || !code[0]) return nullptr;
    const size_t textLen = std::strlen(code);
    FieldCodeDef* wildcard = nullptr;
    FieldCodeDef* stripped = nullptr;
    for (FieldCodeDef* d = list; d; d = d->next) {
        if (!d->code[0] || d->code[0] == '@') continue;
        // Every match but the lone wildcard "*" begins with code's first character (any case).
        if ((d->code[0] | 0x20) != (code[0] | 0x20) && !(d->code[0] == '*' && !d->code[1])) continue;
        if (!strcasecmp(d->code, code)) return d;
        const size_t len = std::strlen(d->code);
        if (!wildcard && d->code[len - 1] == '*' && !strncasecmp(d->code, code, len - 1) &&
            textLen >= len - 1)
            wildcard = d;
        if (!stripped && textLen > len && !strncasecmp(d->code, code, len) &&
            std::all_of(code + len, code + textLen, digit_or_dash))
            stripped = d;
    }
    return wildcard ? wildcard : stripped;
}

int is_valid_code(const char* code, int allowWildcard)
{
    if (!code) return 0;
    static const char kKeywords[] =
        " COAL NE NOS PC PT CLO AZI DIST ROT SCA OH OV SMO CIR SZ RECT JPN JOG FACE3D HOLE3D "
        "BLOCK3D WALL3D OFL OFB MULT ";
    // The blanks on both sides make only whole keywords match: "PT" is refused, while "P" is not
    // found inside it. The search is case-sensitive, so "pt" passes this step.
    const std::string padded = std::string(" ") + code + " ";
    if (std::strstr(kKeywords, padded.c_str())) return 0;

    auto all_word_chars = [code] {
        for (const char* p = code; *p; ++p)
            if (!is_alnum(*p) && *p != '_') return false;
        return true;
    };
    if (eagle_point_toggle) return all_word_chars() ? 1 : 0;
    // A leading digit is enough here, whatever follows it; other codes must consist of letters,
    // digits and underscores.
    if (CAiCE_toggle)
        return std::isdigit(static_cast<unsigned char>(code[0])) || all_word_chars() ? 1 : 0;
    const char* first = std::strpbrk(code, " /+-*");
    if (!first) return 1;
    // The star is accepted only as the last character with no other separator before it: "TR*"
    // passes, "TR*1" and "T-R*" do not.
    return allowWildcard && *first == '*' && first[1] == '\0' ? 1 : 0;
}

// Orders by one key only, so definitions on the same layer compare equal and qsort may leave them
// in any order.
int compare_defs_for_sort(const void* a, const void* b)
{
    const FieldCodeDef* da = *static_cast<FieldCodeDef* const*>(a);
    const FieldCodeDef* db = *static_cast<FieldCodeDef* const*>(b);
    return sort_by_layer ? std::strcmp(da->layer, db->layer) : std::strcmp(da->code, db->code);
}

// The '@' test comes first, then the sequence flag, so entityType counts only for ordinary
// definitions. out must hold kEntityTypeNameSize characters.
void entity_type_name(const FieldCodeDef* def, char* out)
{
    const char* name = "?bad type?";
    if (def->code[0] == '@') name = "Category";
    else if (def->isSequence == 1) name = "Sequence";
    else {
        switch (def->entityType) {
        case 0: name = "Point"; break;
        case 1: name = "Line"; break;
        case 2: name = "2DPline"; break;
        case 3: name = "3DPline"; break;
        case 7: name = "3D & 2D"; break;
        default: break;
        }
    }
    bounded_copy(out, kEntityTypeNameSize, name);
}

// A trailing star limits the comparison to the characters before it: "TR*" against "TREE" compares
// 2 characters and gives 0. The star of b is considered only when a has none. Equality does not
// carry over: "TREE" and "TRAP" both equal "TR*" but not each other.
int compare_codes_wildcard(const char** a, const char** b)
{
    size_t la = std::strlen(*a), lb = std::strlen(*b);
    if (la && (*a)[la - 1] == '*') lb = --la;
    else if (lb && (*b)[lb - 1] == '*') la = --lb;
    return std::strncmp(*a, *b, std::max(la, lb));
}

// ---- Character helpers ----

int is_alnum(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9') ? 1 : 0;
}

void to_upper(char* s)
{
    // The module runs in the "C" locale, where toupper changes the ASCII letters only.
    for (; s && *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

int parse_caice_code(const char* text, int* code, int* line, int mode)
{
    if (code) *code = -1;
    if (line) *line = -1;
    if (!text) return 0;
    const char* p = text;
    const bool hasDigits = std::isdigit(static_cast<unsigned char>(*p));
    int lineNumber = -1;
    if (hasDigits) {
        const int value = read_digits(p, &p);
        if (code) *code = value;
        // The 'C' counts only with a digit behind it, so "12C" has no line number and modes 1 and
        // 2 return 0 for it.
        if (*p == 'C' && std::isdigit(static_cast<unsigned char>(p[1]))) {
            lineNumber = read_digits(p + 1, &p);
            if (line) *line = lineNumber;
        }
    }
    if (mode == 0) return hasDigits ? 1 : 0;
    if (lineNumber < 0) return 0;
    // The scan starts behind the line number and stops at a blank, so the 'C' that introduced the
    // number is not counted again and later words have no influence.
    for (; *p && *p != ' '; ++p) {
        if (mode == 1 && *p == 'C') return 1;
        if (mode == 2 && *p == 'B') return 1;
    }
    return 0;
}
