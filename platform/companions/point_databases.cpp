// Stand-ins of the point-database companions: "moltdb" (".zak" files and points.mdb) and "c3dutil"
// (the points of a drawing). Each store is an SQLite file under the user's file name:
//   meta(key, value)   "kind" = zak, ldd or c3d; points.mdb keeps its two creation numbers
//   points(key, name, northing, easting, elevation, description, number), key unique
//
// Points are found by their order key (order_key), so any SQLite reader can read the store.
//
// Channel: the handle travels as an 8-byte buffer (a 64-bit store number, never an address);
// records and name slots as buffers of their fixed size. What the companion fills comes back in
// its answer list after the status, in argument order: open (status handle highest lowest),
// find and read current (status record). Statuses: 1 done, 0 not found, -4 read or write failed,
// -5 no such handle, -7 name refused, -9 not a point store of this kind, -12 the file cannot be
// opened. The count answers a real. Every call is recorded; it fails when "vx:companion_fail"
// names it.
//
// State:
//   g_stores  open stores by handle (database, kind, current point name); handles count up from 1.
#include "companions.h"

#include "cadhost/adscodes.h"
#include "cadhost/lisp.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

enum class Kind { Zak, Ldd, C3d };

const char* kind_text(Kind k) { return k == Kind::Zak ? "zak" : k == Kind::Ldd ? "ldd" : "c3d"; }

// Field offsets and sizes of the three records.
struct RecordLayout {
    size_t size, northing, easting, elevation, name, nameSize, desc, descSize, number;  // number 0 = none
};
constexpr RecordLayout kZakRecord{72, 8, 16, 24, 32, 9, 41, 29, 0};
constexpr RecordLayout kLddRecord{540, 0, 8, 16, 280, 256, 24, 256, 536};
constexpr RecordLayout kC3dRecord{552, 8, 16, 24, 288, 256, 32, 256, 544};
constexpr size_t kNameSlotSize = 256;
constexpr size_t kHandleSize = 8;

const RecordLayout& layout_of(Kind k) { return k == Kind::Zak ? kZakRecord : k == Kind::Ldd ? kLddRecord : kC3dRecord; }

struct Store {
    sqlite3* db = nullptr;
    Kind kind = Kind::Zak;
    std::string current;  // name of the current point; empty = none
};

std::map<int64_t, Store> g_stores;
int64_t g_nextHandle = 1;

enum Status : short { kDone = 1, kNotFound = 0, kIoFailed = -4, kNoHandle = -5, kBadName = -7, kNotAStore = -9,
                      kCannotOpen = -12 };

// ---- names -----------------------------------------------------------------------------------

// The key that orders names in the store: digit runs by value (zero-padded to 20 places), other
// characters without case, then the name itself upper-cased so that "7" and "007" stay apart.
std::string order_key(const std::string& name)
{
    std::string key, upper;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (std::isdigit(c)) {
            size_t j = i;
            while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
            size_t k = i;
            while (k + 1 < j && name[k] == '0') ++k;
            if (j - k < 20) key.append(20 - (j - k), '0');
            key.append(name, k, j - k);
            i = j;
        } else {
            key += static_cast<char>(std::toupper(c));
            ++i;
        }
    }
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key + '\x01' + upper;
}

bool name_acceptable(Kind kind, const std::string& name)
{
    if (name.empty()) return false;
    return kind != Kind::Zak || name.size() <= 8;
}

// ---- SQLite ----------------------------------------------------------------------------------

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return stmt != nullptr; }
    void text(int i, const std::string& s) { sqlite3_bind_text(stmt, i, s.c_str(), -1, SQLITE_TRANSIENT); }
    void real(int i, double v) { sqlite3_bind_double(stmt, i, v); }
    void integer(int i, int64_t v) { sqlite3_bind_int64(stmt, i, v); }
    int step() { return stmt ? sqlite3_step(stmt) : SQLITE_ERROR; }
    sqlite3_stmt* get() { return stmt; }

private:
    sqlite3_stmt* stmt = nullptr;
};

