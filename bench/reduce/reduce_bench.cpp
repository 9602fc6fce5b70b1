// Reduces a TIN of survey points with the quadric edge-collapse simplifier and with Debian's
// meshoptimizer (meshopt_simplify) in the same run, and prints time, triangles left and the
// surface error: the maximum and RMS vertical distance of the original points to the reduced
// surface (points that no reduced triangle covers in plan are counted apart).
//
// Per input: both simplifiers to 10% of the triangles from the same index buffer (ours with the
// settings of MtTIN::Reduce: outline and breakline vertices fixed, no face turned in plan;
// meshoptimizer with its border locked), then MtTIN::Reduce to a tolerance, the whole operation
// (copy, empty, decimate, rebuild), and meshoptimizer to the triangle count Reduce left. Each run
// is a child process; the TIN is built there first, untimed.
#include "bench_inputs.h"
#include "tin/mt_tin.h"
#include "tin/mt_tmesh.h"
#include "tin/mx_qslim.h"
#include "tin/tin_services.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using bench::Input;
using bench::now;

struct Result {
    double seconds = 0;
    long triangles = 0;
    long peakKb = 0;
    double maxError = 0, rmsError = 0;
    long uncovered = 0;
};

struct Job {
    Input in;
    int engine = 0;        // 0 ours to a count, 1 meshoptimizer to a count, 2 Reduce to the tolerance
    long targetTriangles = 0;
    double tolerance = 0;
};

// A smooth surface with survey noise (sigma 3 cm).
double surface(double x, double y, std::mt19937_64& rng)
{
    std::normal_distribution<double> noise(0.0, 0.03);
    x -= bench::kX0, y -= bench::kY0;
    return 100 + 20 * std::sin(x / 800) * std::cos(y / 600) + 0.005 * x + noise(rng);
}

Input smooth(int n)
{
    Input in = bench::uniform(n, 31);
    in.name = "smooth + noise " + std::to_string(n);
    std::mt19937_64 rng(32);
    for (auto& p : in.points) p[2] = surface(p[0], p[1], rng);
    return in;
}

// The terrain with short breaklines (kerbs 0.5 above it), as the TIN benchmark places them.
Input terrain(int n)
{
    Input in = bench::withBreaklines(n, n / 20, 33);
    in.name = "terrain + " + std::to_string(n / 20) + " breaklines " + std::to_string(n);
    std::mt19937_64 rng(34);
    for (auto& p : in.points) p[2] = surface(p[0], p[1], rng);
    for (auto [a, b] : in.segments) in.points[size_t(a)][2] += 0.5, in.points[size_t(b)][2] += 0.5;
    return in;
}

// The terrain with kerbs as polylines: n / 200 chains of 20 vertices 2 m apart on gentle arcs
// (radius 200 m), each in a cell of its own, 0.5 above the terrain; n points in all.
Input terrainKerbs(int n)
{
    const int kerbs = n / 200, per = 20;
    Input in = bench::uniform(n - kerbs * per, 35);
    in.name = "terrain + " + std::to_string(kerbs) + " kerb chains " + std::to_string(n);
    std::mt19937_64 rng(36);
    for (auto& p : in.points) p[2] = surface(p[0], p[1], rng);
    int cells = int(std::ceil(std::sqrt(double(kerbs))));
    double side = std::sqrt(double(n - kerbs * per)) * 10.0 / cells;
    std::uniform_real_distribution<double> u(0.3, 0.7), turn(0, 2 * M_PI);
    for (int k = 0; k < kerbs; ++k) {
        double x = bench::kX0 + (k % cells + u(rng)) * side, y = bench::kY0 + (k / cells + u(rng)) * side;
        double heading = turn(rng), bend = (k % 2 ? 1 : -1) * 2.0 / 200.0;
        x -= std::cos(heading) * per, y -= std::sin(heading) * per;  // centred on its cell point
        for (int i = 0; i < per; ++i) {
            if (i > 0) in.segments.push_back({int(in.points.size()) - 1, int(in.points.size())});
            in.points.push_back({x, y, surface(x, y, rng) + 0.5});
            heading += bend;
            x += 2.0 * std::cos(heading), y += 2.0 * std::sin(heading);
        }
    }
    return in;
}

