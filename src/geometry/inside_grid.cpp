// The grid of centre parities and the point test through it.
//
// State: none beyond the objects.
#include "geometry/inside_grid.h"

#include "geometry/primitives.h"
#include "geometry/quadtree.h"
#include "geometry/vertex_chain.h"

#include <algorithm>
#include <cmath>

namespace {

// Answers inside-or-outside questions for a closed straight chain by keeping, for the centre of
// every grid cell, whether it lies inside, plus the list of segments near the cell. Build fills
// both from the segment index, and Parity then starts from a centre's stored answer and flips it
// for every segment between that centre and the point. The cells hold only segment numbers, so
// queries must pass the same index that Build was given, with its chain unchanged. A refused Build
// leaves the grid empty, and Parity then answers -1.
double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Squared plan distance from q to segment a-b.
double segmentDistanceSq(const double q[2], const VertexNode* a)
{
    const double dx = a->next->x - a->x, dy = a->next->y - a->y;
    const double len2 = dx * dx + dy * dy;
    // The foot is clamped to the segment, so beyond an end the distance is to that end: with a
    // (0,0), b (10,0) and q (12,3), t is 1.2, becomes 1, and the result is 4 + 9 = 13. A
    // zero-length segment takes t = 0, which also avoids the division.
    double t = len2 > 0 ? ((q[0] - a->x) * dx + (q[1] - a->y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = q[0] - (a->x + t * dx), ey = q[1] - (a->y + t * dy);
    return ex * ex + ey * ey;
}

// Segments of the index whose boxes meet the box; the results stay valid until the next search.
int search(const ChainSegmentIndex& index, double xlo, double ylo, double xhi, double yhi, int** hits)
{
    const double q[4] = {xlo, ylo, xhi, yhi};
    *hits = searchScratch(index.Count());
    int count = 0;
    index.Tree()->Search(q, *hits, &count, index.Count());
    return count;
}

}  // namespace

int leftRayCrossing(const double s[2], const double e[2], const double p[2], double* x)
{
    const double* hi = s[1] >= e[1] ? s : e;
    const double* lo = hi == s ? e : s;
    // The low end counts and the high end does not, so where two segments climb through a shared
    // vertex, a ray at its height counts one of them. A horizontal segment has equal heights and
    // always leaves here, which keeps the division below from being by zero.
    if (!(lo[1] <= p[1] && p[1] < hi[1])) return 0;
    *x = lo[0] + (hi[0] - lo[0]) * (p[1] - lo[1]) / (hi[1] - lo[1]);
    return *x < p[0] ? 1 : 0;
}

bool InsideGrid::Build(const VertexNode* chain, const ChainSegmentIndex& index, const double min[3],
                       const double max[3])
{
    // Cleared before any check, so a refused rebuild cannot leave answers from an earlier chain.
    status_.clear();
    cellStart_.clear();
    cellSegments_.clear();
    const int n = index.Count();
    if (!chain || n < kFewestSegments || !index.Tree() || !index.Tree()->IsBuilt()) return false;
    const VertexNode* last = chain;
    longest_ = 0;
    for (const VertexNode* v = chain; v; v = v->next) {
        // The bulge of the last node is ignored because no segment starts there.
        if (v->next && v->bulge != 0.0) return false;
        if (v->next) longest_ = std::max(longest_, std::hypot(v->next->x - v->x, v->next->y - v->y));
        last = v;
    }
    if (last->x != chain->x || last->y != chain->y) return false;
    if (!(max[0] - min[0] > 1e-6) || !(max[1] - min[1] > 1e-6)) return false;
    // About four segments to a cell.
    const int side = std::max(1, static_cast<int>(std::sqrt(n / 4.0)));
    cols_ = rows_ = side;
    x0_ = min[0], y0_ = min[1];
    w_ = (max[0] - min[0]) / cols_, h_ = (max[1] - min[1]) / rows_;
    status_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), -1);
    std::vector<double> xs;
    for (int row = 0; row < rows_; ++row) {
        const double yc = y0_ + (row + 0.5) * h_;
        xs.clear();
        int* hits = nullptr;
        // One search serves a whole row of centres, since they share the height yc. The thin band
        // only gathers candidates; leftRayCrossing decides which of them count.
        const int count = search(index, min[0] - 1, yc - 1e-6, max[0] + 1, yc + 1e-6, &hits);
        for (int i = 0; i < count; ++i) {
            const VertexNode* s = index.Segment(hits[i]);
            // The test point lies to the right of the extents, so every segment that spans yc
            // reports its x, whichever column it is in.
            const double S[2] = {s->x, s->y}, E[2] = {s->next->x, s->next->y}, at[2] = {max[0] + 2, yc};
            double x;
            if (leftRayCrossing(S, E, at, &x)) xs.push_back(x);
        }
        std::sort(xs.begin(), xs.end());
        for (int col = 0; col < cols_; ++col) {
            const double centre[2] = {x0_ + (col + 0.5) * w_, yc};
            // The crossings left of the centre are those strictly below its x, as in
            // leftRayCrossing. With crossings at 2 and 8, a centre at 5 has one to its left and
            // gets 1; a centre at 9 has two and gets 0.
            const size_t below = static_cast<size_t>(std::lower_bound(xs.begin(), xs.end(), centre[0]) - xs.begin());
            status_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)] =
                static_cast<signed char>(below % 2);
        }
    }
    // Each segment in every cell it passes, with room for the clearance and the edge reach.
    const double pad = 2 * std::max(kClear, EdgeReach());
    const size_t cells = static_cast<size_t>(cols_) * static_cast<size_t>(rows_);
    std::vector<int> firstCount(cells + 1, 0);
    // The first pass counts the entries per cell, the second turns the counts into start offsets
    // and writes the entries: counts 2, 0, 3 give starts 0, 2, 2, 5. Both passes must visit
    // exactly the same cells, or entries would land in a neighbour's range. In the second pass
    // firstCount starts again from zero as the write position within each cell.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            cellStart_.assign(cells + 1, 0);
            for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] = cellStart_[c] + firstCount[c];
            cellSegments_.assign(static_cast<size_t>(cellStart_[cells]), 0);
            std::fill(firstCount.begin(), firstCount.end(), 0);
        }
        for (int i = 0; i < n; ++i) {
            const VertexNode* s = index.Segment(i);
            const double ax = s->x, ay = s->y, bx = s->next->x, by = s->next->y;
            int r0, r1;
            CellRange(std::min(ay, by) - pad, std::max(ay, by) + pad, y0_, h_, rows_, &r0, &r1);
            for (int row = r0; row <= r1; ++row) {
                // The segment's x over the row's band (widened by pad), clipped to the segment.
                double xlo = std::min(ax, bx), xhi = std::max(ax, bx);
                // Only the part of a slanted segment inside the row is listed, not its whole box:
                // from (0,0) to (10,10), a band from 2 to 4 covers x from 2 to 4. A horizontal
                // segment keeps its full x range.
                if (std::fabs(by - ay) > 0) {
                    const double bandLo = y0_ + row * h_ - pad, bandHi = y0_ + (row + 1) * h_ + pad;
                    const double t0 = std::clamp((bandLo - ay) / (by - ay), 0.0, 1.0);
                    const double t1 = std::clamp((bandHi - ay) / (by - ay), 0.0, 1.0);
                    const double xa = ax + (bx - ax) * t0, xb = ax + (bx - ax) * t1;
                    xlo = std::min(xa, xb), xhi = std::max(xa, xb);
                }
                int c0, c1;
                CellRange(xlo - pad, xhi + pad, x0_, w_, cols_, &c0, &c1);
                for (int col = c0; col <= c1; ++col) {
                    const size_t cell = static_cast<size_t>(row * cols_ + col);
                    if (pass == 1) cellSegments_[static_cast<size_t>(cellStart_[cell] + firstCount[cell])] = i;
                    ++firstCount[cell];
                }
            }
        }
    }
    for (int row = 0; row < rows_; ++row)
        for (int col = 0; col < cols_; ++col) {
            const double centre[2] = {x0_ + (col + 0.5) * w_, y0_ + (row + 0.5) * h_};
            // This has to follow the filling of the lists, because Clear reads them through Near.
            // A centre too close to the chain is no sound start for counting crossings, so its
            // cell loses its parity.
            if (!Clear(centre, index)) status_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)] = -1;
        }
    return true;
}

