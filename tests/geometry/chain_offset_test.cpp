#include "geometry/chain_offset.h"
#include "geometry/chain_passes.h"
#include "geometry/primitives.h"

#include "chain_builder.h"
#include "util/progress.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

bool hasVertex(const VertexNode* c, double x, double y)
{
    for (; c; c = c->next)
        if (c->x == x && c->y == y) return true;
    return false;
}

// ---- brute-force checks, independent of the library's chain passes ----

struct TestSeg {
    double ax, ay, bx, by, bulge;
};

std::vector<TestSeg> segments(const VertexNode* c)
{
    std::vector<TestSeg> out;
    for (; c && c->next; c = c->next) out.push_back({c->x, c->y, c->next->x, c->next->y, c->bulge});
    return out;
}

// Centre and radius of an arc segment from its bulge.
void arcCentre(const TestSeg& s, double* cx, double* cy, double* r)
{
    const double dx = s.bx - s.ax, dy = s.by - s.ay, chord = std::hypot(dx, dy);
    *r = chord * (1 + s.bulge * s.bulge) / (4 * std::fabs(s.bulge));
    const double h = chord * (1 - s.bulge * s.bulge) / (4 * s.bulge);  // along the chord's left normal
    *cx = (s.ax + s.bx) / 2 - dy / chord * h;
    *cy = (s.ay + s.by) / 2 + dx / chord * h;
}

double pointDistance(double px, double py, const TestSeg& s)
{
    const double toA = std::hypot(px - s.ax, py - s.ay), toB = std::hypot(px - s.bx, py - s.by);
    if (s.bulge == 0) {
        const double dx = s.bx - s.ax, dy = s.by - s.ay, l2 = dx * dx + dy * dy;
        if (l2 == 0) return toA;
        const double t = ((px - s.ax) * dx + (py - s.ay) * dy) / l2;
        if (t <= 0 || t >= 1) return std::min(toA, toB);
        return std::hypot(px - (s.ax + t * dx), py - (s.ay + t * dy));
    }
    double cx, cy, r;
    arcCentre(s, &cx, &cy, &r);
    const double sweep = 4 * std::atan(std::fabs(s.bulge));
    double turned = std::atan2(py - cy, px - cx) - std::atan2(s.ay - cy, s.ax - cx);
    if (s.bulge < 0) turned = -turned;
    while (turned < 0) turned += 2 * kPi;
    while (turned >= 2 * kPi) turned -= 2 * kPi;
    if (turned <= sweep) return std::fabs(std::hypot(px - cx, py - cy) - r);
    return std::min(toA, toB);
}

double chainDistance(double px, double py, const VertexNode* chain)
{
    double best = 1e300;
    for (const TestSeg& s : segments(chain)) best = std::min(best, pointDistance(px, py, s));
    return best;
}

// Vertices of the chain and points along each segment (arcs at their own circle).
std::vector<std::pair<double, double>> samples(const VertexNode* c, int perSegment, int perLine)
{
    std::vector<std::pair<double, double>> out;
    for (const TestSeg& s : segments(c)) {
        const int count = s.bulge == 0 ? perLine : perSegment;
        for (int i = 0; i < count; ++i) {
            const double f = static_cast<double>(i) / count;
            if (s.bulge == 0) {
                out.push_back({s.ax + (s.bx - s.ax) * f, s.ay + (s.by - s.ay) * f});
                continue;
            }
            double cx, cy, r;
            arcCentre(s, &cx, &cy, &r);
            const double sweep = (s.bulge > 0 ? 1 : -1) * 4 * std::atan(std::fabs(s.bulge));
            const double a = std::atan2(s.ay - cy, s.ax - cx) + sweep * f;
            out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
    }
    for (; c && c->next; c = c->next) {}
    if (c) out.push_back({c->x, c->y});
    return out;
}

// Every vertex and point of the offset lies dist from the chain; a mitre's corner points lie
// farther (never nearer).
void expectAtDistance(const VertexNode* offset, const VertexNode* chain, double dist, bool mitred = false)
{
    for (const auto& [x, y] : samples(offset, 16, 16)) {
        const double d = chainDistance(x, y, chain);
        if (mitred) EXPECT_GE(d, dist - 1e-6) << x << "," << y;
        else EXPECT_NEAR(d, dist, 1e-6) << x << "," << y;
    }
}

double orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// True when the chain (arcs as fine chords) crosses itself: two chords that are not neighbours
// meet at a point inside both.
bool crossesItself(const VertexNode* c)
{
    const std::vector<std::pair<double, double>> p = samples(c, 32, 1);
    const size_t n = p.size();
    const bool closed = n > 2 && std::hypot(p[0].first - p[n - 1].first, p[0].second - p[n - 1].second) < 1e-9;
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 2; j + 1 < n; ++j) {
            if (closed && i == 0 && j == n - 2) continue;
            const auto &a = p[i], &b = p[i + 1], &q = p[j], &e = p[j + 1];
            const double o1 = orient(a.first, a.second, b.first, b.second, q.first, q.second);
            const double o2 = orient(a.first, a.second, b.first, b.second, e.first, e.second);
            const double o3 = orient(q.first, q.second, e.first, e.second, a.first, a.second);
            const double o4 = orient(q.first, q.second, e.first, e.second, b.first, b.second);
            const double eps = 1e-9;
            const bool apart1 = (o1 > eps && o2 < -eps) || (o1 < -eps && o2 > eps);
            const bool apart2 = (o3 > eps && o4 < -eps) || (o3 < -eps && o4 > eps);
            if (apart1 && apart2) return true;
        }
    return false;
}

