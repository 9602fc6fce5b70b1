// The code-table driver: start modes, the loop state after a drawing, the overlap fixing through
// "vx:cogoutil" and the read of the coordinate file at the start.
#include "editor/code_table_driver.h"

#include "../common/run_command.h"
#include "coordfiles/crd_loader.h"
#include "drawing/draw_command.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/lisp_vars.h"

#include "cadhost/adscodes.h"
#include "cadhost/answers.h"
#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/lisp.h"
#include "cadhost/msgbox.h"
#include "cadhost/selection.h"
#include "cadhost/sysvar.h"
#include "common/host_reset.h"
#include "common/host_values.h"
#include "common/message_boxes.h"
#include "common/transcript.h"
#include "common/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Calls state_after_drawing directly, without the fixture, so each row pins one pair of mode and
// result. Leaving aborts aside, the result matters only under kModeDialog: kDrawNothing gives
// kEditorCancelled there, but kEditorDrawn under kModeDialogNoPreview and kModeCurrentLinework.
TEST(DriverState, AfterEachDrawingResult)
{
    struct Case {
        int mode;
        int result;
        int state;
    };
    const Case cases[] = {
        {kModeDialog, kDrawEditCodes, kEditorOpenDialog},
        {kModeDialog, kDrawNothing, kEditorCancelled},
        {kModeDialog, kDrawDone, kEditorDrawn},
        {kModeDialog, kDrawAborted, kEditorCancelled},
        {kModeDialogNoPreview, kDrawNothing, kEditorDrawn},
        {kModeDialogNoPreview, kDrawEditCodes, kEditorDrawn},
        {kModeRange, kDrawDone, kEditorDrawn},
        {kModeCurrentLinework, kDrawNothing, kEditorDrawn},
        // An aborted run is not completed in any mode: no save offer, no overlap fixing.
        {kModeDialogNoPreview, kDrawAborted, kEditorCancelled},
        {kModeRange, kDrawAborted, kEditorCancelled},
        {kModeCurrent, kDrawAborted, kEditorCancelled},
        {kModeCurrentLinework, kDrawAborted, kEditorCancelled},
    };
    for (const Case& c : cases)
        EXPECT_EQ(state_after_drawing(c.mode, c.result), c.state) << c.mode << " " << c.result;
}

// Each test starts with empty tables, default settings and a folder of its own from which the
// driver can load its companion. Message boxes are collected in boxes, so their number and text
// can be checked afterwards.
class DriverTest : public ::testing::Test {
protected:
    fs::path dir;
    std::vector<std::string> boxes;

    void SetUp() override
    {
        start_fresh_host();
        free_defs_and_points();
        reset_settings();
        // These globals outlive a test. A rons left at "1-5", for example, would turn up in the
        // arguments of a later overlap call.
        rons = "";
        read_named_crd = 0;
        ads_name_clear(pick_set);
        record_message_boxes(boxes);
        dir = fresh_test_folder("driver_");
        // The companion stand-ins under the name the driver loads: "cogoutil" of release 15.
        fs::create_symlink(bin_path("companions.arx"), dir / "cogoutil15.arx");
        set_lisp_text("lspdir$", (dir.string() + "/").c_str());
        // The link name above is "cogoutil" plus this 15 plus ".arx", so the two must change
        // together.
        set_lisp_text("moltver", "15");
        // Comes back as the first argument in the transcript line of the overlap call: "/users/me/
        // 61 1-5".
        bounded_copy(usrdir, "/users/me/");
    }
    void TearDown() override
    {
        cadhost::clear_answers();
        // Holds for every test of the fixture, and is asked before reset_host so that it sees the
        // state the test itself left.
        EXPECT_FALSE(arx_is_loaded("cogoutil15.arx")) << "the companion is unloaded after the call";
        free_defs_and_points();
        // Unhooks the recorder while boxes still exists, so no later message is written into a
        // fixture that is gone.
        cadhost::set_message_box_answerer(nullptr);
        reset_host();
        fix_overlaps = 0;
        read_named_crd = 0;
        rons = "";
        fs::remove_all(dir);
    }
    // Puts the record at the head of the list, so several calls give the reverse order, and
    // rebuilds the index after each change. The record then belongs to the list and goes with
    // free_defs_and_points in TearDown.
    static void add_def(const char* code)
    {
        auto* d = new FieldCodeDef;
        bounded_copy(d->code, code);
        d->next = rooter;
        rooter = d;
        build_def_index();
    }
    // A failed ASSERT returns only from this helper. The test is marked as failed but still runs
    // on without its script.
    static void answers(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
    }
    // Searches the whole transcript, so a call from an earlier run still counts until the
    // transcript is cleared.
    static bool overlap_fix_ran() { return printed("vx:cogoutil called:"); }
};

// Mode 5 lies outside 0 to 4. The third argument is 1, as in the unreadable-file test where the
// read does happen, yet here the dialog comes up first and quitting it ends in kEditorExit.
TEST_F(DriverTest, StartModeOutsideTheDrawingModesOpensTheDialogWithoutReading)
{
    add_def("CODE");
    answers("dialog \"Field to Tarnex\" has list_box\nclick quit\nexpect done 0\n");
    field_to_tarnex(nullptr, 5, 1, nullptr);
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
    EXPECT_TRUE(cadhost::leftover_answers().empty());
    EXPECT_FALSE(printed("[no answer]")) << "no read before a dialog: " << cadhost::transcript();
    EXPECT_FALSE(printed("Error reading file."));
    EXPECT_EQ(editor_state, kEditorExit);
    EXPECT_TRUE(boxes.empty());
}

