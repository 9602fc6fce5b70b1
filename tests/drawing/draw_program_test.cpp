// A drawing request through the cadhost program: "vx:tarnex" with start mode 3 over the bundled
// example runs the drawing command and hands back the pick set.
#include "../common/run_command.h"
#include "common/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>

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

// The figure of a code takes in the shots of its companion codes: drawn on the owner's layer with
// its linetype and kind, whichever shot comes first, while those shots keep their own symbols.
TEST(DrawProgram, CompanionShotsJoinTheOwnersFigure)
{
    fs::path dir = fresh_test_folder("draw_companions_");
    std::ifstream in(source_path("examples/survey.fld"));
    std::ofstream fld(dir / "survey.fld");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("FENCE|", 0) != 0) {
            fld << line << "\n";
            continue;
        }
        std::vector<std::string> f;
        for (size_t at = 0;; ++at) {
            size_t bar = line.find('|', at);
            f.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos) break;
            at = bar;
        }
        f.resize(std::max<size_t>(f.size(), 54));
        f[53] = "GATE";  // the companion codes
        std::vector<std::string> gate = f;
        gate[0] = "GATE", gate[4] = "V-GATE", gate[5] = "1", gate[7] = "continuous", gate[53] = "";
        for (const auto* def : {&f, &gate}) {
            for (size_t i = 0; i < def->size(); ++i) fld << (i ? "|" : "") << (*def)[i];
            fld << "\n";
        }
    }
    fld.close();
    fs::copy_file(source_path("examples/fld2tnx.ini"), dir / "fld2tnx.ini");
    // The gate shots have the lowest names: they come first in the figure FENCE1.
    std::ofstream(dir / "site.txt") << "1,5000,1030,100,GATE1\n2,5000,1040,100,GATE1\n3,5000,1000,100,FENCE1\n"
                                       "4,5000,1010,100,FENCE1\n5,5000,1020,100,FENCE1\n6,5010,1000,100,FENCE2\n"
                                       "7,5010,1010,100,FENCE2\n";
    const std::string cd = "cd " + dir.string() + " && ";
    CommandResult imported = run_command(cd + "BIN=" + fs::path(bin_path("cadhost")).parent_path().string() +
                                         " bash " + source_path("scripts/import-points.sh") + " site.txt site.crd");
    ASSERT_EQ(imported.exitCode, 0) << imported.output;
    CommandResult r = run_command(cd + bin_path("cadhost") + " --module " + bin_path("tarnex.arx") + " --module " +
                                  bin_path("companions.arx") + " --save site.dxf " + source_path("examples/start.lsp"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Figures drawn: FENCE 2."), std::string::npos) << r.output;
    CommandResult summary =
        run_command(cd + "awk -f " + source_path("scripts/drawing-summary.awk") + " site.dxf");
    // Symbols and points by their own definitions; every line on the fence's layer.
    EXPECT_NE(summary.output.find("2 INSERT       on V-GATE"), std::string::npos) << summary.output;
    EXPECT_NE(summary.output.find("POLYLINE     on V-FENCE"), std::string::npos) << summary.output;
    EXPECT_EQ(summary.output.find("LINE         on V-GATE"), std::string::npos) << summary.output;
    EXPECT_EQ(summary.output.find("POLYLINE     on V-GATE"), std::string::npos) << summary.output;
    fs::remove_all(dir);
}

}  // namespace
