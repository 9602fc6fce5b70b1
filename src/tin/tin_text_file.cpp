// MtTIN: LoadTinFile (text, binary and fault-line forms) and Write (the text form; the binary
// forms are in tin_binary_file.cpp).
#include "tin/mt_buffered_file.h"
#include "tin/mt_tin.h"
#include "tin/tin_file_format.h"
#include "tin/tin_file_services.h"
#include "tin/tin_services.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <sys/stat.h>

namespace {

// With the NUL this matches fgets on a buffer of 255. A line of 300 characters arrives as a piece
// of 254 and one of 46.
constexpr int kPiece = 254;  // a line is read in pieces of at most this many characters
constexpr int kSlack = 8;    // bytes after a buffer that a field's digits may be loaded with
constexpr int kBuffer = 1 << 16;

// fgets of pieces of at most kPiece characters, through a read-ahead buffer.
class LineReader {
public:
    explicit LineReader(FILE* f) : file(f) {}
    // The next piece (it ends after its line feed when it holds one), NUL-terminated; false at the end.
    bool Next(const char** text, int* length)
    {
        // The order matters: NextInPlace sets last and lastLength, which Terminated copies from.
        if (!NextInPlace(text, length)) return false;
        *text = Terminated();
        return true;
    }
    // The same where the piece lies in the buffer, not NUL-terminated (good until the next call).
    bool NextInPlace(const char** text, int* length)
    {
        if (start == filled && !Fill()) return false;
        // Fewer than 254 unread characters may be the front of a longer line, so they are moved to
        // the start of the buffer and more is read behind them. Without this a line would be split
        // wherever the buffer happens to end. The ranges can overlap, hence memmove.
        if (filled - start < kPiece && !ended) {
            std::memmove(buffer, buffer + start, filled - start);
            filled -= start;
            start = 0;
            Fill();
        }
        const int available = std::min(filled - start, kPiece);
        const char* at = buffer + start;
        const void* feed = std::memchr(at, '\n', available);
        // The line feed counts as part of the piece. Without one in reach, the piece is whatever
        // is available, up to the limit.
        const int n = feed != nullptr ? static_cast<int>(static_cast<const char*>(feed) - at) + 1 : available;
        start += n;
        last = at;
        lastLength = n;
        *text = at;
        *length = n;
        return n > 0;
    }
    // The last piece NUL-terminated.
    const char* Terminated()
    {
        // last points into the read buffer, which the next read may shift, so this must be called
        // before asking for another piece.
        std::memcpy(line, last, lastLength);
        line[lastLength] = '\0';
        return line;
    }

private:
    // Appends file data after the unread bytes and tells whether any unread byte is there. The
    // unread part is start up to filled, and the caller has moved it to the front, or used it up,
    // so there is room behind it.
    bool Fill()
    {
        if (ended) return start < filled;
        // With everything used up, both indexes go back to 0 and the whole buffer is free.
        if (start == filled) start = filled = 0;
        const size_t got = std::fread(buffer + filled, 1, kBuffer - filled, file);
        // A short read does not end the input; only a read of nothing does, whether from end of
        // file or from an error.
        if (got == 0) ended = true;
        filled += static_cast<int>(got);
        return start < filled;
    }

