/*
 * Drives commands through acedCommand chains and then reads back what they left: symbol table
 * records, entity groups, system variables, the group dictionary or the transcript. The fixture
 * looks up layers and linetypes and writes throwaway linetype files, whose folders it removes when
 * the test ends. Within a test the steps build on one another, since they share one drawing: a
 * linetype is loaded before a layer or object may take it, and each zoom starts from the view the
 * one before it left. The return code tells whether a chain was accepted, and the later reads show
 * what it changed.
 */
#include "../../platform/lib/db/drawing.h"
#include "cadhost/commands.h"
#include "cadhost/selection.h"
#include "cmd_test_util.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class TableCommandTest : public CommandTest {
protected:
    Chain layer(const char* name) const { return Chain(acdbTblSearch("LAYER", name, 0)); }
    Chain ltype(const char* name) const { return Chain(acdbTblSearch("LTYPE", name, 0)); }
    // Writes text into a folder named after the running test and returns the full path for use as
    // a chain answer. Binary mode keeps the line endings as given, so a test can try both LF and
    // CRLF. The folder is noted for TearDown.
    std::string temp_file(const std::string& name, const std::string& text)
    {
        fs::path dir = fs::temp_directory_path() / ("cmd_table_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
        std::ofstream(dir / name, std::ios::binary) << text;
        folders.push_back(dir);
        return (dir / name).string();
    }
    void TearDown() override
    {
        // A test that writes two files notes the same folder twice. The second remove_all finds
        // nothing and returns zero without an error.
        for (const fs::path& d : folders) fs::remove_all(d);
        CommandTest::TearDown();
    }
    std::vector<fs::path> folders;
};

}  // namespace

// Loads linetypes by name in lower case and looks them up in upper case, so the match must ignore
// case. An unknown name and an unknown file both have to fail the command.
TEST_F(TableCommandTest, LinetypesLoadFromTheSupportFile)
{
    ASSERT_EQ(acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, "dashed", RTSTR, "acad.lin", RTSTR, "", 0), RTNORM);
    EXPECT_EQ(acedCommand(RTNONE), RTNORM);
    Chain d = ltype("DASHED");
    ASSERT_NE(d.rb, nullptr);
    EXPECT_EQ(integer(d, 73), 2);
    // The pattern is a dash of 0.5 and a gap of 0.25, the gap stored negative. Group 40 is the
    // length of the whole pattern: 0.5 + 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(real(d, 49, 0), 0.5);
    EXPECT_DOUBLE_EQ(real(d, 49, 1), -0.25);
    EXPECT_DOUBLE_EQ(real(d, 40), 0.75);
    // Loaded again: the reload question takes the empty answer; the command then ends.
    ASSERT_EQ(acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, "dashed", RTSTR, "acad.lin", RTSTR, "", 0), RTNORM);
    EXPECT_FALSE(cadhost::command_pending());
    // Every row of the module's table but the two built-in ones.
    for (const char* n : {"border", "border2", "borderx2", "center", "center2", "centerx2", "dashdot", "dashdot2",
                          "dashdotx2", "dashed2", "dashedx2", "divide", "divide2", "dividex2", "dot", "dot2", "dotx2",
                          "hidden", "hidden2", "hiddenx2", "phantom", "phantom2", "phantomx2"})
        EXPECT_EQ(acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, n, RTSTR, "acad.lin", RTSTR, "", 0), RTNORM) << n;
    // A built-in linetype may be named for loading without an error.
    EXPECT_EQ(acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, "continuous", RTSTR, "acad.lin", RTSTR, "", 0), RTNORM);
    EXPECT_EQ(acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, "nosuch", RTSTR, "acad.lin", RTSTR, "", 0), RTERROR);
    EXPECT_EQ(acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, "x", RTSTR, "nofile.lin", RTSTR, "", 0), RTERROR);
}

