/*
 * Reads and writes C&G points through pairs of ISAM files, in which the index leads from a padded
 * name to a record of the data file. Open reserves a slot pair, opens both files and decodes the
 * header record, which fixes the layout that later byte offsets depend on. Create only notes a
 * request; the files are built at the next IsOpen. Searches run from KeyForm through the index to
 * ReadPointAt, and point changes end in WriteHeaderRecord so that the stored count and highest
 * name keep up. Slot pairs and the handler's lifetime are shared by all objects.
 */
#include "coordfiles/crd_cg_format.h"

#include "coordfiles/binary_fields.h"
#include "coordfiles/crd_file.h"
#include "coordfiles/crd_range.h"
#include "coordfiles/isam.h"
#include "util/cstring_helpers.h"
#include "util/files.h"

#include "cadhost/console.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr int kIsamBuffers = 6, kIsamSlots = 14, kIsamSectors = 8;
// Each pair uses slots 2 * pair for data and 2 * pair + 1 for the index, so seven pairs take slots
// 0 to 13 and fill kIsamSlots exactly.
constexpr int kPairs = 7;  // C&G files open at once
constexpr int kIsamMode = 2;
constexpr int kDataExtension = 1024, kIndexExtension = 2048;
constexpr int kMaxDescription = 100;

int object_count = 0;
bool pair_taken[kPairs] = {};

// Reserves the lowest free pair, or returns -1 when all seven are in use. The flag has to be
// cleared again: CloseFiles does it for an open file, while CreatePending and the failure path of
// Open do it themselves.
int take_pair()
{
    for (int i = 0; i < kPairs; ++i)
        if (!pair_taken[i]) {
            pair_taken[i] = true;
            return i;
        }
    return -1;
}

std::string trimmed(const char* text)
{
    std::string s(text ? text : "");
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Field form: trimmed, cut to width, left-justified in blanks.
void put_field(unsigned char* at, int width, const char* text)
{
    std::string t = trimmed(text);
    std::memset(at, ' ', static_cast<size_t>(width));
    std::memcpy(at, t.data(), std::min<size_t>(t.size(), static_cast<size_t>(width)));
}

std::string get_field(const unsigned char* at, int width)
{
    std::string s(reinterpret_cast<const char*>(at), static_cast<size_t>(width));
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

bool invalid_alpha_character(unsigned char c)
{
    return c <= ' ' || c == 127 || c == '/' || c == '*' || c == '-' || c == '+';
}

// Folder (with its separator), base and extension of a path.
void split_path(const std::string& path, std::string* folder, std::string* base, std::string* ext)
{
    size_t sep = path.find_last_of("\\/");
    *folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    // The dot is looked for in the file name alone, so one in a folder name is not taken for the
    // extension: "jobs/site.v2.crd" gives "jobs/", "site.v2" and ".crd".
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    size_t dot = name.rfind('.');
    *base = dot == std::string::npos ? name : name.substr(0, dot);
    *ext = dot == std::string::npos ? std::string() : name.substr(dot);
}

bool has_ext(const std::string& path, const char* ext)
{
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ext) == 0;
}

}  // namespace

// R is s + K + 24 for the three doubles, plus 2 in version 1 for the second half of the code: 2 +
// 5 + 24 + 2 = 33, against 4 + 10 + 24 = 38 in version 3. A number outside 0 to 2 gets the version
// 3 layout.
CgLayout cg_layout(int version)
{
    switch (version) {
    case 0: return {0, 2, 5, 2, 2, 31};
    case 1: return {1, 2, 5, 4, 2, 33};
    case 2: return {2, 3, 10, 3, 4, 37};
    default: return {3, 4, 10, 4, 4, 38};
    }
}

CrdIoCg::CrdIoCg(int fmt)
{
    format = fmt;
    if (object_count++ == 0 && !isam::initialised()) isam::initialise(kIsamBuffers, kIsamSlots, kIsamSectors);
}

CrdIoCg::~CrdIoCg()
{
    CloseFiles();
    if (--object_count == 0) isam::shut_down();
}

int CrdIoCg::fail(int code)
{
    lastError = code;
    return 0;
}

