// The Draw Options and Additional Draw Options dialogs answered through gestures: their tiles,
// values, enable rules, what OK stores and when the settings file is written.
#include "drawing/additional_options_dialog.h"
#include "drawing/draw_options_dialog.h"
#include "draw_fixture.h"

#include "dialogs/pop_dialog.h"
#include "drawing/companion_calls.h"

#include "cadhost/answers.h"
#include "cadhost/arx.h"
#include "common/run_command.h"
#include "common/answer_script.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Phases that draw nothing: the runs here end right after the options.
int no_prepare(RunState&) { return 1; }

// Runs the dialogs against a settings file in a private folder. A test loads an answer script,
// runs the dialog, and then looks at the globals and at whether the file appeared. The globals
// tell what was stored, the file tells whether it was also saved.
class DrawOptions : public DrawTest {
protected:
    TestFolder folder;
    cadhost::Module* companions = nullptr;

    void SetUp() override
    {
        // The base comes first because it resets the host, which would otherwise undo the module
        // loading and the values set below.
        DrawTest::SetUp();
        cadhost::clear_answers();
        std::string error;
        companions = cadhost::load_module(bin_path("companions.arx"), &error);
        // A fatal failure here skips the test body but still runs TearDown, which is why the
        // unloading there tests the pointer.
        ASSERT_NE(companions, nullptr) << error;
        // The trailing slash makes usrdir a folder prefix, so the settings file lands where
        // settings_file() looks for it.
        bounded_copy(usrdir, (folder.path().string() + "/").c_str());
        bounded_copy(DefName, "/data/codes.fld");
        bounded_copy(CRDName, "/data/site.crd");
        // Points 1 to 40 are the full range the dialog can offer by default.
        bounded_copy(lowest_point, "1");
        bounded_copy(highest_point, "40");
        drawing_mode = kDrawAllKinds;
    }
    void TearDown() override
    {
        cadhost::clear_answers();
        // Unloaded before the base TearDown resets the host the module was loaded into.
        if (companions) cadhost::unload_module(companions);
        usrdir[0] = DefName[0] = CRDName[0] = '\0';
        DrawTest::TearDown();
    }
    std::string settings_file() const { return folder.file("fld2tnx.ini"); }
    bool settings_written() const { return fs::exists(settings_file()); }
};

// One expected tile. Layout entries that close a row or column have an empty key, and space1
// occurs several times, so rows are matched by position and not by key.
struct TileRow {
    const char* key;
    int type;
    int width;
};