TEST_F(TableCommandTest, ComplexLinetypesWithShapesAndText)
{
    // Three numbers stand outside the brackets, 2, -1.5 and -1.5, so group 73 must be 3. The
    // bracket belongs to the number before it, which is why the shape is looked for at index 1.
    // This header has no description and the file has no final line break.
    std::string shape = temp_file("mttmp.lin", "*GAS_5-0.0_1-0.0\nA,2.0000,-1.5000,[G,moltline.shx,S=1.0000],-1.5000");
    ASSERT_EQ(acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, "GAS_5-0.0_1-0.0", RTSTR, shape.c_str(), RTSTR, "", 0), RTNORM);
    acedCommand(RTNONE);
    Chain g = ltype("GAS_5-0.0_1-0.0");
    ASSERT_NE(g.rb, nullptr);
    EXPECT_EQ(integer(g, 73), 3);
    EXPECT_EQ(integer(g, 74, 1), 4) << "a shape on the second element";
    EXPECT_EQ(integer(g, 75), 5) << "G is shape 5 of moltline";
    EXPECT_DOUBLE_EQ(real(g, 46), 1.0);
    EXPECT_NE(g.find(340), nullptr);

    // The text element names its style, and a style the drawing lacks fails the load, as NOSTYLE
    // shows below. It must therefore be made before the file is loaded.
    ASSERT_TRUE(cadhost::ensure_text_style("WINGDINGS", "wingding.ttf"));
    std::string text = temp_file("text.lin", "*T_5-0.0_1-0.0,with text\r\nA,2.0,-1.5,[\"t\",WINGDINGS,S=1.0,X=-0.3,Y=-0.5],-1.5\r\n");
    ASSERT_EQ(acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, "T_5-0.0_1-0.0", RTSTR, text.c_str(), RTSTR, "", 0), RTNORM);
    Chain t = ltype("T_5-0.0_1-0.0");
    EXPECT_EQ(integer(t, 74, 1), 2);
    EXPECT_EQ(t.str(9), "t");
    EXPECT_DOUBLE_EQ(real(t, 44), -0.3);
    EXPECT_EQ(t.str(3), "with text");

    // One file holds two definitions, each wrong in its own way: a shape name the shape file lacks
    // and a text style that is not defined. A refused definition must leave no half-made record
    // behind.
    std::string bad = temp_file("bad.lin", "*BAD\nA,1,[NOSHAPE,moltline.shx,S=1],-1\n*NOSTYLE\nA,1,[\"x\",NOSTYLE],-1\n");
    EXPECT_EQ(acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, "BAD", RTSTR, bad.c_str(), RTSTR, "", 0), RTERROR);
    EXPECT_EQ(acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, "NOSTYLE", RTSTR, bad.c_str(), RTSTR, "", 0), RTERROR);
    EXPECT_FALSE(cadhost::table_has("LTYPE", "BAD"));
}

TEST_F(TableCommandTest, LayersAsTheModuleMakesThem)
{
    acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, "dashed", RTSTR, "acad.lin", RTSTR, "", 0);
    // _M makes the layer and also makes it current, which CLAYER confirms. Colour and linetype are
    // each followed by the layer they apply to, and the last empty answer ends the command.
    ASSERT_EQ(acedCommand(RTSTR, "_.LAYER", RTSTR, "_M", RTSTR, "FENCE", RTSTR, "_C", RTSHORT, 3, RTSTR, "FENCE",
                          RTSTR, "_LT", RTSTR, "dashed", RTSTR, "FENCE", RTSTR, "", 0),
              RTNORM);
    Chain f = layer("FENCE");
    EXPECT_EQ(integer(f, 62), 3);
    EXPECT_EQ(f.str(6), "dashed");
    EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "FENCE");

    // A comma separates layer names in one answer. FENCE is current here, so freezing it is
    // refused with a message, while A is still frozen and the command goes on to turn B off.
    ASSERT_EQ(acedCommand(RTSTR, "_.LAYER", RTSTR, "_N", RTSTR, "A,B", RTSTR, "_F", RTSTR, "A,FENCE", RTSTR, "_OFF",
                          RTSTR, "B", RTSTR, "", 0),
              RTNORM);
    EXPECT_EQ(integer(layer("A"), 70) & 1, 1);
    EXPECT_EQ(integer(layer("FENCE"), 70) & 1, 0) << "the current layer is not frozen";
    EXPECT_TRUE(has("Cannot freeze layer \"FENCE\".  It is the CURRENT layer."));
    EXPECT_EQ(integer(layer("B"), 62), -7) << "off: a negative colour";
    // Thawing clears bit 1 of group 70. Turning B on flips the sign of its colour back, from -7 to
    // 7, so the colour itself survives being off.
    ASSERT_EQ(acedCommand(RTSTR, "_.LAYER", RTSTR, "_T", RTSTR, "A", RTSTR, "_ON", RTSTR, "B", RTSTR, "", 0), RTNORM);
    EXPECT_EQ(integer(layer("A"), 70) & 1, 0);
    EXPECT_EQ(integer(layer("B"), 62), 7);
    ASSERT_EQ(acedCommand(RTSTR, "_.LAYER", RTSTR, "_S", RTSTR, "0", RTSTR, "", 0), RTNORM);
    EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "0");
    EXPECT_EQ(acedCommand(RTSTR, "_.LAYER", RTSTR, "_S", RTSTR, "NOSUCH", RTSTR, "", 0), RTERROR);
    EXPECT_EQ(acedCommand(RTSTR, "_.LAYER", RTSTR, "_LT", RTSTR, "nosuchlt", RTSTR, "A", RTSTR, "", 0), RTERROR);
    EXPECT_TRUE(has("Linetype nosuchlt not found.  Use LINETYPE command to load it."));
}

