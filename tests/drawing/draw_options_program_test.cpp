// A drawing request in start mode 1 through the cadhost program, its Draw Options dialog answered
// by examples/options-answers.txt: a typed range and the linework turned off.
#include "../common/run_command.h"
#include "common/dxf_audit.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// Entities of the saved drawing by "TYPE on LAYER".
std::map<std::string, int> entities_by_layer(const std::string& path)
{
    std::ifstream dxf(path);
    auto trimmed = [](std::string t) {
        while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
        t.erase(0, t.find_first_not_of(' '));
        return t;
    };
    std::map<std::string, int> out;
    std::string code, value, type;
    bool inEntities = false;
    while (std::getline(dxf, code) && std::getline(dxf, value)) {
        code = trimmed(code);
        value = trimmed(value);
        if (code == "2" && value == "ENTITIES") inEntities = true;
        if (code == "0" && value == "ENDSEC") inEntities = false;
        if (!inEntities) continue;
        // Attributes, vertices and sequence ends belong to the entity before them.
        if (code == "0") type = value == "ATTRIB" || value == "VERTEX" || value == "SEQEND" ? "" : value;
        if (code == "8" && !type.empty()) {
            ++out[type + " on " + value];
            type.clear();
        }
    }
    return out;
}

TEST(DrawOptionsProgram, StartModeOneDrawsWhatTheDialogWasAnswered)
{
    fs::path dir = fresh_test_folder("draw_options_program_");
    for (const char* f : {"site.crd", "survey.fld", "fld2tnx.ini"})
        fs::copy_file(source_path(std::string("examples/") + f), dir / f);
    CommandResult r = run_command("cd " + dir.string() + " && " + bin_path("cadhost") + " --module " +
                                  bin_path("tarnex.arx") + " --module " + bin_path("companions.arx") +
                                  " --strict-answers --answers " + source_path("examples/options-answers.txt") +
                                  " --save out.dxf " + source_path("examples/options.lsp"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("[no answer]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[script failed]"), std::string::npos) << r.output;

    const std::map<std::string, int> drawn = entities_by_layer((dir / "out.dxf").string());
    const std::map<std::string, int> expected = {
        // Points 141 to 182 only, with their symbols and labels: no curb, pavement or control points.
        {"INSERT on V-FENCE", 14}, {"POINT on V-FENCE", 14},   {"INSERT on V-BLDG", 18}, {"POINT on V-BLDG", 9},
        {"INSERT on V-TREE", 30},  {"POINT on V-TREE", 15},    {"INSERT on V-UTIL-MH", 8},
        {"POINT on V-UTIL-MH", 4},
    };
    EXPECT_EQ(drawn, expected) << "no LINE or polyline: the linework was turned off";
    expect_dxf_audit_clean((dir / "out.dxf").string());

    // The answers became the settings.
    const std::string settings = read_text((dir / "fld2tnx.ini").string());
    EXPECT_NE(settings.find("\nrons=141-182\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\ndrawing_mode=13\r\n"), std::string::npos) << settings;
    fs::remove_all(dir);
}

}  // namespace
