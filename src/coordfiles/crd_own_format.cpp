// The family's own coordinate file in its numeric and alphanumeric layouts.
#include "coordfiles/crd_own_format.h"

#include "cadhost/console.h"
#include "coordfiles/binary_fields.h"
#include "coordfiles/crd_file.h"
#include "coordfiles/crd_range.h"
#include "drawing/notes_file.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/safe_rewrite.h"
#include "util/message_box.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Fourteen characters are enough to recognise an alphanumeric file, since both marks begin with
// them; only the fifteenth character tells a sorted file from an unsorted one.
const char kFormatText[] = "New CRD Format";    // the 14 characters every alphanumeric file holds
const char kSortedFormatText[] = "New CRD Format2";
// The format text starts at header byte 72 and "New CRD Format" is 14 characters long, so the "2"
// lies at 72 + 14 = 86.
constexpr int kSortedMarkOffset = 86;            // the "2" of kSortedFormatText
constexpr int kOwnNameChars = kOwnNameFieldSize - 1;

// Offsets inside records.
constexpr int kNorth = 0, kEast = 8, kElev = 16, kDesc = 24, kName = 56;

// The format must take exactly one double. A result longer than 63 characters is cut by snprintf,
// never written past the buffer.
std::string number_text(double d, const char* format)
{
    char buf[64];
    snprintf(buf, sizeof buf, format, d);
    return buf;
}

// Strict integer value of a numeric-layout name: true when the name is the "%ld" form of it.
bool decimal_name_value(const char* name, long* value)
{
    // An empty text has to be refused first, because strtol would accept it as 0 with nothing left
    // over.
    if (!*name) return false;
    errno = 0;
    char* end = nullptr;
    long v = strtol(name, &end, 10);
    if (errno != 0 || *end) return false;
    // Printing the value back and comparing rejects spellings that strtol tolerates: "007" comes
    // back as "7" and "+5" as "5", so neither counts as a name. "-3" does pass, which is why
    // callers check the range themselves.
    char back[32];
    snprintf(back, sizeof back, "%ld", v);
    *value = v;
    return strcmp(back, name) == 0;
}

// Loose integer value of a name (what atol gives), clamped to the long range.
long loose_name_value(const char* name)
{
    // Parsing stops at the first character that is no digit, so "12A" gives 12 and "A" gives 0.
    // strtol itself returns LONG_MAX or LONG_MIN when the text overflows.
    errno = 0;
    long v = strtol(name, nullptr, 10);
    return v;
}

// Integer part of a header double as a point count, kept inside 0..limit.
long clamp_count(double d, long limit)
{
    // The range is settled before the cast, because converting a double that does not fit a long
    // is undefined. NaN and the infinities give 0, 12.9 gives 12, and a value at or above the
    // limit gives the limit.
    if (!std::isfinite(d) || d <= 0.0) return 0;
    if (d >= static_cast<double>(limit)) return limit;
    return static_cast<long>(d);
}

// The key of an alphanumeric name: cut to 255, trimmed, upper case, "-" and "," as "_".
void alpha_key(const char* name, char* key)
{
    // Lookup and writing both go through this key, so they agree on what counts as the same point:
    // " ab-1,2 " and "AB_1_2" lead to one record.
    bounded_copy(key, kCrdNameSize, name);
    trim_string(key, 0, nullptr, nullptr);
    upper_ascii(key);
    for (char* p = key; *p; ++p)
        if (*p == '-' || *p == ',') *p = '_';
}

// The date is taken in UTC, so near midnight it can differ by a day from the local calendar.
void today(int* year, int* month, int* day)
{
    time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    *year = utc.tm_year + 1900;
    *month = utc.tm_mon + 1;
    *day = utc.tm_mday;
}

// A header date text "m/d/y" as the numeric layout's double, any other text its value.
double header_date_value(const char* text)
{
    // The trailing %c catches anything after the year: sscanf then returns 4 and the text falls
    // through to atof. Exactly 3 means a clean date, and "3/15/2024" becomes 2024 + 0.03 + 0.0015
    // = 2024.0315, the same form Create writes.
    int m = 0, d = 0, y = 0;
    char tail = 0;
    if (strchr(text, '/') && sscanf(text, "%d/%d/%d%c", &m, &d, &y, &tail) == 3)
        return y + m / 100.0 + d / 10000.0;
    return atof(text);
}

// The point of a record, as CrdPoint::Set fills it; name is a text of at most nameChars
// characters within nameChars + 1 readable bytes (a record field or a buffer of that size).
void fill_point(CrdPoint* out, const unsigned char* rec, const char* name, size_t nameChars)
{
    // The record stores the northing first, while the point has the easting in x and the northing
    // in y, so the two offsets cross over here and again in the write methods.
    out->x = get_le_double(rec + kEast);
    out->y = get_le_double(rec + kNorth);
    out->z = get_le_double(rec + kElev);
    out->flag = 0;
    crd_fill_text(out->name, sizeof out->name, name, nameChars + 1, nameChars);
    crd_fill_text(out->description, sizeof out->description, reinterpret_cast<const char*>(rec + kDesc),
                  kOwnTextFieldSize, kOwnTextFieldSize - 1);
    // The record has no place for a code, so the field is cleared to keep a reused point from
    // carrying the code of the one read before.
    memset(out->code, 0, sizeof out->code);
}

// The "%d" text of a slot's number (0 or more) into name (at least 12 bytes).
void slot_name(int number, char* name)
{
    // An int has at most ten digits, so this buffer and the caller's 12 bytes leave room for the
    // terminator.
    char digits[12];
    int n = 0;
    unsigned v = static_cast<unsigned>(number);
    // Digits come out lowest first: 120 is collected as 0, 2, 1 and reversed below. The do loop
    // runs at least once, so 0 yields "0" and not an empty text.
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    for (int i = 0; i < n; ++i) name[i] = digits[n - 1 - i];
    name[n] = 0;
}

}  // namespace

