// The two dialogs of the Code Table Settings dialog that set the texts a crew types for the
// special codes: "Special Codes" (each keyword's text and the separator characters of the own
// coding) and "Eagle Point Code Definition Settings" (the six designators of that coding). After
// a change the coordinate file is read again, so that the points are prepared with the new texts.
//
// Checks on OK (the dialog stays open with a message): a text longer than its setting holds,
// a text with a blank inside, and a text that another keyword (or designator) already uses
// (compared without case; the separator characters by their first character) are refused; the
// message names both keywords. An empty Special Codes edit keeps its setting; an empty
// designator is stored.
//
// State: none of its own; the done codes go into editor_state.
#pragma once

class CWnd;

// Tile actions of the Code Table Settings dialog ("special", "eagle_point_code_button").
int special_codes_cb(CWnd* dialog, char* key, int reason);
int ep_designators_cb(CWnd* dialog, char* key, int reason);

// OK of each dialog.
int special_codes_ok_cb(CWnd* dialog, char* key, int reason);
int ep_designators_ok_cb(CWnd* dialog, char* key, int reason);