void buildTin(const Input& in, MtTIN& tin)
{
    tin.quiet = 1;
    std::vector<int> handle(in.points.size());
    for (size_t i = 0; i < in.points.size(); ++i) handle[i] = tin.AddPointXYZ(in.points[i].data());
    for (auto [a, b] : in.segments) tin.AddEdge(handle[size_t(a)], handle[size_t(b)], 0.0);
    tin.Triangulate(1, 0, 1, 0);
}

// The TIN as an index buffer: vertex h - 1 for point h, local coordinates.
struct Indexed {
    std::vector<double> xyz;
    std::vector<unsigned> index;
    std::vector<uint8_t> fixed;  // breakline vertices
    std::vector<std::array<int, 2>> chain;  // a breakline vertex's two breakline neighbours (-1 none)
    std::vector<int> degree;                // its count of breakline edges
};

Indexed indexed(MtTIN& tin)
{
    Indexed m;
    for (int h = 1; h <= tin.points->count; ++h) {
        MtPoint* p = tin.Point(h);
        m.xyz.push_back(p ? p->x - bench::kX0 : 0);
        m.xyz.push_back(p ? p->y - bench::kY0 : 0);
        m.xyz.push_back(p ? p->z : 0);
    }
    for (int t = 1; t <= tin.triangles.count; ++t) {
        int a, b, c;
        if (tin.Triangle(t) == nullptr || !tin.TriangleVertices(t, &a, &b, &c)) continue;
        m.index.insert(m.index.end(), {unsigned(a - 1), unsigned(b - 1), unsigned(c - 1)});
    }
    m.fixed.assign(size_t(tin.points->count), 0);
    m.chain.assign(size_t(tin.points->count), {-1, -1});
    m.degree.assign(size_t(tin.points->count), 0);
    for (int h = 1; h <= tin.edges->count; ++h)
        if (MtUniEdge* e = tin.Edge(h); e && e->breakFlags) {
            int a = e->p1 - 1, b = e->p2 - 1;
            m.fixed[size_t(a)] = m.fixed[size_t(b)] = 1;
            for (auto [v, o] : {std::pair{a, b}, std::pair{b, a}}) {
                if (m.degree[size_t(v)] < 2) m.chain[size_t(v)][size_t(m.degree[size_t(v)])] = o;
                ++m.degree[size_t(v)];
            }
        }
    return m;
}

