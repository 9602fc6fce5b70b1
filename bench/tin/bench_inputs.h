// The inputs of the triangulation benchmarks and their runner: random, grid and breakline point
// sets near survey coordinates, a clock, and a run of one engine in a child process so that its
// peak memory is its own. Shared by bench/tin and bench/tmesh.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Input {
    std::string name;
    std::vector<std::array<double, 3>> points;
    std::vector<std::pair<int, int>> segments;  // indexes into points
    int distinct = -1;      // >= 0: points past this many repeat earlier ones within 1e-6
    bool crossing = false;  // segments cross one another (at one elevation)
    // false: hull points lie within the tolerance of the hull's straight sides, which the TIN
    // takes as on them where an exact triangulation makes slivers (counts may then differ)
    bool generalPosition = true;
};

constexpr double kX0 = 5e5, kY0 = 4e6;

inline Input uniform(int n, unsigned seed)
{
    Input in{"uniform " + std::to_string(n), {}, {}};
    std::mt19937_64 rng(seed);
    double side = std::sqrt(double(n)) * 10.0;
    std::uniform_real_distribution<double> u(0, side);
    for (int i = 0; i < n; ++i) in.points.push_back({kX0 + u(rng), kY0 + u(rng), u(rng) / 100});
    return in;
}

inline Input grid(int n)
{
    Input in{"grid " + std::to_string(n), {}, {}};
    int k = int(std::sqrt(double(n)));
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) in.points.push_back({kX0 + i * 10.0, kY0 + j * 10.0, 0.1 * i});
    return in;
}

// Random points with short breaklines, each inside a cell of its own, so that none cross.
inline Input withBreaklines(int n, int segments, unsigned seed)
{
    Input in = uniform(n, seed);
    in.name = "uniform " + std::to_string(n) + " + " + std::to_string(segments) + " breaklines";
    int cells = int(std::ceil(std::sqrt(double(segments))));
    double side = std::sqrt(double(n)) * 10.0 / cells;
    std::mt19937_64 rng(seed + 1);
    std::uniform_real_distribution<double> u(0.1, 0.9);
    for (int s = 0; s < segments; ++s) {
        double cx = kX0 + (s % cells) * side, cy = kY0 + (s / cells) * side;
        int a = int(in.points.size());
        in.points.push_back({cx + u(rng) * side, cy + u(rng) * side, 1.0});
        in.points.push_back({cx + u(rng) * side, cy + u(rng) * side, 1.0});
        in.segments.push_back({a, a + 1});
    }
    return in;
}

// A k x k grid of 10 m turned by 30 degrees about a corner at survey coordinates.
inline Input rotatedGrid(int n)
{
    Input in{"rotated grid " + std::to_string(n), {}, {}};
    in.generalPosition = false;
    const int k = int(std::sqrt(double(n)));
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            in.points.push_back({kX0 + c * i * 10.0 - s * j * 10.0, kY0 + s * i * 10.0 + c * j * 10.0, 0.1 * j});
    return in;
}

// Shots bunched around a few hundred set-ups, as crews take them.
inline Input clustered(int n, unsigned seed)
{
    Input in{"clustered " + std::to_string(n), {}, {}};
    std::mt19937_64 rng(seed);
    const double side = std::sqrt(double(n)) * 10.0;
    std::uniform_real_distribution<double> u(0, side);
    std::normal_distribution<double> spread(0, side / 200);
    const int centres = std::max(1, n / 2000);
    std::vector<std::array<double, 2>> at(centres);
    for (auto& c : at) c = {u(rng), u(rng)};
    for (int i = 0; i < n; ++i) {
        const auto& c = at[i % centres];
        in.points.push_back({kX0 + c[0] + spread(rng), kY0 + c[1] + spread(rng), 1.0});
    }
    return in;
}

// Uniform points, then a tenth of them again: half exactly, half 1e-7 away.
inline Input withDuplicates(int n, unsigned seed)
{
    Input in = uniform(n, seed);
    in.name = "uniform " + std::to_string(n) + " + duplicates";
    in.distinct = n;
    for (int i = 0; i < n / 10; ++i) {
        auto p = in.points[size_t(i) * 7 % size_t(n)];
        if (i % 2) p[0] += 1e-7, p[1] -= 1e-7;
        in.points.push_back(p);
    }
    return in;
}

