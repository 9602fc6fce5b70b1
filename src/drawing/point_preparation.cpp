// Point and code preparation.
//
// State (this unit):
//   run_own_default  the DEFAULT definition a run made for itself (null when the table has one);
//                    restore_point_codes clears point pointers to it; written by
//                    prepare_points_and_codes.
// Reads and writes rooter, num_defs, def_index, pt_root, num_pnts, sorted_points and default_def;
// reads pause_on_undefined_code, drawing_mode and rons.
#include "drawing/point_preparation.h"

#include "drawing/code_parsing.h"
#include "drawing/draw_command.h"
#include "drawing/jogs.h"
#include "drawing/run_report.h"
#include "drawing/run_state.h"

#include "coordfiles/crd_range.h"
#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "util/cstring_helpers.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

FieldCodeDef* run_own_default = nullptr;

bool in_range(const FieldPoint* p, const char* range)
{
    return !range || !range[0] || point_in_range(p->name, range);
}

// The first blank-separated word of text ("" when none).
std::string first_word(const char* text)
{
    CodeTokenizer tok;
    const char* w = getcode_in(tok, current_code_words(), pt_root, text, nullptr);
    return w ? w : "";
}

// Fills an array of capacity entries from pt_root; *made = entries made. Reports a list longer
// than the capacity with tooMany, shorter with tooFew.
FieldPoint** fill_from_list(int capacity, int* made, const char* tooMany, const char* tooFew)
{
    *made = 0;
    if (capacity <= 0 && !pt_root) return nullptr;
    auto* arr = static_cast<FieldPoint**>(acad_malloc(sizeof(FieldPoint*) * (capacity > 0 ? capacity : 1)));
    if (!arr) {
        acutPrintf("\nOut of memory sorting the points.");
        return nullptr;
    }
    int n = 0;
    for (FieldPoint* p = pt_root; p; p = p->next) {
        if (n == capacity) {
            acutPrintf("%s", tooMany);
            break;
        }
        arr[n++] = p;
    }
    if (n < capacity) acutPrintf("%s", tooFew);
    *made = n;
    if (n == 0) {
        acad_free(arr);
        return nullptr;
    }
    return arr;
}

// The first code token of each point, as getcode gives it; a point whose code text is the one
// before it takes that one's token. The last point is always read, so getcode's walk ends as if
// every point had been read.
std::vector<std::string> code_keys(FieldPoint** points, int count)
{
    std::vector<std::string> keys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const bool repeat = i > 0 && i < count - 1 && std::strcmp(points[i]->codeText, points[i - 1]->codeText) == 0;
        if (repeat) {
            keys[static_cast<size_t>(i)] = keys[static_cast<size_t>(i) - 1];
            continue;
        }
        int special = 0;
        const char* code = getcode(points[i]->codeText, &special);
        keys[static_cast<size_t>(i)] = code ? code : "";
    }
    return keys;
}

// Each key's place in the byte order of the distinct keys.
std::vector<int> key_ranks(const std::vector<std::string>& keys)
{
    std::vector<std::string_view> distinct;
    for (size_t i = 0; i < keys.size(); ++i)
        if (i == 0 || keys[i] != keys[i - 1]) distinct.push_back(keys[i]);  // runs of a key taken once
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<int> ranks(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i] == keys[i - 1]) {
            ranks[i] = ranks[i - 1];
            continue;
        }
        ranks[i] = static_cast<int>(std::lower_bound(distinct.begin(), distinct.end(), std::string_view(keys[i])) -
                                    distinct.begin());
    }
    return ranks;
}

bool names_in_order(FieldPoint** points, int count)
{
    for (int i = 1; i < count; ++i)
        if (natural_compare(points[i - 1]->name, points[i]->name) > 0) return false;
    return true;
}

// The points in the order of their ranks, keeping the given order within a rank.
void place_by_rank(FieldPoint** points, int count, const std::vector<int>& ranks)
{
    const int rankCount = count > 0 ? *std::max_element(ranks.begin(), ranks.end()) + 1 : 0;
    std::vector<int> start(static_cast<size_t>(rankCount) + 1, 0);
    for (int r : ranks) ++start[static_cast<size_t>(r) + 1];
    for (int r = 0; r < rankCount; ++r) start[static_cast<size_t>(r) + 1] += start[static_cast<size_t>(r)];
    std::vector<FieldPoint*> placed(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) placed[static_cast<size_t>(start[static_cast<size_t>(ranks[static_cast<size_t>(i)])]++)] = points[i];
    std::copy(placed.begin(), placed.end(), points);
}

