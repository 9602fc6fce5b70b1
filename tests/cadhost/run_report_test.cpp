// What a drawing run says: its summary, and the inputs it refuses, through the cadhost program.
#include "cadhost_run.h"

#include <cmath>
#include <fstream>
#include <limits>

namespace {

using RunReportJob = CadhostRun;

// Rows give northing before easting, while CrdPoint::Set takes easting first, so write_survey
// swaps the two: point 4, given as 5020, 1130, is stored with x 1130 and y 5020.
struct Shot {
    const char* name;
    double n, e, z;
    const char* desc;
};

// Replaces the example's coordinate file by these shots.
void write_survey(const std::string& crd, std::initializer_list<Shot> shots)
{
    // The old file goes first so that the run reads these shots alone and none of the example's
    // points. A failed ASSERT below ends only this helper; the calling test carries on.
    std::filesystem::remove(crd);
    CrdFile f;
    ASSERT_EQ(f.Open(crd.c_str(), 0, -1), 1);
    for (const Shot& s : shots) {
        CrdPoint p;
        p.Set(s.e, s.n, s.z, s.name, s.desc, "");
        ASSERT_NE(f.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr), 0) << s.name;
    }
}

// The example's settings with one key set to another value.
void set_setting(const std::string& ini, const std::string& key, const std::string& value)
{
    std::ifstream in(ini);
    // The whole file is gathered here before it is written back. A line counts as the key's only
    // when it starts with the key and "=" directly after it, so a longer key with the same
    // beginning keeps its value. When no line matches, no setting is added.
    std::string text, line;
    while (std::getline(in, line)) text += (line.rfind(key + "=", 0) == 0 ? key + "=" + value : line) + "\n";
    // The same path is truncated next, so reading has to be finished by now.
    in.close();
    std::ofstream(ini, std::ios::trunc) << text;
}

// Returns the text from the first place where start occurs up to the end of that line, or to the
// end of the output when no line end follows. The place need not be the beginning of a line. A
// missing text gives "", which fails the comparison and not the lookup.
std::string line_with(const std::string& output, const std::string& start)
{
    size_t at = output.find(start);
    if (at == std::string::npos) return "";
    return output.substr(at, output.find('\n', at) - at);
}

}  // namespace

// Each group of shots triggers one part of the summary. EP has a PC at point 3 with 4 and 5 left
// after it, which gives the single arc; XYZ supplies two points of an unknown code. In FENCE the
// line from 6 to 7 is left out, yet 7 to 8 is only 10 long and FENCE still counts as one figure.
TEST_F(RunReportJob, SummaryNamesWhatTheRunLeftOutOrAssumed)
{
    write_survey(file("site.crd"), {
                                       {"1", 5000, 1000, 100, "EP"},
                                       {"2", 5000, 1050, 100, "EP"},
                                       {"3", 5000, 1100, 100, "EP PC"},  // no PT follows
                                       {"4", 5020, 1130, 100, "EP"},
                                       {"5", 5050, 1140, 100, "EP"},
                                       {"6", 5100, 1000, 100, "FENCE"},
                                       {"7", 5100, 7000, 100, "FENCE"},  // 6000 from 6: over max_len
                                       {"8", 5110, 7000, 100, "FENCE"},
                                       {"9", 5200, 1000, 100, "XYZ"},
                                       {"10", 5200, 1010, 100, "XYZ"},
                                       {"11", 5300, 1000, 100, "MH TREE"},  // two codes: asked
                                   });
    set_setting(file("fld2tnx.ini"), "start_codemode", "0");  // ask what further words are
    CommandResult r = main_job_in(folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Curve at point 3 has no PT within its figure: drawn as one arc through points 3, 4 and 5."),
              std::string::npos)
        << r.output;
    // The whole line is compared, so an added part such as the "left out" count for coordinates
    // that are not finite would fail here.
    EXPECT_EQ(line_with(r.output, "Run summary:"), "Run summary: 11 points read, 12 drawn.") << r.output;
    EXPECT_EQ(line_with(r.output, "Figures drawn:"), "Figures drawn: EP 1, FENCE 1.") << r.output;
    EXPECT_EQ(line_with(r.output, "Codes the table does not define:"),
              "Codes the table does not define: XYZ (2 points, first 9).")
        << r.output;
    EXPECT_EQ(line_with(r.output, "Lines left out:"),
              "Lines left out: 1 over max_len, 0 over max_dz (settings of fld2tnx.ini).")
        << r.output;
    EXPECT_EQ(line_with(r.output, "Curves without a PT"), "Curves without a PT drawn as one arc: 1.") << r.output;
    // Nobody answers during the run, so the question about point 11 takes its default, and the
    // summary must name both the question and the setting that governs it.
    EXPECT_EQ(line_with(r.output, "Questions nobody answered"),
              "Questions nobody answered, taken with their defaults: \"Possible Multiple Codes Found\" 1 time "
              "(setting start_codemode).")
        << r.output;
    EXPECT_NE(r.output.find("Max length is the setting max_len of fld2tnx.ini."), std::string::npos) << r.output;
}

