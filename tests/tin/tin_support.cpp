/*
 * Captures the library's output, builds small TINs with known shapes and inspects the results for
 * the tests. The inspecting functions walk handles from 1 to count and skip those that resolve to
 * null, so they also work on a TIN with deleted items. Structure checks append one line per fault
 * instead of stopping, and expectSoundStructure turns the list into a single test failure.
 * Captured text lives in variables shared by the whole program, so only one capture can be
 * meaningful at a time.
 */
#include "tin_support.h"
#include "geometry/predicates.h"

#include "tin/tin_services.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

// The services are plain function pointers and can't carry an object, so the captured text has to
// sit at file scope.
std::string captured;
std::vector<std::string> capturedBoxes;

void capturePrint(const char* text) { captured += text; }
void captureBox(const char* text) { capturedBoxes.emplace_back(text); }
void noPause(int) {}

std::string line(const char* what, int h)
{
    std::ostringstream out;
    out << what << ' ' << h;
    return out.str();
}

}  // namespace

CapturedOutput::CapturedOutput()
{
    // By now the member kept has already saved the previous services, so installing the capturing
    // ones below loses nothing. Clearing first drops whatever an earlier capture left in the
    // shared buffers.
    clear();
    setTinServices({capturePrint, nullptr, nullptr, nullptr, nullptr, captureBox, noPause});
}

// Destroying the member kept puts the earlier services back; the captured text itself stays until
// the next clear.
CapturedOutput::~CapturedOutput() = default;
const std::string& CapturedOutput::text() const { return captured; }
const std::vector<std::string>& CapturedOutput::boxes() const { return capturedBoxes; }

void CapturedOutput::clear()
{
    captured.clear();
    capturedBoxes.clear();
}

// On false, c may be only partly filled, so callers must not read it. VertexObject counts corners
// from 1, hence i + 1.
bool cornersOf(MtTIN& tin, int t, MtPoint* c[3])
{
    MtTri* tri = tin.Triangle(t);
    if (tri == nullptr) return false;
    for (int i = 0; i < 3; ++i) {
        c[i] = tri->VertexObject(&tin, i + 1);
        if (c[i] == nullptr) return false;
    }
    return true;
}

