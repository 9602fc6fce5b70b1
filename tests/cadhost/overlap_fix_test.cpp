// The overlap fix after a drawing ("Fi&x Overlaps", fix_overlaps=1) on a dense survey: a street
// whose curb, walk, top and toe of bank are shot a metre or two apart, labelled by four point-block
// layouts and as texts. The drawing before and after the fix are compared by an independent reader
// (tests/cadhost/label_overlaps.py through ezdxf).
#include "cadhost_run.h"

#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/settings.h"
#include "util/cstring_helpers.h"

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

constexpr int kUnavailable = 77;  // ezdxf is missing
constexpr double kMaxShift = 60.0;  // text heights: the fix's farthest move

struct Line {
    const char* code;
    const char* fullName;
    const char* symbol;
    int block;       // point-block layout; -1: labels drawn as texts
    double offset;   // across the street
};
const Line kLines[] = {
    {"EP", "Edge of pavement", "SPT1", -1, -1.2},
    {"CURB", "Top back of curb", "SPT4", 1, 0.0},
    {"WALK", "Edge of walk", "SPT2", 2, 1.5},
    {"TOB", "Top of bank", "SPT4", 3, 3.5},
    {"TOE", "Toe of bank", "SPT1", 9, 5.0},
};

void write_definitions(const std::string& path)
{
    FieldCodeDef* head = nullptr;
    FieldCodeDef** tail = &head;
    auto add = [&](const char* code, const char* name, const char* symbol, double size, int block) {
        FieldCodeDef* d = new FieldCodeDef;
        bounded_copy(d->code, code);
        bounded_copy(d->description, name);
        bounded_copy(d->fullName, name);
        bounded_copy(d->symbol, symbol);
        bounded_copy(d->layer, (std::string("V-") + code).c_str());
        d->symbolSize = size;
        d->textSize = 0.08;
        d->entityType = 2;
        if (block < 0) d->attributeFormat = 1, d->showNorthing = d->showEasting = 0;
        else d->attributeBlock = block;
        *tail = d;
        tail = &d->next;
    };
    for (const Line& l : kLines) add(l.code, l.fullName, l.symbol, 0.1, l.block);
    add("TREE", "Tree", "TREE", 0.2, 1);
    add("MH", "Sanitary manhole", "MH", 0.15, 1);
    ASSERT_EQ(write_definition_file_at(path.c_str(), head), 1);
    delete_def_list(head);
}

// Stations every 5 units along a street with a bend; a tree behind the walk and a manhole in the
// street every fourth station.
void write_survey(const std::string& crd, int stations)
{
    CrdFile file;
    ASSERT_EQ(file.Open(crd.c_str(), 1, 1), 1);
    long number = 1;
    auto shot = [&](double e, double n, double z, const std::string& desc) {
        CrdPoint p;
        const std::string name = std::to_string(number++);
        p.Set(std::round(e * 1000) / 1000, std::round(n * 1000) / 1000, z, name.c_str(), desc.c_str(), "");
        ASSERT_TRUE(file.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr));
    };
    for (int s = 0; s < stations; ++s) {
        const double t = s * 5.0, bend = 0.002 * t;
        const double e = 1000.0 + 200.0 * std::sin(bend), n = 5000.0 + 200.0 * (1 - std::cos(bend));
        const double ux = -std::sin(bend), uy = std::cos(bend);
        const double along = 0.3 * std::sin(s * 1.7);
        for (const Line& l : kLines)
            shot(e + t * 0.0 + l.offset * ux + along, n + l.offset * uy + t, 100.0 + 0.01 * s + l.offset * 0.1, l.code);
        if (s % 4 == 1) shot(e + 8.0 * ux, n + 8.0 * uy + t, 101.0, "TREE");
        if (s % 4 == 3) shot(e - 3.0 * ux, n - 3.0 * uy + t, 99.0, "MH");
    }
}

class OverlapFix : public CadhostRun {
protected:
    void SetUp() override
    {
        CadhostRun::SetUp();
        write_definitions(file("dense.fld"));
        // The family's coordinate-geometry module as the module loads it from lspdir$ ("cogoutil"
        // of release 15): the companion stand-ins.
        std::filesystem::create_symlink(bin_path("companions.arx"), folder.path() / "cogoutil15.arx");
    }
    void TearDown() override
    {
        reset_settings();
        CadhostRun::TearDown();
    }
    void write_settings_with(int fix, const char* range = "")
    {
        reset_settings();
        bounded_copy(DefName, "dense.fld");
        rons = range;
        fix_overlaps = fix;
        start_codemode = -1;
        ASSERT_EQ(write_settings(file("fld2tnx.ini").c_str()), 0);
    }
    // Draws dense.crd (start mode 3, drawing scale 10: labels 0.8 high) and saves it as dxf; more
    // lines of AutoLISP run after the drawing.
    CommandResult draw(const std::string& dxf, const std::string& open = "", const std::string& after = "")
    {
        std::ofstream lsp(file("dense.lsp"), std::ios::binary);
        lsp << "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
               "(setq crdfile \"dense.crd\" linkon1 0 moltver \"15\")\n";
        if (open.empty() || after.empty())
            lsp << "(vx:tarnex \"./\" 1 \"./\" \"./\" \"./\" 10.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT4\" \"Y\" 0.1 1.0 0.0 "
                   "\"dense.crd\" 3)\n";
        lsp << after;
        lsp.close();
        return cadhost((open.empty() ? "" : "--open " + open + " ") + "--save " + dxf + " dense.lsp");
    }
    // The checker's summary line, or the reason it could not be had.
    CommandResult check(const std::string& before, const std::string& after, bool listMoved = false)
    {
        return run_command("/usr/bin/python3 " + source_path("tests/cadhost/label_overlaps.py") + " '" + file(before) +
                           "' '" + file(after) + "' " + std::to_string(kMaxShift) + (listMoved ? " list" : ""));
    }
    static long count_of(const std::string& summary, const std::string& key)
    {
        std::smatch m;
        return std::regex_search(summary, m, std::regex(key + "=([0-9.]+)")) ? std::stol(m[1]) : -1;
    }
};

