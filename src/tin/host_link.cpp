// Hands the TIN library and the geometry library (with the string class) the host's services when
// the module is loaded. Built into the module, not into those libraries, so that they need no host.
#include "tin/tin_services.h"
#include "util/library_services.h"
#include "util/message_box.h"
#include "util/progress.h"

#include "cadhost/console.h"

namespace {

void hostPrint(const char* text) { acutPrintf("%s", text); }
void hostMessageBox(const char* text) { message_box(text); }

struct HostLink {
    HostLink()
    {
        setTinServices({hostPrint, user_break, progress_meter_start, progress_meter_pos, progress_meter_end,
                        hostMessageBox, nullptr});
        setLibraryServices({hostPrint, hostMessageBox});
    }
};

const HostLink link;

}  // namespace
