// Triangulates the inputs of the TIN benchmark with MtTMesh and with CGAL and prints time per
// input, the ratio, peak memory and the correctness guard of the TIN benchmark carried over to the
// mesh records: triangle count equal to CGAL's (both triangulate the points with the mesh's four
// enclosing rectangle corners), every triangle counter-clockwise, every side that is not a
// breakline locally Delaunay (exact in-circle test), every breakline a side. The points go in in
// the input's order (the grid row by row), the segments shuffled; the mesh orders its insertions.
#include "bench_inputs.h"
#include "geometry/predicates.h"
#include "tin/mt_tmesh.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using bench::Input;
using bench::now;

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel>;
using Constrained = CGAL::Constrained_Delaunay_triangulation_2<Kernel>;

// runCgal fills only seconds and triangles, so the fault counters mean something for the mesh
// alone. Neither run function sets peakKb; main prints the value that comes back through
// bench::inChild.
struct Result {
    double seconds = 0;
    long triangles = 0;
    long peakKb = 0;
    long notCcw = 0;
    long badNeighbours = 0;
    long missingBreaklines = 0;
    long nonDelaunay = 0;
};

// The rectangle the mesh starts from: -2 to +3 times the extents from the minimum corner.
std::array<std::array<double, 2>, 4> rectangle(const Input& in)
{
    // The bounds start reversed, so the first point sets both ends of each axis.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (const auto& p : in.points)
        for (int i = 0; i < 2; ++i) lo[i] = std::min(lo[i], p[size_t(i)]), hi[i] = std::max(hi[i], p[size_t(i)]);
    double dx = hi[0] - lo[0], dy = hi[1] - lo[1];
    // The corners run clockwise from the upper left. With x from 0 to 10 they lie at x = -20 and x
    // = 30.
    return {{{lo[0] - 2 * dx, lo[1] + 3 * dy},
             {lo[0] + 3 * dx, lo[1] + 3 * dy},
             {lo[0] + 3 * dx, lo[1] - 2 * dy},
             {lo[0] - 2 * dx, lo[1] - 2 * dy}}};
}

// Turns about a from its owner triangle and looks for b among the other two corners of each one
// passed. Coming back to the start means the whole fan was seen without b; a null neighbour also
// ends the search with false.
bool joined(const TMeshPoint* a, const TMeshPoint* b)
{
    const TMeshTriangle* start = a->owner;
    const TMeshTriangle* t = start;
    // The step limit ends the walk if damaged links form a ring that never returns to start.
    for (int steps = 0; t != nullptr && steps < 100000; ++steps) {
        int k = t->c[0] == a ? 0 : t->c[1] == a ? 1 : 2;
        if (t->c[(k + 1) % 3] == b || t->c[(k + 2) % 3] == b) return true;
        // nb[i] lies across the side from c[i] to c[i+1], so index k + 2 is the side that ends at
        // a. The next triangle therefore has a as a corner too.
        t = t->nb[(k + 2) % 3];
        if (t == start) return false;
    }
    return false;
}

Result runTMesh(const Input& in)
{
    Result r;
    double start = now();
    MtTMesh mesh;
    std::vector<TMeshPoint*> kept(in.points.size(), nullptr);
    TMeshPoint* head = nullptr;
    TMeshPoint* tail = nullptr;
    for (size_t i = 0; i < in.points.size(); ++i) {
        const auto& c = in.points[i];
        TMeshPoint* p = newTMeshPoint(c[0], c[1], c[2]);
        // A non-null answer means p is not taken over. It is freed here, and kept maps this index
        // to the point found, so segments naming the index still get an end.
        TMeshPoint* found = mesh.AddPoint(p);
        if (found != nullptr) {
            std::free(p);
            kept[i] = found == p ? nullptr : found;
            continue;
        }
        mesh.Widen(p);
        (tail != nullptr ? tail->next : head) = p;
        // Appending at the tail keeps the pending list in input order.
        tail = p;
        kept[i] = p;
    }
    // The segments go in shuffled (the mesh inserts their ends before the other points).
    std::vector<std::pair<int, int>> segments = in.segments;
    // The fixed seed repeats the same order in each run. Only the copy is shuffled.
    std::shuffle(segments.begin(), segments.end(), std::mt19937_64(2));
    for (auto [a, b] : segments) {
        TMeshSegment* s = newTMeshSegment(kept[size_t(a)], kept[size_t(b)]);
        mesh.AddSegment(s);
        mesh.LinkBreakPartners(s);
    }
    mesh.SetPending(head);
    mesh.Triangulate();
    // The clock stops before the checks, which would otherwise count as mesh time.
    r.seconds = now() - start;

    for (TMeshTriangle* t = mesh.triangles; t != nullptr; t = t->next) {
        ++r.triangles;
        const double a[2] = {t->c[0]->x, t->c[0]->y}, b[2] = {t->c[1]->x, t->c[1]->y}, c[2] = {t->c[2]->x, t->c[2]->y};
        // Zero counts as a fault too: a triangle without area is not counter-clockwise.
        if (orient2d(a, b, c) <= 0) ++r.notCcw;
        for (int i = 0; i < 3; ++i) {
            const TMeshTriangle* n = t->nb[i];
            const TMeshPoint* u = t->c[i];
            const TMeshPoint* v = t->c[(i + 1) % 3];
            // The two triangles of a side run along it in opposite directions, so only one of them
            // sees u below v.
            if (n == nullptr || u > v) continue;  // each shared side once
            int j = 0;
            while (j < 3 && !(n->c[j] == v && n->c[(j + 1) % 3] == u)) ++j;
            // The side must occur reversed in n and n must link back to t. Without a valid j the
            // opposite corner d could not be found. If the side is number 2 in n, d is n->c[(2 +
            // 2) % 3], its corner 1.
            if (j == 3 || n->nb[j] != t) {
                ++r.badNeighbours;
                continue;
            }
            // A breakline is forced in, so it need not be locally Delaunay.
            if (mesh.IsBreakPartner(u, v)) continue;
            const TMeshPoint* w = t->c[(i + 2) % 3];
            const TMeshPoint* d = n->c[(j + 2) % 3];
            const double pu[2] = {u->x, u->y}, pv[2] = {v->x, v->y}, pw[2] = {w->x, w->y}, pd[2] = {d->x, d->y};
            // Only a corner strictly inside the circle counts. Four points on one circle give 0,
            // so either diagonal of a square passes.
            if (incircleSign(pu, pv, pw, pd) > 0) ++r.nonDelaunay;
        }
    }
    // A breakline must be one undivided side; one that runs through a third point counts as
    // missing.
    for (auto [a, b] : in.segments)
        if (!joined(kept[size_t(a)], kept[size_t(b)])) ++r.missingBreaklines;
    return r;
}

