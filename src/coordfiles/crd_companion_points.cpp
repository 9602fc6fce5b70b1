// CrdIOZak, CrdIOLdd and CrdIOC3D: the CrdIO operations as calls of the point-database companions.
#include "coordfiles/crd_companion_points.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "coordfiles/binary_fields.h"
#include "coordfiles/crd_file.h"
#include "coordfiles/crd_range.h"
#include "host/pending.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/message_box.h"
#include "util/safe_rewrite.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kBufferType = 1004;
constexpr size_t kHandleSize = 8;
constexpr size_t kNameSlotSize = kCrdNameSize;
constexpr int kZakNameChars = 8;

const char kOpenFailedText[] =
    "Failed to open coordinate file. File may already be opened by another application\n"
    "or may not exist or may be read-only.";

// Status -> error per store (columns .zak, points.mdb, Civil 3D); a negative error shows the box.
struct StatusRow {
    int status;
    int errors[3];
};
constexpr int kBox = 1000;
// An error of 1000 or more asks for the message box and stands for the error without the 1000:
// status -12 gives 21 with the box for the first two stores and plain 21 for Civil 3D. Statuses 1
// and 2 map to 0, which is success.
const StatusRow kStatusTable[] = {
    {1, {0, 0, 0}},         {2, {0, 0, 0}},         {-1, {34, 29, 21}},     {-3, {34, 29, 50}},
    {-4, {23, 23, 40}},     {-5, {22, 22, 22}},     {-6, {50, 51, 50}},     {-7, {13, 6, 14}},
    {-8, {50, 6, 50}},      {-9, {35, 30, 50}},     {-10, {35, 30, 50}},    {-11, {35, 30, 50}},
    {-12, {21 + kBox, 21 + kBox, 21}}, {-13, {21 + kBox, 21 + kBox, 50}}, {-14, {50, 23, 50}},
    {-15, {50, 30, 50}},    {-16, {50, 50, 14}},
};

void put_le_i32(unsigned char* p, int32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
}

std::vector<unsigned char> handle_bytes(int64_t h)
{
    std::vector<unsigned char> b(kHandleSize);
    for (size_t i = 0; i < kHandleSize; ++i) b[i] = static_cast<unsigned char>(static_cast<uint64_t>(h) >> (8 * i));
    return b;
}

// Undoes handle_bytes, which stores the lowest byte first. It reads eight bytes unchecked, so
// OpenStore tests the buffer size beforehand.
int64_t handle_value(const std::vector<unsigned char>& b)
{
    uint64_t v = 0;
    for (int i = static_cast<int>(kHandleSize) - 1; i >= 0; --i) v = (v << 8) | b[static_cast<size_t>(i)];
    return static_cast<int64_t>(v);
}

CompanionArg buffer_arg(std::vector<unsigned char> bytes)
{
    CompanionArg a;
    a.type = kBufferType;
    a.bytes = std::move(bytes);
    return a;
}

CompanionArg text_arg(const std::string& s)
{
    CompanionArg a;
    a.type = RTSTR;
    a.text = s;
    return a;
}

CompanionArg number_arg(int type, int32_t v)
{
    CompanionArg a;
    a.type = type;
    a.number = v;
    return a;
}

CompanionArg name_slot(const char* name)
{
    std::vector<unsigned char> b(kNameSlotSize);
    put_text_field(b.data(), b.size(), name);
    return buffer_arg(std::move(b));
}

resbuf* arg_rb(const CompanionArg& a)
{
    switch (a.type) {
    case RTSTR: return acutBuildList(RTSTR, a.text.c_str(), 0);
    case RTSHORT: return acutBuildList(RTSHORT, static_cast<int>(a.number), 0);
    case RTLONG: return acutBuildList(RTLONG, static_cast<int>(a.number), 0);
    default:
        return acutBuildList(kBufferType, static_cast<int>(a.bytes.size()),
                             reinterpret_cast<const char*>(a.bytes.data()), 0);
    }
}

// The chain (function args...); null when a buffer could not be made.
resbuf* build_call(const char* function, const std::vector<CompanionArg>& args)
{
    resbuf* head = acutBuildList(RTSTR, function, 0);
    resbuf* tail = head;
    for (const CompanionArg& a : args) {
        // tail is null once a piece could not be built. What has been linked so far is then
        // released as one chain, and no call is made.
        if (!tail) break;
        tail->rbnext = arg_rb(a);
        tail = tail->rbnext;
    }
    if (!tail) {
        acutRelRb(head);
        return nullptr;
    }
    return head;
}