// The drawing command reports an empty table with a message box, as the next test shows, so no box
// means it never started. The overlap switch is on, which rules it out as the reason for the
// missing call.
TEST_F(DriverTest, ModeZeroWithAnEmptyTableOpensTheDialogAndDrawsNothing)
{
    fix_overlaps = 1;
    answers("dialog \"Field to Tarnex\"\nexpect tile list_box \"\"\nexpect enabled copy 0\nclick quit\n");
    field_to_tarnex(nullptr, 0, 0, nullptr);
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
    EXPECT_TRUE(cadhost::leftover_answers().empty());
    EXPECT_TRUE(boxes.empty()) << "the drawing command did not start";
    EXPECT_FALSE(overlap_fix_ran());
}

// The table is left empty, so each run finds nothing to draw and must still count as drawn and go
// on to the overlap call.
TEST_F(DriverTest, ModesOneToFourAlwaysDrawAndFixOverlapsWhateverTheResult)
{
    fix_overlaps = 1;
    rons = "1-5";
    for (int mode = 1; mode <= 4; ++mode) {
        // Transcript and boxes accumulate over the loop. Without clearing them, the call printed
        // for mode 1 would satisfy the check for mode 2.
        cadhost::clear_transcript();
        boxes.clear();
        field_to_tarnex(nullptr, mode, 0, nullptr);
        ASSERT_EQ(boxes.size(), 1u) << mode << ": the drawing command ran (and found no codes)";
        EXPECT_EQ(boxes[0], "Error: No codes defined");
        EXPECT_FALSE(printed("code-table dialog")) << mode;
        EXPECT_EQ(editor_state, kEditorDrawn) << mode;
        EXPECT_TRUE(printed("vx:cogoutil called: /users/me/ 61 1-5")) << mode << cadhost::transcript();
    }
}

// The definition file that left the table empty is named on a line of its own.
TEST_F(DriverTest, NoCodesMessageNamesTheDefinitionFile)
{
    bounded_copy(DefName, "C:\\JOBS\\EMPTY.FLD");
    field_to_tarnex(nullptr, 1, 0, nullptr);
    // Cleared before the first ASSERT, which on failure would return from the test and skip this
    // line.
    DefName[0] = '\0';
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: No codes defined\nC:\\JOBS\\EMPTY.FLD");
}

// One code is in the table because mode 0 with an empty table opens the code-table dialog instead
// of reaching the Draw Options.
TEST_F(DriverTest, CancelledDrawingFromModeZeroSkipsTheOverlapFix)
{
    add_def("CODE");
    fix_overlaps = 1;
    std::string error;
    ASSERT_TRUE(cadhost::load_answers_text("dialog \"Draw Field to Tarnex\"\nclick cancel\n", "answers", &error));
    field_to_tarnex(nullptr, 0, 0, nullptr);
    EXPECT_TRUE(cadhost::leftover_answers().empty()) << "the Draw Options dialog was cancelled";
    cadhost::clear_answers();
    EXPECT_EQ(editor_state, kEditorCancelled);
    EXPECT_FALSE(overlap_fix_ran());
}

// Mode 3 ends as drawn unless the run is aborted, so what stops the fix is the switch in the first
// half and the folder without a companion in the second.
TEST_F(DriverTest, NoOverlapFixWhenSwitchedOffOrTheCompanionIsMissing)
{
    add_def("CODE");
    field_to_tarnex(nullptr, 3, 0, nullptr);
    EXPECT_EQ(editor_state, kEditorDrawn);
    EXPECT_FALSE(overlap_fix_ran());
    fix_overlaps = 1;
    set_lisp_text("lspdir$", "/no/such/folder/");
    field_to_tarnex(nullptr, 3, 0, nullptr);
    EXPECT_FALSE(overlap_fix_ran());
}

TEST_F(DriverTest, UnreadableCoordinateFileLeavesNoPointsAndSaysSo)
{
    add_def("CODE");
    // A point from before the read is planted, so the null pt_root at the end shows that old
    // points are dropped and not merely that none were added. CRDName is emptied as well.
    FieldPoint* pt = new_field_point();
    bounded_copy(pt->name, "old");
    pt_root = pt;
    num_pnts = 1;
    fs::create_directories(dir / "folder.crd");  // a folder: no coordinate file opens there
    bounded_copy(CRDName, (dir / "folder.crd").string().c_str());
    read_named_crd = 1;
    field_to_tarnex(nullptr, 3, 1, nullptr);
    EXPECT_TRUE(printed("Error reading file."));
    EXPECT_EQ(pt_root, nullptr);
    EXPECT_EQ(num_pnts, 0);
    EXPECT_STREQ(CRDName, "");
}

TEST_F(DriverTest, BadArgumentsEndTheRequestWithTheTablesFreed)
{
    // One code and one point are planted so that the checks below can tell a freed table from one
    // that was empty all along.
    add_def("CODE");
    pt_root = new_field_point();
    num_pnts = 1;
    // The list is made of type and value pairs closed by 0. It stays with the caller, who releases
    // it after the request.
    resbuf* args = acutBuildList(RTSHORT, 3, 0);  // the program folder must be a text
    field_to_tarnex(args, 0, 1, nullptr);
    acutRelRb(args);
    EXPECT_EQ(rooter, nullptr);
    EXPECT_EQ(pt_root, nullptr);
    EXPECT_FALSE(printed("dialog is not available"));
}

}  // namespace
