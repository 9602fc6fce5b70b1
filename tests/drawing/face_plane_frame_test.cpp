// The plane frame of a ring: checked against the frame of the ring's largest fan triangle (found
// by trying every pair of vertices), for exact coordinates in the planes of the world axes, for a
// ring that is not flat, and for rings that span no plane.
#include "drawing/face3d_output.h"
#include "geometry/chain_passes.h"
#include "geometry/vertex_chain.h"
#include "tin/mt_matrix.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using P3 = std::array<double, 3>;

// A closed ring: the points, then a copy of the first.
VertexNode* ring_of(const std::vector<P3>& points)
{
    VertexNode* head = nullptr;
    VertexNode* tail = nullptr;
    // The index runs one past the last point and the remainder wraps it to 0, so 4 corners give 5
    // nodes, the fifth equal to the first. The list must hold at least one point, since the
    // remainder divides by its size.
    for (size_t i = 0; i <= points.size(); ++i) {
        VertexNode* n = newVertex(points[i % points.size()].data());
        if (tail) tail->next = n;
        else head = n;
        tail = n;
    }
    return head;
}

// The first three entries of a row, leaving out the translation column. In a toPlane matrix rows
// 0, 1 and 2 are the plane's x, y and z axes in world coordinates, so row 2 is the normal.
MxVector3 row(const Matrix4& m, int i) { return {m.At(i, 0), m.At(i, 1), m.At(i, 2)}; }

// Orientation of the ring as it appears in the frame m. The transform works in place, so it runs
// on a copy and the caller's ring keeps its world coordinates.
int orientation_in(const Matrix4& m, const VertexNode* ring)
{
    VertexNode* copy = copyChain(ring, 0);
    transform_chain(copy, &m);
    const int o = chainOrientation(copy, 0);
    freeChain(copy);
    return o;
}

// The frame of the largest cross product of two vertices seen from the first (every pair tried):
// z its normal, y towards the later vertex, z turned round as the orientation asks.
bool fan_frame(const VertexNode* ring, int clockwise, FacePlaneFrame& frame)
{
    const MxVector3 o{ring->x, ring->y, ring->z};
    // Compared with squared lengths of cross products, so a pair must reach a length above 0.001
    // to count. The strict comparison below leaves the value untouched when no pair does, which is
    // why the exact equality test after the loops means "none found".
    double best = 1e-6;
    MxVector3 bi, bj;
    // The closing copy of the first vertex takes part too, but its offset from o is zero, so its
    // cross products are zero and cannot win.
    for (const VertexNode* i = ring->next; i; i = i->next)
        for (const VertexNode* j = i->next; j; j = j->next) {
            const MxVector3 a = MxVector3{i->x, i->y, i->z} - o, b = MxVector3{j->x, j->y, j->z} - o;
            const MxVector3 n = a ^ b;
            if (n * n > best) best = n * n, bi = a, bj = b;
        }
    if (best == 1e-6) return false;
    unitize(bi);
    unitize(bj);
    // The cross product of two unit vectors has the sine of their angle as its length, so z must
    // be scaled again. The x axis below needs no scaling: bj and z are already unit length and
    // perpendicular.
    MxVector3 z = bi ^ bj;
    unitize(z);
    const MxVector3 x = bj ^ z;
    const double xa[3] = {x.x, x.y, x.z}, ya[3] = {bj.x, bj.y, bj.z}, origin[3] = {o.x, o.y, o.z};
    double za[3] = {z.x, z.y, z.z};
    frame.SetAxes(xa, ya, za, origin);
    // The turn can only be read once the ring is in the plane, so the frame is set first and
    // measured afterwards. Orientation 1 belongs with a nonzero clockwise; on a mismatch z is
    // reversed and the axes are set a second time.
    if ((orientation_in(frame.Matrices().toPlane, ring) == 1) != (clockwise != 0)) {
        za[0] = -za[0], za[1] = -za[1], za[2] = -za[2];
        frame.SetAxes(xa, ya, za, origin);
    }
    return true;
}

