/*
 * Checks a regular grid whose elevations sit on the cell corners, numbered row by row from the
 * lower left. The tests cover its size limits, neighbour lookup, interpolation, storage and the
 * text file reader. Small grids stay in memory and large ones go to a temporary file, behind the
 * same Get and Set calls. Each grid that was created is released with CellGrid_Free, which also
 * clears the caller's pointer.
 */
#include "tin/cell_grid.h"
#include "tin_support.h"

#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Makes a node that counts as having an elevation: state '1' marks the value as present, while '0'
// marks a node without one.
GridCell valued(double z)
{
    GridCell c;
    c.value = z;
    c.state = '1';
    return c;
}

}  // namespace

TEST(CellGrid, NodesAndNeighbours)
{
    CellGrid* g = CellGrid_Create(0, 0, 1, 1, 2, 2, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->inMemory);
    // Two by two cells have three by three corners, so a row is 3 nodes long and node (1, 1) is 1
    // * 3 + 1 = 4.
    EXPECT_EQ(CellGrid_NodeCount(g), 9);
    EXPECT_EQ(CellGrid_NodeIndex(g, 1, 1), 4);
    // Node 2 ends the bottom row and node 6 begins the top one; -1 says there is no neighbour, and
    // the index must not wrap into the next row.
    EXPECT_EQ(CellGrid_RightNode(g, 2), -1);
    EXPECT_EQ(CellGrid_UpNode(g, 6), -1);
    EXPECT_EQ(CellGrid_UpNode(g, 1), 4);
    EXPECT_EQ(CellGrid_Get(g, 4).state2, '1');
    EXPECT_EQ(CellGrid_NodeCount(nullptr), -1);
    CellGrid_Free(&g);
    EXPECT_EQ(g, nullptr);
}

TEST(CellGrid, BadSizesAreRefusedWithAMessage)
{
    CapturedOutput out;
    // The last two cases are about overflow: INT_MAX columns need one node more than an int can
    // hold, and 70001 by 70001 nodes are about 4.9e9.
    struct Case {
        int cols, rows;
    } cases[] = {{0, 5}, {5, 0}, {-3, 4}, {4, -1}, {INT_MAX, 2}, {70000, 70000}};
    for (const Case& c : cases) {
        // Clearing the text each time ties the message to the case at hand.
        out.clear();
        EXPECT_EQ(CellGrid_Create(0, 0, 1, 1, c.cols, c.rows, 0), nullptr) << c.cols << " x " << c.rows;
        EXPECT_NE(out.text().find("is refused"), std::string::npos) << out.text();
    }
}

TEST(CellGrid, InterpolatesInsideACell)
{
    CellGrid* g = CellGrid_Create(10, 20, 1, 1, 1, 1, 1);
    ASSERT_NE(g, nullptr);
    CellGrid_Set(g, 0, valued(1));  // SW
    CellGrid_Set(g, 1, valued(2));  // SE
    CellGrid_Set(g, 2, valued(3));  // NW
    CellGrid_Set(g, 3, valued(7));  // NE
    const double inside[2] = {10.1, 20.3};
    // The four corners are weighted by the opposite parts of the cell: 1 * 0.63 + 2 * 0.07 + 3 *
    // 0.27 + 7 * 0.03 = 1.79.
    EXPECT_NEAR(CellGrid_ElevationAt(inside, g), 1.79, 1e-12);
    const double atNode[2] = {11, 21};
    // The far corner still belongs to the grid, although no cell starts there.
    EXPECT_DOUBLE_EQ(CellGrid_ElevationAt(atNode, g), 7);
    const double onSide[2] = {10.5, 20};
    EXPECT_NEAR(CellGrid_ElevationAt(onSide, g), 1.5, 1e-12);
    const double beyond[2] = {11.01, 20.5};
    // Just 0.01 past the edge there is no elevation, and this marker value is returned instead of
    // an extrapolation.
    EXPECT_EQ(CellGrid_ElevationAt(beyond, g), -98765432.1);
    CellGrid_Free(&g);
}

TEST(CellGrid, FileModeKeepsEveryNodeThroughItsWindows)
{
    // 800 x 800 cells is above the memory limit: the nodes go to the temporary file.
    CellGrid* g = CellGrid_Create(0, 0, 1, 1, 800, 800, 0);
    ASSERT_NE(g, nullptr);
    ASSERT_FALSE(g->inMemory);
    // The name is copied now because the grid that holds it is freed before the file is looked
    // for.
    const std::string file = g->fileName;
    EXPECT_NE(file.find("grd"), std::string::npos);
    const int count = CellGrid_NodeCount(g);
    // Writing every 997th of 641601 nodes spreads the values over the whole file, so the windows
    // have to move and write back what they held.
    for (int i = 0; i < count; i += 997) CellGrid_Set(g, i, valued(i * 0.5));
    for (int i = count - 1; i >= 0; i -= 997 * 3) {
        if (i % 997 != 0) continue;
        EXPECT_DOUBLE_EQ(CellGrid_Get(g, i).value, i * 0.5);
    }
    for (int i = 0; i < count; i += 997) ASSERT_EQ(CellGrid_Get(g, i).state, '1') << i;
    EXPECT_EQ(CellGrid_Get(g, 1).state, '0');
    CellGrid_Free(&g);
    // Freeing the grid also removes its temporary file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(CellGrid, ReadsAGridFile)
{
    TestFolder dir;
    const std::string path = dir.file("surface.grd");
    // 1 x 1 cell from (0, 0) to (2, 4); three node lines, the fourth missing; no notes.
    write_text(path, "0\n0\n4\n2\n1\n1\n5\nN\n-98765432.1\n");
    CellGrid* g = CellGrid_ReadFile(path.c_str(), nullptr, 0);
    ASSERT_NE(g, nullptr);
    // The header gives the upper y, 4, before the upper x, 2. Reading them the other way round
    // would swap dx and dy.
    EXPECT_DOUBLE_EQ(g->dx, 2);
    EXPECT_DOUBLE_EQ(g->dy, 4);
    EXPECT_EQ(CellGrid_Get(g, 0).state, '1');
    // Three ways of having no value end in state '0': the letter N, the marker number, and a line
    // that is not there.
    EXPECT_EQ(CellGrid_Get(g, 1).state, '0');
    EXPECT_EQ(CellGrid_Get(g, 2).state, '0');
    EXPECT_DOUBLE_EQ(CellGrid_Get(g, 2).value, -98765432.1);
    EXPECT_EQ(CellGrid_Get(g, 3).state, '0');
    CellGrid_Free(&g);

    // Text after the four node lines becomes notes: blank lines are skipped, surrounding spaces
    // are cut, and the order is kept.
    write_text(path, "0\n0\n1\n1\n1\n1\n1\n2\n3\n4\n\n  first note \n\nsecond\n");
    g = CellGrid_ReadFile(path.c_str(), nullptr, 0);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->notesHead, nullptr);
    EXPECT_STREQ(g->notesHead->text, "first note");
    ASSERT_NE(g->notesHead->next, nullptr);
    EXPECT_STREQ(g->notesHead->next->text, "second");
    CellGrid_Free(&g);

    write_text(path, "0\n0\n1\n1\n0\n-4\n");
    CapturedOutput out;
    // The cell counts 0 and -4 are refused, and the message names the file so that the user can
    // find it.
    EXPECT_EQ(CellGrid_ReadFile(path.c_str(), nullptr, 0), nullptr);
    EXPECT_NE(out.text().find("surface.grd"), std::string::npos);
}