TEST(OffsetChain, SideConvention)
{
    OwnedChain line(build_chain({{0, 0, 5}, {10, 0, 5}}));
    struct Case { int side; double y; };
    for (const Case& k : {Case{1, -1.0}, Case{0, 1.0}, Case{2, 1.0}}) {
        OwnedChain o(offsetChain(line.get(), 1, k.side, 1, 1, 0));
        ASSERT_TRUE(o) << k.side;
        ASSERT_EQ(chainCount(o.get()), 2);
        EXPECT_EQ(o->x, 0.0);
        EXPECT_EQ(o->y, k.y) << k.side;
        EXPECT_EQ(o->next->x, 10.0);
        EXPECT_EQ(o->next->y, k.y);
        EXPECT_EQ(o->z, 5.0);
    }
    // A vertical step inside the line has no side: the line is offset around it.
    OwnedChain stepped(build_chain({{0, 0, 5}, {5, 0, 5}, {5, 0, 9}, {10, 0, 9}}));
    OwnedChain around(offsetChain(stepped.get(), 1, 1, 1, 1, 0));
    ASSERT_TRUE(around);
    for (const VertexNode* n = around.get(); n; n = n->next) {
        EXPECT_FALSE(std::isnan(n->x));
        EXPECT_EQ(n->y, -1.0);
    }
    OwnedChain flat(offsetChain(line.get(), 1, 1, 1, 1, 1));
    EXPECT_EQ(flat->z, 0.0);
    EXPECT_EQ(offsetChain(nullptr, 1, 1, 1, 1, 1), nullptr);
    EXPECT_EQ(offsetChain(line.get(), 0, 1, 1, 1, 1), nullptr);
}

