// "Select Field Code": the user picks one definition of the code table (rooter). A category list
// filters the definition list; a code search selects the first code that begins with the typed
// letters. Each list row carries the definition it shows as its item data ("(all categories)"
// none). The code table is only read.
#pragma once

class CWnd;
class PopDialog;

// The dialog with its tiles and both lists filled, not yet shown; the caller owns it.
PopDialog* make_select_field_code_dialog();

// codeOut (kCodeTextSize bytes) is emptied, then gets the code of the definition accepted; 1 when
// one was accepted, 0 for a cancel, a close or OK without a selected definition.
int select_field_code(char* codeOut);

// Tile actions (dialog window, key, reason).
int cat_list_cb(CWnd* dialog, char* key, int reason);
int code_search_cb(CWnd* dialog, char* key, int reason);