// Right-justifying makes byte order follow numeric order: with K = 5, "9" gets four leading blanks
// and "12" three, so 9 sorts before 12. A name longer than K loses its end here; WritePoint checks
// the length before it relies on the key.
std::string CrdIoCg::KeyForm(const char* name) const
{
    const int K = Layout().K;
    std::string t = upper(trimmed(name));
    if (static_cast<int>(t.size()) > K) t.resize(static_cast<size_t>(K));
    return std::string(static_cast<size_t>(K) - t.size(), ' ') + t;
}

void CrdIoCg::CloseFiles()
{
    // Does nothing unless cg.open is set, so a call that fails before setting it must close its
    // own slots. Resetting cg also empties the stored paths, which is why callers copy DataPath
    // and IndexPath beforehand.
    if (!cg.open) return;
    isam::close_file(cg.dataSlot);
    isam::close_file(cg.indexSlot);
    pair_taken[cg.dataSlot / 2] = false;
    cg = CgFile();
}

int CrdIoCg::IsOpen()
{
    // A postponed Create is carried out here, so this query can delete and build files, and it
    // then answers with the result of that creation.
    if (pending) return CreatePending();
    return cg.open ? 1 : 0;
}

// Checks the extension and stores the request without touching the disk; a file already open stays
// open until CreatePending closes it. Until then CopyFormatOptions can still set the kind of the
// new file.
int CrdIoCg::Create(const char* p, int option)
{
    lastError = 0;
    std::string given(p ? p : "");
    if (!has_ext(given, ".crd") && !has_ext(given, ".cgc")) return fail(kCrdReadWriteFailed);
    pendingPath = given;
    pending = true;
    createOption = option;
    return 1;
}

// Builds the empty pair of files and opens it.
int CrdIoCg::CreatePending()
{
    // Cleared before any step can fail, so the next IsOpen does not try a failed creation again.
    pending = false;
    CloseFiles();
    const int version = numeric() ? 1 : 3;
    const CgLayout L = cg_layout(version);
    int D = newDescLength;
    if (D == -1) D = createOption >= 1 && createOption <= kMaxDescription ? createOption : kMaxDescription;
    std::string folder, base, ext;
    split_path(pendingPath, &folder, &base, &ext);
    const std::string data = pendingPath;
    const std::string index = folder + base + (numeric() ? ".idx" : ".cgi");
    remove_file(data.c_str());
    remove_file(index.c_str());
    int pair = take_pair();
    if (pair < 0) return fail(kCrdTooManyOpen);
    const int ds = 2 * pair, xs = 2 * pair + 1;
    bool ok = isam::create_data_file(ds, data.c_str(), L.R + D, kDataExtension, kIsamMode) == 0;
    if (ok && isam::create_index_file(xs, index.c_str(), L.K, 0, 0, 0, kIndexExtension, kIsamMode) != 0) {
        isam::close_file(ds);
        remove_file(data.c_str());
        ok = false;
    }
    if (ok) {
        cg = CgFile();
        cg.layout = L;
        cg.D = D;
        cg.kind = newKind;
        cg.dataSlot = ds;
        cg.indexSlot = xs;
        cg.open = true;
        // The header has a data record of its own, reached by a key of K zero bytes. Names are
        // padded with blanks, so this key sorts below every point and walks can start from it.
        cg.headerPos = isam::new_record(ds);
        ok = cg.headerPos && WriteHeaderRecord() &&
             isam::add_key(xs, std::string(static_cast<size_t>(L.K), '\0').data(), cg.headerPos, 1) == 0;
        cg.open = false;
        isam::close_file(ds);
        isam::close_file(xs);
    }
    // The pair is given back because Open reserves one for itself. Reopening also puts the new
    // header through the checks of ReadHeader.
    pair_taken[pair] = false;
    cg = CgFile();
    if (!ok) return fail(kCrdReadWriteFailed);
    return Open(pendingPath.c_str());
}

namespace {

// An ISAM open that refused the file's header: the file is not one the handler can read.
bool refused_header(int error)
{
    return error == 13 || error == 23 || error == 40 || error == 43 || error == 45 || error == 52 || error == 53;
}

void report_damaged(const std::string& file, int error)
{
    acutPrintf("\nError: %s is damaged (ISAM error %d).", file.c_str(), error);
}

}  // namespace

