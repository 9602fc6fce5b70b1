// "Additional Draw Options": label and real-elevation settings, curve type, point groups, notes
// and three switches, opened from the Draw Options dialog. Its OK stores the tiles into the
// settings and writes the settings file only when one changed; Cancel stores nothing.
#pragma once

class CWnd;
class PopDialog;

// The dialog with its tiles, values, actions and enable states, not yet shown; the caller owns it.
PopDialog* make_additional_options_dialog();
// Builds and runs the dialog; its done code (1 OK, 0 cancel).
int run_additional_options_dialog();

// Tile actions (dialog window, key, reason).
int additional_draw_options_ok(CWnd* dialog, char* key, int reason);
int elev_tile_action(CWnd* dialog, char* key, int reason);
int point_groups_enable_action(CWnd* dialog, char* key, int reason);

// Enable rules: the elevation-label tiles follow "elev" and "elev_prefix_by_code"; the point-group
// suffix toggle and the group-name prefix follow the two point-group toggles.
void elev_label_enable(CWnd* dialog);
void point_groups_enable(CWnd* dialog);
