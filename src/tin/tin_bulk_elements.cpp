// MtTIN: the edges of a run of a file's edge records taken in bulk, each as AddEdge one after
// another would make it, without the search for an existing edge where none can be.
#include "tin/mt_tin.h"

#include <algorithm>
#include <vector>

namespace {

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
        std::vector<char> hasEdges(static_cast<size_t>(bound), 0);
        for (int e = 1; e <= tin.edges->count; ++e)
            if (MtUniEdge* edge = tin.Edge(e))
                for (int end : {edge->p1, edge->p2})
                    if (end >= 1 && end < bound) hasEdges[static_cast<size_t>(end)] = 1;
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

}  // namespace

void MtTIN::AddEdgesInOrder(const int* ends, const double* values, int n, int* handles,
                            const std::function<void(int)>& done)
{
    RunEdges run(*this, ends, n);
    for (int k = 0; k < n; ++k) {
        handles[k] = run.Next(k, ends[2 * k], ends[2 * k + 1], values[k]);
        done(k);
    }
}
