// Weak definitions of the drawing services (drawing/drawing_services.h) whose units are not built
// yet. The TARNEX data reader and writer are complete (the point-data unit takes them over); the point-drawing manager keeps and puts
// back ANGBASE and holds its settings, and draws nothing (it has no Draw yet).
#include "drawing/drawing_services.h"

#include "util/lisp_vars.h"

#include "cadhost/adscodes.h"
#include "cadhost/db.h"
#include "cadhost/dbobjects.h"
#include "cadhost/sysvar.h"

#include <cstdlib>
#include <cstring>

#define PENDING __attribute__((weak))

namespace {

constexpr const char* kTarnexApp = "TARNEX";
constexpr int kXDataString = 1000;
constexpr int kXDataControl = 1002;
constexpr int kXDataApp = 1001;

AcDbEntity* open_entity(ads_name entity, AcDb::OpenMode mode)
{
    AcDbObjectId id;
    if (acdbGetObjectId(id, entity) != Acad::eOk) return nullptr;
    AcDbEntity* opened = nullptr;
    if (acdbOpenAcDbEntity(opened, id, mode) != Acad::eOk) return nullptr;
    return opened;
}

void set_text(qlString* out, const char* text)
{
    if (out) *out = text;
}

// 1001 "TARNEX", 1000 crdName, then the point text and the extra text as the tag layout says.
resbuf* build_tarnex_chain(const char* crdName, const char* pointList, const char* extra)
{
    resbuf* chain = acutBuildList(kXDataApp, kTarnexApp, kXDataString, crdName ? crdName : "", 0);
    if (!chain || !pointList || !pointList[0]) return chain;
    const bool pieces = std::strlen(pointList) >= static_cast<size_t>(kLongTextPiece + 2);
    if (pieces) cadhost::chain_last(chain)->rbnext = acutBuildList(kXDataControl, "{", 0);
    resbuf* text = rb_append_long_string(pointList, nullptr);
    for (resbuf* rb = text; rb; rb = rb->rbnext) rb->restype = kXDataString;
    cadhost::chain_last(chain)->rbnext = text;
    if (pieces) cadhost::chain_last(chain)->rbnext = acutBuildList(kXDataControl, "}", 0);
    if (extra) cadhost::chain_last(chain)->rbnext = acutBuildList(kXDataString, extra, 0);
    return chain;
}

}  // namespace

PENDING void tarnex_xdata_write(ads_name entity, const char* crdName, const char* pointList, const char* extra,
                                AcDbEntity* open)
{
    AcDbEntity* target = open ? open : open_entity(entity, AcDb::kForWrite);
    if (!target) return;  // cannot be opened: left unchanged
    resbuf* chain = build_tarnex_chain(crdName, pointList, extra);
    if (chain) target->setXData(chain);
    acutRelRb(chain);
    if (!open) target->close();
}

PENDING int read_tarnex_xdata(ads_name entity, qlString* crdName, qlString* pointList, qlString* extra,
                              int* hasExtra)
{
    set_text(crdName, "");
    set_text(pointList, "");
    set_text(extra, "");
    if (hasExtra) *hasExtra = 0;
    AcDbEntity* opened = open_entity(entity, AcDb::kForRead);
    if (!opened) return 0;
    resbuf* data = opened->xData(kTarnexApp);
    opened->close();
    resbuf* rb = data;
    while (rb && rb->restype != kXDataString) rb = rb->rbnext;
    if (!rb) {
        acutRelRb(data);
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
    acutRelRb(data);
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
