// Selection sets and acedSSGet with filter lists.
//
// State: the sets live in the current Drawing (Drawing::selections); the user-selection answerer
// g_userSelection is installed by a test or host code; when it is empty the user selects through
// the prompt answers of the answers file.
#include "drawing.h"

#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/selection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

using namespace cadhost::db;

namespace {

// While this is empty, or when it returns RTNONE, answered_selection takes over in candidates.
cadhost::UserSelection g_userSelection;
size_t g_memberComparisons = 0;

long set_tag(const Drawing& d)
{
    // The second half of a set name is the negated serial of its drawing: serial 3 gives -3.
    // find_set compares it, so a name made under another serial is refused even when its first
    // half is in use here.
    return -static_cast<long>(d.serial);
}

SelectionSet* find_set(Drawing& d, const ads_name ss)
{
    if (!ss || ss[1] != set_tag(d)) return nullptr;
    auto it = d.selections.find(ss[0]);
    return it == d.selections.end() ? nullptr : &it->second;
}

long new_set(Drawing& d, std::vector<uint64_t> items, ads_name result)
{
    // Ids only count up, so the name of a freed set does not come to mean a later one. The items
    // must not hold a handle twice, since SelectionSet takes them as they are.
    long id = d.nextSelection++;
    d.selections[id] = SelectionSet(std::move(items));
    result[0] = id;
    result[1] = set_tag(d);
    return id;
}

// A main entity of a space (live, or erased when allowErased).
const Record* main_entity(Drawing& d, const ads_name ent, bool allowErased)
{
    uint64_t h = 0;
    if (!decode_name(d, ent, &h)) return nullptr;
    const Record* r = d.find(h);
    // Parts of another entity have a parent, and entities inside a block definition have another
    // owner. Both are refused, so acedSSAdd takes only entities placed directly in model or paper
    // space.
    if (!is_entity_type(r->type) || r->parent()) return nullptr;
    if (r->owner != d.modelSpace && r->owner != d.paperSpace) return nullptr;
    if (r->erased && !allowErased) return nullptr;
    return r;
}

// ---- filters --------------------------------------------------------------------------------

struct Filter {
    // One needs exactly two kids and None exactly one; parse_item enforces this and passes relies
    // on it when it indexes kids. Test compares one group by value and op, Apps uses only the apps
    // list. The starting kind, All without kids, passes every record.
    enum class Kind { All, Any, One, None, Test, Apps } kind = Kind::All;
    std::vector<Filter> kids;
    Group value;
    std::string op = "=";
    std::vector<std::string> apps;
    bool plain = false;  // a text value without wildcard characters: matches by name alone
};

bool is_plain_pattern(const Group& value)
{
    // Worked out once while parsing, so that the pattern is not scanned again for every record.
    // "LINE" is plain; "*LINE" and "LINE,ARC" are not.
    return cadhost::value_kind(value.code) == cadhost::ValueKind::String &&
           value.text.find_first_of(",~`#@.*?[") == std::string::npos;
}

bool valid_op(const std::string& op)
{
    static const char* ops[] = {"=", "!=", "/=", "<>", "<", "<=", ">", ">=", "*", "&", "&="};
    for (const char* o : ops)
        if (op == o) return true;
    return false;
}

bool parse_items(const Groups& g, size_t& i, Filter& into, const std::string& closer);

// Reads one item starting at g[i] and leaves i just behind it. On false, i and out may be half
// done, so the caller gives up the whole filter. Nested groups come back here through parse_items.
bool parse_item(const Groups& g, size_t& i, Filter& out)
{
    const Group& x = g[i];
    // The length test keeps the operators "<", "<=" and "<>" out of this branch; a group opener
    // such as "<OR" is longer.
    if (x.code == -4 && !x.text.empty() && x.text[0] == '<' && x.text.size() > 2) {
        std::string name = upper(x.text.substr(1));
        if (name == "AND") out.kind = Filter::Kind::All;
        else if (name == "OR") out.kind = Filter::Kind::Any;
        else if (name == "XOR") out.kind = Filter::Kind::One;
        else if (name == "NOT") out.kind = Filter::Kind::None;
        else return false;
        ++i;
        // The closer must be of the same kind: "<OR" ends at "OR>", and an "AND>" met there is
        // read as an operator and refused.
        if (!parse_items(g, i, out, name + ">")) return false;
        if (out.kind == Filter::Kind::One && out.kids.size() != 2) return false;
        if (out.kind == Filter::Kind::None && out.kids.size() != 1) return false;
        return !out.kids.empty();
    }
    if (x.code == -4) {
        std::string op = x.text;
        bool ok = true;
        size_t start = 0;
        // Each part between commas must be an operator by itself. ">,>,*" gives three good parts;
        // "=," gives "=" and an empty part, which fails.
        do {
            size_t comma = op.find(',', start);
            std::string part = op.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            ok = ok && valid_op(part);
            start = comma == std::string::npos ? std::string::npos : comma + 1;
        } while (start != std::string::npos);
        if (!ok || i + 1 >= g.size() || g[i + 1].code == -4 || g[i + 1].code == -3) return false;
        out.kind = Filter::Kind::Test;
        out.op = op;
        out.value = g[i + 1];
        out.plain = is_plain_pattern(out.value);
        i += 2;
        return true;
    }
    if (x.code == -3) {
        out.kind = Filter::Kind::Apps;
        // The names follow as 1001 groups; the first group with another code ends the list and
        // starts the next item.
        ++i;
        while (i < g.size() && g[i].code == 1001) out.apps.push_back(g[i++].text);
        return !out.apps.empty();
    }
    out.kind = Filter::Kind::Test;
    out.value = x;
    out.plain = is_plain_pattern(out.value);
    ++i;
    return true;
}

// An empty closer marks the outermost list, which ends with the groups. A nested list has to meet
// its closer, so running out of groups inside "<NOT" gives false.
bool parse_items(const Groups& g, size_t& i, Filter& into, const std::string& closer)
{
    while (i < g.size()) {
        if (!closer.empty() && g[i].code == -4 && upper(g[i].text) == closer) {
            ++i;
            return true;
        }
        Filter f;
        if (!parse_item(g, i, f)) return false;
        into.kids.push_back(std::move(f));
    }
    return closer.empty();
}

// Reals are compared exactly, with no tolerance. An operator not known here, such as a comma list
// on a single number, matches nothing.
bool compare_number(double a, const std::string& op, double b)
{
    if (op == "*") return true;
    if (op == "=") return a == b;
    if (op == "!=" || op == "/=" || op == "<>") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    // Bit tests work on whole numbers, fractions cut off. With a = 5 and b = 6 the common bits are
    // 4: "&" holds because that is not zero, "&=" fails because it is not 6.
    auto ia = static_cast<int64_t>(a), ib = static_cast<int64_t>(b);
    if (op == "&") return (ia & ib) != 0;
    if (op == "&=") return (ia & ib) == ib;
    return false;
}

// wc_match with case ignored; a pattern without wildcards is a name (equal shared texts are one).
bool text_matches(const GroupText& have, const Filter& f)
{
    if (!f.plain) return wc_match(have, f.value.text, true);
    return have == f.value.text || same_name(have, f.value.text);
}

// The test of a text group (the filter's value is a text).
bool compare_text(const GroupText& have, const Filter& f)
{
    const std::string& op = f.op;
    if (op == "*") return true;
    bool m = text_matches(have, f);
    if (op == "=") return m;
    if (op == "!=" || op == "/=" || op == "<>") return !m;
    return false;
}

bool compare(const Group& have, const Filter& f)
{
    const std::string& op = f.op;
    const Group& want = f.value;
    switch (cadhost::value_kind(want.code)) {
    case cadhost::ValueKind::String: return compare_text(have.text, f);
    case cadhost::ValueKind::Short:
    case cadhost::ValueKind::Long: return compare_number(static_cast<double>(have.num), op, static_cast<double>(want.num));
    case cadhost::ValueKind::Real: return compare_number(have.pt[0], op, want.pt[0]);
    case cadhost::ValueKind::Point: {
        // One operator serves all three axes; in a list each axis takes its own, and axes beyond
        // the list are free. With ">,<=" and a wanted (1,5,0), the point (2,5,9) passes: 2 > 1, 5
        // <= 5, and z is not looked at.
        std::vector<std::string> ops;
        size_t start = 0;
        while (true) {
            size_t comma = op.find(',', start);
            ops.push_back(op.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        for (int k = 0; k < 3; ++k) {
            const std::string& o = ops.size() == 1 ? ops[0] : (k < static_cast<int>(ops.size()) ? ops[k] : "*");
            if (!compare_number(have.pt[k], o, want.pt[k])) return false;
        }
        return true;
    }
    case cadhost::ValueKind::Name: return op == "*" || ((op == "=") == (have.ref == want.ref));
    default: return false;
    }
}

// The values that count when an entity's data leaves the group out. Without them a filter on 62 =
// 256 would miss the entities that do not state a colour.
bool default_group(int code, Group* g)
{
    switch (code) {
    case 62: *g = make_int(62, 256); return true;
    case 6: *g = make_str(6, "BYLAYER"); return true;
    case 67: *g = make_int(67, 0); return true;
    case 39: *g = make_real(39, 0.0); return true;
    case 48: *g = make_real(48, 1.0); return true;
    default: return false;
    }
}

bool passes(const Drawing& d, const Record& r, const Filter& f)
{
    switch (f.kind) {
    case Filter::Kind::All:
        return std::all_of(f.kids.begin(), f.kids.end(), [&](const Filter& k) { return passes(d, r, k); });
    case Filter::Kind::Any:
        return std::any_of(f.kids.begin(), f.kids.end(), [&](const Filter& k) { return passes(d, r, k); });
    case Filter::Kind::One: return passes(d, r, f.kids[0]) != passes(d, r, f.kids[1]);
    case Filter::Kind::None: return !passes(d, r, f.kids[0]);
    case Filter::Kind::Apps:
        for (const std::string& app : f.apps) {
            GroupsReadOut room;
            const XDataList::Apps apps = r.xdata.apps(room);
            bool found = std::any_of(apps.begin(), apps.end(), [&](const XDataList::App& x) { return wc_match(x.app, app, true); });
            if (!found) return false;
        }
        return true;
    case Filter::Kind::Test: {
        int code = f.value.code;
        if (code == 0) return compare_text(r.type, f);  // the type is a text group
        if (code == 5) return compare(make_str(5, hex(r.handle)), f);
        // A code may occur several times in one record. One matching group is enough, so "!="
        // passes as soon as one of them differs. The default steps in only when the code does not
        // occur at all.
        bool any = false;
        for (const Group& g : r.data) {
            if (g.code != code) continue;
            any = true;
            if (compare(g, f)) return true;
        }
        Group def;
        if (!any && default_group(code, &def)) return compare(def, f);
        return false;
    }
    }
    return false;
}

// ---- modes ----------------------------------------------------------------------------------

bool in_rect(const double* lo, const double* hi, const double* a, const double* b, bool crossing)
{
    // The corners may come in any order. Crossing asks for an overlap, touching edges included;
    // otherwise the whole extents must lie inside. Extents from 0 to 2 against 1 to 5 cross but
    // are not inside, as 0 < 1. Z is ignored.
    double x0 = std::min(a[0], b[0]), x1 = std::max(a[0], b[0]);
    double y0 = std::min(a[1], b[1]), y1 = std::max(a[1], b[1]);
    if (crossing) return !(hi[0] < x0 || lo[0] > x1 || hi[1] < y0 || lo[1] > y1);
    return lo[0] >= x0 && hi[0] <= x1 && lo[1] >= y0 && hi[1] <= y1;
}

std::vector<uint64_t> live_main_entities(const Drawing& d, bool currentSpaceOnly)
{
    uint64_t space = cadhost::current_space() == cadhost::Space::Paper ? d.paperSpace : d.modelSpace;
    std::vector<uint64_t> out;
    for (uint64_t h : d.sequence) {
        const Record* r = d.find(h);
        if (!r || r->parent() || r->erased) continue;
        if (currentSpaceOnly && r->owner != space) continue;
        out.push_back(h);
    }
    return out;
}

bool parse_xy(const std::string& text, double p[3])
{
    // "1,2" gives (1,2,0). "1" fails because y is required, and "1,2," fails because a number must
    // follow each comma.
    p[0] = p[1] = p[2] = 0;
    const char* s = text.c_str();
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        p[i] = std::strtod(s, &end);
        if (end == s) return false;
        if (*end == '\0') return i >= 1;
        if (*end != ',') return false;
        s = end + 1;
    }
    return false;
}

// The last live entity of the current space whose extents hold the plan point.
uint64_t pick_at(const Drawing& d, const double* p)
{
    std::vector<uint64_t> all = live_main_entities(d, true);
    // Walked from the end so that the later entity wins where several overlap. The point given as
    // both corners of a crossing rectangle asks whether the extents hold it. Handle 0 stands for
    // no hit.
    for (size_t i = all.size(); i-- > 0;) {
        double lo[3], hi[3];
        if (entity_extents(d, *d.find(all[i]), lo, hi) && in_rect(lo, hi, p, p, true)) return all[i];
    }
    return 0;
}

// The user selects through the prompt answers: "point X,Y" picks the last entity there, "text ALL",
// "text L", "text W" or "text C" followed by two points, "enter" ends, "esc" cancels. A single
// selection (":S") ends after its first choice.
int answered_selection(Drawing& d, const std::string& mode, const std::string& prompt, std::vector<uint64_t>* out)
{
    bool single = mode.find('S') != std::string::npos;
    // Seeded with what the list holds already: an installed answerer may have added handles before
    // it returned RTNONE.
    std::unordered_set<uint64_t> chosen(out->begin(), out->end());
    auto add = [&](uint64_t h) {
        if (h && chosen.insert(h).second) out->push_back(h);
    };
    while (true) {
        cadhost::print(prompt.empty() ? "\nSelect objects: " : prompt);
        auto a = cadhost::take_answer(cadhost::AnswerKind::Prompt);
        if (!a) {
            // A missing answer counts as a cancel, which keeps the loop from asking forever.
            cadhost::report_unanswered("selection: " + (prompt.empty() ? std::string("Select objects: ") : prompt));
            return RTCAN;
        }
        if (a->verb == "esc") {
            cadhost::print("*Cancel*\n");
            return RTCAN;
        }
        if (a->verb == "enter") {
            cadhost::print("\n");
            return RTNORM;
        }
        std::string word = a->words.empty() ? "" : a->words[0];
        cadhost::print(word + "\n");
        double p[3];
        std::string w = upper(word);
        if (a->verb == "point" || parse_xy(word, p)) {
            parse_xy(word, p);
            uint64_t h = pick_at(d, p);
            if (h) add(h);
            else cadhost::print("\n*Invalid selection*\n");
        } else if (w == "ALL") {
            for (uint64_t h : live_main_entities(d, true)) add(h);
        } else if (w == "L") {
            std::vector<uint64_t> all = live_main_entities(d, true);
            if (!all.empty()) add(all.back());
        } else if (w == "W" || w == "C") {
            double c[2][3];
            for (auto& corner : c) {
                cadhost::print("\nSpecify corner: ");
                auto q = cadhost::take_answer(cadhost::AnswerKind::Prompt);
                if (!q || q->words.empty() || !parse_xy(q->words[0], corner)) {
                    if (!q) cadhost::report_unanswered("selection corner");
                    return RTCAN;
                }
                cadhost::print(q->words[0] + "\n");
            }
            for (uint64_t h : live_main_entities(d, true)) {
                double lo[3], hi[3];
                if (entity_extents(d, *d.find(h), lo, hi) && in_rect(lo, hi, c[0], c[1], w == "C")) add(h);
            }
        } else {
            cadhost::print("\n*Invalid selection*\n");
            // Skips the single test below: an unknown word asks again even for ":S", while a point
            // that hits nothing counts as the choice.
            continue;
        }
        if (single) return RTNORM;
    }
}

int candidates(Drawing& d, const std::string& mode, const void* pt1, const void* pt2, std::vector<uint64_t>* out)
{
    if (mode == "X") {
        *out = live_main_entities(d, false);
        return RTNORM;
    }
    if (mode == "C" || mode == "W") {
        if (!pt1 || !pt2) return RTERROR;
        const double* a = static_cast<const double*>(pt1);
        const double* b = static_cast<const double*>(pt2);
        for (uint64_t h : live_main_entities(d, true)) {
            double lo[3], hi[3];
            if (entity_extents(d, *d.find(h), lo, hi) && in_rect(lo, hi, a, b, mode == "C")) out->push_back(h);
        }
        return RTNORM;
    }
    if (mode == "L") {
        // Both spaces count here, whereas "L" answered at the prompt looks in the current space
        // only.
        std::vector<uint64_t> all = live_main_entities(d, false);
        if (!all.empty()) out->push_back(all.back());
        return RTNORM;
    }
    if (mode == "P") {
        for (uint64_t h : d.previousSelection) {
            const Record* r = d.find(h);
            if (r && !r->erased) out->push_back(h);
        }
        return RTNORM;
    }
    if (mode.empty() || mode[0] == ':') {
        std::string prompt;
        if (mode == ":$" && pt1) {
            // For ":$" pt1 is an array of texts, not a point, and its first text is the prompt.
            const char* const* prompts = static_cast<const char* const*>(pt1);
            if (prompts[0]) prompt = prompts[0];
        }
        int rc = g_userSelection ? g_userSelection(mode, prompt, out) : RTNONE;
        if (rc == RTNONE) rc = answered_selection(d, mode, prompt, out);
        if (rc != RTNORM) return rc;
        // An installed answerer can put any handle in the list. Those without a live main entity
        // behind them go out here, because first_of_each_passing uses the found record without
        // testing it.
        out->erase(std::remove_if(out->begin(), out->end(),
                                  [&](uint64_t h) {
                                      const Record* r = d.find(h);
                                      return !r || r->parent() || r->erased || !is_entity_type(r->type);
                                  }),
                   out->end());
        return RTNORM;
    }
    return RTERROR;
}

// Handles are given out in turn from 1: a table of flags by handle marks the ones seen when the
// largest handle is not far above their number, a hash set otherwise.
class SeenHandles {
public:
    explicit SeenHandles(const std::vector<uint64_t>& handles)
    {
        // 100 handles allow a table up to 4096 + 800 = 4896, so a largest handle of 5000 means the
        // hash set; 200 handles allow 5696, and the table gets 5001 flags.
        uint64_t largest = 0;
        for (uint64_t h : handles) largest = std::max(largest, h);
        if (largest <= kDenseSlack + 8 * static_cast<uint64_t>(handles.size())) flags_.assign(largest + 1, 0);
        else set_.reserve(handles.size());
    }

    // True the first time the handle is given.
    bool first(uint64_t h)
    {
        // An empty table means the hash set is in use; a chosen table has at least one flag, even
        // for no handles. Ask only for handles given to the constructor, as the index is not
        // checked.
        if (flags_.empty()) return set_.insert(h).second;
        if (flags_[h]) return false;
        flags_[h] = 1;
        return true;
    }

private:
    static constexpr uint64_t kDenseSlack = 4096;
    std::vector<unsigned char> flags_;
    std::unordered_set<uint64_t> set_;
};

// The candidates that pass the filter, each once, in their order.
std::vector<uint64_t> first_of_each_passing(const Drawing& d, const std::vector<uint64_t>& found, const Filter& f)
{
    std::vector<uint64_t> kept;
    SeenHandles seen(found);
    for (uint64_t h : found)
        if (seen.first(h) && passes(d, *d.find(h), f)) kept.push_back(h);
    return kept;
}

// The candidates of "X" that pass the filter, each once: each record is looked up once. The
// records are looked up first, all of them, then read: the look-ups do not wait for each other.
std::vector<uint64_t> live_main_entities_passing(const Drawing& d, const Filter& f)
{
    std::vector<const Record*> records;
    records.reserve(d.sequence.size());
    // Missing and erased records keep their slot, so that records[i] and d.sequence[i] stay a
    // pair.
    for (uint64_t h : d.sequence) records.push_back(d.find(h));
    std::vector<uint64_t> kept;
    SeenHandles seen(d.sequence);
    for (size_t i = 0; i < records.size(); ++i) {
        const Record* r = records[i];
        if (!r || r->parent() || r->erased) continue;
        if (seen.first(d.sequence[i]) && passes(d, *r, f)) kept.push_back(d.sequence[i]);
    }
    return kept;
}

int fail(int err)
{
    set_errno(err);
    return RTERROR;
}

}  // namespace

namespace cadhost::db {

bool SelectionSet::SameHandle::operator()(uint64_t a, uint64_t b) const
{
    ++g_memberComparisons;
    return a == b;
}

SelectionSet::SelectionSet(std::vector<uint64_t> members) : members_(std::move(members))
{
    // place_ maps a member to its index in members_, and every change must keep the two in step. A
    // handle given twice would stay twice in members_ with a single place.
    place_.reserve(members_.size());
    for (size_t i = 0; i < members_.size(); ++i) place_.emplace(members_[i], i);
}

bool SelectionSet::Add(uint64_t h)
{
    // The size before push_back is the index the new member will get.
    if (!place_.emplace(h, members_.size()).second) return false;
    members_.push_back(h);
    return true;
}

bool SelectionSet::Remove(uint64_t h)
{
    auto it = place_.find(h);
    if (it == place_.end()) return false;
    // The place is copied out first, since erasing ends the iterator. The members behind it then
    // get new places: removing 20 from {10, 20, 30, 40} puts 30 at 1 and 40 at 2.
    const size_t at = it->second;
    place_.erase(it);
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(at));
    for (size_t i = at; i < members_.size(); ++i) place_[members_[i]] = i;
    return true;
}

}  // namespace cadhost::db

