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
};
constexpr int kCompanionCount = static_cast<int>(std::size(kCompanionFunctions));

void define_all()
{
    for (int i = 0; i < kCompanionCount; ++i) acedDefun(kCompanionFunctions[i].name, i);
}

void undefine_all()
{
    for (int i = 0; i < kCompanionCount; ++i) acedUndef(kCompanionFunctions[i].name, i);
}

int dispatch()
{
    const int code = acedGetFunCode();
    if (code < 0) return 0;
    if (code >= kCompanionCount) {
        acdbFail("Received nonexistent function code.");
        return RSERR;
    }
    try {
        return kCompanionFunctions[code].handler();
    } catch (const std::exception&) {
        acdbFail("companion function failed");
        return RSERR;
    }
}

}  // namespace

extern "C" int acrxEntryPoint(int msg, void* appPacket)
{
    switch (msg) {
    case AcRx::kInitAppMsg:
        if (auto* linker = static_cast<AcRxDynamicLinker*>(acrxSysRegistry()->at("DynamicLinker")))
            linker->registerAppMDIAware(appPacket);
        acrxUnlockApplication(appPacket);
        break;
    case AcRx::kLoadDwgMsg: define_all(); break;
    case AcRx::kUnloadDwgMsg: undefine_all(); break;
    case AcRx::kInvkSubrMsg: dispatch(); break;
    default: break;
    }
    return AcRx::kRetOK;
}
