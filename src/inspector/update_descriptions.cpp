// Update Descriptions: the selected points get a new description in the coordinate file (with a
// history record), optionally in the raw file they came from, and are drawn again.
#include "inspector/inspector_data.h"
#include "inspector/inspector_window.h"
#include "inspector/rw5_update.h"

#include "coordfiles/crd_file.h"
#include "dialogs/generic_actions.h"
#include "dialogs/pop_dialog.h"
#include "drawing/draw_command.h"
#include "drawing/point_draw.h"
#include "editor/code_table_driver.h"
#include "engine/settings.h"
#include "util/db_helpers.h"
#include "util/key_value_file.h"

#include "cadhost/console.h"
#include "cadhost/msgbox.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kHistoryDescriptionChange = 87;  // the history type of a description set here
constexpr char kInspectorTitle[] = "Field to Tarnex Inspector";

// Appends copies to a point list, once per name (exact), in time linear in what is added.
class PointListBuilder {
public:
    // Takes over the whole list: each node is either linked into the result or deleted, so the
    // caller must not use or free the list afterwards. Null adds nothing.
    void Merge(PointDraw* list)
    {
        while (list) {
            // The successor is saved first, because the node is unlinked or deleted before the
            // loop moves on.
            PointDraw* next = list->next;
            list->next = nullptr;
            if (names.insert(list->GetPointName().buffer).second) {
                if (tail) tail->next = list;
                else head = list;
                tail = list;
            } else {
                delete list;
            }
            list = next;
        }
    }
    // Hands the nodes to the caller, who frees them. The builder keeps its pointers and has no
    // destructor that frees nodes, so take the list once, as the last step.
    PointDraw* Take() { return head; }

private:
    PointDraw* head = nullptr;
    PointDraw* tail = nullptr;
    std::unordered_set<std::string> names;
};

// The text of the row at the list tile's current value; empty when the value is empty. A
// multiple-selection list of the host names no caret row: its last selected row stands for it.
std::string current_row(PopDialog* d, const char* key)
{
    qlString v;
    d->GetTileString(key, &v);
    if (!v.buffer[0]) return "";
    // A negative value, or a row without text, leaves the text empty and leads to the selected
    // rows below.
    std::string text = std::atoi(v.buffer) >= 0 ? row_text(d, key, std::atoi(v.buffer)) : "";
    if (text.empty()) {
        std::vector<int> rows = selected_rows(d, key);
        if (!rows.empty()) text = row_text(d, key, rows.back());
    }
    return text;
}

// Finds a row again by its text after the lists have been refilled, when old row numbers may no
// longer fit. The first of several equal rows wins; -1 when the tile or the text is not there.
int first_row_equal(PopDialog* d, const char* key, const std::string& text)
{
    auto* list = static_cast<CListBox*>(d->GetTileWindow(key));
    const int n = list ? list->GetCount() : 0;
    for (int r = 0; r < n; ++r)
        if (row_text(d, key, r) == text) return r;
    return -1;
}

// The history records of each point name, newest first, as separate chains of copies.
class HistoryByName {
public:
    explicit HistoryByName(const CrdHistoryRecord* list)
    {
        // Only pointers are stored, in list order, so the history list has to stay alive as long
        // as RawPath is called.
        for (const CrdHistoryRecord* r = list; r; r = r->next) byName[r->key.buffer].push_back(r);
    }
    // The raw-file path of the note of the point's change, or "" when there is none.
    std::string RawPath(const char* name) const
    {
        auto it = byName.find(name);
        if (it == byName.end()) return "";
        CrdHistoryRecord* chain = nullptr;
        // Walking backwards and putting each copy in front restores the original order: for
        // records A, B the chain is first B, then A, B. Copies are needed because relinking the
        // records themselves would break the full history list.
        for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) {
            auto* copy = new CrdHistoryRecord(**r);
            copy->next = chain;
            chain = copy;
        }
        const int t = crd_history_change_type(name, chain);
        crd_free_history(chain);
        // Only these change types lead to a raw file; with any other the point is updated in the
        // coordinate file alone.
        if (!((t >= 20 && t <= 30) || t == 78 || t == 86)) return "";
        // The first record of that type decides. If its note does not fit, older records are not
        // tried.
        for (const CrdHistoryRecord* r : it->second) {
            if (r->type != t) continue;
            const std::string note = r->note.buffer;
            // The note must end in "5", as an ".rw5" name does, and the path is what follows its
            // last comma: "Import,a.rw5" gives "a.rw5". A note without a comma, or with its only
            // comma in front, gives "".
            if (note.empty() || note.back() != '5') return "";
            const size_t comma = note.rfind(',');
            if (comma == std::string::npos || comma == 0) return "";
            return note.substr(comma + 1);
        }
        return "";
    }

