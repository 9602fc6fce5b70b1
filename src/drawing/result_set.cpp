// The end of a drawing run: marker, breaks, warnings, zoom, preview end, pick set and the release
// of what the run made.
//
// State: none of its own; writes pick_set (engine/tarnex.h).
#include "drawing/result_set.h"

#include "drawing/draw_command.h"
#include "drawing/point_preparation.h"
#include "drawing/tags.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/db_helpers.h"

#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/input.h"
#include "cadhost/selection.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Capacity of the warning texts (the longest has 99 characters and a number).
constexpr int kWarningSize = 160;
// Capacity of the answer to "Press Enter to continue." (the host cuts answers at 132 characters).
constexpr int kAnswerSize = 256;

// VERTEX, ATTRIB and SEQEND belong to the entity before them: they are erased and collected with it.
bool is_sub_entity(const ads_name ent)
{
    const std::string type = cadhost::entity_type(ent);  // the type alone: no copy of the entity's list
    return type == "VERTEX" || type == "ATTRIB" || type == "SEQEND";
}

bool is_linework_kind(short state)
{
    return state == 1 || state == 2 || state == 3 || state == 4 || state == 5 || state == 7;
}

// The main entities that follow the marker in the drawing's order (their sub-entities go with them).
std::vector<std::array<int64_t, 2>> entities_after_marker(const RunState& run)
{
    std::vector<std::array<int64_t, 2>> names;
    if (ads_name_nil(run.preview_marker)) return names;
    ads_name ent, next;
    ads_name_set(run.preview_marker, ent);
    while (acdbEntNext(ent, next) == RTNORM) {
        if (!is_sub_entity(next)) names.push_back({next[0], next[1]});
        ads_name_set(next, ent);
    }
    return names;
}

void erase_marker(RunState& run)
{
    if (ads_name_nil(run.preview_marker)) return;
    erase_entity(run.preview_marker);
    ads_name_clear(run.preview_marker);
}

bool points_outside_view(const PlanBox& points, const PlanBox& view)
{
    return points.minX > view.maxX || points.minY > view.maxY || points.maxX < view.minX ||
           points.maxY < view.minY;
}

void release_sorted_points()
{
    if (!sorted_points) return;
    acad_free(sorted_points);
    sorted_points = nullptr;
}

void delete_own_default(RunState& run)
{
    if (!run.defaultCreated || !run.defaultDef) return;
    if (default_def == run.defaultDef) default_def = nullptr;
    delete run.defaultDef;
    run.defaultDef = nullptr;
    run.defaultCreated = 0;
}

}  // namespace

int make_marker(RunState& run, const double p[3])
{
    ads_name before, made;
    last_entity_or_null(before);
    ads_point at = {p[0], p[1], p[2]};
    acedCommand(RTSTR, "_.POINT", RT3DPOINT, at, 0);
    if (!entity_made_since(before, made)) return 0;
    ads_name_set(made, run.preview_marker);
    return 1;
}

void break_long_segments(RunState& run)
{
    if (!sorted_points) return;
    for (int i = 0; i + 1 < num_pnts; ++i) {
        FieldPoint* a = sorted_points[i];
        FieldPoint* b = sorted_points[i + 1];
        if (!a || !b || a->draw_flag != 1 || b->draw_flag != 1) continue;
        if (!is_linework_kind(a->figure_state)) continue;
        if (b->figure_state != a->figure_state && b->figure_state != -1) continue;
        double d = std::hypot(b->x - a->x, b->y - a->y);
        if (d > max_len) {
            a->figure_state = -1;
            ++run.overLength;
        } else if (std::fabs(a->z - b->z) > max_dz) {
            a->figure_state = -1;
            ++run.overHeight;
        }
    }
}

void show_length_warnings(const RunState& run)
{
    char text[kWarningSize];
    if (run.overLength > 0) {
        std::snprintf(text, sizeof text,
                      "Warning: %d lines/polylines exceeded max length.\nMax length is the setting max_len of fld2tnx.ini.",
                      run.overLength);
        show_alert(text);
    }
    if (run.overHeight > 0) {
        std::snprintf(text, sizeof text,
                      "Warning: %d lines/polylines exceeded max delta height.\nMax delta height is the setting "
                      "max_dz of fld2tnx.ini.",
                      run.overHeight);
        show_alert(text);
    }
}

void zoom_after_run(const RunState& run, int excludeMode3)
{
    const PlanBox& pts = run.point_extents;
    const bool modeDecides = run.mode != kModeDialog && !(excludeMode3 && run.mode == kModeCurrent);
    // The automatic decision holds for this run only: the user's setting stays as it is.
    const bool decided = is_zoom == 0 && !pts.empty() && modeDecides && points_outside_view(pts, run.view_box);
    if (is_zoom != 1 && !decided) return;
    if (pts.empty()) {
        acedCommand(RTSTR, "_.ZOOM", RTSTR, "_E", 0);
        return;
    }
    ads_point low = {pts.minX, pts.minY, 0.0};
    ads_point high = {pts.maxX, pts.maxY, 0.0};
    acedCommand(RTSTR, "_.ZOOM", RTPOINT, low, RTPOINT, high, 0);
    acedCommand(RTSTR, "_.ZOOM", RTSTR, "0.9x", 0);
}

void erase_after_marker(RunState& run)
{
    for (const auto& n : entities_after_marker(run)) {
        ads_name ent = {n[0], n[1]};
        erase_entity(ent);
    }
    erase_marker(run);
}

void end_preview(RunState& run)
{
    acutPrintf("\nPreview. Use View menu commands to change views.");
    char answer[kAnswerSize] = "";
    acedGetString(0, "\nPress Enter to continue.", answer);
    erase_after_marker(run);
}

void collect_pick_set(RunState& run)
{
    for (const auto& n : entities_after_marker(run)) {
        ads_name ent = {n[0], n[1]};
        if (ads_name_nil(pick_set)) acedSSAdd(ent, nullptr, pick_set);
        else acedSSAdd(ent, pick_set, pick_set);
    }
    erase_marker(run);
}

void finish_run(RunState& run)
{
    if (run.finished) return;
    run.finished = 1;
    // An early return leaves a preview's output, or a marker, behind: neither stays.
    if (run.preview) erase_after_marker(run);
    else erase_marker(run);
    release_sorted_points();
    // Codes first: putting them back also drops the points' pointers to the run's own DEFAULT.
    if (run.codesSaved) {
        restore_point_codes();
        run.codesSaved = 0;
    }
    delete_own_default(run);
}
