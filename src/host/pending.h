// Functions and module-wide values that other units of the module provide. Until a unit is
// built, src/host/pending.cpp gives a weak do-the-least definition that the real one replaces
// at link time; a missing unit never reports success (a missing reader reads nothing and says
// so on the command line).
#pragma once
#include "cadhost/adscodes.h"
#include "cadhost/win32types.h"
// The code table, the definition file and the field points are built; units that found them
// here still do.
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/fieldpoint.h"
#include "editor/code_table_driver.h"

struct FieldCodeDef;
struct FieldPoint;
class EntityRecordList;
class PopDialog;

// The code-table editor (editor/): the save prompt of a changed table (its result becomes
// editor_state, editor/code_table_driver.h), the refill of the main dialog's list, and the
// editor's sort order (1 by layer).
int ask_save_definitions(PopDialog* mainDialog);
void refresh_code_list(PopDialog* mainDialog, int rebuild);
extern int sort_by_layer;

// The normalization of the field points' descriptions.
#include "engine/description_normalize.h"

// The code-table editor's Exit: with changed definitions it asks whether to save them (and saves
// on Yes); with a dialog it then ends that dialog with 0.
void quit_cb(PopDialog* dialog, const char* key, int reason);

// Companion ARX modules (arx_load, arx_unload).
#include "util/companion_libraries.h"

// The dialog framework ends a modal dialog with a done code.
void done_dialog(PopDialog* dialog, int code);

// The resource library remembers the module's instance.
void SetDialogLibraryInstance(HINSTANCE module);

// The code-table editor's main dialog and the code and point report: 1 once their units are in
// the module (the Draw Options buttons that lead to them stay put until then).
int code_table_dialog_built();
int code_report_built();
// The "Report Codes/Points" dialog and report; parent may be null.
void report_codes_points(PopDialog* parent);

// Handlers and bodies of the module's other commands.
void insert_mult_symbol(struct resbuf* args);
int lookup_tqx();
int tnx_inspector();
