// Chain offsetting.
//
// The chain is copied, moved to its first vertex as origin (small numbers), and weeded. Every
// segment gives an offset piece (a straight segment moved by dist, an arc with its radius grown or
// shrunk). A piece that keeps its distance from the chain is accepted, any other waits in the
// pending list; pieces that cross pending ones are cut there and the parts filed again, and
// consecutive pieces are joined at the chain's vertices (trimmed at their crossing near the joint,
// else by a mitre or an arc corner). Accepted pieces whose ends meet are joined up; at the end the
// circle of radius dist about every vertex cuts the pending pieces, and the parts that keep their
// distance are accepted too. The pending pieces, the accepted pieces' ends and the chain's
// segments are held in spatial indexes, so that every search looks only at what lies near.
//
// State: none.
#include "geometry/chain_offset.h"

#include "geometry/arcs.h"
#include "geometry/chain_passes.h"
#include "geometry/primitives.h"
#include "geometry/quadtree.h"
#include "geometry/vertex_chain.h"

#include "util/progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr double kTol = 1e-6;
constexpr double kTolSq = 1e-12;

// One segment: straight, or an arc about c of radius r turning counter-clockwise for a positive
// bulge.
struct Seg {
    double s[3] = {0, 0, 0};
    double e[3] = {0, 0, 0};
    double bulge = 0;
    double c[2] = {0, 0};
    double r = 0;
    bool IsArc() const { return bulge != 0.0 && r > 0; }
    double Turn() const { return bulge > 0 ? 1.0 : -1.0; }
};

void copy3(const double* from, double* to)
{
    to[0] = from[0], to[1] = from[1], to[2] = from[2];
}

Seg makeSeg(const double s[3], const double e[3], double bulge)
{
    Seg g;
    copy3(s, g.s);
    copy3(e, g.e);
    g.bulge = bulge;
    if (bulge != 0.0) {
        double centre[3] = {0, 0, 0}, sa, ea;
        int dir;
        arcFromBulge(s, e, bulge, centre, &sa, &ea, &g.r, &dir);
        g.c[0] = centre[0], g.c[1] = centre[1];
        if (g.r <= 0) g.bulge = 0;
    }
    return g;
}

double segLength(const Seg& g)
{
    if (!g.IsArc()) return dist2d(g.s, g.e);
    return g.r * 4 * std::atan(std::fabs(g.bulge));
}

double startAngle(const Seg& g)
{
    return std::atan2(g.s[1] - g.c[1], g.s[0] - g.c[0]);
}

void segPointAt(const Seg& g, double t, double out[3])
{
    const double len = segLength(g);
    const double f = len > 0 ? t / len : 0.0;
    if (!g.IsArc()) {
        for (int i = 0; i < 2; ++i) out[i] = g.s[i] + (g.e[i] - g.s[i]) * f;
    } else {
        const double ang = startAngle(g) + g.Turn() * t / g.r;
        out[0] = g.c[0] + g.r * std::cos(ang);
        out[1] = g.c[1] + g.r * std::sin(ang);
    }
    out[2] = g.s[2] + (g.e[2] - g.s[2]) * f;
}

// Unit direction of travel at distance t.
void segTangentAt(const Seg& g, double t, double dir[2])
{
    if (!g.IsArc()) {
        const double len = dist2d(g.s, g.e);
        dir[0] = len > 0 ? (g.e[0] - g.s[0]) / len : 1.0;
        dir[1] = len > 0 ? (g.e[1] - g.s[1]) / len : 0.0;
        return;
    }
    const double ang = startAngle(g) + g.Turn() * t / g.r + g.Turn() * kGeomPi / 2;
    dir[0] = std::cos(ang), dir[1] = std::sin(ang);
}

// The part of g from t0 to t1, with the given exact end points where known.
Seg segPart(const Seg& g, double t0, double t1, const double* p0, const double* p1)
{
    Seg part = g;
    if (p0) copy3(p0, part.s);
    else segPointAt(g, t0, part.s);
    if (p1) copy3(p1, part.e);
    else segPointAt(g, t1, part.e);
    if (g.IsArc()) part.bulge = g.Turn() * std::tan((t1 - t0) / g.r / 4);
    return part;
}

// Counter-clockwise span of an arc segment.
void arcSpan(const Seg& g, double* start, double* end)
{
    const double a = polarAngle(g.c, g.s), b = polarAngle(g.c, g.e);
    *start = g.bulge > 0 ? a : b;
    *end = g.bulge > 0 ? b : a;
}

// Distance along g from its start to a point p on it.
double paramOf(const Seg& g, const double p[2])
{
    if (!g.IsArc()) return dist2d(g.s, p);
    const double a0 = polarAngle(g.c, g.s), ap = polarAngle(g.c, p);
    double turned = g.bulge > 0 ? ap - a0 : a0 - ap;
    if (turned < 0) turned += kGeomTwoPi;
    double t = turned * g.r;
    if (t > segLength(g) + kTol) t = 0;  // just before the start: wrapped round
    return std::clamp(t, 0.0, segLength(g));
}

struct Crossing {
    double ta, tb;
    double p[3];
};

// Plan box of the segment (an arc's whole circle).
void segBox(const Seg& g, double lo[2], double hi[2])
{
    for (int i = 0; i < 2; ++i) {
        lo[i] = std::min(g.s[i], g.e[i]), hi[i] = std::max(g.s[i], g.e[i]);
        if (g.IsArc()) lo[i] = std::min(lo[i], g.c[i] - g.r), hi[i] = std::max(hi[i], g.c[i] + g.r);
    }
}

bool boxesApart(const Seg& a, const Seg& b)
{
    double alo[2], ahi[2], blo[2], bhi[2];
    segBox(a, alo, ahi);
    segBox(b, blo, bhi);
    for (int i = 0; i < 2; ++i)
        if (ahi[i] < blo[i] - kTol || bhi[i] < alo[i] - kTol) return true;
    return false;
}

// Plan box of the part of the arc that is drawn (its ends and the axis points within its span).
void tightBox(const Seg& g, double lo[2], double hi[2])
{
    for (int i = 0; i < 2; ++i) lo[i] = std::min(g.s[i], g.e[i]), hi[i] = std::max(g.s[i], g.e[i]);
    if (!g.IsArc()) return;
    double st, en;
    arcSpan(g, &st, &en);
    const double axis[4][2] = {{g.c[0] + g.r, g.c[1]}, {g.c[0], g.c[1] + g.r}, {g.c[0] - g.r, g.c[1]},
                               {g.c[0], g.c[1] - g.r}};
    for (const auto& p : axis) {
        if (!angleInArc(g.c, p, st, en, g.r)) continue;
        for (int i = 0; i < 2; ++i) lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
    }
}

