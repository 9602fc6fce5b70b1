// The "Code Table Settings" dialog of the main code-table dialog: the definition file, the coding
// method, how multiple codes are split, the linework limits, the special codes (through the two
// dialogs of keyword_codes_dialog.h), and whole settings files of the extension "tnx" saved and
// loaded (the layout of "fld2tnx.ini").
//
// OK writes "fld2tnx.ini" only when something changed or the definition file was switched, then
// reads the coordinate file again; "&Set" switches the definition file at once; "&Load" changes
// the settings in memory without writing "fld2tnx.ini". The limits max_len and max_dz must be
// numbers above 0: anything else keeps the dialog open with a message naming the limit.
//
// State: pending_path, the definition path handed to the settings writer and the definition
// reader through def_name_pending/pending_def_name (engine/tarnex.h) while it is taken over.
#pragma once

class CWnd;
class EZDialog;

// Tile action of the main dialog's "settings": runs the dialog (its done code into
// editor_state) and gives the focus back to the main list.
int code_table_settings(CWnd* dialog, char* key, int reason);

// Fills the tiles from the settings, as at opening and after "&Load".
void show_settings(EZDialog* dialog);

// Reads a "tnx" settings file into the module-wide settings. A file that does not open, is
// empty, has no settings header, is refused by the settings reader or holds a value the reader
// cannot take changes no setting: the message names the file and the reason. 1 when read.
int load_settings_file(const char* path);

// Makes path the definition file: the settings are written with it and the table is read from
// it (after the save prompt for a changed table).
void switch_definition_file(const char* path);

// Tile actions of the dialog.
int coding_method_cb(CWnd* dialog, char* key, int reason);
int settings_ok_cb(CWnd* dialog, char* key, int reason);
int save_settings_as_cb(CWnd* dialog, char* key, int reason);
int load_settings_cb(CWnd* dialog, char* key, int reason);
int browse_def_file_cb(CWnd* dialog, char* key, int reason);
int import_desc_keys_cb(CWnd* dialog, char* key, int reason);
int import_tds_cb(CWnd* dialog, char* key, int reason);
int import_tolvik_cb(CWnd* dialog, char* key, int reason);
int import_eagle_point_cb(CWnd* dialog, char* key, int reason);
int import_cg_table_cb(CWnd* dialog, char* key, int reason);
