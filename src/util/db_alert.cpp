// The module's short alert: the DCL alert "molt_alert" of "moltfile.dcl", else the message box.
//
// State: none of its own; show_alert writes the module-wide program folder `lspdir` from
// "lspdir$" before it loads the DCL file from there.
#include "util/db_helpers.h"

#include "cadhost/dcl.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"
#include "util/qlstring.h"

#include <cstring>

namespace {

// Runs the DCL alert; false when the file or its dialog cannot be opened.
bool run_dcl_alert(const char* folder, const char* message)
{
    qlString path(folder);
    path += "moltfile.dcl";
    int dclId = -1;
    if (ads_load_dialog(path.buffer, &dclId) != RTNORM || dclId < 0) return false;
    ads_hdlg dialog = nullptr;
    if (ads_new_dialog("molt_alert", dclId, NULLCB, &dialog) != RTNORM || dialog == nullptr) {
        ads_unload_dialog(dclId);
        return false;
    }
    char text[kAlertTextSize];
    bounded_copy(text, message);
    ads_set_tile(dialog, "msg", text);
    ads_action_tile(dialog, "ok", alert_ok_action);
    int status = 0;
    ads_start_dialog(dialog, &status);
    ads_unload_dialog(dclId);
    return true;
}

}  // namespace

void alert_ok_action(ads_callback_packet* packet)
{
    if (packet == nullptr) return;
    ads_done_dialog(packet->dialog, 1);
}

void show_alert(const char* message)
{
    if (message == nullptr) message = "";
    bool oneShortLine = std::strchr(message, '\n') == nullptr && std::strlen(message) <= kAlertMaxLength;
    qlString folder;
    if (oneShortLine && get_lisp_qlstring(&folder, "lspdir$")) {
        bounded_copy(lspdir, folder.buffer);
        if (run_dcl_alert(lspdir, message)) return;
    }
    message_box(message);
}
