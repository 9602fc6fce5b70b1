// "Layer Name Error": a layer name the drawing would refuse is put to the user.
#pragma once

class PopDialog;

// The dialog's tiles for the name as asked for, not yet shown; the caller owns it.
PopDialog* make_layer_name_dialog(const char* asked);

// Shows the name as asked for and an edit box preset with it. OK (1): candidate (size bytes)
// becomes the edit box's text. Cancel or Esc (0): candidate is left as it was.
int ask_layer_name(const char* asked, char* candidate, int size);
