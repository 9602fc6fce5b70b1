#include "tin_support.h"

#include "geometry/predicates.h"
#include "geometry/vertex_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

namespace {

struct Seg {
    double x1, y1, z1, x2, y2, z2;
};

void addSegment(MtTIN& tin, const Seg& s)
{
    const double a[3] = {s.x1, s.y1, s.z1}, b[3] = {s.x2, s.y2, s.z2};
    tin.AddEdge(tin.AddPointXYZ(a), tin.AddPointXYZ(b), 0.0);
}

int livePoints(MtTIN& tin)
{
    int n = 0;
    for (int h = 1; h <= tin.points->count; ++h) n += tin.Point(h) != nullptr;
    return n;
}

int liveEdges(MtTIN& tin)
{
    int n = 0;
    for (int h = 1; h <= tin.edges->count; ++h) n += tin.Edge(h) != nullptr;
    return n;
}

// The structure check prints nothing and the stricter test helper finds nothing.
void expectCheckSilent(MtTIN& tin)
{
    CapturedOutput out;
    MtTIN::CheckStructure(&tin);
    EXPECT_EQ(out.text(), "");
    expectSoundStructure(tin);
}

// Every pair of live edges meets at most at a shared end point (exact orientation tests; two
// edges from one point must not run along each other). Brute force over all pairs.
int crossingPairs(MtTIN& tin)
{
    struct E {
        int p, q;
        double a[2], b[2];
    };
    std::vector<E> list;
    for (int h = 1; h <= tin.edges->count; ++h)
        if (MtUniEdge* e = tin.Edge(h)) {
            MtPoint* p = tin.Point(e->p1);
            MtPoint* q = tin.Point(e->p2);
            list.push_back({e->p1, e->p2, {p->x, p->y}, {q->x, q->y}});
        }
    auto onSegment = [](const double a[2], const double b[2], const double c[2]) {
        return std::min(a[0], b[0]) <= c[0] && c[0] <= std::max(a[0], b[0]) && std::min(a[1], b[1]) <= c[1] &&
               c[1] <= std::max(a[1], b[1]);
    };
    int faults = 0;
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j) {
            const E& u = list[i];
            const E& v = list[j];
            if (std::max(u.a[0], u.b[0]) < std::min(v.a[0], v.b[0]) ||
                std::max(v.a[0], v.b[0]) < std::min(u.a[0], u.b[0]) ||
                std::max(u.a[1], u.b[1]) < std::min(v.a[1], v.b[1]) || std::max(v.a[1], v.b[1]) < std::min(u.a[1], u.b[1]))
                continue;
            int shared = (u.p == v.p || u.p == v.q) + (u.q == v.p || u.q == v.q);
            if (shared == 2) {
                ++faults;  // two edges over one pair of points
                continue;
            }
            int o1 = orient2dSign(u.a, u.b, v.a), o2 = orient2dSign(u.a, u.b, v.b);
            int o3 = orient2dSign(v.a, v.b, u.a), o4 = orient2dSign(v.a, v.b, u.b);
            if (shared == 1) {
                // Only a collinear pair leaving the shared end the same way overlaps.
                const double* farV = (v.p == u.p || v.p == u.q) ? v.b : v.a;
                const double* farU = (u.p == v.p || u.p == v.q) ? u.b : u.a;
                if (orient2dSign(u.a, u.b, farV) == 0 && (onSegment(u.a, u.b, farV) || onSegment(v.a, v.b, farU)))
                    ++faults;
                continue;
            }
            bool meet = ((o1 * o2 < 0 && o3 * o4 < 0) || (o1 == 0 && onSegment(u.a, u.b, v.a)) ||
                         (o2 == 0 && onSegment(u.a, u.b, v.b)) || (o3 == 0 && onSegment(v.a, v.b, u.a)) ||
                         (o4 == 0 && onSegment(v.a, v.b, u.b)));
            faults += meet;
        }
    return faults;
}