// Vertical distances of the original points to a triangle soup (local coordinates), through a
// grid of the triangles' plan boxes.
void measure(const Input& in, const std::vector<double>& xyz, const std::vector<unsigned>& index, Result& r)
{
    size_t faces = index.size() / 3;
    r.triangles = long(faces);
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (size_t i = 0; i < xyz.size(); i += 3)
        for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], xyz[i + size_t(k)]), hi[k] = std::max(hi[k], xyz[i + size_t(k)]);
    int cells = std::max(1, int(std::sqrt(double(faces) / 2)));
    double cw = (hi[0] - lo[0]) / cells + 1e-9, ch = (hi[1] - lo[1]) / cells + 1e-9;
    auto cellOf = [&](double x, double y, int* cx, int* cy) {
        *cx = std::clamp(int((x - lo[0]) / cw), 0, cells - 1);
        *cy = std::clamp(int((y - lo[1]) / ch), 0, cells - 1);
    };
    std::vector<int> start(size_t(cells) * size_t(cells) + 1, 0);
    std::vector<unsigned> items;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (size_t f = 0; f < faces; ++f) {
            double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
            for (int k = 0; k < 3; ++k) {
                const double* p = &xyz[3 * size_t(index[3 * f + size_t(k)])];
                bx0 = std::min(bx0, p[0]), bx1 = std::max(bx1, p[0]), by0 = std::min(by0, p[1]), by1 = std::max(by1, p[1]);
            }
            int x0, y0, x1, y1;
            cellOf(bx0, by0, &x0, &y0);
            cellOf(bx1, by1, &x1, &y1);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    size_t c = size_t(y) * size_t(cells) + size_t(x);
                    if (pass == 0) ++start[c + 1];
                    else items[size_t(fill[c]++)] = unsigned(f);
                }
        }
        if (pass == 0) {
            for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
            items.resize(size_t(start.back()));
        }
    }
    double sum = 0;
    long measured = 0;
    for (const auto& p : in.points) {
        double x = p[0] - bench::kX0, y = p[1] - bench::kY0;
        int cx, cy;
        cellOf(x, y, &cx, &cy);
        size_t c = size_t(cy) * size_t(cells) + size_t(cx);
        bool found = false;
        for (int i = start[c]; i < start[c + 1] && !found; ++i) {
            size_t f = items[size_t(i)];
            const double* a = &xyz[3 * size_t(index[3 * f])];
            const double* b = &xyz[3 * size_t(index[3 * f + 1])];
            const double* d = &xyz[3 * size_t(index[3 * f + 2])];
            double det = (b[0] - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (b[1] - a[1]);
            if (det == 0) continue;
            double u = ((x - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (y - a[1])) / det;
            double v = ((b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1])) / det;
            const double eps = 1e-9;
            if (u < -eps || v < -eps || u + v > 1 + eps) continue;
            double z = a[2] + u * (b[2] - a[2]) + v * (d[2] - a[2]);
            double e = std::fabs(z - p[2]);
            r.maxError = std::max(r.maxError, e);
            sum += e * e;
            ++measured;
            found = true;
        }
        if (!found) ++r.uncovered;
    }
    r.rmsError = measured > 0 ? std::sqrt(sum / double(measured)) : 0;
}

Result run(const Job& job)
{
    Result r;
    MtTIN tin;
    buildTin(job.in, tin);
    if (job.engine == 2) {
        double start = now();
        tin.Reduce(job.tolerance);
        r.seconds = now() - start;
        Indexed m = indexed(tin);
        measure(job.in, m.xyz, m.index, r);
        return r;
    }
    Indexed m = indexed(tin);
    if (job.engine == 1) {
        std::vector<float> pos(m.xyz.begin(), m.xyz.end());
        std::vector<unsigned> out(m.index.size());
        double start = now();
        size_t n = meshopt_simplify(out.data(), m.index.data(), m.index.size(), pos.data(), pos.size() / 3,
                                    3 * sizeof(float), size_t(job.targetTriangles) * 3, FLT_MAX,
                                    meshopt_SimplifyLockBorder, nullptr);
        r.seconds = now() - start;
        out.resize(n);
        measure(job.in, m.xyz, out, r);
        return r;
    }
    double start = now();
    // As MtTIN::Reduce does: the vertices in plan order along a Morton curve.
    const size_t count = m.xyz.size() / 3;
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 2; ++k)
            lo[k] = std::min(lo[k], m.xyz[3 * i + size_t(k)]), hi[k] = std::max(hi[k], m.xyz[3 * i + size_t(k)]);
    std::vector<std::pair<uint64_t, int>> byPlace(count);
    for (size_t i = 0; i < count; ++i)
        byPlace[i] = {mortonKey((m.xyz[3 * i] - lo[0]) / (hi[0] - lo[0]), (m.xyz[3 * i + 1] - lo[1]) / (hi[1] - lo[1])),
                      int(i)};
    std::sort(byPlace.begin(), byPlace.end());
    std::vector<int> vertexOf(count);
    MxStdModel model(int(count), int(m.index.size() / 3));
    for (const auto& [key, i] : byPlace) {
        const double* p = &m.xyz[3 * size_t(i)];
        vertexOf[size_t(i)] = model.AddVertex(p[0], p[1], p[2], 0);
    }
    for (size_t i = 0; i < m.index.size(); i += 3)
        model.AddFace(uint32_t(vertexOf[m.index[i]]), uint32_t(vertexOf[m.index[i + 1]]),
                      uint32_t(vertexOf[m.index[i + 2]]), 1);
    MxEdgeQSlim slim(model);
    // Breakline vertices stay, but one inside a chain may slide along it within the tolerance.
    // (REDUCE_FIX_CHAINS=1: every breakline vertex fixed.)
    const bool slide = std::getenv("REDUCE_FIX_CHAINS") == nullptr;
    for (size_t v = 0; v < m.fixed.size(); ++v)
        if (slide && m.degree[v] == 2)
            slim.SlideAlongChain(vertexOf[v], vertexOf[size_t(m.chain[v][0])], vertexOf[size_t(m.chain[v][1])]);
        else if (m.fixed[v]) slim.FixVertex(vertexOf[v]);
    slim.chainTolerance = job.tolerance;
    slim.weightingPolicy = 0;
    slim.keepOutline = 1;
    slim.planCheck = 1;
    const char* sliver = std::getenv("REDUCE_SLIVER");  // another sliver limit; 0: none
    slim.planCompactnessLimit = sliver != nullptr ? std::atof(sliver) : kSliverCompactness;
    slim.Initialize();
    slim.Decimate(int(job.targetTriangles));
    r.seconds = now() - start;
    std::vector<double> xyz;
    for (int v = 0; v < model.VertexCount(); ++v)
        xyz.insert(xyz.end(), {model.Vertex(v).x, model.Vertex(v).y, model.Vertex(v).z});
    std::vector<unsigned> out;
    for (int f = 0; f < model.FaceCount(); ++f)
        if (model.FaceValid(f)) out.insert(out.end(), {model.Face(f).v[0], model.Face(f).v[1], model.Face(f).v[2]});
    measure(job.in, xyz, out, r);
    return r;
}

