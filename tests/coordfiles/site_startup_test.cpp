// "vx:tarnex" in start mode 3 through the host program: the example definition file and the
// example coordinate file are read; the drawing itself comes with the drawing command.
#include "common/run_command.h"
#include "common/test_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs "vx:tarnex" in start mode 3 on the coordinate file `crd` of dir.
CommandResult run_start_mode_three(const fs::path& dir, const std::string& crd)
{
    std::string usr = dir.string() + "/";
    std::ofstream(dir / "answers.txt") << "file \"Specify Field Code Definition File\" "
                                       << source_path("examples/survey.fld") << "\n";
    std::ofstream(dir / "run.lsp") << "(vx:tarnex \"" << usr << "\" 1 \"" << usr << "\" \"" << usr << "\" \"" << usr
                                   << "\" 1.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT1\" \"Y\" 0.1 1.0 0.0 \"" << usr << crd
                                   << "\" 3)\n";
    return run_command(bin_path("cadhost") + " --module " + bin_path("tarnex.arx") + " --module " +
                       bin_path("companions.arx") + " --answers " + (dir / "answers.txt").string() + " " +
                       (dir / "run.lsp").string());
}

}  // namespace

TEST(SiteStartup, StartModeThreeReadsTheExampleCoordinateFile)
{
    fs::path dir = fresh_test_folder("tarnex_site_startup_");
    fs::copy_file(source_path("examples/site.crd"), dir / "site.crd");
    CommandResult r = run_start_mode_three(dir, "site.crd");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Cancelling load file dialog box."), std::string::npos) << r.output;
    // The read succeeded: the run zoomed to the points it read and parsed.
    EXPECT_NE(r.output.find("Command: _.ZOOM 1000,4970 1354.1,5170"), std::string::npos) << r.output;
    // Then the drawing command ran in mode 3 and drew the points.
    EXPECT_NE(r.output.find("Drawing points ..."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Command: _.INSERT SRVPNO1"), std::string::npos) << r.output;
    EXPECT_EQ(fs::file_size(dir / "site.crd"), fs::file_size(source_path("examples/site.crd"))) << "read, not changed";
    fs::remove_all(dir);
}

// A C&G pair whose index header does not fit its nodes: the job names the file and goes on.
TEST(SiteStartup, DamagedCgIndexIsRefusedByName)
{
    fs::path dir = fresh_test_folder("tarnex_site_startup_");
    std::ifstream in(source_path("tests/fuzz/corpus/cg/finding-entry-count-beyond-the-node"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 5u + 1024u);
    ASSERT_EQ(bytes.substr(1, 4), std::string("\x00\x04\x00\x00", 4)) << "a 1024-byte data file";
    std::ofstream(dir / "site.crd", std::ios::binary) << bytes.substr(5, 1024);
    std::ofstream(dir / "site.idx", std::ios::binary) << bytes.substr(5 + 1024);
    CommandResult r = run_start_mode_three(dir, "site.crd");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Error: " + (dir / "site.idx").string() + " is damaged"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("AddressSanitizer"), std::string::npos) << r.output;
    EXPECT_EQ(fs::file_size(dir / "site.idx"), bytes.size() - 5 - 1024) << "the index is left as it was";
    fs::remove_all(dir);
}
