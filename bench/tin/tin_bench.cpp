// Triangulates the same inputs with the TIN library and with CGAL and prints time per input, the
// ratio, peak memory and a correctness guard (triangle counts equal to CGAL's, the structure
// check silent, every breakline present, the area equal to CGAL's, the empty-circumcircle
// property of unconstrained edges). Each engine runs in a child process so that its peak
// memory is its own.
#include "tin/mt_tin.h"
#include "tin/tin_services.h"
#include "bench_inputs.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using bench::Input;
using bench::grid;
using bench::inChild;
using bench::now;
using bench::uniform;
using bench::withBreaklines;

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel>;
using Constrained = CGAL::Constrained_Delaunay_triangulation_2<Kernel>;

struct Result {
    double seconds = 0;
    long triangles = 0;
    double area = 0;
    long peakKb = 0;
    long structureFaults = 0;
    long missingBreaklines = 0;
    long nonDelaunay = 0;
};

std::string printed;
void capture(const char* text) { printed += text; }

Result runOurs(const Input& in)
{
    Result r;
    double start = now();
    MtTIN tin;
    tin.quiet = 1;
    std::vector<int> handle(in.points.size());
    for (size_t i = 0; i < in.points.size(); ++i) handle[i] = tin.AddPointXYZ(in.points[i].data());
    for (auto [a, b] : in.segments) tin.AddEdge(handle[a], handle[b], 0.0);
    tin.Triangulate(1, 0, 1, 0);
    r.seconds = now() - start;
    r.triangles = tin.triangles.Count();
    double area3d, slope, z;
    MtTIN::SurfaceStatistics(&tin, nullptr, 0, &area3d, &r.area, &slope, &z);
    printed.clear();
    setTinServices({capture, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    MtTIN::CheckStructure(&tin);
    resetTinServices();
    r.structureFaults = long(printed.size());
    for (auto [a, b] : in.segments) {
        // Present whole, or split where it met a vertex into pieces that run along it.
        MtUniEdge* e = tin.Edge(tin.FindEdge(handle[a], handle[b]));
        bool whole = e != nullptr && e->breakFlags && e->posTri != 0 && e->negTri != 0;
        if (!whole && !tin.WalkEdgesToward(handle[a], handle[b])) ++r.missingBreaklines;
    }
    for (int h = 1; h <= tin.edges->count; ++h) {
        MtUniEdge* e = tin.Edge(h);
        if (e == nullptr || e->breakFlags || e->posTri == 0 || e->negTri == 0) continue;
        int v[2][3];
        tin.TriangleVertices(std::abs(e->negTri), &v[0][0], &v[0][1], &v[0][2]);
        tin.TriangleVertices(e->posTri, &v[1][0], &v[1][1], &v[1][2]);
        int c = 0, d = 0;
        for (int q : v[0])
            if (!e->HasEnd(q)) c = q;
        for (int q : v[1])
            if (!e->HasEnd(q)) d = q;
        if (tin.SwapTest(tin.Point(e->Lower()), tin.Point(d), tin.Point(e->Higher()), tin.Point(c))) ++r.nonDelaunay;
    }
    return r;
}

template <typename Triangulation>
double faceArea(const Triangulation& t)
{
    double area = 0;
    for (auto f = t.finite_faces_begin(); f != t.finite_faces_end(); ++f) area += t.triangle(f).area();
    return area;
}

Result runCgal(const Input& in)
{
    Result r;
    std::vector<Kernel::Point_2> pts;
    pts.reserve(in.points.size());
    for (const auto& p : in.points) pts.emplace_back(p[0], p[1]);
    double start = now();
    if (in.segments.empty()) {
        Delaunay dt;
        dt.insert(pts.begin(), pts.end());
        r.seconds = now() - start;
        r.triangles = long(dt.number_of_faces());
        r.area = faceArea(dt);
    } else {
        Constrained cdt;
        std::vector<std::pair<std::size_t, std::size_t>> indices(in.segments.begin(), in.segments.end());
        cdt.insert_constraints(pts.begin(), pts.end(), indices.begin(), indices.end());
        r.seconds = now() - start;
        r.triangles = long(cdt.number_of_faces());
        r.area = faceArea(cdt);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    // --smallest: 10^4 points only (CI); --size N: one size, with N / 20 breaklines.
    bool smallest = argc > 1 && std::strcmp(argv[1], "--smallest") == 0;
    int only = argc > 2 && std::strcmp(argv[1], "--size") == 0 ? std::atoi(argv[2]) : 0;
    std::vector<int> sizes = smallest ? std::vector<int>{10000} : std::vector<int>{10000, 100000, 1000000};
    if (only > 0) sizes = {only};
    // Inputs are made one at a time, so that the children's peak memory holds one input only.
    std::vector<std::function<Input()>> inputs;
    for (int n : sizes) {
        inputs.push_back([n] { return uniform(n, 7); });
        inputs.push_back([n] { return grid(n); });
    }
    if (only > 0) inputs.push_back([only] { return withBreaklines(only, only / 20, 9); });
    else if (smallest) inputs.push_back([] { return withBreaklines(10000, 500, 9); });
    else inputs.push_back([] { return withBreaklines(1000000, 50000, 9); });

    std::printf("%-40s %10s %10s %7s %10s %10s  %s\n", "input", "ours s", "CGAL s", "ratio", "ours MB", "CGAL MB",
                "guard");
    bool allHeld = true;
    for (const auto& make : inputs) {
        Input in = make();
        Result ours = inChild(runOurs, in);
        Result cgal = inChild(runCgal, in);
        bool countOk = ours.triangles == cgal.triangles;
        bool areaOk = std::fabs(ours.area - cgal.area) <= 1e-9 * cgal.area;
        bool held = countOk && areaOk && ours.structureFaults == 0 && ours.missingBreaklines == 0 &&
                    ours.nonDelaunay == 0 && ours.seconds >= 0;
        allHeld = allHeld && held;
        std::printf("%-40s %10.3f %10.3f %7.2f %10.1f %10.1f  %s", in.name.c_str(), ours.seconds, cgal.seconds,
                    ours.seconds / cgal.seconds, ours.peakKb / 1024.0, cgal.peakKb / 1024.0, held ? "held" : "FAILED");
        if (!held)
            std::printf(" (triangles %ld vs %ld, area %.6f vs %.6f, structure %ld, breaklines missing %ld, "
                        "non-Delaunay %ld)",
                        ours.triangles, cgal.triangles, ours.area, cgal.area, ours.structureFaults,
                        ours.missingBreaklines, ours.nonDelaunay);
        std::printf("\n");
        std::fflush(stdout);
    }
    return allHeld ? 0 : 1;
}