// Tells from the 32-byte format field of a header whether the file is alphanumeric. strnlen keeps
// the length test inside the field even when it has no terminator, and the comparison of 14
// characters accepts the sorted and the unsorted mark alike.
int own_format_text_is_alpha(const unsigned char* field)
{
    const char* text = reinterpret_cast<const char*>(field);
    return strnlen(text, kOwnTextFieldSize) > 5 && strncmp(text, kFormatText, 14) == 0 ? 1 : 0;
}

// Any layout type other than 1 falls back to the numeric layout. The choice matters for Create;
// Open replaces it with what the file's header says. format mirrors layout and has to be changed
// along with it.
CrdIOMoltrane::CrdIOMoltrane(int layoutType) : layout(layoutType == 1 ? 1 : 0), file(nullptr), current(-1)
{
    format = layout;
}

CrdIOMoltrane::~CrdIOMoltrane() { CloseFile(); }

// Can be called with no file open. The cached size, stream position and read-ahead block describe
// the closed handle, so they are dropped here; otherwise the next file opened would be served
// bytes or a size from the previous one.
void CrdIOMoltrane::CloseFile()
{
    if (file) fclose(file);
    file = nullptr;
    knownSize = readEnd = -1;
    ForgetBlock();
}

// ---- raw access ------------------------------------------------------------------------------

long long CrdIOMoltrane::FileSize()
{
    // The size is cached because counts are asked for on nearly every step through the file.
    // WriteAt keeps the cache current, while Truncate and CloseFile drop it. A closed file or a
    // failed fstat gives 0, and that 0 is not cached.
    if (!file) return 0;
    if (knownSize >= 0) return knownSize;
    // fstat sees only what has reached the file, so buffered output is flushed before the size is
    // taken.
    fflush(file);
    struct stat st;
    if (fstat(fileno(file), &st) != 0) return 0;
    knownSize = static_cast<long long>(st.st_size);
    return knownSize;
}

// Reads exactly n bytes or fails. A request wholly inside the read-ahead block is copied from
// memory; one that continues at readEnd fills a new block; any other seeks and reads just n bytes.
// Scattered reads, as in a binary search, therefore do not pay for a whole block each.
bool CrdIOMoltrane::ReadAt(long long offset, unsigned char* buf, size_t n)
{
    if (!file || offset < 0) return false;
    if (offset >= blockStart && offset + static_cast<long long>(n) <= blockStart + blockBytes) {
        memcpy(buf, block.data() + (offset - blockStart), n);
        return true;
    }
    // A record that straddles the end of the block also lands here. Its offset lies before
    // readEnd, so it is read alone after a seek, and the record after it starts at the new readEnd
    // and fills the next block.
    ForgetBlock();
    // A read going on from where the last one ended reads a block ahead.
    if (offset == readEnd && n <= kReadBlockSize) return ReadBlockAt(offset, buf, n);
    // reading on from where the last read ended keeps the stream's buffer
    if (offset != readEnd && fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        readEnd = -1;
        return false;
    }
    bool ok = fread(buf, 1, n, file) == n;
    // After a short read the stream position is not relied on: -1 matches no valid offset, so the
    // next read has to seek.
    readEnd = ok ? offset + static_cast<long long>(n) : -1;
    return ok;
}

// Expects the stream to stand at offset already, which ReadAt ensures by calling it only when
// offset equals readEnd. A block cut short by the end of the file is fine as long as it covers the
// n bytes asked for.
bool CrdIOMoltrane::ReadBlockAt(long long offset, unsigned char* buf, size_t n)
{
    block.resize(kReadBlockSize);
    clearerr(file);  // a block that ended at the end of the file leaves no end mark behind
    size_t got = fread(block.data(), 1, kReadBlockSize, file);
    if (got < n) {
        readEnd = -1;
        return false;
    }
    memcpy(buf, block.data(), n);
    blockStart = offset;
    blockBytes = static_cast<long long>(got);
    // The stream now stands at the end of the block, not of the n bytes delivered, so the next
    // block can follow without a seek.
    readEnd = offset + blockBytes;
    return true;
}

// Avoids a copy when the bytes are already in the block. The result points either into the block
// or at buf, so it must be used before the next read or write on this object and while buf still
// exists. Null means the read failed.
const unsigned char* CrdIOMoltrane::BytesAt(long long offset, unsigned char* buf, size_t n)
{
    if (file && offset >= blockStart && offset + static_cast<long long>(n) <= blockStart + blockBytes)
        return block.data() + (offset - blockStart);
    return ReadAt(offset, buf, n) ? buf : nullptr;
}

// With no bytes in the block, the range tests in ReadAt and BytesAt cannot match a request of one
// byte or more. The vector keeps its memory for the next block.
void CrdIOMoltrane::ForgetBlock()
{
    blockStart = -1;
    blockBytes = 0;
}

