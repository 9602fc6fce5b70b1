/*
 * Checks how acedFindFile resolves names: without regard to case, with a .dxf satisfying a request
 * for the .dwg of the same name, and with RTERROR when nothing is found or the path is too long
 * for the caller's buffer.
 */
#include "cadhost/adscodes.h"
#include "cadhost/support.h"
#include "common/run_command.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(SupportPathTest, FindFileAsTheHostDoes)
{
    char out[CADHOST_FIND_FILE_SIZE];
    ASSERT_EQ(acedFindFile("acad.lin", out), RTNORM);
    EXPECT_EQ(fs::path(out).filename(), "acad.lin");
    ASSERT_EQ(acedFindFile("ACAD.LIN", out), RTNORM) << "names without case";
    ASSERT_EQ(acedFindFile("MH.dwg", out), RTNORM) << "a drawing found by its symbol drawing";
    EXPECT_EQ(fs::path(out).filename(), "MH.dwg");
    EXPECT_TRUE(fs::exists(fs::path(out).replace_extension(".dxf")));
    EXPECT_EQ(acedFindFile("MH.dxf", out), RTNORM) << "the symbols folder is searched";
    EXPECT_EQ(acedFindFile("nosuch_ui_support.dwg", out), RTERROR);
    EXPECT_EQ(acedFindFile("", out), RTERROR);

    fs::path dir = fs::temp_directory_path() / "ui_support_FindFileAsTheHostDoes";
    fs::create_directories(dir);
    std::ofstream(dir / "SYM.dxf") << "0\nEOF\n";
    std::string dwg = (dir / "SYM.dwg").string();
    ASSERT_EQ(acedFindFile(dwg.c_str(), out), RTNORM);
    // Just SYM.dxf exists in the folder, yet the path handed back is the .dwg one that was asked
    // for.
    EXPECT_EQ(std::string(out), dwg);
    // Two folder names of 150 characters push the path past 300 while each name stays short enough
    // to create.
    fs::path deep = dir / std::string(150, 'a') / std::string(150, 'b');
    fs::create_directories(deep);
    std::ofstream(deep / "long.lin") << ";;\n";
    EXPECT_EQ(acedFindFile((deep / "long.lin").string().c_str(), out), RTERROR) << "a path that does not fit";
    fs::remove_all(dir);
}
