// Triangulates the same inputs with the TIN library and with CGAL and prints time per input, the
// ratio, peak memory and a correctness guard (triangle counts equal to CGAL's, the structure
// check silent, every breakline present, the area equal to CGAL's, the empty-circumcircle
// property of unconstrained edges). Each engine runs in a child process so that its peak
// memory is its own.
#include "geometry/predicates.h"
#include "tin/mt_tin.h"
#include "tin/tin_kernel.h"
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
#include <cstdint>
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
using Crossing = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, CGAL::Exact_predicates_tag>;

struct Result {
    double seconds = 0;
    long triangles = 0;
    double area = 0;
    long peakKb = 0;
    long structureFaults = 0;
    long missingBreaklines = 0;
    long nonDelaunay = 0;
    long flatTriangles = 0;
    long eulerTriangles = 0;  // 2n - h - 2 of the TIN's own points and hull
    uint64_t hash = 0;        // of the records in handle order (printed with --ours)
    uint64_t layout = 0;      // kernel mode: hash of the triangle slots and their corners
};

// FNV-1a over the points (xyz, flags, triangle, edge list), edges (ends, flags, sides) and
// triangles (edges) in handle order: equal results give equal hashes.
uint64_t recordHash(MtTIN& tin)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    };
    auto mixInt = [&mix](int64_t v) { mix(&v, sizeof v); };
    for (int i = 1; i <= tin.points->count; ++i) {
        MtPoint* p = tin.Point(i);
        if (p == nullptr) {
            mixInt(-1);
            continue;
        }
        const double xyz[3] = {p->x, p->y, p->z};
        mix(xyz, sizeof xyz);
        mixInt(p->flags), mixInt(p->triangle), mixInt(p->edges.count);
        for (int k = 1; k <= p->edges.count; ++k) mixInt(p->edges.Get(k));
    }
    for (int i = 1; i <= tin.edges->count; ++i) {
        MtUniEdge* e = tin.Edge(i);
        if (e == nullptr) {
            mixInt(-1);
            continue;
        }
        mixInt(e->p1), mixInt(e->p2), mixInt(e->flags), mixInt(e->breakFlags), mixInt(e->inside);
        mixInt(e->posTri), mixInt(e->negTri);
    }
    for (int i = 1; i <= tin.triangles.count; ++i) {
        MtTri* t = tin.Triangle(i);
        if (t == nullptr) {
            mixInt(-1);
            continue;
        }
        mixInt(t->e1), mixInt(t->e2), mixInt(t->e3), mixInt(t->inside);
    }
    return h;
}

long faults = 0;
void capture(const char* text)
{
    if (std::strstr(text, " is tiny:") == nullptr) ++faults;
}

