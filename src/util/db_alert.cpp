// The module's short alert: the DCL alert "molt_alert" of "moltfile.dcl", else the message box.
//
// State:
//   alert_folder  char[kFolderSize]  the program folder the alert last loaded its DCL file from,
//                                    copied from "lspdir$" by show_alert; never reset.
#include "util/db_helpers.h"

#include "cadhost/dcl.h"
#include "cadhost/lisp.h"
#include "util/cstring_helpers.h"
#include "util/message_box.h"
#include "util/qlstring.h"

#include <cstring>

namespace {

// Capacity of a folder name.
constexpr int kFolderSize = 260;

// The program folder "lspdir$" (falling back to "cc_lspdir$" when unset or nil) as a string;
// false when neither holds a text.
bool read_program_folder(qlString* out)
{
    const char* const names[] = {"lspdir$", "cc_lspdir$"};
    for (const char* name : names) {
        resbuf* value = nullptr;
        if (acedGetSym(name, &value) != RTNORM) value = nullptr;
        bool unset = value == nullptr || value->restype == RTNIL;
        bool ok = !unset && value->restype == RTSTR && value->resval.rstring != nullptr;
        if (ok) *out = value->resval.rstring;
        acutRelRb(value);
        if (ok) return true;
        if (!unset) return false;  // set, but not to a text: no fallback
    }
    return false;
}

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

char alert_folder[kFolderSize] = "";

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
    if (oneShortLine && read_program_folder(&folder)) {
        bounded_copy(alert_folder, folder.buffer);
        if (run_dcl_alert(alert_folder, message)) return;
    }
    message_box(message);
}
