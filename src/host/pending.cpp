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

PENDING int code_report_built() { return 0; }

PENDING void report_codes_points(PopDialog*)
{
    acutPrintf("\nThe code and point report is not available.");
}

PENDING void SetDialogLibraryInstance(HINSTANCE) {}