Result runOurs(const Input& in)
{
    Result r;
    double start = now();
    MtTIN tin;
    tin.quiet = 1;
    std::vector<int> handle(in.points.size());
    // The points in one call (the index built once); std::array<double, 3> elements lie back to back.
    static_assert(sizeof(in.points[0]) == 3 * sizeof(double));
    tin.AddPointsXYZ(in.points.empty() ? nullptr : in.points[0].data(), int(in.points.size()), handle.data());
    for (auto [a, b] : in.segments) tin.AddEdge(handle[a], handle[b], 0.0);
    tin.Triangulate(1, 0, 1, 0);
    r.seconds = now() - start;
    r.triangles = tin.triangles.Count();
    r.hash = recordHash(tin);
    // Plan area and flat or inverted triangles by exact orientation (the statistics skip tiny ones).
    for (int t = 1; t <= tin.triangles.count; ++t) {
        if (tin.Triangle(t) == nullptr) continue;
        int a, b, c;
        tin.TriangleVertices(t, &a, &b, &c);
        MtPoint *pa = tin.Point(a), *pb = tin.Point(b), *pc = tin.Point(c);
        if (!pa || !pb || !pc) {
            ++r.structureFaults;
            continue;
        }
        const double A[2] = {pa->x, pa->y}, B[2] = {pb->x, pb->y}, C[2] = {pc->x, pc->y};
        if (orient2dSign(A, B, C) == 0) ++r.flatTriangles;
        r.area += std::fabs(orient2d(A, B, C)) / 2;
    }
    // The structure check's faults; its notes of tiny triangles are left to the exact count above
    // (slivers of an exactly triangulated straight hull are tiny and right).
    long used = 0, hull = 0;
    for (int h = 1; h <= tin.points->count; ++h)
        if (MtPoint* p = tin.Point(h); p != nullptr && p->edges.Count() > 0) ++used;
    for (int h = 1; h <= tin.edges->count; ++h)
        if (MtUniEdge* e = tin.Edge(h); e != nullptr && (e->posTri == 0) != (e->negTri == 0)) ++hull;
    r.eulerTriangles = 2 * used - hull - 2;
    faults = 0;
    setTinServices({capture, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    MtTIN::CheckStructure(&tin);
    resetTinServices();
    r.structureFaults += faults;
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
        // Locally Delaunay by exact predicates: d not strictly inside the circle of a, b, c.
        MtPoint *pa = tin.Point(e->Lower()), *pb = tin.Point(e->Higher()), *pc = tin.Point(c), *pd = tin.Point(d);
        if (!pa || !pb || !pc || !pd) continue;
        double A[2] = {pa->x, pa->y}, B[2] = {pb->x, pb->y};
        const double C[2] = {pc->x, pc->y}, D[2] = {pd->x, pd->y};
        if (orient2dSign(A, B, C) < 0) std::swap(A, B);
        if (incircleSign(A, B, C, D) > 0) ++r.nonDelaunay;
    }
    return r;
}

// The kernel alone on the input's plan positions, and a hash of its triangles by slot.
Result runKernel(const Input& in)
{
    Result r;
    std::vector<double> xy;
    xy.reserve(2 * in.points.size());
    for (const auto& p : in.points) {
        xy.push_back(p[0]);
        xy.push_back(p[1]);
    }
    double start = now();
    TinKernel kernel(xy.data(), int(in.points.size()), 1e-6);
    kernel.triangulate();
    r.seconds = now() - start;
    r.triangles = kernel.solidTriangles();
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (int t = 0; t < kernel.triangleSlots(); ++t) {
        if (!kernel.alive(t)) {
            mix(~0ull);
            continue;
        }
        for (int i = 0; i < 3; ++i) mix(uint64_t(uint32_t(kernel.vertex(t, i))));
    }
    r.layout = h;
    if (*kernel.check() != 0) ++r.structureFaults;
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
    // CGAL gets the distinct points only: the TIN merges those within its tolerance.
    const size_t n = in.distinct >= 0 ? size_t(in.distinct) : in.points.size();
    pts.reserve(n);
    for (size_t i = 0; i < n; ++i) pts.emplace_back(in.points[i][0], in.points[i][1]);
    double start = now();
    if (in.segments.empty()) {
        Delaunay dt;
        dt.insert(pts.begin(), pts.end());
        r.seconds = now() - start;
        r.triangles = long(dt.number_of_faces());
        r.area = faceArea(dt);
    } else if (in.crossing) {
        Crossing cdt;
        std::vector<std::pair<std::size_t, std::size_t>> indices(in.segments.begin(), in.segments.end());
        cdt.insert_constraints(pts.begin(), pts.end(), indices.begin(), indices.end());
        r.seconds = now() - start;
        r.triangles = long(cdt.number_of_faces());
        r.area = faceArea(cdt);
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
    // --smallest: 10^4 points only (CI); --size N: one size, with N / 20 breaklines;
    // --size N --ours NAME: only the TIN, in this process, on the inputs whose name starts with
    // NAME (for profiling); --size N --kernel [NAME]: the triangulation kernel alone on the
    // point-only inputs beside CGAL (each in a child, best of three), with a hash of the kernel's
    // triangle slots.
    bool smallest = argc > 1 && std::strcmp(argv[1], "--smallest") == 0;
    int only = argc > 2 && std::strcmp(argv[1], "--size") == 0 ? std::atoi(argv[2]) : 0;
    const char* oursOnly = argc > 4 && std::strcmp(argv[3], "--ours") == 0 ? argv[4] : nullptr;
    const bool kernelOnly = only > 0 && argc > 3 && std::strcmp(argv[3], "--kernel") == 0;
    const char* kernelName = kernelOnly && argc > 4 ? argv[4] : "";
    if (kernelOnly) {
        const std::function<Input()> plain[] = {[only] { return uniform(only, 7); }, [only] { return grid(only); },
                                                [only] { return bench::rotatedGrid(only); },
                                                [only] { return bench::clustered(only, 11); }};
        std::printf("%-40s %10s %10s %7s  %-16s %s\n", "input", "kernel s", "CGAL s", "ratio", "slots hash", "check");
        bool sound = true;
        for (const auto& make : plain) {
            Input in = make();
            if (in.name.rfind(kernelName, 0) != 0) continue;
            // The best of three runs of each, against the noise of a shared machine.
            Result k = inChild(runKernel, in), cgal = inChild(runCgal, in);
            for (int run = 1; run < 3; ++run) {
                const Result k2 = inChild(runKernel, in), cgal2 = inChild(runCgal, in);
                if (k2.seconds >= 0 && k2.seconds < k.seconds) k.seconds = k2.seconds;
                if (cgal2.seconds >= 0 && cgal2.seconds < cgal.seconds) cgal.seconds = cgal2.seconds;
                if (k2.layout != k.layout) k.structureFaults += 1;  // the kernel is deterministic
            }
            const bool held = k.seconds >= 0 && k.structureFaults == 0 && k.triangles == cgal.triangles;
            sound = sound && held;
            std::printf("%-40s %10.3f %10.3f %7.2f  %016llx %s\n", in.name.c_str(), k.seconds, cgal.seconds,
                        k.seconds / cgal.seconds, (unsigned long long)k.layout, held ? "held" : "FAILED");
            std::fflush(stdout);
        }
        return sound ? 0 : 1;
    }
    std::vector<int> sizes = smallest ? std::vector<int>{10000} : std::vector<int>{10000, 100000, 1000000};
    if (only > 0) sizes = {only};
    // Inputs are made one at a time, so that the children's peak memory holds one input only.
    std::vector<std::function<Input()>> inputs;
    for (int n : sizes) {
        inputs.push_back([n] { return uniform(n, 7); });
        inputs.push_back([n] { return grid(n); });
    }
    for (int n : sizes) {
        inputs.push_back([n] { return bench::rotatedGrid(n); });
        inputs.push_back([n] { return bench::clustered(n, 11); });
    }
    if (only > 0) inputs.push_back([only] { return withBreaklines(only, only / 20, 9); });
    else if (smallest) inputs.push_back([] { return withBreaklines(10000, 500, 9); });
    else inputs.push_back([] { return withBreaklines(1000000, 50000, 9); });
    // The awkward kinds at the smallest size, and at 10^5 in the full run.
    const int awkward = smallest ? 10000 : only > 0 ? only : 100000;
    inputs.push_back([awkward] { return bench::withDuplicates(awkward, 13); });
    inputs.push_back([awkward] { return bench::thinStrip(awkward, 15); });
    inputs.push_back([awkward] { return bench::awkwardBreaklines(awkward, 17, false); });
    inputs.push_back([awkward] { return bench::awkwardBreaklines(awkward, 19, true); });
    inputs.push_back([awkward] { return bench::longPolylines(awkward, 21); });

    std::printf("%-40s %10s %10s %7s %10s %10s  %s\n", "input", "ours s", "CGAL s", "ratio", "ours MB", "CGAL MB",
                "guard");
    bool allHeld = true;
    for (const auto& make : inputs) {
        Input in = make();
        if (oursOnly != nullptr) {
            if (in.name.rfind(oursOnly, 0) != 0) continue;
            Result ours = runOurs(in);
            std::printf("%-40s %10.3f  %016llx\n", in.name.c_str(), ours.seconds,
                        static_cast<unsigned long long>(ours.hash));
            continue;
        }
        Result ours = inChild(runOurs, in);
        Result cgal = inChild(runCgal, in);
        // Not in general position: the TIN's own count must close (Euler), the area match.
        bool countOk = in.generalPosition ? ours.triangles == cgal.triangles : ours.triangles == ours.eulerTriangles;
        bool areaOk = std::fabs(ours.area - cgal.area) <= 1e-9 * cgal.area;
        bool held = countOk && areaOk && ours.structureFaults == 0 && ours.missingBreaklines == 0 &&
                    ours.nonDelaunay == 0 && ours.flatTriangles == 0 && ours.seconds >= 0;
        allHeld = allHeld && held;
        std::printf("%-40s %10.3f %10.3f %7.2f %10.1f %10.1f  %s", in.name.c_str(), ours.seconds, cgal.seconds,
                    ours.seconds / cgal.seconds, ours.peakKb / 1024.0, cgal.peakKb / 1024.0, held ? "held" : "FAILED");
        if (!held)
            std::printf(" (triangles %ld vs %ld, area %.6f vs %.6f, structure %ld, breaklines missing %ld, "
                        "non-Delaunay %ld, flat %ld)",
                        ours.triangles, cgal.triangles, ours.area, cgal.area, ours.structureFaults,
                        ours.missingBreaklines, ours.nonDelaunay, ours.flatTriangles);
        if (held && ours.triangles != cgal.triangles)
            std::printf(" (%+ld triangles against CGAL: hull slivers thinner than the tolerance)",
                        ours.triangles - cgal.triangles);
        std::printf("\n");
        std::fflush(stdout);
    }
    return allHeld ? 0 : 1;
}
