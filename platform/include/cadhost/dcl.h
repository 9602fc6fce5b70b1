// DCL dialogs: a model of the dialogs described by DCL files, run without a window.
//
// ads_load_dialog reads a DCL file (a path, or a name found on the support path); ads_new_dialog
// makes one of its dialogs; the module sets tiles, attaches actions and starts it. ads_start_dialog
// then plays the "tile" and "press" events of the answers file whose dialog pattern matches the
// dialog's name, running actions as the modal loop would, until an action (or the default of the
// "accept"/"cancel" buttons) ends it. With no event left the dialog is cancelled: the cancel
// button is pressed, and a dialog that is still open ends with DLGCANCEL.
//
// Tile values are text; a list tile's value is the index of its selection ("" when none).
// Handles are valid from ads_new_dialog until ads_start_dialog returns.
#pragma once
#include "cadhost/adscodes.h"
#include <map>
#include <string>
#include <vector>

typedef void* ads_hdlg;
typedef void* ads_htile;

struct ads_callback_packet {
    ads_hdlg dialog;
    ads_htile tile;
    char* value;        // the tile's value (valid during the call)
    void* client_data;  // as given to ads_client_data_tile
    int reason;         // CBR_*
    long x, y;          // image tiles: where it was picked
};
typedef void (*CLIENTFUNC)(ads_callback_packet* cpkt);
#define NULLCB ((CLIENTFUNC)0)

enum { CBR_SELECT = 1, CBR_LOST_FOCUS = 2, CBR_DRAG = 3, CBR_DOUBLE_CLICK = 4 };
enum { DLGCANCEL = 0, DLGOK = 1, DLGALLDONE = -1, DLGSTATUS = 2 };
enum { MODE_ENABLE = 0, MODE_DISABLE = 1, MODE_SETFOCUS = 2, MODE_SETSEL = 3, MODE_FLIP = 4 };
enum { LIST_CHANGE = 1, LIST_APPEND = 2, LIST_NEW = 3 };
enum { TILE_STR_LIMIT = 255 };

// Every call returns RTNORM or RTERROR (unknown file, dialog, handle or tile key).
int ads_load_dialog(const char* dclfile, int* dcl_id);
int ads_unload_dialog(int dcl_id);
int ads_new_dialog(const char* dlgname, int dcl_id, CLIENTFUNC def_callback, ads_hdlg* hdlg);
int ads_start_dialog(ads_hdlg hdlg, int* status);
int ads_done_dialog(ads_hdlg hdlg, int status);
int ads_set_tile(ads_hdlg hdlg, const char* key, const char* value);
// Copies at most maxlen - 1 characters and the terminator.
int ads_get_tile(ads_hdlg hdlg, const char* key, char* value, int maxlen);
// An attribute as written in the DCL file (quotes removed).
int ads_get_attr(ads_hdlg hdlg, const char* key, const char* attr, char* value, int maxlen);
int ads_action_tile(ads_hdlg hdlg, const char* key, CLIENTFUNC action);
int ads_mode_tile(ads_hdlg hdlg, const char* key, short mode);
int ads_client_data_tile(ads_hdlg hdlg, const char* key, void* data);
// Lists: start (LIST_NEW clears, LIST_APPEND adds, LIST_CHANGE replaces from index), add, end.
int ads_start_list(ads_hdlg hdlg, const char* key, short operation, short index);
int ads_add_list(const char* item);
int ads_end_list();
// Images: the tile's size in pixels, then drawing between start and end.
int ads_dimensions_tile(ads_hdlg hdlg, const char* key, short* cx, short* cy);
int ads_start_image(ads_hdlg hdlg, const char* key);
int ads_fill_image(short x1, short y1, short width, short height, short color);
int ads_vector_image(short x1, short y1, short x2, short y2, short color);
int ads_slide_image(short x1, short y1, short width, short height, const char* slide);
int ads_end_image();

namespace cadhost {

// What a dialog showed when it ended (tests).
struct DialogRecord {
    std::string name;
    int status = DLGCANCEL;
    std::map<std::string, std::string> values;              // tile key -> value
    std::map<std::string, std::vector<std::string>> lists;  // list tiles' items
    std::map<std::string, std::vector<std::string>> images; // image tiles' drawing: "fill x y w h c", ...
    std::vector<std::string> disabled;                      // keys of disabled tiles
};
const std::vector<DialogRecord>& shown_dialogs();
void clear_shown_dialogs();

}  // namespace cadhost
