// TINs from DXF 3DFACE entities and from cell grids.
#include "common/test_folder.h"
#include "common/text_file.h"
#include "tin/cell_grid.h"
#include "tin/tin_services.h"
#include "tin_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Corner = std::array<double, 3>;

// One DXF group: the code on a line of its own, then the value on the next line.
std::string group(int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; }

// Writes fixed notation with six decimals, so no exponent appears in the file.
std::string num(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// Builds one 3DFACE with group codes 10 + corner index + 10 * axis: the y of the second corner is
// 10 + 1 + 10 = 21, and the z of the fourth is 10 + 3 + 20 = 33. With three corners given, codes
// 13, 23 and 33 are left out altogether.
std::string face(const std::vector<Corner>& corners)
{
    std::string s = group(0, "3DFACE") + group(8, "SURFACE");
    for (size_t i = 0; i < corners.size(); ++i)
        for (int axis = 0; axis < 3; ++axis) s += group(static_cast<int>(10 + i + 10 * axis), num(corners[i][axis]));
    return s;
}

// Wraps the entities in a small DXF with a layer table. GROUND has colour 3 and PLAIN has no
// colour group, so a test can see which colour the loader gives a layer without one.
std::string dxf(const std::string& entities)
{
    return group(0, "SECTION") + group(2, "TABLES") + group(0, "TABLE") + group(2, "LAYER") + group(0, "LAYER") +
           group(2, "GROUND") + group(62, "3") + group(0, "LAYER") + group(2, "PLAIN") + group(0, "ENDTAB") +
           group(0, "ENDSEC") + group(0, "SECTION") + group(2, "ENTITIES") + entities + group(0, "ENDSEC") +
           group(0, "EOF");
}

// Looks both points up by their coordinates first. Handle 0 from FindEdge means that no edge joins
// them.
bool hasEdge(MtTIN& tin, const Corner& a, const Corner& b)
{
    return tin.FindEdge(tin.FindPoint(a.data()), tin.FindPoint(b.data())) != 0;
}

}  // namespace

TEST(TinDxfFaces, FourCorneredFacesSplitAlongTheSteeperDiagonal)
{
    // The diagonal whose ends differ more in z wins. First case: |10 - 15| = 5 against |11 - 12| =
    // 1, so 1-3. Second: 0 against 4, so 2-4. Third: 4 against 4, and the tie goes to 2-4.
    struct Case {
        const char* name;
        double z[4];
        bool diagonal13;
    } cases[] = {{"1-3 differs more", {10, 11, 15, 12}, true},
                 {"2-4 differs more", {10, 11, 10, 15}, false},
                 {"a tie goes to 2-4", {10, 12, 14, 16}, false}};
    TestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Corner> k = {Corner{0, 0, c.z[0]}, {10, 0, c.z[1]}, {10, 10, c.z[2]}, {0, 10, c.z[3]}};
        write_text(dir.file("f.dxf"), dxf(face(k)));
        MtTIN tin;
        tin.quiet = 1;
        CapturedOutput out;
        ASSERT_EQ(tin.LoadDxf(dir.file("f.dxf").c_str(), 1), 1);
        EXPECT_EQ(tin.points->Count(), 4);
        // Four sides and one diagonal. The next two checks then make sure that just one of the two
        // possible diagonals is there.
        EXPECT_EQ(tin.edges->Count(), 5);
        EXPECT_EQ(hasEdge(tin, k[0], k[2]), c.diagonal13);
        EXPECT_EQ(hasEdge(tin, k[1], k[3]), !c.diagonal13);
        EXPECT_EQ(tin.triangles.Count(), 2);
        expectSoundStructure(tin);
        EXPECT_NE(out.text().find("Loaded 4 points and 5 edges\n"), std::string::npos);
        EXPECT_NE(out.text().find("Created 2 triangles\n"), std::string::npos);
        EXPECT_NE(out.text().find("Code 10 "), std::string::npos);
    }
}

