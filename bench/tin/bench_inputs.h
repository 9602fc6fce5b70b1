// The inputs of the triangulation benchmarks and their runner: random, grid and breakline point
// sets near survey coordinates, a clock, and a run of one engine in a child process so that its
// peak memory is its own. Shared by bench/tin and bench/tmesh.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
