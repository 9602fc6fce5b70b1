// MtTIN: triangulation through the compact kernel (exact predicates, no frame), its breaklines
// forced in with the crossing and T-intersection rules of the incremental road, and the TIN's
// edges and triangles made from it in one pass in the kernel's spatial order.
#include "tin/mt_tin.h"
#include "tin/tin_kernel.h"
#include "tin/tin_services.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Elevation at the plan position q along the segment a-b, by plan distance from a.
double elevationAlong(const MtPoint* a, const MtPoint* b, double qx, double qy)
{
    const double length = std::hypot(b->x - a->x, b->y - a->y);
    if (length == 0) return a->z;
    return a->z + (b->z - a->z) * std::hypot(qx - a->x, qy - a->y) / length;
}

}  // namespace

// Kernel index -> point handle, and back (made when breaklines need it); new points of split
// breaklines are appended.
struct MtTIN::KernelPoints {
    std::vector<int> handle;
    std::vector<int> index;
    int copied = 0;  // the first points, whose coordinates the kernel copied from the TIN's
};

int MtTIN::TriangulateByKernel(int insertBreaklines, int pointCount, std::vector<int>& handle,
                               std::vector<double>& xy)
{
    KernelPoints map;
    map.handle.swap(handle);
    map.copied = static_cast<int>(map.handle.size());
    auto owned = std::make_unique<TinKernel>(std::move(xy), tolerance);
    TinKernel& kernel = *owned;

    crossingBreaklines = 0;
    failedBreaklines = 0;
    helperPoints = 0;
    triangles.EnsureQueue(2);
    if (!quiet) tinPrintf("\nInserting points...");
    char text[96];
    const int inserted = kernel.triangulate([this, &text](int count) {
        if (tinUserBreak()) {
            tinPrintf("\nFunction cancelled at user request.");
            return false;
        }
        if (!quiet) {
            std::snprintf(text, sizeof text, "Inserted %d points", count);
            Say("\r%s", text);
        }
        return true;
    });
    if (inserted < 0) return 0;
    if (!quiet) {
        std::snprintf(text, sizeof text, "Inserted %d points", pointCount);
        if (messageCallback != nullptr) messageCallback(text);
        tinPrintf("\r%s\n", text);
    }
    bool queueMadeHere = !edges->HasQueue();
    edges->EnsureQueue(2);
    int breaklines = insertBreaklines == 1 ? ForceBreaklines(kernel, map) : 0;
    if (breaklines != 0 && !quiet) {
        std::snprintf(text, sizeof text, "Inserted %d breakline segments", breaklines);
        Say("\r%s", text);
    }
    const double hullArea = MakeKernelElements(owned, map);
    if (queueMadeHere) edges->DropQueue();

    SayBreaklineResults(breaklines);
    if (!quiet && hullArea > 0) {
        double area3d = 0, resultArea = 0, slope = 0, meanZ = 0;
        SurfaceStatistics(this, nullptr, 0, &area3d, &resultArea, &slope, &meanZ);
        if (std::fabs(hullArea - resultArea) / hullArea * 100.0 > 1e-6)
            tinPrintf("Warning: The resulting triangulation appears to have gaps (%f vs %f).\n", hullArea, resultArea);
    }
    EnsureOutline();
    // The coarse locator of point queries, from every 50th point, above 2500 points with the four
    // frame corners of the incremental road counted.
    if (points->count + 4 > 50 * 50) MakeLocatorTin(50, 0, 1, 0);
    return 1;
}

