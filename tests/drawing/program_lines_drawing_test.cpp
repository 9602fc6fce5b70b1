// A drawing of every special line: a definition file with one code per row range of the
// program-drawn and generated linetypes, a small coordinate file written with the module's own
// writer, the main job run by cadhost. The saved drawing passes the independent reader's audit;
// with TARNEX_RENDER_SPECIAL_LINES=FILE.png the drawing is also rendered for a look.
#include "common/dxf_audit.h"
#include "common/run_command.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include "coordfiles/crd_file.h"

#include "cadhost/db.h"
#include "cadhost/dxf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Code {
    const char* code;
    const char* linetype;
    double size, spacing;
    int closed;
};

// One code per row range: labels, slash, guard, curb, triangles, balls, wall, hedge, fences,
// railroads, tree line, dashes, user dashes, and a generated shape linetype.
const Code kCodes[] = {
    {"WAT", "water", 1.0, 10.0, 0},     {"SAN", "sanitary", 1.0, 10.0, 0}, {"SLA", "slash2", 1.0, 8.0, 0},
    {"GRD", "guard", 1.0, 5.0, 0},      {"CRB", "curb", 1.0, 6.0, 0},      {"TRI", "triang", 1.0, 5.0, 0},
    {"BAL", "ball", 1.0, 5.0, 0},       {"WAL", "wall", 2.0, 5.0, 0},      {"HDG", "hedge6", 1.0, 5.0, 0},
    {"FEN", "fence", 1.0, 8.0, 0},      {"FN2", "fence2", 1.0, 8.0, 0},    {"FN3", "fence3", 1.0, 8.0, 0},
    {"RR", "railroad", 1.0, 4.0, 0},    {"RR2", "railrd2", 2.0, 4.0, 0},   {"TL", "treeline", 1.0, 5.0, 1},
    {"DSH", "dash", 2.0, 5.0, 0},       {"UD", "userdash6-3", 1.0, 5.0, 0}, {"GEN", "GAS", 1.0, 5.0, 0},
};

// The definition line of a code: the example's CURB line with the code's fields put in.
std::string definition_line(const std::string& templ, const Code& c)
{
    std::vector<std::string> f;
    std::stringstream in(templ);
    for (std::string part; std::getline(in, part, '|');) f.push_back(part);
    f[0] = c.code;
    f[4] = std::string("SL-") + c.code;
    f[5] = "2";
    f[6] = c.closed ? "0" : "1";
    f[7] = c.linetype;
    f[12] = c.code;
    f[58] = "";
    f[59] = std::to_string(c.size);
    f[60] = std::to_string(c.spacing);
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) out += (i ? "|" : "") + f[i];
    return out;
}

void write_definitions(const fs::path& path)
{
    std::ifstream example(source_path("examples/survey.fld"));
    std::string header, line, curb;
    std::getline(example, header);
    while (std::getline(example, line))
        if (line.rfind("CURB|", 0) == 0) curb = line;
    ASSERT_FALSE(curb.empty());
    std::ofstream out(path);
    out << header << "\n";
    for (const Code& c : kCodes) out << definition_line(curb, c) << "\n";
}

// Each code a line of four points with a bend, one above the other; the tree line a ring.
void write_points(const fs::path& path)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path.string().c_str(), 1, 1), 1);
    int number = 1;
    double y = 0;
    auto put = [&](double x, double yy, const char* code) {
        char name[16];
        std::snprintf(name, sizeof name, "%d", number++);
        CrdPoint p;
        p.Set(x, yy, 100.0, name, code, "");
        ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0) << name;
    };
    for (const Code& c : kCodes) {
        if (c.closed) {
            for (auto [x, yy] : {std::pair{0.0, 0.0}, {40.0, 0.0}, {40.0, 20.0}, {0.0, 20.0}}) put(x, y + yy, c.code);
            y += 40;
            continue;
        }
        for (auto [x, yy] : {std::pair{0.0, 0.0}, {30.0, 0.0}, {45.0, 8.0}, {80.0, 8.0}}) put(x, y + yy, c.code);
        y += 25;
    }
}

class SpecialLinesDrawingTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        dir = fresh_test_folder("tarnex_program_lines_");
        fs::copy_file(source_path("examples/fld2tnx.ini"), dir / "fld2tnx.ini");
        write_definitions(dir / "survey.fld");
        write_points(dir / "site.crd");
    }
    void TearDown() override
    {
        cadhost::reset_drawing();
        fs::remove_all(dir);
    }
};

TEST_F(SpecialLinesDrawingTest, EveryPatternIsDrawnIntoASoundDrawing)
{
    const std::string cmd = "cd " + dir.string() + " && " + bin_path("cadhost") + " --module " +
                            bin_path("tarnex.arx") + " --module " + bin_path("companions.arx") + " --save site.dxf " +
                            source_path("examples/start.lsp");
    const CommandResult run = run_command(cmd);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("special lines are not available"), std::string::npos);
    EXPECT_EQ(run.output.find("is too small"), std::string::npos) << run.output;

    std::string error;
    ASSERT_TRUE(cadhost::load_dxf((dir / "site.dxf").string(), &error)) << error;
    std::map<std::pair<std::string, std::string>, int> drawn;  // (layer, type) -> count
    std::map<std::string, std::string> linetypes;              // layer -> a linetype seen on it
    for (uint64_t h : cadhost::entity_handles()) {
        ads_name e;
        cadhost::name_of_handle(h, e);
        if (cadhost::is_sub_entity(e)) continue;
        resbuf* data = acdbEntGet(e);
        std::string layer, linetype;
        for (const resbuf* rb = data; rb; rb = rb->rbnext) {
            if (rb->restype == 8) layer = rb->resval.rstring;
            if (rb->restype == 6) linetype = rb->resval.rstring;
        }
        acutRelRb(data);
        ++drawn[{layer, cadhost::entity_type(e)}];
        if (!linetype.empty()) linetypes[layer] = linetype;
    }
    auto n = [&](const char* code, const char* type) { return drawn[{std::string("SL-") + code, type}]; };
    EXPECT_GE(n("WAT", "TEXT"), 8);
    EXPECT_GE(n("WAT", "LWPOLYLINE"), 9);
    EXPECT_GE(n("SAN", "TEXT"), 8);
    EXPECT_EQ(n("CRB", "LINE"), 4 * 13);  // the line is 82 long
    EXPECT_EQ(n("GRD", "LINE"), 3 * 16);
    EXPECT_EQ(n("TRI", "LINE"), 2 * 16);
    EXPECT_EQ(n("BAL", "LWPOLYLINE"), 16 + 1);  // the dots and the base
    EXPECT_GE(n("WAL", "ELLIPSE"), 40);
    EXPECT_EQ(n("HDG", "LWPOLYLINE"), 3);  // the base and two scalloped sides
    EXPECT_GE(n("FEN", "TEXT"), 10);
    EXPECT_GE(n("FN2", "TEXT"), 10);
    EXPECT_GE(n("FN3", "TEXT"), 20);
    EXPECT_GE(n("RR", "LINE"), 20);
    EXPECT_EQ(n("RR2", "LWPOLYLINE"), 2);  // two rails replace the base
    EXPECT_EQ(n("TL", "LWPOLYLINE"), 1);
    EXPECT_GE(n("DSH", "LWPOLYLINE"), 2 + 8);
    EXPECT_GE(n("UD", "LWPOLYLINE"), 9);
    EXPECT_NE(linetypes["SL-GEN"], "");
    EXPECT_NE(linetypes["SL-GEN"], "continuous");

    expect_dxf_audit_clean((dir / "site.dxf").string());
    if (const char* png = std::getenv("TARNEX_RENDER_SPECIAL_LINES")) {
        const CommandResult render =
            run_command("bash " + source_path("scripts/render.sh") + " " + (dir / "site.dxf").string() + " " + png);
        EXPECT_TRUE(render.exitCode == 0 || render.exitCode == 77) << render.output;
    }
}

}  // namespace
