// Weak stand-ins for units of the module that are not built yet; each real definition replaces
// its stand-in at link time. None of them pretends to have done its work.
#include "host/pending.h"

#include "coordfiles/crd_loader.h"
#include "editor/load_data_file.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/lisp_vars.h"

#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"

#include <string>

#define PENDING __attribute__((weak))

PENDING int sort_by_layer = 0;

PENDING int ask_save_definitions(PopDialog*)
{
    acutPrintf("\nChanged definitions not saved: the code-table editor is not available.");
    return 0;
}

PENDING void refresh_code_list(PopDialog*, int) {}

PENDING void SetDialogLibraryInstance(HINSTANCE) {}

PENDING void done_dialog(PopDialog*, int) {}

PENDING void quit_cb(PopDialog*, const char*, int)
{
    if (defs_changed) acutPrintf("\nChanged definitions not saved: the code-table editor is not available.");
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