// A quadtree over the boxes of the segments (payload: the segment's index). Small leaves: a query
// box is about one segment's size, so a large leaf's boxes would mostly be tested in vain.
struct SegIndex {
    static constexpr int kSegLeaf = 12;
    QuadTree tree;
    explicit SegIndex(const std::vector<Seg>& segs) : buffer(segs.size())
    {
        std::vector<QuadTreeBox> boxes(segs.size());
        for (size_t i = 0; i < segs.size(); ++i) {
            const Seg& g = segs[i];
            boxes[i].SetSegment(g.s[0], g.s[1], g.e[0], g.e[1], static_cast<int>(i));
            if (!g.IsArc()) continue;
            double lo[2], hi[2];
            tightBox(g, lo, hi);
            boxes[i].xmin = lo[0] - kTol, boxes[i].ymin = lo[1] - kTol;
            boxes[i].xmax = hi[0] + kTol, boxes[i].ymax = hi[1] + kTol;
        }
        tree.Build(boxes.data(), static_cast<int>(boxes.size()), kSegLeaf);
    }
    // Indices of the segments whose boxes meet the box (x0, y0)..(x1, y1); valid until the next call.
    const std::vector<int>& Near(double x0, double y0, double x1, double y1)
    {
        const double q[4] = {x0, y0, x1, y1};
        int count = 0;
        tree.Search(q, buffer.data(), &count, static_cast<int>(buffer.size()));
        hits.assign(buffer.begin(), buffer.begin() + count);
        return hits;
    }
    std::vector<int> buffer;  // room for every segment
    std::vector<int> hits;
};

// Plan distance from p to segment g.
double distanceToSeg(const Seg& g, const double p[2])
{
    if (g.IsArc()) {
        double st, en;
        arcSpan(g, &st, &en);
        if (dist2d(g.c, p) > 0 && angleInArc(g.c, p, st, en, kNoValue)) return std::fabs(dist2d(g.c, p) - g.r);
        return std::min(dist2d(p, g.s), dist2d(p, g.e));
    }
    double foot[3];
    if (perpendicularFoot(g.s, g.e, p, foot)) return dist2d(p, foot);
    return std::min(dist2d(p, g.s), dist2d(p, g.e));
}

std::vector<Crossing> crossings(const Seg& a, const Seg& b)
{
    std::vector<Crossing> out;
    if (boxesApart(a, b)) return out;
    double x[2][3];
    int n;
    if (!a.IsArc() && !b.IsArc()) {
        n = segIntersect(a.s, a.e, b.s, b.e, x[0], x[1], kTol);
    } else if (!a.IsArc() || !b.IsArc()) {
        const Seg& line = a.IsArc() ? b : a;
        const Seg& arc = a.IsArc() ? a : b;
        double st, en;
        arcSpan(arc, &st, &en);
        n = segArcIntersect(line.s, line.e, arc.c, arc.r, st, en, x[0], x[1]);
    } else {
        double s1, e1, s2, e2;
        arcSpan(a, &s1, &e1);
        arcSpan(b, &s2, &e2);
        n = arcArcIntersect(a.c, a.r, s1, e1, b.c, b.r, s2, e2, x[0], x[1]);
    }
    for (int i = 0; i < n; ++i) {
        Crossing c;
        c.ta = paramOf(a, x[i]);
        c.tb = paramOf(b, x[i]);
        // z along a
        double onA[3];
        segPointAt(a, c.ta, onA);
        c.p[0] = x[i][0], c.p[1] = x[i][1], c.p[2] = onA[2];
        out.push_back(c);
    }
    return out;
}

std::vector<Seg> segsOfChain(const VertexNode* head)
{
    std::vector<Seg> segs;
    for (const VertexNode* n = head; n && n->next; n = n->next) {
        const double s[3] = {n->x, n->y, n->z}, e[3] = {n->next->x, n->next->y, n->next->z};
        if (dist2dSq(s, e) < kTolSq && std::fabs(s[2] - e[2]) < kTol) continue;
        segs.push_back(makeSeg(s, e, n->bulge));
    }
    return segs;
}

VertexNode* chainOfSegs(const std::vector<Seg>& segs)
{
    if (segs.empty()) return nullptr;
    VertexNode* head = nullptr;
    VertexNode* tail = nullptr;
    auto add = [&](const double p[3], double bulge) {
        VertexNode* n = newVertex(p);
        if (!n) return;
        n->bulge = bulge;
        if (!tail) head = n;
        else tail->next = n;
        tail = n;
    };
    for (const Seg& g : segs) add(g.s, g.IsArc() ? g.bulge : 0.0);
    add(segs.back().e, 0.0);
    return head;
}

// The piece of segment g moved by dist to the side; none for an arc that would shrink away.
std::optional<Seg> offsetSegment(const Seg& g, double dist, int side)
{
    Seg o = g;
    if (!g.IsArc()) {
        const double len = dist2d(g.s, g.e);
        if (len < kTol) return std::nullopt;  // a vertical step has no side
        // Right normal (dy, -dx), left normal (-dy, dx), from the coordinates themselves.
        const double ux = (g.e[0] - g.s[0]) / len, uy = (g.e[1] - g.s[1]) / len;
        const double nx = side == 1 ? uy : -uy, ny = side == 1 ? -ux : ux;
        o.s[0] += dist * nx, o.s[1] += dist * ny;
        o.e[0] += dist * nx, o.e[1] += dist * ny;
        return o;
    }
    const bool away = (side == 1) == (g.bulge > 0);  // the centre lies left of a ccw arc
    const double r = away ? g.r + dist : g.r - dist;
    if (r < kTol) return std::nullopt;
    for (double* p : {o.s, o.e}) {
        p[0] = g.c[0] + (p[0] - g.c[0]) * r / g.r;
        p[1] = g.c[1] + (p[1] - g.c[1]) * r / g.r;
    }
    o.r = r;
    return o;
}

// Trims p's end and n's start at their crossing when it lies in the last quarter of p and the
// first quarter of n. True when it did.
bool trimAtMutualCrossing(Seg& p, Seg& n)
{
    const double lp = segLength(p), ln = segLength(n);
    bool found = false;
    Crossing best{};
    for (const Crossing& c : crossings(p, n)) {
        if (c.ta < 0.75 * lp || c.tb > 0.25 * ln) continue;
        if (!found || (lp - c.ta) + c.tb < (lp - best.ta) + best.tb) best = c, found = true;
    }
    if (!found) return false;
    double onN[3];  // the crossing with n's own elevation there
    segPointAt(n, best.tb, onN);
    const double xn[3] = {best.p[0], best.p[1], onN[2]};
    p = segPart(p, 0, best.ta, nullptr, best.p);
    n = segPart(n, best.tb, ln, xn, nullptr);
    return true;
}

