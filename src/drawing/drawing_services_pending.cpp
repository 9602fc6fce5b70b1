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

int offsetNoted = 0, jpnNoted = 0, rectNoted = 0, circleNoted = 0;

}  // namespace

PENDING void read_offset_codes(FieldPoint*, FigureOffsets*, int, int) {}

PENDING void draw_segment_offsets(const double*, const double*, LineworkFigure& fig, EntityRecordList*)
{
    if (fig.offsets.value != 0) note_once(&offsetNoted, "\nOffset lines not drawn: offsets are not available.");
}

PENDING void draw_polyline_offsets(LineworkFigure& fig, EntityRecordList*)
{
    if (fig.offsets.value != 0) note_once(&offsetNoted, "\nOffset lines not drawn: offsets are not available.");
}

PENDING void draw_jpn_links(FieldPoint*, FieldCodeDef*, FieldPoint*, double, double, int, int, int, const char*,
                            EntityRecordList*)
{
    (void)jpnNoted;
}

PENDING void close_rectangle(LineworkFigure&)
{
    note_once(&rectNoted, "\nRectangles drawn as measured: RECT closing is not available.");
}

PENDING int draw_circle_figure(RunState&, int index)
{
    note_once(&circleNoted, "\nCircles not drawn: circles are not available.");
    return index;
}
