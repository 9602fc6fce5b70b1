#include "tin/tin_kernel.h"

#include "geometry/predicates.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace {

inline int next3(int i) { return i == 2 ? 0 : i + 1; }
inline int prev3(int i) { return i == 0 ? 2 : i - 1; }

// One step of the Hilbert curve over four levels: per state (bit 0: x and y mirrored, bit 1:
// swapped) and four bits of x (high) and of y, the curve's eight bits and the state after. At a
// level the quadrant (rx, ry) gives the digit (3 rx) ^ ry; the lower right quadrant mirrors what
// follows and the lower ones swap it.
struct HilbertSteps {
    uint16_t step[4][256];
    constexpr HilbertSteps() : step{}
    {
        for (int state = 0; state < 4; ++state)
            for (int xy = 0; xy < 256; ++xy) {
                int s = state;
                unsigned d = 0;
                for (int bit = 3; bit >= 0; --bit) {
                    unsigned rx = (xy >> (4 + bit)) & 1, ry = (xy >> bit) & 1;
                    if (s & 2) std::swap(rx, ry);
                    if (s & 1) {
                        rx ^= 1;
                        ry ^= 1;
                    }
                    d = d * 4 + ((3 * rx) ^ ry);
                    if (rx && !ry) s ^= 1;
                    if (!ry) s ^= 2;
                }
                step[state][xy] = static_cast<uint16_t>(d | static_cast<unsigned>(s) << 8);
            }
    }
};
constexpr HilbertSteps kHilbert;

// Position along a Hilbert curve over a 2^16 grid.
uint32_t hilbertKey(uint32_t x, uint32_t y)
{
    uint32_t d = 0, state = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned e = kHilbert.step[state][((x >> shift) & 15) << 4 | ((y >> shift) & 15)];
        d = d << 8 | (e & 255);
        state = e >> 8;
    }
    return d;
}

inline int64_t edgeKey(int a, int b) { return (int64_t(a + 1) << 32) | uint32_t(b + 1); }

}  // namespace

TinKernel::TinKernel(const double* xy, int count, double tolerance)
    : TinKernel(std::vector<double>(xy, xy + 2 * static_cast<size_t>(count)), tolerance)
{
}

TinKernel::TinKernel(std::vector<double>&& xy, double tolerance)
    : xy_(std::move(xy)), count_(static_cast<int>(xy_.size() / 2)), tol_(tolerance), dup_(count_, kNone), vt_(count_, kNone),
      fanOf_(count_ + 1, kNone)
{
}

bool TinKernel::closerThanTolerance(const double* a, const double* b) const
{
    const double dx = a[0] - b[0], dy = a[1] - b[1];
    return dx * dx + dy * dy < tol_ * tol_;
}

int TinKernel::newTriangle(int a, int b, int c)
{
    int t;
    if (!free_.empty()) {
        t = free_.back();
        free_.pop_back();
    } else {
        t = triangleSlots();
        tri_.push_back(Triangle{{}, {}, 0, {}});
    }
    Triangle& made = tri_[t];
    made.v[0] = a;
    made.v[1] = b;
    made.v[2] = c;
    made.n[0] = made.n[1] = made.n[2] = kNone;
    made.c[0] = made.c[1] = made.c[2] = 0;
    if (a != kInfinite && b != kInfinite && c != kInfinite) ++solid_;
    return t;
}

void TinKernel::killTriangle(int t)
{
    if (!ghost(t)) --solid_;
    tri_[t].v[0] = kDead;
    free_.push_back(t);
}

void TinKernel::link(int t, int i, int u, int j)
{
    tri_[t].n[i] = u;
    tri_[u].n[j] = t;
}

int TinKernel::edgeIndex(int t, int a, int b) const
{
    for (int i = 0; i < 3; ++i)
        if (tri_[t].v[next3(i)] == a && tri_[t].v[prev3(i)] == b) return i;
    return -1;
}

