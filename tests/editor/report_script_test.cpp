// scripts/report-codes.sh on the bundled example: the module's own report through cadhost, without
// a person at the dialogs.
#include "common/run_command.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Runs the report script as a child process in a new folder and checks its exit code and output
// against the bundled survey example. The arguments are the kind of report, the coordinate file,
// the definition file and the ini file, in that order. One test takes a code out of the
// definitions to make its points undefined; the other goes through the remaining kinds and the
// error exits.
class ReportScript : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override { dir = fresh_test_folder("report_script_"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    CommandResult run(const std::string& args)
    {
        // Changes into the test's folder first, so files made in the working directory go away
        // with it. The arguments are joined into one shell line as they stand, so the paths in
        // them must hold no blanks.
        return run_command("cd " + dir.string() + " && BIN=" + std::string(TEST_BIN_DIR) + " bash " +
                           source_path("scripts/report-codes.sh") + " " + args);
    }
    // The example's definition file without the line of one code.
    std::string definitions_without(const std::string& code)
    {
        std::istringstream in(read_text(source_path("examples/survey.fld")));
        std::ofstream out(dir / "codes.fld");
        // Keeps the lines that don't begin with the code and a bar. The bar matters: "MH|" drops
        // the line of MH but would keep one of a longer code such as MHX.
        for (std::string line; std::getline(in, line);)
            if (line.rfind(code + "|", 0) != 0) out << line << "\n";
        // The stream is closed on return, so the file is complete before the script reads it.
        return (dir / "codes.fld").string();
    }
};

TEST_F(ReportScript, UndefinedCodesOfTheExampleWithOneCodeRemoved)
{
    const std::string crd = source_path("examples/site.crd");
    const CommandResult r = run("undefined " + crd + " " + definitions_without("MH") + " " +
                                source_path("examples/fld2tnx.ini"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The four points 179 to 182 lose their definition and appear as one range.
    EXPECT_NE(r.output.find("\nMH     <NOT DEFINED>           179-182\n"), std::string::npos) << r.output;
    // 189 counts the points read, not the undefined ones, which number 4.
    EXPECT_NE(r.output.find("\n189 points have 1 undefined codes.\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\nUndefined codes: 1\nMH              4 points\n"), std::string::npos) << r.output;

    // The same run with the full definitions shows that the removed line alone caused the finding.
    const CommandResult all = run("undefined " + crd + " " + source_path("examples/survey.fld") + " " +
                                  source_path("examples/fld2tnx.ini"));
    ASSERT_EQ(all.exitCode, 0) << all.output;
    EXPECT_NE(all.output.find("\nUndefined codes: 0\n"), std::string::npos) << all.output;
}

TEST_F(ReportScript, OtherKindsAndAMissingInput)
{
    const std::string crd = source_path("examples/site.crd");
    const std::string fld = source_path("examples/survey.fld");
    const std::string ini = source_path("examples/fld2tnx.ini");
    const CommandResult leica = run("leica " + crd + " " + fld + " " + ini);
    ASSERT_EQ(leica.exitCode, 0) << leica.output;
    // A match at position 0 proves that no heading comes before the list.
    EXPECT_EQ(leica.output.rfind("CURB,Curb\nGUT,Gutter\nEP,Edge of pavement\n", 0), 0u) << leica.output;
    const CommandResult codes = run("codes " + crd + " " + fld + " " + ini);
    ASSERT_EQ(codes.exitCode, 0) << codes.output;
    // code 7, full name 15, symbol 7, sizes 5, entity 8, layer 10, tie 5, linetype 10, description 11;
    // width 6 (2D polylines only), hard 5 (3D only), smooth 7, separate 9, distinct.
    EXPECT_NE(codes.output.find("\n--- Transportation ---\n"
                                "CURB    Curb                     0.10  0.08 2DPline  V-CURB     Open  continuous "
                                "Top back of 0.0        No     NONE     No\n"
                                "GUT     Gutter                   0.10  0.08 3DPline  V-CURB     Open  continuous "
                                "Flow line o       Yes  No     NONE     No\n"),
              std::string::npos)
        << codes.output;
    const CommandResult ranges = run("ranges " + crd + " " + fld + " " + ini);
    EXPECT_NE(ranges.output.find("\nMH     Sanitary manhole        179-182\n"), std::string::npos) << ranges.output;
    const CommandResult points = run("points " + crd + " " + fld + " " + ini);
    EXPECT_NE(points.output.find("\n189 total points"), std::string::npos) << points.output;

    const CommandResult missing = run("undefined " + (dir / "none.crd").string() + " " + fld + " " + ini);
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.output.find("cannot read " + (dir / "none.crd").string()), std::string::npos) << missing.output;
    // An unknown kind has its own exit code, 2, while the missing file above just has to give some
    // failure.
    EXPECT_EQ(run("totals " + crd + " " + fld).exitCode, 2) << "an unknown kind";
}

}  // namespace
