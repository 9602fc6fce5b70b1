// Field points: the record, the module-wide list, point names in descriptions, the order of
// points by code and the description label of a point.
//
// State (module-wide):
//   pt_root        head of the field-point list; owns its records (acad_malloc). Written by the
//                  coordinate-file reading and the normalization; released by free_defs_and_points.
//   num_pnts       count of pt_root; kept with the list by whoever links or unlinks points.
//   num_base_pnts  count after the MULT expansion and before codes are split (normalization).
#include "engine/fieldpoint.h"

#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/settings.h"
#include "coordfiles/crd_point.h"

#include "util/cstring_helpers.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

FieldPoint* pt_root = nullptr;
int num_pnts = 0;
int num_base_pnts = 0;

namespace {

// The description of a definition that stands for the point's own description.
const char* const kUseCode = "use_code";

// Copies at most kFieldTextSize - 1 characters of a text field of the given width.
void copy_field(char* dst, const char* src, size_t width)
{
    size_t n = strnlen(src, width);
    if (n > kFieldTextSize - 1) n = kFieldTextSize - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// copy_field without the trailing white space (as rtrim after it).
void copy_field_trimmed(char* dst, const char* src, size_t width)
{
    size_t n = strnlen(src, width);
    if (n > kFieldTextSize - 1) n = kFieldTextSize - 1;
    while (n > 0 && std::isspace(static_cast<unsigned char>(src[n - 1]))) --n;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

bool qualifies_as_name(const char* name, const char* text, size_t best)
{
    size_t n = std::strlen(name);
    if (n <= best || strncasecmp(name, text, n) != 0) return false;
    unsigned char after = static_cast<unsigned char>(text[n]);
    if (std::isalpha(after) || std::isdigit(after)) return false;
    if (std::atol(text) != std::atol(name)) return false;
    // A name followed by '.' is the front of a decimal text unless it holds a '.' itself.
    return after != '.' || std::strchr(name, '.') != nullptr;
}

PointNameScope* g_scope = nullptr;  // the innermost PointNameScope

// A name as the index keys it: lower case, as strncasecmp compares.
void key_of(const char* text, size_t n, std::string* key)
{
    key->assign(text, n);
    for (char& c : *key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool ends_name(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return !std::isalpha(u) && !std::isdigit(u);
}

}  // namespace

PointNameIndex::PointNameIndex(FieldPoint* list) : list_(list)
{
    std::string key;
    for (FieldPoint* pt = list; pt; pt = pt->next) {
        const size_t n = std::strlen(pt->name);
        if (n == 0) continue;
        key_of(pt->name, n, &key);
        first_.emplace(key, pt);
        if (n > longest_) longest_ = n;
    }
}

FieldPoint* PointNameIndex::Find(const char* text) const
{
    // A name ends where text goes on with neither a letter nor a digit: try those places, longest
    // first; the first point of a name qualifies just when any point of that name does.
    const size_t length = strnlen(text, longest_ + 1);
    std::string key;
    for (size_t n = length < longest_ ? length : longest_; n > 0; --n) {
        if (!ends_name(text[n])) continue;
        key_of(text, n, &key);
        auto it = first_.find(key);
        if (it != first_.end() && qualifies_as_name(it->second->name, text, 0)) return it->second;
    }
    return nullptr;
}

PointNameScope::PointNameScope(FieldPoint* list) : list_(list), outer_(g_scope)
{
    g_scope = this;
}

PointNameScope::~PointNameScope()
{
    g_scope = outer_;
}

FieldPoint* PointNameScope::Find(const char* text)
{
    if (!built_) {
        index_ = PointNameIndex(list_);
        built_ = true;
    }
    return index_.Find(text);
}

FieldPoint* new_field_point()
{
    auto* pt = static_cast<FieldPoint*>(acad_malloc(sizeof(FieldPoint)));
    if (!pt) return nullptr;
    std::memset(pt, 0, sizeof(FieldPoint));
    return pt;
}

FieldPoint* new_field_point_from_crd(const CrdPoint* crd)
{
    FieldPoint* pt = new_field_point();
    if (!pt || !crd) return pt;
    pt->x = crd->x;
    pt->y = crd->y;
    pt->z = crd->z;
    copy_field(pt->name, crd->GetName(), kCrdNameSize);
    copy_field_trimmed(pt->desc, crd->GetDescription(), kCrdDescSize);
    return pt;
}

FieldPoint* FindLongestPointName(FieldPoint* list, const char* text)
{
    if (!list || !text) {
        acutPrintf("\nInternal error; bad arguments to 'FindLongestPointName'.");
        return nullptr;
    }
    if (!text[0]) return nullptr;
    if (g_scope && g_scope->List() == list) return g_scope->Find(text);
    size_t textLength = std::strlen(text);
    FieldPoint* best = nullptr;
    size_t bestLength = 0;
    for (FieldPoint* pt = list; pt; pt = pt->next) {
        if (!qualifies_as_name(pt->name, text, bestLength)) continue;
        best = pt;
        bestLength = std::strlen(pt->name);
        if (bestLength == textLength) break;
    }
    return best;
}

void free_defs_and_points()
{
    for (FieldCodeDef* def = rooter; def; def = def->next)
        if (def == default_def) default_def = nullptr;
    // The sorted index goes with the definitions it points to (num_defs becomes 0).
    free_code_table();
    release_field_points();
}

void release_field_points()
{
    while (pt_root) {
        FieldPoint* next = pt_root->next;
        acad_free(pt_root);
        pt_root = next;
    }
    num_pnts = 0;
}

int compare_points_by_code(const void* a, const void* b)
{
    const FieldPoint* pa = *static_cast<FieldPoint* const*>(a);
    const FieldPoint* pb = *static_cast<FieldPoint* const*>(b);
    int special = 0;
    char codeA[kTokenTextSize];
    bounded_copy(codeA, getcode(pa->codeText, &special));
    const char* codeB = getcode(pb->codeText, &special);
    int order = std::strcmp(codeA, codeB ? codeB : "");
    if (order != 0) return order;
    return natural_compare(pa->name, pb->name);
}

const char* point_code_name(FieldPoint* pt)
{
    if (!pt) return "";
    if (pt->def && pt->def != default_def) return pt->def->code;
    return pt->codeText;
}

const char* label_base(FieldPoint* pt, FieldCodeDef* defaultDef, int* usedOriginal)
{
    int original = 0;
    const char* base;
    if (pt->def && pt->def != defaultDef) {
        base = pt->def->description;
    } else if (defaultDef && std::strcmp(defaultDef->description, kUseCode) == 0) {
        base = pt->origDesc;
        original = 1;
    } else {
        base = pt->codeText;
    }
    if (std::strcmp(base, kUseCode) == 0) {
        base = pt->origDesc;
        original = 1;
    }
    if (usedOriginal) *usedOriginal = original;
    return base;
}

void build_label_text(FieldPoint* pt, FieldCodeDef* defaultDef, FieldCodeDef* list, char* out)
{
    int original = 0;
    const char* base = label_base(pt, defaultDef, &original);
    if (eagle_point_toggle) {
        const char* inserter = gszEPDescriptionInserter;
        const char* at = inserter[0] ? std::strstr(pt->note, inserter) : nullptr;
        if (at)
            std::snprintf(out, kLabelTextSize, "%.*s%s%s", static_cast<int>(at - pt->note), pt->note, base,
                          at + std::strlen(inserter));
        else
            bounded_copy(out, kLabelTextSize, pt->note[0] ? pt->note : base);
        return;
    }
    if (original) {
        bounded_copy(out, kLabelTextSize, pt->origDesc);
        return;
    }
    if (pt->note[0] == '/') {
        remove_spaces(pt->note + 1);
        const char* reference = pt->note + 1;
        const FieldCodeDef* def = list;
        while (def && std::strcmp(def->code, reference) != 0) def = def->next;
        std::snprintf(out, kLabelTextSize, "%s %s", base, def ? def->description : reference);
        return;
    }
    if (!pt->note[0])
        bounded_copy(out, kLabelTextSize, base);
    else
        std::snprintf(out, kLabelTextSize, "%s %s", base, pt->note);
}