// Every write drops the read-ahead block, which could hold the old bytes, and resets readEnd. That
// reset also forces a seek before the next read, which C requires when a stream opened for update
// turns from writing to reading.
bool CrdIOMoltrane::WriteAt(long long offset, const unsigned char* buf, size_t n)
{
    ForgetBlock();
    readEnd = -1;
    if (!file || offset < 0 || fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    // The flush belongs to the result: without it a full disk could surface only later, after the
    // caller had taken the write as done and skipped its rollback.
    if (rewrite_write_fails() || fwrite(buf, 1, n, file) != n || fflush(file) != 0) {
        // A failed write may still have lengthened the file by part of its bytes, so the size has
        // to be asked for again.
        knownSize = -1;
        return false;
    }
    // Overwriting inside the file leaves the size alone; only a write that ends past the old end
    // raises it. With 1000 bytes known, 80 bytes written at 960 give 1040.
    if (knownSize >= 0) knownSize = std::max(knownSize, offset + static_cast<long long>(n));
    return true;
}

bool CrdIOMoltrane::Truncate(long long size)
{
    ForgetBlock();
    readEnd = knownSize = -1;
    if (!file) return false;
    // Pending output goes out before the cut; flushed afterwards, it could lengthen the file
    // again.
    fflush(file);
    return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

// ---- open, create, delete, rename ------------------------------------------------------------

int CrdIOMoltrane::Open(const char* p)
{
    lastError = 0;
    CloseFile();
    current = -1;
    file = open_file(p, "rb+");
    if (!file) {
        char text[kCrdPathSize + 256];
        snprintf(text, sizeof text,
                 "Failed to open coordinate file:\n  %s\nFile may be read-only or already opened by another.\n"
                 "Read-only files cannot be used. Use Windows\nExplorer to make sure file is not read-only.",
                 p);
        message_box(text);
        lastError = kCrdOpenFailed;
        return 0;
    }
    SetPath(p);
    // A file shorter than the alphanumeric header fails this read and is treated as numeric;
    // OpenNumeric then decides whether it is long enough for that layout.
    unsigned char head[kOwnAlphaHeaderSize];
    bool alpha = ReadAt(0, head, sizeof head) && own_format_text_is_alpha(head + 72);
    layout = alpha ? 1 : 0;
    format = layout;
    int ok = alpha ? OpenAlpha() : OpenNumeric();
    if (!ok) CloseFile();
    return ok;
}

// Numeric header: highest point number at 0, header number at 8, date as a double at 16, text at
// 24. The numbers are kept as text, so a date of 2024.0315 is held as "2024.0315". The lowest name
// is set to "1" without looking at whether that slot is in use.
int CrdIOMoltrane::OpenNumeric()
{
    unsigned char head[kOwnNumericHeaderSize];
    if (!ReadAt(0, head, sizeof head)) {
        lastError = kCrdReadWriteFailed;
        return 0;
    }
    char text[kOwnTextFieldSize];
    get_text_field(head + 24, kOwnTextFieldSize, text);
    StoreHeaderText(text);
    StoreHeaderNumber(number_text(get_le_double(head + 8), "%.3f").c_str());
    StoreHeaderDate(number_text(get_le_double(head + 16), "%4.4f").c_str());
    char highest[32];
    snprintf(highest, sizeof highest, "%ld", NumericHighest());
    SetHighestName(highest);
    SetLowestName("1");
    return 1;
}

int CrdIOMoltrane::OpenAlpha()
{
    unsigned char head[kOwnAlphaHeaderSize];
    if (!ReadAt(0, head, sizeof head)) {
        lastError = kCrdReadWriteFailed;
        return 0;
    }
    // FindAlpha and AlphaInsertIndex search by halving and so depend on name order. A file without
    // the sorted mark is put in order before anything else uses it; one without records has
    // nothing to sort and is left as it is.
    if (AlphaCount() > 0 && head[kSortedMarkOffset] != '2') {
        if (!SortOldAlphaFile()) {
            if (!lastError) lastError = kCrdReadWriteFailed;
            return 0;
        }
        // Sorting replaced the file and changed its format field, so the header is read again from
        // the new one.
        if (!ReadAt(0, head, sizeof head)) {
            lastError = kCrdReadWriteFailed;
            return 0;
        }
    }
    // Reads the first and last record, which hold the lowest and highest name only because the
    // file is sorted by now.
    RefreshAlphaBounds();
    char text[kOwnTextFieldSize];
    get_text_field(head + 40, kOwnTextFieldSize, text);
    StoreHeaderText(text);
    StoreHeaderNumber(number_text(get_le_double(head + 0), "%.3f").c_str());
    get_text_field(head + 8, kOwnTextFieldSize, text);
    StoreHeaderDate(text);
    return 1;
}

// Sorts a file of the older unsorted layout: the sorted file is written beside it and renamed over
// it only when the whole of it was written.
bool CrdIOMoltrane::SortOldAlphaFile()
{
    unsigned char head[kOwnAlphaHeaderSize];
    if (!ReadAt(0, head, sizeof head)) return false;
    int count = AlphaCount();
    struct Named {
        std::string name;
        AlphaRecord record;
    };
    // All records are held in memory with their names decoded once, so the sort does not unpack a
    // name field at each comparison.
    std::vector<Named> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Named& r = records[static_cast<size_t>(i)];
        if (!ReadAt(kOwnAlphaHeaderSize + static_cast<long long>(i) * kOwnAlphaRecordSize, r.record.bytes,
                    sizeof r.record.bytes))
            return false;
        char name[kOwnNameFieldSize];
        get_text_field(r.record.bytes + kName, kOwnNameFieldSize, name);
        r.name = name;
    }
    // Each record goes in front of the first one whose name is equal or greater: records of equal
    // names end up in reverse file order. Reversing first and sorting stably gives that order.
    std::reverse(records.begin(), records.end());
    // With B, A(first), A(second) in the file, the reversal gives A(second), A(first), B, and the
    // stable sort keeps the later A in front.
    std::stable_sort(records.begin(), records.end(), [](const Named& a, const Named& b) {
        return natural_compare(a.name.c_str(), b.name.c_str()) < 0;
    });
    put_text_field(head + 72, kOwnTextFieldSize, kSortedFormatText);

    std::string target(path);
    SafeRewrite out(path);
    bool ok = out.Write(head, sizeof head);
    for (size_t i = 0; ok && i < records.size(); ++i) ok = out.Write(records[i].record.bytes, kOwnAlphaRecordSize);
    if (!ok) return false;
    // The open handle would go on referring to the replaced file after the rename, so it is closed
    // before Commit and the path is opened anew. That happens after a failed Commit too, though
    // the result is then still false.
    CloseFile();
    ok = out.Commit();
    file = open_file(target.c_str(), "rb+");
    return ok && file;
}

// Writes an empty file in the current layout, which comes from the constructor or the last Open,
// and then opens it. The second parameter is not used. Going through Open loads the header fields
// and name bounds in the same way as for an existing file.
int CrdIOMoltrane::Create(const char* p, int)
{
    lastError = 0;
    CloseFile();
    if (layout != 0 && layout != 1) {
        lastError = kCrdInternal;
        return 0;
    }
    // An old file is emptied in place (a link keeps leading to it); the notes beside it stay.
    FILE* f = open_file(p, "wb");
    if (!f) {
        acutPrintf("\nCan't open new file %s", p);
        lastError = kCrdCreateFailed;
        return 0;
    }
    int year, month, day;
    today(&year, &month, &day);
    bool ok;
    if (layout == 0) {
        unsigned char head[kOwnNumericHeaderSize] = {0};
        char date[32];
        // Year, a point, then two digits each for month and day: 15 March 2024 gives "2024.0315".
        // The highest number at the start of the header stays 0, meaning no points.
        snprintf(date, sizeof date, "%4d.%02d%02d", year, month, day);
        put_le_double(head + 16, atof(date));
        ok = !rewrite_write_fails() && fwrite(head, 1, sizeof head, f) == sizeof head;
    } else {
        unsigned char head[kOwnAlphaHeaderSize] = {0};
        char date[32];
        snprintf(date, sizeof date, "%02d/%02d/%4d", month, day, year);
        put_text_field(head + 8, kOwnTextFieldSize, date);
        put_text_field(head + 72, kOwnTextFieldSize, kSortedFormatText);
        ok = !rewrite_write_fails() && fwrite(head, 1, sizeof head, f) == sizeof head;
    }
    // A header this small can sit in the stream's buffer until the close, so a write error may
    // show only in the result of fclose.
    if (fclose(f) != 0) ok = false;
    if (!ok) {
        acutPrintf("\nCan't open new file %s", p);
        remove_file(p);
        lastError = kCrdCreateFailed;
        return 0;
    }
    return Open(p);
}

int CrdIOMoltrane::DeleteFile()
{
    lastError = 0;
    CloseFile();
    if (!remove_file(path)) {
        lastError = kCrdDeleteFailed;
        return 0;
    }
    return 1;
}

int CrdIOMoltrane::Rename(const char* newPath)
{
    lastError = 0;
    // Open stores the path it is given, so the old one is copied first to have something to go
    // back to.
    std::string old(path);
    CloseFile();
    if (!newPath || !rename_file(old.c_str(), newPath)) {
        // The old file is reopened so that the object stays usable. The error is set after that,
        // because Open clears lastError.
        Open(old.c_str());
        lastError = kCrdRenameFailed;
        return 0;
    }
    return Open(newPath);
}

int CrdIOMoltrane::CopyTo(CrdFile* target)
{
    lastError = 0;
    if (!target || target->GetFormat() != format) {
        lastError = kCrdInternal;
        return 0;
    }
    std::string from(path);
    std::string to(target->GetPath());
    // Both files are closed around the copy, so that no buffered output or cached block outlives
    // the change, and both are reopened whether or not the copy worked.
    target->Close();
    CloseFile();
    int ok = copy_file(from.c_str(), to.c_str());
    Open(from.c_str());
    target->Open(to.c_str(), 0, -1);
    if (!ok) lastError = kCrdReadWriteFailed;
    return ok;
}

// Puts the file at newPath in the place of the current one, whose path stays the same. Open then
// finds the layout afresh, since the new file may differ in it from the old.
int CrdIOMoltrane::SubstituteCrdFile(const char* newPath)
{
    lastError = 0;
    std::string target(path);
    CloseFile();
    // One rename replaces the old file: it is never deleted before its replacement is in place.
    if (!newPath || !rewrite_replace(newPath, target.c_str())) {
        Open(target.c_str());
        return 0;
    }
    return Open(target.c_str());
}

// For the numeric layout this counts slots, empty ones included, so it can be larger than the
// number of points ReadNext delivers.
int CrdIOMoltrane::GetPointCount() { return layout == 0 ? NumericSlots() : AlphaCount(); }

int CrdIOMoltrane::ComparePointNames(const char* a, const char* b)
{
    if (layout != 0) return natural_compare(a ? a : "", b ? b : "");
    // Numeric names compare without leading zeros, so "007" equals "7". The last character is
    // always kept, which leaves "000" as "0" and not as an empty text.
    auto skip_zeros = [](const char* s) {
        while (s[0] == '0' && s[1]) ++s;
        return s;
    };
    return natural_compare(skip_zeros(a ? a : ""), skip_zeros(b ? b : ""));
}

// Returns 0 for a usable name, else an error code. Numeric names must be in plain decimal form
// within 1..kOwnHighestNumber: "07" is a bad character, "0" and "-3" are too low. Alphanumeric
// names need only be non-blank and short enough.
int CrdIOMoltrane::CheckPointName(const char* name)
{
    if (!name) name = "";
    if (static_cast<int>(strlen(name)) >= GetNameSize()) return kCrdNameTooLong;
    if (!*name) return kCrdNameBlank;
    if (layout != 0) return 0;
    long v = 0;
    if (!decimal_name_value(name, &v)) return kCrdNumericNameBadChar;
    if (v < 1) return kCrdNameTooLow;
    if (v > kOwnHighestNumber) return kCrdNameTooHigh;
    return 0;
}

int CrdIOMoltrane::RemovePoint(const char* name, CrdFile* owner) { return RemovePoints(name, nullptr, owner); }

// ---- numeric layout --------------------------------------------------------------------------

int CrdIOMoltrane::NumericSlots()
{
    long long size = FileSize();
    if (size < kOwnNumericHeaderSize) return 0;
    // The division drops an incomplete record at the end of the file. The cap keeps a slot index
    // times the record size within an int.
    long long slots = (size - kOwnNumericHeaderSize) / kOwnNumericRecordSize;
    return static_cast<int>(std::min<long long>(slots, INT_MAX / kOwnNumericRecordSize));
}

// The header's highest number, never more than the slots the file holds.
long CrdIOMoltrane::NumericHighest()
{
    unsigned char head[8];
    if (!ReadAt(0, head, sizeof head)) return 0;
    // The header is not taken at its word: if it says 500 in a file with 120 slots, the result is
    // 120.
    return clamp_count(get_le_double(head), std::min<long>(NumericSlots(), kOwnHighestNumber));
}

// Returns false only when the record can't be read. An unused slot returns true with *empty set
// and leaves out untouched, so callers have to test both.
bool CrdIOMoltrane::ReadNumericSlot(int index, CrdPoint* out, bool* empty)
{
    unsigned char buf[kOwnNumericRecordSize];
    // Point n lies at n times the record size, the header filling the first such space. With index
    // counted from 0, index 41 is point 42.
    long long offset = (static_cast<long long>(index) + 1) * kOwnNumericRecordSize;
    const unsigned char* rec = BytesAt(offset, buf, sizeof buf);
    if (!rec) return false;
    double n = get_le_double(rec + kNorth), e = get_le_double(rec + kEast), z = get_le_double(rec + kElev);
    *empty = n == 0.0 && e == 0.0 && z == 0.0;
    if (*empty) return true;
    char name[32] = {};  // read a word at a time
    // Numeric records store no name; the slot's position is the name.
    slot_name(index + 1, name);
    fill_point(out, rec, name, sizeof name - 1);
    // Undoes the mark WriteNumeric puts in the elevation of a point that really lies at 0,0,0,
    // which would otherwise look like an unused slot.
    if (n == 0.0 && e == 0.0 && z == kOwnZeroMark) out->z = 0.0;
    return true;
}

// Moves by step from the cursor, or from current without one, then goes on one slot at a time in
// the same direction past unused slots. Step 0 rereads the present slot and fails if it is unused.
// Cursor and current change only when a point is found, so running off either end keeps the
// position.
int CrdIOMoltrane::ReadNextNumeric(CrdCursor* cursor, CrdPoint* out, int step)
{
    long long index = static_cast<long long>(cursor ? cursor->index : current) + step;
    int slots = NumericSlots();
    while (index >= 0 && index < slots) {
        bool empty = false;
        if (!ReadNumericSlot(static_cast<int>(index), out, &empty)) return 0;
        if (!empty) {
            current = static_cast<int>(index);
            if (cursor) cursor->index = current;
            return 1;
        }
        if (step == 0) return 0;
        index += step > 0 ? 1 : -1;
    }
    return 0;
}

// direction decides what happens when the exact point is missing: 0 fails, 1 takes the next point
// above, -1 the next below. The name is read loosely, so a text with no leading number counts as 0
// and falls under the "below 1" case.
int CrdIOMoltrane::FindNumeric(const char* name, CrdPoint* out, int direction, int quiet)
{
    long n = loose_name_value(name);
    long highest = NumericHighest();
    if (n > highest) {
        if (direction == -1) {
            // One past the last used index, so that the step of -1 begins at the highest point
            // itself: with 50 as the highest and 60 asked for, current is 50 and the search starts
            // at index 49, which is point 50.
            current = static_cast<int>(highest);
            if (ReadNextNumeric(nullptr, out, -1)) return 1;
            lastError = kCrdNotFound;
            return 0;
        }
        if (!quiet) acutPrintf("\nRequested point number greater than highest in file.");
        lastError = kCrdNotFound;
        return 0;
    }
    if (n < 1) {
        if (direction == 1) {
            // Standing before the first slot makes the step of 1 begin at index 0, point 1.
            current = -1;
            if (ReadNextNumeric(nullptr, out, 1)) return 1;
            lastError = kCrdNotFound;
            return 0;
        }
        if (!quiet) acutPrintf("\nPoint numbers must be >= 1");
        lastError = kCrdNameTooLow;
        return 0;
    }
    bool empty = false;
    if (!ReadNumericSlot(static_cast<int>(n - 1), out, &empty)) {
        if (!quiet) acutPrintf("\nCan't read point from numeric crd file.\n");
        lastError = kCrdReadWriteFailed;
        return 0;
    }
    // Set before the slot is known to be in use, because the search for a neighbour below starts
    // from current.
    current = static_cast<int>(n - 1);
    if (!empty) return 1;
    if (direction != 0 && ReadNextNumeric(nullptr, out, direction)) return 1;
    lastError = kCrdNotFound;
    return 0;
}

// Stores a point in the slot its name gives, lengthening the file when the number is above the
// highest. All checks on description and name come before the first write, so a refused point
// leaves the file unchanged.
int CrdIOMoltrane::WriteNumeric(const CrdPoint* pt, int quiet)
{
    if (strlen(pt->description) >= static_cast<size_t>(kOwnTextFieldSize)) {
        lastError = kCrdDescTooLong;
        return 0;
    }
    long n = 0;
    // An empty name skips this test with n still 0 and is refused as too low just below.
    if (pt->name[0] && !decimal_name_value(pt->name, &n)) {
        if (!quiet) acutPrintf("\nError: pt# %s invalid for current CRD format of numeric only point numbers.", pt->name);
        lastError = kCrdNumericNameBadChar;
        return 0;
    }
    if (n < 1) {
        if (!quiet) acutPrintf("\nError: Point number must be greater than 0.");
        lastError = kCrdNameTooLow;
        return 0;
    }
    if (n > kOwnHighestNumber) {
        if (!quiet) acutPrintf("\nError: Point number must be less than %d.", static_cast<int>(kOwnHighestNumber + 1));
        lastError = kCrdNameTooHigh;
        return 0;
    }
    unsigned char rec[kOwnNumericRecordSize] = {0};
    double z = pt->z;
    // Three zero coordinates mean an unused slot, so a real point at the origin is stored with a
    // marker elevation that ReadNumericSlot turns back into 0.
    if (pt->y == 0.0 && pt->x == 0.0 && z == 0.0) z = kOwnZeroMark;
    put_le_double(rec + kNorth, pt->y);
    put_le_double(rec + kEast, pt->x);
    put_le_double(rec + kElev, z);
    put_text_field(rec + kDesc, kOwnTextFieldSize, pt->description);

    // The old size and header are kept so that a failed extension can be undone.
    long long oldSize = FileSize();
    unsigned char oldHead[kOwnNumericHeaderSize];
    if (!ReadAt(0, oldHead, sizeof oldHead)) {
        lastError = kCrdReadWriteFailed;
        return 0;
    }
    long highest = NumericHighest();
    bool extended = false;
    if (n > highest) {
        // The slots between the old end and the new point are filled with empty records.
        unsigned char head[kOwnNumericHeaderSize];
        memcpy(head, oldHead, sizeof head);
        put_le_double(head, static_cast<double>(n));
        // Gap records are written in blocks.
        constexpr long kGapBlock = 256;
        std::vector<unsigned char> gaps(static_cast<size_t>(kGapBlock) * kOwnNumericRecordSize, 0);
        for (long k = 0; k < kGapBlock; ++k)
            put_text_field(&gaps[static_cast<size_t>(k) * kOwnNumericRecordSize + kDesc], kOwnTextFieldSize, " ");
        bool ok = WriteAt(0, head, sizeof head);
        // With 10 as the highest and 600 as the new number, this writes slots 11 to 266, 267 to
        // 522 and 523 to 599; slot 600 is left for the point itself.
        for (long k = highest + 1; ok && k < n; k += kGapBlock) {
            long records = std::min(kGapBlock, n - k);
            ok = WriteAt(k * kOwnNumericRecordSize, gaps.data(), static_cast<size_t>(records) * kOwnNumericRecordSize);
        }
        if (!ok) {
            WriteAt(0, oldHead, sizeof oldHead);
            Truncate(oldSize);
            lastError = kCrdReadWriteFailed;
            return 0;
        }
        extended = true;
    }
    // If this last write fails after an extension, the header and the length go back to what they
    // were, so the header never names a point that was not stored.
    if (!WriteAt(n * kOwnNumericRecordSize, rec, sizeof rec)) {
        if (extended) {
            WriteAt(0, oldHead, sizeof oldHead);
            Truncate(oldSize);
        }
        lastError = kCrdReadWriteFailed;
        return 0;
    }
    if (extended) {
        char text[32];
        snprintf(text, sizeof text, "%ld", n);
        SetHighestName(text);
    }
    current = static_cast<int>(n - 1);
    return 1;
}

// ---- alphanumeric layout ---------------------------------------------------------------------

int CrdIOMoltrane::AlphaCount()
{
    long long size = FileSize();
    if (size < kOwnAlphaHeaderSize) return 0;
    long long count = (size - kOwnAlphaHeaderSize) / kOwnAlphaRecordSize;
    return static_cast<int>(std::min<long long>(count, INT_MAX / kOwnAlphaRecordSize));
}

// An index past the end is not tested here; the read fails and gives false. out is filled only
// after the whole record is available.
bool CrdIOMoltrane::ReadAlphaRecord(int index, CrdPoint* out)
{
    if (index < 0) return false;
    unsigned char buf[kOwnAlphaRecordSize];
    const unsigned char* rec =
        BytesAt(kOwnAlphaHeaderSize + static_cast<long long>(index) * kOwnAlphaRecordSize, buf, sizeof buf);
    if (!rec) return false;
    fill_point(out, rec, reinterpret_cast<const char*>(rec + kName), kOwnNameChars);
    return true;
}

// Reads just the name field, which is all the searches need. name must hold kOwnNameFieldSize
// bytes.
bool CrdIOMoltrane::ReadAlphaName(int index, char* name)
{
    unsigned char field[kOwnNameFieldSize];
    if (index < 0 ||
        !ReadAt(kOwnAlphaHeaderSize + static_cast<long long>(index) * kOwnAlphaRecordSize + kName, field, sizeof field))
        return false;
    get_text_field(field, kOwnNameFieldSize, name);
    return true;
}

void CrdIOMoltrane::RefreshAlphaBounds()
{
    int count = AlphaCount();
    char name[kOwnNameFieldSize] = "";
    if (count > 0 && ReadAlphaName(count - 1, name)) SetHighestName(name);
    else SetHighestName("");
    name[0] = 0;
    if (count > 0 && ReadAlphaName(0, name)) SetLowestName(name);
    else SetLowestName("");
}

// Finds a name by halving, so the records must be in natural_compare order. Without an exact
// match, direction picks the neighbour: above 0 the first record after the key, below 0 the last
// one before it, 0 none. Success sets current and, if given, the cursor.
int CrdIOMoltrane::FindAlpha(const char* name, CrdPoint* out, int direction, CrdCursor* cursor)
{
    char key[kCrdNameSize];
    alpha_key(name, key);
    current = -1;
    int count = AlphaCount();
    if (count == 0) {
        lastError = kCrdNotFound;
        return 0;
    }
    char firstName[kOwnNameFieldSize], lastName[kOwnNameFieldSize];
    if (!ReadAlphaName(0, firstName) || !ReadAlphaName(count - 1, lastName)) {
        lastError = kCrdReadWriteFailed;
        return 0;
    }
    int found = -1;
    int below = -1;     // last record known to lie below the key
    int above = count;  // first record known to lie above it
    // The two ends are compared first. That settles keys outside the file's range and lets the
    // loop start with a record known to be below the key and one known to be above.
    int cFirst = natural_compare(key, firstName);
    int cLast = natural_compare(key, lastName);
    if (cFirst < 0) {
        above = 0;
    } else if (cFirst == 0) {
        found = 0;
    } else if (cLast > 0) {
        below = count - 1;
    } else if (cLast == 0) {
        found = count - 1;
    } else {
        int lo = 0, hi = count - 1;
        while (hi - lo > 1 && found < 0) {
            int mid = lo + (hi - lo) / 2;
            char midName[kOwnNameFieldSize];
            if (!ReadAlphaName(mid, midName)) {
                lastError = kCrdReadWriteFailed;
                return 0;
            }
            current = mid;
            int c = natural_compare(midName, key);
            if (c < 0) lo = mid;
            else if (c > 0) hi = mid;
            else found = mid;
        }
        below = lo;
        above = hi;
    }
    int target = found;
    if (target < 0) {
        if (direction > 0) target = above;
        else if (direction < 0) target = below;
        // below is still -1 when the key comes before every record, and above is still count when
        // it comes after them, so a neighbour that does not exist ends here as not found.
        if (direction == 0 || target < 0 || target >= count) {
            current = -1;
            lastError = kCrdNotFound;
            return 0;
        }
    }
    if (!ReadAlphaRecord(target, out)) {
        lastError = kCrdReadWriteFailed;
        return 0;
    }
    current = target;
    if (cursor) cursor->index = target;
    return 1;
}

// Alphanumeric files have no unused slots, so step is an exact distance. The position stays where
// it was when the move would leave the file or the read fails.
int CrdIOMoltrane::ReadNextAlpha(CrdCursor* cursor, CrdPoint* out, int step)
{
    long long index = static_cast<long long>(cursor ? cursor->index : current) + step;
    if (index < 0 || index >= AlphaCount()) return 0;
    if (!ReadAlphaRecord(static_cast<int>(index), out)) return 0;
    current = static_cast<int>(index);
    if (cursor) cursor->index = current;
    return 1;
}

// Where a record of that name belongs: its own index when it exists, else the index of the first
// record above it.
int CrdIOMoltrane::AlphaInsertIndex(const char* name, int count)
{
    // A result of -1 means a name could not be read. Comparing with the last record first lets
    // points that arrive in ascending order be appended without a search.
    if (count == 0) return 0;
    char firstName[kOwnNameFieldSize], lastName[kOwnNameFieldSize];
    if (!ReadAlphaName(0, firstName) || !ReadAlphaName(count - 1, lastName)) return -1;
    int cLast = natural_compare(lastName, name);
    if (cLast < 0) return count;
    if (cLast == 0) return count - 1;
    if (natural_compare(firstName, name) >= 0) return 0;
    int lo = 0, hi = count - 1;
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        char midName[kOwnNameFieldSize];
        if (!ReadAlphaName(mid, midName)) return -1;
        int c = natural_compare(midName, name);
        if (c == 0) return mid;
        if (c < 0) lo = mid;
        else hi = mid;
    }
    return hi;
}