// The segment g continued beyond its end (forward) or before its start by len, along its line or
// its circle (less than a full turn); z of the end it starts from.
Seg extension(const Seg& g, double len, bool forward)
{
    const double* from = forward ? g.e : g.s;
    double to[3] = {from[0], from[1], from[2]};
    if (!g.IsArc()) {
        double dir[2];
        segTangentAt(g, forward ? segLength(g) : 0, dir);
        const double sign = forward ? 1.0 : -1.0;
        to[0] += sign * dir[0] * len, to[1] += sign * dir[1] * len;
        return forward ? makeSeg(from, to, 0) : makeSeg(to, from, 0);
    }
    const double turned = std::min(len / g.r, kGeomTwoPi * 0.99);
    const double a = std::atan2(from[1] - g.c[1], from[0] - g.c[0]) + (forward ? 1 : -1) * g.Turn() * turned;
    to[0] = g.c[0] + g.r * std::cos(a), to[1] = g.c[1] + g.r * std::sin(a);
    Seg ext = g;
    copy3(forward ? from : to, ext.s);
    copy3(forward ? to : from, ext.e);
    ext.bulge = g.Turn() * std::tan(turned / 4);
    return ext;
}

// Sharp corner: p's last segment forward and n's first backward (straight along their direction,
// arcs along their circle), each by at most dist * 100 and its own segment's length, until they
// meet. The corner's point gets its z by station between the two ends.
bool mitreCorner(const Seg& p, const Seg& n, double dist, std::vector<Seg>& corner)
{
    const double reachP = std::min(dist * 100, segLength(p)), reachN = std::min(dist * 100, segLength(n));
    if (p.IsArc() || n.IsArc()) {
        const Seg ahead = extension(p, reachP, true), behind = extension(n, reachN, false);
        const double lenBehind = segLength(behind);
        const Crossing* best = nullptr;
        const std::vector<Crossing> xs = crossings(ahead, behind);
        for (const Crossing& c : xs)
            if (!best || c.ta + (lenBehind - c.tb) < best->ta + (lenBehind - best->tb)) best = &c;
        if (!best) return false;
        const double a = best->ta, b = lenBehind - best->tb, total = a + b;
        const double x[3] = {best->p[0], best->p[1], total > 0 ? p.e[2] + (n.s[2] - p.e[2]) * a / total : p.e[2]};
        if (a > kTol) corner.push_back(segPart(ahead, 0, a, p.e, x));
        if (b > kTol) corner.push_back(segPart(behind, best->tb, lenBehind, x, n.s));
        return true;
    }
    double dp[2], dn[2];
    segTangentAt(p, segLength(p), dp);
    segTangentAt(n, 0, dn);
    Line2 lp, ln;
    lp.SetPointDirection(p.e, dp);
    ln.SetPointDirection(n.s, dn);
    double x[3];
    if (!lp.Intersect(ln, x)) return false;
    const double ahead = (x[0] - p.e[0]) * dp[0] + (x[1] - p.e[1]) * dp[1];
    const double behind = (n.s[0] - x[0]) * dn[0] + (n.s[1] - x[1]) * dn[1];
    if (ahead < -kTol || behind < -kTol || ahead > reachP || behind > reachN) return false;
    const double total = ahead + behind;
    x[2] = total > 0 ? p.e[2] + (n.s[2] - p.e[2]) * ahead / total : p.e[2];
    if (dist2dSq(p.e, x) >= kTolSq) corner.push_back(makeSeg(p.e, x, 0));
    if (dist2dSq(x, n.s) >= kTolSq) corner.push_back(makeSeg(x, n.s, 0));
    return true;
}

Seg reversedSeg(const Seg& g)
{
    Seg r = g;
    copy3(g.e, r.s);
    copy3(g.s, r.e);
    r.bulge = -g.bulge;
    return r;
}

// Signed area between the chord of g and its arc (positive for a counter-clockwise arc).
double arcSegmentArea(const Seg& g)
{
    if (!g.IsArc()) return 0;
    const double sweep = 4 * std::atan(std::fabs(g.bulge));
    return g.Turn() * 0.5 * g.r * g.r * (sweep - std::sin(sweep));
}

using Segs = std::vector<Seg>;

// A piece of offset linework in one of the working lists.
struct Piece {
    Segs segs;
    double len = 0;
    bool alive = true;
    bool accepted = false;
    long order = 0;  // place in its list: the accepted list grows at its head, the pending at its end

    const double* Start() const { return segs.front().s; }
    const double* End() const { return segs.back().e; }
    bool Open(double tol) const { return dist2d(Start(), End()) >= tol; }
    void Measure()
    {
        len = 0;
        for (const Seg& g : segs) len += segLength(g);
    }
};

// Absolute area of the piece read as closed, arcs exact.
double pieceArea(const Segs& segs)
{
    double twice = 0, arcs = 0;
    for (const Seg& g : segs) {
        twice += g.s[0] * g.e[1] - g.e[0] * g.s[1];
        arcs += arcSegmentArea(g);
    }
    if (!segs.empty()) twice += segs.back().e[0] * segs.front().s[1] - segs.front().s[0] * segs.back().e[1];
    return std::fabs(twice / 2 + arcs);
}

// A hashed grid of boxes, each filed under every cell it meets (boxes meeting too many cells are
// kept apart and always answered). Entries are never removed: readers check what they get. The
// cells are an open-addressed table whose slots head lists of entries in one array.
class BoxGrid {
public:
    explicit BoxGrid(double cell) : cell_(cell > 0 ? cell : 1.0) { Clear(); }
    void Insert(int id, const double lo[2], const double hi[2])
    {
        const long long x0 = Cell(lo[0]), y0 = Cell(lo[1]), x1 = Cell(hi[0]), y1 = Cell(hi[1]);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCells) {
            large_.push_back(id);
            return;
        }
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y) {
                const size_t slot = Slot(Key(x, y), true);
                entries_.push_back({id, heads_[slot]});
                heads_[slot] = static_cast<int>(entries_.size() - 1);
            }
    }
    // The ids filed in the cells that the box meets (an id once per call).
    void Query(const double lo[2], const double hi[2], std::vector<int>& out)
    {
        out.clear();
        ++stamp_;
        auto take = [&](int id) {
            if (static_cast<size_t>(id) >= seen_.size()) seen_.resize(static_cast<size_t>(id) * 2 + 16, 0);
            if (seen_[static_cast<size_t>(id)] == stamp_) return;
            seen_[static_cast<size_t>(id)] = stamp_;
            out.push_back(id);
        };
        for (int id : large_) take(id);
        const long long x0 = Cell(lo[0]), y0 = Cell(lo[1]), x1 = Cell(hi[0]), y1 = Cell(hi[1]);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCells) {
            for (const Entry& e : entries_) take(e.id);
            return;
        }
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y) {
                const size_t slot = Slot(Key(x, y), false);
                if (keys_[slot] == kEmpty) continue;
                for (int e = heads_[slot]; e >= 0; e = entries_[static_cast<size_t>(e)].next)
                    take(entries_[static_cast<size_t>(e)].id);
            }
    }
    void Clear()
    {
        keys_.assign(1024, kEmpty);
        heads_.assign(1024, -1);
        used_ = 0;
        entries_.clear();
        large_.clear();
    }