void InsideGrid::CellRange(double lo, double hi, double origin, double step, int count, int* first, int* last) const
{
    *first = std::clamp(static_cast<int>(std::floor((lo - origin) / step)), 0, count - 1);
    *last = std::clamp(static_cast<int>(std::floor((hi - origin) / step)), 0, count - 1);
}

int InsideGrid::CellStatus(const double p[2], double centre[2], int* cell) const
{
    int col, row;
    // Both ends of the range are the same value, so one variable can take both results. A point
    // outside the extents gets the nearest edge cell.
    CellRange(p[0], p[0], x0_, w_, cols_, &col, &col);
    CellRange(p[1], p[1], y0_, h_, rows_, &row, &row);
    centre[0] = x0_ + (col + 0.5) * w_, centre[1] = y0_ + (row + 0.5) * h_;
    *cell = row * cols_ + col;
    return status_[static_cast<size_t>(*cell)];
}

void InsideGrid::Near(double xlo, double ylo, double xhi, double yhi, std::vector<int>& out) const
{
    out.clear();
    int c0, c1, r0, r1;
    CellRange(xlo, xhi, x0_, w_, cols_, &c0, &c1);
    CellRange(ylo, yhi, y0_, h_, rows_, &r0, &r1);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            const size_t cell = static_cast<size_t>(row * cols_ + col);
            out.insert(out.end(), cellSegments_.begin() + cellStart_[cell], cellSegments_.begin() + cellStart_[cell + 1]);
        }
    // A segment is listed in every cell it passes, so several cells can repeat it, while a single
    // cell's list holds it once. Parity flips once per entry, so a repeat would cancel a real
    // crossing.
    if (r0 != r1 || c0 != c1) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
}

