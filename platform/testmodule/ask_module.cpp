// A module built for tests only: each function asks the user something through the host.
//   (test:getstring PROMPT)            the text, or nil when cancelled
//   (test:getpoint PROMPT)             the point, a keyword text, or nil
//   (test:getkword KEYWORDS PROMPT)    the keyword, "" for Enter, or nil
//   (test:msgbox TEXT CAPTION TYPE)    the button number
//   (test:getfiled TITLE EXT FLAGS)    the path, or nil
//   (test:alert TEXT)                  the status of the DCL alert "molt_alert"
//   (test:command ANSWER...)           acedCmd with the arguments; T on RTNORM, else nil
//   (test:last)                        the type of the drawing's last entity, or nil
#include "cadhost/arx.h"
#include "cadhost/commands.h"
#include "cadhost/db.h"
#include "cadhost/dcl.h"
#include "cadhost/filedialogs.h"
#include "cadhost/input.h"
#include "cadhost/lisp.h"
#include "cadhost/msgbox.h"

#include <cstring>
#include <vector>

namespace {

const char* const kNames[] = {"test:getstring", "test:getpoint", "test:getkword", "test:msgbox", "test:getfiled",
                              "test:alert", "test:command", "test:last"};
constexpr int kCount = 8;

// The arguments of the call as a vector (owned by the chain `args`).
std::vector<const resbuf*> items(const resbuf* args)
{
    std::vector<const resbuf*> v;
    for (; args; args = args->rbnext) v.push_back(args);
    v.resize(4, nullptr);
    return v;
}

const char* text(const resbuf* rb) { return rb && rb->restype == RTSTR ? rb->resval.rstring : ""; }
int number(const resbuf* rb) { return rb && rb->restype == RTSHORT ? rb->resval.rint : 0; }

void ok_action(ads_callback_packet* p) { ads_done_dialog(p->dialog, DLGOK); }

void alert(const char* message)
{
    int id = -1, status = -9;
    ads_hdlg h = nullptr;
    if (ads_load_dialog("moltfile.dcl", &id) != RTNORM) {
        acedRetInt(-1);
        return;
    }
    if (ads_new_dialog("molt_alert", id, NULLCB, &h) == RTNORM && h) {
        ads_set_tile(h, "msg", message);
        ads_action_tile(h, "ok", ok_action);
        ads_start_dialog(h, &status);
    }
    ads_unload_dialog(id);
    acedRetInt(status);
}

void run(int code, const std::vector<const resbuf*>& a, const resbuf* args)
{
    char buf[CADHOST_INPUT_SIZE];
    ads_point p;
    int rc;
    switch (code) {
    case 0:
        if (acedGetString(1, text(a[0]), buf) == RTNORM) acedRetStr(buf);
        else acedRetNil();
        break;
    case 1:
        rc = acedGetPoint(nullptr, text(a[0]), p);
        if (rc == RTNORM) acedRetPoint(p);
        else if (rc == RTKWORD && acedGetInput(buf) == RTNORM) acedRetStr(buf);
        else acedRetNil();
        break;
    case 2:
        acedInitGet(0, text(a[0]));
        rc = acedGetKword(text(a[1]), buf);
        if (rc == RTNORM || rc == RTNONE) acedRetStr(rc == RTNORM ? buf : "");
        else acedRetNil();
        break;
    case 3: acedRetInt(MessageBoxA(nullptr, text(a[0]), text(a[1]), UINT(number(a[2])))); break;
    case 4: {
        resbuf* r = acutNewRb(RTSTR);
        if (acedGetFileD(text(a[0]), "", text(a[1]), number(a[2]), r) == RTNORM) acedRetStr(r->resval.rstring);
        else acedRetNil();
        acutRelRb(r);
        break;
    }
    case 5: alert(text(a[0])); break;
    case 6:
        if (acedCmd(args) == RTNORM) acedRetT();
        else acedRetNil();
        break;
    case 7: {
        ads_name e;
        if (acdbEntLast(e) == RTNORM) acedRetStr(cadhost::entity_type(e).c_str());
        else acedRetNil();
        break;
    }
    default: acdbFail("Received nonexistent function code."); break;
    }
}

}  // namespace

extern "C" int acrxEntryPoint(int msg, void* pkt)
{
    switch (msg) {
    case AcRx::kInitAppMsg: acrxUnlockApplication(pkt); break;
    case AcRx::kLoadDwgMsg:
        for (int i = 0; i < kCount; ++i) acedDefun(kNames[i], i);
        break;
    case AcRx::kUnloadDwgMsg:
        for (int i = 0; i < kCount; ++i) acedUndef(kNames[i], i);
        break;
    case AcRx::kInvkSubrMsg: {
        int code = acedGetFunCode();
        resbuf* args = acedGetArgs();
        if (code >= 0) run(code, items(args), args);
        acutRelRb(args);
        break;
    }
    default: break;
    }
    return AcRx::kRetOK;
}