private:
    struct Entry {
        int id;
        int next;
    };
    static constexpr long long kMaxCells = 4096;
    static constexpr long long kEmpty = std::numeric_limits<long long>::min();
    long long Cell(double v) const
    {
        const double c = std::floor(v / cell_);
        return static_cast<long long>(std::clamp(c, -1e9, 1e9));
    }
    static long long Key(long long x, long long y)
    {
        const unsigned long long ux = static_cast<unsigned long long>(x), uy = static_cast<unsigned long long>(y);
        return static_cast<long long>((ux << 32) ^ (uy & 0xffffffffULL));
    }
    static size_t Hash(long long key)
    {
        unsigned long long z = static_cast<unsigned long long>(key) + 0x9e3779b97f4a7c15ULL;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<size_t>(z ^ (z >> 31));
    }
    // The slot of the key: its own, or (create) a new one, else the empty slot where it would be.
    size_t Slot(long long key, bool create)
    {
        if (create && (used_ + 1) * 2 > keys_.size()) Grow();
        const size_t mask = keys_.size() - 1;
        size_t i = Hash(key) & mask;
        while (keys_[i] != kEmpty && keys_[i] != key) i = (i + 1) & mask;
        if (create && keys_[i] == kEmpty) keys_[i] = key, ++used_;
        return i;
    }
    void Grow()
    {
        std::vector<long long> keys(keys_.size() * 2, kEmpty);
        std::vector<int> heads(keys.size(), -1);
        const size_t mask = keys.size() - 1;
        for (size_t j = 0; j < keys_.size(); ++j) {
            if (keys_[j] == kEmpty) continue;
            size_t i = Hash(keys_[j]) & mask;
            while (keys[i] != kEmpty) i = (i + 1) & mask;
            keys[i] = keys_[j], heads[i] = heads_[j];
        }
        keys_.swap(keys);
        heads_.swap(heads);
    }
    double cell_;
    std::vector<long long> keys_;
    std::vector<int> heads_;
    size_t used_ = 0;
    std::vector<Entry> entries_;
    std::vector<int> large_;
    std::vector<unsigned> seen_;
    unsigned stamp_ = 0;
};

constexpr double kKeepTol = 9.999999999999999e-06;

// The working state of one offset: the chain (shifted to its first vertex), its segment index, and
// the accepted and pending pieces.
class Offsetter {
public:
    Offsetter(const std::vector<Seg>& chain, bool closed, double dist, int side, int mitre)
        : chain_(chain), closed_(closed), dist_(dist), side_(side), mitre_(mitre), index_(chain),
          pending_(CellSize(chain, dist)), ends_(dist * 0.1)
    {
        boxes_.reserve(chain.size());
        for (const Seg& g : chain) {
            double lo[2], hi[2];
            tightBox(g, lo, hi);
            boxes_.push_back({lo[0], lo[1], hi[0], hi[1]});
        }
    }

    void Build();
    const Piece* Result(const VertexNode* work);

private:
    static double CellSize(const std::vector<Seg>& chain, double dist)
    {
        double total = 0;
        for (const Seg& g : chain) total += segLength(g);
        return std::max(dist * 2, chain.empty() ? 1.0 : total / static_cast<double>(chain.size()));
    }

    int Root(int id)
    {
        while (merged_[static_cast<size_t>(id)] != id) {
            merged_[static_cast<size_t>(id)] = merged_[static_cast<size_t>(merged_[static_cast<size_t>(id)])];
            id = merged_[static_cast<size_t>(id)];
        }
        return id;
    }
    Piece& At(int id) { return pieces_[static_cast<size_t>(id)]; }

    bool KeepsDistance(const Segs& segs);
    int File(Piece piece, bool part = false);
    void FileEnds(int id);
    void FileEnd(int id, const double* p);
    bool HasTwin(const Piece& piece);
    bool SplitAtCrossings(const Piece& fresh);
    std::vector<Piece> CutAt(const Piece& piece, std::vector<double> stations);
    void RefileParts(const Piece& piece, const std::vector<double>& stations);
    void JoinCorner(Seg& p, Seg& n, const double v[2]);
    void FileCorner(const std::vector<Seg>& corner);
    void TrimAcceptedThrough(const double x[3]);
    void Merge(double tol);
    void MergeAll(double tol);
    void Join(int a, int b, double tol);
    void SplitAtVertexCircles();
    void CloseLoop(int id, const VertexNode* work);

    const std::vector<Seg>& chain_;
    const bool closed_;
    const double dist_;
    const int side_;
    const int mitre_;
    SegIndex index_;
    std::vector<Piece> pieces_;
    std::vector<int> merged_;  // the piece each one was joined into (itself while alive)
    BoxGrid pending_;          // boxes of the pending pieces' segments
    BoxGrid ends_;             // the accepted pieces' ends
    std::vector<int> dirty_;   // accepted pieces to merge
    std::vector<int> recent_;  // the last accepted pieces filed
    std::vector<int> found_;
    std::vector<std::array<double, 4>> boxes_;  // plan boxes of the chain's segments
    std::vector<std::array<double, 2>> samples_;
    long headOrder_ = 0, tailOrder_ = 0;
};

