// MtTIN: the edges of a run of a file's edge records taken in bulk, each as AddEdge one after
// another would make it, without the search for an existing edge where none can be; the
// triangles of a run of triangle records by edges and by corners; the readers' batches of them.
#include "tin/mt_tin.h"
#include "tin/tin_file_format.h"
#include "tin/tin_services.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Runs body(k) for k = 0 .. n - 1 with fetch(k + kAhead) called first: what a record a few
// ahead will touch is fetched while this one is made.
template <class Fetch, class Body>
void inOrderFetchingAhead(int n, Fetch fetch, Body body)
{
    constexpr int kAhead = 8;
    for (int k = 0; k < n && k < kAhead; ++k) fetch(k);
    for (int k = 0; k < n; ++k) {
        if (k + kAhead < n) fetch(k + kAhead);
        body(k);
    }
}

// Per point handle below bound: 1 when the point has an edge.
std::vector<char> pointsWithEdges(MtTIN& tin, long long bound)
{
    std::vector<char> hasEdges(static_cast<size_t>(bound), 0);
    for (int e = 1; e <= tin.edges->count; ++e)
        if (MtUniEdge* edge = tin.Edge(e))
            for (int end : {edge->p1, edge->p2})
                if (end >= 1 && end < bound) hasEdges[static_cast<size_t>(end)] = 1;
    return hasEdges;
}

// The edges a run of AddEdge calls asks for, given as pairs of point handles in call order.
// A pair one of whose points had no edge before the run cannot have an edge from before it; its
// edge is made on its first occurrence and taken from the run's own table (its pairs grouped by
// lower end) on a repeat. Any other pair goes through AddEdge.
class RunEdges {
public:
    RunEdges(MtTIN& t, const int* ends, int n) : tin(t)
    {
        const long long bound = static_cast<long long>(tin.points->count) + 2;
        // The table costs the point range and a pass over the edges: worth it for a run that is
        // large against the TIN.
        if (n <= 0 || static_cast<long long>(n) * 4 < bound || static_cast<long long>(n) * 4 < tin.edges->count) return;
        const std::vector<char> hasEdges = pointsWithEdges(tin, bound);
        tabled.assign(static_cast<size_t>(n), 0);
        start.assign(static_cast<size_t>(bound), 0);
        int tabledCount = 0;
        for (int k = 0; k < n; ++k) {
            const int a = ends[2 * k], b = ends[2 * k + 1];
            if (a == b || a < 1 || b < 1 || a >= bound - 1 || b >= bound - 1) continue;
            if (hasEdges[static_cast<size_t>(a)] && hasEdges[static_cast<size_t>(b)]) continue;
            tabled[static_cast<size_t>(k)] = 1;
            ++start[static_cast<size_t>(std::min(a, b)) + 1];
            ++tabledCount;
        }
        for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
        entries.resize(static_cast<size_t>(tabledCount));
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int k = 0; k < n; ++k)
            if (tabled[static_cast<size_t>(k)]) {
                const int a = ends[2 * k], b = ends[2 * k + 1];
                entries[static_cast<size_t>(fill[static_cast<size_t>(std::min(a, b))]++)] = {std::max(a, b), 0};
            }
        // Long groups are searched by halving; a pair's edge is kept on its first entry. Without
        // a repeated pair the table is not searched at all.
        distinct = true;
        for (size_t lo = 0; lo + 1 < start.size(); ++lo) {
            Entry* from = entries.data() + start[lo];
            Entry* to = entries.data() + start[lo + 1];
            if (to - from > kShortGroup) {
                std::sort(from, to, [](const Entry& x, const Entry& y) { return x.partner < y.partner; });
                for (Entry* e = from; distinct && e + 1 < to; ++e) distinct = e->partner != e[1].partner;
            } else {
                for (Entry* e = from; distinct && e < to; ++e)
                    for (Entry* f = e + 1; distinct && f < to; ++f) distinct = e->partner != f->partner;
            }
        }
    }

    // The edge of pair k (called for k = 0, 1, ... in order).
    int Next(int k, int a, int b, double value)
    {
        if (tabled.empty() || !tabled[static_cast<size_t>(k)]) return tin.AddEdge(a, b, value);
        if (distinct) return tin.MakeEdge(a, b, value);
        int& h = Find(std::min(a, b), std::max(a, b)).handle;
        if (h == 0) h = tin.MakeEdge(a, b, value);
        return h;
    }

