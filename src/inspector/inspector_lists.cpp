// The inspector's lists and view: selecting codes, instances and points shows them (zoom, isolate,
// highlight as the toggles say) and fills "Desc:" with the description the points share.
#include "inspector/inspector_data.h"
#include "inspector/inspector_window.h"

#include "coordfiles/crd_file.h"
#include "coordfiles/crd_range.h"
#include "dialogs/pop_dialog.h"
#include "drawing/entity_utils.h"
#include "drawing/point_draw.h"
#include "drawing/point_xdata.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/ename_array.h"
#include "util/lisp_vars.h"

#include "cadhost/commands.h"
#include "cadhost/mfc_dialogs.h"
#include "cadhost/selection.h"

#include <cstring>
#include <strings.h>

// Turns the selected rows of the code, instance and point lists into a selection set and shows
// that set in the drawing. ShowCodes, ShowInstances and ShowPoints each gather the entities of
// their level and pass them to ShowSelection, which does the zooming, isolating, highlighting and
// the description. Each of the three also records its level in currentList, so Refresh can repeat
// the last one when a toggle changes. Instance rows are matched to instances by position alone, so
// ShowCodes and ListedInstances must walk the groups in the same order.
int isolated_flag = 0;
int highlighted_flag = 0;

namespace {

constexpr double kZoomGrowth = 1.14;  // a zoomed window is this much larger than its entities
constexpr double kRoomBelow = 0.2;    // further share of the height added at the bottom

// "3,7" and "12-15" count as several points, "12" as one; a null text counts as one.
bool has_multi(const char* text) { return text && std::strpbrk(text, ",-") != nullptr; }

int list_rows(PopDialog* d, const char* key)
{
    auto* list = static_cast<CListBox*>(d->GetTileWindow(key));
    return list ? list->GetCount() : 0;
}

// Makes row the only selected row of the list.
void select_only(PopDialog* d, const char* key, int row)
{
    d->SetTile(key, "");
    d->SetTileInt(key, row);
}

bool toggle_on(PopDialog* d, const char* key)
{
    // Starting from 0 makes the toggle count as off if the tile gives no value.
    int v = 0;
    d->GetTileInt(key, &v);
    return v != 0;
}

void new_set(ads_name ss)
{
    // Adding a null entity to a null set makes a new, empty set, which the caller must release
    // with acedSSFree.
    ss[0] = ss[1] = 0;
    acedSSAdd(nullptr, nullptr, ss);
}

// Calls f for each entity of the set, in set order. There is no early exit, so a caller that is
// finished has to make f return at once.
template <class F>
void for_each_entity(const ads_name ss, F f)
{
    // Two zeros mean that no set exists, as in allEntities before it is filled, so there is
    // nothing to ask the length of.
    if (!ss[0] && !ss[1]) return;
    long n = 0;
    acedSSLength(ss, &n);
    for (long i = 0; i < n; ++i) {
        ads_name e;
        if (acedSSName(ss, i, e) == RTNORM) f(e);
    }
}

}  // namespace

// Index i of the result is row i of "entity_list": with two selected codes of 3 and 2 instances,
// row 3 is the first instance of the second code. The pointers lead into the groups' own lists and
// are good only while the groups live.
std::vector<const Instance*> InspectorData::ListedInstances(PopDialog* d) const
{
    std::vector<const Instance*> out;
    for (int row : selected_rows(d, "code_list"))
        if (const CodeGroup* g = FindGroup(row_text(d, "code_list", row).c_str()))
            for (const Instance& inst : g->instances) out.push_back(&inst);
    return out;
}

void InspectorData::ShowCodes(PopDialog* d, int refill, int show, int wantZoom, int forceZoom, int centreOnly,
                              int updateDesc)
{
    // Both lower lists depend on the code selection, so they are emptied even when no code row is
    // selected. With refill 0 their rows and selections stay.
    if (refill) {
        d->ClearList("entity_list");
        d->ClearList("point_list");
    }
    currentList = 1;
    std::vector<int> rows = selected_rows(d, "code_list");
    if (rows.empty()) return;
    ads_name s;
    new_set(s);
    for (int row : rows) {
        const CodeGroup* g = FindGroup(row_text(d, "code_list", row).c_str());
        if (!g) continue;
        for (const Instance& inst : g->instances) {
            // Rows must be added in the order in which ListedInstances walks, or a row would lead
            // to another instance's entities.
            if (refill) d->AddListItem("entity_list", instance_row_text(inst).c_str());
            for (const InstanceMember& m : inst) acedSSAdd(m.name, s, s);
        }
    }
    if (show) ShowSelection(d, s, wantZoom, forceZoom, centreOnly, updateDesc);
    acedSSFree(s);
}

