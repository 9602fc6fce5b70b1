// Benchmark of the point read-back: a drawing of N points, each a POINT, a point block and a
// symbol marked with PNTNO data, read back whole (SelectPoints over the drawing) and through a
// crossing window over a tenth of it. Prints the times; nothing is checked against a goal here.
//
//   bench_point_readback [N] [window]   (N = 100000 by default; "window" adds the crossing window,
//                                        whose selection by the host grows with the square of N)
#include "drawing/point_draw.h"
#include "drawing/point_draw_mgr.h"
#include "util/db_helpers.h"

#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/selection.h"
#include "cadhost/sysvar.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void define_block(const char* name)
{
    const double o[3] = {0, 0, 0};
    resbuf* head = acutBuildList(RTDXF0, "BLOCK", 2, name, 70, 0, 10, o, 0);
    resbuf* circle = acutBuildList(RTDXF0, "CIRCLE", 10, o, 40, 0.5, 0);
    resbuf* end = acutBuildList(RTDXF0, "ENDBLK", 0);
    acdbEntMake(head);
    acdbEntMake(circle);
    acdbEntMake(end);
    acutRelRb(head);
    acutRelRb(circle);
    acutRelRb(end);
}

void make(resbuf* data)
{
    if (acdbEntMake(data) != RTNORM) {
        std::fprintf(stderr, "entity not made\n");
        std::exit(1);
    }
    acutRelRb(data);
}

// One drawn point: POINT and symbol with PNTNO data, the point block without it (as drawn).
void draw_point(int i, int columns)
{
    const double at[3] = {(i % columns) * 2.0, (i / columns) * 2.0, 100.0 + i * 0.001};
    const std::string name = std::to_string(i + 1);
    make(acutBuildList(RTDXF0, "POINT", 8, "PNTS", 10, at, -3, 1001, "PNTNO", 1000, name.c_str(), 1070, 0, 1000, "",
                       1070, 0, 0));
    make(acutBuildList(RTDXF0, "INSERT", 2, "SRVPNO1", 8, "PNTS", 10, at, 0));
    make(acutBuildList(RTDXF0, "INSERT", 2, "SYM", 8, "SYM", 10, at, -3, 1001, "PNTNO", 1000, name.c_str(), 1070, 0,
                       1000, "", 1070, 0, 0));
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int count(const PointDrawMgr& mgr)
{
    int n = 0;
    for (const PointDraw* p = mgr.points; p; p = p->next) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    cadhost::set_echo(false);
    cadhost::reset_drawing();
    register_app("PNTNO");
    define_block("SRVPNO1");
    define_block("SYM");
    const int columns = 1000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) draw_point(i, columns);
    std::printf("drawing %d points (%d entities): %.2f s\n", n, 3 * n, seconds_since(start));

    // The host's own share: the selection of the point kinds of the whole drawing.
    start = std::chrono::steady_clock::now();
    resbuf* filter = acutBuildList(-4, "<OR", RTDXF0, "POINT", RTDXF0, "INSERT", RTDXF0, "AECC_POINT", -4, "OR>", 0);
    ads_name ss;
    const bool selected = acedSSGet("X", nullptr, nullptr, filter, ss) == RTNORM;
    acutRelRb(filter);
    std::printf("the host's selection alone: %.2f s\n", seconds_since(start));

    PointDrawMgr mgr(0, false);
    if (selected) {
        // The module's reading of each entity alone, without the selection and the pairing.
        long length = 0;
        acedSSLength(ss, &length);
        start = std::chrono::steady_clock::now();
        PointDraw part;
        for (long i = 0; i < length; ++i) {
            ads_name ent;
            acedSSName(ss, i, ent);
            mgr.ReadPoint(ent, &part, true);
        }
        std::printf("reading the %ld entities one by one: %.2f s\n", length, seconds_since(start));
        acedSSFree(ss);
    }
    start = std::chrono::steady_clock::now();
    mgr.SelectPoints(1, nullptr, nullptr, nullptr, nullptr, 0);
    const double whole = seconds_since(start);
    std::printf("read back the whole drawing: %d points in %.2f s\n", count(mgr), whole);

    if (argc < 3 || std::string(argv[2]) != "window") {
        mgr.ClearPoints();
        cadhost::reset_drawing();
        return 0;
    }
    const double c1[3] = {-1, -1, 0};
    const double c2[3] = {columns * 2.0, (n / columns) * 0.2, 0};
    start = std::chrono::steady_clock::now();
    mgr.SelectPoints(1, nullptr, c1, c2, nullptr, 0);
    std::printf("read back a crossing window: %d points in %.2f s\n", count(mgr), seconds_since(start));
    mgr.ClearPoints();
    cadhost::reset_drawing();
    return 0;
}