// Opens both files or neither: if the index fails, the data slot is closed again, so Open can
// retry in the same slots. Returns 0 or the ISAM error of the file that failed.
int CrdIoCg::OpenFiles(const std::string& p, bool readOnly)
{
    int mode = kIsamMode | (readOnly ? isam::kReadOnly : 0);
    int d = isam::open_file(cg.dataSlot, cg.DataPath().c_str(), mode);
    if (refused_header(d)) report_damaged(cg.DataPath(), d);
    if (d) return d;
    int x = isam::open_file(cg.indexSlot, cg.IndexPath().c_str(), mode);
    if (refused_header(x)) report_damaged(cg.IndexPath(), x);
    if (x) isam::close_file(cg.dataSlot);
    (void)p;
    return x;
}

int CrdIoCg::Open(const char* p)
{
    lastError = 0;
    std::string given(p ? p : "");
    if (cg.open && given == path) return 1;
    CloseFiles();
    int pair = take_pair();
    if (pair < 0) return fail(kCrdTooManyOpen);
    cg = CgFile();
    std::string base;
    split_path(given, &cg.folder, &base, &cg.dataExt);
    cg.baseAsGiven = base;
    cg.baseName = upper(base);
    cg.indexExt = has_ext(given, ".cgc") ? ".cgi" : ".idx";
    cg.dataSlot = 2 * pair;
    cg.indexSlot = 2 * pair + 1;
    int opened = OpenFiles(given, false);
    // Codes 14 and 15 lead to a second attempt in read-only mode. WritePoint and RemovePoint test
    // cg.readOnly and refuse to change such a file.
    if (opened == 14 || opened == 15) {
        acutPrintf("\nWarning: %s was not closed properly; it is opened read-only.", given.c_str());
        opened = OpenFiles(given, true);
        cg.readOnly = true;
    }
    if (opened || !ReadHeader()) {
        if (!opened && isam::isam_error() >= 200) report_damaged(cg.IndexPath(), isam::isam_error());
        // cg.open is still false here, so CloseFiles would do nothing; slots and pair are released
        // by hand.
        if (!opened) {
            isam::close_file(cg.dataSlot);
            isam::close_file(cg.indexSlot);
        }
        pair_taken[pair] = false;
        cg = CgFile();
        return fail(kCrdReadWriteFailed);
    }
    cg.open = true;
    SetPath(given.c_str());
    indexPath = cg.IndexPath();
    RefreshBounds();
    currentKey.clear();
    return 1;
}

bool CrdIoCg::ReadHeader()
{
    const int K = isam::key_length(cg.indexSlot);
    if (K != 5 && K != 10) return false;
    std::string zero(static_cast<size_t>(K), '\0');
    uint32_t pos = isam::equal_key(cg.indexSlot, zero.data(), nullptr);
    if (!pos) return false;
    const int length = isam::record_length(cg.dataSlot);
    std::vector<unsigned char> r(static_cast<size_t>(length), ' ');
    if (length < 40 || isam::read_record(cg.dataSlot, pos, r.data()) != 0) return false;
    int version;
    // Four X letters are tested before three, because a version 3 header also begins with three;
    // in version 2 the fourth byte is the first zero of the key. Numeric files are told apart by
    // the code length at offset 13, which is 4 in version 1.
    if (K == 10)
        version = std::memcmp(r.data(), "XXXX", 4) == 0 ? 3 : std::memcmp(r.data(), "XXX", 3) == 0 ? 2 : -1;
    else
        version = get_le16(&r[13]) == 4 ? 1 : 0;
    if (version < 0) return false;
    CgLayout L = cg_layout(version);
    const int e = L.s + L.K;
    cg.layout = L;
    cg.D = static_cast<int>(get_le16(&r[e]));
    // The real record length must agree with the layout and description length just read: version
    // 1 with D = 31 needs 33 + 31 = 64. Otherwise the offsets used for points would be wrong.
    if (cg.D < 1 || L.R + cg.D != length) return false;
    cg.count = L.N == 2 ? get_le16(&r[e + 2]) : get_le32(&r[e + 2]);
    if (L.K == 5) {
        char number[16];
        std::snprintf(number, sizeof number, "%u", get_le16(&r[e + 4]));
        cg.highest = KeyForm(number);
        cg.kind = newKind == 1 ? 1 : 0;
    } else {
        cg.highest = std::string(reinterpret_cast<const char*>(&r[e + 2 + L.N]), 10);
        cg.kind = r[e + 2 + L.N + L.K];
        cg.versionText = get_field(&r[e + 3 + L.N + L.K], length - (e + 3 + L.N + L.K));
    }
    if (L.K == 5) cg.versionText.clear();
    cg.headerPos = pos;
    return true;
}

