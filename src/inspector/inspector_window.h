// The inspector window: the handler of "vx:tnx_inspector", its docked dialog with the tiles and
// their actions, and the settings file "tnxinspector.ini" of the user folder.
//
// State (inspector_window.cpp): the open inspector (its dialog, data and settings), set while
// "vx:tnx_inspector" runs and cleared before it returns; tile actions find the data and the
// settings through it.
#pragma once

#include <string>
#include <vector>

class CWnd;
class InspectorData;
class KeyValueFile;
class PopDialog;

constexpr int kInspectorTimerId = 58;      // the one-shot view refresh after "Code"
constexpr unsigned kInspectorTimerMs = 50;

// Handler of "vx:tnx_inspector": RTNORM; the drawn entities' pick set as its value.
int tnx_inspector();

// The settings defaults in their order (key, value), and their count.
extern const char* const kInspectorDefaults[][2];
constexpr int kInspectorDefaultCount = 6;

// Builds the inspector's tiles into a created dialog (its layout, actions and Esc key).
void add_inspector_tiles(PopDialog* d, KeyValueFile* settings);
// Ties the dialog to its data and settings for the tile actions (null dialog: the tie ends).
void bind_inspector(PopDialog* d, InspectorData* data, KeyValueFile* settings);
InspectorData* inspector_data_of(CWnd* dialog);
KeyValueFile* inspector_settings_of(CWnd* dialog);

// Tile actions.
int code_list_cb(CWnd* dialog, char* key, int reason);
int entity_list_cb(CWnd* dialog, char* key, int reason);
int point_list_cb(CWnd* dialog, char* key, int reason);
int go_to_point_cb(CWnd* dialog, char* key, int reason);
int zoom_toggle_cb(CWnd* dialog, char* key, int reason);
int isolate_toggle_cb(CWnd* dialog, char* key, int reason);
int highlight_toggle_cb(CWnd* dialog, char* key, int reason);
int apply_desc_cb(CWnd* dialog, char* key, int reason);
int code_button_cb(CWnd* dialog, char* key, int reason);
int inspector_exit_cb(CWnd* dialog, char* key, int reason);
int inspector_search_cb(CWnd* dialog, char* key, int reason);

// The point-list helpers of the description update (update_descriptions.cpp).
class PointDraw;
class qlString;
// Appends each node of list to into unless into holds that name (exact; the node is deleted).
PointDraw* merge_point_lists(PointDraw* list, PointDraw* into);
// Adds a name to a range text of the changed points (a run when consecutive).
void append_point_range(qlString& range, const char* name, int consecutive);

// A list tile's selected rows (at most kMaxListRows) and the text of one row (inspector_lists.cpp).
std::vector<int> selected_rows(PopDialog* d, const char* key);
std::string row_text(PopDialog* d, const char* key, int row);
