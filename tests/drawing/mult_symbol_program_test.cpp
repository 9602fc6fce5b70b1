// The multi-point symbol command through the cadhost program: "vx:tarnex" with 2, the dialog and
// the picks answered from an answers file; the saved drawing holds the symbols at the picks.
#include "common/dxf_audit.h"
#include "common/test_folder.h"
#include "mult_symbol_fixture.h"

#include "cadhost/db.h"
#include "cadhost/dxf.h"
#include "common/chain.h"
#include "common/host_reset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(MultSymbolProgram, ChosenSymbolGoesToThePickedPointsOfTheSavedDrawing)
{
    // The companion files are written before the command runs, because the settings file names the
    // mult.fld of this same folder.
    const fs::path dir = fresh_test_folder("tarnex_mult_program_");
    write_mult_symbol_files(dir);
    // The trailing slash is needed: run.lsp joins this text directly to site.crd.
    const std::string usr = dir.string() + "/";
    // Answers follow the order of the prompts: the dialog first, then two picks and a yes or no
    // per symbol. Row 0 is GATE, whose two placement points lie 10 apart, so both pairs of picks,
    // 20 apart, give scale 2.
    std::ofstream(dir / "answers.txt") << "tile mult_symbol lister 0\n"
                                          "tile mult_symbol symLayer GATES\n"
                                          "press mult_symbol ok\n"
                                          "prompt point 10,10\n"
                                          "prompt point 10,30\n"   // 20 apart at 90 degrees: scale 2
                                          "prompt keyword Yes\n"
                                          "prompt point 40,10\n"
                                          "prompt point 60,10\n"
                                          "prompt keyword No\n";
    std::ofstream(dir / "run.lsp") << "(setq usrdir$ \"" << usr << "\" lspdir$ \"" << usr << "\" setdir$ \"" << usr
                                   << "\")\n(vx:tarnex \"" << usr << "\" 2 \"" << usr << "\" \"" << usr << "\" 1.0 \""
                                   << usr << "site.crd\" \"PNTS\" 0.0)\n";
    // The command runs in another process, so its drawing reaches this test through out.dxf.
    const CommandResult r = run_command(bin_path("cadhost") + " --module " + bin_path("tarnex.arx") + " --module " +
                                        bin_path("companions.arx") + " --answers " + (dir / "answers.txt").string() +
                                        " --save " + (dir / "out.dxf").string() + " " + (dir / "run.lsp").string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("[no answer]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("not available"), std::string::npos) << r.output;

    std::string error;
    // Loading fills the cadhost database of the test process itself, which the loop below walks
    // and reset_drawing empties at the end.
    ASSERT_TRUE(cadhost::load_dxf((dir / "out.dxf").string(), &error)) << error;
    struct Placed {
        double x, y, scale, rotation;
    };
    std::vector<Placed> placed;
    for (uint64_t h : cadhost::entity_handles()) {
        ads_name e;
        cadhost::name_of_handle(h, e);
        if (cadhost::entity_type(e) != "INSERT") continue;
        Chain d(acdbEntGet(e));
        EXPECT_EQ(d.str(2), "SIGN");
        EXPECT_EQ(d.str(8), "GATES");
        const resbuf* at = d.find(10);
        const resbuf* scale = d.find(41);
        const resbuf* rotation = d.find(50);
        // A scale or rotation group missing from the entity counts as its default, 1 or 0.
        placed.push_back({at->resval.rpoint[0], at->resval.rpoint[1], scale ? scale->resval.rreal : 1.0,
                          rotation ? rotation->resval.rreal : 0.0});
    }
    // An assertion that stops the test, since the lines below index both elements.
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_NEAR(placed[0].x, 10, 1e-6);
    EXPECT_NEAR(placed[0].y, 10, 1e-6);
    EXPECT_NEAR(placed[0].scale, 2.0, 1e-9);
    // Adding a full turn first brings a negative angle into range: -270 degrees becomes 90.
    EXPECT_NEAR(std::fmod(placed[0].rotation + 2 * M_PI, 2 * M_PI), M_PI / 2, 1e-9);
    EXPECT_NEAR(placed[1].x, 40, 1e-6);
    EXPECT_NEAR(placed[1].scale, 2.0, 1e-9);
    // The sine is near 0 for a rotation of 0 and for one just under a full turn, so either form
    // passes.
    EXPECT_NEAR(std::sin(placed[1].rotation), 0.0, 1e-9);
    cadhost::reset_drawing();
    fs::remove_all(dir);
}

}  // namespace
