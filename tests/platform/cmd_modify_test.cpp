// OFFSET of 2D polylines with arcs, toward a side point; 3D polylines refused.
#include "cmd_test_util.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

class OffsetCommandTest : public CommandTest {
protected:
    // A 2D POLYLINE (70 flags) through the points (x, y, bulge) at elevation z, colour 3, layer "0".
    static void heavy(const std::vector<std::array<double, 3>>& v, int flags, double z = 0)
    {
        ads_point origin = {0, 0, z};
        ASSERT_EQ(make(acutBuildList(RTDXF0, "POLYLINE", 8, "0", 62, 3, 66, 1, 10, origin, 70, flags, 0)), RTNORM);
        for (const auto& p : v) {
            ads_point at = {p[0], p[1], z};
            ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 8, "0", 10, at, 42, p[2], 70, flags & 8 ? 32 : 0, 0)),
                      RTNORM);
        }
        ASSERT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 8, "0", 0)), RTNORM);
    }
    // The vertices (x, y, bulge) of the POLYLINE after the header e.
    static std::vector<std::array<double, 3>> vertices(const ads_name e)
    {
        std::vector<std::array<double, 3>> out;
        ads_name cur = {e[0], e[1]}, next;
        while (acdbEntNext(cur, next) == RTNORM) {
            Chain v(acdbEntGet(next));
            if (v.str(0) != "VERTEX") break;
            out.push_back({pt(v, 10)[0], pt(v, 10)[1], real(v, 42)});
            cur[0] = next[0], cur[1] = next[1];
        }
        return out;
    }
};

TEST_F(OffsetCommandTest, TwoDimensionalPolylineWithAnArcStaysA2dPolyline)
{
    // A straight run from (0, 0) to (10, 0), then a half circle (counter-clockwise) to (10, 10).
    heavy({{{0, 0, 0}}, {{10, 0, 1}}, {{10, 10, 0}}}, 0, 2.5);
    ads_name base;
    acdbEntLast(base);
    double pick[3] = {5, 0, 0}, outside[3] = {5, -3, 0};
    ASSERT_EQ(acedCommand(RTSTR, "_.OFFSET", RTREAL, 1.0, RTLB, RTENAME, base, RT3DPOINT, pick, RTLE, RT3DPOINT,
                          outside, RTSTR, "", 0),
              RTNORM);
    ads_name copy;
    acdbEntLast(copy);
    Chain head(acdbEntGet(copy));
    ASSERT_EQ(head.str(0), "POLYLINE");
    EXPECT_EQ(integer(head, 62), 3);
    EXPECT_DOUBLE_EQ(pt(head, 10)[2], 2.5);
    auto v = vertices(copy);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0][0], 0, 1e-12);
    EXPECT_NEAR(v[0][1], -1, 1e-12);
    EXPECT_NEAR(v[1][0], 10, 1e-12);
    EXPECT_NEAR(v[1][1], -1, 1e-12);
    EXPECT_DOUBLE_EQ(v[1][2], 1);  // the same half circle, radius 6
    EXPECT_NEAR(v[2][1], 11, 1e-12);
}

TEST_F(OffsetCommandTest, ArcMeetingALineAtAnAngleGetsAStraightLink)
{
    // A quarter circle (bulge tan(pi/8)) from (0, 0) to (10, 10) around (0, 10), then straight on east.
    const double b = std::tan(M_PI / 8);
    double p[3][3] = {{0, 0, 0}, {10, 10, 0}, {20, 10, 0}};
    resbuf* list = acutBuildList(RTDXF0, "LWPOLYLINE", 8, "0", 90, 3, 70, 0, 10, p[0], 42, b, 10, p[1], 42, 0.0, 10,
                                 p[2], 42, 0.0, 0);
    ASSERT_EQ(make(list), RTNORM);
    ads_name base;
    acdbEntLast(base);
    double side[3] = {30, 0, 0};
    ASSERT_EQ(acedCommand(RTSTR, "_.OFFSET", RTREAL, 1.0, RTENAME, base, RT3DPOINT, side, RTSTR, "", 0), RTNORM);
    Chain o(last());
    ASSERT_EQ(o.count(10), 4);  // the arc's end and the line's start are joined by a link
    EXPECT_NEAR(pt(o, 10, 1)[0], 11, 1e-12);
    EXPECT_NEAR(pt(o, 10, 1)[1], 10, 1e-12);
    EXPECT_NEAR(pt(o, 10, 2)[0], 10, 1e-12);
    EXPECT_NEAR(pt(o, 10, 2)[1], 9, 1e-12);
}

TEST_F(OffsetCommandTest, ThreeDimensionalPolylineCannotBeOffset)
{
    heavy({{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}}, 8);
    ads_name base;
    acdbEntLast(base);
    const size_t before = count();
    double side[3] = {5, -3, 0};
    EXPECT_EQ(acedCommand(RTSTR, "_.OFFSET", RTREAL, 1.0, RTENAME, base, RT3DPOINT, side, RTSTR, "", 0), RTERROR);
    EXPECT_EQ(count(), before);
    EXPECT_TRUE(has("Cannot offset that object."));
}

TEST_F(OffsetCommandTest, ClosedPolylineOffsetInsideStaysClosed)
{
    heavy({{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}}, 1);
    ads_name base;
    acdbEntLast(base);
    double in[3] = {5, 5, 0};
    ASSERT_EQ(acedCommand(RTSTR, "_.OFFSET", RTREAL, 2.0, RTENAME, base, RT3DPOINT, in, RTSTR, "", 0), RTNORM);
    ads_name copy;
    acdbEntLast(copy);
    Chain head(acdbEntGet(copy));
    EXPECT_EQ(integer(head, 70) & 1, 1);
    auto v = vertices(copy);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0][0], 2, 1e-12);
    EXPECT_NEAR(v[0][1], 2, 1e-12);
    EXPECT_NEAR(v[2][0], 8, 1e-12);
}

}  // namespace
