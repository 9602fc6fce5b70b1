// "vx:tarnex" in start mode 3 through the host program: the example definition file and the
// example coordinate file are read; the drawing itself comes with the drawing command.
#include "common/run_command.h"
#include "common/test_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(SiteStartup, StartModeThreeReadsTheExampleCoordinateFile)
{
    fs::path dir = fresh_test_folder("tarnex_site_startup_");
    fs::copy_file(source_path("examples/site.crd"), dir / "site.crd");
    std::string usr = dir.string() + "/";
    std::ofstream(dir / "answers.txt") << "file \"Specify Field Code Definition File\" "
                                       << source_path("examples/survey.fld") << "\n";
    std::ofstream(dir / "run.lsp") << "(vx:tarnex \"" << usr << "\" 1 \"" << usr << "\" \"" << usr << "\" \"" << usr
                                   << "\" 1.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT1\" \"Y\" 0.1 1.0 0.0 \"" << usr
                                   << "site.crd\" 3)\n";
    CommandResult r = run_command(bin_path("cadhost") + " --module " + bin_path("tarnex.arx") + " --module " +
                                  bin_path("companions.arx") + " --answers " + (dir / "answers.txt").string() + " " +
                                  (dir / "run.lsp").string());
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
