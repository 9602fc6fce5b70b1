// Services of the drawing subsystem that the drawing command, its phases and the code-table
// driver call: the point-drawing manager and its point records, and the TARNEX extended data.
// This is the one header that declares them; the units that build them define them here too.
// Until a unit is built, src/drawing/drawing_services_pending.cpp gives a weak definition that
// does the least its contract allows (and says so on the command line where something is left
// undone); the real definition replaces it at link time.
#pragma once
#include "util/qlstring.h"

#include "cadhost/adscodes.h"

class AcDbEntity;  // cadhost/dbobjects.h
class EntityRecordList;

// ---- TARNEX extended data (layout in drawing/tags.h) -------------------------------------------

// Writes the TARNEX data of the entity: the coordinate file (crdName; null = empty), the point
// text (nothing after the coordinate file when null or empty) and, after a non-empty point text,
// the extra text when it is given (not null). "TARNEX" must be registered by the caller. open is
// an entity already open for write, used and left open for its caller; with null the entity is
// opened for write and closed again, and one that cannot be opened is left unchanged.
// Only the TARNEX part of the entity's extended data is replaced.
void tarnex_xdata_write(ads_name entity, const char* crdName, const char* pointList, const char* extra,
                        AcDbEntity* open);
// Reads the TARNEX data of the entity. Every output may be null; the given ones are emptied first
// (*hasExtra 0). 1 when the entity carries TARNEX data with a coordinate-file item, else 0.
int read_tarnex_xdata(ads_name entity, qlString* crdName, qlString* pointList, qlString* extra, int* hasExtra);

// ---- Point records and the point-drawing manager -------------------------------------------------

// PointDraw (one point to be drawn or read back) and PointDrawMgr (the manager of a drawing run).
#include "drawing/point_draw.h"
#include "drawing/point_draw_mgr.h"
