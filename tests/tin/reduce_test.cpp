// Quadric edge collapse: the quadric and triangle geometry, the model's neighbourhood queries, the
// candidate heap, and MtTIN::Reduce on flat, curved and breakline TINs and along a nearly straight
// outline.
#include "tin_support.h"

#include "geometry/vertex_chain.h"
#include "tin/mx_qslim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ErrorQuadric, PlaneSumsOptimaAndSegmentPoints)
{
    ErrorQuadric zero;
    zero.Init(0.0);
    EXPECT_EQ(zero.Evaluate(3, -2, 7), 0.0);
    EXPECT_EQ(zero.planes, 1);
    ErrorQuadric z = ErrorQuadric::FromPlane(0, 0, 1, 0, 1, 1);
    for (double v : {-3.0, 0.5, 4.0}) EXPECT_DOUBLE_EQ(z.Evaluate(7, -1, v), v * v);
    ErrorQuadric sum = zero + z;
    EXPECT_EQ(sum.planes, 2);

    // Parallel planes have no optimum; the segment point falls back only when the quadric does
    // not vary along the segment.
    ErrorQuadric parallel = z + ErrorQuadric::FromPlane(0, 0, 1, -2, 1, 1);
    MxVector3 at;
    EXPECT_FALSE(parallel.Optimize(at));
    EXPECT_FALSE(parallel.Optimize(at, {0, 0, 5}, {3, 0, 5}));
    ASSERT_TRUE(parallel.Optimize(at, {0, 0, 5}, {0, 0, -3}));
    EXPECT_NEAR(at.z, 1.0, 1e-12);
    ASSERT_TRUE(parallel.Optimize(at, {0, 0, 5}, {0, 0, 3}));  // clamped to the end at 3
    EXPECT_NEAR(at.z, 3.0, 1e-12);

    ErrorQuadric corner = z + ErrorQuadric::FromPlane(1, 0, 0, -2, 1, 1) + ErrorQuadric::FromPlane(0, 1, 0, 1, 1, 1);
    ASSERT_TRUE(corner.Optimize(at));
    EXPECT_NEAR(at.x, 2, 1e-12);
    EXPECT_NEAR(at.y, -1, 1e-12);
    EXPECT_NEAR(at.z, 0, 1e-12);
    EXPECT_NEAR(corner.Evaluate(at), 0, 1e-12);

    EXPECT_NEAR(triangleCompactness({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 6.928203230275509 * 0.5 / 4, 1e-15);
    EXPECT_NEAR(triangleCompactness({0, 0, 0}, {1, 0, 0}, {0.5, std::sqrt(0.75), 0}), 1.0, 1e-12);
    EXPECT_EQ(triangleCompactness({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), 0.0);
    // In plan the heights do not count.
    EXPECT_NEAR(planCompactness({0, 0, 4}, {1, 0, -2}, {0, 1, 9}), 6.928203230275509 * 0.5 / 4, 1e-15);
    EXPECT_NEAR(planCompactness({0, 0, 0}, {0, 1, 0}, {1, 0, 0}), 6.928203230275509 * 0.5 / 4, 1e-15);
    EXPECT_EQ(planCompactness({0, 0, 0}, {0, 0, 1}, {1, 1, 2}), 0.0);
}

// Four faces around the shared edge 0-1: the two with both vertices die, the others move, the
// kept vertex's first.
TEST(MxStdModel, PrepareContractionSplitsChangedAndDeadFaces)
{
    MxStdModel m(4, 4);
    const double v[6][2] = {{0, 0}, {1, 0}, {0.5, 1}, {0.5, -1}, {-1, 0}, {2, 0}};
    for (auto& p : v) m.AddVertex(p[0], p[1], 0, 0);
    m.AddFace(0, 1, 2, 1);  // 0: both
    m.AddFace(1, 0, 3, 1);  // 1: both
    m.AddFace(0, 2, 4, 1);  // 2: only 0
    m.AddFace(1, 5, 2, 1);  // 3: only 1
    ContractionRecord rec;
    m.PrepareContraction(0, 1, rec, nullptr, nullptr, nullptr);
    ASSERT_EQ(rec.dead.Length(), 2);
    EXPECT_EQ(std::set<uint32_t>({rec.dead[0], rec.dead[1]}), std::set<uint32_t>({0, 1}));
    ASSERT_EQ(rec.changed.Length(), 2);
    EXPECT_EQ(rec.pivot, 1);
    EXPECT_EQ(rec.changed[0], 2u);
    EXPECT_EQ(rec.changed[1], 3u);
    MxFaceList around(6);
    m.NeighbourVertices(0, around);
    EXPECT_EQ(std::set<uint32_t>(&around[0], &around[0] + around.Length()), std::set<uint32_t>({1, 2, 3, 4}));
    m.ContractPair(rec);
    EXPECT_FALSE(m.VertexValid(1));
    EXPECT_FALSE(m.FaceValid(0));
    EXPECT_EQ(m.Face(3).v[0], 0u);
    EXPECT_EQ(m.FacesOf(0).Length(), 2);
}

TEST(CostHeap, ExtractsByKeyAndKeepsPositions)
{
    std::vector<ContractionEdge> edges(9);
    CostHeap heap;
    const double keys[9] = {-5, -1, -3, -1, -9, -2, -7, -4, -6};
    for (int i = 0; i < 9; ++i) heap.Insert(&edges[size_t(i)], keys[i]);
    heap.Update(&edges[4], 0.5);  // the dearest becomes the cheapest
    EXPECT_EQ(heap.Remove(&edges[2]), &edges[2]);
    EXPECT_EQ(heap.Remove(&edges[2]), nullptr);
    for (int i = 0; i < heap.Size(); ++i) EXPECT_EQ(heap.At(i)->heapPos, i);
    std::vector<double> order;
    while (ContractionEdge* e = heap.Extract()) {
        order.push_back(e->key);
        EXPECT_EQ(e->heapPos, kNotInHeap);
    }
    EXPECT_EQ(order, (std::vector<double>{0.5, -1, -1, -2, -4, -5, -6, -7}));
}

// Four flat faces around a centre vertex, no boundary planes: every cost is 0, and with the
// cheaper-end rule the tie sends the kept corner to the removed centre's position.
TEST(MxEdgeQSlim, TiesGoToTheRemovedVertexAndFlatFacesCollapse)
{
    MxStdModel m(5, 4);
    const double v[5][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}};
    for (auto& p : v) m.AddVertex(p[0], p[1], 0, 0);
    for (uint32_t i = 0; i < 4; ++i) m.AddFace(i, (i + 1) % 4, 4, 1);
    MxEdgeQSlim slim(m);
    slim.placementPolicy = 0;
    slim.boundaryWeight = 0.0;
    slim.Initialize();
    ASSERT_TRUE(slim.Decimate(2));
    EXPECT_EQ(slim.validFaces, 2);
    EXPECT_FALSE(m.VertexValid(4));
    int moved = 0;
    for (int i = 0; i < 4; ++i)
        if (m.VertexValid(i) && m.Vertex(i).x == 1 && m.Vertex(i).y == 1) ++moved;
    EXPECT_EQ(moved, 1);
    // Outline fixed, (1, 0) on the side between (0, 0) and (2, 0): the centre may go into (1, 0),
    // (2, 2) or (0, 2), never into (0, 0) or (2, 0), which would leave a face without area.
    MxStdModel fan(6, 5);
    const double w[6][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}};
    for (auto& p : w) fan.AddVertex(p[0], p[1], 0, 0);
    for (uint32_t i = 0; i < 5; ++i) fan.AddFace(i, (i + 1) % 5, 5, 1);
    MxEdgeQSlim keep(fan);
    keep.keepOutline = 1;
    keep.planCheck = 1;
    keep.Initialize();
    EXPECT_FALSE(keep.Decimate(0));
    EXPECT_EQ(keep.validFaces, 3);
    EXPECT_FALSE(fan.VertexValid(5));
    for (int f = 0; f < fan.FaceCount(); ++f)
        if (fan.FaceValid(f)) {
            MxVector3 a = fan.Corner(f, 0), b = fan.Corner(f, 1), c = fan.Corner(f, 2);
            EXPECT_GT((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y), 0.0) << f;
        }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fan.Vertex(i).x, w[i][0]);
}

