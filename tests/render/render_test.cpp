// Drawings as other programs show them: the saved drawing is rendered by an independent renderer
// (scripts/render.sh) and read back by an independent reader (ezdxf) to check that rotations are
// degrees in the file, labels are h = drawing scale x text size high and sit where the point
// blocks put them, beside their points.
#include "common/host_reset.h"
#include "common/run_command.h"
#include "common/test_folder.h"

#include "drawing/linework_makers.h"
#include "drawing/symbol_blocks.h"

#include "cadhost/adscodes.h"
#include "cadhost/db.h"
#include "cadhost/dxf.h"
#include "cadhost/geometry.h"
#include "cadhost/sysvar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kUnavailable = 77;  // ezdxf, Pillow or matplotlib is not installed

// One line of the reader's dump: layout, type and key=value pairs.
struct Seen {
    std::string layout, type;
    std::map<std::string, std::string> values;
    double number(const std::string& key, double fallback = NAN) const
    {
        auto it = values.find(key);
        return it == values.end() ? fallback : std::strtod(it->second.c_str(), nullptr);
    }
    std::string text(const std::string& key) const
    {
        auto it = values.find(key);
        return it == values.end() ? "" : it->second;
    }
    // "x,y" or "x0,y0,x1,y1" as numbers.
    std::vector<double> numbers(const std::string& key) const
    {
        std::vector<double> out;
        std::istringstream in(text(key));
        std::string part;
        while (std::getline(in, part, ',')) out.push_back(std::strtod(part.c_str(), nullptr));
        return out;
    }
};

struct Box {
    double x0, y0, x1, y1;
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box box_of(const Seen& s)
{
    std::vector<double> b = s.numbers("box");
    return b.size() == 4 ? Box{b[0], b[1], b[2], b[3]} : Box{0, 0, 0, 0};
}

// The reader's view of a drawing file (empty when the reader is missing; *status says so).
std::vector<Seen> read_back(const std::string& dxf, int* status)
{
    CommandResult r =
        run_command("/usr/bin/python3 " + source_path("tests/platform/ezdxf_angles.py") + " dump '" + dxf + "'");
    *status = r.exitCode;
    std::vector<Seen> out;
    if (r.exitCode != 0) return out;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Seen s;
        words >> s.layout >> s.type;
        std::string w;
        while (words >> w) {
            size_t eq = w.find('=');
            if (eq != std::string::npos) s.values[w.substr(0, eq)] = w.substr(eq + 1);
        }
        out.push_back(s);
    }
    return out;
}

int render(const std::string& dxf, const std::string& png)
{
    CommandResult r = run_command("bash " + source_path("scripts/render.sh") + " '" + dxf + "' '" + png + "'");
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == kUnavailable) << r.output;
    return r.exitCode;
}

