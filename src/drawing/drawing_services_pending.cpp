// Weak definitions of the drawing services (drawing/drawing_services.h) whose units are not built
// yet. The TARNEX data reader and writer are complete; the point-drawing manager keeps and puts
// back ANGBASE and holds its settings, and draws nothing (it has no Draw yet).
#include "drawing/drawing_services.h"

#include "util/lisp_vars.h"

#include "cadhost/adscodes.h"
#include "cadhost/db.h"
#include "cadhost/sysvar.h"

#include <cstdlib>
#include <cstring>

#define PENDING __attribute__((weak))

namespace {

constexpr const char* kTarnexApp = "TARNEX";
constexpr int kXDataString = 1000;
constexpr int kXDataControl = 1002;
constexpr int kXDataApp = 1001;

// The TARNEX data of the entity (the chain after its 1001 item), as a chain the caller releases
// with the head it receives in *whole; null when the entity has none.
resbuf* tarnex_items(ads_name entity, resbuf** whole)
{
    *whole = nullptr;
    resbuf* apps = acutBuildList(RTSTR, kTarnexApp, 0);
    resbuf* data = acdbEntGetX(entity, apps);
    acutRelRb(apps);
    if (!data) return nullptr;
    *whole = data;
    for (resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == kXDataApp && rb->resval.rstring &&
            std::strcmp(rb->resval.rstring, kTarnexApp) == 0)
            return rb->rbnext;
    return nullptr;
}

void set_text(qlString* out, const char* text)
{
    if (out) *out = text;
}

}  // namespace

PENDING void tarnex_xdata_write(ads_name entity, const char* crdName, const char* pointList, const char* extra,
                                AcDbEntity*)
{
    resbuf* current = acdbEntGet(entity);
    if (!current) return;  // cannot be opened: left unchanged
    acutRelRb(current);
    resbuf* items = acutBuildList(kXDataString, crdName ? crdName : "", 0);
    if (!items) return;
    if (pointList && pointList[0]) {
        const bool pieces = std::strlen(pointList) >= static_cast<size_t>(kLongTextPiece + 2);
        if (pieces) cadhost::chain_last(items)->rbnext = acutBuildList(kXDataControl, "{", 0);
        resbuf* text = rb_append_long_string(pointList, nullptr);
        for (resbuf* rb = text; rb; rb = rb->rbnext) rb->restype = kXDataString;
        cadhost::chain_last(items)->rbnext = text;
        if (pieces) cadhost::chain_last(items)->rbnext = acutBuildList(kXDataControl, "}", 0);
        if (extra) cadhost::chain_last(items)->rbnext = acutBuildList(kXDataString, extra, 0);
    }
    resbuf* head = acutBuildList(-1, entity, -3, kXDataApp, kTarnexApp, 0);
    if (head) {
        cadhost::chain_last(head)->rbnext = items;
        acdbEntMod(head);
        acutRelRb(head);
    } else {
        acutRelRb(items);
    }
}

PENDING int read_tarnex_xdata(ads_name entity, qlString* crdName, qlString* pointList, qlString* extra,
                              int* hasExtra)
{
    set_text(crdName, "");
    set_text(pointList, "");
    set_text(extra, "");
    if (hasExtra) *hasExtra = 0;
    resbuf* whole = nullptr;
    resbuf* rb = tarnex_items(entity, &whole);
    while (rb && rb->restype != kXDataString) rb = rb->rbnext;
    if (!rb) {
        acutRelRb(whole);
        return 0;
    }
    set_text(crdName, rb->resval.rstring);
    rb = rb->rbnext;
    if (rb && rb->restype == kXDataControl) rb = rb->rbnext;
    qlString text;
    rb = rb_read_long_string(rb, &text);
    set_text(pointList, text.buffer);
    if (rb && rb->restype == kXDataControl) rb = rb->rbnext;
    if (rb && rb->restype == kXDataString) {
        set_text(extra, rb->resval.rstring);
        if (hasExtra) *hasExtra = 1;
    }
    acutRelRb(whole);
    return 1;
}

PENDING PointDraw::PointDraw() = default;
PENDING PointDraw::~PointDraw() = default;

PENDING PointDrawMgr::PointDrawMgr(int mode_, bool compareCrdNames_)
    : mode(mode_), compareCrdNames(compareCrdNames_ ? 1 : 0)
{
    get_lisp_qlstring(&crdFile, "crdfile");
    long link = 0;
    if (get_lisp_int(&link, "linkon1")) linkon1 = static_cast<int>(link);
    ReadSettings();
}

PENDING PointDrawMgr::~PointDrawMgr()
{
    if (!angbaseSaved) return;
    resbuf value;
    value.restype = RTREAL;
    value.resval.rreal = savedAngbase;
    value.rbnext = nullptr;
    acedSetVar("ANGBASE", &value);
}

PENDING void PointDrawMgr::ReadSettings()
{
    qlString text;
    if (get_lisp_qlstring(&text, "elev_prefix")) elevPrefix = text;
    if (get_lisp_qlstring(&text, "elev_suffix")) elevSuffix = text;
    groupon = get_lisp_qlstring(&text, "groupon") ? std::atoi(text.buffer) : 0;
    // Only the first read keeps ANGBASE: a later one would keep the 0 set here and lose it.
    if (!angbaseSaved && get_sysvar_real(&savedAngbase, "ANGBASE")) angbaseSaved = 1;
    resbuf zero;
    zero.restype = RTREAL;
    zero.resval.rreal = 0.0;
    zero.rbnext = nullptr;
    acedSetVar("ANGBASE", &zero);
    long digits = 0;
    if (get_lisp_int(&digits, "lp_digits")) elevDigits = static_cast<int>(digits);
}

PENDING void PointDrawMgr::SetTarnexTags(int on) { tags = on; }
PENDING void PointDrawMgr::SetElevPrefix(const char* text) { elevPrefix = text; }
PENDING void PointDrawMgr::SetElevSuffix(const char* text) { elevSuffix = text; }
PENDING void PointDrawMgr::SetElevDigits(int digits) { elevDigits = digits; }
PENDING void PointDrawMgr::SetCrdFile(const char* crdName, int linkOn)
{
    crdFile = crdName;
    linkon1 = linkOn;
}
