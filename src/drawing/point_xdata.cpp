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

// What an item of a point's chain holds: a fixed text or one of the point's values.
enum class TagValue : unsigned char { Fixed, PointName, CrdIndex, PntnoText, PntnoFlag, CrdPath, Extra };

// A short chain held in place: its strings stay the caller's, nothing is allocated or released.
class ChainInPlace {
public:
    static constexpr int kCapacity = 12;
    void add_text(int code, const char* text, TagValue value = TagValue::Fixed)
    {
        add(code, value).resval.rstring = const_cast<char*>(text ? text : "");
    }
    void add_short(int code, int value, TagValue kind = TagValue::Fixed)
    {
        add(code, kind).resval.rint = static_cast<short>(value);
    }
    const resbuf* head() const { return count_ ? &items_[0] : nullptr; }
    // The items holding value, up to two (a point name stands in PNTNO and in TARNEX).
    int items_of(TagValue value, resbuf* out[2])
    {
        int n = 0;
        for (int i = 0; i < count_ && n < 2; ++i)
            if (values_[i] == value) out[n++] = &items_[i];
        return n;
    }

private:
    resbuf& add(int code, TagValue value)
    {
        resbuf& rb = items_[count_];
        rb.rbnext = nullptr;
        rb.restype = static_cast<short>(code);
        values_[count_] = value;
        if (count_ > 0) items_[count_ - 1].rbnext = &rb;
        ++count_;
        return rb;
    }
    resbuf items_[kCapacity];
    TagValue values_[kCapacity];
    int count_ = 0;
};

bool is_long_list(const char* pointList) { return pointList && static_cast<int>(strlen(pointList)) > kShortTextLimit; }

// The TARNEX data of a point list of one item (not longer than kShortTextLimit).
void add_short_tarnex(ChainInPlace& chain, const char* crdName, const char* pointList, const char* extra)
{
    chain.add_text(1001, "TARNEX");
    chain.add_text(1000, crdName, TagValue::CrdPath);
    if (!pointList || !*pointList) return;
    chain.add_text(1000, pointList, TagValue::PointName);
    if (extra) chain.add_text(1000, extra, TagValue::Extra);
}

// A long point list: 1002 "{", its pieces, 1002 "}".
resbuf* long_tarnex_chain(const char* crdName, const char* pointList, const char* extra)
{
    resbuf* head = acutBuildList(1001, "TARNEX", 1000, crdName ? crdName : "", 0);
    if (!head) return head;
    resbuf* last = head->rbnext;
    last = last->rbnext = acutBuildList(1002, "{", 0);
    resbuf* pieces = rb_append_long_string(pointList, nullptr);
    for (resbuf* p = pieces; p; p = p->rbnext) p->restype = 1000;
    last->rbnext = pieces;
    while (last->rbnext) last = last->rbnext;
    last = last->rbnext = acutBuildList(1002, "}", 0);
    if (extra) last->rbnext = acutBuildList(1000, extra, 0);
    return head;
}

void set_entity_xdata(ads_name ent, const resbuf* data, AcDbEntity* open)
{
    if (open) {
        open->setXData(data);
        return;
    }
    AcDbObjectId id;
    AcDbEntity* e = nullptr;
    if (acdbGetObjectId(id, ent) == Acad::eOk && acdbOpenAcDbEntity(e, id, AcDb::kForWrite) == Acad::eOk) {
        e->setXData(data);
        e->close();
    }
}

// True when the entity took the whole chain (nothing is changed otherwise).
bool entity_took_xdata(ads_name ent, const resbuf* data)
{
    AcDbObjectId id;
    AcDbEntity* e = nullptr;
    if (acdbGetObjectId(id, ent) != Acad::eOk || acdbOpenAcDbEntity(e, id, AcDb::kForWrite) != Acad::eOk) return false;
    const bool took = e->setXData(data) == Acad::eOk;
    e->close();
    return took;
}

