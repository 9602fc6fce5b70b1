// scripts/start-codes.sh: a definition file from the example's coordinate file and from code lists,
// through cadhost and the code-table dialog.
#include "common/run_command.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test works in a fresh folder of its own, which is removed with its contents afterwards, so
// output of one test cannot pass for that of another.
class StartCodesScript : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override { dir = fresh_test_folder("start_codes_"); }
    void TearDown() override { fs::remove_all(dir); }
    // Runs the script from inside the test folder, so relative names resolve there. BIN tells it
    // where the built programs are, and the example settings file is appended as the last argument
    // after those given in args.
    CommandResult run(const std::string& args)
    {
        return run_command("cd " + dir.string() + " && BIN=" + std::string(TEST_BIN_DIR) + " bash " +
                           source_path("scripts/start-codes.sh") + " " + args + " " +
                           source_path("examples/fld2tnx.ini"));
    }
    // The codes of a definition file, in file order.
    static std::vector<std::string> codes_of(const std::string& path)
    {
        // A code is the text before the first '|'; a line without one is taken whole. Empty lines
        // and lines starting with '#' are skipped, and duplicates are kept, so a code written
        // twice would show up in the comparison.
        std::vector<std::string> out;
        std::istringstream in(read_text(path));
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') out.push_back(line.substr(0, line.find('|')));
        return out;
    }
};

TEST_F(StartCodesScript, TheExamplesCoordinateFileGivesExactlyItsCodesAndDraws)
{
    // The first word of every description of the points text, its trailing digits cut.
    std::vector<std::string> expected;
    std::istringstream points(read_text(source_path("examples/site.txt")));
    std::string line;
    std::getline(points, line);  // header
    while (std::getline(points, line)) {
        // The description is what follows the last comma. One of "EP12 edge" gives the word EP12
        // and then, with its digits cut, EP. A code is added at its first appearance, so the
        // expected list also fixes the order.
        std::string desc = line.substr(line.rfind(',') + 1);
        std::string code = desc.substr(0, desc.find(' '));
        while (!code.empty() && std::isdigit(static_cast<unsigned char>(code.back()))) code.pop_back();
        if (std::find(expected.begin(), expected.end(), code) == expected.end()) expected.push_back(code);
    }
    // Without this an unreadable points file would leave an empty list, and the comparison below
    // could succeed with nothing checked.
    ASSERT_FALSE(expected.empty());

    const std::string fld = (dir / "crew.fld").string();
    const CommandResult r = run("crd " + source_path("examples/site.crd") + " " + fld);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> got = codes_of(fld);
    EXPECT_EQ(got, expected);

    // Same input and same output file as before, so the script meets a definition file that
    // already holds these codes.
    const CommandResult again = run("crd " + source_path("examples/site.crd") + " " + fld);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(codes_of(fld), expected) << "a second run adds nothing";

    // Drawing with it.
    fs::copy_file(source_path("examples/site.crd"), dir / "site.crd");
    std::ofstream ini(dir / "fld2tnx.ini");
    // The example settings are kept except for their DefName line, which is replaced by one naming
    // the file just made. The stream is closed before cadhost starts so that the whole text is on
    // disk by then.
    std::istringstream settings(read_text(source_path("examples/fld2tnx.ini")));
    while (std::getline(settings, line))
        if (line.rfind("DefName=", 0) != 0) ini << line << "\n";
    ini << "DefName=" << fld << "\n";
    ini.close();
    // The paths in the Lisp call are "./" and the drawing file is named without a folder, so the
    // command below has to change into the test folder first.
    write_text((dir / "draw.lsp").string(),
               "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\" linkon1 0)\n"
               "(vx:tarnex \"./\" 1 \"./\" \"./\" \"./\" 10.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT4\" \"Y\" 0.1 1.0 0.0 "
               "\"site.crd\" 3)\n");
    const CommandResult draw = run_command("cd " + dir.string() + " && " + bin_path("cadhost") + " --quiet --module " +
                                           bin_path("tarnex.arx") + " --module " + bin_path("companions.arx") +
                                           " --strict-answers --save out.dxf draw.lsp");
    ASSERT_EQ(draw.exitCode, 0) << draw.output;
    // Counts the drawn entities on three layers that bear the names of codes, which shows that the
    // generated definitions were really applied. It needs python3 with the ezdxf package.
    const CommandResult count = run_command(
        "/usr/bin/python3 -c \"import ezdxf,sys; m=ezdxf.readfile(sys.argv[1]).modelspace(); "
        "print(sum(1 for e in m if e.dxf.layer in ('EP','FENCE','MH')))\" " +
        (dir / "out.dxf").string());
    ASSERT_EQ(count.exitCode, 0) << count.output;
    EXPECT_GT(std::stoi(count.output), 0) << "points drawn on the layers named after their codes";
}

// One code list to import: from is the script's first argument and also names the output file,
// while codes holds the expected result in file order.
struct ListCase {
    const char* from;
    const char* file;
    std::string text;
    std::vector<std::string> codes;
};

TEST_F(StartCodesScript, CodeListsAndFailures)
{
    // Four layouts of the same kind of data, each with the code in its first field. The last has a
    // heading row and quoted fields, and neither the heading nor the quotes may reach the
    // definition file.
    const ListCase cases[] = {
        {"tds", "codes.txt", "FENCE wire fence\nEP edge\n", {"FENCE", "EP"}},
        {"tolvik", "codes.fcl", "EP,Y,N,EDGE,Edge\n", {"EP"}},
        {"eaglepoint", "ep.txt", "TR,Tree,DTREE,1,VEG,3,0,0,0,0,0,0,0,0\n", {"TR"}},
        {"ldd", "keys.csv", "Code,Format,Symbol,Layer\n\"EP\",\"Edge $1\",\"\",\"EDGE\"\n", {"EP"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.from);
        const std::string input = (dir / c.file).string();
        write_text(input, c.text);
        const std::string fld = (dir / (std::string(c.from) + ".fld")).string();
        const CommandResult r = run(std::string(c.from) + " " + input + " " + fld);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("Imported " + std::to_string(c.codes.size()) + " codes"), std::string::npos) << r.output;
        EXPECT_EQ(codes_of(fld), c.codes);
    }
    // The explicit length 9 keeps the zero byte and the x after it: 7 characters, the zero and one
    // more. Built from the bare literal, the string would end after "EP edge" and be a valid list.
    write_text((dir / "bin.txt").string(), std::string("EP edge\0x", 9));
    const CommandResult bin = run("tds " + (dir / "bin.txt").string() + " " + (dir / "b.fld").string());
    EXPECT_NE(bin.exitCode, 0);
    EXPECT_NE(bin.output.find("is not a code list"), std::string::npos) << bin.output;
    EXPECT_FALSE(fs::exists(dir / "b.fld")) << "no definition file is left behind";
    // none.csv is never written, so this run fails on reading its input.
    const CommandResult missing = run("ldd " + (dir / "none.csv").string() + " " + (dir / "n.fld").string());
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.output.find("cannot read"), std::string::npos) << missing.output;
    // A key table without a "Code" column: the converter answers 3.
    write_text((dir / "nocode.csv").string(), "Name,Format\n\"EP\",\"Edge\"\n");
    const CommandResult noCode = run("ldd " + (dir / "nocode.csv").string() + " " + (dir / "c.fld").string());
    EXPECT_NE(noCode.exitCode, 0);
    EXPECT_NE(noCode.output.find("Error: conversion error 3"), std::string::npos) << noCode.output;
}

}  // namespace