// A PNG picture of the default size (1600 pixels on the longer side) with some drawing on it: more
// than a thousand pixels that are not white paper.
void expect_picture(const std::string& png)
{
    std::ifstream in(png, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, "\x89PNG\r\n\x1a\n") << png;
    CommandResult r = run_command("/usr/bin/python3 -c 'import sys; from PIL import Image; i = Image.open(sys.argv[1])"
                                  ".convert(\"RGB\"); print(max(i.size), sum(1 for p in i.getdata() if p != (255, 255, 255)))' '" +
                                  png + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int longer = 0, inked = 0;
    std::istringstream(r.output) >> longer >> inked;
    EXPECT_EQ(longer, 1600) << png;
    EXPECT_GT(inked, 1000) << png;
}

// Where a block's offset (in block units, scaled by s) lands from the insertion point at the rotation.
std::vector<double> placed(const Seen& insert, double dx, double dy)
{
    const std::vector<double> at = insert.numbers("insert");
    const double r = insert.number("rotation", 0.0) * M_PI / 180.0, s = insert.number("xscale", 1.0);
    return {at[0] + s * (dx * std::cos(r) - dy * std::sin(r)), at[1] + s * (dx * std::sin(r) + dy * std::cos(r))};
}

class RenderTest : public ::testing::Test {
protected:
    TestFolder folder;
    void SetUp() override { start_fresh_host(); }
    void TearDown() override
    {
        EXPECT_EQ(cadhost::check_drawing(), "");
        reset_host();
    }
    void set_attreq(short on)
    {
        resbuf rb{};
        rb.restype = RTSHORT;
        rb.resval.rint = on;
        cadhost::force_sysvar("ATTREQ", rb);
    }
    // The module's insertion of a block at (x, y), scaled by s, turned by degrees.
    void insert(const char* name, double x, double y, double s, double degrees, const char* number = "1234",
                const char* elev = "1234.56", const char* desc = "Top back of curb")
    {
        const double at[3] = {x, y, 0};
        double toward[3];
        acutPolar(at, degrees * M_PI / 180.0, 1.0, toward);
        ASSERT_EQ(InsertBlock(name, at, s, s, toward, number, elev, desc, nullptr), 1) << name;
    }
};

// The README's main command on the example, then the picture and the reader's view of the drawing.
TEST_F(RenderTest, ExampleDrawingShowsReadableLabelsBesideTheirPoints)
{
    for (const char* f : {"site.crd", "survey.fld", "fld2tnx.ini"})
        fs::copy_file(source_path(std::string("examples/") + f), folder.path() / f);
    CommandResult job = run_command("cd " + folder.path().string() + " && " + bin_path("cadhost") + " --module " +
                                    bin_path("tarnex.arx") + " --module " + bin_path("companions.arx") +
                                    " --save site.dxf " + source_path("examples/start.lsp"));
    ASSERT_EQ(job.exitCode, 0) << job.output;
    const std::string dxf = folder.file("site.dxf");
    if (render(dxf, folder.file("site.png")) == kUnavailable) GTEST_SKIP() << "ezdxf or matplotlib is not installed";
    expect_picture(folder.file("site.png"));

    int status = 0;
    const std::vector<Seen> seen = read_back(dxf, &status);
    ASSERT_EQ(status, 0);
    // The example: drawing scale 10, text size 0.08 and symbol size 0.1 (0.2 trees, 0.15 manholes; the pad
    // corners have the plain point symbol SPT4).
    const double h = 10 * 0.08;
    const std::map<std::string, double> symbolSize = {
        {"TREE", 2.0}, {"MH", 1.5}, {"BLDGCOR", 1.0}, {"IRON", 1.0}, {"SPT4", 1.0}};
    int blocks = 0, symbols = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        const Seen& s = seen[i];
        if (s.layout != "*Model_Space" || s.type != "INSERT") continue;
        const std::string name = s.text("name");
        if (symbolSize.count(name)) {
            ++symbols;
            EXPECT_NEAR(s.number("xscale"), symbolSize.at(name), 1e-9) << name;
            continue;
        }
        ASSERT_EQ(name, "SRVPNO1");
        ++blocks;
        EXPECT_NEAR(s.number("xscale"), h, 1e-9) << "the point block is scaled by the label height";
        std::vector<Box> labels;
        for (size_t k = i + 1; k < seen.size() && seen[k].type == "ATTRIB"; ++k) {
            const Seen& a = seen[k];
            EXPECT_NEAR(a.number("height"), h, 1e-9) << a.text("tag") << " is h high";
            EXPECT_NEAR(a.number("rotation", 0.0), s.number("rotation", 0.0), 1e-9);
            if (a.text("tag") == "PT#") {
                const std::vector<double> want = placed(s, 1.25, 0.5), got = a.numbers("insert");
                EXPECT_NEAR(got[0], want[0], 1e-6);
                EXPECT_NEAR(got[1], want[1], 1e-6);
            }
            if (!a.text("text").empty()) labels.push_back(box_of(a));
        }
        ASSERT_FALSE(labels.empty()) << "every point shows its number";
        for (size_t a = 0; a < labels.size(); ++a)
            for (size_t b = a + 1; b < labels.size(); ++b)
                EXPECT_FALSE(labels[a].overlaps(labels[b])) << "labels " << a << " and " << b << " of block " << i;
    }
    EXPECT_GT(blocks, 100);
    EXPECT_GT(symbols, 30);
}

