// Whole scripts under `cadhost --answers`, with nobody at the keyboard.
#include "common/run_command.h"
#include "common/test_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Each test writes a script, and usually an answers file, into the folder, runs cadhost as a child
// process, and judges it by exit code and captured output alone.
class CadhostAnswersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // pts.crd has to exist before the run: an open request refuses a missing file, and the
        // first test answers one with pts, to which the extension crd is added.
        dir = fresh_test_folder("ui_cadhost_");
        std::ofstream(dir / "pts.crd") << "x";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode keeps the \r\n of an answers text as written. The temporary stream is closed at
    // the end of the statement, so the file is complete before run() starts cadhost.
    void write(const char* name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
    CommandResult run(const std::string& options)
    {
        return run_command(bin_path("cadhost") + " --module " + bin_path("ask.arx") + " " + options + " " +
                           (dir / "script.lsp").string());
    }
    fs::path dir;
};

// Makes one request of each kind. princ prints every returned value straight after the request's
// own echo, so a test can match both as one string.
const char* kScript =
    "(princ (test:getstring \"\\nName: \"))\n"
    "(princ (test:getkword \"Yes No\" \"\\nAgain? \"))\n"
    "(princ (test:getpoint \"\\nPick: \"))\n"
    "(princ (test:msgbox \"Replace?\" \"Tarnex Message\" 4))\n"
    "(princ (test:getfiled \"Open Points\" \"crd\" 0))\n"
    "(princ (c:getfiled \"u\" \"Specify Field Code Definition File\" \"\" \"fld\" 33))\n"
    "(princ (test:alert \"Done.\"))\n"
    "(princ (vx:moltutil \"u\" 33 \"p\" \"SYM\" 1))\n";

}  // namespace

TEST_F(CadhostAnswersTest, AWholeScriptRunsOnItsAnswers)
{
    write("script.lsp", kScript);
    // The three prompt answers stand in the order of the script's prompts. The file answers go by
    // title: "Open*" takes Open Points and * is left for the other dialog. In the lisp line, *
    // stands for the argument "p". The comment line and the \r\n ends must be accepted too.
    write("answers.txt", "# a session\r\nprompt text \"Fence Line\"\r\nprompt text n\r\nprompt point 1.5,2.5,0\r\n"
                         "msgbox no\r\nfile \"Open*\" " + (dir / "pts").string() + "\r\nfile * cancel\r\n"
                         "press molt_alert ok\r\nlisp vx:moltutil \"u\" 33 * \"SYM\" 1 => \"shown\"\r\n");
    CommandResult r = run("--answers " + (dir / "answers.txt").string() + " --strict-answers");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Most of these join an echo to the value printed after it: the typed n comes back as the
    // keyword No, the No button as 7, and a cancelled file dialog as nil.
    for (const std::string& s : std::vector<std::string>{"\nName: Fence Line\n", "Fence Line", "\nAgain? n\nNo", "(1.5 2.5 0.0)", "-> No\n7",
                                 "[file dialog] Open Points -> " + (dir / "pts.crd").string(),
                                 "[file dialog] Specify Field Code Definition File -> cancel\nnil",
                                 "[dialog molt_alert] msg: Done.", "done 1\n1", "shown"})
        EXPECT_NE(r.output.find(s), std::string::npos) << s << "\n" << r.output;
    EXPECT_EQ(r.output.find("unused answer"), std::string::npos);
}