TEST(OffsetChain, SquareOutwardAndInward)
{
    // Counter-clockwise square: its right-hand side is the outside.
    OwnedChain sq(build_chain({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    OwnedChain mitred(offsetChain(sq.get(), 1, 1, 1, 1, 0));
    ASSERT_TRUE(mitred);
    EXPECT_TRUE(chainIsClosed(mitred.get()));
    for (const auto& corner : {std::pair{11.0, -1.0}, {11.0, 11.0}, {-1.0, 11.0}, {-1.0, -1.0}})
        EXPECT_TRUE(hasVertex(mitred.get(), corner.first, corner.second)) << corner.first << "," << corner.second;
    EXPECT_NEAR(chainArea(mitred.get()), 144, 1e-9);

    OwnedChain round(offsetChain(sq.get(), 1, 1, 0, 1, 0));
    ASSERT_TRUE(round);
    EXPECT_TRUE(chainIsClosed(round.get()));
    EXPECT_NEAR(chainLength(round.get()), 40 + 2 * kPi, 1e-9);
    int arcs = 0;
    for (const VertexNode* n = round.get(); n->next; n = n->next) {
        if (n->bulge == 0.0) continue;
        ++arcs;
        EXPECT_NEAR(n->bulge, std::tan(kPi / 8), 1e-9);  // quarter arcs, counter-clockwise
    }
    EXPECT_EQ(arcs, 4);
    expectAtDistance(round.get(), sq.get(), 1);

    for (int mitre : {0, 1}) {
        OwnedChain inward(offsetChain(sq.get(), 1, 0, mitre, 1, 0));
        ASSERT_TRUE(inward) << mitre;
        EXPECT_TRUE(chainIsClosed(inward.get()));
        for (const auto& corner : {std::pair{9.0, 1.0}, {9.0, 9.0}, {1.0, 9.0}, {1.0, 1.0}})
            EXPECT_TRUE(hasVertex(inward.get(), corner.first, corner.second)) << corner.first << "," << corner.second;
        EXPECT_NEAR(chainArea(inward.get()), 64, 1e-9);
        EXPECT_NEAR(chainLength(inward.get()), 32, 1e-9);
    }
}

TEST(OffsetChain, LoopAtAStepIsRemoved)
{
    // A step up of 1: offset 2 to the left, the inner bend would make the offset loop back.
    OwnedChain step(build_chain({{0, 0}, {10, 0}, {10, 1}, {20, 1}}));
    OwnedChain o(offsetChain(step.get(), 2, 0, 0, 1, 0));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->x, 0.0);
    EXPECT_EQ(o->y, 2.0);
    const VertexNode* last = o.get();
    while (last->next) last = last->next;
    EXPECT_NEAR(last->x, 20, 1e-12);
    EXPECT_NEAR(last->y, 3, 1e-12);
    // Along y = 2 to where it meets the circle of radius 2 about (10, 1), then round it.
    EXPECT_EQ(chainCount(o.get()), 4);
    EXPECT_NEAR(o->next->x, 10 - std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(o->next->y, 2, 1e-12);
    expectAtDistance(o.get(), step.get(), 2);
    // No crossing left in it.
    OwnedChain copy(copyChain(o.get(), 1));
    removeSelfLoops(copy.get());
    EXPECT_EQ(chainCount(copy.get()), chainCount(o.get()));
}

TEST(OffsetChain, NoPieceKeepsItsDistance)
{
    // Inner width 4 offset 3 inward, a square of 10 offset 6 inward: every piece comes nearer to
    // the chain than the distance, so there is no offset.
    OwnedChain u(build_chain({{0, 10}, {0, 0}, {4, 0}, {4, 10}}));
    OwnedChain sq(build_chain({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    for (int mitre : {0, 1}) {
        EXPECT_EQ(offsetChain(u.get(), 3, 0, mitre, 1, 0), nullptr) << mitre;
        EXPECT_EQ(offsetChain(sq.get(), 6, 0, mitre, 1, 0), nullptr) << mitre;
        EXPECT_EQ(offsetChain(sq.get(), 6, 0, mitre, 0, 0), nullptr) << mitre;
    }
    // Outward they stay.
    OwnedChain outU(offsetChain(u.get(), 3, 1, 0, 1, 0));
    ASSERT_TRUE(outU);
    expectAtDistance(outU.get(), u.get(), 3);
}

TEST(OffsetChain, ArcsStayArcsAndCollapseTowardTheCentre)
{
    // Counter-clockwise half circle of radius 5 about (5, 0): its centre lies to the left.
    OwnedChain arc(build_chain({{0, 0, 0, -1}, {10, 0}}));  // clockwise: centre on the right
    OwnedChain away(offsetChain(arc.get(), 1, 0, 0, 1, 0));
    ASSERT_TRUE(away);
    EXPECT_NEAR(away->bulge, -1, 1e-12);
    EXPECT_NEAR(away->x, -1, 1e-12);
    EXPECT_NEAR(chainLength(away.get()), 6 * kPi, 1e-9);
    OwnedChain toward(offsetChain(arc.get(), 2, 1, 0, 1, 0));
    ASSERT_TRUE(toward);
    EXPECT_NEAR(chainLength(toward.get()), 3 * kPi, 1e-9);
    EXPECT_EQ(offsetChain(arc.get(), 6, 1, 0, 1, 0), nullptr);  // beyond the radius: no piece

    // A circle of two counter-clockwise half circles about (1, 0).
    OwnedChain circle(build_chain({{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 0}}));
    for (const auto& [side, length] : {std::pair{1, 4 * kPi}, {0, kPi}}) {
        OwnedChain o(offsetChain(circle.get(), side == 1 ? 1.0 : 0.5, side, 0, 1, 0));
        ASSERT_TRUE(o) << side;
        EXPECT_TRUE(chainIsClosed(o.get()));
        EXPECT_EQ(chainCount(o.get()), 3);
        EXPECT_NEAR(chainLength(o.get()), length, 1e-9);
    }
}

// A mixed chain of arcs and straight runs with sharp and tight bends, offset to both sides with
// arc corners: whatever survives lies exactly dist from the chain.
TEST(OffsetChain, MixedChainKeepsItsDistance)
{
    OwnedChain c(build_chain({{0, 0, 0, 0.5}, {10, 0}, {20, 0}, {20, 10, 0, -0.3}, {15, 12}, {16, 11}, {25, 20}}));
    for (int side : {0, 1})
        for (double dist : {0.5, 1.5, 4.0}) {
            OwnedChain o(offsetChain(c.get(), dist, side, 0, 1, 0));
            ASSERT_TRUE(o) << side << " " << dist;
            SCOPED_TRACE(testing::Message() << "side " << side << " dist " << dist);
            expectAtDistance(o.get(), c.get(), dist);
        }
}

TEST(RemoveSelfLoops, CutsTheLoopOut)
{
    // Goes east, loops back north and west across its own first segment, then on east.
    OwnedChain c(build_chain({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -5}, {20, -5}}));
    removeSelfLoops(c.get());
    const std::vector<Vtx> v = vertices_of(c.get());
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[1].x, 5.0);
    EXPECT_EQ(v[1].y, 0.0);
    EXPECT_EQ(v[2].y, -5.0);
}

// Random straight polylines and star-shaped polygons, offset with arc corners to either side:
// every point of the result lies exactly dist from the chain (the loops are gone).
TEST(OffsetChain, RandomStraightChainsKeepTheirDistance)
{
    unsigned seed = 99;
    auto rnd = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0;
    };
    for (int t = 0; t < 200; ++t) {
        const bool closed = t % 2;
        const int n = 4 + t % 9;
        VertexNode* head = nullptr;
        VertexNode* tail = nullptr;
        for (int i = 0; i < n; ++i) {
            double p[3] = {i * 3 + rnd() * 2, rnd() * 8, 0};
            if (closed) {
                const double a = 2 * kPi * i / n, r = 5 + 5 * rnd();
                p[0] = r * std::cos(a), p[1] = r * std::sin(a);
            }
            VertexNode* v = newVertex(p);
            if (!tail) head = v;
            else tail->next = v;
            tail = v;
        }
        if (closed) closeChain(head);
        OwnedChain c(head);
        const double d = 0.2 + rnd() * 2;
        const int side = t % 4 < 2 ? 1 : 0;
        OwnedChain o(offsetChain(c.get(), d, side, 0, 1, 0));
        ASSERT_TRUE(o) << t;
        SCOPED_TRACE(testing::Message() << "case " << t);
        EXPECT_EQ(chainIsClosed(o.get()), closed);
        expectAtDistance(o.get(), c.get(), d);
    }
}

// A clockwise half circle over (0, 0)-(10, 0) about (5, 0), then east: offset 1 to the right, the
// mitre continues the arc's offset (radius 4) until it meets the line's offset y = -1.
TEST(OffsetChain, MitreFollowsTheArcsCircle)
{
    OwnedChain c(build_chain({{0, 0, 0, -1}, {10, 0}, {20, 0}}));
    OwnedChain o(offsetChain(c.get(), 1, 1, 1, 1, 0));
    ASSERT_TRUE(o);
    const std::vector<Vtx> v = vertices_of(o.get());
    // The offset arc, its continuation as the corner, the corner's straight leg, the line.
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[0].x, 1, 1e-12);
    EXPECT_NEAR(v[1].x, 9, 1e-12);
    EXPECT_LT(v[1].bulge, 0.0);
    EXPECT_NEAR(v[2].x, 5 + std::sqrt(15.0), 1e-9);  // on the circle of radius 4 about (5, 0)
    EXPECT_NEAR(v[2].y, -1, 1e-9);
    EXPECT_EQ(v[2].bulge, 0.0);
    EXPECT_NEAR(v[3].x, 10, 1e-12);
    EXPECT_NEAR(v[4].x, 20, 1e-12);
    expectAtDistance(o.get(), c.get(), 1, true);
}

// A table of figures offset to both sides, from 0.1 to beyond the figure's size, with arc and mitred
// corners, with and without the loop removal: what comes back keeps its distance from the chain
// and does not cross itself; a closed
// figure gives a closed offset; outward (the right of a counter-clockwise figure) there always is
// one; a small distance always gives one.
TEST(OffsetChain, FiguresKeepTheirDistanceAtEveryOffset)
{
    auto spiral = [] {
        VertexNode* head = nullptr;
        VertexNode* tail = nullptr;
        for (int i = 0; i <= 60; ++i) {
            const double a = i * 0.25, r = 1 + 0.6 * a;
            const double p[3] = {r * std::cos(a), r * std::sin(a), 0};
            VertexNode* v = newVertex(p);
            if (!tail) head = v;
            else tail->next = v;
            tail = v;
        }
        return head;
    };
    struct Figure {
        const char* name;
        VertexNode* chain;
        bool closedCcw;  // closed and counter-clockwise: side 1 is its outside
    };
    const Figure figures[] = {
        {"square", build_chain({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), true},
        {"U", build_chain({{0, 10}, {0, 0}, {4, 0}, {4, 10}}), false},
        {"spiral", spiral(), false},
        {"zig-zag", build_chain({{0, 0}, {2, 3}, {4, 0}, {6, 3}, {8, 0}, {10, 3}}), false},
        {"arcs", build_chain({{0, 0, 0, 0.5}, {10, 0}, {20, 0}, {20, 10, 0, -0.3}, {15, 12}, {16, 11}, {25, 20}}),
         false},
        {"stadium", build_chain({{0, 0}, {10, 0, 0, 1}, {10, 4}, {0, 4, 0, 1}, {0, 0}}), true},
        {"circle", build_chain({{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 0}}), true},
        {"notch", build_chain({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 2}, {4, 2}, {4, 10}, {0, 10}, {0, 0}}), true},
    };
    for (const Figure& f : figures) {
        OwnedChain chain(f.chain);
        for (double dist : {0.1, 0.5, 1.5, 3.0, 6.0, 30.0})
            for (int side : {0, 1})
                for (int mitre : {0, 1})
                    for (int mode : {0, 1}) {
                        SCOPED_TRACE(testing::Message() << f.name << " dist " << dist << " side " << side
                                                        << " mitre " << mitre << " mode " << mode);
                        OwnedChain o(offsetChain(chain.get(), dist, side, mitre, mode, 0));
                        if (dist == 0.1 || (f.closedCcw && side == 1)) {
                            EXPECT_TRUE(o);
                        }
                        if (!o) continue;
                        expectAtDistance(o.get(), chain.get(), dist, mitre == 1);
                        EXPECT_FALSE(crossesItself(o.get()));
                        if (f.closedCcw) {
                            EXPECT_TRUE(chainIsClosed(o.get()));
                        }
                    }
    }
}

// A user break stops the cutting of pieces: what comes back is built from the pieces as they are,
// and still keeps its distance.
TEST(OffsetChain, UserBreakStopsTheCuttingOnly)
{
    OwnedChain notch(build_chain({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 2}, {4, 2}, {4, 10}, {0, 10}, {0, 0}}));
    set_user_break();
    for (int side : {0, 1}) {
        OwnedChain o(offsetChain(notch.get(), 1.5, side, 0, 1, 0));
        if (side == 1) {
            ASSERT_TRUE(o);  // outward the pieces that stay need no cutting
        }
        if (o) expectAtDistance(o.get(), notch.get(), 1.5);
    }
    clear_user_break();
    OwnedChain whole(offsetChain(notch.get(), 1.5, 1, 0, 1, 0));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(chainIsClosed(whole.get()));
}

}  // namespace
