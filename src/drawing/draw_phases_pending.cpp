// Weak stand-ins of the drawing phases whose units are not built yet (drawing/run_state.h). Each
// does the least: nothing is drawn or erased that its unit would draw or erase, and a phase that
// leaves work undone says so on the command line. The preparation and the parsing do what the
// frame needs to go on: sorted_points in list order, the DEFAULT definition, every point of the
// range marked for drawing with the run's extents.
#include "drawing/draw_command.h"
#include "drawing/run_state.h"

#include "coordfiles/crd_range.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#define PENDING __attribute__((weak))

PENDING int draw_options_phase(RunState&)
{
    acutPrintf("\nNothing drawn: the Draw Options dialog is not available here.");
    return 0;
}

PENDING void erase_earlier_output(RunState&)
{
    acutPrintf("\nEarlier output not erased: erasing is not available.");
}

PENDING int prepare_points_and_codes(RunState& run)
{
    int count = 0;
    for (FieldPoint* pt = pt_root; pt; pt = pt->next) ++count;
    num_pnts = count;
    if (count > 0) {
        sorted_points = static_cast<FieldPoint**>(acad_malloc(sizeof(FieldPoint*) * count));
        if (!sorted_points) {
            num_pnts = 0;
        } else {
            int i = 0;
            for (FieldPoint* pt = pt_root; pt; pt = pt->next) sorted_points[i++] = pt;
        }
    }
    run.defaultDef = get_default_def(&run.defaultCreated);
    default_def = run.defaultDef;
    return 0;
}

PENDING void parse_point_codes(RunState& run)
{
    const bool all = rons.GetLength() == 0;
    for (int i = 0; sorted_points && i < num_pnts; ++i) {
        FieldPoint* pt = sorted_points[i];
        pt->draw_flag = all || point_in_range(pt->name, rons.buffer) ? 1 : 0;
        if (pt->draw_flag) run.point_extents.extend(pt->x, pt->y);
    }
}

PENDING int points_phase(RunState&)
{
    if (drawing_mode & (kDrawPointsBit | kDrawSymbolsBit))
        acutPrintf("\nPoints not drawn: the points phase is not available.");
    return 0;
}

PENDING int faces_phase(RunState&)
{
    acutPrintf("\n3D faces not drawn: the 3D-face phase is not available.");
    return 0;
}

PENDING int linework_phase(RunState&)
{
    acutPrintf("\nLinework not drawn: the linework phase is not available.");
    return 0;
}

PENDING void restore_point_codes() {}
