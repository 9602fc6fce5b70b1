// The inspector through the cadhost program: a surveyor draws the survey, opens the inspector,
// picks a figure and recodes its points; the coordinate file, its history, the raw file and the
// drawing all change together.
#include "drawing_tags.h"
#include "inspector_fixture.h"

#include "common/dxf_audit.h"

#include <algorithm>
#include <map>

namespace {

using namespace inspector_test;

// Each line keeps its line end, so a change from "\r\n" to "\n" shows up in a comparison. A last
// line without a line end is kept too, and an empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

// A file that cannot be opened gives an empty map. Looking up a point then yields an empty
// description, so the caller's comparison fails instead of the program.
std::map<std::string, std::string> crd_descriptions(const std::string& path)
{
    std::map<std::string, std::string> out;
    CrdFile crd;
    if (!crd.Open(path.c_str(), 0, -1)) return out;
    CrdPoint pt;
    crd.SetRange(nullptr);
    while (crd.Next(&pt)) out[pt.GetName()] = pt.GetDescription();
    crd.Close();
    return out;
}

// The history records of that type, by point name.
std::vector<std::string> history_names(const std::string& path, int type)
{
    std::vector<std::string> out;
    CrdFile crd;
    if (!crd.Open(path.c_str(), 0, -1)) return out;
    // ReadHistory hands over a linked list that has to be freed with crd_free_history; the names
    // are copied out before that.
    CrdHistoryRecord* h = crd.ReadHistory(nullptr, nullptr, 1);
    for (const CrdHistoryRecord* r = h; r; r = r->next)
        if (r->type == type) out.push_back(r->key.buffer);
    crd_free_history(h);
    crd.Close();
    // Sorted as text, so "10" would come before "2". Duplicates are kept, and a point recorded
    // twice therefore fails the comparison.
    std::sort(out.begin(), out.end());
    return out;
}

// The same arguments that tarnex_arguments(3) gives to the drawing command, so the inspector works
// with the settings the survey was drawn with.
const char kOpen[] = "(print (vx:tnx_inspector \"./\" 1 \"./\" \"./\" \"./\" 10.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT4\" \"Y\" "
                     "0.1 1.0 0.0 \"site.crd\" 3))\n";

// Select the second EP figure, recode it to CURB2 with "Update raw file" on.
const char kRecode[] = R"(dialog "Field to Tarnex Inspector" has code_list
select code_list EP
expect tile DescEdit *varies*
select entity_list 5-7
expect tile DescEdit EP2
type DescEdit CURB2
click ApplyCodeBtn
dialog "Update Descriptions"
expect tile toggleRaw 1
click GenericOK
dialog "Field to Tarnex Inspector"
expect tile current_msg "Updated 3 points in the crd file."
select entity_list 1-4
select point_list 1
expect tile DescEdit EP1
type DescEdit EP1/fresh
click ApplyCodeBtn
dialog "Update Descriptions"
click GenericOK
dialog "Field to Tarnex Inspector"
expect tile current_msg "Updated 1 points in the crd file."
expect tile DescEdit EP1/fresh
click exit
)";

