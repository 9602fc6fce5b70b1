#include "geometry/polygon_sets.h"

#include "chain_builder.h"

#include <gtest/gtest.h>

#include "geometry/primitives.h"

#include <array>
#include <cmath>
#include <iomanip>
#include <random>
#include <vector>

namespace {

BoundaryPolygon* polygon(std::initializer_list<Vtx> vertices, int kind, bool indexed)
{
    OwnedChain c(build_chain(vertices));
    BoundaryPolygon* p = newBoundaryPolygon(c.get(), kind);
    if (indexed) p->BuildIndex(p->chain);
    return p;
}

struct ListFree {
    void operator()(BoundaryPolygon* head) const { freePolygonList(&head); }
};
using OwnedList = std::unique_ptr<BoundaryPolygon, ListFree>;

TEST(PolygonSet, InclusionWithHole)
{
    for (bool indexed : {false, true}) {
        BoundaryPolygon* outer = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0, indexed);
        outer->next = polygon({{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}, 1, indexed);
        OwnedList list(outer);
        const double inHole[2] = {5, 5}, inOuter[2] = {2, 2}, outside[2] = {20, 5};
        EXPECT_FALSE(pointInPolygonSet(inHole, list.get(), 0, 0)) << indexed;
        EXPECT_TRUE(pointInPolygonSet(inOuter, list.get(), 0, 0)) << indexed;
        EXPECT_FALSE(pointInPolygonSet(outside, list.get(), 0, 0)) << indexed;
        // Mode 1 on the nested pair: between them true, inside the inner false.
        EXPECT_TRUE(pointInPolygonSet(inOuter, list.get(), 1, 0)) << indexed;
        EXPECT_FALSE(pointInPolygonSet(inHole, list.get(), 1, 0)) << indexed;
    }
    const double any[2] = {0, 0};
    EXPECT_FALSE(pointInPolygonSet(any, nullptr, 0, 1));
}

// The extents skip a record only when p lies beyond them in x and in y: a point just outside one
// side is still on the boundary within the edge tolerance.
TEST(PolygonSet, EdgeToleranceReachesJustOutsideTheExtents)
{
    OwnedList square(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0, true));
    const double left[2] = {-0.5e-6, 5}, below[2] = {5, -0.5e-6}, corner[2] = {-0.5e-6, -0.5e-6},
                 beyond[2] = {-2e-6, 5};
    EXPECT_TRUE(pointInPolygonSet(left, square.get(), 0, 1));
    EXPECT_TRUE(pointInPolygonSet(below, square.get(), 0, 1));
    EXPECT_FALSE(pointInPolygonSet(left, square.get(), 0, 0));
    EXPECT_FALSE(pointInPolygonSet(corner, square.get(), 0, 1));
    EXPECT_FALSE(pointInPolygonSet(beyond, square.get(), 0, 1));
}

// The indexed test answers as the plain walk does, for straight and arc outlines.
TEST(PolygonSet, ContainsSameWithAndWithoutIndex)
{
    // A square with a half-disc of radius 2 bulging out of its right side, and a notch on top.
    const std::initializer_list<Vtx> outline = {{0, 0}, {10, 0}, {10, 4, 0, 1}, {10, 8}, {10, 10},
                                                {6, 10}, {5, 6}, {4, 10}, {0, 10}, {0, 0}};
    OwnedList plain(polygon(outline, 0, false));
    OwnedList indexed(polygon(outline, 0, true));
    ASSERT_EQ(indexed->boundsValid, 1);
    const double points[][2] = {{5, 5},  {11.9, 6}, {12.1, 6}, {13.5, 6}, {11, 4.5}, {5, 8},   {5, 5.9}, {-1, 5},
                                {10, 2}, {0, 5},   {5, 0},    {10, 10},  {5, 6},   {4.5, 8}, {8, 9.99}};
    for (const auto& p : points)
        for (int edge : {0, 1})
            EXPECT_EQ(indexed->Contains(p, edge), plain->Contains(p, edge)) << p[0] << "," << p[1] << " edge " << edge;
    const double inBulge[2] = {11.9, 6}, pastBulge[2] = {12.1, 6};
    EXPECT_EQ(indexed->Contains(inBulge, 0), 1);
    EXPECT_EQ(indexed->Contains(pastBulge, 0), 0);
    const double onEdge[2] = {0, 5};
    EXPECT_EQ(indexed->Contains(onEdge, 1), 1);
}

