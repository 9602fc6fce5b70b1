/*
 * Drives the ADS dialog functions in process, with scripted answers in place of a user. A test
 * loads answers, opens a dialog from a DCL file, fills its tiles and attaches actions;
 * ads_start_dialog then plays the answers and calls the actions. What the actions saw collects in
 * g_seen, while finished dialogs and notices are read back from cadhost's records and transcript.
 * All of these are process-wide, so the fixture resets them before each test. The DCL parser is
 * also tested directly on short texts.
 */
#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/dcl.h"
#include "common/run_command.h"
#include "../../platform/lib/ui/dcl_file.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// What the actions saw.
struct Seen {
    std::vector<std::string> values;
    // Callback reasons from record(), but also the end status of the inner dialog from
    // nested_alert().
    std::vector<int> reasons;
};
// Global because an action receives nothing but its packet; SetUp empties it.
Seen g_seen;

// Does not end the dialog, so the answers after this event are still played.
void record(ads_callback_packet* p)
{
    g_seen.values.push_back(p->value);
    g_seen.reasons.push_back(p->reason);
}
void done_ok(ads_callback_packet* p) { ads_done_dialog(p->dialog, DLGOK); }
// The status passed here comes out of ads_start_dialog. 4 is neither DLGOK nor DLGCANCEL, so it
// proves that this action ran and not a default ending.
void done_four(ads_callback_packet* p) { ads_done_dialog(p->dialog, 4); }
// Reads "symLayer" into a short buffer, as an action would.
void read_layer(ads_callback_packet* p)
{
    // Four bytes hold three characters and the terminator: PNTS-X is read as PNT.
    char buf[4];
    ads_get_tile(p->dialog, "symLayer", buf, sizeof buf);
    g_seen.values.push_back(buf);
    ads_done_dialog(p->dialog, DLGOK);
}

// An action that shows the alert from inside the running dialog, then ends it.
void nested_alert(ads_callback_packet* p)
{
    // -9 is no status a dialog here ends with, so it shows up in g_seen if the alert never ran.
    int id = -1, status = -9;
    ads_hdlg h = nullptr;
    if (ads_load_dialog("moltfile.dcl", &id) == RTNORM && ads_new_dialog("molt_alert", id, NULLCB, &h) == RTNORM) {
        ads_set_tile(h, "msg", "inner");
        ads_action_tile(h, "ok", done_ok);
        ads_start_dialog(h, &status);
    }
    // The alert was loaded under an id of its own, so unloading it leaves the outer dialog's file
    // loaded.
    ads_unload_dialog(id);
    g_seen.reasons.push_back(status);
    // p->dialog is still the outer dialog; 7 sets its status apart from that of the inner one.
    ads_done_dialog(p->dialog, 7);
}

class DclTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Turning the echo off does not stop the transcript, which has() searches.
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_answers();
        cadhost::clear_shown_dialogs();
        g_seen = Seen();
    }
    void TearDown() override
    {
        cadhost::clear_answers();
        cadhost::clear_shown_dialogs();
    }
    void load(const std::string& text)
    {
        std::string error;
        // The name "answers" is what messages show before the line number, as in answers:5. A
        // failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
    }
    bool has(const std::string& s) const { return cadhost::transcript().find(s) != std::string::npos; }
    // Opens "mult_symbol" of the project's field.dcl.
    ads_hdlg open_symbols(int& id)
    {
        // EXPECT is used because ASSERT macros cannot return from a function with a result. The
        // caller gets the file's id through the reference and has to unload it.
        ads_hdlg h = nullptr;
        EXPECT_EQ(ads_load_dialog(source_path("platform/support/field.dcl").c_str(), &id), RTNORM);
        EXPECT_EQ(ads_new_dialog("mult_symbol", id, NULLCB, &h), RTNORM);
        return h;
    }
};

}  // namespace