// A 12 x 12 grid on a tilted plane with a kerb (0.5 m up) along row 6 from column 1 to 11; the
// kerb's vertex at column 6 is set 0.3 m aside. With the chain's interior vertices free to slide
// within 0.1 m, the straight runs merge into longer pieces, the bend and the ends stay, every
// piece is a side of the model, no face turns over in plan, and every removed kerb vertex lies
// within 0.1 m of the new course in plan and height.
TEST(MxEdgeQSlim, SlidesAlongAChainKeepItAndTurnNoFace)
{
    const int n = 12;
    MxStdModel m((n + 1) * (n + 1), 2 * n * n);
    auto id = [&](int i, int j) { return j * (n + 1) + i; };
    std::vector<std::array<double, 3>> at;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            bool kerb = j == 6 && i >= 1 && i <= 11;
            double y = j + (kerb && i == 6 ? 0.3 : 0.0);
            at.push_back({double(i), y, 0.02 * i + 0.01 * y + (kerb ? 0.5 : 0.0)});
            m.AddVertex(at.back()[0], at.back()[1], at.back()[2], 0);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            m.AddFace(uint32_t(id(i, j)), uint32_t(id(i + 1, j)), uint32_t(id(i + 1, j + 1)), 1);
            m.AddFace(uint32_t(id(i, j)), uint32_t(id(i + 1, j + 1)), uint32_t(id(i, j + 1)), 1);
        }
    MxEdgeQSlim slim(m);
    slim.weightingPolicy = 0;
    slim.keepOutline = 1;
    slim.planCheck = 1;
    slim.chainTolerance = 0.1;
    slim.FixVertex(id(1, 6));
    slim.FixVertex(id(11, 6));
    for (int i = 2; i <= 10; ++i) slim.SlideAlongChain(id(i, 6), id(i - 1, 6), id(i + 1, 6));
    slim.Initialize();
    slim.Decimate(0);

    for (int i : {1, 6, 11}) EXPECT_TRUE(m.VertexValid(id(i, 6))) << i;
    std::set<std::pair<int, int>> pieces;
    for (int i = 1; i < 11; ++i) pieces.insert({id(i, 6), id(i + 1, 6)});
    for (const auto& join : slim.chainJoins) pieces.insert({std::min(join.a, join.b), std::max(join.a, join.b)});
    std::vector<int> course{id(1, 6)};
    while (course.back() != id(11, 6) && course.size() < 12) {
        int next = -1;
        for (const auto& [a, b] : pieces)
            if (m.VertexValid(a) && m.VertexValid(b) && (a == course.back() || b == course.back())) {
                int o = a == course.back() ? b : a;
                if (course.size() < 2 || o != course[course.size() - 2]) next = o;
            }
        ASSERT_GE(next, 0);
        MxFaceList shared(6);
        m.FacesOfEdge(course.back(), next, shared);
        EXPECT_GE(shared.Length(), 1);
        course.push_back(next);
    }
    ASSERT_EQ(course.back(), id(11, 6));
    EXPECT_LT(course.size(), 6u);
    EXPECT_NE(std::find(course.begin(), course.end(), id(6, 6)), course.end());
    for (int i = 2; i <= 10; ++i) {
        const auto& p = at[size_t(id(i, 6))];
        double best = 1e9;
        for (size_t k = 0; k + 1 < course.size(); ++k) {
            const MxVertex &a = m.Vertex(course[k]), &b = m.Vertex(course[k + 1]);
            if (p[0] < std::min(a.x, b.x) || p[0] > std::max(a.x, b.x)) continue;
            double t = b.x == a.x ? 0 : (p[0] - a.x) / (b.x - a.x);
            best = std::min(best, std::max(std::fabs(a.y + t * (b.y - a.y) - p[1]), std::fabs(a.z + t * (b.z - a.z) - p[2])));
        }
        EXPECT_LE(best, 0.1 + 1e-9) << i;
    }
    for (int f = 0; f < m.FaceCount(); ++f)
        if (m.FaceValid(f)) {
            MxVector3 a = m.Corner(f, 0), b = m.Corner(f, 1), c = m.Corner(f, 2);
            EXPECT_GT((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y), 0.0) << f;
        }
}