// The PNTNO data once "PNTNO" is registered (registered) and the index of the file is known.
struct PntnoData {
    bool registered = false;
    int index = kNoCrdIndex;
};

PntnoData pntno_data_for(const char* crdPath)
{
    PntnoData data;
    data.registered = register_app("PNTNO") != 0;
    crd_file_index(crdPath, &data.index);
    return data;
}

void add_pntno(ChainInPlace& chain, const char* pointName, int index, const char* text, short flag)
{
    chain.add_text(1001, "PNTNO");
    chain.add_text(1000, pointName, TagValue::PointName);
    chain.add_short(1070, index, TagValue::CrdIndex);
    chain.add_text(1000, text, TagValue::PntnoText);
    chain.add_short(1070, flag, TagValue::PntnoFlag);
}

void write_pntno(const PntnoData& data, const char* pointName, ads_name ent, const char* text, short flag)
{
    if (!data.registered) {
        // set_xdata tries the registration again (and alerts again).
        resbuf* items = acutBuildList(1000, pointName ? pointName : "", 1070, data.index, 1000, text ? text : "",
                                      1070, static_cast<int>(flag), 0);
        set_xdata(ent, "PNTNO", items);
        acutRelRb(items);
        return;
    }
    ChainInPlace chain;
    add_pntno(chain, pointName, data.index, text, flag);
    set_entity_xdata(ent, chain.head(), nullptr);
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

// Every application in one change: the same data, in the same order, as one write each.
const resbuf* in_one_chain(const PointTags& tags, int index, ChainInPlace& chain)
{
    if (tags.spt) {
        chain.add_text(1001, "SPT");
        chain.add_short(1070, 1);
    }
    const bool pntnoFirst = tags.pntno && tags.pntnoFirst, pntnoLast = tags.pntno && !tags.pntnoFirst;
    if (pntnoFirst) add_pntno(chain, tags.pointName, index, tags.pntnoText, tags.pntnoFlag);
    if (tags.tarnex) add_short_tarnex(chain, tags.crdPath, tags.pointName, tags.extra);
    if (pntnoLast) add_pntno(chain, tags.pointName, index, tags.pntnoText, tags.pntnoFlag);
    return chain.head();
}

// Which items a point's chain holds, one bit each: points of one shape differ in their values only.
constexpr int kChainShapes = 64;

int shape_of(const PointTags& tags)
{
    const bool list = tags.tarnex && tags.pointName && *tags.pointName;
    return (tags.spt ? 1 : 0) | (tags.pntno && tags.pntnoFirst ? 2 : 0) | (tags.pntno && !tags.pntnoFirst ? 4 : 0) |
           (tags.tarnex ? 8 : 0) | (list ? 16 : 0) | (list && tags.extra ? 32 : 0);
}

char* text_of(const char* text) { return const_cast<char*>(text ? text : ""); }

// The chain of a shape of points written in one change, kept linked: the next point of that
// shape only has its values written (the host copies what it takes and keeps no pointer into it).
class KeptChain {
public:
    const resbuf* for_tags(const PointTags& tags, int index)
    {
        if (!made_) make(tags, index);
        for (int i = 0; i < nameCount_; ++i) names_[i]->resval.rstring = text_of(tags.pointName);
        set_short(index_, index);
        set_text(text_, tags.pntnoText);
        set_short(flag_, tags.pntnoFlag);
        set_text(crd_, tags.crdPath);
        set_text(extra_, tags.extra);
        return chain_.head();
    }
private:
    void make(const PointTags& tags, int index)
    {
        in_one_chain(tags, index, chain_);
        nameCount_ = chain_.items_of(TagValue::PointName, names_);
        index_ = only_item(TagValue::CrdIndex);
        text_ = only_item(TagValue::PntnoText);
        flag_ = only_item(TagValue::PntnoFlag);
        crd_ = only_item(TagValue::CrdPath);
        extra_ = only_item(TagValue::Extra);
        made_ = true;
    }
    resbuf* only_item(TagValue value)
    {
        resbuf* found[2] = {};
        chain_.items_of(value, found);
        return found[0];
    }
    static void set_text(resbuf* rb, const char* text)
    {
        if (rb) rb->resval.rstring = text_of(text);
    }
    static void set_short(resbuf* rb, int value)
    {
        if (rb) rb->resval.rint = static_cast<short>(value);
    }

    ChainInPlace chain_;
    bool made_ = false;
    resbuf* names_[2] = {};
    int nameCount_ = 0;
    resbuf *index_ = nullptr, *text_ = nullptr, *flag_ = nullptr, *crd_ = nullptr, *extra_ = nullptr;
};

KeptChain g_keptChains[kChainShapes];
bool g_keptChainsInUse = false;  // a write through one has not returned yet

}  // namespace