// The order of compare_points_by_code (code token, then point name) with each point's first code
// token worked out once; the sort is stable, as the library's merge sort behind qsort is. Points
// given in name order (the usual case) keep it within each code: they are placed by code alone.
void sort_by_code(FieldPoint** points, int count)
{
    if (!points || count < 2) return;
    const std::vector<int> ranks = key_ranks(code_keys(points, count));
    if (names_in_order(points, count)) {
        place_by_rank(points, count, ranks);
        return;
    }
    struct Ranked {
        int rank;
        FieldPoint* pt;
    };
    std::vector<Ranked> ranked(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) ranked[static_cast<size_t>(i)] = {ranks[static_cast<size_t>(i)], points[i]};
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.rank != b.rank ? a.rank < b.rank : natural_compare(a.pt->name, b.pt->name) < 0;
    });
    for (int i = 0; i < count; ++i) points[i] = ranked[static_cast<size_t>(i)].pt;
}

double plan_distance2(const FieldPoint* a, const FieldPoint* b)
{
    double dx = a->x - b->x, dy = a->y - b->y;
    return dx * dx + dy * dy;
}

// Grows the chain from both ends over points[first..last].
void reorder_figure(FieldPoint** points, int first, int last)
{
    int c = first;
    for (int place = first; place < last; ++place) {
        int atFirst = -1, atLast = -1;
        double dFirst = 0.0, dLast = 0.0;
        for (int b = c + 1; b <= last; ++b) {
            double df = plan_distance2(points[b], points[first]);
            double dl = plan_distance2(points[b], points[c]);
            if (atFirst < 0 || df < dFirst) {
                atFirst = b;
                dFirst = df;
            }
            if (atLast < 0 || dl <= dLast) {
                atLast = b;
                dLast = dl;
            }
        }
        ++c;
        if (dLast <= dFirst) {
            FieldPoint* t = points[atLast];
            points[atLast] = points[c];
            points[c] = t;
            continue;
        }
        FieldPoint* chosen = points[atFirst];
        FieldPoint* standing = points[c];
        std::memmove(&points[first + 1], &points[first], sizeof(FieldPoint*) * static_cast<size_t>(c - first));
        points[first] = chosen;
        if (atFirst != c) points[atFirst] = standing;
    }
}

int sequence_length(const FieldCodeDef* d)
{
    int n = 0;
    while (n < kSequenceCodeCount && d->sequenceCodes[n][0]) ++n;
    return n;
}

// Q's working description and code text become code, followed by the rest of the old description.
void recode_point(FieldPoint* q, const std::string& code)
{
    std::string desc = code;
    const char* rest = q->desc;
    while (*rest == ' ') ++rest;
    while (*rest && *rest != ' ') ++rest;
    while (*rest == ' ') ++rest;
    if (*rest) desc += " " + std::string(rest);
    bounded_copy(q->desc, desc.c_str());
    bounded_copy(q->codeText, code.c_str());
}

}  // namespace

void build_sorted_def_index()
{
    std::free(def_index);
    def_index = nullptr;
    int capacity = num_defs > 0 ? num_defs : 0;
    if (capacity > 0) def_index = static_cast<FieldCodeDef**>(std::malloc(sizeof(FieldCodeDef*) * capacity));
    if (capacity > 0 && !def_index) {
        acutPrintf("\nOut of memory sorting the definitions.");
        num_defs = 0;
        return;
    }
    int n = 0;
    for (FieldCodeDef* d = rooter; d; d = d->next) {
        if (n == capacity) {
            acutPrintf("\nSerious error: 'num_defs' didn't match 'rooter' in draw_tarnex_2.");
            break;
        }
        def_index[n++] = d;
    }
    if (n < capacity) {
        acutPrintf("\nError 4: Disagreement between 'count' and 'num_defs' in draw_tarnex_2.");
        num_defs = n;
    }
    if (n > 1) std::qsort(def_index, static_cast<size_t>(n), sizeof(FieldCodeDef*), compare_def_codes);
    if (n == 0) {
        std::free(def_index);
        def_index = nullptr;
    }
}