int hullPoints(MtTIN& tin, std::set<std::pair<double, double>>* out)
{
    int n = 0;
    for (int h = 1; h <= tin.edges->count; ++h)
        if (MtUniEdge* e = tin.Edge(h); e && (e->posTri == 0 || e->negTri == 0))
            for (int end : {e->p1, e->p2}) out->insert({tin.Point(end)->x, tin.Point(end)->y}), ++n;
    return n;
}

double planArea(MtTIN& tin)
{
    double area3d = 0, plan = 0, slope = 0, z = 0;
    MtTIN::SurfaceStatistics(&tin, nullptr, 0, &area3d, &plan, &slope, &z);
    return plan;
}

TEST(TinReduce, FlatTinLosesInteriorPointsAtToleranceZero)
{
    MtTIN tin;
    buildTriangulatedPlane(tin, 10, 0.0);
    int before = liveTriangles(tin);
    ASSERT_EQ(before, 200);
    std::set<std::pair<double, double>> hullBefore, hullAfter;
    hullPoints(tin, &hullBefore);
    CapturedOutput out;
    EXPECT_EQ(tin.Reduce(0.0), 1);
    expectSoundStructure(tin);
    int after = liveTriangles(tin);
    EXPECT_LT(after, 60);
    ASSERT_EQ(out.boxes().size(), 1u);
    EXPECT_EQ(out.boxes()[0], "200 triangles reduced to " + std::to_string(after) + ".\n");
    hullPoints(tin, &hullAfter);
    EXPECT_EQ(hullAfter, hullBefore);
    EXPECT_NEAR(planArea(tin), 100.0, 1e-9);
    for (int h = 1; h <= tin.points->count; ++h)
        if (MtPoint* p = tin.Point(h)) {
            EXPECT_EQ(p->z, 0.0);
        }
}