TEST_F(SurveyFolder, RecodeAFigureInTheCoordinateFileRawFileAndDrawing)
{
    write_survey_crd(path("site.crd"), [this](const char*) { return path("site.rw5"); });
    // Kept from before the run, since the command rewrites the raw file in place.
    const std::string rawBefore = read_text(path("site.rw5"));
    const CommandResult r = run(kOpen, kRecode);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The exit code is not relied on alone: a failed step of the dialog script and a prompt
    // without an answer are also looked for by their marks in the output.
    EXPECT_EQ(r.output.find("[script failed]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[no answer]"), std::string::npos) << r.output;

    // The coordinate file and its history.
    std::map<std::string, std::string> descs = crd_descriptions(path("site.crd"));
    for (const SurveyPoint& p : survey()) {
        const bool recoded = std::string(p.desc) == "EP2";
        // The script's "select point_list 1" counts rows from 0, so within figure 1-4 it picks
        // point 2, not point 1. Points 5, 6 and 7 become CURB2, point 2 becomes EP1/fresh, and the
        // others keep what survey() gave them.
        const std::string expected = recoded ? "CURB2" : std::string(p.name) == "2" ? "EP1/fresh" : p.desc;
        EXPECT_EQ(descs[p.name], expected) << "point " << p.name;
    }
    // write_survey_crd stored its records as type 20, so type 87 singles out those of the update:
    // one for each recoded point and none for the rest.
    EXPECT_EQ(history_names(path("site.crd"), 87), (std::vector<std::string>{"2", "5", "6", "7"}));

    // The raw file: only the description after "--" of the records of 5, 6 and 7.
    const std::vector<std::string> before = lines_of(rawBefore), after = lines_of(read_text(path("site.rw5")));
    // Has to hold before the loop, which reads both vectors with the same index.
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (after[i] == before[i]) continue;
        ++changed;
        const size_t cut = before[i].find("--");
        // The raw file has a second record of point 6 without "--". It has no description to
        // replace, so a change to it fails here.
        ASSERT_NE(cut, std::string::npos) << before[i];
        const bool two = before[i].find(",FP2,") != std::string::npos;
        // Everything up to and including the "--" must stay as it was. A record ending in "--EP2"
        // now ends in "--CURB2", with its line end intact.
        EXPECT_EQ(after[i], before[i].substr(0, cut + 2) + (two ? "EP1/fresh\r\n" : "CURB2\r\n"));
        // The commas on both sides matter: ",FP5," does not match the record of FP50, which also
        // reads EP2 but belongs to no point of the coordinate file and must stay unchanged.
        EXPECT_TRUE(two || before[i].find(",FP5,") != std::string::npos || before[i].find(",FP6,") != std::string::npos ||
                    before[i].find(",FP7,") != std::string::npos)
            << before[i];
    }
    // Points 5, 6 and 7 from the first update and point 2 from the second.
    EXPECT_EQ(changed, 4);
    EXPECT_TRUE(fs::exists(dir / "update.rw5"));

    // The drawing: the figure on the CURB layer, drawn once, its points not doubled.
    std::string error;
    ASSERT_TRUE(cadhost::load_dxf(path("out.dxf"), &error)) << error;
    const std::vector<TaggedEntity> tags = tagged_entities();
    // One entity with this list means that the old linework went when the new one was drawn; two
    // would mean that the figure was drawn over itself.
    EXPECT_EQ(count_tagged(tags, "5-7"), 1);
    EXPECT_EQ(count_tagged(tags, "5-7", "V-CURB"), 1);
    EXPECT_EQ(count_tagged(tags, "1-4", "V-EP"), 1);
    // Point 8 has been on a CURB figure from the start and was not touched, so the number of its
    // entities is what a recoded point should have.
    for (const char* p : {"5", "6", "7"}) EXPECT_EQ(count_tagged(tags, p), count_tagged(tags, "8")) << p;
    // out.dxf was loaded into the test process itself, and this fixture does not reset the host in
    // TearDown.
    cadhost::reset_drawing();
    expect_dxf_audit_clean(path("out.dxf"));
}

// The raw files named in the history: a missing one and a folder are named and passed over; the
// coordinate file takes every point, the raw file that exists its record.
TEST_F(SurveyFolder, MissingOrFolderRawFilesAreNamedAndSkipped)
{
    fs::create_directory(dir / "folder.rw5");
    write_survey_crd(path("site.crd"), [this](const char* name) {
        const std::string n = name;
        // Point 5 is sent to a file that does not exist, point 6 to a folder and the others to the
        // real raw file, so a single update meets all three cases.
        return n == "5" ? path("gone.rw5") : n == "6" ? path("folder.rw5") : path("site.rw5");
    });
    const std::string rawBefore = read_text(path("site.rw5"));
    const CommandResult r = run(kOpen, kRecode);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("The raw file " + path("gone.rw5") + " does not exist; it was not updated."), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("The raw file " + path("folder.rw5") + " is a folder; it was not updated."), std::string::npos)
        << r.output;
    std::map<std::string, std::string> descs = crd_descriptions(path("site.crd"));
    for (const char* p : {"5", "6", "7"}) EXPECT_EQ(descs[p], "CURB2") << p;
    // The expected text is the old file with two records replaced, those of points 7 and 2. The
    // records of 5 and 6 keep EP2 even in site.rw5, because their history names other files.
    std::string expected = rawBefore;
    const std::string was = "SS,OP1,FP7,AR0.00000,ZE90.00000,SD10.000000,--EP2\r\n";
    // If the record were not in the text, find would return npos and replace would throw, so a
    // change to survey_rw5 cannot go unnoticed here.
    expected.replace(expected.find(was), was.size(), "SS,OP1,FP7,AR0.00000,ZE90.00000,SD10.000000,--CURB2\r\n");
    const std::string two = "SS,OP1,FP2,AR0.00000,ZE90.00000,SD10.000000,--EP1\r\n";
    expected.replace(expected.find(two), two.size(), "SS,OP1,FP2,AR0.00000,ZE90.00000,SD10.000000,--EP1/fresh\r\n");
    EXPECT_EQ(read_text(path("site.rw5")), expected);
}

