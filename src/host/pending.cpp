// Weak stand-ins for units of the module that are not built yet; each real definition replaces
// its stand-in at link time. None of them pretends to have done its work.
#include "host/pending.h"

#include "coordfiles/crd_loader.h"
#include "editor/load_data_file.h"
#include "engine/tarnex.h"

#include "cadhost/console.h"
#include "cadhost/lisp.h"

#define PENDING __attribute__((weak))

PENDING int editor_state = 0;
PENDING int sort_by_layer = 0;

PENDING int ask_save_definitions(PopDialog*)
{
    acutPrintf("\nChanged definitions not saved: the code-table editor is not available.");
    return 0;
}

PENDING void refresh_code_list(PopDialog*, int) {}

PENDING void SetDialogLibraryInstance(HINSTANCE) {}

PENDING void normalize_point_codes(PopDialog*)
{
    acutPrintf("\nPoint descriptions not normalized: the description parser is not available.");
}

PENDING void field_to_tarnex(struct resbuf* args, int mode, int readData, EntityRecordList*)
{
    if (args) {
        mode = define_tarnex(args);
        if (mode == -1) {
            free_defs_and_points();
            return;
        }
        read_named_crd = crd_given;
    }
    if (mode >= 0 && mode <= 4) {
        crd_read_once = 0;
        if (readData) load_data_file(nullptr);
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
