// JPN links ("Join to Point Name"): a line from a point to every point named after a JPN code in
// its description, as a two-vertex 3D polyline (with primary 0 or the real-Z mode for lines on) or
// a flat LINE, each with its offset copy, tagged with the two point names. draw_jpn_links is
// declared with the other drawing services in drawing/drawing_services.h.
#pragma once