// Points on the convex hull boundary (collinear ones included), exact orientation.
int hullPoints(MtTIN& tin)
{
    std::vector<std::pair<double, double>> p;
    for (int h = 1; h <= tin.points->count; ++h)
        if (MtPoint* q = tin.Point(h)) p.emplace_back(q->x, q->y);
    std::sort(p.begin(), p.end());
    auto turn = [](const std::pair<double, double>& a, const std::pair<double, double>& b,
                   const std::pair<double, double>& c) {
        const double pa[2] = {a.first, a.second}, pb[2] = {b.first, b.second}, pc[2] = {c.first, c.second};
        return orient2dSign(pa, pb, pc);
    };
    std::vector<std::pair<double, double>> hull;
    for (int pass = 0; pass < 2; ++pass) {
        size_t start = hull.size();
        for (const auto& q : p) {
            while (hull.size() >= start + 2 && turn(hull[hull.size() - 2], hull.back(), q) < 0) hull.pop_back();
            hull.push_back(q);
        }
        hull.pop_back();
        std::reverse(p.begin(), p.end());
    }
    return static_cast<int>(hull.size());
}

VertexNode* chainOf(std::initializer_list<std::pair<double, double>> xy, double z)
{
    VertexNode* chain = nullptr;
    for (auto [x, y] : xy) {
        const double p[3] = {x, y, z};
        chain = appendChain(chain, newVertex(p));
    }
    return chain;
}

double planArea(MtTIN& tin)
{
    double sum = 0;
    for (int t = 1; t <= tin.triangles.count; ++t) {
        MtPoint* c[3];
        if (tin.Triangle(t) == nullptr || !cornersOf(tin, t, c)) continue;
        sum += ((c[1]->x - c[0]->x) * (c[2]->y - c[0]->y) - (c[2]->x - c[0]->x) * (c[1]->y - c[0]->y)) / 2;
    }
    return sum;
}

struct IntersectionCase {
    const char* name;
    std::vector<Seg> segments;
    int points, edges;
};

}  // namespace

TEST(TinIntersections, CrossingsAndOverlapsAreSplit)
{
    const std::vector<IntersectionCase> cases = {
        {"X", {{0, 0, 0, 10, 10, 10}, {0, 10, 0, 10, 0, 0}}, 5, 4},
        {"T", {{0, 0, 0, 10, 0, 0}, {5, 0, 0, 5, 5, 0}}, 4, 3},
        {"collinear overlap", {{0, 0, 0, 10, 0, 0}, {5, 0, 0, 15, 0, 0}}, 4, 3},
        {"one inside the other", {{0, 0, 0, 10, 0, 0}, {3, 0, 0, 6, 0, 0}}, 4, 3},
        {"overlap within the tolerance", {{0, 0, 0, 10, 0, 0}, {5, 5e-7, 0, 15, 5e-7, 0}}, 4, 3},
        {"shared end, nearly along", {{0, 0, 0, 10, 0, 0}, {0, 0, 0, 5, 5e-7, 0}}, 3, 2},
        {"through an existing point", {{5, -5, 0, 5, 0, 0}, {5, 0, 0, 5, 5, 0}, {0, 0, 0, 10, 0, 0}}, 5, 4},
        {"shared end at an angle", {{0, 0, 0, 10, 0, 0}, {0, 0, 0, 5, 5, 0}}, 3, 2},
        {"apart", {{0, 0, 0, 10, 0, 0}, {0, 1, 0, 10, 1, 0}}, 4, 2},
    };
    for (const IntersectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        MtTIN tin;
        tin.quiet = 1;
        for (const Seg& s : c.segments) addSegment(tin, s);
        tin.AnalyzeIntersections(0);
        EXPECT_EQ(livePoints(tin), c.points);
        EXPECT_EQ(liveEdges(tin), c.edges);
        EXPECT_EQ(crossingPairs(tin), 0);
        expectCheckSilent(tin);
        tin.AnalyzeStructure(-1);
        EXPECT_EQ(liveTriangles(tin), 0);  // no loop of three, and no sliver
        expectCheckSilent(tin);
    }
}