private:
    static constexpr int kShortGroup = 32;
    struct Entry {
        int partner;  // the higher end
        int handle;   // the edge made, on the first entry of a pair
    };

    Entry& Find(int lo, int hi)
    {
        const int from = start[static_cast<size_t>(lo)], to = start[static_cast<size_t>(lo) + 1];
        if (to - from > kShortGroup)
            return *std::lower_bound(entries.begin() + from, entries.begin() + to, hi,
                                     [](const Entry& x, int v) { return x.partner < v; });
        Entry* e = entries.data() + from;
        while (e->partner != hi) ++e;
        return *e;
    }

    MtTIN& tin;
    std::vector<char> tabled;     // per pair: 1 when its edge comes from the table
    std::vector<int> start;       // per lower end: its first entry
    std::vector<Entry> entries;   // the tabled pairs grouped by lower end, in call order in a group
    bool distinct = false;        // no tabled pair comes twice
};

// The edges of a run of triangles by corners, asked for one at a time as AddEdge would be asked.
// An edge with an end that had no edge before the run is one the run made: it is kept in the
// line of its lower end (a few edges each) and found there instead of in the two points' edge
// lists. A pair whose lower end has more edges than its line holds, or whose ends both had
// edges before, goes through AddEdge.
class RunCornerEdges {
public:
    RunCornerEdges(MtTIN& t, int n) : tin(t)
    {
        const long long bound = static_cast<long long>(tin.points->count) + 1;
        // Worth it for a run that is large against the TIN (the lines cost the point range).
        if (n <= 0 || static_cast<long long>(n) * 4 < bound || static_cast<long long>(n) * 4 < tin.edges->count) return;
        hasEdges = pointsWithEdges(tin, bound);
        lines.reset(new Line[static_cast<size_t>(bound)]());
        end = static_cast<int>(bound);
    }

    // Fetches what Edge(a, b) will look at.
    void Fetch(int a, int b)
    {
        const int lo = std::min(a, b), hi = std::max(a, b);
        if (lo >= 1 && hi < end) __builtin_prefetch(&lines[static_cast<size_t>(lo)]);
    }

    int Edge(int a, int b)
    {
        const int lo = std::min(a, b), hi = std::max(a, b);
        if (lo < 1 || hi >= end || a == b || (hasEdges[static_cast<size_t>(a)] && hasEdges[static_cast<size_t>(b)]))
            return tin.AddEdge(a, b, 0.0);
        Line& line = lines[static_cast<size_t>(lo)];
        for (int i = 0; i < std::min(line.count, kLine); ++i)
            if (line.partner[i] == hi) return line.handle[i];
        if (line.count > kLine) return tin.AddEdge(a, b, 0.0);  // its edges are not all in the line
        const int h = tin.MakeEdge(a, b, 0.0);
        if (h <= 0) return h;
        if (line.count == kLine) {
            line.count = kLine + 1;
        } else {
            line.partner[line.count] = hi;
            line.handle[line.count++] = h;
        }
        return h;
    }

private:
    static constexpr int kLine = 7;
    struct alignas(64) Line {
        int count;  // kLine + 1: more edges than the line holds
        int partner[kLine];
        int handle[kLine];
    };
    MtTIN& tin;
    std::vector<char> hasEdges;
    std::unique_ptr<Line[]> lines;
    int end = 0;  // no lines: every pair goes through AddEdge
};

}  // namespace

void MtTIN::AddCornerTrianglesInOrder(const int* corners, const uint8_t* flags, int n,
                                      const std::function<void(int)>& done)
{
    RunCornerEdges run(*this, n);
    auto fetch = [&](int k) {  // the triangle's lines and points
        const int* p = corners + 3 * k;
        for (int i = 0; i < 3; ++i) {
            run.Fetch(p[i], p[(i + 1) % 3]);
            if (MtPoint* point = Point(p[i])) __builtin_prefetch(point);
        }
    };
    inOrderFetchingAhead(n, fetch, [&](int k) {
        const int a = corners[3 * k], b = corners[3 * k + 1], c = corners[3 * k + 2];
        bool made = false;
        if (a > 0 && b > 0 && c > 0 && a != b && b != c && a != c) {
            const int e1 = run.Edge(a, b), e2 = run.Edge(b, c), e3 = run.Edge(c, a);
            if (e1 > 0 && e2 > 0 && e3 > 0 && e1 != e2 && e2 != e3 && e1 != e3) {
                made = true;
                const int h = AddTriangleFromEdges(e1, e2, e3, 0, 0);
                if (MtTri* t = Triangle(h)) {
                    if (!t->RefreshCache(this)) {
                        tinPrintf("Skipping invalid triangle. This may produce a hole in the TIN\n");
                        DeleteTriangle(h, 0);
                    } else {
                        t->flag = flags[k];
                    }
                }
            }
        }
        if (!made) tinPrintf("Skipping invalid triangle. This may produce a hole in the TIN\n");
        done(k);
    });
}