private:
    std::unordered_map<std::string, std::vector<const CrdHistoryRecord*>> byName;
};

// Runs the drawing command twice, first over all points with mode 10, then over the changed range.
// The command takes its input from globals, so the user's preview, zoom, mode and range are saved
// before and put back after; the two erase flags are not.
void redraw(const char* changedRange)
{
    erase_old = 1;
    erase_old_in_range = 1;
    const int keptPreview = preview, keptZoom = is_zoom, keptMode = drawing_mode;
    const qlString keptRange = rons;
    preview = 0;
    is_zoom = 0;
    rons = "all";
    drawing_mode = 10;
    field_to_tarnex(nullptr, 4, 1, nullptr);
    // The flags, zoom, range and mode are set anew, so the second run does not depend on what the
    // first left in them.
    erase_old = 1;
    erase_old_in_range = 1;
    is_zoom = 0;
    rons = changedRange;
    // Only bit 4 of the user's mode survives and bit 1 is added: mode 7 gives 5, mode 3 gives 1.
    drawing_mode = (keptMode & 4) | 1;
    field_to_tarnex(nullptr, 3, 1, nullptr);
    rons = keptRange;
    drawing_mode = keptMode;
    preview = keptPreview;
    is_zoom = keptZoom;
}

// Builds the confirmation dialog with an empty point table; the caller fills the rows, runs it and
// deletes it. The raw-file toggle starts on when there are no settings.
PopDialog* make_update_dialog(PopDialog* inspector, KeyValueFile* settings)
{
    auto* d = new PopDialog(inspector, nullptr);
    d->Create(0, 0, 0, 1, 0, 0, 1);
    d->SetWindowTextA("Update Descriptions");
    int raw = 1;
    if (settings) settings->GetInt("toggleRaw", &raw);
    d->AddToggle("toggleRaw", 30, "Update raw file", raw ? 1 : 0);
    d->EndRow();
    d->AddListCtrl("PointList", 32, 20, LVS_SINGLESEL | LVS_NOSORTHEADER);
    CListCtrl* list = d->GetListCtrl("PointList");
    const char* const headings[] = {"Point #", "Current Desc", "New Desc"};
    const int widths[] = {7, 12, 12};
    for (int c = 0; c < 3; ++c) list->InsertColumn(c, headings[c], 0, widths[c] * d->CharWidth());
    d->EndRow();
    d->AddText("pad", 4, 0, "");
    d->AddButton("GenericOK", 12, "OK", generic_ok_cb);
    d->AddButton("GenericCancel", 12, "Cancel", generic_cancel_cb);
    d->FocusTile("GenericOK");
    return d;
}

}  // namespace

// The nodes of into go in first, so they keep their order and win over nodes of the same name in
// list. Both lists are used up; only the returned one may be used afterwards.
PointDraw* merge_point_lists(PointDraw* list, PointDraw* into)
{
    PointListBuilder b;
    b.Merge(into);
    b.Merge(list);
    return b.Take();
}

// Adding 5, then 6 and 7 as consecutive, then 9 as not, then 10 as consecutive gives "5", "5-6",
// "5-7", "5-7,9" and "5-7,9-10".
void append_point_range(qlString& range, const char* name, int consecutive)
{
    if (!range.buffer[0]) {
        range = name;
        return;
    }
    qlString joined;
    if (!consecutive) {
        joined.Format("%s,%s", range.buffer, name);
        range = joined;
        return;
    }
    const char* comma = std::strrchr(range.buffer, ',');
    const char* dash = std::strrchr(range.buffer, '-');
    // A dash after the last comma means that the last part is already a run; its old end is cut
    // off so that the new name takes its place.
    if (dash && (!comma || dash > comma)) {
        range[static_cast<int>(dash - range.buffer)] = '\0';
    }
    joined.Format("%s-%s", range.buffer, name);
    range = joined;
}

