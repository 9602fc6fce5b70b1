// Surveys that broke the frame-based triangulation: long breaklines across many edges,
// breaklines through points, overlapping and crossing ones, near-T joints, thin strips and fine
// grids far from the origin. Each result is checked independently: sound structure, every
// triangle counter-clockwise by exact orientation, every unconstrained edge Delaunay by the
// exact in-circle test, every breakline present from end to end, and no hole (the triangles'
// plan area equals the convex hull's).
#include "tin_support.h"

#include "geometry/predicates.h"
#include "geometry/vertex_chain.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

struct Segment {
    double a[3], b[3];
};

// One input together with what is expected of it. The points and breaklines are given in full
// coordinates, offset included.
struct Survey {
    std::string name;
    std::vector<std::array<double, 3>> points;
    std::vector<Segment> breaklines;
    double x0 = 0, y0 = 0;  // subtracted for the area sums
    // Number of breaklines expected to be refused at a crossing. When it is not 0, only the first
    // breakline has to be present in the result.
    int crossingsReported = 0;
};

// Builds the hull by sorting and scanning twice, forwards for the lower side and backwards for the
// upper, using the exact orientation test. The result is positive because the hull runs
// counter-clockwise.
double hullArea(std::vector<std::array<double, 2>> pts)
{
    std::sort(pts.begin(), pts.end());
    std::vector<std::array<double, 2>> h(2 * pts.size());
    size_t k = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // Marks where this pass begins, so that the second pass cannot remove points of the first.
        const size_t floor = k;
        for (size_t m = 0; m < pts.size(); ++m) {
            const auto& p = pass == 0 ? pts[m] : pts[pts.size() - 1 - m];
            while (k >= floor + 2 && orient2d(h[k - 2].data(), h[k - 1].data(), p.data()) <= 0) --k;
            h[k++] = p;
        }
        // The last point of a pass is also the first of the next one, so it is dropped here to
        // keep it from appearing twice.
        --k;
    }
    double area = 0;
    for (size_t i = 0; i < k; ++i) area += h[i][0] * h[(i + 1) % k][1] - h[(i + 1) % k][0] * h[i][1];
    return area / 2;
}

// The breakline edges from a reach b through points within 1e-9 of the segment's length off it.
bool breaklinePresent(MtTIN& tin, const double a[3], const double b[3])
{
    int at = tin.FindPoint(a);
    const int end = tin.FindPoint(b);
    if (at == 0 || end == 0) return false;
    const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
    // The guard ends the walk even if the structure is damaged and the edges lead round in a
    // circle.
    for (int guard = 0; at != end && guard < 100000; ++guard) {
        MtPoint* p = tin.Point(at);
        int next = 0;
        for (int i = 1; i <= p->edges.count && next == 0; ++i) {
            MtUniEdge* e = tin.Edge(p->edges.Get(i));
            // Emptied slots and plain edges are passed over: a surface edge that happens to lie
            // along the line is no proof that the breakline was kept.
            if (e == nullptr || !e->breakFlags) continue;
            const int other = e->p1 == at ? e->p2 : e->p1;
            MtPoint* q = tin.Point(other);
            const double qxy[2] = {q->x, q->y};
            // orient2d gives twice the area of the triangle, so dividing by the base leaves the
            // distance from the line. For a = (0, 0), b = (10, 0) and q = (4, 2) that is 20 / 10 =
            // 2.
            const double off = std::fabs(orient2d(a, b, qxy)) / length;
            // The dot product is positive only for steps towards b, so the walk cannot turn back
            // along the edge it came by.
            const double along = (q->x - p->x) * (b[0] - a[0]) + (q->y - p->y) * (b[1] - a[1]);
            if (off <= 1e-9 * length && along > 0) next = other;
        }
        if (next == 0) return false;
        at = next;
    }
    return at == end;
}