// A strip 1 km long and 1 mm wide.
inline Input thinStrip(int n, unsigned seed)
{
    Input in{"strip 1 km x 1 mm " + std::to_string(n), {}, {}};
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> along(0, 1000), across(0, 0.001);
    for (int i = 0; i < n; ++i) in.points.push_back({kX0 + along(rng), kY0 + across(rng), 0.0});
    // So dense a strip has chance pairs within the TIN's tolerance (one at 10^6): the later of
    // each goes to the end, past the distinct points CGAL gets.
    std::vector<int> byX(size_t(n), 0);
    for (int i = 0; i < n; ++i) byX[size_t(i)] = i;
    std::sort(byX.begin(), byX.end(), [&](int a, int b) { return in.points[size_t(a)][0] < in.points[size_t(b)][0]; });
    std::vector<char> repeat(size_t(n), 0);
    for (size_t i = 0; i < byX.size(); ++i)
        for (size_t j = i + 1; j < byX.size(); ++j) {
            const auto &a = in.points[size_t(byX[i])], &b = in.points[size_t(byX[j])];
            if (b[0] - a[0] >= 1e-6) break;
            if ((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) < 1e-12)
                repeat[size_t(std::max(byX[i], byX[j]))] = 1;
        }
    if (std::find(repeat.begin(), repeat.end(), 1) == repeat.end()) return in;
    std::vector<std::array<double, 3>> kept, repeats;
    for (int i = 0; i < n; ++i) (repeat[size_t(i)] ? repeats : kept).push_back(in.points[size_t(i)]);
    in.distinct = int(kept.size());
    kept.insert(kept.end(), repeats.begin(), repeats.end());
    in.points = std::move(kept);
    return in;
}

// Breaklines that pass through other points, overlap each other along one line, or cross (at one
// elevation), over a uniform set: integer steps keep the points on their lines exactly.
inline Input awkwardBreaklines(int n, unsigned seed, bool crossing)
{
    Input in = uniform(n, seed);
    in.name = "uniform " + std::to_string(n) + (crossing ? " + crossing breaklines" : " + breaklines through points");
    in.crossing = crossing;
    const int lines = std::max(2, int(std::sqrt(double(n)) / 10));
    const double side = std::sqrt(double(n)) * 10.0, step = side / lines;
    for (int l = 0; l < lines; ++l) {
        const int first = int(in.points.size());
        const double y = std::floor(kY0 + (l + 0.5) * step);
        for (int i = 0; i < 20; ++i) in.points.push_back({std::floor(kX0 + 5) + i * std::floor(step / 2), y, 2.0});
        in.segments.push_back({first, first + 4});        // through points 1 to 3
        in.segments.push_back({first + 2, first + 7});    // overlaps the one before
        for (int i = 8; i < 19; ++i) in.segments.push_back({first + i, first + i + 1});
    }
    if (crossing)
        for (int l = 0; l < lines; ++l) {
            const int first = int(in.points.size());
            const double x = kX0 + (l + 0.37) * step;
            in.points.push_back({x, kY0 + 1.0, 2.0});
            in.points.push_back({x + 0.3 * step, kY0 + side - 1.0, 2.0});
            in.segments.push_back({first, first + 1});
        }
    return in;
}

// A sparse set crossed by long polylines of many short segments.
inline Input longPolylines(int n, unsigned seed)
{
    Input in = uniform(n / 10, seed);
    in.name = "sparse " + std::to_string(n / 10) + " + polylines of " + std::to_string(n - n / 10);
    const double side = std::sqrt(double(n / 10)) * 10.0;
    const int lines = 10, each = (n - n / 10) / lines;
    for (int l = 0; l < lines; ++l) {
        const double y0 = (l + 0.5) * side / lines, wave = side / lines / 4;
        for (int i = 0; i < each; ++i) {
            const double t = double(i) / (each - 1);
            in.points.push_back({kX0 + t * side, kY0 + y0 + wave * std::sin(t * 40), 3.0});
            if (i > 0) in.segments.push_back({int(in.points.size()) - 2, int(in.points.size()) - 1});
        }
    }
    return in;
}

inline double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs one engine in a child process; its peak memory comes from the child's own usage. Result is
// trivially copyable with the members seconds (-1 when the child failed) and peakKb.
template <typename Result, typename In>
Result inChild(Result (*engine)(const In&), const In& in)
{
    int fd[2];
    if (pipe(fd) != 0) std::exit(2);
    pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        Result r = engine(in);
        if (write(fd[1], &r, sizeof r) != ssize_t(sizeof r)) _exit(3);
        _exit(0);
    }
    close(fd[1]);
    Result r;
    if (read(fd[0], &r, sizeof r) != ssize_t(sizeof r)) r.seconds = -1;
    close(fd[0]);
    int status = 0;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    r.peakKb = usage.ru_maxrss;
    return r;
}

}  // namespace bench