// Large closed outlines are tested through the grid of inside parities: the answers are those of
// the plain walk over every segment, for points well inside or outside, near the boundary, on its
// vertices and on the middles of its segments, with and without the edge tolerance.
TEST(PolygonSet, LargeOutlinesAnswerAsThePlainWalk)
{
    struct Shape {
        const char* name;
        int n;
        double inner;  // radius of every second vertex, the others at 1000
    };
    for (const Shape& shape : {Shape{"shallow star", 3000, 0.9}, Shape{"deep star", 2000, 0.4}}) {
        SCOPED_TRACE(shape.name);
        VertexNode* head = nullptr;
        VertexNode* tail = nullptr;
        std::vector<std::array<double, 2>> at;
        for (int i = 0; i <= shape.n; ++i) {
            const int k = i % shape.n;
            const double a = 2 * M_PI * k / shape.n, r = (k % 2 ? shape.inner : 1.0) * 1000;
            const double p[3] = {5e5 + r * std::cos(a), 4e6 + r * std::sin(a), 0};
            VertexNode* v = newVertex(p);
            (tail ? tail->next : head) = v;
            tail = v;
            if (i < shape.n) at.push_back({p[0], p[1]});
        }
        OwnedChain chain(head);
        OwnedList plain(newBoundaryPolygon(chain.get(), 0));
        OwnedList indexed(newBoundaryPolygon(chain.get(), 0));
        indexed->BuildIndex(indexed->chain);
        std::vector<std::array<double, 2>> points;
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> angle(0, 2 * M_PI), radius(0, 1100), tiny(-2e-6, 2e-6);
        for (int i = 0; i < 3000; ++i) {
            const double a = angle(rng), r = radius(rng);
            points.push_back({5e5 + r * std::cos(a), 4e6 + r * std::sin(a)});
        }
        for (size_t k = 0; k < at.size(); k += 7) {
            const auto& a = at[k];
            const auto& b = at[(k + 1) % at.size()];
            points.push_back(a);
            points.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2});
            points.push_back({(a[0] + b[0]) / 2 + tiny(rng), (a[1] + b[1]) / 2 + tiny(rng)});
            points.push_back({a[0] + 3e-5, a[1]});
        }
        int mismatches = 0;
        for (const auto& p : points)
            for (int edge : {0, 1}) {
                const int want = pointInChain(p.data(), chain.get(), edge);
                if (indexed->Contains(p.data(), edge) != want && ++mismatches < 5)
                    ADD_FAILURE() << std::setprecision(17) << p[0] << ", " << p[1] << " edge " << edge << ": " << want;
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(plain->Contains(points[0].data(), 0), pointInChain(points[0].data(), chain.get(), 0));
    }
}

TEST(PolygonSet, RecordsOwnTheirCopies)
{
    OwnedChain c(build_chain({{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
    c->keep = 0;
    OwnedList p(newBoundaryPolygon(c.get(), 1));
    ASSERT_NE(p->chain, c.get());
    EXPECT_EQ(p->chain->keep, 1);
    EXPECT_EQ(p->kind, 1);
    p->children = newBoundaryPolygon(nullptr, 0);
    EXPECT_EQ(p->children->chain, nullptr);
    BoundaryPolygon* head = p.release();
    freePolygonList(&head);
    EXPECT_EQ(head, nullptr);
}

}  // namespace
