// Greedy label placement with a bounded local search (see label_placement.h).
#include "label_placement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

// Candidate offsets in units: lattices of growing step in rings around the home.
struct Ring {
    double reach, step;
};
constexpr Ring kRings[] = {{2.0, 0.25}, {8.0, 0.5}, {20.0, 1.0}, {kMaxShiftUnits, 2.0}};
constexpr int kPasses = 4;           // passes of the local search
constexpr int kEjectionTries = 6;    // offsets held by one other label tried per label and pass
constexpr size_t kEjectionScan = 256;  // nearest offsets looked at for them
constexpr long kMostCellsPerBox = 64;  // a box over more cells is kept in the list of large boxes
constexpr double kMostCell = 1.0e15;   // cell numbers beyond this make a box large as well

struct Offset {
    double u, v, d2;
};

const std::vector<Offset>& offsets()
{
    static const std::vector<Offset> table = [] {
        std::vector<Offset> out;
        double inner2 = -1.0;  // the squared reach of the rings before
        for (const Ring& r : kRings) {
            const int n = static_cast<int>(std::floor(r.reach / r.step));
            for (int i = -n; i <= n; ++i)
                for (int j = -n; j <= n; ++j) {
                    const double u = i * r.step, v = j * r.step, d2 = u * u + v * v;
                    if (d2 <= r.reach * r.reach && d2 > inner2) out.push_back({u, v, d2});
                }
            inner2 = r.reach * r.reach;
        }
        std::sort(out.begin(), out.end(), [](const Offset& a, const Offset& b) {
            if (a.d2 != b.d2) return a.d2 < b.d2;
            if (a.v != b.v) return a.v > b.v;
            return a.u < b.u;
        });
        return out;
    }();
    return table;
}

inline bool overlap(const PlacementBox& a, const PlacementBox& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool finite_box(const PlacementBox& b)
{
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1) &&
           b.x0 <= b.x1 && b.y0 <= b.y1;
}

PlacementBox shifted(const PlacementBox& b, double dx, double dy) { return {b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy}; }

// Boxes by the cells of a uniform grid (hashed), items numbered by the caller.
class BoxGrid {
public:
    BoxGrid(double cellWidth, double cellHeight) : cw_(cellWidth), ch_(cellHeight) {}

    void Insert(uint32_t item, const PlacementBox& b)
    {
        Span s;
        if (!span_of(b, &s)) {
            large_.push_back(item);
            return;
        }
        for (long cy = s.y0; cy <= s.y1; ++cy)
            for (long cx = s.x0; cx <= s.x1; ++cx) cells_[key(cx, cy)].push_back(item);
    }
    void Remove(uint32_t item, const PlacementBox& b)
    {
        Span s;
        if (!span_of(b, &s)) {
            drop(large_, item);
            return;
        }
        for (long cy = s.y0; cy <= s.y1; ++cy)
            for (long cx = s.x0; cx <= s.x1; ++cx) {
                auto it = cells_.find(key(cx, cy));
                if (it != cells_.end()) drop(it->second, item);
            }
    }
    // Calls f(item) for every item in the cells the box covers (an item may come more than once)
    // until f answers false; false when stopped.
    template <class F>
    bool ForEachNear(const PlacementBox& b, F f) const
    {
        for (uint32_t item : large_)
            if (!f(item)) return false;
        Span s;
        if (!span_of(b, &s)) {
            for (const auto& cell : cells_)
                for (uint32_t item : cell.second)
                    if (!f(item)) return false;
            return true;
        }
        for (long cy = s.y0; cy <= s.y1; ++cy)
            for (long cx = s.x0; cx <= s.x1; ++cx) {
                auto it = cells_.find(key(cx, cy));
                if (it == cells_.end()) continue;
                for (uint32_t item : it->second)
                    if (!f(item)) return false;
            }
        return true;
    }

private:
    struct Span {
        long x0, y0, x1, y1;
    };
    bool span_of(const PlacementBox& b, Span* s) const
    {
        const double fx0 = std::floor(b.x0 / cw_), fy0 = std::floor(b.y0 / ch_);
        const double fx1 = std::floor(b.x1 / cw_), fy1 = std::floor(b.y1 / ch_);
        if (!(std::fabs(fx0) < kMostCell && std::fabs(fx1) < kMostCell && std::fabs(fy0) < kMostCell &&
              std::fabs(fy1) < kMostCell))
            return false;
        if ((fx1 - fx0 + 1) * (fy1 - fy0 + 1) > static_cast<double>(kMostCellsPerBox)) return false;
        *s = {static_cast<long>(fx0), static_cast<long>(fy0), static_cast<long>(fx1), static_cast<long>(fy1)};
        return true;
    }
    static uint64_t key(long cx, long cy)
    {
        uint64_t a = static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull;
        uint64_t b = static_cast<uint64_t>(cy);
        a ^= b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2);
        return a ^ (b * 0xC2B2AE3D27D4EB4Full);
    }
    static void drop(std::vector<uint32_t>& v, uint32_t item)
    {
        auto it = std::find(v.begin(), v.end(), item);
        if (it != v.end()) {
            *it = v.back();
            v.pop_back();
        }
    }

    double cw_, ch_;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
    std::vector<uint32_t> large_;
};