// The first value decides: an integer is a status, a real is a count. Buffers must follow
// directly, and reading stops at the first value of another type. A long is taken as a status only
// with acceptsLong. An empty answer leaves out unchanged, so callers test hasStatus or hasCount.
void read_answer(const resbuf* rb, bool acceptsLong, CompanionAnswer* out)
{
    if (rb && rb->restype == RTLB) rb = rb->rbnext;
    if (!rb) return;
    if (rb->restype == RTSHORT || (acceptsLong && rb->restype == RTLONG)) {
        out->hasStatus = true;
        out->status = rb->restype == RTSHORT ? rb->resval.rint : rb->resval.rlong;
    } else if (rb->restype == RTREAL) {
        out->hasCount = true;
        out->count = rb->resval.rreal;
    }
    for (rb = rb->rbnext; rb && rb->restype == kBufferType; rb = rb->rbnext)
        out->buffers.emplace_back(rb->resval.rbinary.buf, rb->resval.rbinary.buf + std::max<short>(rb->resval.rbinary.clen, 0));
}

bool ends_with_extension(const char* path, const char* ext)
{
    size_t n = std::strlen(path), e = std::strlen(ext);
    return n > e && path[n - e - 1] == '.' && strcasecmp(path + n - e, ext) == 0;
}

// The decimal value of the name's digits.
int32_t name_number(const char* name)
{
    int64_t v = 0;
    // Other characters are skipped, so "A12B3" gives 123. The limit is tested before multiplying:
    // the largest v let through is 214748363, and 2147483639 still fits 32 bits. Later digits are
    // dropped, so ten nines give 999999999.
    for (const char* p = name; *p; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p)) && v < INT32_MAX / 10) v = v * 10 + (*p - '0');
    return static_cast<int32_t>(v);
}

bool base_name_is_points(const char* path)
{
    char file[kPathSize];
    get_file_name(path ? path : "", file);
    std::string base = file;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    return strcasecmp(base.c_str(), "POINTS") == 0;
}

}  // namespace

// RecordOf and PointOf lay out a point by the sizes and offsets given here, so these must agree
// with the records of the companion module. A number offset of 0, as in this store, means that no
// number is written.
const CompanionStoreKind kZakStore{
    kCrdFormatZak, "zak", kCrdZakExtension, "moltdb", kCrdZakDllMissing, kCrdNoMemory, kCrdZakAddFailed, 9, 29,
    72, 8, 16, 24, 32, 9, 41, 29, 0,
    "vx:molt_open_zak_db", "vx:molt_close_zak_db", "vx:molt_get_number_points_zak", "vx:molt_find_point_zak",
    "vx:molt_write_point_zak", "vx:molt_remove_point_zak", "vx:molt_remove_points_zak",
    "vx:molt_move_record_pointer_zak", "vx:molt_read_current_pos_zak", 0};
const CompanionStoreKind kLddStore{
    kCrdFormatMdb, "mdb", kCrdLddName, "moltdb", kCrdLddDllMissing, kCrdInternal, kCrdLddAddFailed, 256, 256,
    540, 0, 8, 16, 280, 256, 24, 256, 536,
    "vx:molt_open_ldd_db", "vx:molt_close_ldd_db", "vx:molt_get_number_points_ldd", "vx:molt_find_point_ldd",
    "vx:molt_write_point_ldd", "vx:molt_remove_point_ldd", "vx:molt_remove_points_ldd",
    "vx:molt_move_record_pointer_ldd", "vx:molt_read_current_pos_ldd", 1};
const CompanionStoreKind kC3dStore{
    kCrdFormatDwg, "dwg", kCrdC3dExtension, "c3dutil", kCrdC3dDllMissing, kCrdNoMemory, kCrdC3dAddFailed, 256, 256,
    552, 8, 16, 24, 288, 256, 32, 256, 544,
    "vx:open_c3d_db", "vx:close_c3d_db", "vx:get_number_points_c3d", "vx:find_point_c3d", "vx:write_point_c3d",
    "vx:remove_point_c3d", "vx:remove_points_c3d", "vx:move_record_pointer_c3d", "vx:read_current_pos_c3d", 2};

// A status outside the table gives kCrdInternal, so a new companion status counts as an error
// until it has a row.
int companion_status_error(const CompanionStoreKind& kind, int status, bool* showBox)
{
    if (showBox) *showBox = false;
    for (const StatusRow& row : kStatusTable) {
        if (row.status != status) continue;
        int e = row.errors[kind.statusColumn];
        if (e >= kBox) {
            if (showBox) *showBox = true;
            e -= kBox;
        }
        return e;
    }
    return kCrdInternal;
}