int assign_point_definitions(FieldPoint* list, const char* range, FieldCodeDef* defaultDef,
                             int pauseOnUndefined)
{
    int keepAsking = pauseOnUndefined;
    // The definition the point before found for its code text: a run of points with one code
    // text looks it up once, as long as no question about a code (which may define one) came
    // between them.
    const FieldPoint* before = nullptr;
    FieldCodeDef* beforeDef = nullptr;
    for (FieldPoint* p = list; p; p = p->next) {
        p->def = nullptr;
        p->figure_open = 1;
        p->figure_state = 0;
        const bool same = before && std::strcmp(before->codeText, p->codeText) == 0;
        FieldCodeDef* found = same ? beforeDef : defined(p->codeText);
        p->def = found;
        int abort = 0;
        bool asked = false;
        if (!p->def) {
            p->def = defaultDef;
            const bool inRange = in_range(p, range);
            if (inRange) note_undefined_code(p->codeText, p->name);
            if (keepAsking && inRange) {
                abort = ask_undefined_code(p, p->codeText, &keepAsking);
                asked = true;
            }
        } else if (p->note[0] == '/' && p->note[1]) {
            const char* reference = p->note + 1;
            if (!defined(reference) && keepAsking && in_range(p, range)) {
                abort = ask_undefined_code(p, reference, &keepAsking);
                asked = true;
            }
        }
        if (abort == 1) return 1;
        before = asked ? nullptr : p;
        beforeDef = found;
    }
    return 0;
}

namespace {

// The points of pt_root by the code of their definition and by their definition, in list order.
struct PointsByDefinition {
    std::unordered_map<std::string_view, std::vector<FieldPoint*>> byCode;
    std::unordered_map<const FieldCodeDef*, std::vector<FieldPoint*>> byDef;
    bool built = false;

    void build()
    {
        for (FieldPoint* p = pt_root; p; p = p->next) {
            if (!p->def) continue;
            byCode[p->def->code].push_back(p);
            byDef[p->def].push_back(p);
        }
        built = true;
    }
    const std::vector<FieldPoint*>& with_code(const std::string& code)
    {
        if (!built) build();
        auto it = byCode.find(code);
        return it == byCode.end() ? none : it->second;
    }
    const std::vector<FieldPoint*>& with_def(const FieldCodeDef* def)
    {
        if (!built) build();
        auto it = byDef.find(def);
        return it == byDef.end() ? none : it->second;
    }

private:
    std::vector<FieldPoint*> none;  // stays empty
};

}  // namespace

void link_companion_codes()
{
    for (FieldPoint* p = pt_root; p; p = p->next) {
        bounded_copy(p->savedCode, p->codeText);
        p->draw_flag = 0;
        p->lineDef = nullptr;
    }
    PointsByDefinition points;
    std::unordered_set<const FieldCodeDef*> flagged;  // every point of these has draw_flag 1 but the one skipped
    for (FieldPoint* p = pt_root; p; p = p->next) {
        if (p->draw_flag || !p->def) continue;
        FieldCodeDef* d = p->def;
        trim_string(d->companionCodes, 0, nullptr, nullptr);
        std::string companions = d->companionCodes;
        size_t at = 0;
        while (at < companions.size()) {
            size_t end = companions.find(' ', at);
            if (end == std::string::npos) end = companions.size();
            std::string c = companions.substr(at, end - at);
            at = end + 1;
            if (c.empty()) continue;
            const FieldCodeDef* recoded = nullptr;
            for (FieldPoint* q : points.with_code(c)) {
                if (q == p || !std::strstr(q->codeText, c.c_str())) continue;
                std::string code = std::string(d->code) + (q->codeText + c.size());
                bounded_copy(q->codeText, code.c_str());
                q->lineDef = d;  // draws in the owner's figure, keeps its own symbol
                q->draw_flag = 1;
                if (!recoded) recoded = q->def;
            }
            // flags only ever become 1 here, so a definition needs flagging once
            if (recoded && flagged.insert(recoded).second)
                for (FieldPoint* r : points.with_def(recoded))
                    if (r != p) r->draw_flag = 1;
        }
        p->draw_flag = 1;
    }
}

FieldPoint** make_sorted_points(int* count)
{
    int made = 0;
    FieldPoint** arr = fill_from_list(*count, &made,
                                      "\nError 5: Disagreement between 'pt_root' and 'num_pnts' in draw_tarnex_2.",
                                      "\nError 6: Disagreement between 'count' and 'num_pnts' in draw_tarnex_2.");
    *count = made;
    sort_by_code(arr, made);
    return arr;
}