std::vector<std::string> structureFaults(MtTIN& tin)
{
    std::vector<std::string> faults;
    for (int h = 1; h <= tin.points->count; ++h) {
        MtPoint* p = tin.Point(h);
        if (p == nullptr) continue;
        if (p->id != h) faults.push_back(line("point id differs from its handle:", h));
        std::set<int> listed;
        for (int i = 1; i <= p->edges.count; ++i) {
            int e = p->edges.Get(i);
            // Zero marks an empty slot in the point's edge list, not an edge.
            if (e == 0) continue;
            if (!listed.insert(e).second) faults.push_back(line("point lists an edge twice:", h));
            MtUniEdge* edge = tin.Edge(e);
            if (edge == nullptr || !edge->HasEnd(h)) faults.push_back(line("point lists a foreign or missing edge:", h));
        }
        const double at[3] = {p->x, p->y, p->z};
        if (tin.FindPoint(at) != h) faults.push_back(line("point not found at its position:", h));
    }
    // Keyed by lower and higher end, so an edge stored as 3-9 and another stored as 9-3 collide.
    std::map<std::pair<int, int>, int> pairs;
    for (int h = 1; h <= tin.edges->count; ++h) {
        MtUniEdge* edge = tin.Edge(h);
        if (edge == nullptr) continue;
        if (edge->id != h) faults.push_back(line("edge id differs from its handle:", h));
        if (edge->p1 == edge->p2) faults.push_back(line("edge joins a point to itself:", h));
        for (int end : {edge->p1, edge->p2}) {
            MtPoint* p = tin.Point(end);
            if (p == nullptr || p->edges.Find(h) == 0) faults.push_back(line("edge end missing or not listing it:", h));
        }
        if (!pairs.emplace(std::make_pair(edge->Lower(), edge->Higher()), h).second)
            faults.push_back(line("two edges join one pair of points:", h));
        // posTri holds a triangle handle as a positive number and negTri holds one negated; zero
        // on either means no triangle there.
        if (edge->posTri < 0 || edge->negTri > 0) faults.push_back(line("edge side of the wrong sign:", h));
        // A triangle on the posTri side must list the edge as h, one on the negTri side as -h; the
        // wrong sign counts as not listed.
        auto lists = [&](int t, int signedHandle) {
            MtTri* tri = tin.Triangle(t);
            return tri != nullptr && (tri->e1 == signedHandle || tri->e2 == signedHandle || tri->e3 == signedHandle);
        };
        if (edge->posTri != 0 && !lists(edge->posTri, h)) faults.push_back(line("posTri does not list the edge:", h));
        if (edge->negTri != 0 && !lists(-edge->negTri, -h)) faults.push_back(line("negTri does not list the edge:", h));
    }
    for (int t = 1; t <= tin.triangles.count; ++t) {
        MtTri* tri = tin.Triangle(t);
        if (tri == nullptr) continue;
        if (tri->id != t) faults.push_back(line("triangle id differs from its handle:", t));
        int e[3] = {tri->e1, tri->e2, tri->e3};
        int start[3], end[3];
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            MtUniEdge* edge = tin.Edge(std::abs(e[i]));
            if (edge == nullptr) {
                ok = false;
                break;
            }
            // A positive entry runs from the lower to the higher point handle and a negative one
            // back. Edge 7 between points 3 and 9 goes 3 to 9 when listed as 7, and 9 to 3 when
            // listed as -7.
            start[i] = e[i] > 0 ? edge->Lower() : edge->Higher();
            end[i] = e[i] > 0 ? edge->Higher() : edge->Lower();
            int side = e[i] > 0 ? edge->posTri : -edge->negTri;
            if (side != t) faults.push_back(line("triangle not on the side of its edge:", t));
        }
        // start and end are only partly set after a missing edge, so the checks below must be
        // skipped.
        if (!ok) {
            faults.push_back(line("triangle lists a missing edge:", t));
            continue;
        }
        if (end[0] != start[1] || end[1] != start[2] || end[2] != start[0])
            faults.push_back(line("triangle edges do not run head to tail:", t));
        MtPoint* c[3];
        if (!cornersOf(tin, t, c)) {
            faults.push_back(line("triangle corners do not resolve:", t));
            continue;
        }
        const double p[3][2] = {{c[0]->x, c[0]->y}, {c[1]->x, c[1]->y}, {c[2]->x, c[2]->y}};
        // Zero counts as a fault too, so a triangle with collinear corners is reported.
        if (orient2dSign(p[0], p[1], p[2]) <= 0) faults.push_back(line("triangle not counter-clockwise:", t));
    }
    return faults;
}

void expectSoundStructure(MtTIN& tin)
{
    std::vector<std::string> faults = structureFaults(tin);
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

// Nodes come row by row with i running fastest, and each takes two draws, x before y. Keeping that
// order is what makes a seed reproduce the same grid.
std::vector<GridNode> jitteredNodes(int nx, int ny, double cell, double jitter, unsigned seed, double x0, double y0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> shift(-jitter * cell, jitter * cell);
    std::vector<GridNode> nodes;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            double x = x0 + i * cell + shift(rng);
            double y = y0 + j * cell + shift(rng);
            nodes.push_back({x, y, 100.0 + 0.01 * (x - x0) + 0.02 * (y - y0) + std::sin(0.1 * (x - x0))});
        }
    return nodes;
}

void buildJitteredGrid(MtTIN& tin, int nx, int ny, double cell, double jitter, unsigned seed, double x0, double y0)
{
    std::vector<GridNode> nodes = jitteredNodes(nx, ny, cell, jitter, seed, x0, y0);
    // The diagonals use their own generator, so jitteredNodes called with the same arguments still
    // returns exactly the nodes placed here.
    std::mt19937 rng(seed * 7 + 1);
    auto at = [&](int i, int j) {
        // Each row holds nx + 1 nodes: with nx = 5, node (2, 1) is at index 1 * 6 + 2 = 8.
        const GridNode& n = nodes[j * (nx + 1) + i];
        return std::vector<double>{n.x, n.y, n.z};
    };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            auto a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            // a, b, c, d run counter-clockwise from the lower left. Either split, along a-c or
            // b-d, keeps both triangles counter-clockwise.
            if (rng() % 2 == 0) {
                tin.AddTriangleXYZ(a.data(), b.data(), c.data(), 1);
                tin.AddTriangleXYZ(a.data(), c.data(), d.data(), 1);
            } else {
                tin.AddTriangleXYZ(a.data(), b.data(), d.data(), 1);
                tin.AddTriangleXYZ(b.data(), c.data(), d.data(), 1);
            }
        }
}

