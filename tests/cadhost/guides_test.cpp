// The users' guides under docs/ against the readers: every settings key and every definition field
// the readers know is described, and the guide's worked example reads and draws as it says.
#include "cadhost_run.h"

#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/settings.h"

#include <algorithm>
#include <sstream>

namespace {

const std::string kSettingsGuide = "docs/settings-file.md";
const std::string kDefinitionGuide = "docs/definition-file.md";

// The indented lines of the guide's section titled heading that contain mark.
std::vector<std::string> example_lines(const std::string& guide, const std::string& heading, char mark)
{
    // A heading that is not found gives an empty list, which the callers catch by checking the
    // size or the joined text.
    std::istringstream in(read_text(source_path(guide)));
    std::vector<std::string> out;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Each "## " line switches the section on or off, so the next such heading ends it, while
        // a "### " line does not. Within it a line counts when it is indented by four spaces, does
        // not go on with '#' and holds mark. A line with both '|' and ',' would be returned for
        // either mark.
        if (line.rfind("## ", 0) == 0) inside = line == "## " + heading;
        else if (inside && line.rfind("    ", 0) == 0 && line[4] != '#' && line.find(mark) != std::string::npos)
            out.push_back(line.substr(4));
    }
    return out;
}

using Guides = CadhostRun;

}  // namespace

TEST(GuideText, DescribesEverySettingKey)
{
    const std::string guide = read_text(source_path(kSettingsGuide));
    const SettingKey* keys = setting_keys();
    for (int i = 0; i < kSettingCount; ++i)
        EXPECT_NE(guide.find(std::string("| `") + keys[i].key + "` |"), std::string::npos)
            << kSettingsGuide << " has no row for the key " << keys[i].key;
}

TEST(GuideText, DescribesEveryDefinitionFieldInItsPlace)
{
    FieldCodeDef blank;
    const std::string written = format_definition_line(blank);
    // Fields are separated by bars, so a blank definition must show one bar fewer than there are
    // fields. This ties kDefFieldCount to what the writer really puts out before the loop relies
    // on it.
    ASSERT_EQ(std::count(written.begin(), written.end(), '|'), kDefFieldCount - 1) << "the writer's line: " << written;
    const std::string guide = read_text(source_path(kDefinitionGuide));
    const char* const* names = definition_field_names();
    // Rows are numbered from 1 while names is indexed from 0: names[0] must stand in row 1. A
    // field described under another number fails.
    for (int i = 0; i < kDefFieldCount; ++i)
        EXPECT_NE(guide.find("| " + std::to_string(i + 1) + " | `" + names[i] + "` |"), std::string::npos)
            << kDefinitionGuide << " has no row " << i + 1 << " for the field " << names[i];
}

TEST(GuideText, WorkedDefinitionsReadAsDescribed)
{
    const std::vector<std::string> lines = example_lines(kDefinitionGuide, "A worked example", '|');
    // The count must hold before going on: want has six entries and is read with the same index,
    // and defs[3] is used further down.
    ASSERT_EQ(lines.size(), 6u);
    std::vector<FieldCodeDef> defs(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // lines is const, so the reader is handed a writable copy. The copy is gone after each
        // pass, so the checks below need definitions that no longer depend on its buffer.
        std::string line = lines[i];
        read_definition_line(line.data(), &defs[i], nullptr);
    }
    struct Expected {
        const char* code;
        short entityType, tie, hard;
        int realZ;
        const char* linetype;
        const char* symbol;
        double symbolSize;
        const char* companions;
    };
    // Matched to the guide's lines by position, so reordering the example means reordering this
    // table too.
    const Expected want[] = {
        {"EP", 2, 1, 0, 0, "dashed", "", 0.1, ""},          {"TOE", 3, 1, 1, 1, "continuous", "", 0.1, ""},
        {"BLDG", 2, 0, 0, 0, "continuous", "", 0.1, ""},    {"MH", 0, 1, 0, 1, "BYLAYER", "MH", 0.15, ""},
        {"FENCE", 1, 1, 0, 0, "fence", "", 0.1, "GATE"},    {"GATE", 1, 1, 0, 0, "continuous", "", 0.1, ""},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const FieldCodeDef& d = defs[i];
        const Expected& w = want[i];
        EXPECT_STREQ(d.code, w.code);
        EXPECT_EQ(d.entityType, w.entityType) << w.code;
        EXPECT_EQ(d.tie, w.tie) << w.code;
        EXPECT_EQ(d.hardBreakline, w.hard) << w.code;
        EXPECT_EQ(d.realZ, w.realZ) << w.code;
        EXPECT_STREQ(d.linetype, w.linetype) << w.code;
        EXPECT_STREQ(d.symbol, w.symbol) << w.code;
        EXPECT_DOUBLE_EQ(d.symbolSize, w.symbolSize) << w.code;
        // The text size is the same in all six definitions and is therefore not a column of the
        // table.
        EXPECT_DOUBLE_EQ(d.textSize, 0.08) << w.code;
        EXPECT_STREQ(d.companionCodes, w.companions) << w.code;
    }
    const FieldCodeDef& mh = defs[3];
    // This stops the test before the lines below would follow a null pointer. It asks for at least
    // two attributes; a third would go unnoticed.
    ASSERT_TRUE(mh.attributes && mh.attributes->next) << "MH keeps two custom attributes";
    EXPECT_STREQ(mh.attributes->tag.buffer, "RIM");
    EXPECT_STREQ(mh.attributes->value.buffer, "0.00");
    EXPECT_STREQ(mh.attributes->next->tag.buffer, "TYPE");
    EXPECT_STREQ(mh.attributes->next->value.buffer, "SAN");
    EXPECT_EQ(mh.attributeBlock, 1);
}