// Rebuilds the whole record from cg, so the count and highest name must be up to date before the
// call. In version 3, where s + K = 14, D lies at 14, the count at 16, the highest name at 20, the
// kind at 30 and the version text at 31.
bool CrdIoCg::WriteHeaderRecord()
{
    const CgLayout& L = cg.layout;
    const int e = L.s + L.K;
    std::vector<unsigned char> r(static_cast<size_t>(L.R + cg.D), ' ');
    std::memset(r.data(), 'X', static_cast<size_t>(L.s));
    std::memset(&r[L.s], 0, static_cast<size_t>(L.K));
    put_le16(&r[e], static_cast<uint32_t>(cg.D));
    if (L.K == 5) {
        put_le16(&r[e + 2], cg.count);
        // An empty highest name is stored as 0 here and as ten blanks in the other family. Both
        // sort below a valid name when read back, so the next point added becomes the highest.
        put_le16(&r[e + 4], static_cast<uint32_t>(std::atoi(trimmed(cg.highest.c_str()).c_str())));
        put_le16(&r[13], static_cast<uint32_t>(L.C));
    } else {
        put_le32(&r[e + 2], cg.count);
        std::string hi = cg.highest.empty() ? std::string(10, ' ') : cg.highest;
        std::memcpy(&r[e + 2 + L.N], hi.data(), 10);
        r[e + 2 + L.N + L.K] = static_cast<unsigned char>(cg.kind);
        char text[16];
        int n = std::snprintf(text, sizeof text, "VER %d", L.version);
        std::memcpy(&r[e + 3 + L.N + L.K], text, static_cast<size_t>(n));
    }
    return isam::write_record(cg.dataSlot, cg.headerPos, r.data()) == 0;
}

// Decodes a record with the offsets WritePoint uses, counted from the end of the name at s + K.
// Northing is stored first, but Set takes easting first, so the first two doubles are read
// crosswise.
bool CrdIoCg::ReadPointAt(uint32_t position, CrdPoint* out)
{
    const CgLayout& L = cg.layout;
    const int e = L.s + L.K;
    std::vector<unsigned char> r(static_cast<size_t>(L.R + cg.D));
    if (isam::read_record(cg.dataSlot, position, r.data()) != 0) return false;
    std::string code = get_field(r.data(), L.s);
    // Version 1 keeps the code in two places: "TREE" is stored as "TR" at the start and "EE" after
    // the description.
    if (L.version == 1) code += get_field(&r[e + 24 + cg.D], 2);
    code = trimmed(code.c_str());
    std::string name = trimmed(std::string(reinterpret_cast<const char*>(&r[L.s]), static_cast<size_t>(L.K)).c_str());
    std::string desc = get_field(&r[e + 24], cg.D);
    out->Set(get_le_double(&r[e + 8]), get_le_double(&r[e]), get_le_double(&r[e + 16]), name.c_str(), desc.c_str(),
             code.c_str());
    cg.lastPos = position;
    return true;
}

// Walks the keys: the lowest point after the header, the highest by walking to the last key.
void CrdIoCg::RefreshBounds()
{
    const int K = cg.layout.K;
    std::string zero(static_cast<size_t>(K), '\0'), key(static_cast<size_t>(K), '\0');
    // Starting from the header's own key passes over the header. If nothing lies above it the file
    // has no points, and both bounds become empty.
    if (!isam::greater_key(cg.indexSlot, zero.data(), key.data())) {
        SetLowestName("");
        SetHighestName("");
        return;
    }
    SetLowestName(trimmed(key.c_str()).c_str());
    std::string last = key;
    // Each key walked to is greater than the last; one that is not (a damaged index) ends the walk.
    while (isam::greater_key(cg.indexSlot, last.data(), key.data()) && key > last) last = key;
    SetHighestName(trimmed(last.c_str()).c_str());
}

