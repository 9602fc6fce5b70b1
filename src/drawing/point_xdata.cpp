// Extended data of point entities and the drawing's list of coordinate files.
//
// State:
//   remembered coordinate file (g_lastCrdPath, g_lastCrdIndex)  the last path crd_file_index
//       resolved and its index; written by crd_file_index, cleared by crd_file_index_forget;
//       checked against the current drawing's entry before every use, except while a
//       CrdIndexTrust lives and the check was made in it (g_crdTrustScopes, g_lastCrdTrusted).
#include "drawing/point_xdata.h"

#include "cadhost/dbobjects.h"
#include "util/db_helpers.h"
#include "util/lisp_vars.h"
#include "util/qlstring.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr int kCrdEntryPathSize = 64;
constexpr int kShortTextLimit = 503;

std::string g_lastCrdPath;
int g_lastCrdIndex = kNoCrdIndex;
int g_crdTrustScopes = 0;
bool g_lastCrdTrusted = false;  // the remembered entry was read holding its path in trust

void entry_path(char* out, int index) { std::snprintf(out, kCrdEntryPathSize, "CrdFiles\\%d\\name", index); }

void read_entry(int index, char* out)
{
    char path[kCrdEntryPathSize];
    entry_path(path, index);
    get_dictionary_string(path, out, kCrdPathReadSize, nullptr);
}

bool entry_empty(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t') return false;
    return true;
}

void clear_outputs(qlString* a, qlString* b, qlString* c, int* flag)
{
    if (a) *a = "";
    if (b) *b = "";
    if (c) *c = "";
    if (flag) *flag = 0;
}

resbuf* tarnex_chain(const char* crdName, const char* pointList, const char* extra)
{
    const char* crd = crdName ? crdName : "";
    if (!pointList || !*pointList) return acutBuildList(1001, "TARNEX", 1000, crd, 0);
    const bool longText = static_cast<int>(strlen(pointList)) > kShortTextLimit;
    // A short list is one item: the whole chain in one go.
    if (!longText && extra) return acutBuildList(1001, "TARNEX", 1000, crd, 1000, pointList, 1000, extra, 0);
    if (!longText) return acutBuildList(1001, "TARNEX", 1000, crd, 1000, pointList, 0);
    resbuf* head = acutBuildList(1001, "TARNEX", 1000, crd, 0);
    if (!head) return head;
    resbuf* last = head->rbnext;
    if (longText) last = last->rbnext = acutBuildList(1002, "{", 0);
    resbuf* pieces = rb_append_long_string(pointList, nullptr);
    for (resbuf* p = pieces; p; p = p->rbnext) p->restype = 1000;
    last->rbnext = pieces;
    while (last->rbnext) last = last->rbnext;
    if (longText) last = last->rbnext = acutBuildList(1002, "}", 0);
    if (extra) last->rbnext = acutBuildList(1000, extra, 0);
    return head;
}

bool is_text(const resbuf* rb) { return rb && (rb->restype == 1000 || rb->restype == RTSTR); }

// The remembered index stands for crdPath: trusted, or its entry still holds crdPath.
bool remembered_index_holds(const char* crdPath)
{
    if (g_lastCrdIndex == kNoCrdIndex || g_lastCrdPath != crdPath) return false;
    if (g_crdTrustScopes > 0 && g_lastCrdTrusted) return true;
    char text[kCrdPathReadSize];
    if (strcmp(crd_file_name(text, g_lastCrdIndex), crdPath) != 0) return false;
    g_lastCrdTrusted = g_crdTrustScopes > 0;
    return true;
}

// read: the index's entry was just read holding crdPath (a written one is checked at its next use).
void remember_index(const char* crdPath, int index, bool read)
{
    g_lastCrdPath = crdPath;
    g_lastCrdIndex = index;
    g_lastCrdTrusted = read && g_crdTrustScopes > 0;
}

}  // namespace

void tarnex_xdata_write(ads_name ent, const char* crdName, const char* pointList, const char* extra, AcDbEntity* open)
{
    resbuf* data = tarnex_chain(crdName, pointList, extra);
    if (!data) return;
    if (open) {
        open->setXData(data);
    } else {
        AcDbObjectId id;
        AcDbEntity* e = nullptr;
        if (acdbGetObjectId(id, ent) == Acad::eOk && acdbOpenAcDbEntity(e, id, AcDb::kForWrite) == Acad::eOk) {
            e->setXData(data);
            e->close();
        }
    }
    acutRelRb(data);
}

int tarnex_xdata_read_object(const AcDbObject* obj, qlString* crdName, qlString* pointList, qlString* extra,
                             int* hasExtra)
{
    clear_outputs(crdName, pointList, extra, hasExtra);
    if (!obj) return 0;
    resbuf* data = obj->xData("TARNEX");
    const resbuf* rb = data;
    while (rb && rb->restype != 1000) rb = rb->rbnext;
    if (!rb) {
        acutRelRb(data);
        return 0;
    }
    if (crdName) *crdName = rb->resval.rstring;
    rb = rb->rbnext;
    if (rb && rb->restype == 1002) rb = rb->rbnext;
    if (is_text(rb)) {
        qlString list;
        rb = rb_read_long_string(rb, &list);
        if (pointList) *pointList = list;
        if (rb && rb->restype == 1002) rb = rb->rbnext;
        if (rb && rb->restype == 1000) {
            if (extra) *extra = rb->resval.rstring;
            if (hasExtra) *hasExtra = 1;
        }
    }
    acutRelRb(data);
    return 1;
}