// The worked example's definitions and shots through the import and the main job, the drawing read
// back by ezdxf.
TEST_F(Guides, WorkedExampleDrawsAsDescribed)
{
    std::string fld, points;
    // Both lists come from the same section of the guide: bars mark the definitions, commas the
    // shots.
    for (const std::string& l : example_lines(kDefinitionGuide, "A worked example", '|')) fld += l + "\r\n";
    for (const std::string& l : example_lines(kDefinitionGuide, "A worked example", ',')) points += l + "\n";
    ASSERT_FALSE(points.empty());
    write_text(file("survey.fld"), fld);
    write_text(file("shots.txt"), points);
    // The fixture has copied the example's own site.crd here; with it gone, the points drawn are
    // those of the import.
    std::filesystem::remove(file("site.crd"));
    CommandResult import = run_command("cd '" + folder.path().string() + "' && BIN='" + std::string(TEST_BIN_DIR) +
                                       "' bash " + source_path("scripts/import-points.sh") + " shots.txt site.crd");
    ASSERT_EQ(import.exitCode, 0) << import.output;
    CommandResult r = main_job_in(folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Prints one line per entity, with just the properties checked below. A 3D polyline gives the
    // heights of its vertices, any other POLYLINE the x of its first vertex, and block inserts are
    // listed on V-UTIL only.
    write_text(file("read.py"), R"(import sys, ezdxf
for e in ezdxf.readfile(sys.argv[1]).modelspace():
    t, layer = e.dxftype(), e.dxf.layer
    if t == "LWPOLYLINE":
        print(t, layer, int(e.closed), len(e), e.dxf.linetype, e.dxf.elevation)
    elif t == "POLYLINE" and e.is_3d_polyline:
        print(t, layer, " ".join("%.1f" % v.dxf.location.z for v in e.vertices))
    elif t == "POLYLINE":
        print("2D", layer, "%.0f" % e.vertices[0].dxf.location.x)
    elif t == "INSERT" and layer == "V-UTIL":
        print(t, layer, e.dxf.name, "%.2f" % e.dxf.xscale)
)");
    // The interpreter is named by its full path, so PATH does not choose it; it must have ezdxf,
    // or the exit code fails the test.
    CommandResult read = run_command("/usr/bin/python3 " + file("read.py") + " " + file("site.dxf"));
    ASSERT_EQ(read.exitCode, 0) << read.output;
    // "LWPOLYLINE V-BLDG 1 4 Continuous 0.0" reads as closed, four vertices, elevation 0.0. The MH
    // symbol of size 0.15 is inserted at scale 1.50, ten times its size. Lines are searched for
    // one by one, so their order and any additional entities are not checked.
    for (const char* line : {"LWPOLYLINE V-EP 0 3 dashed 0.0", "POLYLINE V-TOPO 98.2 98.6 99.1",
                             "LWPOLYLINE V-BLDG 1 4 Continuous 0.0", "INSERT V-UTIL MH 1.50",
                             "INSERT V-UTIL SRVPNO1 0.80", "2D V-FENCE 1000", "2D V-FENCE 1020", "2D V-FENCE 1025"})
        EXPECT_NE(read.output.find(line), std::string::npos) << line << "\n" << read.output;
}
