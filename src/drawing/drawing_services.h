// Services of the drawing subsystem that the drawing command, its phases and the code-table
// driver call. This is the one place the command's units find them: the point records and the
// point-drawing manager, the extended data of drawn entities, layers and text styles, and the
// linetype table live in their own units' headers, included here.
// A service whose unit is not built yet is declared below and has a weak definition in
// src/drawing/drawing_services_pending.cpp that does the least its contract allows; the real
// definition replaces it at link time (and its declaration moves to its unit's header).
#pragma once
#include "drawing/layers_styles.h"
#include "drawing/linetype_table.h"
#include "drawing/point_draw.h"
#include "drawing/point_draw_mgr.h"
#include "drawing/point_xdata.h"