void InspectorData::ShowInstances(PopDialog* d, int refill, int show, int wantZoom, int forceZoom, int centreOnly,
                                  int updateDesc)
{
    if (refill) d->ClearList("point_list");
    currentList = 2;
    std::vector<int> rows = selected_rows(d, "entity_list");
    if (rows.empty()) return;
    // The row texts are joined into one range: rows "1-5" and "9" give "1-5,9".
    qlString range;
    for (int row : rows) {
        if (range.buffer[0]) range += ",";
        range += row_text(d, "entity_list", row).c_str();
    }
    std::vector<int> codeRows = selected_rows(d, "code_list");
    if (codeRows.empty()) return;
    ads_name s;
    new_set(s);
    std::vector<const Instance*> listed = ListedInstances(d);
    // The check against the size keeps a row beyond the rebuilt instance list from being used as
    // an index.
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(listed.size()))
            for (const InstanceMember& m : *listed[static_cast<size_t>(row)]) acedSSAdd(m.name, s, s);
    if (refill && range.buffer[0]) {
        std::vector<std::string> codeTexts;
        for (int row : codeRows) codeTexts.push_back(row_text(d, "code_list", row));
        // SelectRange hands over a list that must be released with free_pointdraw_list. The range
        // alone may bring in points of other codes, so each point must also carry the text of a
        // selected code row; the break adds it only once.
        PointDraw* inRange = points.SelectRange(range.buffer);
        for (PointDraw* p = inRange; p; p = p->next)
            for (const std::string& code : codeTexts)
                if (code == p->extraText.buffer) {
                    d->AddListItem("point_list", p->GetPointName().buffer);
                    break;
                }
        free_pointdraw_list(inRange);
    }
    if (show) ShowSelection(d, s, wantZoom, forceZoom, centreOnly, updateDesc);
    acedSSFree(s);
}

void InspectorData::ShowPoints(PopDialog* d, int show, int wantZoom, int forceZoom, int updateDesc)
{
    // The level is recorded even when nothing is to be shown, so that GoToPoint can select rows
    // quietly and leave the showing to one Refresh.
    currentList = 3;
    if (!show) return;
    std::vector<int> rows = selected_rows(d, "point_list");
    if (rows.empty()) return;
    MtENameArray names;
    for (int row : rows) {
        PointDraw* found = points.Find(row_text(d, "point_list", row).c_str(), nullptr);
        // A name can give several list entries; the entities of all of them go into one array.
        for (PointDraw* p = found; p; p = p->next) p->GetEntities(&names, false);
        free_pointdraw_list(found);
    }
    ads_name s = {0, 0};
    names.ToSelectionSet(s, true);
    // Passes centreOnly as 1 because a single point may have no width or height, and a window
    // grown by a factor would then still have no size.
    ShowSelection(d, s, wantZoom, forceZoom, 1, updateDesc);
    acedSSFree(s);
}