// Whether the piece keeps its distance from the chain: the smallest plan distance from its vertices
// and sample points (the middle of a straight segment, a quarter, a half and three quarters of an
// arc) to the chain is not below dist. Only chain segments within twice the reach (1.2 * dist) of
// a point count; with none near, the point is far enough.
bool Offsetter::KeepsDistance(const Segs& segs)
{
    samples_.clear();
    double lo[2] = {kNoValue, kNoValue}, hi[2] = {-kNoValue, -kNoValue};
    auto add = [&](const double p[3]) {
        samples_.push_back({p[0], p[1]});
        for (int i = 0; i < 2; ++i) lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
    };
    for (const Seg& g : segs) {
        add(g.s);
        const double len = segLength(g);
        double p[3];
        if (!g.IsArc()) {
            segPointAt(g, len / 2, p);
            add(p);
        } else {
            for (double f : {0.25, 0.5, 0.75}) {
                segPointAt(g, len * f, p);
                add(p);
            }
        }
    }
    if (!segs.empty()) add(segs.back().e);
    // Only a segment nearer than dist can make a point fail; the reach of 2.4 * dist that decides
    // which segments count lies beyond that.
    const double limit = dist_ - kKeepTol;
    const std::vector<int>& near = index_.Near(lo[0] - limit, lo[1] - limit, hi[0] + limit, hi[1] + limit);
    for (int i : near) {
        const Seg& g = chain_[static_cast<size_t>(i)];
        const std::array<double, 4>& box = boxes_[static_cast<size_t>(i)];
        for (const auto& p : samples_) {
            if (p[0] <= box[0] - limit || p[0] >= box[2] + limit || p[1] <= box[1] - limit || p[1] >= box[3] + limit)
                continue;
            if (distanceToSeg(g, p.data()) < limit) return false;
        }
    }
    return true;
}

// Files the piece: at the head of the accepted list when it keeps its distance from the chain
// (a mitre's corner point lies farther), else at the end of the pending list. A part of a cut
// piece that lies on an accepted piece's course (overlapping corners) is dropped. Its id.
int Offsetter::File(Piece piece, bool part)
{
    piece.Measure();
    if (piece.segs.empty() || piece.len <= kTol) return -1;
    const int id = static_cast<int>(pieces_.size());
    piece.accepted = KeepsDistance(piece.segs);
    if (part && piece.accepted && HasTwin(piece)) return -1;
    piece.order = piece.accepted ? --headOrder_ : ++tailOrder_;
    pieces_.push_back(std::move(piece));
    merged_.push_back(id);
    if (At(id).accepted) {
        FileEnds(id);
        dirty_.push_back(id);
        recent_.push_back(id);
        if (recent_.size() > 4) recent_.erase(recent_.begin());
    } else {
        for (const Seg& g : At(id).segs) {
            double lo[2], hi[2];
            tightBox(g, lo, hi);
            pending_.Insert(id, lo, hi);
        }
    }
    return id;
}

// The point halfway along the piece.
void pieceMiddle(const Piece& piece, double out[3])
{
    double left = piece.len / 2;
    for (const Seg& g : piece.segs) {
        const double len = segLength(g);
        if (left <= len) {
            segPointAt(g, left, out);
            return;
        }
        left -= len;
    }
    copy3(piece.End(), out);
}

// True when an accepted piece lies on the same course as the piece (either way round): the parts
// of two corners that overlap.
bool Offsetter::HasTwin(const Piece& piece)
{
    if (piece.segs.size() > 4) return false;
    const double* s = piece.Start();
    const double lo[2] = {s[0] - kTol, s[1] - kTol}, hi[2] = {s[0] + kTol, s[1] + kTol};
    ends_.Query(lo, hi, found_);
    double mid[3];
    pieceMiddle(piece, mid);
    for (int f : found_) {
        const Piece& other = At(Root(f));
        if (!other.alive || !other.accepted || other.segs.size() > 4) continue;
        if (std::fabs(other.len - piece.len) > kTol) continue;
        const bool same = dist2d(other.Start(), s) < kTol && dist2d(other.End(), piece.End()) < kTol;
        const bool reversed = dist2d(other.End(), s) < kTol && dist2d(other.Start(), piece.End()) < kTol;
        if (!same && !reversed) continue;
        double otherMid[3];
        pieceMiddle(other, otherMid);
        if (dist2d(mid, otherMid) < kTol) return true;
    }
    return false;
}

void Offsetter::FileEnds(int id)
{
    FileEnd(id, At(id).Start());
    FileEnd(id, At(id).End());
}

void Offsetter::FileEnd(int id, const double* p)
{
    ends_.Insert(id, p, p);
}

// The piece cut at the stations (sorted, inside it); parts of no length are left out. A user break
// ends the cutting: the rest stays one part.
std::vector<Piece> Offsetter::CutAt(const Piece& piece, std::vector<double> stations)
{
    std::sort(stations.begin(), stations.end());
    std::vector<Piece> parts(1);
    double at = 0;  // station of the current segment's start
    size_t next = 0;
    bool stop = user_break() > 0;
    for (const Seg& g : piece.segs) {
        const double len = segLength(g);
        double t0 = 0;
        double from[3];
        copy3(g.s, from);
        while (!stop && next < stations.size() && stations[next] < at + len - kTol) {
            const double t = stations[next++] - at;
            if (t <= t0 + kTol) {
                // A cut at a vertex: the part so far ends there.
                if (t0 == 0 && !parts.back().segs.empty()) parts.emplace_back();
                continue;
            }
            double cutAt[3];
            segPointAt(g, t, cutAt);
            parts.back().segs.push_back(segPart(g, t0, t, from, cutAt));
            parts.emplace_back();
            copy3(cutAt, from);
            t0 = t;
            stop = user_break() > 0;
        }
        if (len - t0 > kTol || t0 == 0) parts.back().segs.push_back(segPart(g, t0, len, from, g.e));
        at += len;
    }
    std::vector<Piece> kept;
    for (Piece& p : parts) {
        p.Measure();
        if (!p.segs.empty() && p.len > kTol) kept.push_back(std::move(p));
    }
    return kept;
}

void Offsetter::RefileParts(const Piece& piece, const std::vector<double>& stations)
{
    for (Piece& part : CutAt(piece, stations)) File(std::move(part), true);
}

// Every crossing of segment lists a and b, as stations along each.
void crossStations(const Segs& a, const Segs& b, std::vector<double>& onA,
                   std::vector<double>& onB)
{
    double atA = 0;
    for (const Seg& ga : a) {
        double atB = 0;
        for (const Seg& gb : b) {
            for (const Crossing& c : crossings(ga, gb)) onA.push_back(atA + c.ta), onB.push_back(atB + c.tb);
            atB += segLength(gb);
        }
        atA += segLength(ga);
    }
}

// Stations strictly inside a piece of length len (not at its ends).
void keepInner(std::vector<double>& stations, double len)
{
    std::vector<double> inner;
    for (double s : stations)
        if (s > 1e-5 && s < len - kTol) inner.push_back(s);
    stations.swap(inner);
}

