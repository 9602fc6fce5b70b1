// MtTIN: the binary TIN file, its reader LoadBinary and the binary side of Write.
#include "tin/mt_buffered_file.h"
#include "tin/mt_tin.h"
#include "tin/tin_file_format.h"
#include "tin/tin_services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Converts a TIN to and from a stream of records, each a type byte, a length byte and a payload.
// The writer puts out points, then edges, then triangles, because the reader resolves file numbers
// through pointMap and edgeMap as it meets them. Those numbers are ranks in the stream: the number
// stored in a point or edge record is not read back. Snapshots nest between a begin and an end
// record, and each loads into a MtTIN of its own with fresh maps.
enum : uint8_t {
    kHeader = 0, kPoint = 1, kPlainEdge = 2, kTriangleByEdges = 3, kTriangleByPoints = 4, kSnapshotBegin = 7,
    kSnapshotEnd = 8, kSnapPoint = 9, kSnapPlainEdge = 10, kSnapTriangleByEdges = 11, kSnapTriangleByPoints = 12,
    kField = 13, kEdgeAttributes = 14, kEdge = 15, kSnapEdge = 16
};
constexpr int kDeepestSnapshot = 32;  // snapshots nested deeper are taken for damage

// Builds the value from the low byte up, so neither the host's byte order nor the alignment of p
// matters.
int32_t i32At(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

double f64At(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Low byte first: 258 is stored as 2, 1, 0, 0. The returned end position lets calls nest, the
// innermost one writing the first field.
uint8_t* putI32(uint8_t* p, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
    return p + 4;
}

uint8_t* putF64(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
    return p + 8;
}

// Rounds up, so 1 byte of 1000 already gives 1. The product is formed in double and cannot
// overflow an int; size must not be 0.
int percentOf(long long bytes, int size)
{
    return static_cast<int>(std::ceil(static_cast<double>(bytes) * 100.0 / static_cast<double>(size)));
}

const char* shortReadMessage(uint8_t type)
{
    switch (type) {
    case kPoint: case kSnapPoint: return "Error: Unable to read Point\n";
    case kPlainEdge: case kSnapPlainEdge: case kEdge: case kSnapEdge: return "Error: Unable to read Edge\n";
    case kEdgeAttributes: return "Error: Unable to read Edge data\n";
    default: return "Error: Unable to read Triangle\n";
    }
}

}  // namespace

int MtTIN::LoadBinary(FILE* file, int fileSize)
{
    loadFault = 0;
    MtBufferedFile in(file);
    return LoadBinaryAt(in, fileSize, 0);
}

// Reads records until the end of the file, a snapshot end or a fault, and returns the bytes
// counted, capped at INT32_MAX. A fileSize of 0, as used for snapshots, turns progress off. On a
// fault loadFault holds the 1-based number of the record at this depth, and what was read before
// it stays in the TIN.
int MtTIN::LoadBinaryAt(MtBufferedFile& in, int fileSize, int depth)
{
    // The records are taken from a read-ahead buffer; what it holds beyond them goes back after.
    const bool readAhead = in.buffered == 0 && in.file != nullptr;
    // Only the outermost call turns buffering on and hands the read-ahead back; nested calls find
    // buffered set and share the same buffer.
    if (readAhead) in.buffered = 1;
    ReadMap pointMap, edgeMap;
    long long bytes = 0, records = 0;
    if (fileSize) tinProgressStart("Loading TIN...", 0, 100);
    uint8_t payload[256];
    // Point records in a row are added as one batch before any other record is read.
    PendingPoints pending;
    // A progress line every kTick records; those of a batch's records come after those records
    // are added.
    constexpr long long kTick = 5000;
    RecordBatch batch(*this, edgeMap, [&](long long at) {
        tinProgressPos(percentOf(at, fileSize));
        sayLoaded(*this, pending.Count());
    });
    auto addPending = [&] {
        pending.AddTo(*this, pointMap);
        batch.Flush();
    };
    // Queued records are added before the message goes out, so everything ahead of the damaged
    // record is kept.
    auto fail = [&](const char* message) {
        addPending();
        if (messageCallback) messageCallback(message);
        tinPrintf("%s", message);
        loadFault = records + 1;
    };
    // A batch of the kind of this record (room for what the rest of the file can hold).
    auto startBatch = [&](RecordBatch::Kind kind, long long recordBytes) {
        // bytes already includes the current record, hence the + 1. With 300 bytes left and 15 per
        // triangle record, room is made for 21.
        batch.Start(kind, fileSize ? std::max(0LL, fileSize - bytes) / recordBytes + 1 : 0);
    };
    auto addEdgeRecord = [&](const uint8_t* r, bool withFlags) {
        startBatch(RecordBatch::kEdges, 22);
        // Byte 20 holds the break flags and byte 21 the flags, the reverse of their order in a
        // kEdgeAttributes record. Plain edges end before both and pass zeros.
        batch.Edge(mapEntry(pointMap, i32At(r + 4)), mapEntry(pointMap, i32At(r + 8)), f64At(r + 12), withFlags,
                   withFlags ? r[21] : uint8_t{0}, withFlags ? r[20] : uint8_t{0});
    };
    while (!in.Eof()) {
        const uint8_t* header = in.Take(2);
        if (header == nullptr) break;
        const uint8_t type = header[0], length = header[1];
        bytes += 2 + length;
        const bool pointRecord = type == kPoint || type == kSnapPoint;
        const bool edgeRecord = type == kPlainEdge || type == kSnapPlainEdge || type == kEdge || type == kSnapEdge;
        const bool triangleRecord = type == kTriangleByEdges || type == kSnapTriangleByEdges ||
                                    type == kTriangleByPoints || type == kSnapTriangleByPoints;
        // A run of points ends here: the edge or triangle that follows may refer to them, so
        // pointMap must be complete first.
        if (!pointRecord) pending.AddTo(*this, pointMap);
        // Queued edges and triangles are added before any other kind of record; kEdgeAttributes,
        // for one, looks its edge up in edgeMap.
        if (!edgeRecord && !triangleRecord) batch.Flush();
        bool stop = false;
        const uint8_t* r = nullptr;
        // The payload size is fixed by the record type for points, edges and triangles, not taken
        // from the length byte. A break inside the switch cannot leave the loop, so a short read
        // sets stop, which is checked after it.
        auto read = [&](size_t n) {
            if ((r = in.Take(n)) != nullptr) return true;
            fail(shortReadMessage(type));
            stop = true;
            return false;
        };
        switch (type) {
        case kHeader:
            if (in.Take(255) == nullptr) {
                loadFault = records + 1;
                stop = true;
            }
            break;
        case kPoint:
        case kSnapPoint:
            if (!read(28)) break;
            // Only the coordinates are passed on; the stored number in the first four bytes is
            // skipped, so a point's place in the file decides what later records call it.
            pending.Add(f64At(r + 4), f64At(r + 12), f64At(r + 20));
            break;
        case kPlainEdge:
        case kSnapPlainEdge:
            if (!read(20)) break;
            addEdgeRecord(r, false);
            break;
        case kEdge:
        case kSnapEdge:
            if (!read(26)) break;
            addEdgeRecord(r, true);
            break;
        case kEdgeAttributes:
            if (length != 0 && !read(length)) break;
            // Shorter records are consumed without effect, and a length of 0 leaves r null. The
            // reference may be signed, while the handle is its absolute value.
            if (length >= 6)
                if (MtUniEdge* edge = Edge(std::abs(mapSigned(edgeMap, i32At(r))))) {
                    edge->flags = r[4];
                    edge->breakFlags = r[5];
                }
            break;
        case kTriangleByEdges:
        case kSnapTriangleByEdges:
            if (!read(13)) break;
            startBatch(RecordBatch::kTriangles, 15);
            batch.Triangle(mapSigned(edgeMap, i32At(r)), mapSigned(edgeMap, i32At(r + 4)), mapSigned(edgeMap, i32At(r + 8)),
                           r[12]);
            break;
        case kTriangleByPoints:
        case kSnapTriangleByPoints:
            if (!read(13)) break;
            startBatch(RecordBatch::kCorners, 15);
            batch.Triangle(mapEntry(pointMap, i32At(r)), mapEntry(pointMap, i32At(r + 4)), mapEntry(pointMap, i32At(r + 8)),
                           r[12]);
            break;
        case kSnapshotBegin: {
            // The outermost TIN has depth 0, so begin records at depths 0 to 31 are accepted and
            // one at depth 32 is a fault.
            if (depth >= kDeepestSnapshot) {
                loadFault = records + 1;
                stop = true;
                break;
            }
            auto* snapshot = new MtTIN();
            snapshot->quiet = quiet;
            // Appended before it is loaded, so a snapshot that turns out damaged stays in
            // revisions with what it received.
            revisions.Append(snapshot);
            snapshot->loadFault = 0;
            bytes += snapshot->LoadBinaryAt(in, 0, depth + 1);
            // A fault inside is passed up level by level, each level recording the number of its
            // own begin record. Reading cannot go on, since the position in the stream is no
            // longer known.
            if (snapshot->loadFault != 0) {
                loadFault = records + 1;
                stop = true;
            }
            break;
        }
        case kSnapshotEnd:
            if (depth == 0) loadFault = records + 1;  // no snapshot is open
            stop = true;
            break;
        case kField:
            if (length == 0 || !read(length)) break;
            // Copied because the text is cut in place. The last byte is overwritten with the
            // terminator the writer counts in the length: "A=5" is stored with length 4. The name
            // ends at the first '=', so a value may contain more of them; text without one is
            // ignored.
            std::memcpy(payload, r, length);
            payload[length - 1] = '\0';
            if (char* eq = std::strchr(reinterpret_cast<char*>(payload), '=')) {
                *eq = '\0';
                revisionRecord.AddField(reinterpret_cast<char*>(payload), eq + 1, 1, nullptr);
            }
            break;
        default:
            if (length != 0 && in.Take(length) == nullptr) {
                loadFault = records + 1;
                stop = true;
            }
            break;
        }
        if (stop) break;
        // Counted only after success, which makes records + 1 the number of the record being read
        // when a fault is noted.
        if (++records % kTick == 0 && fileSize) batch.Tick(bytes);
    }
    // At the end of the file the last points, edges or triangles are still queued.
    addPending();
    if (readAhead) {
        in.ReturnReadAhead();
        in.buffered = 0;
    }
    if (fileSize) tinProgressEnd();
    return static_cast<int>(std::min<long long>(bytes, INT32_MAX));
}

namespace {

class RecordWriter {
public:
    explicit RecordWriter(MtBufferedFile& o) : out(o) {}
    void Put(uint8_t type, uint8_t length, const uint8_t* payload, size_t size)
    {
        uint8_t* p = Begin(type, length, size);
        if (size != 0) std::memcpy(p, payload, size);
    }
    // A record of `size` payload bytes: where they go, written there before the next call.
    uint8_t* Begin(uint8_t type, uint8_t length, size_t size)
    {
        char* p = out.Reserve(2 + size);
        p[0] = static_cast<char>(type);
        p[1] = static_cast<char>(length);
        out.Commit(p + 2 + size);
        return reinterpret_cast<uint8_t*>(p + 2);
    }
    void Flush() { out.Flush(); }

private:
    WriteBuffer out;
};

}  // namespace

// Writes the TIN and, through WriteTo, its snapshots. In format 2 only edges with break flags are
// written and triangles name their points; otherwise triangles name their edges. revisionMode
// selects the snapshot record types, omits the header and adds the revision fields.
void writeBinaryTin(MtTIN& tin, MtBufferedFile& out, int format, int selectedOnly, int revisionMode)
{
    RecordWriter w(out);
    uint8_t p[256];
    if (!revisionMode) {
        std::memset(p, 0, sizeof p);
        std::snprintf(reinterpret_cast<char*>(p), 255, kTinHeaderFormat, kTinRevision);
        w.Put(kHeader, 255, p, 255);
    }
    // Indexed by handle, from 1; an entry of 0 means the element was not written.
    WriteMap pointMap(tin.points->count + 1, 0), edgeMap(tin.edges->count + 1, 0);
    int next = 0;
    bool numberedAsHandles = true;  // every point written under its own handle
    for (int h = 1; h <= tin.points->count; ++h) {
        MtPoint* pt = tin.Point(h);
        if (pt == nullptr || (selectedOnly && pt->flags != 1)) {
            numberedAsHandles = false;
            continue;
        }
        // Numbers close the gaps left by skipped handles: with handle 2 missing, handle 3 is
        // written as 2. They must stay consecutive, because the reader counts records.
        pointMap[h] = ++next;
        putF64(putF64(putF64(putI32(w.Begin(revisionMode ? kSnapPoint : kPoint, 28, 28), next), pt->x), pt->y), pt->z);
    }
    const int pointBound = static_cast<int>(pointMap.size());
    auto pointNumber = [&](int v) {
        // Without gaps the number equals the handle, so the map lookup is saved; a handle out of
        // range gives 0, like an unwritten point.
        if (!numberedAsHandles) return writtenNumber(pointMap, v);
        return v >= 0 && v < pointBound ? v : 0;
    };
    next = 0;
    for (int h = 1; h <= tin.edges->count; ++h) {
        MtUniEdge* e = tin.Edge(h);
        if (e == nullptr || (selectedOnly && e->flags != 1) || (format == 2 && e->breakFlags == 0)) continue;
        edgeMap[h] = ++next;
        uint8_t* q = w.Begin(revisionMode ? kSnapEdge : kEdge, 26, 26);
        // The double fills bytes 12 to 19. The two flag bytes and four zero bytes complete the 26.
        q = putF64(putI32(putI32(putI32(q, next), pointNumber(e->Lower())), pointNumber(e->Higher())), 0.0);
        q[0] = e->breakFlags;
        q[1] = e->flags;
        std::memset(q + 2, 0, 4);
    }
    const int triangleCount = tin.triangles.count;
    for (int h = 1; h <= triangleCount; ++h) {
        MtTri* t = tin.Triangle(h);
        if (t == nullptr || (selectedOnly && t->selected != 1)) continue;
        // Edges without break flags are left out in this format and have no number, so triangles
        // cannot refer to them.
        if (format == 2) {
            // The cached corners when all three are there (what VertexObject answers then).
            int a, b, c;
            MtPoint* const* v = t->vertexCache;
            if (v[0] != nullptr && v[1] != nullptr && v[2] != nullptr) {
                a = v[0]->id;
                b = v[1]->id;
                c = v[2]->id;
            } else if (!tin.TriangleVertices(h, &a, &b, &c)) {
                continue;
            }
            uint8_t* q = w.Begin(revisionMode ? kSnapTriangleByPoints : kTriangleByPoints, 13, 13);
            putI32(putI32(putI32(q, pointNumber(a)), pointNumber(b)), pointNumber(c))[0] = t->flag;
        } else {
            uint8_t* q = w.Begin(revisionMode ? kSnapTriangleByEdges : kTriangleByEdges, 13, 13);
            putI32(putI32(putI32(q, writtenSigned(edgeMap, t->e1)), writtenSigned(edgeMap, t->e2)),
                   writtenSigned(edgeMap, t->e3))[0] = t->flag;
        }
    }
    if (revisionMode)
        for (MtUniValue* v = tin.revisionRecord.GetFirstValue(); v != nullptr; v = v->GetNext()) {
            const char* name = v->GetName() != nullptr ? v->GetName() : "";
            const char* value = v->GetValue() != nullptr ? v->GetValue() : "";
            const size_t n = std::strlen(name) + 1 + std::strlen(value);
            // The terminator is stored too and the length is one byte, so 254 characters give the
            // largest record, 255. A 4-character name thus leaves room for 249 characters of
            // value.
            if (n > 254) {
                tinPrintf("Error: revision field %s is too long for a TIN file (%zu characters, at most 254); it is not "
                          "written\n",
                          name, n);
                continue;
            }
            std::snprintf(reinterpret_cast<char*>(p), sizeof p, "%s=%s", name, value);
            w.Put(kField, static_cast<uint8_t>(n + 1), p, n + 1);
        }
    for (int h = 1; h <= tin.revisions.count; ++h)
        if (auto* snapshot = static_cast<MtTIN*>(tin.revisions.Get(h))) {
            w.Put(kSnapshotBegin, 13, nullptr, 0);
            // The snapshot is written straight to out, not through this writer, so the begin
            // record must be there first. Snapshots are written whole, even when only the
            // selection is asked for.
            w.Flush();
            snapshot->WriteTo(out, format, 0, 1);
            w.Put(kSnapshotEnd, 13, nullptr, 0);
        }
}