// Triangulates one survey and then judges the result from coordinates and exact predicates, so
// that a fault in the kernel's own tests cannot hide itself. The checks for area, flat triangles,
// Delaunay edges, point location and breaklines each loop over the finished surface separately.
void expectRightSurface(Survey& s)
{
    SCOPED_TRACE(s.name);
    CapturedOutput out;
    MtTIN tin;
    for (const auto& p : s.points) tin.AddPointXYZ(p.data());
    for (const Segment& seg : s.breaklines) {
        VertexNode* chain = newVertex(seg.a);
        chain->next = newVertex(seg.b);
        tin.AddBreakline(chain);
        freeChain(chain);
    }
    ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
    expectSoundStructure(tin);
    EXPECT_EQ(tin.crossingBreaklines, s.crossingsReported);
    EXPECT_EQ(out.text().find("gaps"), std::string::npos) << out.text();

    std::vector<std::array<double, 2>> hull;
    for (int h = 1; h <= tin.points->count; ++h)
        if (MtPoint* p = tin.Point(h)) hull.push_back({p->x - s.x0, p->y - s.y0});
    double area = 0;
    int flat = 0;
    for (int t = 1; t <= tin.triangles.count; ++t) {
        MtPoint* c[3];
        if (tin.Triangle(t) == nullptr || !cornersOf(tin, t, c)) continue;
        const double p[3][2] = {{c[0]->x, c[0]->y}, {c[1]->x, c[1]->y}, {c[2]->x, c[2]->y}};
        // Uses the full coordinates, since the exact test needs no offset taken off, and
        // subtracting one could round a thin triangle flat.
        flat += orient2d(p[0], p[1], p[2]) <= 0;
        // Adds twice the signed area; the sum is halved where it is compared with the hull.
        area += ((p[1][0] - s.x0) - (p[0][0] - s.x0)) * ((p[2][1] - s.y0) - (p[0][1] - s.y0)) -
                ((p[2][0] - s.x0) - (p[0][0] - s.x0)) * ((p[1][1] - s.y0) - (p[0][1] - s.y0));
    }
    EXPECT_EQ(flat, 0) << "flat or clockwise triangles";
    const double expected = hullArea(hull);
    EXPECT_NEAR(area / 2, expected, 1e-9 * expected);

    int notDelaunay = 0;
    for (int e = 1; e <= tin.edges->count; ++e) {
        MtUniEdge* edge = tin.Edge(e);
        // Breaklines are allowed to break the Delaunay rule, and an edge on the border has no
        // second triangle to compare with.
        if (edge == nullptr || edge->breakFlags || edge->posTri == 0 || edge->negTri == 0) continue;
        MtPoint* left[3];
        MtPoint* right[3];
        if (!cornersOf(tin, edge->posTri, left) || !cornersOf(tin, std::abs(edge->negTri), right)) continue;
        MtPoint* opposite = nullptr;
        for (MtPoint* q : right)
            if (!edge->HasEnd(q->id)) opposite = q;
        const double l[3][2] = {{left[0]->x, left[0]->y}, {left[1]->x, left[1]->y}, {left[2]->x, left[2]->y}};
        const double d[2] = {opposite->x, opposite->y};
        // Only a point strictly inside the circle counts. Grid cells have four cocircular corners,
        // where the value is 0 and both diagonals are right.
        notDelaunay += incircle(l[0], l[1], l[2], d) > 0;
    }
    EXPECT_EQ(notDelaunay, 0);
    // Every triangle's centre is found by the walks, without the search of every triangle (the
    // centres of slivers thinner than the tolerance lie on their sides and are left out).
    int lost = 0;
    for (int t = 1; t <= tin.triangles.count; ++t) {
        MtPoint* c[3];
        if (tin.Triangle(t) == nullptr || !cornersOf(tin, t, c)) continue;
        const double p[3][2] = {{c[0]->x, c[0]->y}, {c[1]->x, c[1]->y}, {c[2]->x, c[2]->y}};
        double longest = 0;
        for (int i = 0; i < 3; ++i)
            longest = std::max(longest, std::hypot(p[(i + 1) % 3][0] - p[i][0], p[(i + 1) % 3][1] - p[i][1]));
        // Twice the area divided by the longest side is the height of the triangle, which must be
        // at least ten tolerances for its centre to be clearly inside.
        if (std::fabs(orient2d(p[0], p[1], p[2])) / longest < 10 * tin.tolerance) continue;
        const double centre[3] = {(p[0][0] + p[1][0] + p[2][0]) / 3, (p[0][1] + p[1][1] + p[2][1]) / 3, 0};
        lost += tin.TriangleAt(centre, 1) <= 0;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(tin.walkFailures, 0);
    for (const Segment& seg : s.breaklines) {
        // The addresses are compared to pick out the first breakline, so the loop has to run by
        // reference; a copy would never match.
        if (s.crossingsReported != 0 && &seg != &s.breaklines.front()) continue;  // the refused one
        EXPECT_TRUE(breaklinePresent(tin, seg.a, seg.b))
            << seg.a[0] << "," << seg.a[1] << " - " << seg.b[0] << "," << seg.b[1];
    }
}

std::vector<std::array<double, 3>> randomPoints(int n, unsigned seed, double x0, double y0, double size)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, size);
    std::vector<std::array<double, 3>> pts;
    for (int i = 0; i < n; ++i) pts.push_back({x0 + u(rng), y0 + u(rng), u(rng) / 20});
    return pts;
}

