// Two earlier layouts of the Edit Field Code Definition dialog and the picture frame of a linetype
// row. Nothing in the module opens them: build_edit_dialog (edit_dialog.h) is the layout in use.
// Both builders give a dialog titled "Edit Field Code Definition" whose shared tiles have the keys
// of the current layout; they neither fill nor run it, and they leave the resource library as it is.
#pragma once

class PopDialog;

// Framed: the sequence toggle in the first row, the layer beside the full name, a left column of
// buttons, the distinct point and symbol layers beside the entity types.
PopDialog* build_edit_dialog_framed();
// With images: image tiles of 100 by 100 pixels for the linetype and the symbol, the layers on
// their own rows.
PopDialog* build_edit_dialog_images();

// The part of a linetype picture shown for a row of the linetype table: (0, 0) 76 by 52 pixels,
// for the shape linetypes (rows 51 to 108) (-57, -37) 190 by 78.
void linetype_bitmap_frame(int row, short* x, short* y, short* width, short* height);