int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result)
{
    if (!result) return RTERROR;
    Drawing& d = drawing();
    // Null and nil names both count as not given. With neither name a new empty set is made, with
    // only the entity a new set of one; with both, the named set itself is changed. A set without
    // an entity is an error.
    bool haveEnt = ename && !ads_name_nil(ename);
    bool haveSet = sname && !ads_name_nil(sname);
    if (!haveEnt && !haveSet) {
        new_set(d, {}, result);
        return RTNORM;
    }
    if (!haveEnt) return fail(2);
    const Record* r = main_entity(d, ename, false);
    if (!r) return fail(2);
    if (!haveSet) {
        new_set(d, {r->handle}, result);
        return RTNORM;
    }
    SelectionSet* set = find_set(d, sname);
    if (!set) return fail(4);
    // The answer of Add is not looked at, so adding a member again succeeds too.
    set->Add(r->handle);
    result[0] = sname[0];
    result[1] = sname[1];
    return RTNORM;
}

int acedSSDel(const ads_name ename, const ads_name ss)
{
    Drawing& d = drawing();
    SelectionSet* set = find_set(d, ss);
    uint64_t h = 0;
    if (!set || !decode_name(d, ename, &h)) return fail(4);
    // An entity that is no member gives RTERROR without setting errno, unlike the bad names above.
    return set->Remove(h) ? RTNORM : RTERROR;
}