std::vector<int> trianglesContaining(MtTIN& tin, double x, double y)
{
    std::vector<int> found;
    for (int t = 1; t <= tin.triangles.count; ++t) {
        MtPoint* c[3];
        if (!cornersOf(tin, t, c)) continue;
        double area = triangleArea2d(c[0]->x, c[0]->y, c[1]->x, c[1]->y, c[2]->x, c[2]->y);
        double a1 = triangleArea2d(c[0]->x, c[0]->y, c[1]->x, c[1]->y, x, y);
        double a2 = triangleArea2d(c[1]->x, c[1]->y, c[2]->x, c[2]->y, x, y);
        double a3 = triangleArea2d(c[2]->x, c[2]->y, c[0]->x, c[0]->y, x, y);
        // The tolerance scales with the triangle: an area of 50 lets a partial area fall to -5e-8.
        // A point on a shared side is therefore reported for both triangles.
        double slack = -1e-9 * std::fabs(area);
        if (a1 >= slack && a2 >= slack && a3 >= slack) found.push_back(t);
    }
    return found;
}

int liveTriangles(MtTIN& tin) { return tin.triangles.Count(); }

int nonDelaunayEdges(MtTIN& tin)
{
    int bad = 0;
    for (int e = 1; e <= tin.edges->count; ++e) {
        MtUniEdge* edge = tin.Edge(e);
        // Edges with break flags are exempt from the test, and one with a triangle on a single
        // side has no quadrilateral to test.
        if (edge == nullptr || edge->breakFlags || edge->posTri == 0 || edge->negTri == 0) continue;
        int v[2][3];
        tin.TriangleVertices(std::abs(edge->negTri), &v[0][0], &v[0][1], &v[0][2]);
        tin.TriangleVertices(edge->posTri, &v[1][0], &v[1][1], &v[1][2]);
        // c and d become the corners facing the edge, c in the negTri triangle and d in the posTri
        // one.
        int c = 0, d = 0;
        for (int q : v[0])
            if (!edge->HasEnd(q)) c = q;
        for (int q : v[1])
            if (!edge->HasEnd(q)) d = q;
        // The four points go round the quadrilateral, with the edge's ends first and third, so the
        // edge is the diagonal being tested.
        if (tin.SwapTest(tin.Point(edge->Lower()), tin.Point(d), tin.Point(edge->Higher()), tin.Point(c))) ++bad;
    }
    return bad;
}

// xy must not be empty, since its first position is read again to close the chain. Three corners
// give four nodes. The caller frees the result with freeChain.
VertexNode* ring(std::initializer_list<std::pair<double, double>> xy)
{
    VertexNode* head = nullptr;
    VertexNode* last = nullptr;
    auto append = [&](double x, double y) {
        const double at[3] = {x, y, 0};
        VertexNode* n = newVertex(at);
        if (last) last->next = n;
        else head = n;
        last = n;
    };
    for (const auto& p : xy) append(p.first, p.second);
    append(xy.begin()->first, xy.begin()->second);
    return head;
}

// Returns the new head of the list, so nested calls build several boundaries.
BoundaryPolygon* polygon(VertexNode* chain, int kind, BoundaryPolygon* next)
{
    BoundaryPolygon* p = newBoundaryPolygon(nullptr, kind);
    p->chain = chain;
    p->next = next;
    return p;
}

double insidePlanArea(MtTIN& tin)
{
    double area = 0;
    for (int t = 1; t <= tin.triangles.count; ++t) {
        MtPoint* c[3];
        if (!tin.Triangle(t) || !cornersOf(tin, t, c)) continue;
        if (tin.Triangle(t)->inside)
            area += triangleArea2d(c[0]->x, c[0]->y, c[1]->x, c[1]->y, c[2]->x, c[2]->y);
    }
    return area;
}

void buildTriangulatedPlane(MtTIN& tin, int n, double slope)
{
    tin.quiet = 1;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const double at[3] = {double(i), double(j), slope * i};
            tin.AddPointXYZ(at);
        }
    // ASSERT_EQ returns from this function only; the calling test carries on after a failure.
    ASSERT_EQ(tin.Triangulate(1, 0, 1, 0), 1);
}
