// Offsets of one long figure, as the OH code draws them: a 2D polyline through offset_chain_signed
// (offsetChain) and a 3D polyline through offset_vertex_chain, each of N vertices (default
// 100000). Run by hand in the release build: bench_offsets [vertices] [distance] [seed] [spikes]
// (spikes 1: now and then one shot far aside, so that the line crosses itself).
#include "drawing/offsets.h"
#include "geometry/chain_passes.h"
#include "geometry/vertex_chain.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A meandering line of survey shots: steps of 0.5 to 5 units, the heading wandering about east,
// now and then a sharp bend (a corner the line then slowly turns back from), elevations rolling.
VertexNode* meander(int n, unsigned seed, bool spikes)
{
    auto rnd = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffffff) / 16777215.0;
    };
    VertexNode* head = nullptr;
    VertexNode* tail = nullptr;
    double x = 5000, y = 5000, z = 100, wander = 0;
    for (int i = 0; i < n; ++i) {
        const double p[3] = {x, y, z};
        VertexNode* v = newVertex(p);
        if (!v) break;
        if (!tail) head = v;
        else tail->next = v;
        tail = v;
        wander += (rnd() - 0.5) * 0.3 - 0.05 * wander;
        if (rnd() < 0.02) wander += (rnd() < 0.5 ? -1 : 1) * (0.8 + rnd() * 0.8);  // a sharp bend
        double heading = wander;
        if (spikes && rnd() < 0.02) heading += (rnd() < 0.5 ? -1 : 1) * (1.2 + rnd() * 1.5);  // one shot aside
        const double step = 0.5 + rnd() * 4.5;
        x += step * std::cos(heading), y += step * std::sin(heading);
        z += (rnd() - 0.5) * 0.4;
    }
    return head;
}

// A sum over the vertices, to compare the results of two builds.
double checksum(const VertexNode* c)
{
    double sum = 0;
    for (int i = 1; c; c = c->next, ++i) sum += i * (c->x * 3 + c->y * 7 + c->z * 11);
    return sum;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const double d = argc > 2 ? std::atof(argv[2]) : 2.0;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 7u;
    const bool spikes = argc > 4 && std::atoi(argv[4]) != 0;
    VertexNode* chain = meander(n, seed, spikes);
    PlineProps props;
    initPlineProps(&props);

    auto t0 = std::chrono::steady_clock::now();
    VertexNode* flat = offset_chain_signed(chain, d, 0, props);
    const double t2d = seconds(t0);
    std::printf("2D offset of %d vertices by %g: %.3f s, %d vertices, length %.1f of %.1f, checksum %.6e\n", n, d,
                t2d, chainCount(flat), chainLength(flat), chainLength(chain), checksum(flat));

    props.kind = 1;
    props.flags = 8;
    t0 = std::chrono::steady_clock::now();
    VertexNode* raised = offset_vertex_chain(chain, d, 0, 1.0, 0, &props);
    const double t3d = seconds(t0);
    std::printf("3D offset of %d vertices by %g: %.3f s, %d vertices, checksum %.6e\n", n, d, t3d, chainCount(raised),
                checksum(raised));
    freeChain(flat);
    freeChain(raised);
    freeChain(chain);
    return 0;
}
