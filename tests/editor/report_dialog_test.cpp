// The "Report Codes/Points" dialog: enable rules, options through "tnxrprt.ini", the refused
// patterns, a failed write, and the two ways in (the main dialog's "print" and the report itself).
#include "report_fixture.h"

#include "cadhost/answers.h"

#include <fstream>

namespace {

// Drives the report dialog from scripted answers, then checks the editor state, the recorded
// AutoLISP calls and the files left in the test's folder. run_dialog queues a script, opens the
// dialog, collects the calls and requires the script to be used up; the last test goes in through
// the main dialog instead. The base SetUp runs first because it resets the report options and the
// tail pointer that add_point appends through. EP is in the table and XYZ isn't, so a report on
// undefined codes has one code to find.
class ReportDialog : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        make_table({"@Roads", "EP", "CURB"});
        add_point("1", 10, 20, 30, "EP");
        add_point("2", 11, 21, 31, "XYZ");
    }
    // The answer of "vx:mtedit" is added when the script ends with a text report.
    void run_dialog(const std::string& script, bool shown = false)
    {
        answers((shown ? "lisp vx:mtedit * * => nil\n" : "") + script);
        report_codes_points(nullptr);
        // Replaces the list of an earlier run, so a second run in one test is judged by its own
        // calls.
        calls = cadhost::recorded_lisp_calls();
        expect_script_done();
    }
    std::vector<std::string> calls;  // the canned AutoLISP calls of the last run
    std::string ini() const { return read_text((dir / "tnxrprt.ini").string()); }
};

TEST_F(ReportDialog, OptionsRoundTripThroughTheIniFile)
{
    install_settings_library();
    // With is_def set, cm, is_format and is_leica can be used and rons and is_distinct can't. The
    // click on is_crd turns cm and is_format off and rons on.
    run_dialog("dialog \"Report Codes/Points\" has rtype\n"
               "expect tile is_def 1\nexpect tile cm *\nexpect tile fcm *\n"
               "expect enabled cm 1\nexpect enabled is_format 1\nexpect enabled is_leica 1\n"
               "expect enabled rons 0\nexpect enabled is_distinct 0\nexpect enabled fcm 1\n"
               "click is_crd\n"
               "expect enabled cm 0\nexpect enabled is_format 0\nexpect enabled rons 1\nexpect enabled is_only_undef 1\n"
               "click is_distinct\nclick is_only_undef\ntype fcm X*\ntype rons ALL\nclick ok\n",
               true);
    // The state tells how the dialog ended: 1 after a text report, 2 after a formatted one, 0
    // after Cancel.
    EXPECT_EQ(editor_state, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0],
              "(vx:mtedit \"" + dir.string() + "/moltrprt.tmp\" \"" + dir.string() + "/\")");
    // Point 1 drops out twice over: EP is defined and doesn't match X*. Point 2 is left, so the
    // range is just 2.
    EXPECT_NE(report_text().find("\nXYZ   <NOT DEFINED>           2\n"), std::string::npos) << report_text();
    // rons is not among the stored keys, so the ALL that the next run shows comes from memory and
    // not from this file.
    EXPECT_EQ(ini(), "is_def=0\ncm=*\nis_only_crd=0\nis_format=0\nis_leica=0\nis_distinct=1\nis_only_undef=1\nfcm=X*\n");

    run_dialog("dialog \"Report Codes/Points\"\nexpect tile is_crd 1\nexpect tile is_distinct 1\n"
               "expect tile is_only_undef 1\nexpect tile fcm X*\nexpect tile rons ALL\nclick cancel\n");
    EXPECT_EQ(editor_state, 0);
    EXPECT_TRUE(calls.empty()) << "a cancelled dialog shows nothing";
}

TEST_F(ReportDialog, RangeDefaultsToTheReadPoints)
{
    // The fixture sets the lowest point to 1 and empties rons, so the default range becomes 1-57.
    // It stays in rons even though the dialog is cancelled.
    bounded_copy(highest_point, "57");
    run_dialog("dialog \"Report Codes/Points\"\nexpect tile rons 1-57\n"
               "expect tile hpn \"Highest point number = 57\"\nclick cancel\n");
    EXPECT_STREQ(rons.buffer, "1-57");
}