// Zooms if forceZoom is set, or if wantZoom is set and the Zoom toggle is on. The set still
// belongs to the caller, who frees it afterwards. The toggles are read anew on each call, so a
// changed toggle takes effect through Refresh.
void InspectorData::ShowSelection(PopDialog* d, const ads_name ss, int wantZoom, int forceZoom, int centreOnly,
                                  int updateDesc)
{
    d->SetTile("current_msg", "");
    const bool zoomOn = toggle_on(d, "gbInspectorZoom");
    if (forceZoom || (wantZoom && zoomOn)) {
        MtENameArray names(ss);
        double lo[3], hi[3];
        if (get_enames_extents(lo, hi, &names) > 0) {
            const double w = hi[0] - lo[0], h = hi[1] - lo[1];
            // Entities 100 wide and 50 high get 7 more on the left and right, 3.5 at the top and
            // 13.5 at the bottom, which makes a window of 114 by 67.
            lo[0] -= (kZoomGrowth * w - w) / 2;
            hi[0] += (kZoomGrowth * w - w) / 2;
            hi[1] += (kZoomGrowth * h - h) / 2;
            lo[1] -= kRoomBelow * h + (kZoomGrowth * h - h) / 2;
            if (!centreOnly) {
                acedCommand(RTSTR, "_.ZOOM", RTSTR, "_W", RT3DPOINT, lo, RT3DPOINT, hi, 0);
            } else {
                ads_point c = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
                double size = 0;
                // Giving the present view height back to ZOOM Center moves the view without
                // changing its scale.
                get_sysvar_real(&size, "VIEWSIZE");
                acedCommand(RTSTR, "_.ZOOM", RTSTR, "_C", RT3DPOINT, c, RTREAL, size, 0);
            }
        }
    } else if (wantZoom && centreOnly) {
        // With the Zoom toggle off, a request to centre still passes the extents, without the
        // added margin, to zoom_center_if_outside.
        MtENameArray names(ss);
        double lo[3], hi[3];
        if (get_enames_extents(lo, hi, &names) > 0) zoom_center_if_outside(lo, hi);
    }
    if (toggle_on(d, "gbInspectorIsolate")) {
        isolated_flag = 1;
        // Everything is hidden before the selection is shown; the other way round, the selection
        // would be hidden again. This also hides what the previous selection had left visible.
        for_each_entity(allEntities, [](const ads_name e) { hide_entity(e); });
        for_each_entity(ss, [](const ads_name e) { show_entity(e); });
    } else if (isolated_flag) {
        // The flag limits the walk over all entities to the first call after the toggle goes off.
        isolated_flag = 0;
        for_each_entity(allEntities, [](const ads_name e) { show_entity(e); });
    }
    if (toggle_on(d, "gbInspectorHighlight")) {
        highlighted_flag = 1;
        // Clears the highlight of the previous selection before the new one is lit.
        for_each_entity(allEntities, [](const ads_name e) { unhighlight_entity(e); });
        for_each_entity(ss, [](const ads_name e) { highlight_entity(e); });
    } else if (highlighted_flag) {
        highlighted_flag = 0;
        for_each_entity(allEntities, [](const ads_name e) { unhighlight_entity(e); });
    }
    if (updateDesc) {
        CrdFile crd;
        if (crd.Open(crdName.buffer, 0, -1)) {
            std::string desc;
            bool stop = false;
            for_each_entity(ss, [&](const ads_name e) {
                // Once two descriptions differ the answer is settled, so the remaining entities
                // are passed over without reading the coordinate file.
                if (stop) return;
                qlString list;
                ads_name ent;
                ads_name_set(e, ent);
                // Entities without readable data and linework through several points are left out;
                // only entities with a single point number are looked up.
                if (!read_tarnex_xdata(ent, nullptr, &list, nullptr, nullptr) || has_multi(list.buffer))
                    return;
                CrdPoint pt;
                if (!crd.ReadPoint(list.buffer, &pt, 1)) return;
                // "MH" followed by "MH" leaves "MH"; "MH" followed by "TREE" gives the varies
                // text.
                if (desc.empty()) {
                    desc = pt.GetDescription();
                } else if (desc != pt.GetDescription()) {
                    desc = kVariesText;
                    stop = true;
                }
            });
            // Also runs when no description was found, which clears the text of the previous
            // selection. If the coordinate file does not open, the tile keeps its text.
            d->SetTile("DescEdit", desc.c_str());
            crd.Close();
        }
    }
    zoom_refresh();
}

// Passes refill as 0 so that the lists keep their rows and selections. Does nothing while
// currentList is 0, that is, before a list has been used.
void InspectorData::Refresh(PopDialog* d, int wantZoom, int forceZoom, int centreOnly, int updateDesc)
{
    switch (currentList) {
    case 1: ShowCodes(d, 0, 1, wantZoom, forceZoom, centreOnly, updateDesc); break;
    case 2: ShowInstances(d, 0, 1, wantZoom, forceZoom, centreOnly, updateDesc); break;
    case 3: ShowPoints(d, 1, wantZoom, forceZoom, updateDesc); break;
    default: break;
    }
}