// Forces every breakline edge into the kernel in handle order; answers how many were tried.
int MtTIN::ForceBreaklines(TinKernel& kernel, KernelPoints& map)
{
    std::vector<int> listed;
    for (int e = 1; e <= edges->count; ++e)
        if (MtUniEdge* edge = Edge(e); edge != nullptr && edge->breakFlags) listed.push_back(e);
    if (!listed.empty()) {
        map.index.assign(static_cast<size_t>(points->count) + 1, -1);
        for (int i = 0; i < map.copied; ++i) map.index[static_cast<size_t>(map.handle[static_cast<size_t>(i)])] = i;
    }
    auto kernelIndex = [&](int h) {
        const int i = h >= 1 && h < static_cast<int>(map.index.size()) ? map.index[h] : -1;
        return i >= 0 && kernel.duplicateOf(i) != TinKernel::kNone ? kernel.duplicateOf(i) : i;
    };
    std::vector<int> through;
    for (int e : listed) {
        MtUniEdge* edge = Edge(e);
        if (edge == nullptr) continue;
        MtPoint* pa = Point(edge->Lower());
        MtPoint* pb = Point(edge->Higher());
        const int a = kernelIndex(edge->Lower()), b = kernelIndex(edge->Higher());
        if (pa == nullptr || pb == nullptr || a < 0 || b < 0 || a == b) {
            ++failedBreaklines;
            DeleteEdge(e);
            continue;
        }
        // A crossing at the same elevation gets a point; at another elevation it is reported and
        // the segment goes no further.
        double crossingZ = 0;
        auto allow = [&](const TinKernel::Crossing& c) {
            MtPoint* pu = Point(map.handle[c.u]);
            MtPoint* pw = Point(map.handle[c.w]);
            const double zSegment = elevationAlong(pa, pb, c.x, c.y);
            const double zCrossed = elevationAlong(pu, pw, c.x, c.y);
            if (std::fabs(zSegment - zCrossed) > 10 * tolerance) {
                const double at[3] = {c.x, c.y, zSegment};
                ReportBarrier("cross_barrier", at, zSegment - zCrossed, zCrossed, pa, pb,
                              pu->id < pw->id ? pu : pw, pu->id < pw->id ? pw : pu);
                ++crossingBreaklines;
                return false;
            }
            crossingZ = zSegment;
            return true;
        };
        through.clear();
        const int before = kernel.pointCount();
        const int r = kernel.insertConstraintSplitting(a, b, allow, &through);
        for (int i = static_cast<int>(map.handle.size()); i < kernel.pointCount(); ++i) {
            const double at[3] = {kernel.point(i)[0], kernel.point(i)[1], crossingZ};
            map.handle.push_back(AddPointXYZ(at));
        }
        // A vertex on the segment at another elevation than the segment's is a T-intersection.
        for (int v : through) {
            if (v >= before) continue;
            MtPoint* pv = Point(map.handle[v]);
            const double z = elevationAlong(pa, pb, pv->x, pv->y);
            if (std::fabs(z - pv->z) > 10 * tolerance) {
                const double at[3] = {pv->x, pv->y, z};
                ReportBarrier("t-intersect", at, z - pv->z, pv->z, pa, pb, pv, pv);
            }
        }
        if (r != TinKernel::kInserted) {
            ++failedBreaklines;
            DeleteEdge(e);
        }
    }
    return static_cast<int>(listed.size());
}

namespace {

// The kernel's finished triangles by slot, without the kernel, in blocks that go once used:
// a slot without one (a ghost or dead triangle) has corners and sides -1; corners as positions
// in the vertex table (vertices numbered as the triangles first reach them, so that neighbours
// lie near), per side the neighbour's slot (-1 none) until the side's edge is known, then
// -(edge handle + 2); bit 1 << i marks side i a constraint.
struct KernelTriangles {
    static constexpr int kBlock = 1 << 14;
    struct Block {
        int corner[3 * kBlock];
        int side[3 * kBlock];
        uint8_t constrained[kBlock];
    };
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<MtPoint*> point;   // per vertex its record, resolved once
    std::vector<int> handle;       // its point handle
    std::vector<uint8_t> hadEdge;  // 1: had edges before, 2: a crossing point; empty when none has
    int count = 0;