void MtTIN::AddEdgesInOrder(const int* ends, const double* values, int n, int* handles,
                            const std::function<void(int)>& done)
{
    RunEdges run(*this, ends, n);
    auto fetch = [&](int k) {  // the edge's points
        for (int i = 0; i < 2; ++i)
            if (MtPoint* point = Point(ends[2 * k + i])) __builtin_prefetch(point);
    };
    inOrderFetchingAhead(n, fetch, [&](int k) {
        handles[k] = run.Next(k, ends[2 * k], ends[2 * k + 1], values[k]);
        done(k);
    });
}

int MtTIN::AddFileTriangle(int e1, int e2, int e3)
{
    int e[3] = {e1, e2, e3};
    MtUniEdge* sides[3] = {Edge(std::abs(e1)), Edge(std::abs(e2)), Edge(std::abs(e3))};
    return AddFileTriangleOfSides(e, sides);
}

int MtTIN::AddFileTriangleOfSides(int (&e)[3], MtUniEdge* (&sides)[3])
{
    MtUniEdge* a = sides[0];
    MtUniEdge* b = sides[1];
    MtUniEdge* c = sides[2];
    if (a == nullptr || b == nullptr || c == nullptr || a == b || b == c || a == c) return 0;
    // Three edges around three distinct points: each pair shares one end, a different one.
    auto common = [](const MtUniEdge* u, const MtUniEdge* v) {
        const bool one = u->HasEnd(v->p1), two = u->HasEnd(v->p2);
        return one == two ? 0 : (one ? v->p1 : v->p2);
    };
    const int ab = common(a, b), bc = common(b, c), ca = common(c, a);
    if (ab == 0 || bc == 0 || ca == 0 || ab == bc || bc == ca || ab == ca) return 0;
    return AddTriangleOfSides(e, sides, 0, 0);
}

void MtTIN::AddFileTrianglesInOrder(const int* sides, const uint8_t* flags, int n, const std::function<void(int)>& done)
{
    auto fetch = [&](int k) {  // the triangle's edges
        for (int i = 0; i < 3; ++i)
            if (MtUniEdge* edge = Edge(std::abs(sides[3 * k + i]))) __builtin_prefetch(edge);
    };
    inOrderFetchingAhead(n, fetch, [&](int k) {
        int e[3] = {sides[3 * k], sides[3 * k + 1], sides[3 * k + 2]};
        MtUniEdge* edge[3] = {Edge(std::abs(e[0])), Edge(std::abs(e[1])), Edge(std::abs(e[2]))};
        if (MtTri* t = Triangle(AddFileTriangleOfSides(e, edge))) t->flag = flags[k];
        done(k);
    });
}

void RecordBatch::Reserve(long long expected)
{
    const auto most = static_cast<size_t>(std::min<long long>(expected, static_cast<long long>(kMostRecords)));
    const bool edges = kind == kEdges;
    ends.reserve(most * (edges ? 2 : 3));
    flags.reserve(most * (edges ? 3 : 1));
    if (edges) values.reserve(most);
}

void RecordBatch::Flush()
{
    if (count == 0) return;
    size_t tick = 0;
    auto done = [&](int i) {
        while (tick < ticks.size() && ticks[tick].record == static_cast<size_t>(i)) progress(ticks[tick++].bytes);
    };
    const int n = static_cast<int>(count);
    if (kind == kTriangles) {
        tin.AddFileTrianglesInOrder(ends.data(), flags.data(), n, done);
    } else if (kind == kCorners) {
        tin.AddCornerTrianglesInOrder(ends.data(), flags.data(), n, done);
    } else {
        const size_t first = edgeMap.size();
        edgeMap.resize(first + count);
        int* handles = edgeMap.data() + first;
        tin.AddEdgesInOrder(ends.data(), values.data(), n, handles, [&](int i) {
            const uint8_t* f = flags.data() + 3 * i;
            if (f[0])
                if (MtUniEdge* edge = tin.Edge(handles[i])) {
                    edge->flags = f[1];
                    edge->breakFlags = f[2];
                }
            done(i);
        });
    }
    ends.clear();
    values.clear();
    flags.clear();
    ticks.clear();
    count = 0;
    kind = kNone;
}