// The points of a flat outline (u, v) placed in space at base + u * du + v * dv.
std::vector<P3> placed(const std::vector<std::array<double, 2>>& outline, P3 base, P3 du, P3 dv)
{
    std::vector<P3> out;
    // The steps du and dv need not be unit length or perpendicular. In the tilted square, corner
    // (10, 10) rises by 10 / 3 + 10 * 0.5 = 8.33 above the base.
    for (const auto& [u, v] : outline)
        out.push_back({base[0] + u * du[0] + v * dv[0], base[1] + u * du[1] + v * dv[1], base[2] + u * du[2] + v * dv[2]});
    return out;
}

// Corners run counter-clockwise in (u, v), even ones on the outer radius and odd ones on the
// inner. The count must be even, or the last and first corners would both be outer ones.
std::vector<std::array<double, 2>> star(int corners, double outer, double inner)
{
    std::vector<std::array<double, 2>> out;
    for (int i = 0; i < corners; ++i) {
        const double t = 6.283185307179586 * i / corners, r = i % 2 ? inner : outer;
        out.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return out;
}

const std::vector<std::array<double, 2>> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<std::array<double, 2>> kEll = {{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 25}, {0, 25}};
// Its signed area is -73.5, while the square and the L are positive, so the cases cover outlines
// that start out in either turn.
const std::vector<std::array<double, 2>> kClockwisePentagon = {{0, 0}, {-2, 6}, {4, 9}, {9, 5}, {7, -1}};

}  // namespace

TEST(FacePlaneFrameFitTest, PlaneAndTurnAgreeWithTheLargestFanTriangle)
{
    const struct {
        const char* what;
        std::vector<P3> points;
    } cases[] = {
        {"square in a tilted plane", placed(kSquare, {20100.5, 30200.25, 101.5}, {1, 0, 1.0 / 3}, {0, 1, 0.5})},
        {"horizontal L", placed(kEll, {20100.5, 30200.25, 101.5}, {1, 0, 0}, {0, 1, 0})},
        {"star in a steep plane", placed(star(12, 20, 7), {5000, 6000, 30}, {0.6, 0.8, 0}, {-0.48, 0.36, 0.8})},
        {"clockwise pentagon", placed(kClockwisePentagon, {1, 2, 3}, {0.36, 0.48, -0.8}, {-0.8, 0.6, 0})},
    };
    for (const auto& c : cases)
        for (int clockwise = 0; clockwise <= 1; ++clockwise) {
            SCOPED_TRACE(std::string(c.what) + (clockwise ? ", clockwise" : ", counter-clockwise"));
            VertexNode* ring = ring_of(c.points);
            FacePlaneFrame fit, fan;
            ASSERT_EQ(fit.FromRing(ring, clockwise), 1);
            ASSERT_TRUE(fan_frame(ring, clockwise, fan));
            const Matrix4 &to = fit.Matrices().toPlane, &from = fit.Matrices().fromPlane;
            const MxVector3 z = row(to, 2), zFan = row(fan.Matrices().toPlane, 2);
            // Both rows have unit length, so the dot product is 1 only for the same direction; a
            // reversed normal would give -1 and fail.
            EXPECT_NEAR(z * zFan, 1.0, 1e-12) << "the same normal, the same way round";
            EXPECT_NEAR(row(to, 0) * row(to, 1), 0.0, 1e-15);
            EXPECT_NEAR(length(row(to, 0) ^ row(to, 1)), 1.0, 1e-15);
            EXPECT_EQ(orientation_in(to, ring), orientation_in(fan.Matrices().toPlane, ring));
            VertexNode* copy = copyChain(ring, 0);
            fit.ChainToPlane(copy);
            // Coordinates near 30200 have a spacing of about 4e-12 in a double, so 1e-9 leaves
            // room for the rounding of a few operations but not for a wrong plane.
            for (const VertexNode* v = copy; v; v = v->next) EXPECT_NEAR(v->z, 0.0, 1e-9);
            transform_chain(copy, &from);
            for (const VertexNode *v = copy, *w = ring; v; v = v->next, w = w->next) {
                EXPECT_NEAR(v->x, w->x, 1e-9);
                EXPECT_NEAR(v->y, w->y, 1e-9);
                EXPECT_NEAR(v->z, w->z, 1e-9);
            }
            freeChain(copy);
            freeChain(ring);
        }
}

