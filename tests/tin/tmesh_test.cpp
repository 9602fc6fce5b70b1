// The TMesh triangulator: intake rules, the mesh it builds (checked by exact predicates), swaps
// and their cap, breaklines forced by flips, and the TIN operation that fills a chain through it.
#include "tin_support.h"

#include "geometry/predicates.h"
#include "geometry/vertex_chain.h"
#include "tin/mt_tmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Feeds points and segments (indexes into the points) to a mesh as its one user does.
struct MeshInput {
    std::vector<std::array<double, 3>> points;
    std::vector<std::pair<int, int>> segments;
};

struct BuiltMesh {
    MtTMesh mesh;
    std::vector<TMeshPoint*> kept;  // per input point: its record (or the one it duplicates)
};

void build(BuiltMesh& m, const MeshInput& in)
{
    TMeshPoint* head = nullptr;
    TMeshPoint* tail = nullptr;
    for (const auto& c : in.points) {
        TMeshPoint* p = newTMeshPoint(c[0], c[1], c[2]);
        TMeshPoint* found = m.mesh.AddPoint(p);
        if (found != nullptr) {
            std::free(p);
            m.kept.push_back(found == p ? nullptr : found);
            continue;
        }
        m.mesh.Widen(p);
        (tail != nullptr ? tail->next : head) = p;
        tail = p;
        m.kept.push_back(p);
    }
    for (auto [a, b] : in.segments) {
        TMeshSegment* s = newTMeshSegment(m.kept[size_t(a)], m.kept[size_t(b)]);
        m.mesh.AddSegment(s);
        m.mesh.LinkBreakPartners(s);
    }
    m.mesh.SetPending(head);
    m.mesh.Triangulate();
}

const double* xy(const TMeshPoint* p, double out[2])
{
    out[0] = p->x;
    out[1] = p->y;
    return out;
}

struct MeshCheck {
    int triangles = 0, notCcw = 0, badNeighbours = 0, nonDelaunay = 0;
    std::set<std::pair<const TMeshPoint*, const TMeshPoint*>> sides;
};

// Every triangle counter-clockwise with a positive area, neighbours that point back across the
// same side, and every side that is not a breakline locally Delaunay.
MeshCheck check(MtTMesh& mesh)
{
    MeshCheck r;
    for (TMeshTriangle* t = mesh.triangles; t != nullptr; t = t->next) {
        ++r.triangles;
        double a[2], b[2], c[2];
        if (orient2d(xy(t->c[0], a), xy(t->c[1], b), xy(t->c[2], c)) <= 0) ++r.notCcw;
        for (int i = 0; i < 3; ++i) {
            const TMeshPoint* u = t->c[i];
            const TMeshPoint* v = t->c[(i + 1) % 3];
            r.sides.insert({std::min(u, v), std::max(u, v)});
            TMeshTriangle* n = t->nb[i];
            if (n == nullptr) continue;
            int j = 0;
            while (j < 3 && !(n->c[j] == v && n->c[(j + 1) % 3] == u)) ++j;
            if (j == 3 || n->nb[j] != t) {
                ++r.badNeighbours;
                continue;
            }
            if (mesh.IsBreakPartner(u, v)) continue;
            double pu[2], pv[2], pw[2], pd[2];
            if (incircleSign(xy(u, pu), xy(v, pv), xy(t->c[(i + 2) % 3], pw), xy(n->c[(j + 2) % 3], pd)) > 0)
                ++r.nonDelaunay;
        }
    }
    return r;
}

bool hasSide(const MeshCheck& r, const TMeshPoint* a, const TMeshPoint* b)
{
    return r.sides.count({std::min(a, b), std::max(a, b)}) != 0;
}

MeshInput randomPoints(int n, unsigned seed, double x0 = 5e5, double y0 = 4e6)
{
    MeshInput in;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1000);
    for (int i = 0; i < n; ++i) in.points.push_back({x0 + u(rng), y0 + u(rng), u(rng) / 20});
    return in;
}