// Symbols, point blocks and texts turned by the module: degrees in the file, labels h high, placed
// by the block's offsets turned with the block.
TEST_F(RenderTest, TurnedSymbolsBlocksAndTextsReadAsTurned)
{
    set_attreq(1);
    const double h = 0.5;
    insert("TREE", 0, 0, 2.0, 30);
    insert("SRVPNO1", 0, 0, h, 30);
    insert("MH", 20, 0, 1.5, 359.5);
    insert("SRVPNO3", 20, 0, h, 359.5);
    insert("SRVPNO2", 0, -15, h, 135);
    const double at[3] = {10, -15, 0};
    ASSERT_EQ(make_text("Turned text", h, at, 60 * M_PI / 180.0, nullptr, nullptr), RTNORM);
    const std::string dxf = folder.file("turned.dxf");
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(dxf, &error)) << error;
    if (render(dxf, folder.file("turned.png")) == kUnavailable) GTEST_SKIP() << "ezdxf or matplotlib is not installed";
    expect_picture(folder.file("turned.png"));

    int status = 0;
    const std::vector<Seen> seen = read_back(dxf, &status);
    ASSERT_EQ(status, 0);
    struct Want {
        const char* name;
        double rotation, scale;
        double dx, dy;  // the PT# offset of the block (its alignment point where it is not left-aligned)
    };
    const Want wants[] = {{"TREE", 30, 2.0, 0, 0},       {"SRVPNO1", 30, h, 1.25, 0.5},
                          {"MH", 359.5, 1.5, 0, 0},      {"SRVPNO3", 359.5, h, 0, 1.25},
                          {"SRVPNO2", 135, h, -1.25, 0.5}};
    size_t next = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        const Seen& s = seen[i];
        if (s.layout != "*Model_Space") continue;
        if (s.type == "TEXT") {
            EXPECT_NEAR(s.number("rotation"), 60, 1e-9);
            EXPECT_NEAR(s.number("height"), h, 1e-12);
            continue;
        }
        if (s.type != "INSERT") continue;
        ASSERT_LT(next, std::size(wants));
        const Want& w = wants[next++];
        EXPECT_EQ(s.text("name"), w.name);
        EXPECT_NEAR(s.number("rotation"), w.rotation, 1e-9) << w.name << ": degrees in the file";
        EXPECT_NEAR(s.number("xscale"), w.scale, 1e-12) << w.name;
        for (size_t k = i + 1; k < seen.size() && seen[k].type == "ATTRIB"; ++k) {
            const Seen& a = seen[k];
            EXPECT_NEAR(a.number("rotation"), w.rotation, 1e-9) << w.name << " " << a.text("tag");
            EXPECT_NEAR(a.number("height"), h, 1e-12) << w.name << " " << a.text("tag");
            if (a.text("tag") != "PT#") continue;
            const std::vector<double> want = placed(s, w.dx, w.dy);
            const std::vector<double> got = a.numbers(a.values.count("align_point") ? "align_point" : "insert");
            EXPECT_NEAR(got[0], want[0], 1e-6) << w.name;
            EXPECT_NEAR(got[1], want[1], 1e-6) << w.name;
        }
    }
    EXPECT_EQ(next, std::size(wants));
}

// Every point block with long values, drawn at unit label height: the labels of one block never
// overprint each other nor a symbol of unit size at the point, and stay off the line along the
// block's x axis (a street or fence through the point).
TEST_F(RenderTest, PointBlockLayoutsKeepLabelsApartAndOffAUnitSymbol)
{
    set_attreq(1);
    for (int n = 0; n <= 9; ++n) {
        const std::string name = "SRVPNO" + std::to_string(n);
        insert(name.c_str(), 40.0 * n, 0, 1.0, 0, "12345", "12345.678", "Top back of curb");
    }
    const std::string dxf = folder.file("layouts.dxf");
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(dxf, &error)) << error;
    if (render(dxf, folder.file("layouts.png")) == kUnavailable) GTEST_SKIP() << "ezdxf or matplotlib is not installed";
    int status = 0;
    const std::vector<Seen> seen = read_back(dxf, &status);
    ASSERT_EQ(status, 0);
    int blocks = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].layout != "*Model_Space" || seen[i].type != "INSERT") continue;
        ++blocks;
        const std::vector<double> at = seen[i].numbers("insert");
        const Box unitSymbol{at[0] - 0.5, at[1] - 0.5, at[0] + 0.5, at[1] + 0.5};
        std::vector<std::pair<std::string, Box>> shown;
        for (size_t k = i + 1; k < seen.size() && seen[k].type == "ATTRIB"; ++k) {
            const Seen& a = seen[k];
            EXPECT_NEAR(a.number("height"), 1.0, 1e-12) << seen[i].text("name") << " " << a.text("tag");
            if ((static_cast<int>(a.number("flags", 0)) & 1) || a.text("text").empty()) continue;  // invisible
            shown.push_back({a.text("tag"), box_of(a)});
        }
        EXPECT_FALSE(shown.empty()) << seen[i].text("name");
        for (size_t a = 0; a < shown.size(); ++a) {
            EXPECT_FALSE(shown[a].second.overlaps(unitSymbol)) << seen[i].text("name") << " " << shown[a].first;
            const Box& b = shown[a].second;
            EXPECT_FALSE(b.y0 < at[1] && at[1] < b.y1)
                << seen[i].text("name") << " " << shown[a].first << ": linework along the block's x axis crosses it";
            for (size_t b = a + 1; b < shown.size(); ++b)
                EXPECT_FALSE(shown[a].second.overlaps(shown[b].second))
                    << seen[i].text("name") << ": " << shown[a].first << " and " << shown[b].first;
        }
    }
    EXPECT_EQ(blocks, 10);
}

