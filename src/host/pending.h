// Functions and module-wide values that other units of the module provide. Until a unit is
// built, src/host/pending.cpp gives a weak do-the-least definition that the real one replaces
// at link time; a missing unit never reports success (a missing reader reads nothing and says
// so on the command line).
#pragma once
#include "cadhost/adscodes.h"
#include "cadhost/win32types.h"

struct FieldCodeDef;
struct FieldPoint;
class EntityRecordList;
class PopDialog;

// The code table (engine/codetable.h): the list of definitions in file order and its count.
extern FieldCodeDef* rooter;
extern int num_defs;
// Frees the old sorted index and builds it again from rooter (num_defs recounted).
void build_def_index();
// Deletes every definition of a list, head first, each by its deleting destructor.
void delete_def_list(FieldCodeDef* head);

// The definition file (engine/deffile.h).
FieldCodeDef* read_definition_file(int* count, int* changed);
void read_definitions(int interactive);

// The field points (engine/fieldpoint.h): the list and its count.
extern FieldPoint* pt_root;
extern int num_pnts;
// Deletes the code table and releases the field points (heads null, num_pnts 0).
void free_defs_and_points();

// File choosers (util/files.h). RTNORM with the chosen path, else the chooser's status.
int my_getfiled(const char* title, const char* defaultPath, const char* extensions, int flags,
                struct resbuf* result);
int invoke_getfiled(const char* title, const char* defaultPath, const char* extensions, short flags,
                    char* out);

// The resource library remembers the module's instance.
void SetDialogLibraryInstance(HINSTANCE module);

// Selection sets of the host (a new empty set when ename and sname are null). Until the host's
// selection sets exist, a weak stand-in in libcadhost answers RTERROR.
int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result);

// Handlers and bodies of the module's other commands.
void field_to_tarnex(struct resbuf* args, int mode, int readData, EntityRecordList* list);
void insert_mult_symbol(struct resbuf* args);
int lookup_tqx();
int tnx_inspector();