// Moves the records from index on up by one, from the end backwards, and writes record at index.
// Every record exists at least once at any moment; a failure moves them back.
bool CrdIOMoltrane::InsertAlphaRecord(int index, int count, const unsigned char* record)
{
    auto offset = [](long long i) { return kOwnAlphaHeaderSize + i * kOwnAlphaRecordSize; };
    long long oldSize = offset(count);
    unsigned char buf[kOwnAlphaRecordSize];
    // With 5 records and index 2, record 4 goes to 5, 3 to 4 and 2 to 3, and moved falls from 5 to
    // 2. Each record is copied up before its old place is overwritten.
    int moved = count;  // records index..moved-1 are still in place
    bool ok = true;
    for (int i = count - 1; ok && i >= index; --i) {
        ok = ReadAt(offset(i), buf, sizeof buf) && WriteAt(offset(i + 1), buf, sizeof buf);
        if (ok) moved = i;
    }
    if (ok) ok = WriteAt(offset(index), record, kOwnAlphaRecordSize);
    if (ok) return true;
    // Copies the shifted records down again, lowest first. This also repairs the place where a
    // write broke off halfway, because that record's intact copy lies one place higher; the cut
    // then removes the extra record at the end.
    for (int i = moved; i < count; ++i)
        if (ReadAt(offset(i + 1), buf, sizeof buf)) WriteAt(offset(i), buf, sizeof buf);
    Truncate(oldSize);
    return false;
}