TEST(TinDxfFaces, ThreeCornersLayersAndASecondLoad)
{
    TestFolder dir;
    // Corner 4 left out, and corner 4 repeating corner 3: one triangle's edges each time.
    const std::string faces =
        face({Corner{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}) + face({Corner{10, 0, 2}, {10, 10, 4}, {0, 10, 3}, {0, 10, 3}}) +
        group(0, "3DFACE") + group(10, "5") + group(20, "5");  // incomplete: skipped
    write_text(dir.file("t.dxf"), dxf(faces));
    MtTIN tin;
    tin.quiet = 1;
    CapturedOutput out;
    ASSERT_EQ(tin.LoadDxf(dir.file("t.dxf").c_str(), 0), 1);
    EXPECT_EQ(tin.tolerance, 1e-4);
    EXPECT_EQ(tin.points->Count(), 4);
    // Each face gives three edges, and they share the side from (10, 0) to (0, 10): 3 + 3 - 1 = 5.
    EXPECT_EQ(tin.edges->Count(), 5);
    ASSERT_NE(tin.dxfList, nullptr);
    // The list runs against the order of the file: PLAIN was read last and comes first. Without a
    // colour group it gets colour 1.
    EXPECT_STREQ(tin.dxfList->name, "PLAIN");
    EXPECT_EQ(tin.dxfList->colour, 1);
    ASSERT_NE(tin.dxfList->next, nullptr);
    EXPECT_STREQ(tin.dxfList->next->name, "GROUND");
    EXPECT_EQ(tin.dxfList->next->colour, 3);
    // Cleared so that the search below sees the second load alone. That load finds its points and
    // edges already present and reports them as added, not loaded.
    out.clear();
    ASSERT_EQ(tin.LoadDxf(dir.file("t.dxf").c_str(), 0), 1);
    EXPECT_NE(out.text().find("Added 0 points and 0 edges\n"), std::string::npos);
    EXPECT_EQ(tin.LoadDxf(dir.file("none.dxf").c_str(), 0), 0);
    EXPECT_NE(out.text().find("File '" + dir.file("none.dxf") + "' not found\n"), std::string::npos);
    MtTIN empty;
    write_text(dir.file("e.dxf"), dxf(""));
    // A file without faces is still a successful load, and the tolerance is set all the same.
    ASSERT_EQ(empty.LoadDxf(dir.file("e.dxf").c_str(), 1), 1);
    EXPECT_EQ(empty.tolerance, 1e-4);
}

// A DXF written by an independent writer (ezdxf) reads the same faces.
TEST(TinDxfFaces, FacesOfAnIndependentWriter)
{
    TestFolder dir;
    const std::string path = dir.file("ez.dxf");
    const std::string script = "import ezdxf\n"
                               "d = ezdxf.new()\n"
                               "m = d.modelspace()\n"
                               "for i in range(3):\n"
                               "    m.add_3dface([(i*10,0,i),(i*10+10,0,i+1),(i*10+10,10,i+2),(i*10,10,i+3)])\n"
                               "d.saveas('" + path + "')\n";
    write_text(dir.file("make.py"), script);
    // Without python3 or the ezdxf module the script fails, and the test is skipped instead of
    // failed.
    if (std::system(("/usr/bin/python3 " + dir.file("make.py") + " >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << "no ezdxf";
    MtTIN tin;
    tin.quiet = 1;
    CapturedOutput out;
    ASSERT_EQ(tin.LoadDxf(path.c_str(), 1), 1);
    // Neighbouring squares share two corners in plan, though the upper one differs in z: at x = 10
    // it is 2 in the first square and 4 in the second. They still count as one point, giving 8
    // points and 3 * 5 - 2 = 13 edges.
    EXPECT_EQ(tin.points->Count(), 8);
    EXPECT_EQ(tin.edges->Count(), 13);
    EXPECT_EQ(tin.triangles.Count(), 6);
    expectSoundStructure(tin);
}

namespace {

// A 1 x 1 grid with its corners SW, SE, NE, NW (NaN for none).
CellGrid* unitGrid(const double sw, const double se, const double ne, const double nw)
{
    // The caller owns the grid and must release it with CellGrid_Free.
    CellGrid* g = CellGrid_Create(0, 0, 1, 1, 1, 1, 1);
    // The last two values change places here: the parameters go round the cell, while the nodes
    // run row by row.
    const double values[4] = {sw, se, nw, ne};  // node order: row 0 (SW, SE), row 1 (NW, NE)
    for (int i = 0; i < 4; ++i) {
        GridCell cell;
        // A NaN node keeps the cell as constructed, without value or state. A comparison would not
        // find it, as NaN is unequal even to itself.
        if (!std::isnan(values[i])) {
            cell.value = values[i];
            cell.state = '1';
        }
        CellGrid_Set(g, i, cell);
    }
    return g;
}

}  // namespace

TEST(TinFromGrid, CellsWithZeroToFourValuedCorners)
{
    const double n = std::nan("");
    struct Case {
        const char* name;
        double sw, se, ne, nw;
        int centreMode;
        int points, edges;
    } cases[] = {
        {"no corner", n, n, n, n, 0, 0, 0},           {"one corner", 1, n, n, n, 0, 0, 0},
        {"two corners give nothing", 1, 2, n, n, 0, 0, 0}, {"three corners, one triangle", 1, 2, 3, n, 0, 3, 3},
        {"four corners, split", 0, 0, 5, 1, 0, 4, 5},  {"four corners, centre point", 0, 0, 5, 1, 1, 5, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellGrid* g = unitGrid(c.sw, c.se, c.ne, c.nw);
        MtTIN tin;
        tin.quiet = 1;
        CapturedOutput out;
        // Cells that give no triangle are still a success: the result is 1 with nothing added.
        EXPECT_EQ(tin.FromGrid(nullptr, g, 1, c.centreMode), 1);
        EXPECT_EQ(tin.points->Count(), c.points);
        EXPECT_EQ(tin.edges->Count(), c.edges);
        if (c.edges == 5) {
            // |z(NW) - z(SE)| = 1 is below |z(SW) - z(NE)| = 5: the split runs SW-NE.
            const double sw[3] = {0, 0, 0}, ne[3] = {1, 1, 5};
            EXPECT_NE(tin.FindEdge(tin.FindPoint(sw), tin.FindPoint(ne)), 0);
            EXPECT_EQ(tin.triangles.Count(), 2);
        }
        if (c.edges == 8) {
            // The lookup is given z 0 although the point has (0 + 0 + 5 + 1) / 4 = 1.5, so x and y
            // alone must find it. Four sides and four spokes make the 8 edges.
            const double centre[3] = {0.5, 0.5, 0};
            MtPoint* pc = tin.Point(tin.FindPoint(centre));
            ASSERT_NE(pc, nullptr);
            EXPECT_NEAR(pc->z, 1.5, 1e-12);
            EXPECT_EQ(tin.triangles.Count(), 4);
        }
        if (c.edges > 0) expectSoundStructure(tin);
        CellGrid_Free(&g);
    }
    MtTIN none;
    EXPECT_EQ(none.FromGrid(nullptr, nullptr, 1, 0), 0);
    EXPECT_EQ(none.FromGrid("/no/such/grid.grd", nullptr, 1, 0), 0);
}

TEST(TinFromGrid, GridFileCellsShareCornersAndSides)
{
    TestFolder dir;
    // y min, x min, y max, x max, columns, rows; nodes row by row; the last node without value.
    std::string text = "0\n0\n10\n20\n2\n1\n";
    // Two columns and one row have 3 * 2 = 6 nodes. Five get a number here and the sixth gets the
    // N below, which leaves the right cell without its upper right corner.
    for (double z : {0.0, 1.0, 9.0, 2.0, 0.0}) text += std::to_string(z) + "\n";
    text += "N\nnote line\n";
    write_text(dir.file("g.grd"), text);
    MtTIN tin;
    tin.quiet = 1;
    CapturedOutput out;
    ASSERT_EQ(tin.FromGrid(dir.file("g.grd").c_str(), nullptr, 1, 0), 1);
    // Left cell four corners (5 edges), right cell three (3 edges, one the shared side).
    EXPECT_EQ(tin.points->Count(), 5);
    // 5 edges of the left cell and 3 of the right one, less the shared side, make 7.
    EXPECT_EQ(tin.edges->Count(), 7);
    EXPECT_EQ(tin.triangles.Count(), 3);
    expectSoundStructure(tin);
    EXPECT_NE(out.text().find("\rProcessing cell ... 0"), std::string::npos);
}

TEST(TinFromGrid, CancelStopsAndKeepsWhatWasAdded)
{
    CellGrid* g = unitGrid(1, 2, 3, 4);
    MtTIN tin;
    // Static, so that the lambda below can append to it without a capture. It is cleared at once
    // because its text would outlast one run of the test.
    static std::string printed;
    printed.clear();
    {
        KeptTinServices kept;
        // The second callback answers 1 from the first call on, so the request to stop is there
        // before any cell is finished.
        setTinServices({[](const char* text) { printed += text; }, [] { return 1; }, nullptr, nullptr, nullptr,
                        nullptr, nullptr});
        EXPECT_EQ(tin.FromGrid(nullptr, g, 1, 0), 0);
    }
    EXPECT_NE(printed.find("\nFunction cancelled at user request."), std::string::npos);
    CellGrid_Free(&g);
}