TEST(TMeshIntake, DuplicatesOnTheDescentPathMergeAndContourFractionsAreRaised)
{
    MtTMesh mesh;
    TMeshPoint* a = newTMeshPoint(10, 10, 12 + 4e-7);
    ASSERT_EQ(mesh.AddPoint(a), nullptr);
    EXPECT_DOUBLE_EQ(a->z, 12 + 4e-7 + 1e-7);
    TMeshPoint* b = newTMeshPoint(20, 10, 12.5);
    ASSERT_EQ(mesh.AddPoint(b), nullptr);
    EXPECT_EQ(b->z, 12.5);
    TMeshPoint* c = newTMeshPoint(5, 10, -3.25);
    ASSERT_EQ(mesh.AddPoint(c), nullptr);
    EXPECT_DOUBLE_EQ(c->z, -3.25 + 1e-7);
    TMeshPoint* twin = newTMeshPoint(20 + 5e-7, 10 - 5e-7, 99);
    EXPECT_EQ(mesh.AddPoint(twin), b);
    EXPECT_EQ(b->z, 12.5);
    std::free(twin);
    TMeshPoint* apart = newTMeshPoint(20 + 2e-6, 10, 1);
    EXPECT_EQ(mesh.AddPoint(apart), nullptr);
    EXPECT_EQ(mesh.total, 4);
    mesh.ignoreZero = 1;
    TMeshPoint* zero = newTMeshPoint(1, 1, 5e-7);
    EXPECT_EQ(mesh.AddPoint(zero), zero);
    EXPECT_EQ(mesh.ignoredCount, 1);
    std::free(zero);
    a->next = b, b->next = c, c->next = apart;
    mesh.SetPending(a);  // the mesh frees them
}

// A grid given row by row, then every node again slightly moved: each second copy within 1e-6 in
// x and y finds its node whatever the order and wherever the intake's cell lines fall; one just
// outside is a point of its own.
TEST(TMeshIntake, EveryDuplicateIsFoundInAnyOrder)
{
    struct Case {
        double dx, dy;
        bool duplicate;
    };
    const Case cases[] = {{0, 0, true},          {9e-7, 9e-7, true},     {-9e-7, 9e-7, true}, {9e-7, -9e-7, true},
                          {-9e-7, -9e-7, true},  {1.1e-6, 0, false},     {0, -1.1e-6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        MtTMesh mesh;
        std::vector<TMeshPoint*> nodes;
        TMeshPoint* head = nullptr;
        auto keep = [&](TMeshPoint* p) {
            p->next = head;
            head = p;
        };
        // Nodes 1e-4 apart sit on the intake's cell lines.
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j) {
                TMeshPoint* p = newTMeshPoint(5e5 + i * 1e-4, 4e6 + j * 1e-4, 10.5);
                ASSERT_EQ(mesh.AddPoint(p), nullptr);
                keep(p);
                nodes.push_back(p);
            }
        int found = 0;
        for (TMeshPoint* node : nodes) {
            TMeshPoint* p = newTMeshPoint(node->x + c.dx, node->y + c.dy, 20.5);
            TMeshPoint* twin = mesh.AddPoint(p);
            if (twin == nullptr) {
                keep(p);
                continue;
            }
            found += twin == node;
            std::free(p);
        }
        EXPECT_EQ(found, c.duplicate ? int(nodes.size()) : 0);
        EXPECT_EQ(mesh.total, c.duplicate ? long(nodes.size()) : 2 * long(nodes.size()));
        mesh.SetPending(head);
    }
}

TEST(TMeshTriangulation, TooFewPointsAndTwoPoints)
{
    CapturedOutput out;
    {
        MtTMesh none;
        EXPECT_EQ(none.Triangulate(), 5100);
        EXPECT_EQ(none.triangles, nullptr);
    }
    EXPECT_EQ(out.text(), "");
    BuiltMesh one;
    build(one, {{{1, 2, 3}}, {}});
    EXPECT_EQ(out.text(), "Too few points to triangulate.\n");
    EXPECT_EQ(one.mesh.triangles, nullptr);
    BuiltMesh two;
    build(two, {{{1, 2, 3}, {4, 6, 3}}, {}});
    MeshCheck r = check(two.mesh);
    EXPECT_EQ(r.triangles, 2 * 2 + 2);
    EXPECT_EQ(r.notCcw, 0);
    EXPECT_EQ(two.kept[0]->x, 1);
    EXPECT_EQ(two.kept[1]->y, 6);
}