// Nothing changes: a description too long for the file's field, a description the points already
// have, a cancelled dialog, and "*varies*" applied unchanged.
TEST_F(SurveyFolder, UpdatesThatChangeNothing)
{
    write_survey_crd(path("site.crd"), [this](const char*) { return path("site.rw5"); });
    const std::string crdBefore = read_text(path("site.crd")), rawBefore = read_text(path("site.rw5"));
    // Forty characters against the limit of 31 that the message quotes.
    const std::string tooLong(40, 'C');
    // The steps build on each other within one dialog. "enter DescEdit" must open the same "Update
    // Descriptions" dialog as the button does, and cancelling it has to leave the message empty.
    const std::string answers = std::string(R"(dialog "Field to Tarnex Inspector"
select code_list EP
expect tile DescEdit *varies*
click ApplyCodeBtn
expect tile current_msg ""
select entity_list 5-7
type DescEdit )") + tooLong + R"(
click ApplyCodeBtn
expect tile current_msg "The description \")" + tooLong + R"(\" is longer than the 31 characters of the coordinate file; nothing was changed."
type DescEdit EP2
click ApplyCodeBtn
expect tile current_msg "No descriptions were changed."
type DescEdit CURB2
enter DescEdit
dialog "Update Descriptions"
click GenericCancel
dialog "Field to Tarnex Inspector"
expect tile current_msg ""
click exit
)";
    const CommandResult r = run(kOpen, answers);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("[script failed]"), std::string::npos) << r.output;
    EXPECT_EQ(read_text(path("site.crd")), crdBefore);
    EXPECT_EQ(read_text(path("site.rw5")), rawBefore);
    // No update record either: an attempt that changes nothing must not leave a trace in the
    // history.
    EXPECT_TRUE(history_names(path("site.crd"), 87).empty());
}

// Isolate and highlight change nothing the drawing keeps: the drawing saved after the inspector
// closes equals the one saved without it.
TEST_F(SurveyFolder, IsolateThenCloseLeavesTheSavedDrawing)
{
    write_survey_crd(path("site.crd"), [](const char*) { return std::string(); });
    // An empty script still draws the survey, as drawFirst is on by default. The result is renamed
    // so that both later runs open the same drawing.
    ASSERT_EQ(run("", "").exitCode, 0);
    fs::rename(dir / "out.dxf", dir / "drawn.dxf");
    auto reopen = [this](const std::string& script, const std::string& answers, const char* save) {
        write_text(path("answers.txt"), answers);
        write_text(path("run.lsp"), "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
                                    "(setq crdfile \"site.crd\" linkon1 0)\n" + script);
        return run_command("cd " + dir.string() + " && " + bin_path("cadhost") + " --module " + bin_path("tarnex.arx") +
                           " --module " + bin_path("companions.arx") + " --strict-answers --answers answers.txt --open drawn.dxf --save " +
                           save + " run.lsp");
    };
    // The baseline is a plain open and save, not drawn.dxf itself, so differences that come from
    // loading and saving alone drop out of the comparison.
    CommandResult r = reopen("(princ)\n", "", "plain.dxf");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The toggles are clicked before the selections, so TREE is isolated first and then CURB,
    // which means the first isolation has to be undone by the second. The dialog closes with the
    // isolation still on.
    r = reopen(kOpen, R"(dialog "Field to Tarnex Inspector"
click gbInspectorRestoreView
click gbInspectorHighlight
click gbInspectorIsolate
select code_list TREE
select code_list CURB
click exit
)",
               "isolated.dxf");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("[script failed]"), std::string::npos) << r.output;
    const std::vector<std::string> isolated = lines_of(read_text(path("isolated.dxf")));
    const std::vector<std::string> plain = lines_of(read_text(path("plain.dxf")));
    EXPECT_EQ(isolated.size(), plain.size());
    // Runs over the shorter of the two files; a difference in length has already been reported
    // above.
    for (size_t i = 0; i < std::min(isolated.size(), plain.size()); ++i)
        if (isolated[i] != plain[i]) {
            ADD_FAILURE() << "line " << i + 1 << ": " << isolated[i] << " instead of " << plain[i] << " (after "
                          << (i >= 4 ? plain[i - 4] + plain[i - 3] + plain[i - 2] + plain[i - 1] : "") << ")";
            // Stops at the first difference, since one added line would shift all the others. The
            // four lines before it go into the message, to show which entity it is in.
            break;
        }
    // The toggles are kept for the next opening.
    EXPECT_EQ(read_text(path("tnxinspector.ini")),
              "gbInspectorZoom=0\ngbInspectorIsolate=1\ngbInspectorHighlight=1\ngbInspectorRestoreView=1\n"
              "toggleRaw=1\ntoggleDrawOptions=0\n");
}