void tarnex_xdata_write(ads_name ent, const char* crdName, const char* pointList, const char* extra, AcDbEntity* open)
{
    if (is_long_list(pointList)) {
        resbuf* data = long_tarnex_chain(crdName, pointList, extra);
        if (data) set_entity_xdata(ent, data, open);
        acutRelRb(data);
        return;
    }
    ChainInPlace chain;
    add_short_tarnex(chain, crdName, pointList, extra);
    set_entity_xdata(ent, chain.head(), open);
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
    write_pntno(pntno_data_for(crdPath), pointName, ent, text, flag);
}

PointTagsWrite::PointTagsWrite(const PointTags& tags) : tags_(tags)
{
    if (tags_.pntno) {
        const PntnoData data = pntno_data_for(tags_.crdPath);
        registered_ = data.registered;
        index_ = data.index;
    }
    inOne_ = (!tags_.pntno || registered_) && !(tags_.tarnex && is_long_list(tags_.pointName));
}

bool PointTagsWrite::IntoOpen(AcDbEntity* open) const
{
    if (!inOne_ || !open) return false;
    if (g_keptChainsInUse) {
        ChainInPlace chain;
        const resbuf* data = in_one_chain(tags_, index_, chain);
        return !data || open->setXData(data) == Acad::eOk;
    }
    const resbuf* data = g_keptChains[shape_of(tags_)].for_tags(tags_, index_);
    if (!data) return true;
    g_keptChainsInUse = true;
    const bool took = open->setXData(data) == Acad::eOk;
    g_keptChainsInUse = false;
    return took;
}

void PointTagsWrite::Into(ads_name ent) const
{
    if (inOne_) {
        ChainInPlace chain;
        const resbuf* data = in_one_chain(tags_, index_, chain);
        if (!data || entity_took_xdata(ent, data)) return;
    }
    // One by one, as the applications' own writes do it.
    const PntnoData data{registered_, index_};
    if (tags_.spt) {
        resbuf* mark = acutBuildList(1070, 1, 0);
        set_xdata(ent, "SPT", mark);
        acutRelRb(mark);
    }
    if (tags_.pntno && tags_.pntnoFirst) write_pntno(data, tags_.pointName, ent, tags_.pntnoText, tags_.pntnoFlag);
    if (tags_.tarnex) tarnex_xdata_write(ent, tags_.crdPath, tags_.pointName, tags_.extra, nullptr);
    if (tags_.pntno && !tags_.pntnoFirst) write_pntno(data, tags_.pointName, ent, tags_.pntnoText, tags_.pntnoFlag);
}

void point_tags_write(ads_name ent, const PointTags& tags) { PointTagsWrite(tags).Into(ent); }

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
    if (!crdPath) {
        *index = kEmptyCrdIndex;
        return;
    }
    // Only a path that is not empty is remembered: the remembered one answers before the blank test.
    if (remembered_index_holds(crdPath)) {
        *index = g_lastCrdIndex;
        return;
    }
    if (entry_empty(crdPath)) {
        *index = kEmptyCrdIndex;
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