int CrdIOMoltrane::WriteAlpha(const CrdPoint* pt, int quiet)
{
    char name[kCrdNameSize];
    bounded_copy(name, pt->name);
    trim_string(name, 0, nullptr, nullptr);
    if (!name[0]) {
        if (!quiet) acutPrintf("\nInvalid point number: empty string.");
        lastError = kCrdNameBlank;
        return 0;
    }
    // The length is tested on the trimmed name, so surrounding blanks don't count. A longer name
    // is refused instead of being cut, as a cut name could fall on another point's record.
    if (strlen(name) > static_cast<size_t>(kOwnNameChars)) {
        lastError = kCrdNameTooLong;
        return 0;
    }
    if (strlen(pt->description) >= static_cast<size_t>(kOwnTextFieldSize)) {
        lastError = kCrdDescTooLong;
        return 0;
    }
    alpha_key(name, name);
    unsigned char rec[kOwnAlphaRecordSize] = {0};
    put_le_double(rec + kNorth, pt->y);
    put_le_double(rec + kEast, pt->x);
    put_le_double(rec + kElev, pt->z);
    put_text_field(rec + kDesc, kOwnTextFieldSize, pt->description);
    put_text_field(rec + kName, kOwnNameFieldSize, name);

    int count = AlphaCount();
    int index = AlphaInsertIndex(name, count);
    if (index < 0) {
        lastError = kCrdReadWriteFailed;
        return 0;
    }
    char there[kOwnNameFieldSize] = "";
    // The index alone doesn't tell a match from the next higher record, so the name there is
    // compared again. Overwriting that higher record would lose a different point; an index equal
    // to count means the new record goes at the end.
    bool replace = index < count && ReadAlphaName(index, there) && natural_compare(there, name) == 0;
    bool ok = replace ? WriteAt(kOwnAlphaHeaderSize + static_cast<long long>(index) * kOwnAlphaRecordSize, rec, sizeof rec)
                      : InsertAlphaRecord(index, count, rec);
    if (!ok) {
        lastError = kCrdReadWriteFailed;
        return 0;
    }
    // The bounds are widened from the new name alone, without reading the file again; an empty
    // bound means there was no record before.
    if (!highestName[0] || natural_compare(name, highestName) > 0) SetHighestName(name);
    if (!lowestName[0] || natural_compare(name, lowestName) < 0) SetLowestName(name);
    current = index;
    return 1;
}