Result runCgal(const Input& in)
{
    Result r;
    std::vector<Kernel::Point_2> pts;
    pts.reserve(in.points.size() + 4);
    for (const auto& p : in.points) pts.emplace_back(p[0], p[1]);
    // With the corners as the hull, n distinct points inside give 2(n + 4) - 2 - 4 triangles,
    // 20002 for 10000, however ties on a circle are broken. That makes the counts comparable.
    for (const auto& c : rectangle(in)) pts.emplace_back(c[0], c[1]);
    double start = now();
    if (in.segments.empty()) {
        Delaunay dt;
        dt.insert(pts.begin(), pts.end());
        r.seconds = now() - start;
        r.triangles = long(dt.number_of_faces());
    } else {
        Constrained cdt;
        // The corners were appended after the input points, so the segment indices still fit pts.
        std::vector<std::pair<std::size_t, std::size_t>> indices(in.segments.begin(), in.segments.end());
        cdt.insert_constraints(pts.begin(), pts.end(), indices.begin(), indices.end());
        r.seconds = now() - start;
        r.triangles = long(cdt.number_of_faces());
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    bool smallest = argc > 1 && std::strcmp(argv[1], "--smallest") == 0;
    // Text that is not a number gives 0, which leaves the default sizes in force.
    int only = argc > 2 && std::strcmp(argv[1], "--size") == 0 ? std::atoi(argv[2]) : 0;
    std::vector<int> sizes = smallest ? std::vector<int>{10000} : std::vector<int>{10000, 100000, 1000000};
    if (only > 0) sizes = {only};
    // Makers are stored instead of inputs, so each input is built only when its turn comes.
    std::vector<std::function<Input()>> inputs;
    for (int n : sizes) {
        inputs.push_back([n] { return bench::uniform(n, 7); });
        inputs.push_back([n] { return bench::grid(n); });
    }
    // One breakline per 20 points, the proportion of the fixed cases: 10000 with 500 and 1000000
    // with 50000.
    if (only > 0) inputs.push_back([only] { return bench::withBreaklines(only, only / 20, 9); });
    else if (smallest) inputs.push_back([] { return bench::withBreaklines(10000, 500, 9); });
    else inputs.push_back([] { return bench::withBreaklines(1000000, 50000, 9); });

    std::printf("%-40s %10s %10s %7s %10s %10s  %s\n", "input", "TMesh s", "CGAL s", "ratio", "TMesh MB", "CGAL MB",
                "guard");
    bool allHeld = true;
    for (const auto& make : inputs) {
        Input in = make();
        Result ours = bench::inChild(runTMesh, in);
        Result cgal = bench::inChild(runCgal, in);
        bool held = ours.seconds >= 0 && ours.triangles == cgal.triangles && ours.notCcw == 0 &&
                    ours.badNeighbours == 0 && ours.nonDelaunay == 0 && ours.missingBreaklines == 0;
        // A failure does not end the loop; the remaining inputs still run, and the exit status
        // reports it.
        allHeld = allHeld && held;
        std::printf("%-40s %10.3f %10.3f %7.2f %10.1f %10.1f  %s", in.name.c_str(), ours.seconds, cgal.seconds,
                    ours.seconds / cgal.seconds, ours.peakKb / 1024.0, cgal.peakKb / 1024.0, held ? "held" : "FAILED");
        if (!held)
            std::printf(" (triangles %ld vs %ld, not ccw %ld, neighbours %ld, non-Delaunay %ld, breaklines missing %ld)",
                        ours.triangles, cgal.triangles, ours.notCcw, ours.badNeighbours, ours.nonDelaunay,
                        ours.missingBreaklines);
        std::printf("\n");
        // Shows the finished row before the next, possibly long, input starts.
        std::fflush(stdout);
    }
    return allHeld ? 0 : 1;
}