// A name that starts with a digit must be digits only, seven at most; others may mix letters,
// digits and underscores. "12" and "A12" pass, "12A" and "12345678" return the given error. An
// empty name would pass, so callers refuse it first.
int companion_strict_name(const char* name, int error)
{
    if (std::isdigit(static_cast<unsigned char>(name[0]))) {
        size_t n = std::strlen(name);
        for (size_t i = 0; i < n; ++i)
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) return error;
        if (n > 7) return error;
    }
    for (const char* p = name; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') return error;
    return 0;
}

// ---- CrdIoCompanion ----------------------------------------------------------------------------

CrdIoCompanion::CrdIoCompanion(const CompanionStoreKind& k) : kind(k), handle(0) { currentName[0] = 0; }

CrdIoCompanion::~CrdIoCompanion() { CloseStore(); }

int CrdIoCompanion::fail(int code)
{
    lastError = code;
    return 0;
}

// Sends the function name, the store handle and then args. True means only that the companion ran
// and its answer was read; judging the status is left to the caller. On false lastError is already
// set, to failError if the invoke itself failed, so callers can simply return.
bool CrdIoCompanion::Call(const char* function, const std::vector<CompanionArg>& args, CompanionAnswer* answer,
                          int failError)
{
    std::vector<CompanionArg> all;
    all.reserve(args.size() + 1);
    all.push_back(buffer_arg(handle_bytes(handle)));
    all.insert(all.end(), args.begin(), args.end());
    resbuf* call = build_call(function, all);
    if (!call) {
        lastError = kind.buildError;
        return false;
    }
    resbuf* result = nullptr;
    const int rc = acedInvoke(call, &result);
    acutRelRb(call);
    if (rc != RTNORM) {
        acutRelRb(result);
        lastError = failError;
        return false;
    }
    read_answer(result, kind.format == kCrdFormatMdb, answer);
    acutRelRb(result);
    return true;
}

// An answer without a status is looked up as INT32_MIN, which the table does not hold, so it
// becomes kCrdInternal instead of passing as success.
int CrdIoCompanion::MappedStatus(const CompanionAnswer& answer)
{
    bool box = false;
    const int e = companion_status_error(kind, answer.hasStatus ? answer.status : INT32_MIN, &box);
    if (box) message_box(kOpenFailedText);
    return e;
}

// Serves both Open and Create: closes the present store, checks the path, loads the companion
// module and has it open the store. The checks come first, so a wrong extension fails before the
// module is loaded.
int CrdIoCompanion::OpenStore(const char* path, bool create)
{
    lastError = 0;
    CloseStore();
    if (!path || !ends_with_extension(path, kind.extension)) return fail(kind.extensionError);
    if (std::strlen(path) >= sizeof this->path) return fail(kCrdOpenFailed);
    // Opening for reading shows that an existing store is there and readable. A store about to be
    // created is exempt, and so is a drawing.
    if (!create && kind.format != kCrdFormatDwg) {
        FILE* f = open_file(path, "rb");
        if (!f) return fail(kCrdOpenFailed);
        fclose(f);
    }
    if (!arx_load(kind.module)) return fail(kind.loadError);

    // The order is part of the call: path, the store's own numbers, then the highest and lowest
    // name slots. CloseStore has just cleared both names, so the slots carry empty ones.
    std::vector<CompanionArg> args{text_arg(native_path(path))};
    if (kind.format == kCrdFormatZak) {
        args.push_back(number_arg(RTSHORT, create ? 1 : 0));
    } else if (kind.format == kCrdFormatMdb) {
        args.push_back(number_arg(RTSHORT, create ? 1 : 0));
        args.push_back(number_arg(RTLONG, create ? 9 : -1));
        args.push_back(number_arg(RTLONG, create ? 31 : -1));
    }
    args.push_back(name_slot(highestName));
    args.push_back(name_slot(lowestName));
    CompanionAnswer answer;
    if (!Call(kind.open, args, &answer, kind.loadError)) return 0;
    const int e = MappedStatus(answer);
    if (e != 0) return fail(e);
    // The answer must bring the handle, the highest name and the lowest name, in this order and at
    // full size, because the decoding below reads fixed lengths.
    if (answer.buffers.size() != 3 || answer.buffers[0].size() != kHandleSize ||
        answer.buffers[1].size() != kNameSlotSize || answer.buffers[2].size() != kNameSlotSize)
        return fail(kCrdInternal);
    handle = handle_value(answer.buffers[0]);
    char name[kCrdNameSize];
    get_text_field(answer.buffers[1].data(), kNameSlotSize, name);
    SetHighestName(name);
    get_text_field(answer.buffers[2].data(), kNameSlotSize, name);
    SetLowestName(name);
    SetPath(path);
    return 1;
}