// ---- slots shared by both layouts --------------------------------------------------------------

int CrdIOMoltrane::FindPoint(const char* name, CrdPoint* out, int direction, int quiet, CrdCursor* cursor)
{
    lastError = 0;
    if (!file) {
        lastError = kCrdNotOpen;
        return 0;
    }
    if (!name) name = "";
    // The search fills a local point, so the caller's point is untouched when nothing is found.
    CrdPoint p;
    int found = layout == 0 ? FindNumeric(name, &p, direction, quiet) : FindAlpha(name, &p, direction, cursor);
    if (found) out->Copy(&p);
    return found;
}

int CrdIOMoltrane::ReadNext(CrdCursor* cursor, CrdPoint* out, int step)
{
    if (!file) return 0;
    // Both fill out only with a point read whole.
    return layout == 0 ? ReadNextNumeric(cursor, out, step) : ReadNextAlpha(cursor, out, step);
}

int CrdIOMoltrane::WritePoint(const CrdPoint* pt, int quiet, CrdPoint* previous)
{
    // The point being replaced is looked up before the write, quietly and by exact name, and
    // handed back through previous. A name not yet in the file gives a default point there.
    CrdPoint old;
    if (!FindPoint(pt->name, &old, 0, 1, nullptr)) old = CrdPoint();
    if (previous) previous->Copy(&old);
    // For a new point the lookup has just set "not found", which is no error for a write, so it is
    // cleared.
    lastError = 0;
    if (!file) {
        lastError = kCrdNotOpen;
        return 0;
    }
    return layout == 0 ? WriteNumeric(pt, quiet) : WriteAlpha(pt, quiet);
}

