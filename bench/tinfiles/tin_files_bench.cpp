// Writing and reading TIN files of a large surface against cp of the same file in the same run:
//   bench_tin_files [points] [folder]
// Builds a triangulated jittered grid of about `points` points (default 1,000,000) with a
// breakline every 50th row, writes it with MtTIN::Write in each form, copies each file with cp and
// reads it back with LoadTinFile; prints the seconds and the ratios to cp (best of three each).
#include "tin/mt_tin.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv)
{
    const int points = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    MtTIN tin;
    tin.quiet = 1;
    build(tin, points);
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