// "Code" puts the chosen code into "Desc:" without applying it; the view is refreshed 50 ms later.
TEST_F(SurveyFolder, CodeButtonFillsDescAndRefreshesTheView)
{
    write_survey_crd(path("site.crd"), [](const char*) { return std::string(); });
    const std::string crdBefore = read_text(path("site.crd"));
    // The wait of 100 ms is longer than the delay of the refresh, so the zooms are in the output
    // before the dialog closes.
    const CommandResult r = run(kOpen, R"(dialog "Field to Tarnex Inspector"
select code_list TREE
click CodeBtn
dialog "Select Field Code"
dclick DefList 1
dialog "Field to Tarnex Inspector"
expect tile DescEdit GUT
wait 100
click exit
)");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("[script failed]"), std::string::npos) << r.output;
    EXPECT_EQ(read_text(path("site.crd")), crdBefore);
    // Only the output from this dialog on is searched, so zooms made while drawing or when the
    // inspector opened are not counted.
    const size_t chosen = r.output.find("[dialog \"Select Field Code\"]");
    ASSERT_NE(chosen, std::string::npos);
    const std::string after = r.output.substr(chosen);
    // Halved and doubled about the same centre: the view as it was, drawn again.
    std::vector<std::string> zooms;
    for (const std::string& line : lines_of(after))
        if (line.rfind("Command: _.ZOOM _C ", 0) == 0) zooms.push_back(line);
    ASSERT_EQ(zooms.size(), 2u) << after;
    // The height is the last word of the echoed command. With a view 100 high the first zoom asks
    // for 50 and the second for 100. The tolerance is relative because the echoed numbers may be
    // rounded.
    const double first = std::stod(zooms[0].substr(zooms[0].rfind(' ') + 1));
    const double second = std::stod(zooms[1].substr(zooms[1].rfind(' ') + 1));
    EXPECT_NEAR(second, 2 * first, 1e-3 * second);
}

TEST_F(SurveyFolder, WrongArgumentsOpenNothing)
{
    write_survey_crd(path("site.crd"), [](const char*) { return std::string(); });
    // Two wrong calls, one starting with a number in place of a folder and one with a text as its
    // second argument. Nothing is drawn first, as the check of the arguments needs no drawing.
    const CommandResult r = run("(vx:tnx_inspector 1 1)\n(vx:tnx_inspector \"./\" \"x\")\n", "", false);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    size_t first = r.output.find("Error: tnx_inspector takes crdfile usrdir$ lspdir$ as arguments");
    ASSERT_NE(first, std::string::npos) << r.output;
    // The search starts just after the first message, so each of the two calls has to print its
    // own.
    EXPECT_NE(r.output.find("Error: tnx_inspector takes crdfile usrdir$ lspdir$ as arguments", first + 1), std::string::npos);
    EXPECT_EQ(r.output.find("[dialog"), std::string::npos);
}

}  // namespace