// Works down from code to instance to point, selecting a row and refilling the next list at each
// level, and shows the result once at the end.
void InspectorData::GoToPoint(PopDialog* d, const char* name)
{
    if (!name || !name[0]) return;
    MtENameArray names;
    PointDraw* found = points.Find(name, nullptr);
    for (PointDraw* p = found; p; p = p->next) p->GetEntities(&names, true);
    free_pointdraw_list(found);
    if (names.Count() == 0) {
        qlString msg;
        msg.Format("Point \"%s\" is not in the drawing.", name);
        d->SetTile("current_msg", msg.buffer);
        return;
    }
    std::string code;
    bool haveCode = false;
    // The first entity with readable data decides the code.
    for (int k = 0; k < names.Count() && !haveCode; ++k) {
        ads_name e;
        names.Get(k, e);
        qlString extra;
        int hasCode = 0;
        if (!read_tarnex_xdata(e, nullptr, nullptr, &extra, &hasCode)) continue;
        haveCode = true;
        // An empty code is replaced by the placeholder text, so that it can be compared with the
        // rows of the code list.
        code = extra.buffer[0] ? extra.buffer : (hasCode ? kMissingCode : kMissingXdata);
    }
    int codeRow = -1;
    for (int r = 0, n = list_rows(d, "code_list"); haveCode && r < n && codeRow < 0; ++r)
        if (strcasecmp(row_text(d, "code_list", r).c_str(), code.c_str()) == 0) codeRow = r;
    if (codeRow >= 0) {
        select_only(d, "code_list", codeRow);
        // Only refills: the instance rows must exist before they can be searched below.
        ShowCodes(d, 1, 0, 0, 0, 0, 0);
        int instRow = -1;
        for (int r = 0, n = list_rows(d, "entity_list"); r < n && instRow < 0; ++r)
            if (point_in_range(name, row_text(d, "entity_list", r).c_str())) instRow = r;
        if (instRow >= 0) {
            select_only(d, "entity_list", instRow);
            ShowInstances(d, 1, 0, 0, 0, 0, 0);
            int pointRow = -1;
            for (int r = 0, n = list_rows(d, "point_list"); r < n && pointRow < 0; ++r)
                if (row_text(d, "point_list", r) == name) pointRow = r;
            if (pointRow >= 0) {
                select_only(d, "point_list", pointRow);
                ShowPoints(d, 0, 0, 0, 0);
            }
        }
    }
    // Shows the deepest level reached: if no point row matched, the whole instance is shown, and
    // if no instance matched, the whole code.
    Refresh(d, 1, 0, 1, 1);
    d->SetTile("current_msg", "");
}

// Selects the first code that starts with the text, ignoring case: "tr" finds "TREE". An empty
// text or one without a match changes nothing.
void InspectorData::SearchCode(PopDialog* d, const char* text)
{
    qlString wanted(text);
    wanted.MakeUpper();
    const int len = wanted.GetLength();
    if (len == 0) return;
    // Counts along the map and serves as the row number, so the code list has to hold its rows in
    // map order.
    int index = 0;
    for (const auto& c : codes) {
        qlString code(c.second->GetCode());
        code.MakeUpper();
        if (std::strncmp(code.buffer, wanted.buffer, static_cast<size_t>(len)) == 0) {
            d->SetTileInt("code_list", index);
            ShowCodes(d, 1, 1, 1, 0, 0, 1);
            return;
        }
        ++index;
    }
}

std::vector<int> selected_rows(PopDialog* d, const char* key)
{
    std::vector<int> rows(kMaxListRows);
    int n = d->GetListSelection(key, rows.data(), kMaxListRows);
    // Cuts the buffer down to the rows reported; a count of zero or less gives an empty result.
    rows.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return rows;
}

std::string row_text(PopDialog* d, const char* key, int row)
{
    qlString t;
    d->GetListItem(key, row, &t);
    // The text is copied into the returned string, since t ends with this function.
    return t.buffer;
}