    FILE* file;
    // The read never fills the extra bytes. They let Digits8 load eight bytes from a field that
    // ends at the last one.
    char buffer[kBuffer + kSlack] = {};
    char line[kPiece + 1 + kSlack] = {};
    const char* last = buffer;
    int lastLength = 0;
    int start = 0, filled = 0;
    bool ended = false;
};

// The fields of one line, read as sscanf reads them; the line ends at `end` or at a NUL.
class Fields {
public:
    Fields(const char* text, const char* last) : p(text), end(last) {}
    explicit Fields(const char* text) : Fields(text, text + std::strlen(text)) {}
    const char* At() const { return p; }
    // The characters are skipped unseen; their value is not checked. Fails when the line ends
    // first.
    bool SkipChars(int n)
    {
        for (int i = 0; i < n; ++i)
            if (p == end || *p++ == '\0') return false;
        return true;
    }
    // No blanks are skipped before the comma, whereas the number readers skip those before a
    // number.
    bool Comma() { return p != end && *p == ',' ? (++p, true) : false; }
    bool Long(long long* v)
    {
        SkipBlanks();
        const char* s = p;
        if (s != end && *s == '+') ++s;
        // Up to 16 digits: read here; anything else as from_chars reads it.
        const char* q = s != end && *s == '-' ? s + 1 : s;
        const char* const digits = q;
        uint64_t value = 0;
        // DigitRun stops after 16 digits, so a digit still standing at q means a longer number,
        // which goes to from_chars with its overflow check. Sixteen digits always fit a signed
        // 64-bit value.
        if (DigitRun(&q, &value) && (q == end || !isDigit(*q))) {
            *v = digits != s ? -static_cast<long long>(value) : static_cast<long long>(value);
            p = q;
            return true;
        }
        auto [next, ec] = std::from_chars(s, end, *v);
        if (ec != std::errc()) return false;
        p = next;
        return true;
    }
    bool Double(double* v)
    {
        SkipBlanks();
        const char* s = p;
        // from_chars takes no plus sign, so it is stepped over here. It stays in place before a
        // minus, so that "+-5" fails rather than reading as -5.
        if (s != end && *s == '+' && (s + 1 == end || s[1] != '-')) ++s;
        // The quick way is tried first and answers null for whatever it does not cover, such as
        // exponents, long numbers or no number. from_chars then starts again from the same s.
        if (const char* next = PlainDecimal(s, v)) {
            p = next;
            return true;
        }
        auto [next, ec] = std::from_chars(s, end, *v);
        if (ec != std::errc() && ec != std::errc::result_out_of_range) return false;
        p = next;
        return true;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // The digits at q, at most 8 and not past end: their count, their value in *v.
    int Digits8(const char* q, uint64_t* v) const
    {
        uint64_t w;
        // Eight bytes are loaded however near the end is; memcpy makes this valid at any
        // alignment. Text from another buffer would need the same spare bytes after it.
        std::memcpy(&w, q, sizeof w);  // the buffers hold kSlack bytes after their end
        // The steps below need the first character in the lowest byte.
        if constexpr (std::endian::native != std::endian::little) w = __builtin_bswap64(w);
        // A byte that is not a digit is nonzero here (bytes after the first such one may be wrong).
        const uint64_t other = ((w & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u) |
                               (((w + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u);
        // The lowest nonzero byte marks the first character that is not a digit. Carries from the
        // addition above move only to higher bytes, so everything up to that one is right.
        int n = other != 0 ? __builtin_ctzll(other) / 8 : 8;
        // Digits beyond end belong to the next line or to old buffer contents and must not count.
        n = static_cast<int>(std::min<ptrdiff_t>(n, end - q));
        // Needed before the shift, which by 64 bits would be undefined. *v is left alone, so
        // callers start it at 0.
        if (n == 0) return 0;
        w <<= 8 * (8 - n);  // leading zeros in the low bytes
        // Neighbouring digits are joined into pairs, then fours, then all eight: "12345678" gives
        // 12, 34, 56, 78, then 1234 and 5678, then 12345678. For "123" the shift above puts five
        // zeros in front, and the result is 123.
        w = (w & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
        w = (w & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
        *v = (w & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32;
        return n;
    }
    // The digits at *q, at most 16: their value in *v, *q after them; their count.
    int DigitRun(const char** q, uint64_t* v) const
    {
        static constexpr uint64_t kTens[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        uint64_t high = 0, low = 0;
        int n = Digits8(*q, &high);
        *q += n;
        *v = high;
        // Fewer than eight digits means the run has ended, so there is no second load.
        if (n < 8) return n;
        // For "1234567890" high is 12345678, more is 2 and low is 90, which makes 12345678 * 100 +
        // 90. Callers must look at the next character themselves, as the run may go on past 16
        // digits.
        const int more = Digits8(*q, &low);
        *q += more;
        *v = high * kTens[more] + low;
        return n + more;
    }
    // [-]digits[.digits] of at most 15 digits and no exponent after it: m / 10^k of two exact
    // doubles, rounded once, is what from_chars answers. Its end, or null for anything else.
    const char* PlainDecimal(const char* s, double* v) const
    {
        static constexpr double kTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        // The same powers as integers, so that the digits are joined without any rounding before
        // the one division.
        static constexpr uint64_t kWholeTens[16] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                                    10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                                    100000000000ull, 1000000000000ull, 10000000000000ull,
                                                    100000000000000ull, 1000000000000000ull};
        const char* q = s != end && *s == '-' ? s + 1 : s;
        uint64_t whole = 0, part = 0;
        const int count = DigitRun(&q, &whole);
        int fraction = 0;
        // A whole part of 16 digits is already too long, so its fraction is not read.
        if (count <= 15 && q != end && *q == '.') {
            ++q;
            fraction = DigitRun(&q, &part);
        }
        // A lone sign or point is no number, but "5." and ".5" both pass.
        if (count == 0 && fraction == 0) return nullptr;
        // This must come before the tables are used: fraction can be 16 and they end at 15.
        // Leading zeros count as digits too, so "0.123456789012345" has 16 and goes to from_chars.
        if (count + fraction > 15 || (q != end && (isDigit(*q) || *q == 'e' || *q == 'E'))) return nullptr;
        // For "-12.50" whole is 12, part is 50 and fraction is 2, so 1250 / 100 gives 12.5 and the
        // sign is put on last. Fifteen digits stay below 2^53, so both operands are exact.
        const double value = static_cast<double>(whole * kWholeTens[fraction] + part) / kTens[fraction];
        *v = *s == '-' ? -value : value;
        return q;
    }
    void SkipBlanks()
    {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    }
    const char* p;
    const char* end;
};

// "%*3c,%ld,..." with n numbers after the tag: longs where isReal is false.
bool readTagged(Fields f, int n, const bool* isReal, long long* longs, double* reals, const char** after = nullptr)
{
    // The tag is passed over without a check; finding out which tag it is falls to the caller.
    if (!f.SkipChars(3)) return false;
    // Field i lands at index i of longs or reals, and the other array keeps its value there. On
    // failure the fields before the bad one have already been stored.
    for (int i = 0; i < n; ++i)
        if (!f.Comma() || !(isReal[i] ? f.Double(&reals[i]) : f.Long(&longs[i]))) return false;
    if (after != nullptr) *after = f.At();
    return true;
}

// For a NUL-terminated line, since the end is found with strlen.
bool readTagged(const char* line, int n, const bool* isReal, long long* longs, double* reals)
{
    return readTagged(Fields(line), n, isReal, longs, reals);
}

enum class Tag { kNone, kPoint, kEdge, kTriangle };

// Looks at four characters, so the caller must make sure that many can be read at q.
Tag tagOf(const char* q)
{
    if (std::memcmp(q, "PNT,", 4) == 0) return Tag::kPoint;
    if (std::memcmp(q, "EDG,", 4) == 0) return Tag::kEdge;
    if (std::memcmp(q, "TRI,", 4) == 0) return Tag::kTriangle;
    return Tag::kNone;
}

// True when a tag with its comma ends in from .. end (before a NUL) and starts at or after line.
bool tagEndsIn(const char* line, const char* from, const char* end)
{
    // The search goes by commas and looks back three characters, which the test against line keeps
    // inside the line.
    for (const char* q = from; q != end && *q != '\0'; ++q)
        if (*q == ',' && q - line >= 3 && tagOf(q - 3) != Tag::kNone) return true;
    return false;
}

bool readFaultPoint(const char* line, double xyz[3])
{
    Fields f(line);
    // The first character, S or a blank in the files SaveAs writes, is skipped. Text after the
    // third number, such as "tin", is ignored.
    return f.SkipChars(1) && f.Double(&xyz[0]) && f.Double(&xyz[1]) && f.Double(&xyz[2]);
}

int percentOf(long long bytes, long long size)
{
    // Rounded up, so 1 byte of 1000 already shows 1 percent. An unknown size of 0 stays at 0
    // instead of dividing by it.
    return size > 0 ? static_cast<int>(std::ceil(static_cast<double>(bytes) * 100.0 / static_cast<double>(size))) : 0;
}

}  // namespace

// Looks at the first bytes to tell text from binary, opens the file again in the fitting mode and
// adds its records to what the TIN already holds. Returns 0 when the file cannot be opened,
// recognised or fully read. Records added before a damaged one stay in the TIN.
int MtTIN::LoadTinFile(const char* path, int buildTriangles)
{
    FILE* f = tinOpenFile(path, "rb");
    if (f == nullptr) {
        tinPrintf("File '%s' not found\n", path != nullptr ? path : "");
        return 0;
    }
    char head[2], rest[256];
    // Both reads must be complete, so a file under 257 bytes is refused without a message.
    const bool readable = std::fread(head, 1, 2, f) == 2 && std::fread(rest, 1, 255, f) == 255;
    std::fclose(f);
    if (!readable) return 0;
    const bool text = head[0] == '#';
    if (!text) {
        // The last byte read gives way to a NUL, which strstr needs.
        rest[254] = '\0';
        if (std::strstr(rest, "#Quenlor DTM") == nullptr) {
            tinPrintf("TIN file is not in Quenlor TIN format. Please consider using LandXML to import TIN into Quenlor "
                      "format.\n");
            return 0;
        }
    }
    f = tinOpenFile(path, text ? "r" : "rb");
    if (f == nullptr) {
        tinPrintf("File '%s' not found\n", path);
        return 0;
    }
    struct stat st {};
    // If the size cannot be had it is 0, and the progress then stays at 0 percent.
    const long long size = fstat(fileno(f), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    // Taken before anything is added, so that the closing messages can tell loading into an empty
    // TIN from adding to a filled one.
    const int pointsBefore = points->Count(), edgesBefore = edges->Count(), trianglesBefore = triangles.Count();
    char message[160];
    // The callback hears every message given to say; print decides about the command line alone.
    auto say = [&](bool print) {
        if (messageCallback) messageCallback(message);
        if (print) tinPrintf("%s", message);
    };
    // Point lines in a row are added as one batch before any other line is taken; so are edge
    // lines and triangle lines (their progress lines after the records before them are added).
    PendingPoints pending;
    // These turn a record's number in the file into a handle of this TIN. A record's number is its
    // place among the lines of its kind; the number written on point and edge lines is read but
    // not used.
    ReadMap pointMap, edgeMap;
    auto addPending = [&] { pending.AddTo(*this, pointMap); };
    RecordBatch batch(*this, edgeMap, [&](long long at) {
        tinProgressPos(percentOf(at, size));
        sayLoaded(*this, pending.Count());
    });
    bool damaged = false;
    std::unique_ptr<LineReader> reader;
    bool faultForm = false;
    if (text) {
        reader = std::make_unique<LineReader>(f);
        const char* line = nullptr;
        int length = 0;
        if (!reader->Next(&line, &length)) length = 0;
        // An empty first read leaves line null, so the length is tested before strstr. The header
        // SaveAs gives a fault file lacks the text searched for, which is how such a file is
        // known.
        faultForm = length == 0 || std::strstr(line, "#Quenlor") == nullptr;
        // Fault lines carry no triangles, so the caller's wish to build them stands. The other
        // text form brings its own, and building is switched off.
        if (faultForm) tolerance = 1e-4;
        else buildTriangles = 0;
        tinProgressStart("Loading TIN...", 0, 100);
    }
    std::snprintf(message, sizeof message, "\nLoading edges...\n");
    say(!quiet);
    if (!text) {
        loadFault = 0;
        MtBufferedFile in(f);
        // The size is capped to what an int holds.
        LoadBinaryAt(in, static_cast<int>(std::min<long long>(size, INT32_MAX)), 0);
        if (loadFault != 0) {
            tinPrintf("Error: TIN file '%s' is damaged at record %lld\n", path, static_cast<long long>(loadFault));
            damaged = true;
        }
    } else {
        // The first line has been taken above, so counting starts at 1 and the first line of the
        // loop is number 2.
        long long bytes = 0, lineNumber = 1, units = 0;
        const char* line = nullptr;
        int length = 0;
        static const bool kPoint[4] = {false, true, true, true}, kEdge[4] = {false, false, false, true},
                          kTriangle[4] = {false, false, false, false};
        // A line that cannot be read ends the reading: the file is damaged.
        auto cannotRead = [&](const char* what) {
            tinPrintf("Error: TIN file '%s', line %lld: the %s cannot be read\n", path, lineNumber, what);
            damaged = true;
        };
        while (!damaged && reader->NextInPlace(&line, &length)) {
            ++lineNumber;
            bytes += length;
            if (faultForm) {
                line = reader->Terminated();
                double a[3], b[3];
                if (!readFaultPoint(line, a)) {
                    cannotRead("fault point");
                    break;
                }
                // The point goes in before its partner is read. If the file ends between the two,
                // it stays without an edge and the file does not count as damaged.
                const int first = AddPointXYZ(a);
                if (!reader->Next(&line, &length)) break;
                ++lineNumber;
                bytes += length;
                if (!readFaultPoint(line, b)) {
                    cannotRead("fault point");
                    break;
                }
                AddEdge(first, AddPointXYZ(b), 0.0);
            } else {
                long long n[4] = {0, 0, 0, 0};
                double r[4] = {0, 0, 0, 0};
                // A line with one tag, at its start, read in one pass; any other through the
                // searches for every tag below.
                const char* const end = line + length;
                // The length test protects the four-character comparison on very short lines such
                // as an empty one.
                const Tag tag = length >= 4 ? tagOf(line) : Tag::kNone;
                const bool* kinds = tag == Tag::kPoint ? kPoint : tag == Tag::kEdge ? kEdge : kTriangle;
                const char* after = nullptr;
                // For "EDG,4,1,2,0.00000000" this gives n = 4, 1, 2 and r[3] = 0. A further tag
                // after the fourth field sends the line to the slower branch.
                const bool plain = tag != Tag::kNone && readTagged(Fields(line, end), 4, kinds, n, r, &after) &&
                                   !tagEndsIn(line, after, end);
                if (plain && tag == Tag::kPoint) {
                    // Edges or triangles still waiting belong before this point, so they are added
                    // first.
                    batch.Flush();
                    pending.Add(r[1], r[2], r[3]);
                } else if (plain && tag == Tag::kEdge) {
                    // The edge's ends are looked up in pointMap in the next lines, so the points
                    // read so far must have their handles by then.
                    addPending();
                    batch.Start(RecordBatch::kEdges, 0);
                    batch.Edge(mapEntry(pointMap, n[1]), mapEntry(pointMap, n[2]), r[3], false, 0, 0);
                } else if (plain) {
                    addPending();
                    batch.Start(RecordBatch::kTriangles, 0);
                    batch.Triangle(mapSigned(edgeMap, n[0]), mapSigned(edgeMap, n[1]), mapSigned(edgeMap, n[2]),
                                   static_cast<uint8_t>(n[3]));
                } else {
                    // The line is handled directly from here on, so waiting records go in first to
                    // keep the file's order.
                    batch.Flush();
                    line = reader->Terminated();
                    // The quick attempt may have stored some fields before it failed.
                    std::fill(n, n + 4, 0);
                    std::fill(r, r + 4, 0.0);
                    const bool hasPoint = std::strstr(line, "PNT,") != nullptr;
                    // A line with nothing but a point joins the waiting batch. Otherwise the
                    // points go in now, as an edge or triangle may need them.
                    if (!hasPoint || std::strstr(line, "EDG,") != nullptr || std::strstr(line, "TRI,") != nullptr)
                        addPending();
                    if (hasPoint) {
                        if (!readTagged(line, 4, kPoint, n, r)) {
                            addPending();
                            cannotRead("point line");
                            break;
                        }
                        pending.Add(r[1], r[2], r[3]);
                        // An edge on the same line may name this very point.
                        if (std::strstr(line, "EDG,") != nullptr) addPending();
                    }
                    if (std::strstr(line, "EDG,") != nullptr) {
                        if (!readTagged(line, 4, kEdge, n, r)) {
                            cannotRead("edge line");
                            break;
                        }
                        edgeMap.push_back(AddEdge(mapEntry(pointMap, n[1]), mapEntry(pointMap, n[2]), r[3]));
                    }
                    // A line holding none of the three tags ends up here with nothing read and is
                    // passed over without an error.
                    if (std::strstr(line, "TRI,") != nullptr) {
                        if (!readTagged(line, 4, kTriangle, n, r)) {
                            cannotRead("triangle line");
                            break;
                        }
                        const int t = AddFileTriangle(mapSigned(edgeMap, n[0]), mapSigned(edgeMap, n[1]),
                                                      mapSigned(edgeMap, n[2]));
                        // When the triangle could not be added, the lookup gives null and the flag
                        // is dropped.
                        if (MtTri* tri = Triangle(t)) tri->flag = static_cast<uint8_t>(n[3]);
                    }
                }
            }
            // Progress is reported once in 5000 rounds; in the fault form a round takes two lines.
            if (++units % 5000 == 0) batch.Tick(bytes);
        }
    }
    // Points flush the batch before they wait, and edges and triangles add the points first, so at
    // most one of these two still has something to add.
    batch.Flush();
    addPending();
    std::fclose(f);
    if (text) tinProgressEnd();
    if (damaged) return 0;
    if (pointsBefore == 0)
        std::snprintf(message, sizeof message, "Loaded %ld points and %ld edges\n", static_cast<long>(points->Count()),
                      static_cast<long>(edges->Count()));
    else
        std::snprintf(message, sizeof message, "Added %ld points and %ld edges\n",
                      static_cast<long>(points->Count() - pointsBefore), static_cast<long>(edges->Count() - edgesBefore));
    say(!quiet);
    if (buildTriangles) {
        if (messageCallback) messageCallback("Creating Triangles...\n");
        AnalyzeStructure(-1);
        if (trianglesBefore == 0)
            std::snprintf(message, sizeof message, "Created %ld triangles\n", static_cast<long>(triangles.Count()));
        else
            std::snprintf(message, sizeof message, "Added %ld triangles\n",
                          static_cast<long>(triangles.Count() - trianglesBefore));
        say(!quiet);
        int removed = 0;
        // Edges that got no triangle on either side are removed. The structure is analysed again
        // only if that happened, and the locator is built last, on the final triangles.
        for (int h = 1; h <= edges->count; ++h)
            if (MtUniEdge* e = Edge(h); e != nullptr && e->negTri == 0 && e->posTri == 0) {
                DeleteEdge(h);
                ++removed;
            }
        if (removed > 0) {
            if (!quiet) tinPrintf("Removed %d disconnected edge(s).\n", removed);
            AnalyzeStructure(-1);
        }
        BuildLocatorTin(100, 0, 0, 0);
    }
    return 1;
}

void MtTIN::Write(FILE* file, int format, int selectedOnly, int revisionMode)
{
    MtBufferedFile out(file);
    WriteTo(out, format, selectedOnly, revisionMode);
}

namespace {

// The text form, points, edges and triangles as its lines.
void writeText(MtTIN& tin, MtBufferedFile& stream, int selectedOnly)
{
    WriteBuffer out(stream);
    constexpr size_t kLine = 1100;  // the longest line: three coordinates of about 330 digits
    char header[64];
    const int n = std::snprintf(header, sizeof header, kTinHeaderFormat, kTinRevision);
    out.Put(header, static_cast<size_t>(n));
    // Index is the handle, which starts at 1, hence the extra entry. A 0 means that the record was
    // not written.
    WriteMap pointMap(tin.points->count + 1, 0), edgeMap(tin.edges->count + 1, 0);
    int next = 0;
    for (int h = 1; h <= tin.points->count; ++h) {
        MtPoint* p = tin.Point(h);
        if (p == nullptr || (selectedOnly && p->flags != 1)) continue;
        // Numbers run without gaps: if handles 1, 3 and 4 are written they become 1, 2 and 3. This
        // matches the loader, which counts lines.
        pointMap[h] = ++next;
        // Room for the longest line is reserved first, and Commit takes over just the part up to
        // q.
        char* q = out.Reserve(kLine);
        char* const end = q + kLine;
        std::memcpy(q, "PNT,", 4);
        q = putInt(q + 4, end, next);
        *q++ = ',';
        q = putFixed8(q, end, p->x);
        *q++ = ',';
        q = putFixed8(q, end, p->y);
        *q++ = ',';
        q = putFixed8(q, end, p->z);
        *q++ = '\n';
        out.Commit(q);
    }
    next = 0;
    for (int h = 1; h <= tin.edges->count; ++h) {
        MtUniEdge* e = tin.Edge(h);
        if (e == nullptr || (selectedOnly && e->flags != 1)) continue;
        edgeMap[h] = ++next;
        char* q = out.Reserve(kLine);
        char* const end = q + kLine;
        std::memcpy(q, "EDG,", 4);
        q = putInt(q + 4, end, next);
        *q++ = ',';
        q = putInt(q, end, writtenNumber(pointMap, e->Lower()));
        *q++ = ',';
        q = putInt(q, end, writtenNumber(pointMap, e->Higher()));
        // Twelve characters without the NUL. The loader expects a fourth field on an edge line and
        // reads it as a real number.
        std::memcpy(q, ",0.00000000\n", 12);
        out.Commit(q + 12);
    }
    for (int h = 1; h <= tin.triangles.count; ++h) {
        MtTri* t = tin.Triangle(h);
        if (t == nullptr || (selectedOnly && t->selected != 1)) continue;
        char* q = out.Reserve(kLine);
        char* const end = q + kLine;
        std::memcpy(q, "TRI", 3);
        q += 3;
        // A triangle line has no number of its own: its fields are the three edges and the flag,
        // in the order the loader reads them. Edges come before triangles in the file so that the
        // loader can resolve them.
        for (int entry : {t->e1, t->e2, t->e3}) {
            *q++ = ',';
            q = putInt(q, end, writtenSigned(edgeMap, entry));
        }
        *q++ = ',';
        q = putInt(q, end, t->flag);
        *q++ = '\n';
        out.Commit(q);
    }
}

}  // namespace

void writeBinaryTin(MtTIN& tin, MtBufferedFile& out, int format, int selectedOnly, int revisionMode);

// Format 0 is the text form, for which revisionMode has no effect; other values go to the binary
// writer. With selectedOnly the caller must have set the marks beforehand, as SaveAs does.
void MtTIN::WriteTo(MtBufferedFile& out, int format, int selectedOnly, int revisionMode)
{
    if (format == 0) writeText(*this, out, selectedOnly);
    else writeBinaryTin(*this, out, format, selectedOnly, revisionMode);
}
