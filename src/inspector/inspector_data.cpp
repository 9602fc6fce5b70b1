// The inspector's data: collecting the TARNEX tags of the current space into codes, instances and
// the point index.
#include "inspector/inspector_data.h"

#include "coordfiles/crd_range.h"
#include "dialogs/pop_dialog.h"
#include "drawing/entity_utils.h"
#include "drawing/layers_styles.h"
#include "drawing/point_draw.h"
#include "drawing/point_xdata.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/progress.h"

#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/dbobjects.h"
#include "cadhost/selection.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// A comma or hyphen makes a point list multiple: "3,7" and "1-5" are, "12" is not, and neither is
// null.
bool is_multi(const char* pointList) { return pointList && std::strpbrk(pointList, ",-") != nullptr; }

bool is_text_item(const resbuf* rb) { return rb && rb->restype == 1000 && rb->resval.rstring; }

// One tagged entity as the collection read it.
struct Tagged {
    ads_name name;
    std::string points;
    std::string code;
    int hasCode;
};

}  // namespace

bool CodeGroup::NameLess::operator()(const std::string& a, const std::string& b) const
{
    // PreparePoints sorts and searches with this same order; names that natural_compare calls
    // equal count as one key.
    return natural_compare(a.c_str(), b.c_str()) < 0;
}

bool InspectorData::CaseLess::operator()(const std::string& a, const std::string& b) const
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// --- tags ---------------------------------------------------------------------------------------

int tarnex_tag_state(const ads_name entity)
{
    // Gives -1 when the entity can't be opened or has no TARNEX data, 0 when the data breaks the
    // expected layout, and 1 when it fits: a file, then optionally a point list, then optionally a
    // code.
    AcDbObjectId id;
    AcDbObject* obj = nullptr;
    if (acdbGetObjectId(id, entity) != Acad::eOk || acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk || !obj)
        return -1;
    resbuf* data = obj->xData("TARNEX");
    obj->close();
    if (!data) return -1;
    const resbuf* rb = data->rbnext;  // past 1001 "TARNEX"
    bool ok = is_text_item(rb);        // the coordinate file
    if (ok) rb = rb->rbnext;
    if (ok && rb) {
        // The point list is either one string or several strings between braces; an empty pair of
        // braces also passes.
        if (rb->restype == 1002) {
            ok = rb->resval.rstring && !std::strcmp(rb->resval.rstring, "{");
            rb = rb ? rb->rbnext : nullptr;
            while (ok && is_text_item(rb)) rb = rb->rbnext;
            ok = ok && rb && rb->restype == 1002 && rb->resval.rstring && !std::strcmp(rb->resval.rstring, "}");
            if (ok) rb = rb->rbnext;
        } else {
            ok = is_text_item(rb);
            if (ok) rb = rb->rbnext;
        }
        if (ok && rb) {
            ok = is_text_item(rb);  // the code
            if (ok) rb = rb->rbnext;
        }
        // Anything left after the code makes the tag damaged.
        ok = ok && !rb;
    }
    // The chain belongs to the caller, so it is released on both the good and the damaged outcome,
    // after the last read of rb.
    acutRelRb(data);
    return ok ? 1 : 0;
}

std::string instance_row_text(const Instance& instance)
{
    if (instance.empty()) return "";
    const InstanceMember& first = instance.front();
    if (!first.points.empty()) return first.points;
    // Room for the 16 hexadecimal digits of a 64-bit handle and the closing null.
    char handle[17];
    get_entity_handle(first.name, handle);
    return handle;
}

// --- CodeGroup ----------------------------------------------------------------------------------

CodeGroup::CodeGroup(const char* code_, const ads_name entity, const char* pointList) : code(code_)
{
    NewInstance(entity, pointList);
}

Instance* CodeGroup::NewInstance(const ads_name entity, const char* pointList)
{
    // New instances go to the front, so walks meet the newest first. The maps keep pointers to
    // instances, which therefore must not move in memory.
    instances.emplace_front();
    Instance* inst = &instances.front();
    InstanceMember m;
    ads_name_set(entity, m.name);
    m.points = pointList ? pointList : "";
    inst->push_back(m);
    if (is_multi(pointList)) {
        byText.emplace(m.points, inst);
    } else if (!m.points.empty()) {
        hasSingles = true;
        byPoint.emplace(m.points, inst);
    }
    return inst;
}

