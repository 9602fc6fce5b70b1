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

namespace {

// The file name of a companion module: the stem with the release suffix.
std::string companion_file(const char* module)
{
    char name[kFolderSize];
    bounded_copy(name, module);
    arx_version_suffix(name, sizeof name);
    return name;
}

std::string companion_path(const char* module)
{
    char folder[kFolderSize];
    get_lisp_str(folder, sizeof folder, "lspdir$");
    return std::string(folder) + companion_file(module);
}

}  // namespace

PENDING int arx_load(const char* module)
{
    if (arx_is_loaded(companion_file(module).c_str())) return 1;
    return acedArxLoad(companion_path(module).c_str()) == RTNORM ? 1 : 0;
}

PENDING int arx_unload(const char* module)
{
    if (!arx_is_loaded(companion_file(module).c_str())) return 1;
    return acedArxUnload(companion_path(module).c_str()) == RTNORM ? 1 : 0;
}

PENDING int tnx_inspector()
{
    acutPrintf("\nvx:tnx_inspector is not available.");
    acedRetNil();
    return RTNORM;
}