TEST(TinIntersections, CrossingGetsElevationOfFirstEdgeAndBreaklinesStay)
{
    MtTIN tin;
    tin.quiet = 1;
    addSegment(tin, {0, 0, 0, 10, 10, 10});
    addSegment(tin, {0, 10, 0, 10, 0, 0});
    tin.Edge(1)->breakFlags = 2;
    tin.AnalyzeIntersections(0);
    const double centre[3] = {5, 5, 0};
    int h = tin.FindPoint(centre);
    ASSERT_NE(h, 0);
    EXPECT_NEAR(tin.Point(h)->z, 5.0, 1e-9);
    int breaklines = 0;
    for (int e = 1; e <= tin.edges->count; ++e)
        if (MtUniEdge* edge = tin.Edge(e)) breaklines += edge->breakFlags != 0;
    EXPECT_EQ(breaklines, 2);
}

TEST(TinIntersections, SplitEdgeAtPointRefusesEndsAndPointsOffTheEdge)
{
    MtTIN tin;
    tin.quiet = 1;
    addSegment(tin, {0, 0, 0, 10, 0, 0});
    const double beyond[3] = {12, 0, 0}, off[3] = {5, 1, 0}, on[3] = {4, 0, 0};
    int pb = tin.AddPointXYZ(beyond), po = tin.AddPointXYZ(off), pn = tin.AddPointXYZ(on);
    EXPECT_EQ(tin.SplitEdgeAtPoint(1, pb), 0);
    EXPECT_EQ(tin.SplitEdgeAtPoint(1, po), 0);
    EXPECT_EQ(tin.SplitEdgeAtPoint(1, 1), 0);
    EXPECT_EQ(tin.SplitEdgeAtPoint(99, pn), 0);
    int piece = tin.SplitEdgeAtPoint(1, pn);
    ASSERT_GT(piece, 0);
    EXPECT_TRUE(tin.Edge(piece)->HasEnd(1) && tin.Edge(piece)->HasEnd(pn));
    EXPECT_EQ(tin.Edge(1), nullptr);
    expectCheckSilent(tin);
    double o1[3], o2[3];
    // The piece runs from the lower handle (10, 0) to (4, 0).
    addSegment(tin, {7, -1, 0, 7, 1, 0});
    const int across = tin.LastEdgeHandle();
    EXPECT_EQ(tin.EdgesIntersect(piece, across, o1, o2), 1);
    EXPECT_NEAR(o1[0], 7.0, 1e-12);
    EXPECT_EQ(tin.EdgesIntersect(piece + 1, across, o1, o2), 0);  // the piece (4, 0) - (0, 0)
}

// 1,000 random segments: afterwards no two edges meet except at shared points, and the
// constrained triangulation of the result has the Euler count 2n - h - 2 with every split
// segment among its edges.
TEST(TinIntersections, RandomSegmentsBecomePlanar)
{
    MtTIN tin;
    tin.quiet = 1;
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> at(0, 1000), len(5, 120), dir(0, 6.283185307179586), z(0, 50);
    for (int i = 0; i < 1000; ++i) {
        double x = at(random), y = at(random), l = len(random), d = dir(random);
        addSegment(tin, {x, y, z(random), x + l * std::cos(d), y + l * std::sin(d), z(random)});
    }
    const int before = livePoints(tin);
    tin.AnalyzeIntersections(0);
    EXPECT_GT(livePoints(tin), before + 300);  // a few hundred crossings at this density
    EXPECT_EQ(crossingPairs(tin), 0);
    expectCheckSilent(tin);

    std::vector<std::pair<int, int>> split;
    for (int e = 1; e <= tin.edges->count; ++e)
        if (MtUniEdge* edge = tin.Edge(e)) split.emplace_back(edge->p1, edge->p2);

    // The same graph with its faces filled by the structure analysis: still planar, sound, and no
    // triangle without area.
    MtTIN filled, loopsOnly;
    for (MtTIN* copy : {&filled, &loopsOnly}) {
        copy->quiet = 1;
        for (int h = 1; h <= tin.points->count; ++h) {
            MtPoint* p = tin.Point(h);
            const double at[3] = {p->x, p->y, p->z};
            ASSERT_EQ(copy->AddPointXYZ(at), h);
        }
        for (const auto& [p, q] : split) copy->AddEdge(p, q, 0.0);
    }
    filled.AnalyzeStructure(1);
    loopsOnly.AnalyzeStructure(0);
    EXPECT_GT(liveTriangles(filled), 2 * liveTriangles(loopsOnly));
    EXPECT_EQ(crossingPairs(filled), 0);
    expectCheckSilent(filled);
    for (int t = 1; t <= filled.triangles.count; ++t) {
        MtPoint* c[3];
        if (filled.Triangle(t) == nullptr || !cornersOf(filled, t, c)) continue;
        const double a[2] = {c[0]->x, c[0]->y}, b[2] = {c[1]->x, c[1]->y}, d[2] = {c[2]->x, c[2]->y};
        EXPECT_GT(orient2dSign(a, b, d), 0) << t;
    }
    const int n = livePoints(tin), h = hullPoints(tin);
    ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    EXPECT_EQ(tin.failedBreaklines, 0);
    EXPECT_EQ(liveTriangles(tin), 2 * n - h - 2);
    int missing = 0;
    for (const auto& [p, q] : split) missing += tin.FindEdge(p, q) == 0;
    EXPECT_EQ(missing, 0);
    expectCheckSilent(tin);
}