void CodeGroup::WalkAdd(const ads_name entity, const char* pointList)
{
    InstanceMember m;
    ads_name_set(entity, m.name);
    m.points = pointList ? pointList : "";
    const bool multi = is_multi(pointList);
    // The first match wins, newest instance first. A new range or list joins an instance holding a
    // single point it covers, or one with the same text; a new single point joins an instance
    // whose text covers it. Entities without points match nothing and get their own instance.
    for (Instance& inst : instances) {
        for (const InstanceMember& e : inst) {
            if (e.points.empty()) continue;
            if (multi) {
                if (!is_multi(e.points.c_str()) && point_in_range(e.points.c_str(), pointList)) {
                    // Put in front because instance_row_text reads the first member: when "1-5"
                    // joins the instance of "3", the row then reads "1-5".
                    inst.push_front(m);
                    return;
                }
                if (e.points == m.points) {
                    inst.push_back(m);
                    return;
                }
            } else if (!m.points.empty() && point_in_range(pointList, e.points.c_str())) {
                inst.push_back(m);
                return;
            }
        }
    }
    NewInstance(entity, pointList);
}

void CodeGroup::AddEntity(const ads_name entity, const char* pointList)
{
    const bool multi = is_multi(pointList);
    // A range that arrives after a single point may have to join that point's instance, which a
    // lookup by text can't find. From then on the group uses the walk for each entity.
    if (multi && hasSingles) mixed = true;
    if (mixed) return WalkAdd(entity, pointList);
    std::string text = pointList ? pointList : "";
    if (text.empty()) {
        NewInstance(entity, pointList);
        return;
    }
    if (multi) {
        auto it = byText.find(text);
        if (it == byText.end()) {
            NewInstance(entity, pointList);
            return;
        }
        InstanceMember m;
        ads_name_set(entity, m.name);
        m.points = text;
        it->second->push_back(m);
        return;
    }
    auto it = byPoint.find(text);
    // After PreparePoints a miss means that no range covers the name, so a new instance is right
    // without a walk. Unprepared, the ranges still have to be searched.
    if (it == byPoint.end()) {
        // Not prepared for this name: the walk decides.
        if (!prepared && !byText.empty()) {
            hasSingles = true;
            WalkAdd(entity, pointList);
            if (!instances.front().empty() && instances.front().front().points == text)
                byPoint.emplace(text, &instances.front());
            return;
        }
        NewInstance(entity, pointList);
        return;
    }
    // PreparePoints can enter a name that has no entity yet, so the flag is set here, when the
    // first single point joins through the map.
    hasSingles = true;
    InstanceMember m;
    ads_name_set(entity, m.name);
    m.points = text;
    it->second->push_back(m);
}

void CodeGroup::PreparePoints(std::vector<std::string> names)
{
    // Without ranges a plain lookup by name is enough, and a mixed group doesn't use the maps.
    if (names.empty() || byText.empty() || mixed) return;
    prepared = true;
    NameLess less;
    // Both the removal of duplicates and the binary search below need the names sorted by this
    // order.
    std::sort(names.begin(), names.end(), less);
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& a, const std::string& b) {
                                return natural_compare(a.c_str(), b.c_str()) == 0;
                            }),
                names.end());
    // emplace keeps the first entry, so the newest range wins, as in WalkAdd: with "1-5" added
    // before "3-8", point 4 goes to "3-8".
    for (Instance& inst : instances) {
        const std::string& text = inst.front().points;
        if (!is_multi(text.c_str())) continue;
        qlString r(text.c_str());
        trim_qlstring(&r);
        upper_qlstring(&r);
        char a[kRangeBoundSize], b[kRangeBoundSize];
        const char* p = r.buffer;
        while (range_next_item(p, a, b, nullptr, &p)) {
            // Bounds may be written backwards: "9-5" gives lo 5 and hi 9.
            const char* lo = natural_compare(a, b) <= 0 ? a : b;
            const char* hi = lo == a ? b : a;
            // Only names in use are visited, not each number in the range: with 2, 4, 7 and 12 in
            // use, "3-10" enters 4 and 7.
            for (auto n = std::lower_bound(names.begin(), names.end(), std::string(lo), less);
                 n != names.end() && natural_compare(n->c_str(), hi) <= 0; ++n)
                byPoint.emplace(*n, &inst);
        }
    }
}

// --- InspectorData ------------------------------------------------------------------------------

InspectorData::InspectorData(const char* crd) : crdName(crd), pointReader(0, false) {}

InspectorData::~InspectorData() { Clear(); }

void InspectorData::Clear()
{
    if (allEntities[0] || allEntities[1]) {
        long n = 0;
        acedSSLength(allEntities, &n);
        for (long i = 0; i < n; ++i) {
            ads_name e;
            // Entities are made visible again while the selection set still names them; freeing it
            // first would lose them.
            if (acedSSName(allEntities, i, e) == RTNORM) show_entity(e);
        }
        acedSSFree(allEntities);
        // Zeroed so that a later Clear, such as the destructor's, doesn't free the set twice.
        allEntities[0] = allEntities[1] = 0;
    }
    while (groups) {
        // The chain owns the groups and codes only points to them, so the link is read before the
        // delete and the map is emptied afterwards.
        CodeGroup* next = groups->next;
        delete groups;
        groups = next;
    }
    codes.clear();
    points.Clear();
    currentList = 0;
    damaged = 0;
}