TEST_F(ReportDialog, BothFormatTogglesGiveTheFormattedReport)
{
    // When both formats are stored, is_format wins and is_leica is cleared but stays enabled. The
    // unknown key is passed over without a message.
    write_text((dir / "tnxrprt.ini").string(), "is_def=1\r\nis_format=1\r\nis_leica=1\r\nunknown=5\r\n");
    write_text((dir / "moltrprt.tmp").string(), "an earlier report");
    run_dialog("dialog \"Report Codes/Points\"\nexpect tile is_format 1\nexpect tile is_leica 0\n"
               "expect enabled is_leica 1\nexpect enabled is_format 1\nclick ok\n");
    EXPECT_EQ(editor_state, 2);
    EXPECT_EQ(report_file(), "") << "the formatted report leaves the text report empty";
    EXPECT_TRUE(calls.empty()) << "no text report to show";
    const std::string page = read_text((dir / "FLD2TNX.html").string());
    EXPECT_NE(page.find("<p>Code Table: " + defFile + "</p>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>Roads</td><td>EP</td>"), std::string::npos) << page;
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(ReportDialog, PatternsOverThirtyOneCharactersAreRefused)
{
    // One character over the limit, against exactly the limit below.
    const std::string longPattern(32, 'A');
    const std::string fits(31, 'A');
    install_settings_library();
    // The first OK is refused for cm and the second for fcm. The dialog stays open with the typed
    // text, and the third OK goes through.
    run_dialog("dialog \"Report Codes/Points\"\ntype cm " + longPattern + "\nclick ok\nexpect tile cm " + longPattern +
               "\ntype cm " + fits + "\ntype fcm " + longPattern + "\nclick ok\ntype fcm " + fits + "\nclick ok\n",
               true);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "The Category Match may hold at most 31 characters.");
    EXPECT_EQ(boxes[1], "The Field Code Match may hold at most 31 characters.");
    EXPECT_EQ(editor_state, 1) << "the third OK wrote the report";
    EXPECT_NE(ini().find("cm=" + fits + "\n"), std::string::npos) << ini();

    // Bad lines don't spoil the others: cm falls back to *, while fcm=EP is still read. The third
    // line has 122 characters, one too many.
    write_text((dir / "tnxrprt.ini").string(), "cm=" + longPattern + "\nfcm=EP\n" + std::string(122, 'x') + "\n");
    run_dialog("dialog \"Report Codes/Points\"\nexpect tile cm *\nexpect tile fcm EP\nclick cancel\n");
    EXPECT_TRUE(printed("tnxrprt.ini: the category match \"" + longPattern + "\" is longer than 31 characters"))
        << cadhost::transcript();
    EXPECT_TRUE(printed("tnxrprt.ini: line 3 is longer than 121 characters"));
}

TEST_F(ReportDialog, AFailedWriteKeepsTheDialogOpenAndTheEarlierReport)
{
    install_settings_library();
    write_text((dir / "moltrprt.tmp").string(), "the earlier report\r\n");
    rewrite_reset_faults();
    rewrite_fail_at_write(1);
    // The tile check and Cancel can only be answered if the failed OK left the dialog open.
    run_dialog("dialog \"Report Codes/Points\"\nclick ok\nexpect tile is_def 1\nclick cancel\n");
    EXPECT_EQ(editor_state, 0);
    EXPECT_TRUE(printed("Error: unable to write " + dir.string() + "/moltrprt.tmp"));
    EXPECT_EQ(report_file(), "the earlier report\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "tnxrprt.ini")) << "the options are not stored";
}

TEST_F(ReportDialog, PrintOfTheMainDialogRunsTheReportAndReturns)
{
    // The main dialog is scripted twice because it comes back after the report, and quit then ends
    // it.
    answers("lisp vx:mtedit * * => nil\n"
            "dialog \"Field to Tarnex\"\nclick print\n"
            "dialog \"Report Codes/Points\"\nclick is_crd\nclick ok\n"
            "dialog \"Field to Tarnex\"\nclick quit\n");
    // Makes the default range 1-2, which covers both points of SetUp and gives the total of 2.
    bounded_copy(highest_point, "2");
    field_to_tarnex(nullptr, 5, 0, nullptr);
    calls = cadhost::recorded_lisp_calls();
    expect_script_done();
    EXPECT_EQ(editor_state, kEditorExit);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_NE(report_text().find("\n2 total points"), std::string::npos) << report_text();
}

}  // namespace