TEST(TinPolyline, CrossesEdgesAndItself)
{
    // A triangulated square and a bow tie across it: its first and third segments cross.
    MtTIN tin;
    tin.quiet = 1;
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {10, 10, 0}, d[3] = {0, 10, 0};
    tin.AddTriangleXYZ(a, b, c, 0);
    tin.AddTriangleXYZ(a, c, d, 0);
    ASSERT_EQ(liveTriangles(tin), 2);
    VertexNode* chain = chainOf({{-5, 2}, {15, 2}, {5, 12}, {5, -3}}, 1);
    tin.InsertPolyline(chain);
    EXPECT_EQ(crossingPairs(tin), 0);
    expectCheckSilent(tin);
    // New nodes: on segment 1 the left side, the diagonal and the right side; on segment 2 the
    // right side, the diagonal and the top; on segment 3 the top, the diagonal, the crossing
    // with segment 1 and the bottom.
    std::vector<std::pair<double, double>> nodes;
    for (VertexNode* v = chain; v != nullptr; v = v->next) nodes.emplace_back(v->x, v->y);
    ASSERT_EQ(nodes.size(), 4u + 3 + 3 + 4);
    // Each segment's nodes run in order along it: x rises on segment 1, y falls on segment 3.
    for (size_t i = 1; i <= 4; ++i) EXPECT_GT(nodes[i].first, nodes[i - 1].first);
    for (size_t i = 9; i < nodes.size(); ++i) EXPECT_LT(nodes[i].second, nodes[i - 1].second);
    EXPECT_NEAR(nodes[6].first, 8.5, 1e-9);
    EXPECT_NEAR(nodes[11].first, 5.0, 1e-9);
    EXPECT_NEAR(nodes[11].second, 2.0, 1e-9);
    // Consecutive nodes are joined by edges along the straight line (the one from (2, 2) to
    // (10, 2) through the crossing point that segment 3 put on it).
    for (size_t i = 1; i < nodes.size(); ++i) {
        const double a[3] = {nodes[i - 1].first, nodes[i - 1].second, 0}, b[3] = {nodes[i].first, nodes[i].second, 0};
        EXPECT_EQ(tin.WalkEdgesToward(tin.FindPoint(a), tin.FindPoint(b)), 1) << i;
    }
    // The faces get their triangles from the edges: the square's area is covered once, and the
    // two loops of three outside it (right of it and above it) become triangles too.
    tin.AnalyzeStructure(1);
    expectCheckSilent(tin);
    EXPECT_NEAR(planArea(tin), 100.0 + 12.5 + 2.0, 1e-9);
    EXPECT_EQ(crossingPairs(tin), 0);
    freeChain(chain);
}

TEST(TinPolyline, VertexOnAnEdgeSplitsItWithoutANewNode)
{
    MtTIN tin;
    tin.quiet = 1;
    addSegment(tin, {0, 0, 0, 10, 0, 0});
    VertexNode* chain = chainOf({{5, 0}, {5, 5}}, 0);
    tin.InsertPolyline(chain);
    EXPECT_EQ(chainCount(chain), 2);
    EXPECT_EQ(livePoints(tin), 4);
    EXPECT_EQ(liveEdges(tin), 3);
    expectCheckSilent(tin);
    freeChain(chain);
}
