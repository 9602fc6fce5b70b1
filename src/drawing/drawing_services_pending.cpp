// Weak definitions of the drawing services (drawing/drawing_services.h) whose units are not built
// yet: a unit that is not built gets a definition here marked PENDING that does the least its
// contract allows; the real definition replaces it at link time. Every service of the header is
// built now: the TARNEX data (point_xdata.cpp) and the point records and their manager
// (point_draw.cpp, point_draw_mgr.cpp).
#include "drawing/drawing_services.h"

#define PENDING __attribute__((weak))