int CrdIoCg::GetPointCount() { return cg.open ? static_cast<int>(cg.count) : 0; }

int CrdIoCg::AlphanumericRule(const char* name) const
{
    std::string t = trimmed(name);
    if (t.size() > 10) return kCrdNameTooLong;
    for (unsigned char c : t)
        if (invalid_alpha_character(c)) return kCrdNameBadChar;
    return 0;
}

bool CrdIoCg::NamePassesVersionRule(const char* name) const
{
    std::string t = trimmed(name);
    if (t.empty()) return false;
    if (!numeric()) return AlphanumericRule(name) == 0;
    if (t.size() > 5) return false;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    long v = std::strtol(t.c_str(), nullptr, 10);
    return v >= 1 && v <= 65535;
}

// Applies the rules of NamePassesVersionRule but says which one failed. Length and digits are
// settled before the conversion, so strtol gets at most five digits and cannot overflow; "0" is
// too low and "65536" too high.
int CrdIoCg::CheckPointName(const char* name)
{
    if (!name || std::strlen(name) > 255) return kCrdNameTooLong;
    std::string t = trimmed(name);
    if (t.empty()) return kCrdNameBlank;
    if (!numeric()) return AlphanumericRule(name);
    if (t.size() > 5) return kCrdNameTooLong;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return kCrdNameBadChar;
    long v = std::strtol(t.c_str(), nullptr, 10);
    if (v < 1) return kCrdNameTooLow;
    if (v > 65535) return kCrdNameTooHigh;
    return 0;
}