void quietBox(const char*) {}

}  // namespace

int main(int argc, char** argv)
{
    bool smallest = argc > 1 && std::strcmp(argv[1], "--smallest") == 0;
    int only = argc > 2 && std::strcmp(argv[1], "--size") == 0 ? std::atoi(argv[2]) : 0;
    int n = smallest ? 10000 : only > 0 ? only : 1000000;
    const double tolerance = 0.1;
    setTinServices({nullptr, nullptr, nullptr, nullptr, nullptr, quietBox, nullptr});
    std::printf("%-44s %-28s %9s %10s %8s %9s %9s %9s\n", "input", "run", "seconds", "triangles", "MB", "max err",
                "RMS err", "uncovered");
    bool held = true;
    for (auto make : {smooth, terrain, terrainKerbs}) {
        Job job{make(n), 0, 0, 0};
        MtTIN probe;
        long full = 0;
        {
            buildTin(job.in, probe);
            full = long(indexed(probe).index.size() / 3);
        }
        auto row = [&](const char* what, const Result& r) {
            std::printf("%-44s %-28s %9.3f %10ld %8.1f %9.4f %9.4f %9ld\n", job.in.name.c_str(), what, r.seconds,
                        r.triangles, r.peakKb / 1024.0, r.maxError, r.rmsError, r.uncovered);
            std::fflush(stdout);
            held = held && r.seconds >= 0;
        };
        job.targetTriangles = full / 10;
        job.tolerance = tolerance;
        job.engine = 0;
        Result ours = bench::inChild(run, job);
        row("ours to 10%", ours);
        job.engine = 1;
        row("meshoptimizer to 10%", bench::inChild(run, job));
        job.engine = 2;
        job.tolerance = tolerance;
        Result reduced = bench::inChild(run, job);
        row("Reduce to 0.1", reduced);
        job.engine = 1;
        job.targetTriangles = reduced.triangles;
        row("meshoptimizer to that count", bench::inChild(run, job));
        held = held && ours.uncovered == 0 && reduced.uncovered == 0;
    }
    return held ? 0 : 1;
}
