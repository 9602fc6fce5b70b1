// "Custom Attributes": up to five tag and value pairs of edit_def, typed or found in the
// attribute definitions of the point-attribute layout block and of the definition's symbol.
// The Edit dialog's button "btn_CustomAttributes" opens it (declared in edit_subdialogs.h).
#pragma once

class CWnd;

constexpr int kCustomAttributeRows = 5;
constexpr int kCustomAttributeTextSize = 256;  // a tag or a value: at most 255 characters

// Fills the five rows from the first five prompted, non-standard attribute definitions of
// "SRVPNO<layout id>" followed by those of the symbol; rows past the last are emptied.
int find_custom_attributes_cb(CWnd* dialog, char* key, int reason);
// Replaces edit_def's list by the rows with a tag, in row order, and ends with 1. A tag or value
// longer than kCustomAttributeTextSize - 1 is refused with a message naming its row; the dialog
// stays open and the list is unchanged.
int custom_attributes_ok_cb(CWnd* dialog, char* key, int reason);