    void Resize(int n)
    {
        count = n;
        blocks.resize(static_cast<size_t>((n + kBlock - 1) / kBlock));
        for (auto& block : blocks) block.reset(new Block);  // filled by the taker
    }
    int* Corner(int k) { return blocks[static_cast<size_t>(k / kBlock)]->corner + 3 * (k % kBlock); }
    int* Side(int k) { return blocks[static_cast<size_t>(k / kBlock)]->side + 3 * (k % kBlock); }
    uint8_t& Constrained(int k) { return blocks[static_cast<size_t>(k / kBlock)]->constrained[k % kBlock]; }
    // Frees the block of k once k is its last slot.
    void Done(int k)
    {
        if ((k + 1) % kBlock == 0 || k + 1 == count) blocks[static_cast<size_t>(k / kBlock)].reset();
    }
    static int Known(int h) { return -(h + 2); }
    static int HandleOf(int value) { return value <= -2 ? -value - 2 : 0; }
};

// Takes what the TIN's records need from the kernel and frees it.
KernelTriangles takeTriangles(std::unique_ptr<TinKernel>& owned, const std::vector<int>& handle,
                              const std::vector<uint8_t>& hadEdge, MtTIN* tin)
{
    TinKernel& kernel = *owned;
    const int slots = kernel.triangleSlots();
    auto solid = [&kernel](int t) { return kernel.alive(t) && !kernel.ghost(t); };
    KernelTriangles out;
    out.Resize(slots);
    // Per kernel vertex, made in kernel order (the handles' order): its record and handle, read
    // once, and its position in the vertex table once reached (-1 before); one load per corner.
    struct Entry {
        MtPoint* point;
        int handle;
        int at;
    };
    std::vector<Entry> vertex(handle.size());
    for (size_t v = 0; v < handle.size(); ++v) vertex[v] = {tin->Point(handle[v]), handle[v], -1};
    bool anyHadEdge = false;
    for (uint8_t mark : hadEdge) anyHadEdge = anyHadEdge || mark != 0;
    out.point.reserve(handle.size());
    out.handle.reserve(handle.size());
    if (anyHadEdge) out.hadEdge.reserve(handle.size());
    // The corners are in the callers' numbering, far apart in the table: their entries are
    // fetched a few slots ahead.
    constexpr int kAhead = 12;
    const int vertexCount = static_cast<int>(vertex.size());
    for (int t = 0; t < slots; ++t) {
        if (t + kAhead < slots && solid(t + kAhead))
            for (int i = 0; i < 3; ++i) {
                const int v = kernel.vertex(t + kAhead, i);
                if (v >= 0 && v < vertexCount) __builtin_prefetch(&vertex[static_cast<size_t>(v)]);
            }
        int* corner = out.Corner(t);
        int* side = out.Side(t);
        if (!solid(t)) {
            for (int i = 0; i < 3; ++i) corner[i] = side[i] = -1;
            continue;
        }
        uint8_t bits = 0;
        for (int i = 0; i < 3; ++i) {
            Entry& first = vertex[static_cast<size_t>(kernel.vertex(t, i))];
            if (first.at < 0) {
                const int h = first.handle;
                first.at = static_cast<int>(out.point.size());
                out.point.push_back(first.point);
                out.handle.push_back(h);
                if (anyHadEdge)
                    out.hadEdge.push_back(h >= 1 && static_cast<size_t>(h) < hadEdge.size() ? hadEdge[static_cast<size_t>(h)] : uint8_t(0));
            }
            corner[i] = first.at;
            const int nb = kernel.neighbour(t, i);
            side[i] = nb >= 0 && nb < slots ? nb : -1;
            if (kernel.constrained(t, i)) bits |= static_cast<uint8_t>(1 << i);
        }
        out.Constrained(t) = bits;
    }
    owned.reset();
    return out;
}

}  // namespace