TEST_F(DclTest, TheAlertRunsFromTheSupportPath)
{
    load("press molt_alert ok\n");
    int id = -1, status = -9;
    ads_hdlg h = nullptr;
    // No folder is given, so the file must be found on the support path.
    ASSERT_EQ(ads_load_dialog("moltfile.dcl", &id), RTNORM);
    ASSERT_EQ(ads_new_dialog("molt_alert", id, NULLCB, &h), RTNORM);
    EXPECT_EQ(ads_set_tile(h, "msg", "Saved 12 points."), RTNORM);
    // With done_four on the button, the status 4 below can only come from this action.
    EXPECT_EQ(ads_action_tile(h, "ok", done_four), RTNORM);
    EXPECT_EQ(ads_start_dialog(h, &status), RTNORM);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(ads_unload_dialog(id), RTNORM);
    EXPECT_TRUE(has("\n[dialog molt_alert] msg: Saved 12 points.\n"));
    ASSERT_EQ(cadhost::shown_dialogs().size(), 1u);
    EXPECT_EQ(cadhost::shown_dialogs()[0].values.at("msg"), "Saved 12 points.");
    EXPECT_EQ(ads_set_tile(h, "msg", "x"), RTERROR) << "the handle ends with the dialog";
}

TEST_F(DclTest, AnUnansweredDialogIsCancelled)
{
    int id = -1, status = -9;
    ads_hdlg h = nullptr;
    ASSERT_EQ(ads_load_dialog("moltfile.dcl", &id), RTNORM);
    ASSERT_EQ(ads_new_dialog("molt_alert", id, NULLCB, &h), RTNORM);
    ads_action_tile(h, "ok", done_ok);
    EXPECT_EQ(ads_start_dialog(h, &status), RTNORM);
    EXPECT_EQ(status, DLGOK) << "Esc presses the alert's button, which is its cancel button";
    EXPECT_TRUE(has("[no answer] dialog molt_alert"));
    EXPECT_EQ(cadhost::unanswered_requests(), 1);

    int status2 = -9;
    h = open_symbols(id);
    EXPECT_EQ(ads_start_dialog(h, &status2), RTNORM);
    EXPECT_EQ(status2, DLGCANCEL) << "its Cancel button has no action: the dialog ends cancelled";
    ads_unload_dialog(id);
}

TEST_F(DclTest, TileEventsSetValuesAndRunActions)
{
    load("tile mult_symbol lister 1\ntile * lister 0 dclick\ntile other lister 0\ntile mult_symbol symLayer PNTS-X\n"
         "tile mult_symbol lister 7\ntile mult_symbol nokey 1\npress mult_symbol ok\n");
    int id = -1, status = -9;
    ads_hdlg h = open_symbols(id);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(ads_start_list(h, "lister", LIST_NEW, 0), RTNORM);
    // Items count from 0, so these two lines are items 0 and 1 and the answer for item 7 is
    // refused.
    for (const char* line : {"BLDG      Building          bldg", "SIGN      Sign              sign"}) ads_add_list(line);
    ads_end_list();
    ads_action_tile(h, "lister", record);
    ads_action_tile(h, "ok", read_layer);
    EXPECT_EQ(ads_action_tile(h, "nokey", record), RTERROR);
    EXPECT_EQ(ads_start_dialog(h, &status), RTNORM);
    EXPECT_EQ(status, DLGOK);
    EXPECT_EQ(g_seen.values, (std::vector<std::string>{"1", "0", "PNT"})) << "get_tile is cut to its buffer";
    // Only two reasons, as read_layer() stores none.
    EXPECT_EQ(g_seen.reasons, (std::vector<int>{CBR_SELECT, CBR_DOUBLE_CLICK}));
    EXPECT_TRUE(has("[bad answer] answers:5: the list lister has no item 7"));
    EXPECT_TRUE(has("[bad answer] answers:6: the dialog mult_symbol has no tile nokey"));
    // Bad answers count as used; only the one for the other dialog is left over.
    EXPECT_EQ(cadhost::leftover_answers(), (std::vector<std::string>{"answers:3: tile other lister 0"}));
    const cadhost::DialogRecord& r = cadhost::shown_dialogs().at(0);
    EXPECT_EQ(r.lists.at("lister").size(), 2u);
    EXPECT_EQ(r.values.at("symLayer"), "PNTS-X");
    ads_unload_dialog(id);
}

