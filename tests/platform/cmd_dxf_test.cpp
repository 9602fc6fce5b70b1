// What the commands make is in the saved drawing and comes back from it.
#include "../../platform/lib/db/drawing.h"
#include "cadhost/commands.h"
#include "cadhost/dxf.h"
#include "cmd_test_util.h"
#include "common/dxf_audit.h"
#include "common/run_command.h"
#include "common/test_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Follows a polyline, a block insert with attributes, a group, a layer and a linetype from the
// commands through a saved file and back into an empty drawing.
TEST_F(CommandTest, MadeEntitiesAndTablesSurviveTheDxfFile)
{
    fs::path dir = fresh_test_folder("cmd_dxf_");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the linetype command reads it.
    std::ofstream(dir / "mttmp.lin", std::ios::binary) << "*GAS_5-0.0_1-0.0\nA,2.0000,-1.5000,[G,moltline.shx,S=1.0000],-1.5000";
    double p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0}, p2[3] = {10, 10, 0}, at[3] = {3, 4, 0}, toward[3] = {4, 4, 0};
    ASSERT_EQ(acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, "GAS_5-0.0_1-0.0", RTSTR,
                          (dir / "mttmp.lin").string().c_str(), RTSTR, "", 0),
              RTNORM);
    // Making the layer also makes it current, so the polyline drawn next lands on GAS.
    ASSERT_EQ(acedCommand(RTSTR, "_.LAYER", RTSTR, "_M", RTSTR, "GAS", RTSTR, "_C", RTSHORT, 2, RTSTR, "GAS", RTSTR,
                          "_LT", RTSTR, "GAS_5-0.0_1-0.0", RTSTR, "GAS", RTSTR, "", 0),
              RTNORM);
    ASSERT_EQ(acedCommand(RTSTR, "_.PLINE", RT3DPOINT, p0, RT3DPOINT, p1, RTSTR, "_A", RT3DPOINT, p2, RTSTR, "", 0), RTNORM);
    ads_name pl;
    acdbEntLast(pl);
    // The rotation is answered with a point: from (3,4) to (4,4) is an angle of 0. The strings
    // after it fill the block's attributes in order.
    ASSERT_EQ(acedCommand(RTSTR, "_.INSERT", RTSTR, "SRVPNO0", RT3DPOINT, at, RTREAL, 1.0, RTREAL, 1.0, RT3DPOINT,
                          toward, RTSTR, "7", RTSTR, "1.5", RTSTR, "TREE", 0),
              RTNORM);
    ads_name ins;
    acdbEntLast(ins);
    ASSERT_EQ(acedCommand(RTSTR, "_-Group", RTSTR, "", RTSTR, "*", RTSTR, "", RTENAME, pl, RTENAME, ins, RTSTR, "", RTNONE), RTNORM);
    // An ads_name holds only for the drawing that is open. The handle is written to the file, so
    // it can find the same polyline after loading.
    std::string plHandle = cadhost::handle_text(pl);
    std::string path = (dir / "made.dxf").string();
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(path, &error)) << error;
    // The file is checked on its own before loading, since a reader could accept a fault that the
    // writer made.
    expect_dxf_audit_clean(path);

    // Emptying the drawing first makes sure that everything found below came from the file.
    cadhost::reset_drawing();
    ASSERT_TRUE(cadhost::load_dxf(path, &error)) << error;
    EXPECT_EQ(cadhost::check_drawing(), "");
    ads_name back;
    ASSERT_EQ(acdbHandEnt(plHandle.c_str(), back), RTNORM);
    Chain p(acdbEntGet(back));
    EXPECT_EQ(p.str(0), "LWPOLYLINE");
    EXPECT_EQ(p.str(8), "GAS");
    EXPECT_NEAR(real(p, 42, 1), 1, 1e-9);
    Chain lt(acdbTblSearch("LTYPE", "GAS_5-0.0_1-0.0", 0));
    ASSERT_NE(lt.rb, nullptr);
    // A 74 of 4 marks an embedded shape in the second element of the pattern, and 75 holds the
    // number of that shape.
    EXPECT_EQ(integer(lt, 74, 1), 4);
    EXPECT_EQ(integer(lt, 75), 5);
    Chain layer(acdbTblSearch("LAYER", "GAS", 0));
    EXPECT_EQ(layer.str(6), "GAS_5-0.0_1-0.0");
    EXPECT_EQ(integer(layer, 62), 2);
    ads_name last, attrib;
    // The last entity is the INSERT and not one of its attributes; one step further leads to its
    // first ATTRIB.
    ASSERT_EQ(acdbEntLast(last), RTNORM);
    ASSERT_EQ(acdbEntNext(last, attrib), RTNORM);
    Chain a(acdbEntGet(attrib));
    EXPECT_EQ(a.str(0), "ATTRIB");
    EXPECT_EQ(a.str(1), "7");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("GROUP\r\n"), std::string::npos) << "the group is an object of the file";
    fs::remove_all(dir);
}