// Reads the list that currentList names and falls back from points (3) to instances (2) to codes
// (1) when nothing is selected there. The fallback changes currentList itself, so it lasts beyond
// this call. Returns null when no list has a selection; otherwise the caller owns the nodes, each
// name once.
PointDraw* InspectorData::SelectedPoints(PopDialog* d)
{
    PointListBuilder result;
    bool any = false;
    if (currentList == 3) {
        std::vector<int> rows = selected_rows(d, "point_list");
        if (rows.empty()) {
            if (selected_rows(d, "entity_list").empty()) return nullptr;
            currentList = 2;
        }
        for (int row : rows) {
            // Merge relinks or deletes the nodes it is given, so what Find and SelectRange return
            // must be nodes that this method may own.
            result.Merge(points.Find(row_text(d, "point_list", row).c_str(), nullptr));
            any = true;
        }
    }
    if (currentList == 2 && !any) {
        std::vector<int> rows = selected_rows(d, "entity_list");
        if (rows.empty()) {
            if (selected_rows(d, "code_list").empty()) return nullptr;
            currentList = 1;
        }
        for (int row : rows) {
            result.Merge(points.SelectRange(row_text(d, "entity_list", row).c_str()));
            any = true;
        }
    }
    if (currentList == 1 && !any) {
        std::vector<int> rows = selected_rows(d, "code_list");
        if (rows.empty()) return nullptr;
        // One point can occur in several instances or selected codes; the builder keeps its first
        // node only.
        for (int row : rows)
            if (const CodeGroup* g = FindGroup(row_text(d, "code_list", row).c_str()))
                for (const Instance& inst : g->instances)
                    for (const InstanceMember& m : inst)
                        if (!m.points.empty()) result.Merge(points.SelectRange(m.points.c_str()));
    }
    return result.Take();
}