bool TinKernel::conflicts(int t, const double* q) const
{
    const Triangle& at = tri_[t];
    if (at.v[2] != kInfinite) return incircle(p(at.v[0]), p(at.v[1]), p(at.v[2]), q) > 0;
    const double o = orient2d(p(at.v[0]), p(at.v[1]), q);
    if (o != 0) return o > 0;
    const Triangle& behind = tri_[at.n[2]];  // on the hull's line: as the solid triangle behind it
    return incircle(p(behind.v[0]), p(behind.v[1]), p(behind.v[2]), q) > 0;
}

int TinKernel::locate(const double* q, int start) const
{
    int t = start;
    if (ghost(t)) t = tri_[t].n[2];
    uint32_t rng = rng_;
    for (;;) {
        const Triangle& at = tri_[t];
        if (at.v[2] == kInfinite) break;
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        int i = static_cast<int>(rng % 3), moved = kNone;
        for (int k = 0; k < 3; ++k, i = next3(i)) {
            if (orient2d(p(at.v[next3(i)]), p(at.v[prev3(i)]), q) < 0) {
                moved = at.n[i];
                break;
            }
        }
        if (moved == kNone) break;
        t = moved;
    }
    rng_ = rng;
    return t;
}

int TinKernel::firstTriangle(int a, int b, int c)
{
    if (orient2d(p(a), p(b), p(c)) < 0) std::swap(b, c);
    const int t = newTriangle(a, b, c);
    const int g[3] = {newTriangle(c, b, kInfinite), newTriangle(a, c, kInfinite), newTriangle(b, a, kInfinite)};
    for (int i = 0; i < 3; ++i) link(t, i, g[i], 2);
    // Ghosts meet at the infinite vertex: ghost (u, w) is followed by the ghost that starts at w.
    link(g[0], 0, g[2], 1);  // (c, b): edge (b, inf) shared with (b, a)
    link(g[2], 0, g[1], 1);  // (b, a): edge (a, inf) shared with (a, c)
    link(g[1], 0, g[0], 1);  // (a, c): edge (c, inf) shared with (c, b)
    vt_[a] = vt_[b] = vt_[c] = t;
    last_ = t;
    return t;
}

void TinKernel::spatialOrder(std::vector<int>& order) const
{
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < count_; ++i)
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], p(i)[k]);
            hi[k] = std::max(hi[k], p(i)[k]);
        }
    const double span = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-300});
    std::vector<uint32_t> key(count_);
    for (int i = 0; i < count_; ++i) {
        const uint32_t x = static_cast<uint32_t>((p(i)[0] - lo[0]) / span * 65535.0);
        const uint32_t y = static_cast<uint32_t>((p(i)[1] - lo[1]) / span * 65535.0);
        key[i] = hilbertKey(x, y);
    }
    // By key, equal keys by index: stable radix passes of 11 bits over the indexes in order.
    constexpr int kBits = 11, kBuckets = 1 << kBits;
    order.resize(count_);
    std::vector<int> other(count_);
    for (int i = 0; i < count_; ++i) order[i] = i;
    std::vector<int> start(kBuckets);
    for (int shift = 0; shift < 32; shift += kBits) {
        std::fill(start.begin(), start.end(), 0);
        for (int i = 0; i < count_; ++i) ++start[(key[i] >> shift) & (kBuckets - 1)];
        int sum = 0;
        for (int& b : start) {
            const int n = b;
            b = sum;
            sum += n;
        }
        for (int i : order) other[start[(key[i] >> shift) & (kBuckets - 1)]++] = i;
        order.swap(other);
    }
}

