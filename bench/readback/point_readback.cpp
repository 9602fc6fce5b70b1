// Benchmark of the point read-back: a drawing of N points, each a POINT, a point block and a
// symbol marked with PNTNO data, read back whole (SelectPoints over the drawing) and through a
// crossing window over a tenth of it. Prints the times; nothing is checked against a goal here.
//
//   bench_point_readback [N] [window] [attributes]
//       N = 100000 by default; "window" adds the crossing window, whose selection by the host grows
//       with the square of N; "attributes" gives the point blocks their PT#, ELEV2 and DESC2
//       attributes, as drawn points have them.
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

void make_attribute(const double at[3], const char* tag, const char* value)
{
    make(acutBuildList(RTDXF0, "ATTRIB", 8, "PNTS", 10, at, 40, 0.1, 1, value, 2, tag, 70, 0, 0));
}

// The point block, with its attributes when asked.
void draw_point_block(const double at[3], const std::string& name, bool attributes)
{
    if (!attributes) {
        make(acutBuildList(RTDXF0, "INSERT", 2, "SRVPNO1", 8, "PNTS", 10, at, 0));
        return;
    }
    make(acutBuildList(RTDXF0, "INSERT", 2, "SRVPNO1", 8, "PNTS", 66, 1, 10, at, 0));
    char elev[32];
    std::snprintf(elev, sizeof elev, "%.3f", at[2]);
    make_attribute(at, "PT#", name.c_str());
    make_attribute(at, "ELEV2", elev);
    make_attribute(at, "DESC2", "TREE");
    make(acutBuildList(RTDXF0, "SEQEND", 0));
}

// One drawn point: POINT and symbol with PNTNO data, the point block without it (as drawn).
void draw_point(int i, int columns, bool attributes)
{
    const double at[3] = {(i % columns) * 2.0, (i / columns) * 2.0, 100.0 + i * 0.001};
    const std::string name = std::to_string(i + 1);
    make(acutBuildList(RTDXF0, "POINT", 8, "PNTS", 10, at, -3, 1001, "PNTNO", 1000, name.c_str(), 1070, 0, 1000, "",
                       1070, 0, 0));
    draw_point_block(at, name, attributes);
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

bool asked(int argc, char** argv, const char* word)
{
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == word) return true;
    return false;
}

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const bool attributes = asked(argc, argv, "attributes");
    cadhost::set_echo(false);
    cadhost::reset_drawing();
    register_app("PNTNO");
    define_block("SRVPNO1");
    define_block("SYM");
    const int columns = 1000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) draw_point(i, columns, attributes);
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

    if (!asked(argc, argv, "window")) {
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