TEST_F(CadhostAnswersTest, CommandsAndPromptsOfAScriptMakeTheDrawing)
{
    // PLINE stays open from one top-level form to the next. The prompted point is its second
    // vertex and the empty string ends it, so test:last is asked once before and once after the
    // polyline exists.
    write("script.lsp",
          "(test:command \"_.PLINE\" '(0.0 0.0))\n"
          "(setq p (test:getpoint \"\\nNext point: \"))\n"
          "(test:command p)\n"
          "(princ (test:last))\n"
          "(princ (test:command \"\"))\n"
          "(princ (test:last))\n"
          "(princ (test:command \"_.ZOOM\" \"_E\"))\n"
          "(princ (test:command \"_.FROB\"))\n");
    write("answers.txt", "prompt point 5,5\n");
    CommandResult r = run("--answers " + (dir / "answers.txt").string() + " --strict-answers --save " +
                          (dir / "out.dxf").string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("\nNext point: 5,5\n"), std::string::npos) << r.output;
    // The 5,5 from the prompt reaches PLINE as 5,5,0, and the nil behind it is the first
    // test:last.
    EXPECT_NE(r.output.find("\nPLINE 5,5,0\nnil"), std::string::npos) << "nothing is made while PLINE is open";
    EXPECT_NE(r.output.find("Command: _.PLINE 0,0"), std::string::npos) << r.output;
    // T is what the closing (test:command "") returned, printed directly before the LWPOLYLINE of
    // the second test:last.
    EXPECT_NE(r.output.find("TLWPOLYLINE"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Unknown command \"FROB\""), std::string::npos) << r.output;
    std::ifstream in(dir / "out.dxf", std::ios::binary);
    std::stringstream dxf;
    dxf << in.rdbuf();
    EXPECT_NE(dxf.str().find("LWPOLYLINE"), std::string::npos) << "the drawing the script made is saved";
}

TEST_F(CadhostAnswersTest, LeftoverAndMissingAnswersAreReported)
{
    write("script.lsp", "(princ (test:getstring \"\\nName: \"))\n(princ (test:msgbox \"Saved.\" \"Tarnex Message\" 0))\n");
    write("answers.txt", "prompt text a\nprompt text b\nfile * cancel\n");
    CommandResult loose = run("--answers " + (dir / "answers.txt").string());
    // Without --strict-answers the mismatches are reported but do not change the exit code.
    EXPECT_EQ(loose.exitCode, 0) << loose.output;
    EXPECT_NE(loose.output.find("[no answer] message box [Tarnex Message] Saved."), std::string::npos) << loose.output;
    // The report names the answers file, the line and the answer's text, so that a long session
    // can be corrected from the output.
    EXPECT_NE(loose.output.find("cadhost: unused answer " + (dir / "answers.txt").string() + ":2: prompt text b"),
              std::string::npos)
        << loose.output;
    EXPECT_NE(loose.output.find(":3: file * cancel"), std::string::npos);
    EXPECT_NE(loose.output.find("cadhost: 1 request(s) found no answer"), std::string::npos);

    // Same script and answers; only the flag turns the mismatches into exit code 1.
    CommandResult strict = run("--answers " + (dir / "answers.txt").string() + " --strict-answers");
    EXPECT_EQ(strict.exitCode, 1) << strict.output;
}

TEST_F(CadhostAnswersTest, WithoutAnswersEveryRequestIsCancelled)
{
    write("script.lsp", "(princ (test:getstring \"\\nName: \"))\n(princ (test:getfiled \"Open\" \"crd\" 0))\n");
    CommandResult r = run("");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The notice drops the prompt's leading newline, and the cancelled request returns nil to the
    // script, which goes on to the next form.
    EXPECT_NE(r.output.find("[no answer] acedGetString: Name: \nnil"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("[no answer] file dialog [Open]\nnil"), std::string::npos) << r.output;
}

TEST_F(CadhostAnswersTest, ABadAnswersFileStopsBeforeTheScript)
{
    write("script.lsp", "(princ \"ran\")\n");
    write("answers.txt", "prompt text ok\nprompt wave\n");
    CommandResult r = run("--answers " + (dir / "answers.txt").string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("answers.txt:2: prompt: unknown answer wave"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ran"), std::string::npos);
    // run() puts the script path last, so here it stands where the value of --answers belongs and
    // no script is left. That ends with 2, unlike the 1 of an answers file that cannot be parsed.
    EXPECT_EQ(run("--answers").exitCode, 2);
}