// A square grid turned by angle about (x0, y0), with z rising by 0.1 for each step of i. With 12
// points a side and step 10, the last i is 11, giving x = 110 and z = 1.1, just where the
// breakline through the grid ends.
std::vector<std::array<double, 3>> grid(int side, double step, double x0, double y0, double angle)
{
    std::vector<std::array<double, 3>> pts;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            pts.push_back({x0 + i * step * std::cos(angle) - j * step * std::sin(angle),
                           y0 + i * step * std::sin(angle) + j * step * std::cos(angle), 0.1 * i});
    return pts;
}

TEST(TriangulationFaults, EverySurfaceIsWholeAndDelaunay)
{
    const double X = 5e5, Y = 4e6;
    std::vector<Survey> surveys;
    surveys.push_back({"a long breakline across many edges", randomPoints(600, 9, X, Y, 1000),
                       {{{X + 3, Y + 5, 1}, {X + 997, Y + 991, 2}}}, X, Y});
    // Grid points at z = 0.1 i: a breakline along a grid line at those elevations passes through them.
    surveys.push_back({"a breakline through grid points", grid(12, 10, X, Y, 0),
                       {{{X, Y + 50, 0}, {X + 110, Y + 50, 1.1}}}, X, Y});
    // Height 55 in y runs midway between the grid rows at 50 and 60. The two lines share the
    // stretch from x = 30 to 60, where one set of edges has to serve both.
    surveys.push_back({"overlapping collinear breaklines", grid(12, 10, X, Y, 0),
                       {{{X, Y + 55, 0}, {X + 60, Y + 55, 0}}, {{X + 30, Y + 55, 0}, {X + 110, Y + 55, 0}}},
                       X,
                       Y});
    // The second line starts 0.0001 above the first, too far to merge with it but near enough to
    // force very thin triangles between them.
    surveys.push_back({"a near-T joint", randomPoints(300, 4, X, Y, 100),
                       {{{X + 1, Y + 50, 3}, {X + 99, Y + 50, 3}}, {{X + 50, Y + 50.0001, 3}, {X + 50, Y + 99, 4}}},
                       X,
                       Y});
    surveys.push_back({"breaklines crossing at one elevation", randomPoints(300, 5, X, Y, 100),
                       {{{X + 1, Y + 50, 5}, {X + 99, Y + 50, 5}}, {{X + 50, Y + 1, 5}, {X + 50, Y + 99, 5}}},
                       X,
                       Y});
    Survey crossing{"breaklines crossing at two elevations", randomPoints(300, 6, X, Y, 100),
                    {{{X + 1, Y + 50, 5}, {X + 99, Y + 50, 5}}, {{X + 50, Y + 1, 6}, {X + 50, Y + 99, 6}}},
                    X,
                    Y};
    // The lines are at heights 5 and 6, so the second is expected to be refused.
    crossing.crossingsReported = 1;
    surveys.push_back(crossing);
    // The lower points are 2 apart and the upper ones lie 1 further along and 0.001 higher, so
    // every triangle is about a thousand times longer than it is high, or more.
    Survey strip{"a strip of 1 km by 1 mm", {}, {}, X, Y};
    for (int i = 0; i <= 500; ++i) {
        strip.points.push_back({X + 2.0 * i, Y, 1});
        strip.points.push_back({X + 2.0 * i + 1, Y + 0.001, 1});
    }
    surveys.push_back(strip);
    // At coordinates in the millions the turned grid points are rounded, so the corners of a cell
    // are no longer exactly cocircular and the in-circle test has to decide on tiny differences.
    surveys.push_back({"a 5 mm grid turned 30 degrees at state-plane coordinates",
                       grid(40, 0.005, 2e6, 5e6, 0.5235987755982988),
                       {},
                       2e6,
                       5e6});
    for (Survey& s : surveys) expectRightSurface(s);
}

}  // namespace