TEST_F(DrawOptions, TilesInReadingOrder)
{
    const TileRow rows[] = {
        {"do", TILE_COLUMN_BEGIN, 0},          {"hpn", TILE_TEXT, 20},
        {"", TILE_ROW_END, 0},                 {"t_range", TILE_TEXT, 10},
        {"space1", TILE_TEXT, 3},              {"rons", TILE_EDIT, 13},
        {"point_all", TILE_BUTTON, 4},         {"point_group", TILE_BUTTON, 0},
        {"", TILE_ROW_END, 0},                 {"en", TILE_COLUMN_BEGIN, 0},
        {"process_points", TILE_TOGGLE, 6},    {"process_lines", TILE_TOGGLE, 6},
        {"process_symbols", TILE_TOGGLE, 6},   {"process_triangles", TILE_TOGGLE, 8},
        {"", TILE_COLUMN_END, 0},              {"", TILE_ROW_END, 0},
        {"t_prefix", TILE_TEXT, 12},           {"prefix", TILE_EDIT, 10},
        {"space1", TILE_TEXT, 3},              {"draw_setup", TILE_BUTTON, 23},
        {"", TILE_ROW_END, 0},                 {"", TILE_COLUMN_BEGIN, 0},
        {"erase_old", TILE_TOGGLE, 23},        {"", TILE_ROW_END, 0},
        {"preview", TILE_TOGGLE, 0},           {"", TILE_COLUMN_END, 0},
        {"", TILE_COLUMN_BEGIN, 0},            {"erase_old_in_range", TILE_TOGGLE, 0},
        {"", TILE_ROW_END, 0},                 {"fix_overlaps", TILE_TOGGLE, 0},
        {"", TILE_COLUMN_END, 0},              {"", TILE_COLUMN_END, 0},
        {"", TILE_ROW_END, 0},                 {"fld_name", TILE_TEXT, 0},
        {"set_fld", TILE_BUTTON, 6},           {"", TILE_ROW_END, 0},
        {"edit", TILE_BUTTON, 18},             {"print", TILE_BUTTON, 18},
        {"", TILE_ROW_END, 0},                 {"space1", TILE_TEXT, 0},
        {"ok", TILE_BUTTON, 8},                {"cancel", TILE_BUTTON, 8},
        {"help", TILE_BUTTON, 8},              {"space1", TILE_TEXT, 0},
    };
    PopDialog* d = make_draw_options_dialog(kModeDialog);
    EXPECT_EQ(d->Title(), "Draw Field to Tarnex");
    // Fatal on a mismatch, because the loop below indexes rows by the dialog's own tile count.
    ASSERT_EQ(d->TileCount(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < d->TileCount(); ++i) {
        EXPECT_STREQ(d->Tile(i).key.buffer, rows[i].key) << i;
        EXPECT_EQ(d->Tile(i).type, rows[i].type) << i << " " << rows[i].key;
        EXPECT_EQ(d->Tile(i).width, rows[i].width) << i << " " << rows[i].key;
        // The reason mask matters only for tiles that have an action to call.
        if (d->Tile(i).action) {
            EXPECT_EQ(d->Tile(i).reasonMask, kDefaultReasonMask) << rows[i].key;
        }
    }
    delete d;
}

TEST_F(DrawOptions, ShowsTheSettings)
{
    // A lowest number of 0 is raised to 1 when the dialog opens, so the offered range is 1-250 and
    // not 0-250. The base SetUp left rons empty, which is what makes the dialog fill in the full
    // range.
    bounded_copy(lowest_point, "0");
    bounded_copy(highest_point, "250");
    bounded_copy(layer_prefix, "EX-");
    drawing_mode = kDrawPointsBit | kDrawFacesBit;
    erase_old = 1;
    erase_old_in_range = 0;
    fix_overlaps = 1;
    preview = 1;  // a preview run before: the toggle still starts unticked
    // The backslash is escaped twice, once for C++ and once for the script: four in the source are
    // two in the script and one in the tile. The path /data/codes.fld is thus expected as
    // Data\Codes.fld.
    load_answer_script("dialog \"Draw Field to Tarnex\" has rons\n"
            "expect tile rons 1-250\nexpect tile hpn \"Highest point number: 250\"\n"
            "expect tile prefix EX-\nexpect tile fld_name \"Code Table: Data\\\\Codes.fld\"\n"
            "expect tile process_points 1\nexpect tile process_lines 0\nexpect tile process_symbols 0\n"
            "expect tile process_triangles 1\nexpect tile erase_old 1\nexpect tile erase_old_in_range 0\n"
            "expect enabled erase_old_in_range 1\nexpect tile fix_overlaps 1\n"
            "expect tile preview 0\nexpect enabled preview 1\nclick cancel\nexpect done 0\n");
    EXPECT_EQ(run_draw_options_dialog(kModeDialog), kOptionsCancel);
    expect_answer_script_done();
    EXPECT_STREQ(lowest_point, "1");
    EXPECT_STREQ(rons.buffer, "1-250") << "the full range becomes the setting";
    EXPECT_EQ(preview, 1) << "Cancel stores nothing";
    EXPECT_FALSE(settings_written());
}

TEST_F(DrawOptions, PreviewIsDisabledInModeOne)
{
    // Starts at 1 to show that OK stores the unticked, disabled toggle as 0 and so clears the
    // value of an earlier run.
    preview = 1;
    load_answer_script("expect tile preview 0\nexpect enabled preview 0\nclick ok\n");
    EXPECT_EQ(run_draw_options_dialog(kModeDialogNoPreview), kOptionsOk);
    expect_answer_script_done();
    EXPECT_EQ(preview, 0);
}

TEST_F(DrawOptions, EraseInRangeFollowsEraseOld)
{
    erase_old = 0;
    // Clicks the toggle on and off again, so the rule is checked at the start and after each
    // change in both directions.
    load_answer_script("expect enabled erase_old_in_range 0\nclick erase_old\nexpect enabled erase_old_in_range 1\n"
            "click erase_old\nexpect enabled erase_old_in_range 0\nclick cancel\n");
    run_draw_options_dialog(kModeDialog);
    expect_answer_script_done();
}

TEST_F(DrawOptions, OkWritesTheSettingsOnlyWhenSomethingChanged)
{
    // Already the full range for points 1 to 40, so OK finds the same value in the tile as in the
    // setting.
    rons = "1-40";
    load_answer_script("click ok\nexpect done 1\n");
    EXPECT_EQ(run_draw_options_dialog(kModeDialog), kOptionsOk);
    expect_answer_script_done();
    EXPECT_FALSE(settings_written()) << "nothing changed";

    load_answer_script("click process_lines\nclick ok\n");
    EXPECT_EQ(run_draw_options_dialog(kModeDialog), kOptionsOk);
    expect_answer_script_done();
    // All kinds were ticked in SetUp, so one click on process_lines removes just the linework bit.
    // The remaining three bits add up to the 13 looked for in the file.
    EXPECT_EQ(drawing_mode, kDrawPointsBit | kDrawSymbolsBit | kDrawFacesBit);
    ASSERT_TRUE(settings_written());
    EXPECT_NE(read_text(settings_file()).find("drawing_mode=13"), std::string::npos);

    // The file is removed before each step, so that its presence afterwards proves a new write.
    // drawing_mode already lacks the linework bit here, so this OK changes nothing.
    fs::remove(settings_file());
    load_answer_script("click ok\n");
    run_draw_options_dialog(kModeDialog);
    EXPECT_FALSE(settings_written()) << "the change was written once";

    // Each stored value counts as a change; preview never does.
    const char* changes[] = {"type rons 5-9", "type prefix NEW", "click fix_overlaps", "click erase_old_in_range",
                             "click erase_old"};
    for (const char* change : changes) {
        // Set back to 1 on each pass because erase_old_in_range can be clicked only while
        // erase_old is on. The other settings carry over from pass to pass, so each change must
        // differ from what the pass before stored.
        erase_old = 1;
        fs::remove(settings_file());
        load_answer_script(std::string(change) + "\nclick ok\n");
        run_draw_options_dialog(kModeDialog);
        EXPECT_TRUE(settings_written()) << change;
    }
    fs::remove(settings_file());
    load_answer_script("click preview\nclick ok\n");
    run_draw_options_dialog(kModeDialog);
    // The value reaches the global, yet no file is written: preview lasts for the session only.
    EXPECT_EQ(preview, 1);
    EXPECT_FALSE(settings_written());
    expect_answer_script_done();
}

TEST_F(DrawOptions, OkStoresTheTypedValues)
{
    load_answer_script("type rons \"3-7,12\"\ntype prefix \"  Site- \"\nclick process_points\nclick erase_old_in_range\n"
            "click ok\n");
    // Setting this after loading the script is in time, since the answers are used only when the
    // dialog runs. The click then turns 0 into 1.
    erase_old_in_range = 0;
    EXPECT_EQ(run_draw_options_dialog(kModeDialog), kOptionsOk);
    expect_answer_script_done();
    EXPECT_STREQ(rons.buffer, "3-7,12");
    EXPECT_STREQ(layer_prefix, "Site-") << "trimmed";
    EXPECT_EQ(drawing_mode, kDrawLineworkBit | kDrawSymbolsBit | kDrawFacesBit);
    EXPECT_EQ(erase_old_in_range, 1);
    // A prefix differing only in case is no change.
    fs::remove(settings_file());
    // The comparison ignores case, so the stored spelling stays Site- and the typed SITE- is
    // dropped.
    load_answer_script("type prefix SITE-\nclick ok\n");
    run_draw_options_dialog(kModeDialog);
    EXPECT_STREQ(layer_prefix, "Site-");
    EXPECT_FALSE(settings_written());
}

TEST_F(DrawOptions, NoKindTickedShowsTheMessageAndDrawsNothing)
{
    // The point's default code matches this definition, so the run has something it could draw and
    // the result comes from the unticked kinds.
    add_def("CODE");
    add_point("1", 1, 1, 0);
    load_answer_script("click process_points\nclick process_lines\nclick process_symbols\nclick process_triangles\n"
            "type prefix OTHER\nclick ok\nmsgbox ok\n");
    DrawPhases phases;
    // Only prepare is replaced. The options phase keeps its default, which opens the real dialog
    // that the script answers.
    phases.prepare = no_prepare;
    EXPECT_EQ(draw_tarnex_with(phases, kModeDialogNoPreview, nullptr), kDrawNothing);
    expect_answer_script_done();
    EXPECT_TRUE(printed("No Entities Chosen to Draw -> OK")) << cadhost::transcript();
    EXPECT_TRUE(printed("No entities were chosen to be drawn!\n")) << cadhost::transcript();
    // The empty mode itself is stored, although the typed prefix is not and no file is written.
    EXPECT_EQ(drawing_mode, 0);
    EXPECT_STREQ(layer_prefix, "") << "nothing else is stored";
    EXPECT_FALSE(settings_written());
}

TEST_F(DrawOptions, RangeButtonsAndEnter)
{
    // The second look at the tile after Enter shows that the dialog is still open and the text
    // unchanged.
    load_answer_script("click point_all\nexpect tile rons ALL\nenter rons\nexpect tile rons ALL\nclick ok\nexpect done 1\n");
    EXPECT_EQ(run_draw_options_dialog(kModeDialog), kOptionsOk);
    expect_answer_script_done();
    EXPECT_STREQ(rons.buffer, "ALL");

    // Calls the action directly, because the script cannot see the focus. A plain change must
    // leave the focus alone; only Enter moves it to the OK button.
    PopDialog* d = make_draw_options_dialog(kModeDialog);
    d->Show(1, 0);
    char key[] = "rons";
    range_edit_action(d, key, REASON_CHANGED);
    EXPECT_NE(CWnd::GetFocus(), d->GetTileWindow("ok"));
    range_edit_action(d, key, REASON_ENTER);
    EXPECT_EQ(CWnd::GetFocus(), d->GetTileWindow("ok"));
    EXPECT_EQ(d->DoneCode(), 0) << "Enter does not end the dialog";
    delete d;
}

TEST_F(DrawOptions, PointGroupsComeFromThePointGroupManager)
{
    // No group yet: the range stays as typed.
    load_answer_script("type rons 1-3\nclick point_group\nexpect tile rons 1-3\nclick cancel\n");
    run_draw_options_dialog(kModeDialog);
    expect_answer_script_done();

    // The group is made for CRDName, the coordinate file the dialog works with, so the button can
    // now find it.
    ASSERT_EQ(call_create_point_group(CRDName, "CURBS", "", "4-6,9"), RTNORM);
    // The tile shows the group by name while the dialog is open. OK turns GROUP:CURBS into the
    // numbers 4-6,9, and only those reach rons.
    load_answer_script("click point_group\nexpect tile rons GROUP:CURBS\nclick ok\n");
    run_draw_options_dialog(kModeDialog);
    expect_answer_script_done();
    EXPECT_STREQ(rons.buffer, "4-6,9") << "the group turned into point numbers";
}

TEST_F(DrawOptions, ReportAndEditEndTheDialog)
{
    // The done code is the same number the function returns, so the script is built from the
    // constant. The edit button below ends with 2, which is kOptionsEditCodes.
    load_answer_script("type rons 2-8\nclick print\nexpect done " + std::to_string(kOptionsReport) + "\n");
    EXPECT_EQ(run_draw_options_dialog(kModeDialog), kOptionsReport);
    expect_answer_script_done();
    EXPECT_STREQ(rons.buffer, "2-8") << "the buttons store the tiles first";
    EXPECT_TRUE(settings_written());
    load_answer_script("click edit\nexpect done 2\n");
    EXPECT_EQ(run_draw_options_dialog(kModeDialog), kOptionsEditCodes);
    expect_answer_script_done();
}

TEST_F(DrawOptions, SetChoosesAndLoadsAnotherDefinitionFile)
{
    const std::string table = folder.file("other.fld");
    // The temporary stream closes at the end of this statement, so the whole table is on disk
    // before the dialog loads it.
    std::ofstream(table) << "CURB|Curb||0.1|V-CURB|2|1|continuous|0.08|0|1|0|Curb\n"
                            "EP|Edge||0.1|V-EP|2|1|dashed|0.08|0|1|0|Edge\n";
    char shown[kShownDefPathChars];
    // The test folder's path differs from run to run, so the expected text is made with
    // shorten_path instead of being written out.
    shorten_path(table.c_str(), shown, sizeof shown);
    std::string quoted;  // backslashes doubled inside the answers' quotes
    for (const char* c = shown; *c; ++c) quoted += *c == '\\' ? std::string("\\\\") : std::string(1, *c);
    // One script serves two dialog runs. The first run ends at the first cancel click, and the
    // rest waits for the second run, so the script is checked for leftovers only at the end.
    load_answer_script("file \"Specify Field Code Definition File\" " + table + "\nclick set_fld\nexpect tile fld_name \"Code Table: " +
            quoted + "\"\nclick cancel\n"
            "file \"Specify Field Code Definition File\" cancel\nclick set_fld\nclick cancel\n");
    run_draw_options_dialog(kModeDialog);
    EXPECT_STREQ(DefName, table.c_str());
    EXPECT_NE(defined("EP"), nullptr) << "the table was reloaded";
    // The dialog was cancelled, yet the new table name is saved: choosing a file takes effect at
    // once and does not wait for OK.
    ASSERT_TRUE(settings_written());
    EXPECT_NE(read_text(settings_file()).find("DefName=" + table), std::string::npos);
    fs::remove(settings_file());
    run_draw_options_dialog(kModeDialog);
    EXPECT_STREQ(DefName, table.c_str()) << "a cancelled choice changes nothing";
    EXPECT_FALSE(settings_written());
    expect_answer_script_done();
}

TEST_F(DrawOptions, AdditionalOptionsOpenOverTheDialog)
{
    bPrntElev = 1;
    // The inner dialog is answered and closed with OK before the script returns to the outer one,
    // whose Cancel does not undo what the inner one stored.
    load_answer_script("click draw_setup\ndialog \"Additional Draw Options\" has elev\nclick elev\nclick ok\n"
            "dialog \"Draw Field to Tarnex\"\nclick cancel\n");
    EXPECT_EQ(run_draw_options_dialog(kModeDialog), kOptionsCancel);
    expect_answer_script_done();
    EXPECT_EQ(bPrntElev, 0) << "in force at once";
    EXPECT_TRUE(settings_written());
}

// ---- Additional Draw Options --------------------------------------------------------------------

TEST_F(DrawOptions, AdditionalOptionsShowTheSettings)
{
    bPrntNmbr = 2;  // any value but 0 ticks a toggle
    bPrntDesc = 0;
    bPrntElev = 1;
    notes_on = 2;   // ... but "notes" and "is_zoom" only for 1
    is_zoom = 2;
    bounded_copy(elev_prefix, "EL=");
    bounded_copy(point_groups_prefix, "PG_");
    // The radio groups report the key of the chosen button. Mode 2 is ByCode and mode 0 is Off,
    // while curve_mode counts from 0, so 1 selects curve2.
    giRealZMode_Points = 2;
    giRealZMode_Lines = 0;
    curve_mode = 1;
    load_answer_script("dialog \"Additional Draw Options\"\nexpect tile onoff 1\nexpect tile desc 0\nexpect tile elev 1\n"
            "expect tile notes 0\nexpect tile is_zoom 0\nexpect tile elev_prefix EL=\n"
            "expect tile point_groups_prefix PG_\nexpect tile group1 PointsRealZ_ByCode\n"
            "expect tile group2 LinesRealZ_Off\nexpect tile group3 curve2\nclick cancel\n");
    EXPECT_EQ(run_additional_options_dialog(), 0);
    expect_answer_script_done();
}

TEST_F(DrawOptions, AdditionalOptionsEnableRules)
{
    bPrntElev = 1;
    elev_prefix_by_code = 0;
    auto_point_groups = 0;
    point_groups_by_def = 0;
    // The tiles that depend on elev. Turning elev off greys all of them, including the label.
    const char* elevTiles[] = {"label0", "use_plus", "use_minus", "elev_prefix_by_code", "elev_prefix", "elev_suffix"};
    std::string script;
    for (const char* k : elevTiles) script += std::string("expect enabled ") + k + " 1\n";
    script += "click elev\n";
    for (const char* k : elevTiles) script += std::string("expect enabled ") + k + " 0\n";
    // With elev on again, elev_prefix_by_code greys just the two text fields and stays enabled
    // itself, so the choice can be taken back. For point groups, the suffix toggle follows
    // auto_point_groups alone, while the prefix needs either one of the two toggles.
    script += "click elev\nclick elev_prefix_by_code\n"
              "expect enabled label0 1\nexpect enabled use_plus 1\nexpect enabled use_minus 1\n"
              "expect enabled elev_prefix_by_code 1\nexpect enabled elev_prefix 0\nexpect enabled elev_suffix 0\n"
              // Both point-group toggles off: the suffix toggle and the prefix greyed.
              "expect enabled auto_point_groups_ignore_suffix 0\nexpect enabled point_groups_prefix 0\n"
              "click point_groups_by_def\nexpect enabled auto_point_groups_ignore_suffix 0\n"
              "expect enabled point_groups_prefix 1\nclick point_groups_by_def\nclick auto_point_groups\n"
              "expect enabled auto_point_groups_ignore_suffix 1\nexpect enabled point_groups_prefix 1\n"
              "click cancel\n";
    load_answer_script(script);
    run_additional_options_dialog();
    expect_answer_script_done();

    // The enable states follow the settings from the start.
    bPrntElev = 1;
    // Set directly, because the Cancel above stored none of the clicks.
    elev_prefix_by_code = 1;
    auto_point_groups = 1;
    load_answer_script("expect enabled elev_prefix 0\nexpect enabled label0 1\n"
            "expect enabled auto_point_groups_ignore_suffix 1\nclick cancel\n");
    run_additional_options_dialog();
    // elev_prefix_by_code is still 1 here, but elev being off comes first and greys that toggle
    // too.
    bPrntElev = 0;
    load_answer_script("expect enabled label0 0\nexpect enabled elev_prefix_by_code 0\nclick cancel\n");
    run_additional_options_dialog();
    expect_answer_script_done();
    EXPECT_FALSE(settings_written());
}

TEST_F(DrawOptions, AdditionalOptionsOkStoresAndWritesOnlyChanges)
{
    // The group then reads as an empty string, and OK must keep the 3 instead of replacing it with
    // the value of some button.
    giRealZMode_Points = 3;  // no radio stands for it
    load_answer_script("expect tile group1 \"\"\nclick ok\nexpect done 1\n");
    EXPECT_EQ(run_additional_options_dialog(), 1);
    expect_answer_script_done();
    EXPECT_EQ(giRealZMode_Points, 3);
    EXPECT_FALSE(settings_written());

    load_answer_script("click PointsRealZ_On\nclick curve3\nclick is_flip\ntype elev_suffix \"'\"\n"
            "type point_groups_prefix \"GROUP-NAME-PREFIX-THAT-IS-LONG\"\nclick is_zoom\nclick ok\n");
    // Both start at 0 so that one click each gives 1. They are set before the dialog runs, which
    // is when the script is used.
    is_flip = 0;
    is_zoom = 0;
    EXPECT_EQ(run_additional_options_dialog(), 1);
    expect_answer_script_done();
    EXPECT_EQ(giRealZMode_Points, 1);
    // The third curve button stores 2, because the setting counts from 0.
    EXPECT_EQ(curve_mode, 2);
    EXPECT_EQ(is_flip, 1);
    EXPECT_EQ(is_zoom, 1);
    EXPECT_STREQ(elev_suffix, "'");
    // The typed text has 30 characters; the cut after 23 falls just behind THAT- and drops
    // IS-LONG.
    EXPECT_STREQ(point_groups_prefix, "GROUP-NAME-PREFIX-THAT-") << "at most 23 characters read back";
    EXPECT_TRUE(settings_written());

    fs::remove(settings_file());
    // is_flip is 1 from the run before, so this click unticks it and a wrongly stored value would
    // read 0.
    load_answer_script("click is_flip\nclick cancel\n");
    EXPECT_EQ(run_additional_options_dialog(), 0);
    EXPECT_EQ(is_flip, 1) << "Cancel stores nothing";
    EXPECT_FALSE(settings_written());
    expect_answer_script_done();
}

}  // namespace