// The new piece against the pending pieces: each pending piece it crosses is cut there and its parts
// refiled, and so is the new piece. True when the new piece was cut.
bool Offsetter::SplitAtCrossings(const Piece& fresh)
{
    double lo[2] = {kNoValue, kNoValue}, hi[2] = {-kNoValue, -kNoValue};
    for (const Seg& g : fresh.segs) {
        double glo[2], ghi[2];
        tightBox(g, glo, ghi);
        for (int i = 0; i < 2; ++i) lo[i] = std::min(lo[i], glo[i] - kTol), hi[i] = std::max(hi[i], ghi[i] + kTol);
    }
    pending_.Query(lo, hi, found_);
    std::vector<int> candidates;
    for (int id : found_)
        if (At(id).alive && !At(id).accepted) candidates.push_back(id);
    std::sort(candidates.begin(), candidates.end(), [&](int a, int b) { return At(a).order < At(b).order; });
    std::vector<double> onFresh;
    for (int id : candidates) {
        std::vector<double> onPending, onThis;
        crossStations(At(id).segs, fresh.segs, onPending, onThis);
        keepInner(onPending, At(id).len);
        keepInner(onThis, fresh.len);
        onFresh.insert(onFresh.end(), onThis.begin(), onThis.end());
        if (onPending.empty()) continue;
        At(id).alive = false;
        const Piece cut = At(id);
        RefileParts(cut, onPending);
    }
    if (onFresh.empty()) return false;
    RefileParts(fresh, onFresh);
    return true;
}

void Offsetter::FileCorner(const std::vector<Seg>& corner)
{
    if (corner.empty()) return;
    Piece c;
    c.segs.assign(corner.begin(), corner.end());
    c.Measure();
    if (!SplitAtCrossings(c)) File(std::move(c));
}

// Accepted pieces that reach x beyond three quarters of their length end there. Only the pieces
// filed last are looked at, and of each only its last kTailLook segments: the crossing of two
// consecutive pieces lies on the end of the accepted linework just filed.
constexpr size_t kTailLook = 64;

void Offsetter::TrimAcceptedThrough(const double x[3])
{
    std::vector<int> done;
    for (int r : recent_) {
        const int id = Root(r);
        Piece& piece = At(id);
        if (!piece.alive || !piece.accepted || std::find(done.begin(), done.end(), id) != done.end()) continue;
        done.push_back(id);
        double fromEnd = 0;
        const size_t stop = piece.segs.size() > kTailLook ? piece.segs.size() - kTailLook : 0;
        for (size_t k = piece.segs.size(); k-- > stop && fromEnd <= 0.25 * piece.len;) {
            Seg& g = piece.segs[k];
            const double len = segLength(g);
            if (distanceToSeg(g, x) < kTol) {
                const double t = paramOf(g, x);
                if (fromEnd + len - t <= 0.25 * piece.len) {
                    g = segPart(g, 0, t, nullptr, x);
                    piece.segs.resize(k + 1);
                    piece.len -= fromEnd + len - segLength(g);
                    if (segLength(g) <= kTol && piece.segs.size() > 1) piece.segs.pop_back();
                    FileEnd(id, piece.End());
                    dirty_.push_back(id);
                }
                break;
            }
            fromEnd += len;
        }
    }
}

// The corner between the previous piece p and the next piece n about the chain's vertex v.
void Offsetter::JoinCorner(Seg& p, Seg& n, const double v[2])
{
    if (trimAtMutualCrossing(p, n)) {
        TrimAcceptedThrough(p.e);
        return;
    }
    std::vector<Seg> corner;
    if (mitre_ == 1 && dist2dSq(p.e, n.s) > kTolSq) {
        if (mitreCorner(p, n, dist_, corner)) {
            FileCorner(corner);
            return;
        }
        // The extensions do not meet: a ray from v toward p's end may cross n.
        const double far = 1.2 * dist_, away = dist2d(v, p.e);
        if (away > 0) {
            const double rayEnd[3] = {v[0] + (p.e[0] - v[0]) * far / away, v[1] + (p.e[1] - v[1]) * far / away, p.e[2]};
            const double from[3] = {v[0], v[1], p.e[2]};
            const Seg ray = makeSeg(from, rayEnd, 0);
            const double ln = segLength(n);
            bool found = false;
            Crossing best{};
            for (const Crossing& c : crossings(ray, n))
                if (c.tb < ln - kTol && (!found || c.ta < best.ta)) best = c, found = true;
            if (found) {
                double onN[3];
                segPointAt(n, best.tb, onN);
                n = segPart(n, best.tb, ln, onN, nullptr);
                if (dist2dSq(p.e, n.s) > kTolSq) corner.push_back(makeSeg(p.e, n.s, 0));
                FileCorner(corner);
                return;
            }
        }
    }
    if (dist2dSq(p.e, n.s) <= kTolSq) return;
    // Turning direction: the angle at p's end from the point at 1 % of n (moved by p's end - n's
    // start) to the point at 99 % of p.
    double a[3], c[3];
    segPointAt(p, segLength(p) * 0.99, a);
    segPointAt(n, segLength(n) * 0.01, c);
    c[0] += p.e[0] - n.s[0], c[1] += p.e[1] - n.s[1];
    const int dir = angleAtVertex(c, p.e, a) >= 180 ? 1 : -1;
    double bulge = bulgeFromCenterDir(p.e, n.s, v, dir);
    if (std::fabs(bulge) > 5) bulge = 0;
    corner.push_back(makeSeg(p.e, n.s, bulge));
    FileCorner(corner);
}

// a absorbs b (or the other way round, the longer keeps its direction); the ends meet within tol.
void Offsetter::Join(int a, int b, double tol)
{
    Piece* keep = &At(a);
    Piece* other = &At(b);
    int keepId = a, otherId = b;
    if (other->len > keep->len) std::swap(keep, other), std::swap(keepId, otherId);
    // Which ends meet: reverse the other piece so that end meets start.
    const bool atEnd = dist2d(keep->End(), other->Start()) < tol || dist2d(keep->End(), other->End()) < tol;
    const bool otherFlip =
        atEnd ? dist2d(keep->End(), other->Start()) >= tol : dist2d(keep->Start(), other->End()) >= tol;
    if (otherFlip) {
        std::reverse(other->segs.begin(), other->segs.end());
        for (Seg& g : other->segs) g = reversedSeg(g);
    }
    Seg& last = atEnd ? keep->segs.back() : other->segs.back();
    Seg& first = atEnd ? other->segs.front() : keep->segs.front();
    std::optional<Seg> gap;
    const double before = segLength(last) + segLength(first);
    if (dist2dSq(last.e, first.s) >= kTolSq && !trimAtMutualCrossing(last, first)) {
        if (dist2d(last.e, first.s) <= kTol) copy3(last.e, first.s);
        else gap = makeSeg(last.e, first.s, 0);
    }
    const double len = keep->len + other->len + segLength(last) + segLength(first) - before +
                       (gap ? segLength(*gap) : 0.0);
    if (atEnd) {
        if (gap) keep->segs.push_back(*gap);
        for (const Seg& g : other->segs) keep->segs.push_back(g);
    } else {
        Segs joined;
        joined.reserve(other->segs.size() + keep->segs.size() + 1);
        joined.insert(joined.end(), other->segs.begin(), other->segs.end());
        if (gap) joined.push_back(*gap);
        joined.insert(joined.end(), keep->segs.begin(), keep->segs.end());
        keep->segs.swap(joined);
    }
    keep->order = std::min(keep->order, other->order);
    keep->len = len;
    other->alive = false;
    other->segs.clear();
    merged_[static_cast<size_t>(otherId)] = keepId;
    FileEnd(keepId, atEnd ? keep->End() : keep->Start());  // the end that moved
    dirty_.push_back(keepId);
}