int read_tarnex_xdata(ads_name ent, qlString* crdName, qlString* pointList, qlString* extra, int* hasExtra)
{
    AcDbObjectId id;
    AcDbObject* obj = nullptr;
    if (acdbGetObjectId(id, ent) != Acad::eOk || acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) {
        clear_outputs(crdName, pointList, extra, hasExtra);
        return 0;
    }
    const int found = tarnex_xdata_read_object(obj, crdName, pointList, extra, hasExtra);
    obj->close();
    return found;
}

void pntno_xdata_write(const char* pointName, const char* crdPath, ads_name ent, const char* text, short flag)
{
    const bool registered = register_app("PNTNO") != 0;
    int index = kNoCrdIndex;
    crd_file_index(crdPath, &index);
    const char* name = pointName ? pointName : "";
    const char* shown = text ? text : "";
    const int flagValue = static_cast<int>(flag);
    if (!registered) {
        // set_xdata tries the registration again (and alerts again).
        resbuf* data = acutBuildList(1000, name, 1070, index, 1000, shown, 1070, flagValue, 0);
        set_xdata(ent, "PNTNO", data);
        acutRelRb(data);
        return;
    }
    // The whole chain, application group first, as set_xdata would hand it over.
    resbuf* data = acutBuildList(-3, 1001, "PNTNO", 1000, name, 1070, index, 1000, shown, 1070, flagValue, 0);
    set_xdata(ent, nullptr, data);
    acutRelRb(data);
}

int pntno_xdata_read(const AcDbObject* obj, qlString* crdPath, qlString* pointName, qlString* text, int* flag)
{
    clear_outputs(crdPath, pointName, text, flag);
    if (!obj) return 0;
    resbuf* data = obj->xData("PNTNO");
    const resbuf* rb = data;
    while (rb && rb->restype != 1000) rb = rb->rbnext;
    int found = rb ? 1 : 0;
    if (rb) {
        if (pointName) *pointName = rb->resval.rstring;
        rb = rb->rbnext;
        if (rb && rb->restype == 1070) {
            const int index = rb->resval.rint;
            if (crdPath) {
                char path[kCrdPathReadSize];
                if (index == kNoCrdIndex) found = 0;
                else *crdPath = crd_file_name(path, index);
            }
            rb = rb->rbnext;
            if (rb && rb->restype == 1000) {
                if (text) *text = rb->resval.rstring;
                rb = rb->rbnext;
                if (rb && rb->restype == 1070 && flag) *flag = rb->resval.rint;
            }
        }
    }
    acutRelRb(data);
    return found;
}

const resbuf* pntno_xdata_item(const resbuf* data)
{
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 1000) return rb;
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 1070) return rb;
    return nullptr;
}

void pntno_crd_override(const resbuf* pntnoData, ads_name ent, const char* currentCrd, qlString* out)
{
    *out = "";
    int index = kNoCrdIndex;
    if (pntnoData) {
        const resbuf* rb = pntnoData;
        while (rb && rb->restype != 1070) rb = rb->rbnext;
        if (!rb) return;
        index = rb->resval.rint;
    } else {
        resbuf* own = get_xdata(ent, "PNTNO");
        const resbuf* rb = own;
        while (rb && rb->restype != 1070) rb = rb->rbnext;
        if (rb) index = rb->resval.rint;
        acutRelRb(own);
    }
    if (index == kNoCrdIndex) return;
    char path[kCrdPathReadSize];
    crd_file_name(path, index);
    if (strcasecmp(path, currentCrd ? currentCrd : "") != 0) *out = path;
}

char* crd_file_name(char* out, int index)
{
    out[0] = 0;
    if (index >= 1 && index <= kMaxCrdFiles) read_entry(index, out);
    return out;
}

void crd_file_index_forget()
{
    g_lastCrdPath.clear();
    g_lastCrdIndex = kNoCrdIndex;
    g_lastCrdTrusted = false;
}

CrdIndexTrust::CrdIndexTrust() { ++g_crdTrustScopes; }

CrdIndexTrust::~CrdIndexTrust()
{
    if (--g_crdTrustScopes == 0) g_lastCrdTrusted = false;
}

void crd_file_index(const char* crdPath, int* index)
{
    *index = kNoCrdIndex;
    if (!crdPath || entry_empty(crdPath)) {
        *index = kEmptyCrdIndex;
        return;
    }
    if (remembered_index_holds(crdPath)) {
        *index = g_lastCrdIndex;
        return;
    }
    char text[kCrdPathReadSize];
    int firstEmpty = kNoCrdIndex;
    for (int i = 1; i <= kMaxCrdFiles; ++i) {
        read_entry(i, text);
        if (strcmp(text, crdPath) == 0) {
            *index = i;
            break;
        }
        if (entry_empty(text)) {
            // Entries are filled in order, so the first empty one ends the used part of the list.
            if (firstEmpty == kNoCrdIndex) firstEmpty = i;
            if (i > kCrdListFirstPass) break;
        }
    }
    const bool read = *index != kNoCrdIndex;
    if (!read && firstEmpty != kNoCrdIndex) {
        char path[kCrdEntryPathSize];
        entry_path(path, firstEmpty);
        set_dictionary_string(path, crdPath, nullptr);
        *index = firstEmpty;
    }
    if (*index == kNoCrdIndex) return;
    remember_index(crdPath, *index, read);
}
