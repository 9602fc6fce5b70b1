// Dialogs answered from the answers file leave their title and texts in the transcript.
#include "cadhost_run.h"

namespace {

using DialogTranscript = CadhostRun;

}  // namespace

TEST_F(DialogTranscript, UndefinedCodeLeavesThePointAndTheCode)
{
    {
        // The inner scope ends the life of crd before the program is run on the same site.crd.
        CrdFile crd;
        ASSERT_EQ(crd.Open(file("site.crd").c_str(), 0, -1), 1);
        CrdPoint bush;
        bush.Set(1100.0, 5030.0, 101.5, "181", "BUSH", "");
        ASSERT_NE(crd.WritePoint(&bush, 1, kCrdHistoryTypeNone, nullptr), 0);
    }
    std::string ini = read_text(file("fld2tnx.ini"));
    const std::string off = "pause_on_undefined_code=0";
    // Without this check a missing setting would make find return npos, and replace would throw
    // instead of the test failing with a clear message.
    ASSERT_NE(ini.find(off), std::string::npos);
    ini.replace(ini.find(off), off.size(), "pause_on_undefined_code=1");
    write_text(file("fld2tnx.ini"), ini);
    write_text(file("answers.txt"), "dialog \"Undefined code found*\"\nexpect tile msg1 \"Point '181' has undefined code 'BUSH'.\"\n"
                                    "click accept\n");
    CommandResult r = main_job_in(folder.path(), "--answers answers.txt --strict-answers --transcript log.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The answers file matches the title by its start and a star, while this text holds the title
    // in full. The same text must appear both in the program's output and in log.txt.
    const std::string shown = "[dialog \"Undefined code found prior to drawing\"]\n  Point '181' has undefined code 'BUSH'.\n";
    EXPECT_NE(r.output.find(shown), std::string::npos) << r.output;
    EXPECT_NE(read_text(file("log.txt")).find(shown), std::string::npos);
}

TEST_F(DialogTranscript, MessageBoxShowsItsTitleAndText)
{
    // The settings file is a single line without a key; the message expected below names that
    // line's text as the definition file.
    write_text(file("fld2tnx.ini"), "garbage\n");
    write_text(file("garbage"), "");  // a definition file without codes
    CommandResult r = main_job_in(folder.path(), "--transcript log.txt");
    EXPECT_EQ(r.exitCode, 1);
    // The search starts in the middle of the title, so the words before "Software Message" are
    // left open.
    EXPECT_NE(read_text(file("log.txt")).find("Software Message] Error: No codes defined\ngarbage -> OK"), std::string::npos)
        << read_text(file("log.txt"));
}