int TinKernel::triangulate(const std::function<bool(int)>& progress)
{
    std::vector<int> order;
    spatialOrder(order);
    // While the points go in, vertex k is the k-th of the order, so that the coordinates the walk
    // and the predicates read lie in the order they are used.
    std::vector<double> xy(2 * static_cast<size_t>(count_));
    for (int k = 0; k < count_; ++k) {
        xy[2 * k] = xy_[2 * static_cast<size_t>(order[k])];
        xy[2 * k + 1] = xy_[2 * static_cast<size_t>(order[k]) + 1];
    }
    xy_.swap(xy);
    tri_.reserve(tri_.size() + 2 * static_cast<size_t>(count_) + 8);
    // The first triangle: two distinct points and a third off their line.
    int first = kNone, second = kNone, third = kNone;
    for (int i = 0; i < count_ && third == kNone; ++i) {
        if (first == kNone) {
            first = i;
        } else if (second == kNone) {
            if (!closerThanTolerance(p(i), p(first))) second = i;
        } else if (orient2d(p(first), p(second), p(i)) != 0) {
            third = i;
        }
    }
    if (third == kNone) {
        renumber(order, xy);
        return 0;
    }
    firstTriangle(first, second, third);
    int inserted = 3;
    for (int i = 0; i < count_; ++i) {
        if (i == first || i == second || i == third) continue;
        inserted += insertPoint(i, last_);
        if (progress && (i + 1) % 10000 == 0 && !progress(i + 1)) {
            renumber(order, xy);
            return -1;
        }
    }
    renumber(order, xy);
    return inserted;
}

// Back from insertion order to the callers' numbering; xy holds the coordinates in theirs.
void TinKernel::renumber(const std::vector<int>& order, std::vector<double>& xy)
{
    xy_.swap(xy);
    for (Triangle& t : tri_)
        for (int& v : t.v)
            if (v >= 0) v = order[v];
    std::vector<int> vt(count_, kNone), dup(count_, kNone);
    for (int k = 0; k < count_; ++k) {
        vt[order[k]] = vt_[k];
        if (dup_[k] != kNone) dup[order[k]] = order[dup_[k]];
    }
    vt_.swap(vt);
    dup_.swap(dup);
}

