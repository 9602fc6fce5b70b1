// The example's main job through cadhost: every missing or damaged input is reported, fails the run
// and leaves the drawing of an earlier run as it was.
#include "cadhost_run.h"

#include <algorithm>

namespace {

using MainJob = CadhostRun;

// Runs the example's main job in folders of its own and checks the exit code, the messages and the
// saved site.dxf. Each BadInput row describes one input to remove or overwrite; the test that
// walks the rows first makes a good drawing, then gives every row a fresh copy of the example with
// that drawing in it. shows() looks up the expected texts in the output. The remaining tests cover
// a good run, a run with a single linework entity, and a second run over its own output.
struct BadInput {
    const char* name;
    const char* file;      // the input changed
    bool remove;           // removed, else replaced by contents
    const char* contents;
    std::vector<std::string> messages;  // each one of these texts, or one of its '|' alternatives
};

// Tries the pieces between the bars from left to right and stops at the first one found in the
// output. For "A|B" it looks for A, moves past the bar, looks for B, and ends as no bar is left.
// An empty piece, as after a trailing bar, would match any output, so the texts must not end in
// one.
bool shows(const std::string& output, const std::string& alternatives)
{
    size_t from = 0;
    while (from <= alternatives.size()) {
        size_t bar = alternatives.find('|', from);
        std::string one = alternatives.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        if (output.find(one) != std::string::npos) return true;
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    return false;
}

}  // namespace

TEST_F(MainJob, DrawsAndSavesTheExample)
{
    CommandResult r = main_job_in(folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("<Selection set: "), std::string::npos);
    EXPECT_EQ(r.output.find("nothing saved"), std::string::npos);
    EXPECT_NE(read_text(file("site.dxf")).find("TARNEX"), std::string::npos);
}

TEST_F(MainJob, EachBadInputIsNamedAndLeavesTheDrawing)
{
    // This good run supplies the earlier drawing that each failing run has to leave alone.
    ASSERT_EQ(main_job_in(folder.path()).exitCode, 0);
    const std::string drawing = read_text(file("site.dxf"));
    const std::string noLinework = "No linework was drawn from site.crd: see the messages above.";
    const BadInput cases[] = {
        {"missing coordinate file", "site.crd", true, "",
         {"Cannot read the coordinate file site.crd: it is missing or unreadable."}},
        {"missing definition file", "survey.fld", true, "",
         {"Error: Field code definition file survey.fld could not be opened.", noLinework}},
        {"missing settings file", "fld2tnx.ini", true, "",
         {"Cannot read the settings file fld2tnx.ini: it is missing or unreadable."}},
        {"damaged coordinate file", "site.crd", false, "\x01\x02 not a coordinate file \xff\xfe\x03",
         {"Could not open file: site.crd|Failed to open coordinate file", noLinework}},
        {"damaged definition file", "survey.fld", false, "\x01\x02 no codes here\n\xff|\xfe|\n",
         {"survey.fld is not a field code definition file: line 1 is no definition line.", noLinework}},
        {"definition file of points", "survey.fld", false,
         "### points\n1,5000.000,1000.000,100.000,EP\n2,5000.000,1050.000,100.000,EP\n",
         {"survey.fld is not a field code definition file: line 2 is no definition line.", noLinework}},
        {"definition file of notes", "survey.fld", false, "these are notes\nno codes\n",
         {"survey.fld is not a field code definition file: line 1 is no definition line."}},
        {"definition file of short lines", "survey.fld", false, "EP\nCURB\n", {"survey.fld holds no field code definition."}},
        {"damaged settings file", "fld2tnx.ini", false, "\x01\x02\n=\xff\n",
         {"fld2tnx.ini is not a settings file: line 1 holds binary data.", noLinework}},
        {"definition file as settings file", "fld2tnx.ini", false,
         "### Code | Full Name| Symbol\nEP|Edge||0.1|V-EP|2|1|dashed\n",
         {"fld2tnx.ini is not a settings file: line 1 is neither a header nor a file name."}},
    };
    int number = 0;
    for (const BadInput& c : cases) {
        // A folder for each case keeps one case's damage out of the next.
        std::filesystem::path dir = folder.path() / ("case" + std::to_string(++number));
        std::filesystem::create_directories(dir);
        copy_example_into(dir);
        write_text((dir / "site.dxf").string(), drawing);
        if (c.remove) std::filesystem::remove(dir / c.file);
        else write_text((dir / c.file).string(), c.contents);
        CommandResult r = main_job_in(dir);
        EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.output;
        for (const std::string& m : c.messages) EXPECT_TRUE(shows(r.output, m)) << c.name << ": " << m << "\n" << r.output;
        EXPECT_NE(r.output.find("cadhost: nothing saved: the run failed, site.dxf is left as it was"), std::string::npos)
            << c.name << "\n" << r.output;
        EXPECT_TRUE(read_text((dir / "site.dxf").string()) == drawing) << c.name << ": the drawing changed";
        if (!c.remove) {
            // A damaged input must also survive the run byte for byte, not be rewritten with
            // defaults.
            EXPECT_TRUE(read_text((dir / c.file).string()) == c.contents) << c.name << ": the input changed";
        }
    }
}

// The script decides by the module's answer alone: one linework entity is a drawing.
TEST_F(MainJob, OneLineworkEntityIsSaved)
{
    write_text(file("survey.fld"), "DEFAULT|Default|SPT4|0.1|V-MISC|0|1|BYLAYER\r\n");  // only the tree's CIR4 is linework
    CommandResult r = main_job_in(folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The summary script lists the entities by type and layer. Searching for POLYLINE also rules
    // out LWPOLYLINE, which contains it.
    const CommandResult summary = run_command("awk -f " + source_path("scripts/drawing-summary.awk") + " " + file("site.dxf"));
    EXPECT_NE(summary.output.find("1 CIRCLE       on V-MISC"), std::string::npos) << summary.output;
    EXPECT_EQ(summary.output.find("POLYLINE"), std::string::npos) << summary.output;
}

TEST_F(MainJob, SecondRunReplacesTheFirstRunsOutput)
{
    ASSERT_EQ(main_job_in(folder.path()).exitCode, 0);
    const std::string first = read_text(file("site.dxf"));
    CommandResult again = main_job_in(folder.path());
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const std::string second = read_text(file("site.dxf"));
    // The line breaks around INSERT make the search match only a whole line of the DXF text, not
    // the word inside a longer value.
    auto inserts = [](const std::string& dxf) {
        size_t n = 0;
        for (size_t at = dxf.find("\nINSERT\r\n"); at != std::string::npos; at = dxf.find("\nINSERT\r\n", at + 1)) ++n;
        return n;
    };
    // Guards the next check, which would also hold if both drawings had no inserts at all.
    EXPECT_GT(inserts(first), 100u);
    EXPECT_EQ(inserts(second), inserts(first)) << "erase_old=1: the earlier points are replaced, not doubled";
}
