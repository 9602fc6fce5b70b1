#include "linework_fixture.h"

#include "drawing/face3d_mesh.h"

#include "cadhost/sysvar.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using P3 = std::array<double, 3>;

class CrossingBreaklinesFaceTest : public LineworkTest {
protected:
    void SetUp() override
    {
        LineworkTest::SetUp();
        std::strcpy(CRDName, "site.crd");
    }

    static std::vector<std::array<P3, 3>> faces()
    {
        std::vector<std::array<P3, 3>> out;
        for (uint64_t h : handles()) {
            ads_name e;
            name_of(h, e);
            if (cadhost::entity_type(e) != "3DFACE") continue;
            Data d(e);
            std::array<P3, 3> f;
            for (int i = 0; i < 3; ++i) {
                const resbuf* rb = d[10 + i];
                for (int k = 0; k < 3; ++k) f[i][k] = rb ? rb->resval.rpoint[k] : 1e99;
            }
            out.push_back(f);
        }
        return out;
    }
};

double plane(double x, double y) { return 100 + 0.1 * x + 0.05 * y; }

}  // namespace

// A curb and a ditch, two hard breaklines crossing in an X, closed into one FACE3D figure: the
// crossing becomes a corner of the faces, and no face reaches across either line.
TEST_F(CrossingBreaklinesFaceTest, CrossingGetsAPointAndNoFaceCrossesEitherLine)
{
    const double curbA[2] = {0, 0}, curbB[2] = {10, 10}, ditchA[2] = {10, 0}, ditchB[2] = {0, 10};
    MeshList list;
    list.StartFace("1", "CURBDITCH", "FACES", 1);
    for (auto [name, xy] : {std::pair{"1", curbA}, {"2", curbB}, {"3", ditchA}, {"4", ditchB}}) {
        const double p[3] = {xy[0], xy[1], plane(xy[0], xy[1])};
        list.AddPoint(p, name);
    }
    list.DrawAll(nullptr);
    const auto fs = faces();
    ASSERT_EQ(fs.size(), 2u);
    double area = 0;
    for (const auto& f : fs) {
        int atCrossing = 0;
        for (const P3& c : f) {
            atCrossing += std::fabs(c[0] - 5) < 1e-9 && std::fabs(c[1] - 5) < 1e-9;
            EXPECT_NEAR(c[2], plane(c[0], c[1]), 1e-9);
        }
        EXPECT_EQ(atCrossing, 1);
        // Every corner lies on one side of each line or on it (the crossing within 1e-9).
        for (auto [a, b] : {std::pair{curbA, curbB}, {ditchA, ditchB}}) {
            int sides = 0;
            for (const P3& c : f) {
                const double cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
                const int s = std::fabs(cross) < 1e-9 ? 0 : (cross > 0 ? 1 : -1);
                if (s != 0) {
                    EXPECT_TRUE(sides == 0 || sides == s);
                    sides = s;
                }
            }
        }
        area += std::fabs((f[1][0] - f[0][0]) * (f[2][1] - f[0][1]) - (f[2][0] - f[0][0]) * (f[1][1] - f[0][1])) / 2;
    }
    EXPECT_NEAR(area, 50.0, 1e-9);  // the two lobes of the X
}