// Collects the points, lists the pending changes for confirmation, writes them, then redraws and
// rebuilds the inspector. Nothing is written before the user confirms. Once the coordinate file is
// open, every path ends in the shared clean-up at the bottom.
void InspectorData::UpdateDescriptions(PopDialog* d, const char* newDesc)
{
    // The "varies" text stands for several different descriptions, so it must not be written as
    // one.
    if (!newDesc || !std::strcmp(newDesc, kVariesText)) return;
    PointDraw* listed = SelectedPoints(d);
    if (!listed) return;
    // The selection to restore afterwards.
    const std::string keptCode = current_row(d, "code_list");
    // A level is remembered only when the level above it has a text, because the restoring also
    // works from code to instance to point.
    const std::string keptInstance = keptCode.empty() ? "" : current_row(d, "entity_list");
    const std::string keptPoint = keptInstance.empty() ? "" : current_row(d, "point_list");

    CrdFile crd;
    if (!crd.Open(crdName.buffer, 0, -1)) {
        qlString text;
        text.Format("Could not open the coordinate file:\n%s\nDue to the following error:\n%s", crdName.buffer,
                    crd_error_text(crd.GetErrorCode()));
        MessageBoxA(d->GetSafeHwnd(), text.buffer, kInspectorTitle, MB_OK | MB_ICONEXCLAMATION);
        free_pointdraw_list(listed);
        return;
    }
    std::string message;
    PopDialog* dialog = nullptr;
    const int descChars = crd.IO() ? crd.IO()->GetDescSize() - 1 : kCrdDescSize - 1;
    // Exactly descChars characters are accepted; one more is refused before any point is read, so
    // no description gets cut.
    if (static_cast<int>(std::strlen(newDesc)) > descChars) {
        qlString text;
        text.Format("The description \"%s\" is longer than the %d characters of the coordinate file; nothing was "
                    "changed.",
                    newDesc, descChars);
        message = text.buffer;
        crd.Close();
    } else {
        std::unordered_set<std::string> names;
        // The set lets a single pass over the file recognise the selected points, however many
        // there are.
        for (PointDraw* p = listed; p; p = p->next) names.insert(p->GetPointName().buffer);
        KeyValueFile* settings = inspector_settings_of(d);
        dialog = make_update_dialog(d, settings);
        CListCtrl* rows = dialog->GetListCtrl("PointList");
        qlString range;
        std::vector<CrdPoint> toWrite;
        int n = 0;
        bool previousAdded = false;
        CrdPoint pt;
        crd.SetRange(nullptr);
        while (crd.Next(&pt)) {
            const bool isListed = names.count(pt.GetName()) != 0;
            const bool added = isListed && std::strcmp(pt.GetDescription(), newDesc) != 0;
            // A selected point that already has the new description is written as well, so its raw
            // record can be brought in line. It is neither shown nor counted: with three selected
            // and one already equal, the table and n show 2 and three are written.
            if (isListed) toWrite.push_back(pt);
            if (added) {
                const int row = rows->GetItemCount();
                rows->InsertItem(row, pt.GetName());
                rows->SetItemText(row, 1, pt.GetDescription());
                rows->SetItemText(row, 2, newDesc);
                append_point_range(range, pt.GetName(), previousAdded);
                ++n;
            }
            // Set for every record read, so a run in the range means neighbours in the file:
            // records 1, 2, 3, 4 with 3 unchanged give "1-2,4".
            previousAdded = added;
        }
        if (n == 0) {
            message = "No descriptions were changed.";
            crd.Close();
        } else if (RunPopDialog(dialog, false) != 1) {
            // Cancelled: no point has been written, and the empty message clears the message tile.
            crd.Close();
        } else {
            qlString toggle;
            // The toggle has to be read while the dialog still exists; it is deleted a few lines
            // below.
            dialog->GetTileString("toggleRaw", &toggle);
            if (settings) settings->Set("toggleRaw", toggle.buffer, 0);
            const bool raw = toggle.buffer[0] == '1';
            delete dialog;
            // Null makes the shared delete at the end do nothing on this path.
            dialog = nullptr;
            // Read before the loop, so the records that WritePoint adds below are not in this list
            // and cannot hide the import record of a point.
            CrdHistoryRecord* history = raw ? crd.ReadHistory(nullptr, nullptr, 1) : nullptr;
            HistoryByName byName(history);
            for (CrdPoint& p : toWrite) {
                p.SetDescription(newDesc);
                crd.WritePoint(&p, 0, kHistoryDescriptionChange, nullptr);
                if (!raw) continue;
                const std::string path = byName.RawPath(p.GetName());
                if (path.empty()) continue;
                const std::string problem = rw5_path_problem(path.c_str());
                // A raw file that cannot be updated is reported and the loop goes on; the point
                // itself is already changed in the coordinate file.
                if (!problem.empty()) acutPrintf("\n%s", problem.c_str());
                else update_rw5_description(path.c_str(), p.GetName(), newDesc);
            }
            // From here on byName holds dangling pointers and RawPath must not be called any more.
            crd_free_history(history);
            crd.Close();
            redraw(range.buffer);
            // The collected data still has the old descriptions, so it is thrown away and
            // collected again. When that fails there is nothing to show and the inspector closes.
            Clear();
            if (!Collect(d)) {
                d->StopModal();
            } else {
                if (!keptCode.empty()) SearchCode(d, keptCode.c_str());
                // Points may have moved to another code, so rows are found by text rather than by
                // their old number, and a level that is gone ends the restoring.
                int instRow = keptInstance.empty() ? -1 : first_row_equal(d, "entity_list", keptInstance);
                if (instRow >= 0) {
                    d->SetTileInt("entity_list", instRow);
                    ShowInstances(d, 1, 1, 1, 0, 0, 1);
                    int pointRow = keptPoint.empty() ? -1 : first_row_equal(d, "point_list", keptPoint);
                    if (pointRow >= 0) {
                        d->SetTileInt("point_list", pointRow);
                        ShowPoints(d, 1, 1, 0, 1);
                    }
                }
            }
            qlString text;
            text.Format("Updated %d points in the crd file.", n);
            message = text.buffer;
        }
    }
    d->SetTile("current_msg", message.c_str());
    delete dialog;
    free_pointdraw_list(listed);
    Sleep(10);
    d->PumpMessages();
    Sleep(10);
    zoom_refresh();
}
