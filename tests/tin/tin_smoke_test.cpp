/*
 * Checks that a 5 by 4 grid shares 30 points among 40 triangles.
 */
#include "tin_support.h"

TEST(TinSmoke, GridBuildsSound)
{
    MtTIN tin;
    buildJitteredGrid(tin, 5, 4, 10.0, 0.2, 3);
    EXPECT_EQ(liveTriangles(tin), 40);
    EXPECT_EQ(tin.points->count, 30);
    expectSoundStructure(tin);
}
