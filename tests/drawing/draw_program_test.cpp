// A drawing request through the cadhost program: "vx:tarnex" with start mode 3 over the bundled
// example runs the drawing command and hands back the pick set.
#include "../common/run_command.h"
#include "common/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(DrawProgram, StartModeThreeDrawsAndReturnsThePickSet)
{
    fs::path dir = fresh_test_folder("draw_program_");
    fs::copy_file(source_path("examples/site.crd"), dir / "site.crd");
    std::string usr = dir.string() + "/";
    std::ofstream(dir / "answers.txt") << "file \"Specify Field Code Definition File\" "
                                       << source_path("examples/survey.fld") << "\n";
    std::ofstream(dir / "run.lsp") << "(print (vx:tarnex \"" << usr << "\" 1 \"" << usr << "\" \"" << usr << "\" \""
                                   << usr << "\" 1.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT1\" \"Y\" 0.1 1.0 0.0 \"" << usr
                                   << "site.crd\" 3))\n";
    CommandResult r = run_command(bin_path("cadhost") + " --module " + bin_path("tarnex.arx") + " --module " +
                                  bin_path("companions.arx") + " --answers " + (dir / "answers.txt").string() +
                                  " --save " + (dir / "out.dxf").string() + " " + (dir / "run.lsp").string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("_.POINT 0,0,0"), std::string::npos) << "the marker before the linework" << r.output;
    EXPECT_NE(r.output.find("<Selection set"), std::string::npos) << r.output;
    // The marker was erased again: the saved drawing holds no POINT at the origin.
    std::ifstream dxf(dir / "out.dxf");
    auto trimmed = [](std::string t) {
        while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
        t.erase(0, t.find_first_not_of(' '));
        return t;
    };
    std::string code, value;
    int originPoints = 0;
    int entities = 0;
    bool inPoint = false;
    std::string x, y;
    while (std::getline(dxf, code) && std::getline(dxf, value)) {
        code = trimmed(code);
        value = trimmed(value);
        if (code == "2" && value == "ENTITIES") entities = 1;
        if (code == "0") {
            if (inPoint && x == "0.0" && y == "0.0") ++originPoints;
            inPoint = value == "POINT";
            x = y = "";
        }
        if (inPoint && code == "10") x = value;
        if (inPoint && code == "20") y = value;
    }
    EXPECT_EQ(originPoints, 0);
    EXPECT_EQ(entities, 1) << "the drawing was saved";
    fs::remove_all(dir);
}

}  // namespace