// Open accepted pieces waiting in dirty_ are joined with the longest accepted piece that has an end
// within tol of one of theirs, until none is left.
void Offsetter::Merge(double tol)
{
    while (!dirty_.empty()) {
        const int id = Root(dirty_.back());
        dirty_.pop_back();
        Piece& piece = At(id);
        if (!piece.alive || !piece.accepted) continue;
        if (piece.segs.empty() || piece.len <= 0) {
            piece.alive = false;
            continue;
        }
        if (!piece.Open(tol)) continue;
        int partner = -1;
        for (const double* p : {piece.Start(), piece.End()}) {
            const double lo[2] = {p[0] - tol, p[1] - tol}, hi[2] = {p[0] + tol, p[1] + tol};
            ends_.Query(lo, hi, found_);
            for (int f : found_) {
                const int r = Root(f);
                const Piece& other = At(r);
                if (r == id || !other.alive || !other.accepted || other.segs.empty()) continue;
                if (dist2d(other.Start(), p) >= tol && dist2d(other.End(), p) >= tol) continue;
                if (partner < 0 || other.len > At(partner).len) partner = r;
            }
        }
        if (partner >= 0) Join(id, partner, tol);
    }
}

void Offsetter::MergeAll(double tol)
{
    ends_.Clear();
    dirty_.clear();
    std::vector<int> ids;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        Piece& p = pieces_[i];
        if (!p.alive || !p.accepted) continue;
        ids.push_back(static_cast<int>(i));
        FileEnds(static_cast<int>(i));
    }
    std::sort(ids.begin(), ids.end(), [&](int a, int b) { return At(a).order > At(b).order; });
    dirty_ = ids;  // taken from the back: the head of the accepted list first
    Merge(tol);
}

// Every vertex of the chain cuts the pending pieces within dist of it by its circle of radius dist.
void Offsetter::SplitAtVertexCircles()
{
    const size_t count = chain_.size() + (closed_ ? 0 : 1);
    for (size_t k = 0; k < count; ++k) {
        const double* v = k < chain_.size() ? chain_[k].s : chain_.back().e;
        const double east[3] = {v[0] + dist_, v[1], 0}, west[3] = {v[0] - dist_, v[1], 0};
        const Segs circle = {makeSeg(east, west, 1.0), makeSeg(west, east, 1.0)};
        const double lo[2] = {v[0] - dist_, v[1] - dist_}, hi[2] = {v[0] + dist_, v[1] + dist_};
        pending_.Query(lo, hi, found_);
        std::vector<int> candidates;
        for (int id : found_)
            if (At(id).alive && !At(id).accepted) candidates.push_back(id);
        std::sort(candidates.begin(), candidates.end(), [&](int a, int b) { return At(a).order < At(b).order; });
        for (int id : candidates) {
            double nearest = kNoValue;
            for (const Seg& g : At(id).segs) nearest = std::min(nearest, distanceToSeg(g, v));
            if (nearest * nearest > dist_ * dist_) continue;
            std::vector<double> onPiece, onCircle;
            crossStations(At(id).segs, circle, onPiece, onCircle);
            keepInner(onPiece, At(id).len);
            if (onPiece.empty()) continue;
            At(id).alive = false;
            const Piece cut = At(id);
            RefileParts(cut, onPiece);
        }
        Merge(kTol);
    }
}

void Offsetter::Build()
{
    std::optional<Seg> prev;
    for (const Seg& g : chain_) {
        std::optional<Seg> o = offsetSegment(g, dist_, side_);
        if (!o || segLength(*o) <= kTol) continue;
        Piece fresh;
        fresh.segs.push_back(*o);
        fresh.Measure();
        if (SplitAtCrossings(fresh)) {
            prev = *o;
        } else {
            // Every piece gets its corner, also a short one that comes too close: the corner
            // that follows it may still hold a part that keeps the distance.
            if (prev) JoinCorner(*prev, *o, g.s);
            fresh.segs.front() = *o;  // as the corner trimmed it
            File(std::move(fresh));
            prev = *o;
        }
        Merge(kTol);
    }
    SplitAtVertexCircles();
    MergeAll(kTol);
    MergeAll(dist_ * 0.1);
}

// Closes the gap of an open piece of a closed chain whose ends lie within 2 * dist.
void Offsetter::CloseLoop(int id, const VertexNode* work)
{
    Piece& piece = At(id);
    const double* first = piece.Start();
    const double* last = piece.End();
    if (dist2dSq(first, last) >= 4 * dist_ * dist_) return;
    const size_t n = piece.segs.size();
    // The first point comes back later: the piece ends there.
    for (size_t k = 1; k < n; ++k) {
        if (dist3dSq(piece.segs[k].s, first) > kTolSq) continue;
        piece.segs.resize(k);
        piece.Measure();
        return;
    }
    // The point before the last occurs earlier: the piece starts there.
    const double* beforeLast = piece.segs.back().s;
    for (size_t k = 0; k + 1 < n; ++k) {
        if (dist3dSq(piece.segs[k].s, beforeLast) > kTolSq) continue;
        piece.segs.erase(piece.segs.begin(), piece.segs.begin() + static_cast<long>(k));
        piece.Measure();
        return;
    }
    // The first and last segments cross: the overhangs go when the crossing lies near the first
    // point or near the joint (in the last quarter of the last segment and the first of the first).
    if (n > 1) {
        Seg& a = piece.segs.back();
        Seg& b = piece.segs.front();
        const std::vector<Crossing> xs = crossings(a, b);
        if (!xs.empty()) {
            const double la = segLength(a), lb = segLength(b);
            const Crossing* best = nullptr;
            for (const Crossing& c : xs)
                if (dist2d(c.p, b.s) <= dist_ * 0.1 || (c.ta >= 0.75 * la && c.tb <= 0.25 * lb))
                    if (!best || c.ta > best->ta) best = &c;
            if (best) {
                const Crossing x = *best;
                a = segPart(a, 0, x.ta, nullptr, x.p);
                b = segPart(b, x.tb, lb, x.p, nullptr);
                piece.Measure();
            }
            return;
        }
    }
    // A corner about the chain's point nearest the first point closes it.
    double c[2];
    const double toFirst = std::sqrt(closestPointOnChain(first, work, nullptr, c));
    if (std::fabs(toFirst - dist2d(c, last)) >= dist_ * 0.01) return;
    Seg p = piece.segs.back();
    Seg nFirst = piece.segs.front();
    JoinCorner(p, nFirst, c);
    // The corner meets the piece's ends exactly; joined at 1e-6 first, as the ends of a nearly
    // closed piece lie within the wider tolerance of each other.
    MergeAll(kTol);
    MergeAll(dist_ * 0.1);
}