// n points inside the rectangle's 4 corners: 2 (n + 4) - 2 - 4 triangles.
TEST(TMeshTriangulation, DelaunayMeshesOfRandomGridAndCollinearInputs)
{
    struct Case {
        const char* name;
        MeshInput in;
    };
    std::vector<Case> cases;
    cases.push_back({"random", randomPoints(2000, 3)});
    MeshInput grid;  // every cell cocircular
    std::vector<std::array<double, 3>> nodes;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) nodes.push_back({100.0 + i, 200.0 + j, 0.5 * i});
    MeshInput rows;  // as survey grids come: row by row
    rows.points = nodes;
    cases.push_back({"grid row by row", rows});
    std::shuffle(nodes.begin(), nodes.end(), std::mt19937(5));
    grid.points = nodes;
    cases.push_back({"grid", grid});
    MeshInput line;  // one line parallel to the y axis: the rectangle still has an area
    for (int i = 0; i < 50; ++i) line.points.push_back({7.0, 3.0 * ((i * 17) % 50), 1.0});
    cases.push_back({"vertical line", line});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedOutput out;
        BuiltMesh m;
        build(m, c.in);
        MeshCheck r = check(m.mesh);
        EXPECT_EQ(r.triangles, 2 * int(c.in.points.size()) + 2);
        EXPECT_EQ(r.notCcw, 0);
        EXPECT_EQ(r.badNeighbours, 0);
        EXPECT_EQ(r.nonDelaunay, 0);
        EXPECT_EQ(out.text(), "");
    }
}

// (5, 5) and (5, 0) fall on sides of the triangles that hold them: each splits that side and
// leaves no triangle without area.
TEST(TMeshTriangulation, BucketPointOnAnEdgeSplitsTheEdge)
{
    BuiltMesh m;
    build(m, {{{0, 0, 0}, {10, 10, 0}, {0, 10, 1}, {10, 0, 1}, {5, 5, 2}, {5, 0, 2}, {2.5, 2.5, 3}}, {}});
    MeshCheck r = check(m.mesh);
    EXPECT_EQ(r.triangles, 2 * 7 + 2);
    EXPECT_EQ(r.notCcw, 0);
    EXPECT_EQ(r.badNeighbours, 0);
    EXPECT_EQ(r.nonDelaunay, 0);
}

// A point inside the circle of a long arc, inserted once the arc is triangulated, lies in the
// circumcircle of every triangle of arc points: its legalisation runs into the cap.
TEST(TMeshTriangulation, SwapCapStopsTheLegalisation)
{
    MeshInput in;
    for (int i = 0; i <= 1200; ++i) {
        double a = (200 + 140.0 * i / 1200) * M_PI / 180;
        in.points.push_back({100 * std::cos(a), 100 * std::sin(a), 0});
    }
    std::unique_ptr<TMeshPoint, decltype(&std::free)> late(newTMeshPoint(0.0, -60.0, 0), &std::free);
    CapturedOutput out;
    BuiltMesh m;
    build(m, in);
    size_t before = out.text().size();
    ASSERT_EQ(m.mesh.InsertPoint(late.get()), 1);
    EXPECT_NE(out.text().find("\nSwap test maxed out.", before), std::string::npos);
    MeshCheck r = check(m.mesh);
    EXPECT_EQ(r.triangles, 2 * int(in.points.size() + 1) + 2);
    EXPECT_EQ(r.notCcw, 0);
    EXPECT_EQ(r.badNeighbours, 0);
}

