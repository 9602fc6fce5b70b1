// Weak definitions of the drawing services (drawing/drawing_services.h) whose units are not built
// yet. Each does the least its contract allows and says once what it left undone.
#include "drawing/drawing_services.h"

#include "engine/fieldpoint.h"

#include "cadhost/console.h"

#define PENDING __attribute__((weak))

namespace {

// Prints the note the first time it is asked for while the flag is clear.
void note_once(int* said, const char* text)
{
    if (*said) return;
    *said = 1;
    acutPrintf("%s", text);
}

int curveNoted = 0, specialNoted = 0;

}  // namespace

PENDING FieldPoint* add_curve_vertices(RunState&, LineworkFigure&, int*)
{
    note_once(&curveNoted, "\nCurves are drawn straight: curves are not available.");
    return nullptr;
}

PENDING void draw_special_linetype(int, const char*, double, double, const char*, PointNumberList*, EntityRecordList*)
{
    note_once(&specialNoted, "\nProgram-drawn linetypes drawn plain: special lines are not available.");
}