// The TIN's edges and triangles from the kernel's, in one pass in the kernel's order; the
// kernel is freed first. Answers the plan area of the kernel's hull.
double MtTIN::MakeKernelElements(std::unique_ptr<TinKernel>& kernel, KernelPoints& map)
{
    // An edge can exist already only between two points that had edges before (1), or at a
    // crossing point, which may have been merged with a point of another kernel vertex (2).
    const int edgesBefore = edges->count;
    std::vector<uint8_t> hadEdge(static_cast<size_t>(points->count) + 1, 0);
    for (int e = 1; e <= edgesBefore; ++e)
        if (MtUniEdge* edge = Edge(e)) {
            if (edge->p1 >= 1 && edge->p1 <= points->count) hadEdge[edge->p1] = 1;
            if (edge->p2 >= 1 && edge->p2 <= points->count) hadEdge[edge->p2] = 1;
        }
    for (size_t v = static_cast<size_t>(map.copied); v < map.handle.size(); ++v)
        if (map.handle[v] >= 1 && map.handle[v] <= points->count) hadEdge[static_cast<size_t>(map.handle[v])] = 2;
    KernelTriangles kt = takeTriangles(kernel, map.handle, hadEdge, this);
    std::vector<uint8_t>().swap(hadEdge);
    auto mayExist = [&kt](int a, int b) {
        if (kt.hadEdge.empty()) return false;
        const uint8_t ma = kt.hadEdge[static_cast<size_t>(a)], mb = kt.hadEdge[static_cast<size_t>(b)];
        return ma == 2 || mb == 2 || (ma && mb);
    };
    std::vector<int>().swap(map.handle);
    std::vector<int>().swap(map.index);
    const int n = kt.count;
    double area = 0;
    DropOutline();
    // What a triangle ahead will touch is fetched in two steps: far ahead its vertex entries and
    // the later neighbours it tells its edges to, near ahead (the entries now at hand) its
    // corners' records and the edge records made for it.
    constexpr int kNear = 8, kFar = 16;
    for (int k = 0; k < n; kt.Done(k), ++k) {
        if (k + kFar < n && kt.Corner(k + kFar)[0] >= 0) {
            const int ahead = k + kFar;
            const int* at = kt.Corner(ahead);
            const int* side = kt.Side(ahead);
            for (int i = 0; i < 3; ++i) {
                __builtin_prefetch(&kt.point[static_cast<size_t>(at[i])]);
                __builtin_prefetch(&kt.handle[static_cast<size_t>(at[i])]);
                if (side[i] > ahead) __builtin_prefetch(kt.Side(side[i]), 1);
            }
        }
        if (k + kNear < n && kt.Corner(k + kNear)[0] >= 0) {
            const int ahead = k + kNear;
            const int* at = kt.Corner(ahead);
            const int* side = kt.Side(ahead);
            for (int i = 0; i < 3; ++i) {
                if (const char* record = reinterpret_cast<const char*>(kt.point[static_cast<size_t>(at[i])])) {
                    __builtin_prefetch(record, 1);
                    __builtin_prefetch(record + 64, 1);
                    __builtin_prefetch(record + sizeof(MtPoint) - 1, 1);
                }
                if (int known = KernelTriangles::HandleOf(side[i])) __builtin_prefetch(Edge(known), 1);
            }
        }
        const int* at = kt.Corner(k);
        if (at[0] < 0) continue;
        const int corner[3] = {kt.handle[static_cast<size_t>(at[0])], kt.handle[static_cast<size_t>(at[1])],
                               kt.handle[static_cast<size_t>(at[2])]};
        int* side = kt.Side(k);
        MtPoint* point[3] = {kt.point[static_cast<size_t>(at[0])], kt.point[static_cast<size_t>(at[1])],
                             kt.point[static_cast<size_t>(at[2])]};
        area += ((point[1]->x - point[0]->x) * (point[2]->y - point[0]->y) -
                 (point[2]->x - point[0]->x) * (point[1]->y - point[0]->y)) / 2;
        MtUniEdge* edgeAt[3] = {nullptr, nullptr, nullptr};
        for (int i = 0; i < 3; ++i) {
            if (int known = KernelTriangles::HandleOf(side[i])) {
                edgeAt[i] = Edge(known);
                continue;
            }
            const int from = corner[(i + 1) % 3], to = corner[(i + 2) % 3];
            int h = mayExist(at[(i + 1) % 3], at[(i + 2) % 3]) ? FindEdge(from, to) : 0;
            MtUniEdge* edge = h != 0 ? Edge(h) : nullptr;
            if (h == 0) {
                edge = NewEdge(from, to, 0.0);
                MtPoint* a = point[(i + 1) % 3];
                MtPoint* b = point[(i + 2) % 3];
                h = edge != nullptr && a != nullptr && b != nullptr ? StoreEdge(edge, a, b) : 0;
                if (h == 0) {
                    FreeEdge(edge);
                    continue;
                }
            }
            if (kt.Constrained(k) & (1 << i)) {
                if (!edge->breakFlags) edge->breakFlags = 2;
                edge->flags |= 0x20;
            }
            edgeAt[i] = edge;
            const int nb = side[i];
            side[i] = KernelTriangles::Known(h);
            if (nb > k) {  // a neighbour before this one is done with
                int* across = kt.Side(nb);
                for (int j = 0; j < 3; ++j)
                    if (across[j] == k) across[j] = KernelTriangles::Known(h);
            }
        }
        // Walk v0 -> v1 -> v2: the edges opposite corners 2, 0 and 1, + where the walk runs from
        // the lower handle to the higher.
        int walk[3];
        MtUniEdge* walked[3];
        const int opposite[3] = {2, 0, 1};
        bool complete = true;
        for (int j = 0; j < 3; ++j) {
            const int h = KernelTriangles::HandleOf(side[opposite[j]]);
            complete = complete && h != 0;
            walk[j] = corner[j] < corner[(j + 1) % 3] ? h : -h;
            walked[j] = edgeAt[opposite[j]];
        }
        if (!complete) continue;
        MtTri* triangle = NewTriangle(walk[0], walk[1], walk[2]);
        int tri = 0;
        if (triangle != nullptr) {  // the caches filled as well
            tri = StoreTriangle(triangle, 1, walked);
            if (corner[0] != corner[1] && corner[1] != corner[2] && corner[0] != corner[2]) {
                triangle->edge1Cache = walked[0];
                triangle->edge2Cache = walked[1];
                for (int j = 0; j < 3; ++j) triangle->vertexCache[j] = point[j];
            }
        }
        for (MtPoint* v : point) {
            v->flags |= 4;
            v->triangle = tri;
        }
    }
    // Breaklines that are no edge of the result (split at vertices or crossings) give way to
    // their pieces; only edges made before can be such.
    for (int e = 1; e <= edgesBefore; ++e) {
        MtUniEdge* edge = Edge(e);
        if (edge != nullptr && edge->breakFlags && !(edge->flags & 0x20) && edge->posTri == 0 && edge->negTri == 0)
            DeleteEdge(e);
    }
    return area;
}
