// "Point Attributes as Text Settings": how the point number, northing, easting, elevation and
// description of edit_def's points are written as text (which values, position, decimals, and
// each value's rotation, prefix, suffix and layer; text style; one MTEXT on its own layer).
// The Edit dialog's button "btnAttributesAsText" opens it (declared in edit_subdialogs.h);
// its OK writes edit_def at once.
#pragma once

class CWnd;

// Enable states from the toggles: a value's row follows its toggle, its layer row also needs
// "Create as MTEXT" off; the MTEXT layer row follows "Create as MTEXT".
int attr_text_toggles_cb(CWnd* dialog, char* key, int reason);
// The layer picker into the layer edit of the button's row.
int pick_attr_layer_cb(CWnd* dialog, char* key, int reason);
// "Select Style" into "editStyle".
int pick_attr_style_cb(CWnd* dialog, char* key, int reason);
// Checks every tile, then writes them into edit_def and ends the dialog with 1. A rotation or
// decimals that is no number, or a text longer than its field, is refused with a message naming
// the field; the dialog stays open and edit_def is unchanged.
int attributes_as_text_ok_cb(CWnd* dialog, char* key, int reason);