int apply_code_sequences(FieldPoint** points, int count, FieldCodeDef* defaultDef)
{
    if (!points) return 0;
    int templates = 0;
    bool stopped = false;
    for (int i = 0; i < count && !stopped; ++i) {
        FieldPoint* p = points[i];
        if (!p->def) p->def = defaultDef;
        FieldCodeDef* t = p->def;
        if (!t || t->isSequence != 1) continue;
        int n = sequence_length(t);
        std::string word = first_word(p->desc);
        ++templates;
        int k = 0, step = 1;
        while (n > 0 && i < count) {
            FieldPoint* q = points[i];
            std::string qword = first_word(q->desc);
            if (qword.empty() || word.empty()) {
                stopped = true;
                break;
            }
            if (qword != word) {
                --i;
                break;
            }
            std::string code = std::string(t->sequenceCodes[k]) + std::to_string(templates * 100 + k);
            recode_point(q, code);
            q->def = defined(first_word(q->desc).c_str());
            q->lineDef = nullptr;
            if (!q->def) {
                acutPrintf("\nWarning: code %s not defined in template %s", t->sequenceCodes[k], t->code);
                q->def = defaultDef;
            }
            k += step;
            if (k >= n) {
                if (t->zorro) {
                    k = n - 1;
                    step = -1;
                } else {
                    k = 0;
                }
            } else if (k < 0) {
                k = 0;
                step = 1;
            }
            ++i;
        }
    }
    if (templates > 0) sort_by_code(points, count);
    return templates;
}

void order_nearest_found(FieldPoint** points, int count, const char* range)
{
    if (!points) return;
    for (int e = 0; e < count; ++e) {
        FieldPoint* p = points[e];
        const FieldCodeDef* d = figure_def(p);
        if (!d || d->connection != 1 || d->processingOn != 1 || !in_range(p, range)) continue;
        int m = e;
        while (m + 1 < count && !different_figure(points[m], points[m + 1])) ++m;
        reorder_figure(points, e, m);
        e = m;
    }
}

void relink_points(FieldPoint** points, int count)
{
    if (!points || count <= 1) return;
    pt_root = points[0];
    for (int i = 0; i + 1 < count; ++i) points[i]->next = points[i + 1];
    points[count - 1]->next = nullptr;
}

FieldPoint** rebuild_point_array(FieldPoint** old, int* count)
{
    if (old) acad_free(old);
    int made = 0;
    FieldPoint** arr = fill_from_list(*count, &made, "\nError 7: Disagreement between 'pt_root' and 'num_pnts' #2.",
                                      "\nError 8: Disagreement between 'pt_root' and 'num_pnts' #3.");
    *count = made;
    return arr;
}

void set_run_default_def(FieldCodeDef* ownDefault)
{
    run_own_default = ownDefault;
}

void restore_point_codes()
{
    for (FieldPoint* p = pt_root; p; p = p->next) {
        bounded_copy(p->codeText, p->savedCode);
        p->lineDef = nullptr;
        if (run_own_default && p->def == run_own_default) p->def = nullptr;
    }
    run_own_default = nullptr;
}

int prepare_points_and_codes(RunState& run)
{
    build_sorted_def_index();
    run.defaultDef = get_default_def(&run.defaultCreated);
    default_def = run.defaultDef;
    set_run_default_def(run.defaultCreated ? run.defaultDef : nullptr);
    if (assign_point_definitions(pt_root, rons.buffer, run.defaultDef, pause_on_undefined_code)) {
        // The run ends without restoring codes: no point may keep the run's own DEFAULT.
        for (FieldPoint* p = pt_root; p; p = p->next)
            if (run_own_default && p->def == run_own_default) p->def = nullptr;
        run_own_default = nullptr;
        return 1;
    }
    link_companion_codes();
    run.codesSaved = 1;
    if (sorted_points) acad_free(sorted_points);
    sorted_points = make_sorted_points(&num_pnts);
    apply_code_sequences(sorted_points, num_pnts, run.defaultDef);
    if (drawing_mode & kDrawLineworkBit) order_nearest_found(sorted_points, num_pnts, rons.buffer);
    relink_points(sorted_points, num_pnts);
    if (expand_jogs(pt_root, &num_pnts)) sorted_points = rebuild_point_array(sorted_points, &num_pnts);
    return 0;
}
