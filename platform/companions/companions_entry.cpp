// Entry point of companions.arx: defines the companion functions while a drawing is open and
// dispatches their calls. A function's code is its index in kCompanionFunctions.
#include "companions.h"

#include "cadhost/adscodes.h"
#include "cadhost/arx.h"
#include "cadhost/lisp.h"

#include <exception>
#include <iterator>

namespace {

// Add further stand-ins here.
const CompanionFunction kCompanionFunctions[] = {
    {"vx:moltutil", moltutil},
    {"vx:companion_log", companion_log},
    {"vx:crd_reactor", crd_reactor},
    {"vx:set_reaction", set_reaction},
    {"vx:set_pointsnap", set_pointsnap},
    {"vx:gisutil", gisutil},
    {"vx:pond_util", pond_util},
    {"vx:pointgroupmanager", pointgroupmanager},
    {"vx:openhelp", openhelp},
    {"vx:crdedit", crdedit},
    {"vx:cogoutil", cogoutil},
    {"vx:tplmake", tplmake},
    {"vx:mtedit", mtedit},
    {"vx:gis_smart_prompting", gis_smart_prompting},
    {"vx:molt_convert_ldd_fld", molt_convert_ldd_fld},
    {"vx:molt_open_zak_db", molt_open_zak_db},
    {"vx:molt_open_ldd_db", molt_open_ldd_db},
    {"vx:open_c3d_db", open_c3d_db},
    {"vx:molt_close_zak_db", molt_close_zak_db},
    {"vx:molt_close_ldd_db", molt_close_ldd_db},
    {"vx:close_c3d_db", close_c3d_db},
    {"vx:molt_get_number_points_zak", molt_get_number_points_zak},
    {"vx:molt_get_number_points_ldd", molt_get_number_points_ldd},
    {"vx:get_number_points_c3d", get_number_points_c3d},
    {"vx:molt_find_point_zak", molt_find_point_zak},
    {"vx:molt_find_point_ldd", molt_find_point_ldd},
    {"vx:find_point_c3d", find_point_c3d},
    {"vx:molt_write_point_zak", molt_write_point_zak},
    {"vx:molt_write_point_ldd", molt_write_point_ldd},
    {"vx:write_point_c3d", write_point_c3d},
    {"vx:molt_remove_point_zak", molt_remove_point_zak},
    {"vx:molt_remove_point_ldd", molt_remove_point_ldd},
    {"vx:remove_point_c3d", remove_point_c3d},
    {"vx:molt_remove_points_zak", molt_remove_points_zak},
    {"vx:molt_remove_points_ldd", molt_remove_points_ldd},
    {"vx:remove_points_c3d", remove_points_c3d},
    {"vx:molt_move_record_pointer_zak", molt_move_record_pointer_zak},
    {"vx:molt_move_record_pointer_ldd", molt_move_record_pointer_ldd},
    {"vx:move_record_pointer_c3d", move_record_pointer_c3d},
    {"vx:molt_read_current_pos_zak", molt_read_current_pos_zak},
    {"vx:molt_read_current_pos_ldd", molt_read_current_pos_ldd},
    {"vx:read_current_pos_c3d", read_current_pos_c3d},
};
// Taken from the table itself, so a new row is defined, undefined and accepted by dispatch without
// another edit.
constexpr int kCompanionCount = static_cast<int>(std::size(kCompanionFunctions));

// Registers each name under its table index, the number dispatch later uses to find the handler:
// "vx:moltutil" gets 0 and "vx:companion_log" gets 1.
void define_all()
{
    for (int i = 0; i < kCompanionCount; ++i) acedDefun(kCompanionFunctions[i].name, i);
}

// Passes the same name and code pairs as define_all, so the two loops must keep walking the same
// table.
void undefine_all()
{
    for (int i = 0; i < kCompanionCount; ++i) acedUndef(kCompanionFunctions[i].name, i);
}

// Runs the handler of the function AutoLISP is calling. The handler fetches its own arguments and
// sets its own answer, so only a status comes back here.
int dispatch()
{
    const int code = acedGetFunCode();
    // A negative code must be turned away before the table is indexed; it ends quietly, without
    // acdbFail.
    if (code < 0) return 0;
    // Valid codes end at the count minus one: with 42 rows, 41 is the last and 42 is already
    // refused.
    if (code >= kCompanionCount) {
        acdbFail("Received nonexistent function code.");
        return RSERR;
    }
    // Handlers build strings and lists that can throw, for instance std::bad_alloc; the exception
    // is turned into an AutoLISP error here instead of unwinding into the host that called the
    // entry point.
    try {
        return kCompanionFunctions[code].handler();
    } catch (const std::exception&) {
        acdbFail("companion function failed");
        return RSERR;
    }
}

}  // namespace

// Called by the host for each application message. Setup happens at initialisation, while the
// functions come and go with each drawing, because acedDefun registers them for the current
// document only.
extern "C" int acrxEntryPoint(int msg, void* appPacket)
{
    switch (msg) {
    case AcRx::kInitAppMsg:
        // The registry lookup can yield null, in which case the registration as MDI-aware is
        // skipped.
        if (auto* linker = static_cast<AcRxDynamicLinker*>(acrxSysRegistry()->at("DynamicLinker")))
            linker->registerAppMDIAware(appPacket);
        // Unlocking allows the application to be unloaded on request; applications are locked by
        // default.
        acrxUnlockApplication(appPacket);
        break;
    case AcRx::kLoadDwgMsg: define_all(); break;
    case AcRx::kUnloadDwgMsg: undefine_all(); break;
    // The status from dispatch is dropped; a failure reaches AutoLISP through acdbFail, and the
    // host still gets kRetOK.
    case AcRx::kInvkSubrMsg: dispatch(); break;
    default: break;
    }
    return AcRx::kRetOK;
}