// Of the accepted pieces: for an open chain the longest open one, else the longest closed one; for
// a closed chain the longest closed one when none is open, else, once the longest open one is
// closed, the closed one whose area is nearest to the chain's (the open one when none is closed).
const Piece* Offsetter::Result(const VertexNode* work)
{
    auto longest = [&](bool open) {
        int best = -1;
        for (size_t i = 0; i < pieces_.size(); ++i) {
            const Piece& p = pieces_[i];
            if (!p.alive || !p.accepted || p.segs.empty() || p.Open(kTol) != open) continue;
            if (best < 0 || p.len > At(best).len || (p.len == At(best).len && p.order < At(best).order))
                best = static_cast<int>(i);
        }
        return best;
    };
    const int open = longest(true), closedPiece = longest(false);
    if (!closed_) return open >= 0 ? &At(open) : closedPiece >= 0 ? &At(closedPiece) : nullptr;
    if (open < 0) return closedPiece >= 0 ? &At(closedPiece) : nullptr;
    CloseLoop(open, work);
    const double area = pieceArea(chain_);
    const Piece* best = nullptr;
    double bestDiff = kNoValue;
    std::vector<const Piece*> accepted;
    for (const Piece& p : pieces_)
        if (p.alive && p.accepted && !p.segs.empty() && !p.Open(kTol)) accepted.push_back(&p);
    std::sort(accepted.begin(), accepted.end(), [](const Piece* a, const Piece* b) { return a->order < b->order; });
    for (const Piece* p : accepted) {
        const double diff = std::fabs(pieceArea(p->segs) - area);
        if (diff < bestDiff) bestDiff = diff, best = p;
    }
    if (!best) best = &At(Root(open));  // it could not be closed
    return best;
}

}  // namespace

void removeSelfLoops(VertexNode* chain)
{
    if (!chain || !chain->next) return;
    std::vector<Seg> segs = segsOfChain(chain);
    // Cut segments only shrink, so the boxes of the index stay large enough.
    SegIndex index(segs);
    std::vector<bool> alive(segs.size(), true);
    auto nextAlive = [&](size_t k) {
        for (++k; k < segs.size() && !alive[k]; ++k) {}
        return k;
    };
    for (size_t i = 0; i < segs.size(); i = nextAlive(i)) {
        double lo[2], hi[2];
        segBox(segs[i], lo, hi);
        const size_t adjacent = nextAlive(i);
        bool found = false;
        size_t at = 0;
        Crossing best{};
        for (int jj : index.Near(lo[0] - kTol, lo[1] - kTol, hi[0] + kTol, hi[1] + kTol)) {
            const size_t j = static_cast<size_t>(jj);
            if (j <= i || !alive[j]) continue;
            for (const Crossing& c : crossings(segs[i], segs[j])) {
                if (dist2d(c.p, segs[i].s) <= kTol || dist2d(c.p, segs[i].e) <= kTol) continue;
                if (j == adjacent && dist2d(c.p, segs[j].s) <= kTol) continue;
                if (!found || c.ta < best.ta || (c.ta == best.ta && j < at)) best = c, at = j, found = true;
            }
        }
        if (!found) continue;
        double onT[3];
        segPointAt(segs[at], best.tb, onT);
        const double x[3] = {best.p[0], best.p[1], best.p[2]};
        const double xt[3] = {best.p[0], best.p[1], onT[2]};
        const Seg tail = segPart(segs[at], best.tb, segLength(segs[at]), xt, nullptr);
        segs[i] = segPart(segs[i], 0, best.ta, nullptr, x);
        for (size_t k = i + 1; k < at; ++k) alive[k] = false;
        if (segLength(tail) > kTol) {
            segs[at] = tail;
        } else {
            alive[at] = false;
            segs[i].e[0] = tail.e[0], segs[i].e[1] = tail.e[1], segs[i].e[2] = tail.e[2];
        }
    }
    std::vector<Seg> kept;
    for (size_t k = 0; k < segs.size(); ++k)
        if (alive[k]) kept.push_back(segs[k]);
    VertexNode* rebuilt = chainOfSegs(kept);
    if (!rebuilt) return;
    // Keep the caller's head node: move the rebuilt chain's contents into it.
    freeChain(chain->next);
    chain->x = rebuilt->x, chain->y = rebuilt->y, chain->z = rebuilt->z;
    chain->bulge = rebuilt->bulge;
    chain->next = rebuilt->next;
    std::free(rebuilt);
}

VertexNode* offsetChain(VertexNode* chain, double dist, int side, int mitre, int mode, int flatZ)
{
    if (!chain || !(dist > 0)) return nullptr;
    const double origin[3] = {chain->x, chain->y, chain->z};
    VertexNode* work = copyChain(chain, 0);
    shiftChain(work, origin, -1);
    weedChain(work, kTol);
    const bool closed = chainIsClosed(work);
    const std::vector<Seg> segs = segsOfChain(work);
    VertexNode* result = nullptr;
    if (!segs.empty()) {
        Offsetter offsetter(segs, closed, dist, side, mitre);
        offsetter.Build();
        const Piece* pick = offsetter.Result(work);
        if (pick) result = chainOfSegs(std::vector<Seg>(pick->segs.begin(), pick->segs.end()));
    }
    freeChain(work);
    if (!result) return nullptr;
    if (mode == 1) {
        VertexNode* before = copyChain(result, 1);
        removeSelfLoops(result);
        if (chainCount(result) < 2) std::swap(before, result);
        freeChain(before);
    }
    shiftChain(result, origin, 1);
    if (flatZ) setChainZ(result, 0);
    return result;
}
