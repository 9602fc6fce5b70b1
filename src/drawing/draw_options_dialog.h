// "Draw Field to Tarnex": the Draw Options dialog of the drawing command's modes 0 and 1, its tile
// actions, and the loop that runs it before a drawing run.
//
// The dialog holds no state of its own: every tile is set from a setting when the dialog is built
// and stored back by draw_options_read, which writes the settings file only when a setting
// changed. preview (drawing/draw_command.h) is kept in memory only.
#pragma once
#include "util/qlstring.h"

class CWnd;
class PopDialog;
struct RunState;

// Done codes of the Draw Options dialog.
enum DrawOptionsResult {
    kOptionsCancel = 0,
    kOptionsOk = 1,
    kOptionsEditCodes = 2,  // "&Edit Codes/Points"
    kOptionsReport = 3,     // "&Report Codes/Points": the report, then the dialog again
};

// The most characters read back from the range and layer-prefix edits.
constexpr int kRangeTileChars = 521;
constexpr int kPrefixTileChars = 29;
// The width of the definition-file path shown in "fld_name".
constexpr int kShownDefPathChars = 40;

// The dialog with its tiles, values and actions, not yet shown; the caller owns it. mode 1
// disables "preview". lowest_point "0" becomes "1" and an empty rons the full range.
PopDialog* make_draw_options_dialog(int mode);
// Builds and runs the dialog once; its done code.
int run_draw_options_dialog(int mode);

// Stores the tiles into the settings (see the file comment); with no kind ticked it shows "No
// Entities Chosen to Draw" and stores only the range and the kinds.
void draw_options_read(CWnd* dialog);

// Tile actions (dialog window, key, reason).
int draw_options_ok(CWnd* dialog, char* key, int reason);
int edit_action(CWnd* dialog, char* key, int reason);
int report_action(CWnd* dialog, char* key, int reason);
int point_all_action(CWnd* dialog, char* key, int reason);
int range_edit_action(CWnd* dialog, char* key, int reason);
int point_group_action(CWnd* dialog, char* key, int reason);
int erase_old_action(CWnd* dialog, char* key, int reason);
int additional_draw_options(CWnd* dialog, char* key, int reason);
int set_fld_action(CWnd* dialog, char* key, int reason);

// Point groups of the range turned into point numbers through "vx:pointgroupmanager" (CRDName,
// "ParseRange"); the range is left as it was when the call fails.
void expand_group_range(qlString* range);

// The Draw Options loop of draw_tarnex: 0 cancel, 1 OK, 2 "&Edit Codes/Points"; after "&Report
// Codes/Points" the report runs and the dialog is shown again.
int draw_options_phase(RunState& run);