TEST(TMeshSwap, CocircularQuadrilateralsSwapToTheShorterDiagonal)
{
    MtTMesh mesh;
    auto pt = [](double x, double y) {
        TMeshPoint p{};
        p.x = x, p.y = y;
        return p;
    };
    TMeshTriangle across{};
    // Old diagonal u-v of length 10, new w-p of length sqrt(90): swap.
    TMeshPoint u = pt(-5, 0), w = pt(0, -5), v = pt(5, 0), p = pt(3, 4);
    across.c[0] = &v, across.c[1] = &u, across.c[2] = &w;
    EXPECT_EQ(mesh.ShouldSwap(&u, &w, &v, &p, &across), 1);
    // Old diagonal of length 8, new of length 10, nothing beyond: keep.
    TMeshPoint u2 = pt(-4, -3), w2 = pt(0, -5), v2 = pt(4, -3), p2 = pt(0, 5);
    across.c[0] = &v2, across.c[1] = &u2, across.c[2] = &w2;
    EXPECT_EQ(mesh.ShouldSwap(&u2, &w2, &v2, &p2, &across), 0);
    // Not cocircular: the in-circle sign decides (p inside swaps, outside keeps).
    TMeshPoint in = pt(0, 3), out = pt(0, 6);
    EXPECT_EQ(mesh.ShouldSwap(&u2, &w2, &v2, &in, &across), 1);
    EXPECT_EQ(mesh.ShouldSwap(&u2, &w2, &v2, &out, &across), 0);
    CapturedOutput text;
    EXPECT_EQ(mesh.ShouldSwap(&u2, &u2, &v2, &in, &across), 0);
    EXPECT_EQ(text.text(), "\nError: identical points in swap test.");
}

TEST(TMeshSegmentsCross, ProperCrossingsOnly)
{
    auto pt = [](double x, double y) {
        TMeshPoint p{};
        p.x = x, p.y = y;
        return p;
    };
    struct Case {
        double a[2], b[2], c[2], d[2];
        int crosses;
    } cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1},
        {{0, 0}, {0, 2}, {-1, 1}, {1, 1}, 1},  // vertical
        {{0, 0}, {2, 2}, {1, 1}, {3, 0}, 0},   // touching at an end
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}, 0},   // parallel
        {{0, 0}, {1, 1e6}, {0, 5e5 + 1}, {1, 5e5 - 1}, 1},  // steep
    };
    for (const Case& c : cases) {
        TMeshPoint a = pt(c.a[0], c.a[1]), b = pt(c.b[0], c.b[1]), p = pt(c.c[0], c.c[1]), q = pt(c.d[0], c.d[1]);
        EXPECT_EQ(MtTMesh::SegmentsCross(&a, &b, &p, &q), c.crosses);
    }
}

TEST(TMeshBreaklines, ExistingSideNeedsNoFlipAndIsNeverSwapped)
{
    // Without the breakline (5, 1)-(5, -1) would replace (0, 0)-(10, 0).
    BuiltMesh m;
    build(m, {{{0, 0, 0}, {10, 0, 0}, {5, 1, 0}, {5, -1, 0}, {5, 8, 0}, {5, -8, 0}}, {{0, 1}}});
    MeshCheck r = check(m.mesh);
    EXPECT_TRUE(hasSide(r, m.kept[0], m.kept[1]));
    EXPECT_FALSE(hasSide(r, m.kept[2], m.kept[3]));
    EXPECT_EQ(r.notCcw, 0);
    EXPECT_EQ(r.nonDelaunay, 0);
}

TEST(TMeshBreaklines, BreaklineThroughAVertexIsSplitThere)
{
    // The segment list runs newest first: (5, 0)-(5, 6) goes in before (0, 0)-(10, 0).
    CapturedOutput out;
    BuiltMesh m;
    build(m, {{{0, 0, 0}, {10, 0, 0}, {5, 0, 1}, {5, 6, 1}, {3, -4, 0}, {7, 4, 0}}, {{0, 1}, {2, 3}}});
    EXPECT_NE(out.text().find("\nError: 11 inserting breakline."), std::string::npos);
    MeshCheck r = check(m.mesh);
    EXPECT_TRUE(hasSide(r, m.kept[0], m.kept[2]));
    EXPECT_TRUE(hasSide(r, m.kept[2], m.kept[1]));
    EXPECT_TRUE(hasSide(r, m.kept[2], m.kept[3]));
    EXPECT_EQ(r.triangles, 2 * 6 + 2);
    EXPECT_EQ(r.notCcw, 0);
    EXPECT_EQ(r.nonDelaunay, 0);
}