TEST_F(TableCommandTest, ChangeGivesObjectsNewProperties)
{
    acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, "hidden", RTSTR, "acad.lin", RTSTR, "", 0);
    double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
    acedCommand(RTSTR, "_.LINE", RT3DPOINT, a, RT3DPOINT, b, RTSTR, "", 0);
    ads_name e, ss;
    acdbEntLast(e);
    // With no set given, acedSSAdd makes a new one holding the line. The test owns it and must
    // free it.
    ASSERT_EQ(acedSSAdd(e, nullptr, ss), RTNORM);
    // The empty answer after the set ends the object selection, and _p then opens the property
    // questions. The layer NEWLAYER was not made beforehand.
    ASSERT_EQ(acedCommand(RTSTR, "._CHANGE", RTPICKS, ss, RTSTR, "", RTSTR, "_p", RTSTR, "_lt", RTSTR, "hidden",
                          RTSTR, "_LA", RTSTR, "NEWLAYER", RTSTR, "_C", RTSHORT, 5, RTSTR, "", 0),
              RTNORM);
    acedSSFree(ss);
    Chain l(acdbEntGet(e));
    EXPECT_EQ(l.str(6), "hidden");
    EXPECT_EQ(l.str(8), "NEWLAYER");
    EXPECT_EQ(integer(l, 62), 5);
    // The object may also be given by its entity name. An unknown linetype fails the command, and
    // the line keeps the one it had.
    EXPECT_EQ(acedCommand(RTSTR, "._CHANGE", RTENAME, e, RTSTR, "", RTSTR, "_p", RTSTR, "_lt", RTSTR, "nosuch", RTSTR, "", 0), RTERROR);
    Chain same(acdbEntGet(e));
    EXPECT_EQ(same.str(6), "hidden");
}

TEST_F(TableCommandTest, AnUnnamedGroupOfThePointsEntities)
{
    double a[3] = {0, 0, 0};
    acedCommand(RTSTR, "_.POINT", RT3DPOINT, a, 0);
    ads_name p, c;
    acdbEntLast(p);
    acedCommand(RTSTR, "_.CIRCLE", RT3DPOINT, a, RTREAL, 1.0, 0);
    acdbEntLast(c);
    // The name * asks for an unnamed group. Running the same chain twice shows that the names
    // count up, *A1 then *A2, and that an entity may belong to two groups.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(acedCommand(RTSTR, "_-Group", RTSTR, "", RTSTR, "*", RTSTR, "", RTENAME, p, RTENAME, c, RTSTR, "", RTNONE), RTNORM);
    cadhost::db::Drawing& d = cadhost::db::drawing();
    const cadhost::db::Record* groups = nullptr;
    // Groups are not entities, so they are reached through the named object dictionary: its
    // ACAD_GROUP entry holds the handle of a second dictionary, whose entries are the groups.
    for (const auto& [key, h] : d.find(d.namedDictionary)->entries())
        if (key == "ACAD_GROUP") groups = d.find(h);
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(groups->entries().size(), 2u);
    EXPECT_EQ(groups->entries()[0].first, "*A1");
    EXPECT_EQ(groups->entries()[1].first, "*A2");
    const cadhost::db::Record* g = d.find(groups->entries()[0].second);
    int members = 0;
    // A group record holds one 340 group for each member, so the point and the circle give 2.
    for (const auto& grp : g->data) members += grp.code == 340;
    EXPECT_EQ(members, 2);
    EXPECT_EQ(acedCommand(RTSTR, "_-Group", RTSTR, "", RTSTR, "*", RTSTR, "", RTSTR, "", RTNONE), RTERROR) << "no members";
}

