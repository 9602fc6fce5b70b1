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

#include "host/pending.h"
#include "util/cstring_helpers.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

FieldPoint* pt_root = nullptr;
int num_pnts = 0;
int num_base_pnts = 0;

namespace {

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

}  // namespace

FieldPoint* new_field_point()
{
    auto* pt = static_cast<FieldPoint*>(acad_malloc(sizeof(FieldPoint)));
    if (!pt) return nullptr;
    std::memset(pt, 0, sizeof(FieldPoint));
    return pt;
}

FieldPoint* FindLongestPointName(FieldPoint* list, const char* text)
{
    if (!list || !text) {
        acutPrintf("\nInternal error; bad arguments to 'FindLongestPointName'.");
        return nullptr;
    }
    if (!text[0]) return nullptr;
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
    delete_def_list(rooter);
    rooter = nullptr;
    build_def_index();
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