bool InsideGrid::Clear(const double q[2], const ChainSegmentIndex& index) const
{
    thread_local std::vector<int> near;
    // The box only gathers candidates, from neighbouring cells too when q is near a cell border;
    // the exact distance then decides. A distance of exactly kClear is still clear.
    Near(q[0] - kClear, q[1] - kClear, q[0] + kClear, q[1] + kClear, near);
    for (int i : near)
        if (segmentDistanceSq(q, index.Segment(i)) < kClear * kClear) return false;
    return true;
}

// The parity of a clear point: its cell centre's, flipped by every segment that crosses the way to
// the centre (which stays in the cell). A chain vertex on that way counts as lying on its negative
// side, so that a chain passing through it is counted once and one touching it twice or not at all.
int InsideGrid::ClearParity(const double q[2], const ChainSegmentIndex& index) const
{
    double c[2];
    int cell;
    const int status = CellStatus(q, c, &cell);
    if (status < 0) return -1;
    const double cx = c[0] - q[0], cy = c[1] - q[1];
    int parity = status;
    for (int k = cellStart_[static_cast<size_t>(cell)]; k < cellStart_[static_cast<size_t>(cell) + 1]; ++k) {
        const VertexNode* s = index.Segment(cellSegments_[static_cast<size_t>(k)]);
        const double ax = s->x - q[0], ay = s->y - q[1], bx = s->next->x - q[0], by = s->next->y - q[1];
        const bool sideA = cross(cx, cy, ax, ay) > 0, sideB = cross(cx, cy, bx, by) > 0;
        // A flip needs both tests: the segment's ends on different sides of the line from q to the
        // centre, and q and the centre on different sides of the segment's line. With q (0,0),
        // centre (4,0) and a segment from (2,-1) to (2,3), the ends give -4 and 12, atQ is 8 and
        // atC is -8, so the parity flips.
        if (sideA == sideB) continue;
        const double atQ = cross(bx - ax, by - ay, -ax, -ay), atC = cross(bx - ax, by - ay, cx - ax, cy - ay);
        if ((atQ > 0 && atC < 0) || (atQ < 0 && atC > 0)) parity ^= 1;
    }
    return parity;
}

int InsideGrid::Parity(const double p[2], const ChainSegmentIndex& index) const
{
    if (status_.empty()) return -1;
    if (Clear(p, index)) return ClearParity(p, index);
    // Near the chain: a clear point to the left, and the segments that the ray passes on its way
    // from p to there.
    double step = 4 * kClear;
    // The steps grow from 4e-5 to about 0.041 over six tries. The first clear point settles the
    // answer, even when its cell has no parity and the result is -1.
    for (int attempt = 0; attempt < 6; ++attempt, step *= 4) {
        const double left[2] = {p[0] - step, p[1]};
        if (!Clear(left, index)) continue;
        const int base = ClearParity(left, index);
        if (base < 0) return -1;
        thread_local std::vector<int> passed;
        Near(left[0], p[1] - 1e-6, p[0], p[1] + 1e-6, passed);
        int parity = base;
        for (int i : passed) {
            const VertexNode* s = index.Segment(i);
            const double S[2] = {s->x, s->y}, E[2] = {s->next->x, s->next->y};
            double x;
            // Only crossings from left up to, but not including, p are counted, since those
            // further left are already in base. With base 0 and one crossing in between, p gets 1.
            if (leftRayCrossing(S, E, p, &x) && x >= left[0]) parity ^= 1;
        }
        return parity;
    }
    return -1;
}