TEST_F(TableCommandTest, ZoomSetsTheView)
{
    auto size = [] { return cadhost::sysvar_real("VIEWSIZE"); };
    auto centre = [] {
        resbuf rb;
        acedGetVar("VIEWCTR", &rb);
        return std::pair<double, double>(rb.resval.rpoint[0], rb.resval.rpoint[1]);
    };
    double s0 = size();
    auto c0 = centre();
    // The refresh of the module: centre kept, the height a hair smaller, then back.
    ASSERT_EQ(acedCommand(RTSTR, "_.ZOOM", RTSTR, "_C", RTSTR, "", RTREAL, s0 * 0.99999, 0), RTNORM);
    EXPECT_DOUBLE_EQ(size(), s0 * 0.99999);
    EXPECT_EQ(centre(), c0);
    ASSERT_EQ(acedCommand(RTSTR, "_.ZOOM", RTSTR, "_P", 0), RTNORM);
    EXPECT_DOUBLE_EQ(size(), s0);

    double lo[3] = {100, 200, 0}, hi[3] = {130, 210, 0};
    // The window's middle is (115, 205). It is 30 wide and 10 high, and 30 / 1.5 = 20 exceeds 10,
    // so the width decides the view height.
    ASSERT_EQ(acedCommand(RTSTR, "_.ZOOM", RTPOINT, lo, RTPOINT, hi, 0), RTNORM);
    EXPECT_EQ(centre(), (std::pair<double, double>(115, 205)));
    EXPECT_DOUBLE_EQ(size(), 20) << "30 wide needs 20 high in a view 1.5 times as wide as high";
    // With the x suffix the factor is relative to the present view: 20 / 0.9 is about 22.2, a
    // higher and so wider view.
    ASSERT_EQ(acedCommand(RTSTR, "_.ZOOM", RTSTR, "0.9x", 0), RTNORM);
    EXPECT_DOUBLE_EQ(size(), 20 / 0.9);
    double p[3] = {0, 0, 0}, q[3] = {4, 10, 0};
    acedCommand(RTSTR, "_.LINE", RT3DPOINT, p, RT3DPOINT, q, RTSTR, "", 0);
    // The line spans 4 by 10. Its width needs only 4 / 1.5, about 2.7, so here the height decides
    // and the view is 10 high around (2, 5).
    ASSERT_EQ(acedCommand(RTSTR, "_.ZOOM", RTSTR, "_E", 0), RTNORM);
    EXPECT_EQ(centre(), (std::pair<double, double>(2, 5)));
    EXPECT_DOUBLE_EQ(size(), 10);
    double c[3] = {7, 8, 0};
    // An empty answer for the height keeps the present one, so only the centre moves.
    ASSERT_EQ(acedCommand(RTSTR, "_.ZOOM", RTSTR, "_C", RT3DPOINT, c, RTSTR, "", 0), RTNORM);
    EXPECT_EQ(centre(), (std::pair<double, double>(7, 8)));
    EXPECT_DOUBLE_EQ(size(), 10);
    ASSERT_EQ(acedCommand(RTSTR, "_.REGEN", 0), RTNORM);
    EXPECT_TRUE(has("Regenerating model."));
    // A plain number without x is relative to the limits, not to the present view: 9 / 2 = 4.5,
    // although the view was 10 high.
    ASSERT_EQ(acedCommand(RTSTR, "_.ZOOM", RTREAL, 2.0, 0), RTNORM);
    EXPECT_DOUBLE_EQ(size(), 4.5) << "half the height of the limits 12 x 9";
    EXPECT_EQ(acedCommand(RTSTR, "_.ZOOM", RTSTR, "sideways", 0), RTERROR);
}