TEST(TMeshBreaklines, CrossingBreaklineIsCountedAndReported)
{
    CapturedOutput out;
    BuiltMesh m;
    build(m, {{{0, 0, 0}, {10, 10, 0}, {0, 4, 0}, {10, 0, 0}}, {{0, 1}, {2, 3}}});
    EXPECT_NE(out.text().find("Warning: unable to connect 1 breakline segments\n"), std::string::npos);
    MeshCheck r = check(m.mesh);
    EXPECT_EQ(r.notCcw, 0);
    EXPECT_EQ(r.badNeighbours, 0);
}

// Many short breaklines among random points, each crossing several sides when it goes in (the
// mesh then holds the ends of the earlier segments only): all present, the rest Delaunay.
TEST(TMeshBreaklines, ManySegmentsAreForcedAndTheRestStaysDelaunay)
{
    MeshInput in = randomPoints(3000, 11, 0, 0);
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> u(0.05, 0.95);
    const int cells = 12;
    for (int s = 0; s < cells * cells; ++s) {
        double cx = (s % cells) * 1000.0 / cells, cy = (s / cells) * 1000.0 / cells, side = 1000.0 / cells;
        int a = int(in.points.size());
        in.points.push_back({cx + u(rng) * side, cy + u(rng) * side, 5});
        in.points.push_back({cx + u(rng) * side, cy + u(rng) * side, 5});
        in.segments.push_back({a, a + 1});
    }
    CapturedOutput out;
    BuiltMesh m;
    build(m, in);
    MeshCheck r = check(m.mesh);
    EXPECT_EQ(r.triangles, 2 * int(in.points.size()) + 2);
    EXPECT_EQ(r.notCcw, 0);
    EXPECT_EQ(r.badNeighbours, 0);
    EXPECT_EQ(r.nonDelaunay, 0);
    int missing = 0;
    for (auto [a, b] : in.segments) missing += !hasSide(r, m.kept[size_t(a)], m.kept[size_t(b)]);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(out.text(), "");
}

// ---- the TIN operation ----

TEST(TriangulateWithTMesh, FillsAConcaveChainWithInsideEdgesOnly)
{
    // An L of six vertices: its triangulation has the 6 sides and 3 diagonals, all inside.
    MtTIN tin;
    tin.quiet = 1;
    const std::vector<std::pair<double, double>> corners = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    std::vector<int> h;
    for (auto [x, y] : corners) {
        const double p[3] = {x, y, 1.0};
        h.push_back(tin.AddPointXYZ(p));
    }
    const double outside[3] = {30, 30, 0};  // a TIN point that is no chain vertex gets no edge
    int lone = tin.AddPointXYZ(outside);
    tin.AddEdge(h[0], h[1], 0.0);  // present already: not doubled
    VertexNode* chain = ring({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
    tin.TriangulateWithTMesh(chain);
    expectSoundStructure(tin);
    EXPECT_EQ(tin.edges->Count(), 9);
    EXPECT_EQ(tin.Point(lone)->edges.Count(), 0);
    for (int e = 1; e <= tin.edges->count; ++e)
        if (MtUniEdge* edge = tin.Edge(e)) {
            MtPoint* a = tin.Point(edge->p1);
            MtPoint* b = tin.Point(edge->p2);
            const double mid[2] = {(a->x + b->x) / 2, (a->y + b->y) / 2};
            EXPECT_EQ(pointInChain(mid, chain, 1), 1) << mid[0] << "," << mid[1];
        }
    freeChain(chain);
}

TEST(TriangulateWithTMesh, ChainOfFewerThanThreeNodesAddsNothing)
{
    MtTIN tin;
    const double a[3] = {0, 0, 0}, b[3] = {5, 0, 0};
    tin.AddPointXYZ(a);
    tin.AddPointXYZ(b);
    VertexNode* chain = ring({{0, 0}, {0, 1e-8}});  // weeded to one node
    tin.TriangulateWithTMesh(chain);
    EXPECT_EQ(tin.edges->Count(), 0);
    freeChain(chain);
}

}  // namespace