// Names and the internal cursor are cleared even if nothing is open, so no old position reaches
// the next store. A handle of 0 means not open; it is set even when the close call fails, so the
// same handle is not closed again.
void CrdIoCompanion::CloseStore()
{
    currentName[0] = 0;
    highestName[0] = 0;
    lowestName[0] = 0;
    ownCursor.Reset();
    if (!handle) return;
    CompanionAnswer answer;
    const bool called = Call(kind.close, {}, &answer, kind.format == kCrdFormatDwg ? kCrdC3dDllMissing : kCrdInternal);
    if (called && kind.format == kCrdFormatDwg) {
        const int e = MappedStatus(answer);
        if (e) lastError = e;
    }
    handle = 0;
}

int CrdIoCompanion::Open(const char* path) { return OpenStore(path, false); }

int CrdIoCompanion::Create(const char* path, int) { return OpenStore(path, true); }

int CrdIoCompanion::DeleteFile()
{
    lastError = 0;
    std::string p(path);
    CloseStore();
    if (!remove_file(p.c_str())) return fail(kCrdDeleteFailed);
    return 1;
}

// The store is closed before its file is renamed. On failure the old file is opened again first
// and the error set afterwards, because opening resets lastError.
int CrdIoCompanion::Rename(const char* newPath)
{
    lastError = 0;
    std::string old(path);
    CloseStore();
    if (!newPath || !rename_file(old.c_str(), newPath)) {
        Open(old.c_str());
        return fail(kCrdRenameFailed);
    }
    return Open(newPath);
}

// Both stores are closed during the copy and reopened whatever its result. The copy error is set
// last, since Open clears lastError. The return value speaks for the copy, not for the reopening.
int CrdIoCompanion::CopyTo(CrdFile* target)
{
    lastError = 0;
    if (!target || target->GetFormat() != format) return fail(kCrdInternal);
    std::string from(path);
    std::string to(target->GetPath());
    target->Close();
    CloseStore();
    const int ok = copy_file(from.c_str(), to.c_str());
    Open(from.c_str());
    target->Open(to.c_str(), 0, -1);
    if (!ok) lastError = kCrdReadWriteFailed;
    return ok;
}

int CrdIoCompanion::SubstituteCrdFile(const char* newPath)
{
    lastError = 0;
    std::string target(path);
    CloseStore();
    // One rename replaces the old store: it is never deleted before its replacement is in place.
    if (!newPath || !rewrite_replace(newPath, target.c_str())) {
        Open(target.c_str());
        return 0;
    }
    return Open(target.c_str());
}

int CrdIoCompanion::GetPointCount()
{
    lastError = 0;
    if (!handle) return 0;
    CompanionAnswer answer;
    if (!Call(kind.count, {}, &answer, kCrdInternal)) return 0;
    // The count arrives as a double, and converting one outside the int range is undefined, so it
    // is checked first. lastError tells a failed call from an empty store, as both return 0.
    if (!answer.hasCount || !std::isfinite(answer.count) || answer.count < 0 || answer.count > INT32_MAX) {
        lastError = kCrdInternal;
        return 0;
    }
    return static_cast<int>(answer.count);
}

// Stores with a number offset also get the name's digits as a number; for Civil 3D this is the
// only form in which the name is sent. The point's code is not sent, and unused bytes stay zero.
std::vector<unsigned char> CrdIoCompanion::RecordOf(const CrdPoint* pt) const
{
    std::vector<unsigned char> rec(kind.recordSize, 0);
    put_le_double(&rec[kind.northing], pt->y);
    put_le_double(&rec[kind.easting], pt->x);
    put_le_double(&rec[kind.elevation], pt->z);
    if (kind.format != kCrdFormatDwg) put_text_field(&rec[kind.name], kind.nameField, pt->name);
    put_text_field(&rec[kind.desc], kind.descField, pt->description);
    if (kind.number) put_le_i32(&rec[kind.number], name_number(pt->name));
    return rec;
}