std::string meta_value(sqlite3* db, const char* key)
{
    Statement s(db, "SELECT value FROM meta WHERE key = ?1");
    s.text(1, key);
    if (s.step() != SQLITE_ROW) return "";
    const unsigned char* v = sqlite3_column_text(s.get(), 0);
    return v ? reinterpret_cast<const char*>(v) : "";
}

bool set_meta(sqlite3* db, const char* key, const std::string& value)
{
    Statement s(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)");
    s.text(1, key);
    s.text(2, value);
    return s.step() == SQLITE_DONE;
}

bool make_tables(sqlite3* db, Kind kind)
{
    return exec(db, "DROP TABLE IF EXISTS points; DROP TABLE IF EXISTS meta;"
                    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);"
                    "CREATE TABLE points(key TEXT PRIMARY KEY, name TEXT, northing REAL, easting REAL,"
                    " elevation REAL, description TEXT, number INTEGER);") &&
           set_meta(db, "kind", kind_text(kind));
}

// The store at path: created empty when create is set, else it must exist and be of this kind.
short open_store(const std::string& path, Kind kind, bool create, sqlite3** out)
{
    *out = nullptr;
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (path.empty() || sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return kCannotOpen;
    }
    sqlite3_busy_timeout(db, 2000);
    const bool ok = create ? make_tables(db, kind) : meta_value(db, "kind") == kind_text(kind);
    if (!ok) {
        sqlite3_close(db);
        return create ? kIoFailed : kNotAStore;
    }
    *out = db;
    return kDone;
}

// The lowest or the highest name of the store, empty when it has none.
std::string end_name(sqlite3* db, bool last)
{
    Statement s(db, last ? "SELECT name FROM points ORDER BY key DESC LIMIT 1"
                         : "SELECT name FROM points ORDER BY key ASC LIMIT 1");
    if (s.step() != SQLITE_ROW) return "";
    return reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
}

// The name found from name in direction (0 exact, 1 it or the next, -1 it or the one before),
// or skip records away from it (skip > 0 forwards, < 0 backwards). Empty when none.
std::string find_name(sqlite3* db, const std::string& name, int direction, int skip = 0)
{
    const char* sql = "SELECT name FROM points WHERE key = ?1";
    if (skip > 0) sql = "SELECT name FROM points WHERE key > ?1 ORDER BY key ASC LIMIT 1 OFFSET ?2";
    else if (skip < 0) sql = "SELECT name FROM points WHERE key < ?1 ORDER BY key DESC LIMIT 1 OFFSET ?2";
    else if (direction > 0) sql = "SELECT name FROM points WHERE key >= ?1 ORDER BY key ASC LIMIT 1";
    else if (direction < 0) sql = "SELECT name FROM points WHERE key <= ?1 ORDER BY key DESC LIMIT 1";
    Statement s(db, sql);
    s.text(1, order_key(name));
    if (skip != 0) s.integer(2, (skip > 0 ? skip : -static_cast<int64_t>(skip)) - 1);
    if (s.step() != SQLITE_ROW) return "";
    return reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
}

// ---- records ---------------------------------------------------------------------------------

void put_double(unsigned char* p, double d)
{
    uint64_t v;
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

double get_double(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

void put_text(unsigned char* p, size_t width, const std::string& s)
{
    std::memset(p, 0, width);
    std::memcpy(p, s.data(), std::min(s.size(), width - 1));
}

std::string get_text(const unsigned char* p, size_t width)
{
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), width - 1));
}

