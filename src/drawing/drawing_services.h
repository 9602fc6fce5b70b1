// Services of the drawing subsystem that the drawing command, its phases and the code-table
// driver call. This is the one place the command's units find them: the point records and the
// point-drawing manager, the extended data of drawn entities, layers and text styles, and the
// linetype table live in their own units' headers, included here. A unit that builds a further
// service the command calls adds its header here.
#pragma once
#include "drawing/label_box.h"
#include "drawing/layers_styles.h"
#include "drawing/linetype_table.h"
#include "drawing/notes_file.h"
#include "drawing/point_draw.h"
#include "drawing/point_draw_mgr.h"
#include "drawing/point_groups.h"
#include "drawing/point_xdata.h"