// rec must have the full record size, which FindPoint and ReadNext check before they call. The
// code is set empty, since the record carries none.
void CrdIoCompanion::PointOf(const std::vector<unsigned char>& rec, CrdPoint* out) const
{
    char name[kCrdNameSize];
    char desc[kCrdDescSize];
    get_text_field(&rec[kind.name], kind.nameField, name);
    get_text_field(&rec[kind.desc], kind.descField, desc);
    out->Set(get_le_double(&rec[kind.easting]), get_le_double(&rec[kind.northing]), get_le_double(&rec[kind.elevation]),
             name, desc, "");
}

// The name must pass the store's own rule even when a neighbour is wanted. A zeroed record is sent
// along, and the one answered must have the same size. A status other than 1 counts as not found,
// and currentName moves only on success.
int CrdIoCompanion::FindPoint(const char* name, CrdPoint* out, int direction, int, CrdCursor* cursor)
{
    lastError = 0;
    if (!handle) return fail(kCrdNotOpen);
    if (!name) return fail(kCrdNameBlank);
    if (int e = CheckPointName(name)) return fail(e);
    CompanionAnswer answer;
    const std::vector<CompanionArg> args{text_arg(name), number_arg(RTSHORT, direction < 0 ? -1 : direction > 0 ? 1 : 0),
                                         buffer_arg(std::vector<unsigned char>(kind.recordSize, 0))};
    if (!Call(kind.find, args, &answer, kCrdInternal)) return 0;
    if (!answer.hasStatus || answer.status != 1) return fail(kCrdNotFound);
    if (answer.buffers.size() != 1 || answer.buffers[0].size() != kind.recordSize) return fail(kCrdInternal);
    CrdPoint p;
    PointOf(answer.buffers[0], &p);
    if (out) out->Copy(&p);
    bounded_copy(currentName, p.name);
    if (cursor) bounded_copy(cursor->key, p.name);
    return 1;
}

// The old point is looked up first, so previous is filled even if the write then fails; an empty
// name in it means none was found. That lookup may leave an error, so lastError is cleared again
// before the real checks.
int CrdIoCompanion::WritePoint(const CrdPoint* pt, int quiet, CrdPoint* previous)
{
    lastError = 0;
    if (!pt) return fail(kCrdNameBlank);
    CrdPoint old;
    if (!FindPoint(pt->name, &old, 0, quiet, nullptr)) old.SetName("");
    if (previous) previous->Copy(&old);
    lastError = 0;
    if (int e = CheckPointName(pt->name)) return fail(e);
    if (!handle) return fail(kCrdNotOpen);
    CompanionAnswer answer;
    if (!Call(kind.write, {buffer_arg(RecordOf(pt))}, &answer, kCrdInternal)) return 0;
    if (!answer.hasStatus || answer.status != 1) return fail(kind.writeError);
    if (!lowestName[0] || natural_compare(pt->name, lowestName) < 0) SetLowestName(pt->name);
    if (!highestName[0] || natural_compare(pt->name, highestName) > 0) SetHighestName(pt->name);
    return 1;
}

// An empty cursor starts at the lowest name, whatever the step. Otherwise the cursor's name is
// looked up again, and the companion is moved by step only if the answer is that same point. If
// the point has gone, the lookup has already given its neighbour. With points 1, 2 and 3, a cursor
// at 2 thus goes to 3 whether or not 2 still exists.
int CrdIoCompanion::ReadNext(CrdCursor* cursor, CrdPoint* out, int step)
{
    lastError = 0;
    if (!cursor) cursor = &ownCursor;
    CrdPoint p;
    int found;
    if (!cursor->key[0]) {
        found = FindPoint(lowestName, &p, 1, 1, nullptr);
    } else {
        found = FindPoint(cursor->key, &p, step < 0 ? -1 : step > 0 ? 1 : 0, 1, nullptr);
        if (found && step != 0 && strcasecmp(p.name, cursor->key) == 0) {
            CompanionAnswer answer;
            if (!Call(kind.step, {number_arg(RTLONG, step)}, &answer, kCrdInternal)) return 0;
            if (!answer.hasStatus || answer.status != 1) return fail(kCrdNotFound);
            // read_answer adds buffers and sets flags without clearing old ones, so the second
            // call needs a fresh answer.
            answer = CompanionAnswer();
            const std::vector<CompanionArg> args{buffer_arg(std::vector<unsigned char>(kind.recordSize, 0))};
            if (!Call(kind.readCurrent, args, &answer, kCrdInternal)) return 0;
            if (!answer.hasStatus || answer.status != 1 || answer.buffers.size() != 1 ||
                answer.buffers[0].size() != kind.recordSize)
                return fail(kCrdNotFound);
            PointOf(answer.buffers[0], &p);
            bounded_copy(currentName, p.name);
        }
    }
    if (!found) return 0;
    bounded_copy(cursor->key, p.name);
    if (out) out->Copy(&p);
    return 1;
}