// Bowyer-Watson insertion of point index: the cavity grows from the triangle holding it across
// every edge that is no constraint; with splitT, also across that constraint (corner splitI of
// triangle splitT), whose halves to the new point stay constraints.
int TinKernel::insertPoint(int index, int start, int splitT, int splitI)
{
    const double* q = p(index);
    const int t0 = splitT != kNone ? splitT : locate(q, start);
    const int splitNb = splitT != kNone ? tri_[splitT].n[splitI] : kNone;
    ++stampNow_;
    cavity_.clear();
    cavity_.push_back(t0);
    tri_[t0].stamp = stampNow_;
    std::vector<Side>& rim = rim_;
    rim.clear();
    const unsigned now = stampNow_;
    for (size_t k = 0; k < cavity_.size(); ++k) {
        const int t = cavity_[k];
        for (int i = 0; i < 3; ++i) {
            const Triangle& at = tri_[t];
            const int nb = at.n[i];
            bool bound = at.c[i] != 0;
            if (bound && splitT != kNone) bound = !((t == splitT && nb == splitNb) || (t == splitNb && nb == splitT));
            if (!bound && tri_[nb].stamp == now) continue;
            if (!bound && conflicts(nb, q)) {
                tri_[nb].stamp = now;
                cavity_.push_back(nb);
                continue;
            }
            rim.push_back({at.v[next3(i)], at.v[prev3(i)], nb, at.c[i], kNone});
        }
    }
    // A point on one of the cavity's corners is that point again. Every corner starts a side of
    // the rim, so each is looked at once; when more than one is that close, the first by sides
    // and their ends in order is the one.
    int near = kNone, nearCount = 0;
    for (const Side& s : rim)
        if (s.u != kInfinite && closerThanTolerance(p(s.u), q)) {
            near = s.u;
            ++nearCount;
        }
    auto firstNear = [&] {
        for (const Side& s : rim)
            for (int v : {s.u, s.w})
                if (v != kInfinite && closerThanTolerance(p(v), q)) return v;
        return static_cast<int>(kNone);
    };
    if (nearCount > 1) near = firstNear();
    if (near != kNone) {
        dup_[index] = near;
        return 0;
    }
    const int splitU = splitT != kNone ? tri_[splitT].v[next3(splitI)] : kNone;
    const int splitW = splitT != kNone ? tri_[splitT].v[prev3(splitI)] : kNone;
    for (int t : cavity_) killTriangle(t);
    for (Side& s : rim) {
        s.made = newTriangle(s.u, s.w, index);
        link(s.made, 2, s.outside, edgeIndex(s.outside, s.w, s.u));
        tri_[s.made].c[2] = s.constraint;
        fanOf_[s.u + 1] = s.made;
    }
    // Each new triangle (u, w, q) meets the one that starts at w across the edge w-q.
    for (const Side& s : rim) {
        link(s.made, 0, fanOf_[s.w + 1], 1);
        if (splitT != kNone && (s.w == splitU || s.w == splitW)) {
            tri_[s.made].c[0] = 1;
            tri_[fanOf_[s.w + 1]].c[1] = 1;
        }
    }
    for (const Side& s : rim) {
        const int t = s.made;
        if (s.u != kInfinite && s.w != kInfinite) {
            vt_[s.u] = vt_[s.w] = vt_[index] = last_ = t;
            continue;
        }
        // A ghost keeps the infinite vertex last: (inf, w, q) becomes (w, q, inf), (u, inf, q) (q, u, inf).
        const int shift = s.u == kInfinite ? 1 : 2;
        int vv[3], nn[3];
        uint8_t cc[3];
        for (int i = 0; i < 3; ++i) {
            const int from = (i + shift) % 3;
            vv[i] = tri_[t].v[from];
            nn[i] = tri_[t].n[from];
            cc[i] = tri_[t].c[from];
        }
        for (int i = 0; i < 3; ++i) {
            tri_[t].v[i] = vv[i];
            tri_[t].n[i] = nn[i];
            tri_[t].c[i] = cc[i];
        }
    }
    return 1;
}

int TinKernel::triangleAround(int vertex, int other) const
{
    // The solid triangle at vertex whose wedge holds the direction toward other, or that has
    // other as a corner.
    const int start = vt_[vertex];
    int t = start;
    do {
        const int i = tri_[t].v[0] == vertex ? 0 : (tri_[t].v[1] == vertex ? 1 : 2);
        const int u = tri_[t].v[next3(i)], w = tri_[t].v[prev3(i)];
        if (!ghost(t) && (u == other || w == other)) return t;
        if (!ghost(t) && orient2d(p(vertex), p(u), p(other)) >= 0 && orient2d(p(vertex), p(w), p(other)) <= 0)
            return t;
        t = tri_[t].n[next3(i)];  // the next triangle around vertex, across vertex-w
    } while (t != start);
    return kNone;
}

int TinKernel::splitConstraint(int u, int w, double x, double y)
{
    const int t = triangleAround(u, w);
    const int i = t == kNone ? -1 : edgeIndex(t, u, w) >= 0 ? edgeIndex(t, u, w) : edgeIndex(t, w, u);
    if (i < 0 || !tri_[t].c[i]) return kNone;
    xy_.push_back(x);
    xy_.push_back(y);
    dup_.push_back(kNone);
    vt_.push_back(kNone);
    fanOf_.push_back(kNone);
    const int index = count_++;
    if (!insertPoint(index, t, t, i)) return dup_[index];
    return index;
}