// The symbols of the library are drawn one unit across, so that the symbol size of a definition is
// the size they are drawn at.
TEST_F(RenderTest, LibrarySymbolsAreOneUnitAcross)
{
    set_attreq(1);
    const char* names[] = {"SPT1", "SPT2", "SPT4", "CP", "BM", "MH", "IRON", "HYD", "UP",
                           "VALVE", "CB", "LP", "SIGN", "TREE", "BLDGCOR"};
    for (size_t i = 0; i < std::size(names); ++i) insert(names[i], 10.0 * i, 0, 1.0, 0);
    const std::string dxf = folder.file("symbols.dxf");
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(dxf, &error)) << error;
    int status = 0;
    const std::vector<Seen> seen = read_back(dxf, &status);
    if (status == kUnavailable) GTEST_SKIP() << "python3-ezdxf is not installed";
    ASSERT_EQ(status, 0);
    size_t next = 0;
    for (const Seen& s : seen) {
        if (s.layout != "*Model_Space" || s.type != "INSERT") continue;
        ASSERT_LT(next, std::size(names));
        EXPECT_EQ(s.text("name"), names[next]);
        const Box b = box_of(s);
        const double at = 10.0 * next++;
        const double across = std::max(b.x1 - b.x0, b.y1 - b.y0);
        EXPECT_GE(across, 0.85) << s.text("name");  // a triangle in the unit circle: 0.87
        EXPECT_LE(across, 1.0 + 1e-9) << s.text("name");
        EXPECT_LE(std::max(std::fabs(b.x0 - at), std::fabs(b.x1 - at)), 0.5 + 1e-9) << s.text("name");
        EXPECT_LE(std::max(std::fabs(b.y0), std::fabs(b.y1)), 1.0) << s.text("name") << " stands at its point";
    }
    EXPECT_EQ(next, std::size(names));
}

// Windows of the example drawing: the picture's shape follows the window, the point asked for stands
// in its middle; a point the drawing does not hold and a bad window are refused.
TEST_F(RenderTest, WindowsShowTheirPartOfTheDrawing)
{
    for (const char* f : {"site.crd", "survey.fld", "fld2tnx.ini"})
        fs::copy_file(source_path(std::string("examples/") + f), folder.path() / f);
    CommandResult job = run_command("cd " + folder.path().string() + " && " + bin_path("cadhost") + " --quiet --module " +
                                    bin_path("tarnex.arx") + " --module " + bin_path("companions.arx") +
                                    " --save site.dxf " + source_path("examples/start.lsp"));
    ASSERT_EQ(job.exitCode, 0) << job.output;
    struct Case {
        const char* options;
        int exitCode;
        int width, height;     // of the picture
        const char* message;   // of a refusal
    };
    const Case cases[] = {
        {"--around 183 3", 0, 1600, 1600, ""},  // the iron pin at 1010,4970, one unit across
        {"--box 1000,4960,1100,5010 --size 800", 0, 800, 400, ""},
        {"--around 999 5", 1, 0, 0, "has no point 999"},
        {"--box 1,2,3", 2, 0, 0, "--box takes X0,Y0,X1,Y1"},
        {"--size 0", 2, 0, 0, "--size takes a number of pixels"},
    };
    const std::string png = folder.file("window.png");
    for (const Case& c : cases) {
        fs::remove(png);
        CommandResult r = run_command("bash " + source_path("scripts/render.sh") + " " + folder.file("site.dxf") + " " + png +
                                      " " + c.options);
        if (r.exitCode == kUnavailable) GTEST_SKIP() << "ezdxf, Pillow or matplotlib is not installed";
        ASSERT_EQ(r.exitCode, c.exitCode) << c.options << "\n" << r.output;
        if (c.exitCode != 0) {
            EXPECT_NE(r.output.find(c.message), std::string::npos) << c.options << "\n" << r.output;
            EXPECT_FALSE(fs::exists(png)) << c.options;
            continue;
        }
        // Size, then the inked pixels of the middle ninth and of the rest.
        CommandResult facts = run_command(
            "/usr/bin/python3 -c 'import sys; from PIL import Image; i = Image.open(sys.argv[1]).convert(\"L\")"
            ".point(lambda v: 255 if v < 255 else 0); w, h = i.size; "
            "m = i.crop((w // 3, h // 3, 2 * w // 3, 2 * h // 3)).histogram()[255]; "
            "print(w, h, m, i.histogram()[255] - m)' " + png);
        ASSERT_EQ(facts.exitCode, 0) << facts.output;
        int w = 0, h = 0, middle = 0, rest = 0;
        std::istringstream(facts.output) >> w >> h >> middle >> rest;
        EXPECT_EQ(w, c.width) << c.options;
        EXPECT_EQ(h, c.height) << c.options;
        EXPECT_GT(middle + rest, 1000) << c.options;
        if (std::string(c.options).find("--around") == 0) {
            EXPECT_GT(middle, 1000) << "the point stands in the middle";
        }
    }
}

}  // namespace