TEST(TinReduce, UnchangedTinReportsEqualCounts)
{
    struct Case {
        const char* name;
        double slope;
        int n;
        bool curved;
    } cases[] = {{"all on the outline", 0.0, 1, false}, {"curved at tolerance 0", 0.0, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MtTIN tin;
        tin.quiet = 1;
        for (int i = 0; i <= c.n; ++i)
            for (int j = 0; j <= c.n; ++j) {
                const double at[3] = {double(i), double(j), c.curved ? 0.1 * (i * i + j * j) : c.slope * i};
                tin.AddPointXYZ(at);
            }
        ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
        int before = liveTriangles(tin);
        CapturedOutput out;
        EXPECT_EQ(tin.Reduce(0.0), 0);
        EXPECT_EQ(liveTriangles(tin), before);
        ASSERT_EQ(out.boxes().size(), 1u);
        EXPECT_EQ(out.boxes()[0], std::to_string(before) + " triangles reduced to " + std::to_string(before) + ".\n");
        expectSoundStructure(tin);
    }
}

// A noisy terrain with a winding breakline, reduced hard: breakline edges and the outline come
// back unchanged, no triangle turns over, the plan area stays, and the point tags travel.
TEST(TinReduce, KeepsBreaklinesOutlineAndOrientation)
{
    MtTIN tin;
    tin.quiet = 1;
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(0, 200), noise(-0.05, 0.05);
    const double x0 = 5e5, y0 = 4e6;
    for (int i = 0; i < 3000; ++i) {
        double x = u(rng), y = u(rng);
        const double at[3] = {x0 + x, y0 + y, 50 + 0.02 * x + 3 * std::sin(y / 30) + noise(rng)};
        tin.AddPointXYZ(at);
    }
    VertexNode* chain = nullptr;
    VertexNode* last = nullptr;
    std::vector<std::pair<double, double>> line;
    for (int k = 0; k <= 20; ++k) {
        double x = 20 + 8 * k, y = 100 + 30 * std::sin(k / 3.0);
        const double at[3] = {x0 + x, y0 + y, 55};
        line.push_back({at[0], at[1]});
        VertexNode* n = newVertex(at);
        (last ? last->next : chain) = n;
        last = n;
    }
    tin.AddBreakline(chain);
    freeChain(chain);
    ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    int zeroFlag = 0;
    for (int h = 1; h <= tin.points->count; h += 7)
        if (MtPoint* p = tin.Point(h)) p->flags = 0, ++zeroFlag;
    std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> pieces;
    for (int h = 1; h <= tin.edges->count; ++h)
        if (MtUniEdge* e = tin.Edge(h); e && e->breakFlags)
            pieces.push_back({{tin.Point(e->p1)->x, tin.Point(e->p1)->y}, {tin.Point(e->p2)->x, tin.Point(e->p2)->y}});
    ASSERT_GE(pieces.size(), 20u);
    std::set<std::pair<double, double>> hullBefore, hullAfter;
    hullPoints(tin, &hullBefore);
    double areaBefore = planArea(tin);
    int before = liveTriangles(tin);

    CapturedOutput out;
    EXPECT_EQ(tin.Reduce(0.5), 1);
    expectSoundStructure(tin);
    EXPECT_LT(liveTriangles(tin), before / 3);
    EXPECT_EQ(out.text(), "");
    hullPoints(tin, &hullAfter);
    EXPECT_EQ(hullAfter, hullBefore);
    EXPECT_NEAR(planArea(tin), areaBefore, 1e-6 * areaBefore);
    for (const auto& [a, b] : pieces) {
        const double pa[3] = {a.first, a.second, 0}, pb[3] = {b.first, b.second, 0};
        MtUniEdge* e = tin.Edge(tin.FindEdge(tin.FindPoint(pa), tin.FindPoint(pb)));
        ASSERT_NE(e, nullptr);
        EXPECT_NE(e->breakFlags, 0);
    }
    // A point keeps the tag of its vertex: flag 0 stays 0, any other becomes 1.
    int zeros = 0;
    for (int h = 1; h <= tin.points->count; ++h)
        if (MtPoint* p = tin.Point(h)) {
            EXPECT_LE(p->flags, 1);
            zeros += p->flags == 0;
        }
    EXPECT_GT(zeros, 0);
    EXPECT_LE(zeros, zeroFlag);
}

}  // namespace