int TinKernel::insertConstraintSplitting(int a, int b, const std::function<bool(const Crossing&)>& allow,
                                         std::vector<int>* through)
{
    std::vector<int> ends{b};  // the ends still to reach from a, the nearest last
    for (int guard = 0; !ends.empty(); ++guard) {
        const int e = ends.back();
        const int r = insertConstraint(a, e, through);
        if (r == kInserted) {
            a = e;
            ends.pop_back();
            if (through != nullptr && !ends.empty()) through->push_back(e);
            continue;
        }
        if (r != kCrossesConstraint || guard > count_ || !allow(crossing_)) return r;
        const int x = splitConstraint(crossing_.u, crossing_.w, crossing_.x, crossing_.y);
        if (x == kNone || x == a || x == e) return kCrossesConstraint;
        ends.push_back(x);
    }
    return kInserted;
}

int TinKernel::insertConstraint(int a, int b, std::vector<int>* through)
{
    if (a < 0 || b < 0 || a >= count_ || b >= count_ || vt_[a] == kNone || vt_[b] == kNone || a == b)
        return kBadEnds;
    while (a != b) {
        const int reached = insertSegment(a, b);
        if (reached < 0) return kCrossesConstraint;
        a = reached;
        if (through != nullptr && a != b) through->push_back(a);
    }
    return kInserted;
}

// Makes a constraint from a toward b as far as the first vertex on the segment (b when there is
// none); answers that vertex, or -1 when a constraint is crossed first.
int TinKernel::insertSegment(int a, int b)
{
    const int t0 = triangleAround(a, b);
    if (t0 == kNone) return -1;
    const int ia = tri_[t0].v[0] == a ? 0 : (tri_[t0].v[1] == a ? 1 : 2);
    int u = tri_[t0].v[next3(ia)], w = tri_[t0].v[prev3(ia)];
    auto markEdge = [&](int t, int x, int y) {
        if (edgeIndex(t, x, y) < 0) std::swap(x, y);
        const int i = edgeIndex(t, x, y);
        const int nb = tri_[t].n[i];
        tri_[t].c[i] = 1;
        tri_[nb].c[edgeIndex(nb, y, x)] = 1;
    };
    // The edge exists, or a vertex of the first triangle lies on the segment.
    for (int x : {u, w}) {
        if (x == b || (orient2d(p(a), p(x), p(b)) == 0 &&
                       (p(x)[0] - p(a)[0]) * (p(b)[0] - p(a)[0]) + (p(x)[1] - p(a)[1]) * (p(b)[1] - p(a)[1]) > 0)) {
            markEdge(t0, a, x);
            return x;
        }
    }
    // Walk across the triangles the segment crosses, gathering the vertices right and left of it.
    std::vector<int> crossed{t0}, right{a, u}, left{a, w};
    int t = t0, end = b;
    for (;;) {
        const int i = edgeIndex(t, u, w);
        if (tri_[t].c[i]) {
            // The crossing point, by the parameter along a-b from the four plan positions.
            const double* pa = p(a);
            const double* pb = p(b);
            const double* pu = p(u);
            const double* pw = p(w);
            const double d = (pb[0] - pa[0]) * (pw[1] - pu[1]) - (pb[1] - pa[1]) * (pw[0] - pu[0]);
            const double s = ((pu[0] - pa[0]) * (pw[1] - pu[1]) - (pu[1] - pa[1]) * (pw[0] - pu[0])) / d;
            crossing_ = {u, w, pa[0] + s * (pb[0] - pa[0]), pa[1] + s * (pb[1] - pa[1])};
            return -1;
        }
        t = tri_[t].n[i];
        crossed.push_back(t);
        const int x = tri_[t].v[edgeIndex(t, w, u)];
        if (x == b) break;
        const double o = orient2d(p(a), p(b), p(x));
        if (o == 0) {
            end = x;
            break;
        }
        if (o < 0) {
            right.push_back(x);
            u = x;
        } else {
            left.push_back(x);
            w = x;
        }
    }
    right.push_back(end);
    left.push_back(end);
    // The rim of the crossed triangles, by directed edge as seen from inside.
    std::unordered_map<int64_t, std::pair<int, uint8_t>> rim;
    ++stampNow_;
    for (int c : crossed) tri_[c].stamp = stampNow_;
    for (int c : crossed)
        for (int i = 0; i < 3; ++i)
            if (tri_[tri_[c].n[i]].stamp != stampNow_)
                rim[edgeKey(tri_[c].v[next3(i)], tri_[c].v[prev3(i)])] = {tri_[c].n[i], tri_[c].c[i]};
    for (int c : crossed) killTriangle(c);
    std::vector<int> made;
    std::reverse(left.begin(), left.end());
    fillPolygon(right, made);
    fillPolygon(left, made);
    std::unordered_map<int64_t, std::pair<int, int>> open;
    for (int m : made) {
        for (int i = 0; i < 3; ++i) {
            const int x = tri_[m].v[next3(i)], y = tri_[m].v[prev3(i)];
            const auto outside = rim.find(edgeKey(x, y));
            if (outside != rim.end()) {
                const int nb = outside->second.first;
                link(m, i, nb, edgeIndex(nb, y, x));
                tri_[m].c[i] = outside->second.second;
                continue;
            }
            const auto pair = open.find(edgeKey(y, x));
            if (pair != open.end()) {
                link(m, i, pair->second.first, pair->second.second);
                open.erase(pair);
            } else {
                open[edgeKey(x, y)] = {m, i};
            }
        }
        for (int i = 0; i < 3; ++i) vt_[tri_[m].v[i]] = m;
        last_ = m;
    }
    for (int m : made) {
        if (edgeIndex(m, a, end) >= 0) {
            markEdge(m, a, end);
            break;
        }
    }
    return end;
}

