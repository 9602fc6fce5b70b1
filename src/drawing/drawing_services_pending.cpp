// Weak definitions of the drawing services (drawing/drawing_services.h) whose units are not built
// yet. None is left at the moment: every service the drawing command's units call so far is built.
#include "drawing/drawing_services.h"