int acedSSLength(const ads_name ss, long* len)
{
    SelectionSet* set = find_set(drawing(), ss);
    if (!set || !len) return fail(4);
    *len = static_cast<long>(set->Size());
    return RTNORM;
}

int acedSSName(const ads_name ss, long i, ads_name entres)
{
    Drawing& d = drawing();
    SelectionSet* set = find_set(d, ss);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!set || !entres || i < 0 || static_cast<size_t>(i) >= set->Size()) return fail(4);
    encode_name(d, set->Members()[static_cast<size_t>(i)], entres);
    return RTNORM;
}

int acedSSFree(const ads_name ss)
{
    Drawing& d = drawing();
    if (!find_set(d, ss)) return fail(4);
    // d.previousSelection holds its own copy of the handles, so mode "P" still works after this.
    d.selections.erase(ss[0]);
    return RTNORM;
}

int acedSSGet(const char* str, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss)
{
    if (!ss) return RTERROR;
    // Cleared first, so that every later failure leaves the caller a nil set name.
    ss[0] = ss[1] = 0;
    Drawing& d = drawing();
    std::string mode = str ? upper(str) : "";
    if (!mode.empty() && mode[0] == '_') mode.erase(0, 1);
    Filter f;
    Groups fg = groups_from_chain(d, filter);
    size_t i = 0;
    // Done before the candidates are collected, so a bad filter fails before the user is asked
    // anything.
    if (!parse_items(fg, i, f, "")) return fail(56);
    std::vector<uint64_t> kept;
    if (mode == "X") {
        kept = live_main_entities_passing(d, f);
    } else {
        std::vector<uint64_t> found;
        int rc = candidates(d, mode, pt1, pt2, &found);
        if (rc != RTNORM) return rc;
        kept = first_of_each_passing(d, found, f);
    }
    // An empty result makes no set and leaves the previous selection as it was.
    if (kept.empty()) return RTERROR;
    d.previousSelection = kept;
    new_set(d, std::move(kept), ss);
    return RTNORM;
}

namespace cadhost {

void set_user_selection(UserSelection answer)
{
    g_userSelection = std::move(answer);
}

std::vector<uint64_t> selection_handles(const ads_name ss)
{
    // The caller gets a copy; an unknown set and an empty one look the same.
    SelectionSet* set = find_set(drawing(), ss);
    return set ? set->Members() : std::vector<uint64_t>{};
}

size_t selection_member_comparisons()
{
    return g_memberComparisons;
}

size_t selection_set_count()
{
    // A set counts until acedSSFree removes it, so sets left unfreed show up here.
    return drawing().selections.size();
}

}  // namespace cadhost