TEST_F(OverlapFix, DenseSurveyEndsWithNoOverprintedLabelAndLeadersToFarLabels)
{
    write_survey(file("dense.crd"), 400);  // 2,200 shots
    write_settings_with(0);
    CommandResult before = draw("before.dxf");
    ASSERT_EQ(before.exitCode, 0) << before.output;
    write_settings_with(1);
    CommandResult after = draw("after.dxf");
    ASSERT_EQ(after.exitCode, 0) << after.output;
    EXPECT_NE(after.output.find("vx:cogoutil called: ./ 61 "), std::string::npos) << after.output;
    EXPECT_EQ(after.output.find("found no free place"), std::string::npos) << after.output;

    CommandResult r = check("before.dxf", "after.dxf");
    if (r.exitCode == kUnavailable) GTEST_SKIP() << "python3-ezdxf is not installed";
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_GT(count_of(r.output, "overlaps_before"), 1000) << "the survey is dense: " << r.output;
    EXPECT_GT(count_of(r.output, "labels"), 6000) << r.output;
    EXPECT_GT(count_of(r.output, "leaders"), 100) << r.output;
    EXPECT_LT(count_of(r.output, "moved"), count_of(r.output, "labels")) << "labels with room stay: " << r.output;

    // The fix run twice over the drawing: still no overprint, far labels with leaders, and the
    // point blocks' leaders replaced instead of added to.
    CommandResult twice = draw("twice.dxf", "before.dxf", "(vx:cogoutil \"./\" 61 \"\")\n(vx:cogoutil \"./\" 61 \"\")\n");
    ASSERT_EQ(twice.exitCode, 0) << twice.output;
    // A label text starts from where the first fix put it: moved again a little, it may lack a
    // leader from its first place.
    CommandResult same = check("before.dxf", "twice.dxf");
    std::istringstream faults(same.output);
    const std::regex textWithoutLeader("^FAIL label \\('[0-9]+', '[A-Z#]+=.*without a leader$");
    for (std::string line; std::getline(faults, line);) {
        if (line.rfind("FAIL ", 0) == 0) {
            EXPECT_TRUE(std::regex_search(line, textWithoutLeader)) << line;
        }
    }
    auto lines = [](const std::string& dxf) {
        std::istringstream in(dxf);
        size_t n = 0;
        for (std::string line; std::getline(in, line);)
            if (line == "LINE" || line == "LINE\r") ++n;
        return n;
    };
    const size_t once = lines(read_text(file("after.dxf"))), again = lines(read_text(file("twice.dxf")));
    EXPECT_GT(once, 100u);
    EXPECT_LT(again, once + once / 4) << "leaders of the first fix are replaced";
}

// Labels outside the range stay where they are drawn; those of the range keep clear of them.
TEST_F(OverlapFix, LabelsOutsideTheRangeStayAndAreKeptClearOf)
{
    write_survey(file("dense.crd"), 40);
    write_settings_with(0);
    ASSERT_EQ(draw("before.dxf").exitCode, 0);
    CommandResult after = draw("after.dxf", "before.dxf", "(vx:cogoutil \"./\" 61 \"1-100\")\n");
    ASSERT_EQ(after.exitCode, 0) << after.output;
    CommandResult r = check("before.dxf", "after.dxf", true);
    if (r.exitCode == kUnavailable) GTEST_SKIP() << "python3-ezdxf is not installed";
    // Points 101 on overprint each other as drawn: every fault named is theirs, and none moved.
    std::istringstream lines(r.output);
    std::string line;
    const std::regex name("\\('([0-9]+)'");
    while (std::getline(lines, line)) {
        if (line.rfind("FAIL ", 0) != 0 && line.rfind("MOVED ", 0) != 0) continue;
        const bool moved = line.rfind("MOVED ", 0) == 0;
        int names = 0;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), name); it != std::sregex_iterator(); ++it, ++names) {
            if (moved) {
                EXPECT_LE(std::stol((*it)[1]), 100) << line;
            } else {
                EXPECT_GT(std::stol((*it)[1]), 100) << line;
            }
        }
        EXPECT_GT(names, 0) << line;
    }
    EXPECT_GT(count_of(r.output, "moved"), 0) << r.output;

    // Another option of the utility is only recorded.
    CommandResult other = draw("other.dxf", "before.dxf", "(vx:cogoutil \"./\" 60 \"1-100\")\n");
    ASSERT_EQ(other.exitCode, 0) << other.output;
    CommandResult none = check("before.dxf", "other.dxf");
    EXPECT_EQ(count_of(none.output, "moved"), 0) << none.output;
}

}  // namespace

TEST_F(OverlapFix, WithoutTheCoordinateGeometryModuleTheRunSaysSo)
{
    std::filesystem::remove(folder.path() / "cogoutil15.arx");
    write_survey(file("dense.crd"), 10);
    write_settings_with(1);
    CommandResult r = draw("after.dxf");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("The overlap fix needs the coordinate-geometry module cogoutil15.arx in the program "
                            "folder; it could not be loaded, so the labels stay as drawn."),
              std::string::npos)
        << r.output;
}