// Reads the stored header, changes only its number, date and text, and writes it back, so the
// highest point number or the format mark in the other bytes survives.
int CrdIOMoltrane::WriteHeader()
{
    lastError = 0;
    bool ok;
    if (layout == 1) {
        unsigned char head[kOwnAlphaHeaderSize];
        ok = ReadAt(0, head, sizeof head);
        if (ok) {
            put_le_double(head + 0, atof(headerNumber));
            put_text_field(head + 8, kOwnTextFieldSize, headerDate);
            put_text_field(head + 40, kOwnTextFieldSize, headerText);
            ok = WriteAt(0, head, sizeof head);
        }
    } else {
        unsigned char head[kOwnNumericHeaderSize];
        ok = ReadAt(0, head, sizeof head);
        if (ok) {
            put_le_double(head + 8, atof(headerNumber));
            // The numeric layout holds the date as a double, so a date set as "3/15/2024" reads
            // back as "2024.0315" at the next Open.
            put_le_double(head + 16, header_date_value(headerDate));
            put_text_field(head + 24, kOwnTextFieldSize, headerText);
            ok = WriteAt(0, head, sizeof head);
        }
    }
    if (!ok) {
        lastError = kCrdReadWriteFailed;
        return 0;
    }
    return 1;
}

int CrdIOMoltrane::SetHeaderText(const char* text)
{
    // The new value is stored first because WriteHeader takes all three header fields from the
    // object, not from arguments.
    StoreHeaderText(text);
    return WriteHeader();
}

int CrdIOMoltrane::SetHeaderNumber(const char* text)
{
    StoreHeaderNumber(text);
    return WriteHeader();
}

int CrdIOMoltrane::SetHeaderDate(const char* text)
{
    StoreHeaderDate(text);
    return WriteHeader();
}

// Drops the notes of the points named by range from the notes file that belongs to this coordinate
// file. A null range, an empty notes path or an empty list ends it with nothing written.
void CrdIOMoltrane::DeleteNotesInRange(const char* range)
{
    if (!range) return;
    char notesPath[kPathSize];
    notes_file_path(notesPath, sizeof notesPath, path);
    if (!notesPath[0]) return;
    PointNote* list = read_point_notes(notesPath);
    if (!list) return;
    auto inRange = [](const char* id, void* data) { return point_in_range(id, static_cast<const char*>(data)); };
    // The returned list replaces the old pointer, since the first note may be among those removed.
    // The const_cast only fits the range through the void* parameter; the callback turns it back
    // to const before use.
    list = remove_point_notes_if(list, inRange, const_cast<char*>(range));
    write_point_notes(notesPath, list);
    free_point_notes(list);
}