TEST_F(DclTest, DisabledTilesRefuseAnswersAndListsChange)
{
    // The first press hits a disabled tile and is refused, so done_ok never runs. The second press
    // then ends the dialog with 4.
    load("press mult_symbol set_file\npress mult_symbol cancel\n");
    int id = -1, status = -9;
    ads_hdlg h = open_symbols(id);
    ads_action_tile(h, "set_file", done_ok);
    ads_action_tile(h, "cancel", done_four);
    ads_mode_tile(h, "set_file", MODE_DISABLE);
    ads_start_list(h, "lister", LIST_NEW, 0);
    ads_add_list("a");
    ads_add_list("b");
    ads_add_list("c");
    ads_end_list();
    // LIST_CHANGE takes an index from 0: 1 replaces "b" by "B" and leaves its neighbours. The
    // append that follows makes the list a, B, c, d.
    ASSERT_EQ(ads_start_list(h, "lister", LIST_CHANGE, 1), RTNORM);
    ads_add_list("B");
    ads_end_list();
    ads_start_list(h, "lister", LIST_APPEND, 0);
    ads_add_list("d");
    ads_end_list();
    EXPECT_EQ(ads_add_list("e"), RTERROR) << "no list is open";
    EXPECT_EQ(ads_start_list(h, "symLayer", LIST_NEW, 0), RTERROR) << "an edit box is no list";
    ads_start_dialog(h, &status);
    EXPECT_EQ(status, 4);
    EXPECT_TRUE(has("the tile set_file is disabled"));
    const cadhost::DialogRecord& r = cadhost::shown_dialogs().at(0);
    EXPECT_EQ(r.lists.at("lister"), (std::vector<std::string>{"a", "B", "c", "d"}));
    EXPECT_EQ(r.disabled, (std::vector<std::string>{"set_file"}));
    ads_unload_dialog(id);
}

TEST_F(DclTest, ImagesRecordTheirDrawing)
{
    int id = -1, status = -9;
    ads_hdlg h = open_symbols(id);
    short cx = 0, cy = 0;
    // The tile's size is needed for the fill below, which drops earlier drawing because it covers
    // the whole tile.
    ASSERT_EQ(ads_dimensions_tile(h, "img_Symbol", &cx, &cy), RTNORM);
    EXPECT_GT(cx, 0);
    EXPECT_GT(cy, 0);
    ASSERT_EQ(ads_start_image(h, "img_Symbol"), RTNORM);
    ads_vector_image(0, 0, 5, 5, 1);
    ads_fill_image(0, 0, cx, cy, 0);  // clears what was drawn
    ads_vector_image(1, 2, 3, 4, 7);
    ads_end_image();
    EXPECT_EQ(ads_fill_image(0, 0, 1, 1, 0), RTERROR) << "no image is open";
    EXPECT_EQ(ads_start_image(h, "lister"), RTERROR);
    // No answers are loaded, so the dialog is cancelled, yet its record still holds the drawing.
    ads_start_dialog(h, &status);
    EXPECT_EQ(cadhost::shown_dialogs().at(0).images.at("img_Symbol"),
              (std::vector<std::string>{"fill 0 0 " + std::to_string(cx) + " " + std::to_string(cy) + " 0", "vector 1 2 3 4 7"}));
    ads_unload_dialog(id);
}