// The record of the point of that name, in the store's layout; empty when there is none.
std::vector<unsigned char> point_record(Store& st, const std::string& name)
{
    Statement s(st.db, "SELECT name, northing, easting, elevation, description FROM points WHERE key = ?1");
    s.text(1, order_key(name));
    if (s.step() != SQLITE_ROW) return {};
    const RecordLayout& l = layout_of(st.kind);
    std::vector<unsigned char> rec(l.size, 0);
    auto column_text = [&](int i) {
        const unsigned char* t = sqlite3_column_text(s.get(), i);
        return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    put_text(&rec[l.name], l.nameSize, column_text(0));
    put_double(&rec[l.northing], sqlite3_column_double(s.get(), 1));
    put_double(&rec[l.easting], sqlite3_column_double(s.get(), 2));
    put_double(&rec[l.elevation], sqlite3_column_double(s.get(), 3));
    put_text(&rec[l.desc], l.descSize, column_text(4));
    return rec;
}

// A drawing's points carry no name of their own: they are named by their number.
std::string record_name(Kind kind, const unsigned char* rec)
{
    const RecordLayout& l = layout_of(kind);
    if (kind == Kind::C3d) {
        int32_t number = 0;
        for (int i = 3; i >= 0; --i) number = static_cast<int32_t>((static_cast<uint32_t>(number) << 8) | rec[l.number + i]);
        return number > 0 ? std::to_string(number) : "";
    }
    return get_text(rec + l.name, l.nameSize);
}

short write_record(Store& st, const unsigned char* rec)
{
    const RecordLayout& l = layout_of(st.kind);
    const std::string name = record_name(st.kind, rec);
    if (!name_acceptable(st.kind, name)) return kBadName;
    int32_t number = 0;
    if (l.number)
        for (int i = 3; i >= 0; --i) number = static_cast<int32_t>((static_cast<uint32_t>(number) << 8) | rec[l.number + i]);
    Statement s(st.db, "INSERT OR REPLACE INTO points(name, northing, easting, elevation, description, number, key)"
                       " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    s.text(7, order_key(name));
    s.text(1, name);
    s.real(2, get_double(rec + l.northing));
    s.real(3, get_double(rec + l.easting));
    s.real(4, get_double(rec + l.elevation));
    s.text(5, get_text(rec + l.desc, l.descSize));
    s.integer(6, number);
    if (s.step() != SQLITE_DONE) return kIoFailed;
    st.current = name;
    return kDone;
}

// ---- arguments and answers -------------------------------------------------------------------

constexpr int kBufferType = 1004;

struct Call {
    const char* function;
    resbuf* args = nullptr;
    std::vector<const resbuf*> list;

    explicit Call(const char* f) : function(f)
    {
        args = acedGetArgs();
        record_companion_call(f, args);
        for (const resbuf* rb = args; rb; rb = rb->rbnext) list.push_back(rb);
    }
    ~Call() { acutRelRb(args); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    const resbuf* at(size_t i) const { return i < list.size() ? list[i] : nullptr; }
    bool buffer(size_t i, size_t size, std::vector<unsigned char>* out) const
    {
        const resbuf* rb = at(i);
        if (!rb || rb->restype != kBufferType || rb->resval.rbinary.clen != static_cast<short>(size) ||
            !rb->resval.rbinary.buf)
            return false;
        out->assign(rb->resval.rbinary.buf, rb->resval.rbinary.buf + size);
        return true;
    }
    std::string text(size_t i) const
    {
        const resbuf* rb = at(i);
        return rb && rb->restype == RTSTR && rb->resval.rstring ? rb->resval.rstring : "";
    }
    int number(size_t i) const
    {
        const resbuf* rb = at(i);
        if (!rb) return 0;
        if (rb->restype == RTSHORT) return rb->resval.rint;
        if (rb->restype == RTLONG) return rb->resval.rlong;
        return 0;
    }
    // The store of the handle argument; null when the handle is unknown.
    Store* store() const
    {
        std::vector<unsigned char> h;
        if (!buffer(0, kHandleSize, &h)) return nullptr;
        int64_t value = 0;
        for (int i = 7; i >= 0; --i) value = static_cast<int64_t>((static_cast<uint64_t>(value) << 8) | h[i]);
        auto it = g_stores.find(value);
        return it == g_stores.end() ? nullptr : &it->second;
    }
};

resbuf* buffer_rb(const std::vector<unsigned char>& bytes)
{
    return acutBuildList(kBufferType, static_cast<int>(bytes.size()), reinterpret_cast<const char*>(bytes.data()), 0);
}

// (status buffers...) as the answer.
int answer(short status, const std::vector<std::vector<unsigned char>>& buffers = {})
{
    resbuf* head = acutBuildList(RTSHORT, static_cast<int>(status), 0);
    resbuf* tail = head;
    for (const auto& b : buffers) {
        tail->rbnext = buffer_rb(b);
        tail = tail->rbnext;
    }
    acedRetList(head);
    acutRelRb(head);
    return RSRSLT;
}

bool told_to_fail(const Call& c)
{
    if (!companion_should_fail(c.function)) return false;
    acdbFail("companion stand-in told to fail");
    return true;
}

std::vector<unsigned char> handle_bytes(int64_t h)
{
    std::vector<unsigned char> b(kHandleSize);
    for (size_t i = 0; i < kHandleSize; ++i) b[i] = static_cast<unsigned char>(static_cast<uint64_t>(h) >> (8 * i));
    return b;
}

std::vector<unsigned char> name_slot(const std::string& name)
{
    std::vector<unsigned char> b(kNameSlotSize, 0);
    put_text(b.data(), kNameSlotSize, name);
    return b;
}

// ---- the operations --------------------------------------------------------------------------

// Arguments: handle, path, then for zak create, highest, lowest; ldd create, two numbers, highest,
// lowest; c3d highest, lowest.
int open_db(const char* function, Kind kind)
{
    Call c(function);
    if (told_to_fail(c)) return RSERR;
    const bool create = kind != Kind::C3d && c.number(2) == 1;
    sqlite3* db = nullptr;
    short status = open_store(c.text(1), kind, create, &db);
    if (status == kDone && kind == Kind::Ldd && create)
        if (!set_meta(db, "creation", std::to_string(c.number(3)) + " " + std::to_string(c.number(4)))) status = kIoFailed;
    if (status != kDone) {
        sqlite3_close(db);
        return answer(status);
    }
    const int64_t handle = g_nextHandle++;
    g_stores[handle] = Store{db, kind, ""};
    return answer(kDone, {handle_bytes(handle), name_slot(end_name(db, true)), name_slot(end_name(db, false))});
}

int close_db(const char* function)
{
    Call c(function);
    if (told_to_fail(c)) return RSERR;
    Store* st = c.store();
    if (!st) return answer(kNoHandle);
    sqlite3_close(st->db);
    for (auto it = g_stores.begin(); it != g_stores.end(); ++it)
        if (&it->second == st) {
            g_stores.erase(it);
            break;
        }
    return answer(kDone);
}

int count_points(const char* function)
{
    Call c(function);
    if (told_to_fail(c)) return RSERR;
    Store* st = c.store();
    double n = 0;
    if (st) {
        Statement s(st->db, "SELECT COUNT(*) FROM points");
        if (s.step() == SQLITE_ROW) n = static_cast<double>(sqlite3_column_int64(s.get(), 0));
    }
    acedRetReal(n);
    return RSRSLT;
}

// handle, name, direction, record
int find_point(const char* function)
{
    Call c(function);
    if (told_to_fail(c)) return RSERR;
    Store* st = c.store();
    if (!st) return answer(kNoHandle);
    const std::string found = find_name(st->db, c.text(1), c.number(2));
    if (found.empty()) return answer(kNotFound);
    st->current = found;
    return answer(kDone, {point_record(*st, found)});
}

// handle, record
int write_point(const char* function)
{
    Call c(function);
    if (told_to_fail(c)) return RSERR;
    Store* st = c.store();
    if (!st) return answer(kNoHandle);
    std::vector<unsigned char> rec;
    if (!c.buffer(1, layout_of(st->kind).size, &rec)) return answer(kIoFailed);
    return answer(write_record(*st, rec.data()));
}

// handle, name
int remove_point(const char* function)
{
    Call c(function);
    if (told_to_fail(c)) return RSERR;
    Store* st = c.store();
    if (!st) return answer(kNoHandle);
    Statement s(st->db, "DELETE FROM points WHERE key = ?1");
    s.text(1, order_key(c.text(1)));
    if (s.step() != SQLITE_DONE) return answer(kIoFailed);
    return answer(sqlite3_changes(st->db) > 0 ? kDone : kNotFound);
}

int remove_points(const char* function)
{
    Call c(function);
    if (told_to_fail(c)) return RSERR;
    Store* st = c.store();
    if (!st) return answer(kNoHandle);
    st->current.clear();
    return answer(exec(st->db, "DELETE FROM points") ? kDone : kIoFailed);
}

// handle, step
int move_record_pointer(const char* function)
{
    Call c(function);
    if (told_to_fail(c)) return RSERR;
    Store* st = c.store();
    if (!st) return answer(kNoHandle);
    const int step = c.number(1);
    if (st->current.empty()) return answer(kNotFound);
    if (step == 0) return answer(kDone);
    const std::string there = find_name(st->db, st->current, 0, step);
    if (there.empty()) return answer(kNotFound);
    st->current = there;
    return answer(kDone);
}

// handle, record
int read_current_pos(const char* function)
{
    Call c(function);
    if (told_to_fail(c)) return RSERR;
    Store* st = c.store();
    if (!st) return answer(kNoHandle);
    std::vector<unsigned char> rec = st->current.empty() ? std::vector<unsigned char>() : point_record(*st, st->current);
    if (rec.empty()) return answer(kNotFound);
    return answer(kDone, {rec});
}

}  // namespace

int molt_open_zak_db() { return open_db("vx:molt_open_zak_db", Kind::Zak); }
int molt_open_ldd_db() { return open_db("vx:molt_open_ldd_db", Kind::Ldd); }
int open_c3d_db() { return open_db("vx:open_c3d_db", Kind::C3d); }
int molt_close_zak_db() { return close_db("vx:molt_close_zak_db"); }
int molt_close_ldd_db() { return close_db("vx:molt_close_ldd_db"); }
int close_c3d_db() { return close_db("vx:close_c3d_db"); }
int molt_get_number_points_zak() { return count_points("vx:molt_get_number_points_zak"); }
int molt_get_number_points_ldd() { return count_points("vx:molt_get_number_points_ldd"); }
int get_number_points_c3d() { return count_points("vx:get_number_points_c3d"); }
int molt_find_point_zak() { return find_point("vx:molt_find_point_zak"); }
int molt_find_point_ldd() { return find_point("vx:molt_find_point_ldd"); }
int find_point_c3d() { return find_point("vx:find_point_c3d"); }
int molt_write_point_zak() { return write_point("vx:molt_write_point_zak"); }
int molt_write_point_ldd() { return write_point("vx:molt_write_point_ldd"); }
int write_point_c3d() { return write_point("vx:write_point_c3d"); }
int molt_remove_point_zak() { return remove_point("vx:molt_remove_point_zak"); }
int molt_remove_point_ldd() { return remove_point("vx:molt_remove_point_ldd"); }
int remove_point_c3d() { return remove_point("vx:remove_point_c3d"); }
int molt_remove_points_zak() { return remove_points("vx:molt_remove_points_zak"); }
int molt_remove_points_ldd() { return remove_points("vx:molt_remove_points_ldd"); }
int remove_points_c3d() { return remove_points("vx:remove_points_c3d"); }
int molt_move_record_pointer_zak() { return move_record_pointer("vx:molt_move_record_pointer_zak"); }
int molt_move_record_pointer_ldd() { return move_record_pointer("vx:molt_move_record_pointer_ldd"); }
int move_record_pointer_c3d() { return move_record_pointer("vx:move_record_pointer_c3d"); }
int molt_read_current_pos_zak() { return read_current_pos("vx:molt_read_current_pos_zak"); }
int molt_read_current_pos_ldd() { return read_current_pos("vx:molt_read_current_pos_ldd"); }
int read_current_pos_c3d() { return read_current_pos("vx:read_current_pos_c3d"); }