// Triangulates, constrained Delaunay, the polygon of chain (first and last joined by the new
// constraint, the others on the right of first -> last); the triangles made are appended.
void TinKernel::fillPolygon(const std::vector<int>& chain, std::vector<int>& made)
{
    std::vector<std::pair<int, int>> todo{{0, static_cast<int>(chain.size()) - 1}};
    while (!todo.empty()) {
        const auto [lo, hi] = todo.back();
        todo.pop_back();
        if (hi - lo < 2) continue;
        int c = lo + 1;
        for (int k = lo + 2; k < hi; ++k)
            if (incircle(p(chain[lo]), p(chain[c]), p(chain[hi]), p(chain[k])) > 0) c = k;
        made.push_back(newTriangle(chain[lo], chain[c], chain[hi]));
        todo.push_back({lo, c});
        todo.push_back({c, hi});
    }
}

const char* TinKernel::check() const
{
    for (int t = 0; t < triangleSlots(); ++t) {
        if (!alive(t)) continue;
        for (int i = 0; i < 3; ++i) {
            const int nb = tri_[t].n[i];
            if (nb < 0 || !alive(nb)) return "a neighbour is missing";
            const int j = edgeIndex(nb, tri_[t].v[prev3(i)], tri_[t].v[next3(i)]);
            if (j < 0 || tri_[nb].n[j] != t) return "links are not symmetric";
            if (tri_[nb].c[j] != tri_[t].c[i]) return "a constraint is marked on one side only";
            if (ghost(t) || ghost(nb) || tri_[t].c[i]) continue;
            if (incircle(p(tri_[t].v[0]), p(tri_[t].v[1]), p(tri_[t].v[2]), p(tri_[nb].v[j])) > 0)
                return "an edge is not locally Delaunay";
        }
        if (ghost(t)) {
            if (tri_[t].v[0] == kInfinite || tri_[t].v[1] == kInfinite) return "a ghost has two infinite corners";
            const int after = tri_[t].n[0];  // across (v1, inf): the ghost that starts at v1
            if (orient2d(p(tri_[t].v[0]), p(tri_[t].v[1]), p(tri_[after].v[1])) > 0) return "the hull is not convex";
        } else if (orient2d(p(tri_[t].v[0]), p(tri_[t].v[1]), p(tri_[t].v[2])) <= 0) {
            return "a triangle is not counter-clockwise";
        }
    }
    return "";
}
