// Writing and reading TIN files of a large surface against cp of the same file in the same run:
//   bench_tin_files [points] [folder]
// Builds a triangulated jittered grid of about `points` points (default 1,000,000) with a
// breakline every 50th row, writes it with MtTIN::Write in each form, copies each file with cp and
// reads it back with LoadTinFile; prints the seconds and the ratios to cp (best of three each).
//   bench_tin_files write [points] [folder]     writes the three files there and keeps them
//   bench_tin_files load RUNS FILE...           reads each file RUNS times: the best seconds of the read, the
//                                               answer and a hash of the records in handle order
//                                               and of the messages and progress lines of the read
#include "tin/mt_tin.h"
#include "tin/tin_services.h"

#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>

namespace {

double seconds(const std::function<void()>& work)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void build(MtTIN& tin, int points)
{
    const int n = static_cast<int>(std::sqrt(static_cast<double>(points)));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = i + jitter(rng), y = j + jitter(rng);
            const double p[3] = {x, y, 100 + 0.01 * x + 0.02 * y + std::sin(x * 0.1)};
            tin.AddPointXYZ(p);
        }
    // Breaklines along every 50th row of points (their handles run row by row).
    for (int j = 0; j < n; j += 50)
        for (int i = 0; i + 1 < n; ++i) tin.AddEdge(j * n + i + 1, j * n + i + 2, 0.0);
    for (int h = 1; h <= tin.edges->count; ++h)
        if (MtUniEdge* e = tin.Edge(h)) e->breakFlags = 2;
    tin.Triangulate(1, 0, 1, 0);
}

struct Hash {
    uint64_t h = 1469598103934665603ull;
    void Mix(const void* data, size_t n)
    {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    }
    void Int(int64_t v) { Mix(&v, sizeof v); }
};

Hash messages;
void hashMessage(const char* text) { messages.Mix(text, std::strlen(text)); }

// Every record in handle order with its links and the triangles' caches (as handles).
uint64_t recordHash(MtTIN& tin)
{
    Hash h;
    for (int i = 1; i <= tin.points->count; ++i) {
        MtPoint* p = tin.Point(i);
        if (p == nullptr) {
            h.Int(-1);
            continue;
        }
        const double xyz[3] = {p->x, p->y, p->z};
        h.Mix(xyz, sizeof xyz);
        h.Int(p->id), h.Int(p->flags), h.Int(p->state), h.Int(p->triangle), h.Int(p->edges.count);
        for (int k = 1; k <= p->edges.count; ++k) h.Int(p->edges.Get(k));
    }
    for (int i = 1; i <= tin.edges->count; ++i) {
        MtUniEdge* e = tin.Edge(i);
        if (e == nullptr) {
            h.Int(-1);
            continue;
        }
        h.Int(e->id), h.Int(e->p1), h.Int(e->p2), h.Int(e->flags), h.Int(e->breakFlags), h.Int(e->inside);
        h.Int(e->mark), h.Int(e->posTri), h.Int(e->negTri);
    }
    for (int i = 1; i <= tin.triangles.count; ++i) {
        MtTri* t = tin.Triangle(i);
        if (t == nullptr) {
            h.Int(-1);
            continue;
        }
        h.Int(t->id), h.Int(t->e1), h.Int(t->e2), h.Int(t->e3), h.Int(t->inside), h.Int(t->flag), h.Int(t->selected);
        h.Int(t->edge1Cache ? t->edge1Cache->id : 0), h.Int(t->edge2Cache ? t->edge2Cache->id : 0);
        for (MtPoint* v : t->vertexCache) h.Int(v ? v->id : 0);
    }
    h.Int(tin.revisions.count);
    for (int i = 1; i <= tin.revisions.count; ++i)
        if (auto* snapshot = static_cast<MtTIN*>(tin.revisions.Get(i))) h.Int(static_cast<int64_t>(recordHash(*snapshot)));
    return h.h;
}

int load(int runs, int count, char** files)
{
    for (int i = 0; i < count; ++i) {
        int answer = 0;
        uint64_t hash = 0, said = 0;
        double best = 1e30;
        for (int run = 0; run < runs; ++run) {
            MtTIN back;
            back.messageCallback = hashMessage;
            messages = Hash();
            setTinServices({hashMessage, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
            const auto start = std::chrono::steady_clock::now();
            answer = back.LoadTinFile(files[i], 0);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            resetTinServices();
            said = messages.h;
            if (run + 1 == runs) hash = recordHash(back);
        }
        std::printf("%s %.3f s answer %d records %016llx messages %016llx\n", files[i], best, answer,
                    static_cast<unsigned long long>(hash), static_cast<unsigned long long>(said));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "load") return load(std::max(1, std::atoi(argv[2])), argc - 3, argv + 3);
    const bool keep = argc > 1 && std::string(argv[1]) == "write";
    if (keep) {
        --argc;
        ++argv;
    }
    const int points = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    MtTIN tin;
    tin.quiet = 1;
    build(tin, points);
    if (keep) {
        for (int format : {0, 1, 2}) {
            const std::string path = folder + "/bench" + std::to_string(format) + ".tin";
            FILE* f = std::fopen(path.c_str(), format == 0 ? "w" : "wb");
            if (f == nullptr) {
                std::perror(path.c_str());
                return 1;
            }
            tin.Write(f, format, 0, 0);
            std::fclose(f);
        }
        return 0;
    }
    std::printf("TIN: %d points, %d edges, %d triangles\n", tin.points->Count(), tin.edges->Count(),
                tin.triangles.Count());
    std::printf("%-22s %9s %8s %8s %8s %11s %10s\n", "form", "MB", "cp s", "write s", "read s", "write/cp", "read/cp");
    const char* names[3] = {"text", "binary by edges", "binary by corners"};
    for (int format : {0, 1, 2}) {
        const std::string path = folder + "/bench" + std::to_string(format) + ".tin";
        const std::string copy = folder + "/bench_copy" + std::to_string(format) + ".tin";
        const double write = seconds([&] {
            FILE* f = std::fopen(path.c_str(), format == 0 ? "w" : "wb");
            if (f == nullptr) {
                std::perror(path.c_str());
                std::exit(1);
            }
            tin.Write(f, format, 0, 0);
            std::fclose(f);
        });
        const double cp = seconds([&] {
            if (std::system(("cp " + path + " " + copy).c_str()) != 0) std::exit(1);
        });
        const double read = seconds([&] {
            MtTIN back;
            back.quiet = 1;
            back.LoadTinFile(path.c_str(), 0);
        });
        struct stat st {};
        stat(path.c_str(), &st);
        std::printf("%-22s %9.1f %8.3f %8.3f %8.3f %11.1f %10.1f\n", names[format], st.st_size / 1e6, cp, write, read,
                    write / cp, read / cp);
        std::filesystem::remove(path);
        std::filesystem::remove(copy);
    }
    return 0;
}