TEST(FacePlaneFrameFitTest, RingsInPlanesOfTheWorldAxesKeepTheirCoordinatesExactly)
{
    // The step directions decide which way a wall faces: y crossed with z gives east, and -x
    // crossed with z gives north.
    const struct {
        const char* what;
        std::vector<P3> points;
    } cases[] = {
        {"horizontal star", placed(star(40, 35.25, 12.5), {20100.123, 30200.456, 101.789}, {1, 0, 0}, {0, 1, 0})},
        {"wall facing east", placed(kEll, {20100.123, 30200.456, 101.789}, {0, 1, 0}, {0, 0, 1})},
        {"wall facing north", placed(kEll, {20100.123, 30200.456, 101.789}, {-1, 0, 0}, {0, 0, 1})},
    };
    for (const auto& c : cases)
        for (int clockwise = 0; clockwise <= 1; ++clockwise) {
            SCOPED_TRACE(c.what);
            VertexNode* ring = ring_of(c.points);
            FacePlaneFrame frame;
            ASSERT_EQ(frame.FromRing(ring, clockwise), 1);
            VertexNode* copy = copyChain(ring, 0);
            frame.ChainToPlane(copy);
            // No tolerance here: an entry of 1e-16 in the normal where 0 belongs, times an offset
            // of 30, would already leave 3e-15.
            for (const VertexNode* v = copy; v; v = v->next) EXPECT_EQ(v->z, 0.0);
            transform_chain(copy, &frame.Matrices().fromPlane);
            for (const VertexNode *v = copy, *w = ring; v; v = v->next, w = w->next) {
                EXPECT_EQ(v->x, w->x);
                EXPECT_EQ(v->y, w->y);
                EXPECT_EQ(v->z, w->z);
            }
            freeChain(copy);
            freeChain(ring);
        }
}

TEST(FacePlaneFrameFitTest, RingOutOfOnePlaneTakesItsAveragePlane)
{
    // A saddle: every fan triangle leans, the ring as a whole does not; its plan stays exact.
    VertexNode* ring = ring_of({{100, 200, 6}, {110, 200, 4}, {110, 210, 6}, {100, 210, 4}});
    FacePlaneFrame frame;
    ASSERT_EQ(frame.FromRing(ring, 1), 1);
    // The fan triangle of corners 1, 2 and 3 has the normal (20, -20, 100), so a frame taken from
    // a single triangle would fail the zeros below.
    const MxVector3 z = row(frame.Matrices().toPlane, 2);
    EXPECT_EQ(z.x, 0.0);
    EXPECT_EQ(z.y, 0.0);
    EXPECT_EQ(std::fabs(z.z), 1.0);
    VertexNode* copy = copyChain(ring, 0);
    frame.ChainToPlane(copy);
    for (const VertexNode *v = copy, *w = ring; v; v = v->next, w = w->next) {
        // The origin is the first corner (100, 200, 6), and plane y runs along world y. The signs
        // of x and z depend on which way the normal points, so only their sizes are compared.
        EXPECT_EQ(std::fabs(v->x), std::fabs(w->x - 100));
        EXPECT_EQ(v->y, w->y - 200);
        EXPECT_EQ(std::fabs(v->z), std::fabs(w->z - 6));
    }
    freeChain(copy);
    freeChain(ring);
}

TEST(FacePlaneFrameFitTest, RingsThatSpanNoPlane)
{
    // The sliver's cross product has length 0.0004, squared 1.6e-7. The figure eight's signed area
    // is -100 + 100 = 0, yet it lies in a clear plane and must get a frame, so net area alone
    // cannot decide.
    const struct {
        const char* what;
        std::vector<P3> points;
        int framed;
    } cases[] = {
        {"one point three times", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, 0},
        {"back and forth on a line", {{0, 0, 0}, {4, 2, 1}, {8, 4, 2}, {4, 2, 1}}, 0},
        {"a sliver below the limit", {{0, 0, 0}, {1, 0, 0}, {2, 0.0004, 0}}, 0},
        {"a figure eight, no net area", {{0, 0, 3}, {10, 10, 3}, {10, 0, 3}, {0, 10, 3}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VertexNode* ring = ring_of(c.points);
        FacePlaneFrame frame;
        ASSERT_EQ(frame.FromRing(ring, 1), c.framed);
        if (c.framed) {
            VertexNode* copy = copyChain(ring, 0);
            frame.ChainToPlane(copy);
            for (const VertexNode* v = copy; v; v = v->next) EXPECT_EQ(v->z, 0.0);
            freeChain(copy);
        }
        freeChain(ring);
    }
}