double median(std::vector<double> v, double fallback)
{
    if (v.empty()) return fallback;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    const double m = v[v.size() / 2];
    return m > 0 && std::isfinite(m) ? m : fallback;
}

// The state of one placement run: items 0 .. fixed-1 are the fixed boxes, then the labels.
class Placer {
public:
    Placer(const std::vector<PlacementBox>& fixed, const std::vector<PlacementLabel>& labels)
        : fixed_(fixed), labels_(labels), grid_(cell_width(labels), cell_height(labels))
    {
        const size_t n = labels.size();
        at_.assign(n, kNone);
        usable_.assign(n, 0);
        boxes_.resize(fixed.size() + n);
        stamp_.assign(fixed.size() + n, 0);
        for (size_t k = 0; k < fixed.size(); ++k) {
            boxes_[k] = fixed[k];
            if (finite_box(fixed[k])) grid_.Insert(static_cast<uint32_t>(k), fixed[k]);
        }
        for (size_t i = 0; i < n; ++i)
            usable_[i] = finite_box(labels[i].home) && std::isfinite(labels[i].unit) && labels[i].unit > 0;
    }

    PlacementResult Run()
    {
        const size_t n = labels_.size();
        std::vector<size_t> order;
        std::vector<size_t> contest(n, 0);
        for (size_t i = 0; i < n; ++i)
            if (usable_[i]) {
                order.push_back(i);
                Put(i, 0);  // every label at home, to score how contested its home is
            }
        for (size_t i : order) contest[i] = Conflicts(Item(i), BoxAt(i, 0), nullptr);
        for (size_t i : order) Take(i);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return contest[a] < contest[b]; });

        // A label without a free offset is left out of the grid: it stays at home, is reported,
        // and the others do not keep clear of it.
        for (size_t i : order) {
            const size_t k = NearestFree(i, offsets().size());
            if (k != kNone) Put(i, k);
        }
        for (int pass = 0; pass < kPasses; ++pass)
            if (!Improve(order)) break;
        PlacementResult r;
        r.dx.assign(n, 0.0);
        r.dy.assign(n, 0.0);
        r.placed.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            if (at_[i] == kNone) continue;
            const Offset& o = offsets()[at_[i]];
            r.dx[i] = o.u * labels_[i].unit;
            r.dy[i] = o.v * labels_[i].unit;
            r.placed[i] = 1;
        }
        r.unplaced = n - static_cast<size_t>(std::count(r.placed.begin(), r.placed.end(), 1));
        return r;
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    static double cell_width(const std::vector<PlacementLabel>& labels)
    {
        std::vector<double> w;
        for (const PlacementLabel& l : labels)
            if (finite_box(l.home)) w.push_back(l.home.x1 - l.home.x0);
        return median(w, 1.0);
    }
    static double cell_height(const std::vector<PlacementLabel>& labels)
    {
        std::vector<double> h;
        for (const PlacementLabel& l : labels)
            if (finite_box(l.home)) h.push_back(2.0 * (l.home.y1 - l.home.y0));
        return median(h, 1.0);
    }

    uint32_t Item(size_t label) const { return static_cast<uint32_t>(fixed_.size() + label); }
    PlacementBox BoxAt(size_t i, size_t k) const
    {
        const Offset& o = offsets()[k];
        return shifted(labels_[i].home, o.u * labels_[i].unit, o.v * labels_[i].unit);
    }
    double Cost(size_t i, size_t k) const
    {
        const double s = labels_[i].unit;
        return offsets()[k].d2 * s * s;
    }
    void Put(size_t i, size_t k)
    {
        at_[i] = k;
        boxes_[Item(i)] = BoxAt(i, k);
        grid_.Insert(Item(i), boxes_[Item(i)]);
    }
    void Take(size_t i)
    {
        grid_.Remove(Item(i), boxes_[Item(i)]);
        at_[i] = kNone;
    }
    // The number of distinct items other than self that overprint b; the first one in *first.
    // Counting stops at two when first is given.
    size_t Conflicts(uint32_t self, const PlacementBox& b, uint32_t* first)
    {
        ++stampNow_;
        size_t count = 0;
        grid_.ForEachNear(b, [&](uint32_t item) {
            if (item == self || stamp_[item] == stampNow_) return true;
            stamp_[item] = stampNow_;
            if (!overlap(boxes_[item], b)) return true;
            if (count++ == 0 && first) *first = item;
            return !(first && count >= 2);
        });
        return count;
    }
    // Whether label i's box at offset k is free. The boxes that blocked the last tries are tested
    // first: neighbouring offsets are mostly blocked by the same few boxes.
    bool Free(size_t i, size_t k)
    {
        const PlacementBox b = BoxAt(i, k);
        for (uint32_t item : recent_)
            if (item != Item(i) && overlap(boxes_[item], b)) return false;
        uint32_t blocker = 0;
        const bool free = grid_.ForEachNear(b, [&](uint32_t item) {
            if (item == Item(i) || !overlap(boxes_[item], b)) return true;
            blocker = item;
            return false;
        });
        if (!free) {
            recent_[recentNext_] = blocker;
            recentNext_ = (recentNext_ + 1) % kRecent;
        }
        return free;
    }
    // The first free offset before limit (label i out of the grid), or kNone.
    size_t NearestFree(size_t i, size_t limit)
    {
        recent_.fill(Item(i));
        for (size_t k = 0; k < limit; ++k)
            if (Free(i, k)) return k;
        return kNone;
    }
    // One pass over the shifted labels, the farthest first; true when a label came nearer.
    bool Improve(const std::vector<size_t>& order)
    {
        std::vector<size_t> moved;
        for (size_t i : order)
            if (at_[i] != kNone && at_[i] != 0) moved.push_back(i);
        std::stable_sort(moved.begin(), moved.end(), [&](size_t a, size_t b) { return Cost(a, at_[a]) > Cost(b, at_[b]); });
        bool better = false;
        for (size_t i : moved) {
            const size_t now = at_[i];
            if (now == kNone || now == 0) continue;
            Take(i);
            const size_t k = NearestFree(i, now);
            if (k != kNone) {
                Put(i, k);
                better = true;
                continue;
            }
            Put(i, now);
            if (Eject(i)) better = true;
        }
        return better;
    }
    // Label i takes a nearer offset held by exactly one other label j, which goes to its nearest
    // free offset, when their squared shifts sum lower. True when done.
    bool Eject(size_t i)
    {
        const size_t now = at_[i];
        int tries = 0;
        Take(i);
        for (size_t k = 0; k < now && k < kEjectionScan && tries < kEjectionTries; ++k) {
            uint32_t other = 0;
            if (Conflicts(Item(i), BoxAt(i, k), &other) != 1 || other < fixed_.size()) continue;
            ++tries;
            const size_t j = other - fixed_.size();
            const size_t jNow = at_[j];
            Take(j);
            Put(i, k);
            // j may go only as far as keeps the exchange a gain.
            const double budget = (Cost(i, now) + Cost(j, jNow) - Cost(i, k)) / (labels_[j].unit * labels_[j].unit);
            const auto end = std::lower_bound(offsets().begin(), offsets().end(), budget,
                                              [](const Offset& o, double b) { return o.d2 < b; });
            const size_t jNew = NearestFree(j, static_cast<size_t>(end - offsets().begin()));
            if (jNew != kNone && Cost(i, k) + Cost(j, jNew) < Cost(i, now) + Cost(j, jNow)) {
                Put(j, jNew);
                return true;
            }
            Take(i);
            Put(j, jNow);
        }
        Put(i, now);
        return false;
    }

    const std::vector<PlacementBox>& fixed_;
    const std::vector<PlacementLabel>& labels_;
    BoxGrid grid_;
    std::vector<PlacementBox> boxes_;  // by item: where each is now
    std::vector<size_t> at_;           // by label: its offset, kNone while out of the grid
    std::vector<char> usable_;
    std::vector<uint32_t> stamp_;
    uint32_t stampNow_ = 0;
    static constexpr size_t kRecent = 8;
    std::array<uint32_t, kRecent> recent_{};  // the last blockers (the label itself where none)
    size_t recentNext_ = 0;
};

}  // namespace

bool boxes_overlap(const PlacementBox& a, const PlacementBox& b) { return overlap(a, b); }

PlacementResult place_labels(const std::vector<PlacementBox>& fixed, const std::vector<PlacementLabel>& labels)
{
    Placer placer(fixed, labels);
    return placer.Run();
}