TEST_F(DclTest, StandardButtonsAndDefaultActions)
{
    cadhost::DclFile f;
    std::string error;
    // The text mixes both comment styles, a tile with attributes and the predefined ok_cancel,
    // which is used by name alone.
    ASSERT_TRUE(cadhost::parse_dcl("/* base */ ask : dialog { label = \"Ask\"; // row\n"
                                   " : toggle { key = \"t1\"; value = \"1\"; }\n ok_cancel; }\n",
                                   f, error))
        << error;
    const cadhost::DclTile& ask = f.dialogs.at("ask");
    // One toggle plus two buttons: ok_cancel adds its buttons directly to the dialog, not inside a
    // group of their own.
    ASSERT_EQ(ask.children.size(), 3u);
    EXPECT_EQ(ask.children[1].attrs.at("key"), "accept");
    EXPECT_EQ(ask.children[2].attrs.at("key"), "cancel");

    struct Bad { const char* text; const char* error; } bad[] = {
        {"a : dialog { key = ; }", "line 1: a value expected"},
        {"a : dialog {\n : button { key = \"x\"; }\n", "line 3: '}' expected"},
        {"a dialog { }", "line 1: ':' expected"},
        {"a : dialog { nosuch; }", "line 1: unknown tile nosuch"},
    };
    for (const Bad& b : bad) {
        cadhost::DclFile g;
        EXPECT_FALSE(cadhost::parse_dcl(b.text, g, error)) << b.text;
        EXPECT_EQ(error, b.error) << b.text;
    }
}

TEST_F(DclTest, AcceptEndsWithOkUnlessTheDialogHasADefaultAction)
{
    // Both runs below share this queue: the first ok ends the first dialog, and help and the
    // second ok remain for the second.
    load("press mult_symbol ok\npress mult_symbol help\npress mult_symbol ok\n");
    int id = -1, status = -9;
    ads_hdlg h = open_symbols(id);
    ads_action_tile(h, "ok", done_ok);
    ads_start_dialog(h, &status);
    EXPECT_EQ(status, DLGOK);
    ads_hdlg h2 = nullptr;
    // The loaded file can open the same dialog again, this time with record as the action for
    // tiles that have none of their own.
    ASSERT_EQ(ads_new_dialog("mult_symbol", id, record, &h2), RTNORM);
    ads_action_tile(h2, "ok", done_ok);
    ads_start_dialog(h2, &status);
    // ok has its own action, so the default one adds nothing for it and a single value is stored.
    EXPECT_EQ(g_seen.values, (std::vector<std::string>{"&Help"})) << "help has no action: the default action runs";
    ads_unload_dialog(id);
}

TEST_F(DclTest, LoadingFailures)
{
    // Starts at 5 so that the -1 below must have been written by the failed load.
    int id = 5;
    EXPECT_EQ(ads_load_dialog("nosuch_ui_dcl_test.dcl", &id), RTERROR);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(ads_load_dialog("/nonexistent/moltfile.dcl", &id), RTERROR) << "a folder given is the only place looked in";
    ASSERT_EQ(ads_load_dialog("moltfile.dcl", &id), RTNORM);
    // A non-null junk handle shows that a failed ads_new_dialog clears it.
    ads_hdlg h = reinterpret_cast<ads_hdlg>(1);
    EXPECT_EQ(ads_new_dialog("no_dialog", id, NULLCB, &h), RTERROR);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(ads_unload_dialog(id), RTNORM);
    EXPECT_EQ(ads_unload_dialog(id), RTERROR);
    EXPECT_EQ(ads_new_dialog("molt_alert", id, NULLCB, &h), RTERROR) << "unloaded";
}

TEST_F(DclTest, ADialogOpenedFromAnActionTakesItsOwnEvents)
{
    // The outer dialog takes the first press, whose action starts the alert. The alert takes the
    // second press while the outer dialog is still running.
    load("press mult_symbol set_file\npress molt_alert ok\n");
    int id = -1, status = -9;
    ads_hdlg h = open_symbols(id);
    ads_action_tile(h, "set_file", nested_alert);
    ASSERT_EQ(ads_start_dialog(h, &status), RTNORM);
    EXPECT_EQ(status, 7);
    // This is the alert's status, stored by nested_alert() before it ended the outer dialog with
    // 7.
    EXPECT_EQ(g_seen.reasons, (std::vector<int>{DLGOK}));
    ASSERT_EQ(cadhost::shown_dialogs().size(), 2u);
    EXPECT_EQ(cadhost::shown_dialogs()[0].name, "molt_alert") << "the inner one ends first";
    EXPECT_TRUE(cadhost::leftover_answers().empty());
    ads_unload_dialog(id);
}
