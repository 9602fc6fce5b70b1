// The end of a drawing run: the marker after which the run's linework follows, the breaks at
// over-long and over-steep segments, the warnings, the automatic zoom, the end of a preview and
// the pick set of the linework.
//
// The marker is a POINT made by "_.POINT"; every entity after it in the drawing's order was made
// by the run after it. Outside a preview it is made just before the linework (so the pick set
// holds the linework only); in a preview right after the erase of earlier output (so everything
// the preview draws is erased again).
#pragma once
#include "drawing/run_state.h"

// "_.POINT" at p (x, y, z); the POINT it made becomes run.preview_marker. Nothing is kept when the
// command made nothing. 1 with a marker.
int make_marker(RunState& run, const double p[3]);
// Ends figures at segments of sorted_points longer than max_len or steeper than max_dz, counting them.
void break_long_segments(RunState& run);
// The length and height warnings of the run.
void show_length_warnings(const RunState& run);
// The automatic zoom decision and the zoom. excludeMode3: the run without linework, where mode 3
// never decides to zoom either.
void zoom_after_run(const RunState& run, int excludeMode3);
// Preview end: the prompt, then every entity after the marker and the marker erased.
void end_preview(RunState& run);
// Every entity made after the marker goes into pick_set; the marker is erased.
void collect_pick_set(RunState& run);
// Erases every entity after the marker and the marker itself; the marker becomes null.
void erase_after_marker(RunState& run);
// Releases what the run made (see the file comment). Safe to call more than once.
void finish_run(RunState& run);
