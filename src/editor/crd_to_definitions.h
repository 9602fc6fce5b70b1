// "Code Table by C&RD...": definitions made from the codes that the field points use.
#pragma once

class CWnd;

// Appends a definition for every first code of pt_root that the table does not cover (points
// without a code or with a special code share one "DEFAULT"), in point order, and rebuilds the
// index. A code too long for a definition field is refused with a message naming the point.
// The count of new definitions; defs_changed is set when above 0.
int add_point_codes_to_table();

// Tile action of the main dialog's "crd2def".
int crd_to_defs(CWnd* dialog, char* key, int reason);
