// Weak stand-ins of the drawing phases whose units are not built yet (drawing/run_state.h). Each
// does the least: nothing is drawn or erased that its unit would draw or erase, and a phase that
// leaves work undone says so on the command line.
#include "drawing/draw_command.h"
#include "drawing/run_state.h"

#include "engine/settings.h"

#include "cadhost/console.h"

#define PENDING __attribute__((weak))

PENDING int faces_phase(RunState&)
{
    acutPrintf("\n3D faces not drawn: the 3D-face phase is not available.");
    return 0;
}