CodeGroup* InspectorData::FindGroup(const char* code) const
{
    auto it = codes.find(code ? code : "");
    return it == codes.end() ? nullptr : it->second;
}

void InspectorData::AddEntity(const ads_name entity, const char*, const char* pointList, const char* code,
                              int hasCodeField)
{
    // A blank code is filed under a placeholder that tells an empty code field from an absent one.
    // Collect makes the same choice when it looks up groups for its names.
    if (!code || !code[0]) code = hasCodeField ? kMissingCode : kMissingXdata;
    if (CodeGroup* g = FindGroup(code)) {
        g->AddEntity(entity, pointList);
        return;
    }
    auto* g = new CodeGroup(code, entity, pointList);
    g->next = groups;
    groups = g;
    codes.emplace(code, g);
}

void InspectorData::FillCodeList(PopDialog* d)
{
    if (!d) return;
    d->ClearList("code_list");
    for (const auto& c : codes) d->AddListItem("code_list", c.second->GetCode());
}

int InspectorData::Collect(PopDialog* d)
{
    Clear();
    if (d) {
        d->ClearList("code_list");
        d->ClearList("entity_list");
        d->ClearList("point_list");
    }
    int result = 1;
    // The whole selection is kept for Clear to show again; on failure it is zeroed so that Clear
    // leaves it alone.
    if (acedSSGet("X", nullptr, nullptr, nullptr, allEntities) == RTNORM) ss_keep_current_space(&allEntities);
    else allEntities[0] = allEntities[1] = 0;
    register_app("TARNEX");
    ads_name set = {0, 0};
    if (ssget_by_xdata_app(set, "TARNEX")) {
        ss_keep_current_space(&set);
        pointReader.SetTarnexTags(1);
        pointReader.SelectFromSS(set, 1, nullptr, 0);
        pointReader.MovePointsTo(&points);
        long n = 0;
        acedSSLength(set, &n);
        // The meter covers two passes: with 100 entities it runs to 200, and the second pass
        // starts at 100.
        progress_meter_start("Sorting entities...", 0, static_cast<int>(2 * n));
        // Drops an earlier break so that it can't end this run at once.
        clear_user_break();
        std::vector<Tagged> singles;
        std::map<CodeGroup*, std::vector<std::string>> names;
        for (long i = 0; i < n && result; ++i) {
            Tagged t{};
            if (acedSSName(set, i, t.name) == RTNORM) {
                const int state = tarnex_tag_state(t.name);
                if (state == 0) {
                    ++damaged;
                } else if (state == 1) {
                    qlString crd, list, code;
                    read_tarnex_xdata(t.name, &crd, &list, &code, &t.hasCode);
                    t.points = list.buffer;
                    t.code = code.buffer;
                    // Ranges and lists are added at once and single points wait, so the grouping
                    // doesn't depend on drawing order: a "3" read before "1-5" still joins it, and
                    // no group turns mixed.
                    if (is_multi(list.buffer)) AddEntity(t.name, crd.buffer, list.buffer, code.buffer, t.hasCode);
                    else singles.push_back(t);
                }
            }
            if (user_break()) result = 0;
            else progress_meter_pos(static_cast<int>(i));
        }
        if (result) {
            for (const Tagged& t : singles) {
                const char* code = t.code.empty() ? (t.hasCode ? kMissingCode : kMissingXdata) : t.code.c_str();
                // A code without a group so far has no ranges, so its names need no preparation.
                if (CodeGroup* g = FindGroup(code); g && !t.points.empty()) names[g].push_back(t.points);
            }
            for (auto& [g, list] : names) g->PreparePoints(std::move(list));
        }
        for (size_t k = 0; k < singles.size() && result; ++k) {
            const Tagged& t = singles[k];
            AddEntity(t.name, "", t.points.c_str(), t.code.c_str(), t.hasCode);
            if (user_break()) result = 0;
            else progress_meter_pos(static_cast<int>(n + static_cast<long>(k)));
        }
        // Reached after a user break too, so the set is freed and the meter closed either way.
        acedSSFree(set);
        progress_meter_end();
        if (damaged > 0)
            acutPrintf("\n%d entit%s with damaged TARNEX data left out of the inspector.", damaged,
                       damaged == 1 ? "y" : "ies");
    }
    // After a break the list shows the codes gathered so far, and the result is 0.
    FillCodeList(d);
    if (d) d->SetTile("DescEdit", "");
    return result;
}
