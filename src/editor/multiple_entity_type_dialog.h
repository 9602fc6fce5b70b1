// The "Multiple Set" dialog of the entity type: entity type, additional 3D polyline layer and
// connection order of the scratch record edit_def, written back on OK.
//
// State: multiple_set_result (module-wide, 0 at load): the done code of the last run, 1 accepted,
// 0 cancelled; written by multiple_entity_type_dialog, read by the Multiple Set command.
#pragma once

class CWnd;

extern int multiple_set_result;

void multiple_entity_type_dialog();

int multiple_entity_type_ok_cb(CWnd* dialog, char* key, int reason);
int multiple_entity_type_cancel_cb(CWnd* dialog, char* key, int reason);
int multiple_entity_type_radio_cb(CWnd* dialog, char* key, int reason);