void CrdIoCompanion::GetCursor(CrdCursor* cursor)
{
    if (cursor) bounded_copy(cursor->key, currentName);
}

// Unlike FindPoint and WritePoint, this maps the status through the table, so 1 and 2 both count
// as success.
int CrdIoCompanion::RemovePoint(const char* name, CrdFile*)
{
    lastError = 0;
    if (!name) return fail(kCrdNameBlank);
    if (int e = CheckPointName(name)) return fail(e);
    if (!handle) return fail(kCrdNotOpen);
    CompanionAnswer answer;
    if (!Call(kind.removeOne, {text_arg(name)}, &answer, kCrdInternal)) return 0;
    const int e = MappedStatus(answer);
    return e ? fail(e) : 1;
}

// Names are collected in an inner block, so the walk over the owner has ended before anything is
// removed. A point that cannot be removed is left out of the count and the rest are still tried;
// -1 means the owner is missing or not open.
int CrdIoCompanion::RemovePoints(const char* range, const char* descFilter, CrdFile* owner)
{
    lastError = 0;
    if (!owner || !owner->IsOpen()) return -1;
    std::vector<std::string> names;
    {
        CrdList walk(owner);
        walk.SetRange(range);
        CrdPoint p;
        while (walk.Next(&p))
            if (!descFilter || !*descFilter || description_matches(p.description, descFilter)) names.push_back(p.name);
    }
    int removed = 0;
    for (const std::string& n : names) removed += RemovePoint(n.c_str(), owner);
    return removed;
}

int CrdIoCompanion::RemoveAllPoints(CrdFile*)
{
    lastError = 0;
    if (!handle) return fail(kCrdNotOpen);
    CompanionAnswer answer;
    if (!Call(kind.removeAll, {}, &answer, kCrdInternal)) return 0;
    const int e = MappedStatus(answer);
    if (e) return fail(e);
    // With no points left there are no bounds, and a ReadNext from an empty cursor then fails at
    // its first lookup.
    highestName[0] = 0;
    lowestName[0] = 0;
    currentName[0] = 0;
    return 1;
}

// ---- the three stores ----------------------------------------------------------------------------

int CrdIOZak::Create(const char* path, int option)
{
    // The extension is tested before the old file is deleted, so a path of another kind is refused
    // by OpenStore with its file untouched.
    if (path && ends_with_extension(path, kind.extension) && file_exists(path)) remove_file(path);
    return CrdIoCompanion::Create(path, option);
}

// Eight characters and a terminator fill the store's nine-byte name field.
int CrdIOZak::CheckPointName(const char* name)
{
    if (!name || !*name) return kCrdNameBlank;
    return std::strlen(name) > static_cast<size_t>(kZakNameChars) ? kCrdNameTooLong : 0;
}

// The strict rule applies only to a database whose file is called POINTS, in any letter case and
// folder. Others accept a name that fits kCrdNameSize with its terminator.
int CrdIOLdd::CheckPointName(const char* name)
{
    if (!name || !*name) return kCrdNameBlank;
    if (std::strlen(name) >= static_cast<size_t>(kCrdNameSize)) return kCrdNameTooLong;
    return base_name_is_points(path) ? companion_strict_name(name, kCrdNameLdd) : 0;
}

int CrdIOC3D::CheckPointName(const char* name)
{
    if (!name || !*name) return kCrdNameBlank;
    if (std::strlen(name) >= static_cast<size_t>(kCrdNameSize)) return kCrdNameTooLong;
    return companion_strict_name(name, kCrdC3dName);
}

// Refuses before anything is closed or removed, so the open store stays usable; the caller gets
// kCrdOpenFailed.
int CrdIOC3D::DeleteFile()
{
    acutPrintf("\nError: DeleteFile() can't be run inside Civil 3D.\n");
    return fail(kCrdOpenFailed);
}

int CrdIOC3D::SubstituteCrdFile(const char*)
{
    acutPrintf("\nError: SubstituteCrdFile() can't be run inside Civil 3D.\n");
    return fail(kCrdOpenFailed);
}