// Numeric names are compared by value. Others are compared in key form, where leading blanks put a
// shorter name before a longer one: "Z" comes before "A1".
int CrdIoCg::ComparePointNames(const char* a, const char* b)
{
    if (numeric()) {
        long x = std::strtol(trimmed(a).c_str(), nullptr, 10), y = std::strtol(trimmed(b).c_str(), nullptr, 10);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    int c = KeyForm(a).compare(KeyForm(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// An exact key, or the next or previous point; the header key never counts as a point.
int CrdIoCg::Lookup(const std::string& key, int direction, std::string* foundKey, uint32_t* position)
{
    const int K = cg.layout.K;
    std::string out(static_cast<size_t>(K), '\0');
    uint32_t pos = 0;
    if (direction == 0 || direction == 2) pos = isam::equal_key(cg.indexSlot, key.data(), out.data());
    if (!pos && direction == 1) pos = isam::greater_key(cg.indexSlot, key.data(), out.data());
    if (!pos && direction == -1) pos = isam::less_key(cg.indexSlot, key.data(), out.data());
    if (isam::isam_error() >= 200) return fail(kCrdReadWriteFailed);
    // Stepping down from the lowest point reaches the header's key of zero bytes. It has a
    // position but is not a point, so it counts as not found.
    if (!pos || out == std::string(static_cast<size_t>(K), '\0')) return fail(kCrdNotFound);
    *foundKey = out;
    *position = pos;
    return 1;
}

// Tries the exact name first and uses the direction only on a miss. With points 1 and 5, asking
// for 3 finds nothing with direction 0, finds 5 with direction 1 and 1 with direction -1. A name
// the file could not hold is refused with direction 0, but can still be a starting place for a
// neighbour.
int CrdIoCg::FindPoint(const char* name, CrdPoint* out, int direction, int, CrdCursor* cursor)
{
    lastError = 0;
    if (!cg.open) return fail(kCrdNotOpen);
    if (!name || std::strlen(name) >= 256) return fail(kCrdNameTooLong);
    if (!*name) return fail(kCrdNameBlank);
    // Set before the search, so even after a miss a ReadNext without a cursor goes on from the
    // name asked for.
    currentKey = trimmed(name);
    std::string foundKey;
    uint32_t position = 0;
    bool found = false;
    if (NamePassesVersionRule(name)) {
        found = Lookup(KeyForm(name), 0, &foundKey, &position) == 1;
        if (!found && lastError == kCrdReadWriteFailed) return 0;
    } else if (direction == 0) {
        return fail(kCrdNameOther);
    }
    if (!found && direction != 0) {
        lastError = 0;
        found = Lookup(KeyForm(name), direction, &foundKey, &position) == 1;
    }
    if (!found) return fail(lastError ? lastError : kCrdNotFound);
    CrdPoint p;
    if (!ReadPointAt(position, &p)) return fail(kCrdReadWriteFailed);
    if (out) *out = p;
    currentKey = p.name;
    if (cursor) bounded_copy(cursor->key, p.name);
    lastError = 0;
    return 1;
}

// Moves one key away from the cursor's name, or from currentKey when there is no cursor, in which
// case the step becomes 1. An empty name stands for the header's key, so a step up from it gives
// the lowest point. Step 0 rereads the named point.
int CrdIoCg::ReadNext(CrdCursor* cursor, CrdPoint* out, int step)
{
    lastError = 0;
    if (!cg.open) return fail(kCrdNotOpen);
    const int K = cg.layout.K;
    std::string zero(static_cast<size_t>(K), '\0');
    std::string from = cursor ? std::string(cursor->key) : currentKey;
    std::string key = from.empty() ? zero : KeyForm(from.c_str());
    if (cursor && step != 1 && step != -1 && step != 0) return fail(kCrdInternal);
    if (!cursor) step = 1;
    std::string foundKey;
    uint32_t position = 0;
    int direction = step == 0 ? 0 : step;
    int found;
    if (step == 0 && key == zero) found = fail(kCrdNotFound);
    else if (step == 0) found = Lookup(key, 0, &foundKey, &position);
    else {
        foundKey.assign(static_cast<size_t>(K), '\0');
        position = direction == 1 ? isam::greater_key(cg.indexSlot, key.data(), foundKey.data())
                                  : isam::less_key(cg.indexSlot, key.data(), foundKey.data());
        found = position && foundKey != zero ? 1
                                             : fail(isam::isam_error() >= 200 ? kCrdReadWriteFailed : kCrdNotFound);
    }
    CrdPoint p;
    // The walk goes on from the record's name: a record that is not the one its key names (a
    // damaged file) ends it, or it could run in circles.
    if (!found || !ReadPointAt(position, &p) || (step != 0 && KeyForm(p.name) != foundKey)) {
        if (found) fail(kCrdReadWriteFailed);
        // The next call without a cursor therefore starts again at the first point, while a
        // caller's cursor keeps its last name.
        currentKey.clear();
        return 0;
    }
    if (out) *out = p;
    currentKey = p.name;
    if (cursor) bounded_copy(cursor->key, p.name);
    return 1;
}

void CrdIoCg::GetCursor(CrdCursor* cursor) { bounded_copy(cursor->key, currentKey.c_str()); }

// Overwrites the point of that name or adds a new one. The old point is fetched before the checks,
// so previous is filled even when the write is then refused; it is a default point if none was
// found.
int CrdIoCg::WritePoint(const CrdPoint* pt, int quiet, CrdPoint* previous)
{
    lastError = 0;
    if (!cg.open) return fail(kCrdNotOpen);
    if (!pt) return fail(kCrdInternal);
    CrdPoint old;
    if (!FindPoint(pt->name, &old, 0, quiet, nullptr)) old = CrdPoint();
    if (previous) *previous = old;
    lastError = 0;
    // This rule runs for numeric files too, so a bad character gets its own error. A name that
    // passes here but is no number from 1 to 65535, such as "A1", ends as kCrdNameOther below.
    if (int rule = AlphanumericRule(pt->name)) return fail(rule);
    if (trimmed(pt->description).size() > static_cast<size_t>(cg.D)) return fail(kCrdDescTooLong);
    std::string code = trimmed(pt->CodeText().c_str());
    if (code.size() > static_cast<size_t>(cg.layout.C)) return fail(kCrdCodeTooLong);
    if (!NamePassesVersionRule(pt->name)) return fail(kCrdNameOther);
    if (cg.readOnly) return fail(kCrdReadWriteFailed);

    const CgLayout& L = cg.layout;
    const int e = L.s + L.K;
    const std::string key = KeyForm(pt->name);
    std::vector<unsigned char> r(static_cast<size_t>(L.R + cg.D), ' ');
    put_field(r.data(), L.s, code.substr(0, L.version == 1 ? 2 : code.size()).c_str());
    std::memcpy(&r[L.s], key.data(), static_cast<size_t>(L.K));
    put_le_double(&r[e], pt->y);
    put_le_double(&r[e + 8], pt->x);
    put_le_double(&r[e + 16], pt->z);
    put_field(&r[e + 24], cg.D, pt->description);
    if (L.version == 1) put_field(&r[e + 24 + cg.D], 2, code.size() > 2 ? code.substr(2).c_str() : "");

    std::string foundKey;
    uint32_t position = 0;
    if (Lookup(key, 0, &foundKey, &position)) {
        if (isam::write_record(cg.dataSlot, position, r.data()) != 0) return fail(kCrdReadWriteFailed);
    } else {
        if (lastError == kCrdReadWriteFailed) return 0;
        lastError = 0;
        bool above = cg.highest.empty() || key > cg.highest;
        // The record is written before its key is added, so the index does not lead to an unfilled
        // record. Count and highest name change only after both steps have worked.
        position = isam::new_record(cg.dataSlot);
        if (!position) return fail(kCrdReadWriteFailed);
        if (isam::write_record(cg.dataSlot, position, r.data()) != 0) return fail(kCrdReadWriteFailed);
        int added = isam::add_key(cg.indexSlot, key.data(), position, above ? 1 : 0);
        if (added) return fail(added >= 200 || added == 37 || added == 49 ? kCrdReadWriteFailed : kCrdInternal);
        ++cg.count;
        if (above) cg.highest = key;
    }
    if (!WriteHeaderRecord()) return fail(kCrdReadWriteFailed);
    std::string name = trimmed(key.c_str());
    currentKey = name;
    if (!*lowestName || ComparePointNames(name.c_str(), lowestName) < 0) SetLowestName(name.c_str());
    if (!*highestName || ComparePointNames(name.c_str(), highestName) > 0) SetHighestName(name.c_str());
    return 1;
}

int CrdIoCg::RemovePoint(const char* name, CrdFile*)
{
    lastError = 0;
    if (!cg.open) return fail(kCrdNotOpen);
    if (int check = CheckPointName(name)) return fail(check);
    if (cg.readOnly) return fail(kCrdReadWriteFailed);
    const std::string key = KeyForm(name);
    std::string foundKey;
    uint32_t position = 0;
    if (!Lookup(key, 0, &foundKey, &position)) return 0;
    if (isam::delete_record(cg.dataSlot, position) != 0 || isam::delete_key(cg.indexSlot, key.data(), position) != 0)
        return fail(kCrdReadWriteFailed);
    // The key has already left the index, so the nearest smaller one is the new highest. Arriving
    // at the header's key means no point is left, and the highest name becomes empty.
    if (key == cg.highest) {
        std::string below(static_cast<size_t>(cg.layout.K), '\0');
        uint32_t p = isam::less_key(cg.indexSlot, key.data(), below.data());
        cg.highest = p && below != std::string(static_cast<size_t>(cg.layout.K), '\0') ? below : std::string();
    }
    if (cg.count) --cg.count;
    if (!WriteHeaderRecord()) return fail(kCrdReadWriteFailed);
    RefreshBounds();
    return 1;
}

// Matching names are collected first, so the walk runs over an unchanged index. Returns the number
// removed, or -1 at the first removal that fails; points removed before that stay removed.
int CrdIoCg::RemovePoints(const char* range, const char* descFilter, CrdFile* owner)
{
    lastError = 0;
    if (!cg.open) return -1;
    std::vector<std::string> names;
    CrdCursor c;
    CrdPoint p;
    bool all = range && strcasecmp(range, "ALL") == 0;
    while (ReadNext(&c, &p, 1)) {
        bool matches = !descFilter || description_matches(p.description, descFilter) == RTNORM;
        if (matches && (all || point_in_range(p.name, range))) names.push_back(p.name);
    }
    int removed = 0;
    for (const std::string& n : names) {
        if (!RemovePoint(n.c_str(), owner)) return -1;
        ++removed;
    }
    DeleteNotesInRange(range);
    return removed;
}

// Carries the kind over from another C&G file. GetCgFile gives a void pointer, so the format test
// is what makes the cast to CgFile valid.
void CrdIoCg::CopyFormatOptions(CrdFile* from)
{
    newDescLength = kCrdCreateOption;
    newKind = 0;
    if (from && (from->GetFormat() == kCrdFormatCgc || from->GetFormat() == kCrdFormatCgCrd))
        if (auto* other = static_cast<CgFile*>(from->GetCgFile())) newKind = other->kind;
}

int CrdIoCg::GetCgKind()
{
    if (cg.kind == 1 || cg.kind == 255) return 2;
    return cg.kind == 0 ? 1 : 0;
}

int CrdIoCg::DeleteFile()
{
    lastError = 0;
    std::string data = cg.DataPath(), index = cg.IndexPath();
    if (!cg.open) return fail(kCrdNotOpen);
    CloseFiles();
    bool ok = remove_file(data.c_str()) && remove_file(index.c_str());
    return ok ? 1 : fail(kCrdDeleteFailed);
}

// Only the base name of newPath counts; folder and extensions stay, so "other/new.txt" turns
// "jobs/site.crd" into "jobs/new.crd". Data and index must share one base name, so a failure in a
// later step renames back what was already done.
int CrdIoCg::Rename(const char* newPath)
{
    lastError = 0;
    if (!cg.open) return fail(kCrdNotOpen);
    std::string folder, base, ext;
    split_path(newPath ? newPath : "", &folder, &base, &ext);
    const std::string oldData = cg.DataPath(), oldIndex = cg.IndexPath();
    const std::string newData = cg.folder + base + cg.dataExt, newIndex = cg.folder + base + cg.indexExt;
    CloseFiles();
    if (!rename_file(oldData.c_str(), newData.c_str())) {
        Open(oldData.c_str());
        return fail(kCrdRenameFailed);
    }
    if (!rename_file(oldIndex.c_str(), newIndex.c_str())) {
        rename_file(newData.c_str(), oldData.c_str());
        Open(oldData.c_str());
        return fail(kCrdRenameFailed);
    }
    if (!Open(newData.c_str())) {
        rename_file(newData.c_str(), oldData.c_str());
        rename_file(newIndex.c_str(), oldIndex.c_str());
        Open(oldData.c_str());
        return fail(kCrdReadWriteFailed);
    }
    return 1;
}

// Folder and base name come from the target, but the extensions from this file. The index is not
// copied if copying the data file fails.
int CrdIoCg::CopyTo(CrdFile* target)
{
    lastError = 0;
    if (!cg.open || !target) return fail(kCrdNotOpen);
    std::string folder, base, ext;
    split_path(target->GetPath(), &folder, &base, &ext);
    const std::string data = cg.DataPath(), index = cg.IndexPath();
    bool ok = copy_file(data.c_str(), (folder + base + cg.dataExt).c_str()) &&
              copy_file(index.c_str(), (folder + base + cg.indexExt).c_str());
    return ok ? 1 : fail(kCrdReadWriteFailed);
}

// Moves the pair at newPath onto this file's names. Open runs whatever the renames gave, and
// success needs both.
int CrdIoCg::SubstituteCrdFile(const char* newPath)
{
    lastError = 0;
    if (!cg.open || !newPath) return fail(kCrdNotOpen);
    std::string folder, base, ext;
    split_path(newPath, &folder, &base, &ext);
    const std::string data = cg.DataPath(), index = cg.IndexPath(), keep = path;
    const std::string fromData = folder + base + cg.dataExt, fromIndex = folder + base + cg.indexExt;
    CloseFiles();
    bool ok = rename_file(fromIndex.c_str(), index.c_str()) && rename_file(fromData.c_str(), data.c_str());
    int opened = Open(keep.c_str());
    return ok && opened ? 1 : fail(kCrdReadWriteFailed);
}