namespace {

using Corners = std::array<std::pair<double, double>, 3>;

// Faces below the sliver compactness in plan, by their corners' plan positions (sorted), and the
// least plan compactness of any face.
std::set<Corners> sliversOf(MtTIN& tin, double* least)
{
    std::set<Corners> found;
    *least = 1.0;
    for (int t = 1; t <= tin.triangles.count; ++t) {
        MtPoint* c[3];
        if (!cornersOf(tin, t, c)) continue;
        MxVector3 p[3];
        for (int i = 0; i < 3; ++i) p[i] = {c[i]->x, c[i]->y, 0};
        double compactness = planCompactness(p[0], p[1], p[2]);
        *least = std::min(*least, compactness);
        if (compactness >= kSliverCompactness) continue;
        Corners k = {{{c[0]->x, c[0]->y}, {c[1]->x, c[1]->y}, {c[2]->x, c[2]->y}}};
        std::sort(k.begin(), k.end());
        found.insert(k);
    }
    return found;
}

// Largest vertical distance of the points to the TIN's faces (brute force); -1 when a point is
// on no face.
double maxVerticalError(MtTIN& tin, const std::vector<std::array<double, 3>>& points)
{
    std::vector<std::array<double, 9>> faces;
    for (int t = 1; t <= tin.triangles.count; ++t) {
        MtPoint* c[3];
        if (cornersOf(tin, t, c))
            faces.push_back({c[0]->x, c[0]->y, c[0]->z, c[1]->x, c[1]->y, c[1]->z, c[2]->x, c[2]->y, c[2]->z});
    }
    double worst = 0;
    for (const auto& p : points) {
        bool covered = false;
        for (const auto& f : faces) {
            double d = (f[4] - f[7]) * (f[0] - f[6]) + (f[6] - f[3]) * (f[1] - f[7]);
            double l0 = ((f[4] - f[7]) * (p[0] - f[6]) + (f[6] - f[3]) * (p[1] - f[7])) / d;
            double l1 = ((f[7] - f[1]) * (p[0] - f[6]) + (f[0] - f[6]) * (p[1] - f[7])) / d;
            double l2 = 1 - l0 - l1;
            if (l0 < -1e-9 || l1 < -1e-9 || l2 < -1e-9) continue;
            worst = std::max(worst, std::fabs(l0 * f[2] + l1 * f[5] + l2 * f[8] - p[2]));
            covered = true;
            break;
        }
        if (!covered) return -1;
    }
    return worst;
}

// A strip whose sides are nearly collinear outline vertices (bulging by 0.2 m over the length)
// around points whose height waves along it. Removing the points below the outline cheaply would
// join outline vertices into slivers, whose planes cut steeply across the waves. A contraction
// may keep a face that was already a sliver, but never make a poorer one.
TEST(TinReduce, MakesNoSliversAlongTheOutline)
{
    struct Case {
        const char* name;
        double step;    // spacing of the outline vertices
        double margin;  // no point inside nearer the sides than this
        double period;  // of the waves
        double bound;   // on the vertical error of every original point
    } cases[] = {{"outline every 2 m", 2, 1, 56, 0.3}, {"outline every 40 m", 40, 0, 80, 0.4}};
    const double w = 400, d = 30, bulge = 0.2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> ux(c.margin, w - c.margin), uy(c.margin, d - c.margin);
        const double k = 6.283185307179586 / c.period;
        std::vector<std::array<double, 3>> points;
        auto add = [&](double x, double y) { points.push_back({x, y, 3 * std::cos(k * x) + 3 * std::cos(k * y)}); };
        for (double s = 0; s < w; s += c.step) {
            double b = bulge * 4 * s * (w - s) / (w * w);
            add(s, -b);
            add(w - s, d + b);
        }
        for (double s = 0; s < d; s += c.step) {
            double b = bulge * 4 * s * (d - s) / (d * d);
            add(w + b, s);
            add(-b, d - s);
        }
        for (int i = 0; i < 1500; ++i) add(ux(rng), uy(rng));
        MtTIN tin;
        tin.quiet = 1;
        for (const auto& p : points) tin.AddPointXYZ(p.data());
        ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
        double leastBefore, leastAfter;
        std::set<Corners> before = sliversOf(tin, &leastBefore);
        int trianglesBefore = liveTriangles(tin);
        CapturedOutput out;
        EXPECT_EQ(tin.Reduce(0.1), 1);
        expectSoundStructure(tin);
        EXPECT_LT(liveTriangles(tin), trianglesBefore / 2);
        std::set<Corners> after = sliversOf(tin, &leastAfter);
        EXPECT_LE(after.size(), before.size());
        EXPECT_GE(leastAfter, leastBefore);
        if (before.empty())
            for (const Corners& s : after)
                ADD_FAILURE() << "new sliver at (" << s[0].first << "," << s[0].second << "),(" << s[1].first << ","
                              << s[1].second << "),(" << s[2].first << "," << s[2].second << ")";
        double error = maxVerticalError(tin, points);
        EXPECT_GE(error, 0.0);
        EXPECT_LT(error, c.bound);
    }
}

}  // namespace