// One bad value is enough to drop a point: point 3 has only its elevation wrong, point 7 only its
// northing. That leaves 6 of 8 points.
TEST_F(RunReportJob, PointsWithoutFiniteCoordinatesAreNamedAndLeftOutOfTheFigures)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    write_survey(file("site.crd"), {
                                       {"1", 5000, 1000, 100, "EP"},
                                       {"2", 5000, 1050, 100, "EP"},
                                       {"3", 5000, 1100, nan, "EP"},
                                       {"4", 5020, 1130, 100, "EP"},
                                       {"5", 5050, 1140, 100, "EP"},
                                       {"6", 5100, 1000, 100, "FENCE"},
                                       {"7", inf, 1100, 100, "FENCE"},
                                       {"8", 5100, 1200, 100, "FENCE"},
                                   });
    CommandResult r = main_job_in(folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* name : {"3", "7"})
        EXPECT_NE(r.output.find(std::string("Point ") + name +
                                " of site.crd has a northing, easting or elevation that is not a finite number: it is "
                                "left out."),
                  std::string::npos)
            << name << "\n" << r.output;
    EXPECT_EQ(line_with(r.output, "Run summary:"),
              "Run summary: 8 points read, 6 drawn, 2 left out (coordinates not finite).")
        << r.output;
    EXPECT_EQ(line_with(r.output, "Figures drawn:"), "Figures drawn: EP 1, FENCE 1.") << r.output;
    // The figure goes on from the neighbours: the edge of pavement through 1, 2, 4 and 5.
    CommandResult dxf = run_command(
        "/usr/bin/python3 -c \"import ezdxf; m = ezdxf.readfile('" + file("site.dxf") +
        "').modelspace(); print([[tuple(round(c) for c in v[:2]) for v in e.get_points()] for e in "
        "m.query('LWPOLYLINE[layer==\\\"V-EP\\\"]')])\"");
    // Vertices come as easting, northing, and point 3 would have stood second to third as (1100,
    // 5000). The single inner list shows that the figure was not split at the gap. run_command
    // also captures standard error, so a Python message fails the comparison too.
    EXPECT_EQ(dxf.output, "[[(1000, 5000), (1050, 5000), (1130, 5020), (1140, 5050)]]\n") << dxf.output;
}

// A drawing run in start mode 3 on a coordinate file that is not there: an error naming it,
// nothing created, nothing drawn, nil.
TEST_F(RunReportJob, MissingCoordinateFileOfADrawingRunIsAnError)
{
    // A good run comes first, because the cases below open the site.dxf it makes and compare that
    // file with its bytes afterwards.
    ASSERT_EQ(main_job_in(folder.path()).exitCode, 0);
    const std::string drawing = read_text(file("site.dxf"));
    struct Case {
        const char* crd;
        const char* message;
    } cases[] = {
        {"gone.crd", "Error: The coordinate file gone.crd does not exist: nothing is drawn."},
        {"nofolder/gone.crd", "Error: The folder of the coordinate file nofolder/gone.crd does not exist: nothing is drawn."},
    };
    for (const Case& c : cases) {
        // The script turns a nil result into exit code 1. AutoLISP's print starts a new line
        // before the value, which is why "\nnil" is searched for below.
        write_text(file("draw.lsp"), std::string("(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
                                                 "(setq linkon1 0)\n"
                                                 "(setq drawn (vx:tarnex \"./\" 1 \"./\" \"./\" \"./\" 10.0 0.1 0.1 \"\" \"\" \"\" "
                                                 "\"\" \"SPT4\" \"Y\" 0.1 1.0 0.0 \"") +
                                         c.crd + "\" 3))\n(print drawn)\n(if (null drawn) (exit 1))\n");
        CommandResult r = cadhost("--open site.dxf --save site.dxf draw.lsp");
        EXPECT_EQ(r.exitCode, 1) << c.crd << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("\nnil"), std::string::npos) << "the call answers nil\n" << r.output;
        EXPECT_EQ(r.output.find("Run summary"), std::string::npos) << "nothing is drawn\n" << r.output;
        EXPECT_FALSE(std::filesystem::exists(file(c.crd))) << c.crd;
        EXPECT_FALSE(std::filesystem::exists(file("nofolder")));
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole drawings.
        EXPECT_TRUE(read_text(file("site.dxf")) == drawing) << c.crd << ": the drawing changed";
    }
}
