// Chain offsetting.
//
// The chain is copied, moved to its first vertex as origin (small numbers), and weeded. Every
// segment gives an offset piece (a straight segment moved by dist, an arc with its radius grown or
// shrunk); consecutive pieces are joined at the chain's vertices: trimmed at their crossing when
// they cross near the joint, else by a mitre or an arc corner. That raw offset is cut at every
// point where it crosses itself; the runs between cuts that come closer to the chain than dist
// are dropped, and the rest is joined up again at the cut points.
//
// State: none.
#include "geometry/chain_offset.h"

#include "geometry/arcs.h"
#include "geometry/chain_passes.h"
#include "geometry/primitives.h"
#include "geometry/quadtree.h"
#include "geometry/vertex_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// A quadtree over the boxes of the segments (payload: the segment's index).
struct SegIndex {
    QuadTree tree;
    explicit SegIndex(const std::vector<Seg>& segs)
    {
        std::vector<QuadTreeBox> boxes(segs.size());
        for (size_t i = 0; i < segs.size(); ++i) {
            const Seg& g = segs[i];
            if (g.IsArc()) boxes[i].SetArc(g.s[0], g.s[1], g.e[0], g.e[1], g.bulge, static_cast<int>(i));
            else boxes[i].SetSegment(g.s[0], g.s[1], g.e[0], g.e[1], static_cast<int>(i));
        }
        tree.Build(boxes.data(), static_cast<int>(boxes.size()), 100);
        hits.resize(segs.size());
    }
    // Indices of the segments whose boxes meet the box lo..hi.
    const std::vector<int>& Near(double x0, double y0, double x1, double y1)
    {
        const double q[4] = {x0, y0, x1, y1};
        int count = 0;
        hits.resize(hits.capacity());
        tree.Search(q, hits.data(), &count, static_cast<int>(hits.size()));
        hits.resize(static_cast<size_t>(count));
        return hits;
    }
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

// Sharp corner: p's last direction forward and n's first backward until they meet.
bool mitreCorner(const Seg& p, const Seg& n, double dist, std::vector<Seg>& corner)
{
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
    const double reach = std::min(dist * 100, std::max(segLength(p), segLength(n)));
    if (ahead < -kTol || behind < -kTol || ahead > reach || behind > reach) return false;
    // z by station between the two ends
    const double total = ahead + behind;
    x[2] = total > 0 ? p.e[2] + (n.s[2] - p.e[2]) * ahead / total : p.e[2];
    if (dist2dSq(p.e, x) >= kTolSq) corner.push_back(makeSeg(p.e, x, 0));
    if (dist2dSq(x, n.s) >= kTolSq) corner.push_back(makeSeg(x, n.s, 0));
    return true;
}

// Arc corner about the chain's vertex v, turning the way the chain turns there.
void arcCorner(const Seg& p, const Seg& n, const double v[2], int side, std::vector<Seg>& corner)
{
    double dp[2], dn[2];
    segTangentAt(p, segLength(p), dp);
    segTangentAt(n, 0, dn);
    const double cross = dp[0] * dn[1] - dp[1] * dn[0];
    int dir;
    if (std::fabs(cross) > 1e-12) dir = cross > 0 ? -1 : 1;
    else dir = side == 1 ? -1 : 1;  // a turn back: round the far side of the vertex
    double bulge = bulgeFromCenterDir(p.e, n.s, v, dir);
    if (std::fabs(bulge) > 5) bulge = 0;
    corner.push_back(makeSeg(p.e, n.s, bulge));
}

// The corner between consecutive pieces (p and n may be trimmed).
std::vector<Seg> joinCorner(Seg& p, Seg& n, const double v[2], double dist, int side, int mitre)
{
    std::vector<Seg> corner;
    if (dist2dSq(p.e, n.s) <= kTolSq) return corner;
    if (trimAtMutualCrossing(p, n)) return corner;
    if (mitre == 1 && mitreCorner(p, n, dist, corner)) return corner;
    arcCorner(p, n, v, side, corner);
    return corner;
}

// The raw offset: pieces and corners in order.
std::vector<Seg> rawOffset(const std::vector<Seg>& chain, bool closed, double dist, int side, int mitre)
{
    std::vector<Seg> pieces;
    std::vector<const double*> vertexBefore;  // the chain's vertex where each piece's segment starts
    for (const Seg& g : chain) {
        std::optional<Seg> o = offsetSegment(g, dist, side);
        if (!o) continue;
        pieces.push_back(*o);
        vertexBefore.push_back(g.s);
    }
    const size_t n = pieces.size();
    std::vector<std::vector<Seg>> corners(n);
    for (size_t i = 0; i + 1 < n; ++i)
        corners[i] = joinCorner(pieces[i], pieces[i + 1], vertexBefore[i + 1], dist, side, mitre);
    if (closed && n > 1) corners[n - 1] = joinCorner(pieces[n - 1], pieces[0], vertexBefore[0], dist, side, mitre);
    std::vector<Seg> raw;
    for (size_t i = 0; i < n; ++i) {
        if (segLength(pieces[i]) > kTol) raw.push_back(pieces[i]);
        for (const Seg& c : corners[i]) raw.push_back(c);
    }
    return raw;
}

using Run = std::vector<Seg>;

struct Cut {
    double t;
    double p[3];
};

// The raw offset cut at every point where it crosses itself.
std::vector<Run> cutAtSelfCrossings(const std::vector<Seg>& raw, bool closed, bool* anyCut)
{
    const size_t n = raw.size();
    std::vector<std::vector<Cut>> cuts(n);
    SegIndex index(raw);
    for (size_t i = 0; i < n; ++i) {
        double lo[2], hi[2];
        segBox(raw[i], lo, hi);
        std::vector<int> near = index.Near(lo[0] - kTol, lo[1] - kTol, hi[0] + kTol, hi[1] + kTol);
        std::sort(near.begin(), near.end());
        for (int jj : near) {
            const size_t j = static_cast<size_t>(jj);
            if (j < i + 2 || (closed && i == 0 && j == n - 1)) continue;
            for (const Crossing& c : crossings(raw[i], raw[j])) {
                cuts[i].push_back({c.ta, {c.p[0], c.p[1], c.p[2]}});
                cuts[j].push_back({c.tb, {c.p[0], c.p[1], c.p[2]}});
            }
        }
    }
    std::vector<Run> runs(1);
    *anyCut = false;
    for (size_t i = 0; i < n; ++i) {
        std::sort(cuts[i].begin(), cuts[i].end(), [](const Cut& a, const Cut& b) { return a.t < b.t; });
        const double len = segLength(raw[i]);
        double t0 = 0;
        const double* p0 = nullptr;
        for (const Cut& c : cuts[i]) {
            *anyCut = true;
            if (c.t - t0 > kTol) runs.back().push_back(segPart(raw[i], t0, c.t, p0, c.p));
            if (!runs.back().empty()) runs.emplace_back();
            t0 = c.t;
            p0 = c.p;
        }
        if (len - t0 > kTol) runs.back().push_back(segPart(raw[i], t0, len, p0, nullptr));
        else if (p0 && !runs.back().empty()) runs.back().back().e[0] = p0[0], runs.back().back().e[1] = p0[1];
    }
    if (runs.back().empty()) runs.pop_back();
    if (closed && *anyCut && runs.size() > 1) {  // the last run goes on into the first
        Run& last = runs.back();
        last.insert(last.end(), runs.front().begin(), runs.front().end());
        runs.erase(runs.begin());
    }
    return runs;
}

// Every sample of the run lies at least dist from the chain (its segments in chainIndex).
bool runKeepsDistance(const Run& run, const std::vector<Seg>& chain, SegIndex& chainIndex, double dist)
{
    const double limit = dist - (1e-6 + dist * 1e-7);
    for (const Seg& g : run) {
        const double len = segLength(g);
        for (double f : {0.25, 0.5, 0.75}) {
            double p[3];
            segPointAt(g, len * f, p);
            for (int i : chainIndex.Near(p[0] - limit, p[1] - limit, p[0] + limit, p[1] + limit))
                if (distanceToSeg(chain[static_cast<size_t>(i)], p) < limit) return false;
        }
    }
    return true;
}

double runsLength(const Run& run)
{
    double total = 0;
    for (const Seg& g : run) total += segLength(g);
    return total;
}

// Kept runs joined up again where one ends at another's start.
std::vector<Run> joinRuns(std::vector<Run> runs)
{
    std::vector<Run> joined;
    std::vector<bool> used(runs.size(), false);
    for (size_t i = 0; i < runs.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        Run run = runs[i];
        for (bool grew = true; grew;) {
            grew = false;
            if (dist2dSq(run.back().e, run.front().s) <= kTolSq && run.size() > 1) break;  // closed
            for (size_t k = 1; k <= runs.size() && !grew; ++k) {
                const size_t j = (i + k) % runs.size();
                if (used[j] || dist2dSq(run.back().e, runs[j].front().s) > kTolSq) continue;
                used[j] = true;
                run.insert(run.end(), runs[j].begin(), runs[j].end());
                grew = true;
            }
        }
        joined.push_back(std::move(run));
    }
    return joined;
}

bool runIsClosed(const Run& run)
{
    return dist2dSq(run.back().e, run.front().s) <= kTolSq;
}

double runArea(const Run& run)
{
    VertexNode* c = chainOfSegs(run);
    const double area = chainArea(c);
    freeChain(c);
    return area;
}

// The result among the joined runs.
const Run* pickResult(const std::vector<Run>& runs, bool closed, const VertexNode* chain, double dist)
{
    const Run* longestOpen = nullptr;
    const Run* longestClosed = nullptr;
    for (const Run& r : runs) {
        const Run*& slot = runIsClosed(r) ? longestClosed : longestOpen;
        if (!slot || runsLength(r) > runsLength(*slot)) slot = &r;
    }
    if (!closed || !longestClosed) return longestOpen ? longestOpen : longestClosed;
    VertexNode* flat = copyChain(chain, 0);
    flattenArcs(flat, dist * 0.1);
    const double area = chainArea(flat);
    freeChain(flat);
    const Run* best = nullptr;
    double bestDiff = kNoValue;
    for (const Run& r : runs) {
        if (!runIsClosed(r)) continue;
        const double diff = std::fabs(runArea(r) - area);
        if (diff < bestDiff) bestDiff = diff, best = &r;
    }
    return best ? best : longestClosed;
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
    const std::vector<Seg> raw = rawOffset(segs, closed, dist, side, mitre);
    if (raw.empty()) {
        freeChain(work);
        return nullptr;
    }
    bool anyCut = false;
    std::vector<Run> runs = cutAtSelfCrossings(raw, closed, &anyCut);
    std::vector<Run> kept;
    SegIndex chainIndex(segs);
    for (Run& r : runs)
        if (!anyCut || runKeepsDistance(r, segs, chainIndex, dist)) kept.push_back(std::move(r));
    if (kept.empty()) kept.push_back(raw);  // nothing keeps its distance: the raw offset stands
    const std::vector<Run> joined = joinRuns(std::move(kept));
    const Run* pick = pickResult(joined, closed, work, dist);
    VertexNode* result = pick ? chainOfSegs(*pick) : nullptr;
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
