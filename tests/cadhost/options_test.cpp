// cadhost's own options and failures: help, version, a script that cannot be read, a function of a
// module that was not loaded, (exit N), --save after a failed script, --quiet and --transcript.
#include "cadhost_run.h"

namespace {

using CadhostOptions = CadhostRun;

// cadhost without modules.
CommandResult bare_cadhost(const std::string& options) { return run_command(bin_path("cadhost") + " " + options); }

}  // namespace

// Runs cadhost with small scripts and checks its exit codes, its messages and the files it writes.
// Tests of the program alone use bare_cadhost(), which loads no module and starts in the caller's
// folder, so they pass full paths; the others go through the fixture's cadhost() or main_job_in()
// and use bare names. Exit code 2 stands for a wrong option, 1 for a failed run, and a script can
// choose its own with (exit N).
TEST_F(CadhostOptions, HelpListsEveryOptionAndTheExitCodes)
{
    CommandResult r = bare_cadhost("--help");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* s : {"--module", "--answers", "--strict-answers", "--open", "--save", "--quiet", "--transcript",
                          "--help", "--version", "platform/include/cadhost/answers.h", "Exit codes: 0", "(exit N)"})
        EXPECT_NE(r.output.find(s), std::string::npos) << s;
    CommandResult v = bare_cadhost("--version");
    EXPECT_EQ(v.exitCode, 0);
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(v.output.rfind("cadhost ", 0), 0u) << v.output;
    EXPECT_EQ(bare_cadhost("--frob x.lsp").exitCode, 2);
}

TEST_F(CadhostOptions, ScriptThatCannotBeReadSaysWhyAndSavesNothing)
{
    // The --save option is given so that the test can show that a run whose script was never read
    // does not create the drawing.
    CommandResult r = bare_cadhost("--save " + file("out.dxf") + " " + file("nothere.lsp"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("nothere.lsp: cannot read the script file: No such file or directory"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("nothing saved"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(file("out.dxf")));
    CommandResult folderScript = bare_cadhost(folder.path().string());
    EXPECT_EQ(folderScript.exitCode, 1);
    EXPECT_NE(folderScript.output.find("it is a folder"), std::string::npos) << folderScript.output;
}

TEST_F(CadhostOptions, UnknownFunctionNamesTheMissingModule)
{
    // No module is loaded, so each of these calls is unknown. The second is in capitals: the hint
    // is still found, and the message repeats the name as the script wrote it. For a name that no
    // known module defines, the message must not suggest --module at all.
    const struct {
        const char* call;
        const char* hint;  // null: no module is named
    } cases[] = {
        {"(vx:tarnex \"./\" 1)", "unknown function vx:tarnex (defined by tarnex.arx: add --module tarnex.arx)"},
        {"(VX:CRDEDIT \"a.crd\" \"./\")", "unknown function VX:CRDEDIT (defined by companions.arx: add --module companions.arx)"},
        {"(nobody:defines 1)", nullptr},
    };
    for (const auto& c : cases) {
        write_text(file("s.lsp"), c.call);
        CommandResult r = bare_cadhost(file("s.lsp"));
        EXPECT_EQ(r.exitCode, 1) << c.call;
        if (c.hint) {
            EXPECT_NE(r.output.find(c.hint), std::string::npos) << r.output;
        } else {
            EXPECT_EQ(r.output.find("--module"), std::string::npos) << r.output;
        }
    }
}

TEST_F(CadhostOptions, FailedScriptLeavesTheOpenedDrawingUnchanged)
{
    ASSERT_EQ(main_job_in(folder.path()).exitCode, 0);
    const std::string drawing = read_text(file("site.dxf"));
    // In the second case the code given to exit comes back as the exit code, and any code but 0
    // counts as a failure. In the last one (exit) ends the script with 0 before the unknown
    // function is reached, so the drawing is saved.
    const struct {
        const char* script;
        int exitCode;
        bool saved;
    } cases[] = {
        {"(princ \"a\")\n(nobody:defines)\n", 1, false},
        {"(princ \"a\")\n(exit 3)\n(princ \"not reached\")\n", 3, false},
        {"(princ \"a\"\n", 1, false},                   // a script that does not read
        {"(princ \"a\")\n(exit)\n(nobody:defines)\n", 0, true},  // (exit) is a success
    };
    for (const auto& c : cases) {
        write_text(file("s.lsp"), c.script);
        // The same file is opened and saved, so a save after a failure would overwrite the very
        // drawing that is compared below.
        CommandResult r = cadhost("--open site.dxf --save site.dxf s.lsp");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script << r.output;
        EXPECT_EQ(r.output.find("not reached"), std::string::npos);
        // The left side is true when the message is absent, so one check covers both directions:
        // the message must appear exactly when the case is not saved.
        EXPECT_EQ(r.output.find("nothing saved: the run failed, site.dxf is left as it was") == std::string::npos, c.saved)
            << c.script << r.output;
        if (!c.saved) {
            EXPECT_TRUE(read_text(file("site.dxf")) == drawing) << c.script << ": the drawing changed";
        }
    }
}

TEST_F(CadhostOptions, QuietLeavesOutTheCommandEchoAndTheTranscriptKeepsAll)
{
    CommandResult loud = main_job_in(folder.path(), "--transcript loud.txt");
    ASSERT_EQ(loud.exitCode, 0) << loud.output;
    EXPECT_EQ(read_text(file("loud.txt")), loud.output) << "the transcript file is what standard output showed";
    // The second run has to start without a drawing like the first, or the points already in it
    // could change the messages and the two transcripts would no longer be equal.
    std::filesystem::remove(file("site.dxf"));
    CommandResult quiet = main_job_in(folder.path(), "--quiet --transcript quiet.txt");
    ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
    EXPECT_EQ(quiet.output.find("Command: "), std::string::npos) << quiet.output;
    for (const char* kept : {"Linework drawn: ", "Drawing points ... 0%", "Drawing linework ...", "<Selection set: "})
        EXPECT_NE(quiet.output.find(kept), std::string::npos) << kept;
    // The command echo is gone from standard output but still in the transcript, which must equal
    // that of the run without --quiet.
    const std::string transcript = read_text(file("quiet.txt"));
    EXPECT_NE(transcript.find("\nCommand: _.INSERT "), std::string::npos);
    EXPECT_EQ(transcript, read_text(file("loud.txt")));
    EXPECT_EQ(bare_cadhost("--transcript " + file("no/such/folder/t.txt") + " " + file("x.lsp")).exitCode, 1);
}

TEST_F(CadhostOptions, ACrashStillShowsWhatWasPrintedBeforeIt)
{
    // The text has no line break after it, so nothing but cadhost writing it out before the abort
    // can bring it into the two files.
    write_text(file("s.lsp"), "(princ \"printed before the crash\")\n(test:ret \"abort\")\n");
    // The redirection sends standard output to a file and drops standard error, so the exact
    // comparison below sees only what the script printed.
    write_text(file("run.sh"), bin_path("cadhost") + " --module " + bin_path("echo.arx") + " --transcript t.txt s.lsp > out.txt 2>/dev/null\n");
    CommandResult r = run_command("cd '" + folder.path().string() + "' && bash run.sh");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(read_text(file("out.txt")), "printed before the crash");
    EXPECT_EQ(read_text(file("t.txt")), "printed before the crash");
}
