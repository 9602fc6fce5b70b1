// Weak stand-ins for units of the module that are not built yet; each real definition replaces
// its stand-in at link time. None of them pretends to have done its work.
#include "host/pending.h"

#include "engine/tarnex.h"

#include "cadhost/console.h"
#include "cadhost/lisp.h"

#define PENDING __attribute__((weak))

PENDING FieldCodeDef* rooter = nullptr;
PENDING int num_defs = 0;
PENDING FieldPoint* pt_root = nullptr;
PENDING int num_pnts = 0;

PENDING void build_def_index() {}

PENDING void delete_def_list(FieldCodeDef*) {}

PENDING FieldCodeDef* read_definition_file(int* count, int* changed)
{
    if (count) *count = 0;
    if (changed) *changed = 0;
    acutPrintf("\nDefinition file not read: the definition-file reader is not available.");
    return nullptr;
}

PENDING void read_definitions(int)
{
    acutPrintf("\nDefinition file not read: the definition-file reader is not available.");
}

PENDING void free_defs_and_points() {}

PENDING int my_getfiled(const char*, const char*, const char*, int, struct resbuf*)
{
    acutPrintf("\nNo file chosen: the file chooser is not available.");
    return RTCAN;
}

PENDING int invoke_getfiled(const char*, const char*, const char*, short, char* out)
{
    if (out) *out = '\0';
    acutPrintf("\nNo file chosen: the file chooser is not available.");
    return RTCAN;
}

PENDING void SetDialogLibraryInstance(HINSTANCE) {}

PENDING void field_to_tarnex(struct resbuf* args, int, int, EntityRecordList*)
{
    if (args && define_tarnex(args) == -1) {
        free_defs_and_points();
        return;
    }
    acutPrintf("\nNothing drawn: the drawing command is not available.");
    if (args) free_defs_and_points();
}

PENDING void insert_mult_symbol(struct resbuf*)
{
    acutPrintf("\nThe multi-point symbol command is not available.");
}

PENDING int lookup_tqx()
{
    acutPrintf("\nvx:lookup_tqx is not available.");
    acedRetNil();
    return RTNORM;
}

PENDING int tnx_inspector()
{
    acutPrintf("\nvx:tnx_inspector is not available.");
    acedRetNil();
    return RTNORM;
}
