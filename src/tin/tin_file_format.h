// Shared pieces of the TIN file readers and writers: the header text, the number maps, the
// fixed-point formatting of the text form, the point batches and the progress line.
#pragma once

#include "tin/mt_buffered_file.h"
#include "tin/mt_tin.h"
#include "tin/tin_services.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

inline constexpr const char* kTinRevision = "$Revision: 1.28.4.1 $";
inline constexpr const char* kTinHeaderFormat = "#Quenlor DTM %s\n";

// The handles a reader gives a file's numbers: number n at index n - 1.
using ReadMap = std::vector<int>;

// The map entry of a file number; 0 for a number outside the map.
inline int mapEntry(const ReadMap& map, long long number)
{
    if (number < 1 || number > static_cast<long long>(map.size())) return 0;
    return map[static_cast<size_t>(number - 1)];
}

// sign(n) x the entry of |n|: a signed edge number of a file as a signed edge handle. Entries
// that are not handles (0, and -1 for an edge refused by AddEdge) give 0.
inline int mapSigned(const ReadMap& map, long long n)
{
    if (n < -INT32_MAX || n > INT32_MAX) return 0;
    const int entry = mapEntry(map, n < 0 ? -n : n);
    if (entry <= 0) return 0;
    return n < 0 ? -entry : entry;
}

// The numbers a writer gives the handles: index h holds the file number of handle h, 0 for one
// not written.
using WriteMap = std::vector<int32_t>;
inline int32_t writtenNumber(const WriteMap& map, int h) { return h >= 0 && h < static_cast<int>(map.size()) ? map[h] : 0; }
inline int32_t writtenSigned(const WriteMap& map, int h) { return h < 0 ? -writtenNumber(map, -h) : writtenNumber(map, h); }

// Collects what a writer writes and hands it to the stream in pieces of 64 KB.
class WriteBuffer {
public:
    explicit WriteBuffer(MtBufferedFile& o) : out(o) {}
    ~WriteBuffer() { Flush(); }
    WriteBuffer(const WriteBuffer&) = delete;
    WriteBuffer& operator=(const WriteBuffer&) = delete;
    // Room for n more bytes (n at most 2048) at the returned place; Commit(end) takes them.
    char* Reserve(size_t n)
    {
        if (used + n > sizeof bytes) Flush();
        return bytes + used;
    }
    void Commit(const char* end) { used = static_cast<size_t>(end - bytes); }
    void Put(const void* data, size_t n)
    {
        char* p = Reserve(n);
        std::memcpy(p, data, n);
        Commit(p + n);
    }
    void Flush()
    {
        if (used != 0) out.Write(bytes, 1, used);
        used = 0;
    }

private:
    MtBufferedFile& out;
    char bytes[1 << 16];
    size_t used = 0;
};

// Writes v as "%.8f" would; returns the end.
inline char* putFixed8(char* p, char* end, double v) { return std::to_chars(p, end, v, std::chars_format::fixed, 8).ptr; }

inline char* putInt(char* p, char* end, long long v) { return std::to_chars(p, end, v).ptr; }

// Point records read in a row, added to the TIN as one batch before any other record is taken;
// their handles go to the file's point numbering in order.
class PendingPoints {
public:
    void Add(double x, double y, double z) { xyz.insert(xyz.end(), {x, y, z}); }
    long Count() const { return static_cast<long>(xyz.size() / 3); }
    void AddTo(MtTIN& tin, ReadMap& pointMap)
    {
        if (xyz.empty()) return;
        const size_t first = pointMap.size();
        pointMap.resize(first + xyz.size() / 3);
        tin.AddPointsXYZ(xyz.data(), static_cast<int>(xyz.size() / 3), pointMap.data() + first);
        xyz.clear();
    }

private:
    std::vector<double> xyz;
};

// Edge records, triangle records by edges or triangle records by corners read in a row: handed
// to the TIN as one batch (AddEdgesInOrder and the like) before a record of another kind is taken,
// when it is full or on Flush. A progress line due after one of its records comes after that
// record was added (tin_bulk_elements.cpp).
class RecordBatch {
public:
    enum Kind { kNone, kEdges, kTriangles, kCorners };
    static constexpr size_t kMostRecords = size_t{1} << 22;

    // edgeMap: the handles of the edges added go to its end; progress(bytes): a progress line.
    RecordBatch(MtTIN& t, ReadMap& edges, std::function<void(long long)> progressLine)
        : tin(t), edgeMap(edges), progress(std::move(progressLine)) {}
    bool Empty() const { return count == 0; }
    // A record of this kind follows: the batch of another kind, or a full one, goes in first;
    // a new batch keeps room for `expected` records.
    void Start(Kind k, long long expected)
    {
        if (kind != k || count >= kMostRecords) Flush();
        if (count == 0) {
            kind = k;
            if (expected > 0) Reserve(expected);
        }
        ++count;
    }
    // After Start(kEdges): the ends' point handles, the value and, when withFlags, the flags.
    void Edge(int a, int b, double value, bool withFlags, uint8_t edgeFlags, uint8_t breakFlags)
    {
        ends.push_back(a);
        ends.push_back(b);
        values.push_back(value);
        flags.insert(flags.end(), {static_cast<uint8_t>(withFlags), edgeFlags, breakFlags});
    }
    // After Start(kTriangles) (signed edge handles) or Start(kCorners) (point handles).
    void Triangle(int a, int b, int c, uint8_t flag)
    {
        ends.insert(ends.end(), {a, b, c});
        flags.push_back(flag);
    }
    // A progress line after the records so far: kept for the batch's last record when there is one.
    void Tick(long long bytes)
    {
        if (count == 0) progress(bytes);
        else ticks.push_back({count - 1, bytes});
    }
    void Flush();

private:
    void Reserve(long long expected);

    struct Due {
        size_t record;    // the line comes after this record
        long long bytes;  // the bytes read then
    };
    MtTIN& tin;
    ReadMap& edgeMap;
    std::function<void(long long)> progress;
    Kind kind = kNone;
    size_t count = 0;
    std::vector<int> ends;       // edges: the two point handles; triangles: the three signed edge
                                 // handles; corners: the three point handles
    std::vector<double> values;  // edges
    std::vector<uint8_t> flags;  // edges: 1 when the record holds flags, then flags, break flags;
                                 // triangles: the flag
    std::vector<Due> ticks;
};

// A reader's progress line, to the message callback and, unless quiet, the command line; the
// points of a pending batch count as read.
inline void sayLoaded(MtTIN& tin, long pendingPoints)
{
    const long pointsRead = static_cast<long>(tin.points->count) + pendingPoints;
    const long edgesRead = static_cast<long>(tin.edges->count);
    char message[96];
    std::snprintf(message, sizeof message, "Loaded %ld points and %ld edges\n", pointsRead, edgesRead);
    if (tin.messageCallback) tin.messageCallback(message);
    if (!tin.quiet) tinPrintf("Loaded %ld points and %ld edges\r", pointsRead, edgesRead);
}
