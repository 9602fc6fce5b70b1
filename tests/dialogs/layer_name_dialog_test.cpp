// "Layer Name Error": the dialog answered each way, and the figure layer it decides on.
#include "dialogs/layer_name_dialog.h"

#include "cadhost/answers.h"
#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/sysvar.h"
#include "dialogs/pop_dialog.h"
#include "drawing/figure_layers.h"
#include "engine/tarnex.h"
#include "util/progress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every test starts from a clean host because sysvars, the drawing, the transcript, the answer
// queue and the break flag are process-wide and would carry over. The usual path is answers() to
// queue a script, one call that opens the dialog, then expect_script_done().
class LayerNameDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::reset_sysvars();
        cadhost::reset_drawing();
        cadhost::clear_transcript();
        cadhost::clear_answers();
        cadhost::reset_commands();
        next_layer_color = 7;
        clear_user_break();
    }
    void TearDown() override
    {
        cadhost::clear_answers();
        cadhost::reset_commands();
        cadhost::reset_drawing();
        cadhost::reset_sysvars();
        clear_user_break();
    }
    void answers(const std::string& text)
    {
        // Answers left from an earlier script are dropped first, so a test that loops over cases
        // plays only the script of the current one. A failed ASSERT here leaves just this helper;
        // the calling test runs on with the failure recorded.
        cadhost::clear_answers();
        std::string error;
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
    }
    void expect_script_done()
    {
        // The three checks belong together: no step failed, no step was left unplayed, and no
        // dialog opened without a step to answer it. So the dialog appeared as often as the script
        // says, no more and no less.
        EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
        EXPECT_TRUE(cadhost::leftover_answers().empty());
        EXPECT_EQ(cadhost::unanswered_requests(), 0) << cadhost::transcript();
    }
};

TEST_F(LayerNameDialog, TilesInReadingOrder)
{
    PopDialog* d = make_layer_name_dialog("A/B");
    EXPECT_EQ(d->Title(), "Layer Name Error");
    // A row end is a tile of its own with an empty key and width 0, so the six visible tiles and
    // two row ends make the count of 8.
    const struct {
        const char* key;
        int type;
        int width;
    } tiles[] = {{"txt_bad_name", TILE_TEXT, 35}, {"", TILE_ROW_END, 0},     {"txt_edit_box", TILE_TEXT, 10},
                 {"edit_layer_name", TILE_EDIT, 25}, {"", TILE_ROW_END, 0}, {"OK", TILE_BUTTON, 8},
                 {"space", TILE_TEXT, 3},           {"Cancel", TILE_BUTTON, 8}};
    // This has to be an ASSERT, since the loop below indexes tiles 0 to 7 and a shorter dialog
    // would be read past its end.
    ASSERT_EQ(d->TileCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(d->Tile(i).key.buffer, tiles[i].key) << i;
        EXPECT_EQ(d->Tile(i).type, tiles[i].type) << i;
        EXPECT_EQ(d->Tile(i).width, tiles[i].width) << i;
    }
    // The buffer starts as "x" so that the empty result proves GetTile wrote to it.
    char space[8] = "x";
    EXPECT_EQ(d->GetTile("space", space, sizeof space), 1);
    EXPECT_STREQ(space, "");
    delete d;
}

TEST_F(LayerNameDialog, ShowsTheNameAndAnswersEachWay)
{
    const char* const shown =
        "dialog \"Layer Name Error\" has edit_layer_name\n"
        "expect tile txt_bad_name \"Invalid Layer Name - CURB/GUTTER\"\n"
        "expect tile txt_edit_box \"&Re-enter Layer:\"\n"
        "expect tile edit_layer_name \"CURB/GUTTER\"\n"
        "expect tile OK \"OK\"\nexpect tile Cancel \"Cancel\"\n";
    // The candidate "keep" marks a buffer that was not written: the three cancelled cases expect
    // it back, two of them even after "NEW" was typed.
    const struct {
        std::string script;
        int result;
        const char* candidate;
    } cases[] = {
        {std::string(shown) + "type edit_layer_name \"CURB-GUTTER\"\nclick OK\nexpect done 1", 1, "CURB-GUTTER"},
        {"click OK", 1, "CURB/GUTTER"},  // the preset name, unchanged
        {"type edit_layer_name \"NEW\"\nclick Cancel\nexpect done 0", 0, "keep"},
        {"type edit_layer_name \"NEW\"\nesc\nexpect done 0", 0, "keep"},  // Esc runs Cancel
        {"close\nexpect done 0", 0, "keep"},
    };
    for (const auto& c : cases) {
        answers(c.script);
        char candidate[kFigureLayerNameSize] = "keep";
        EXPECT_EQ(ask_layer_name("CURB/GUTTER", candidate, sizeof candidate), c.result) << c.script;
        EXPECT_STREQ(candidate, c.candidate) << c.script;
        expect_script_done();
    }
}

TEST_F(LayerNameDialog, TheTypedNameIsBoundedByTheCandidate)
{
    // The expected length holds only while kFigureLayerNameSize is at most 201, so 200 characters
    // must be raised if that constant grows beyond it. One byte of the buffer goes to the
    // terminator.
    const std::string longName(200, 'A');
    answers("type edit_layer_name \"" + longName + "\"\nclick OK");
    char candidate[kFigureLayerNameSize] = "";
    EXPECT_EQ(ask_layer_name("A/B", candidate, sizeof candidate), 1);
    EXPECT_EQ(std::strlen(candidate), std::size_t(kFigureLayerNameSize - 1));
    expect_script_done();
}

TEST_F(LayerNameDialog, OkWithAValidNameMakesThatLayer)
{
    answers("dialog \"Layer Name Error\"\ntype edit_layer_name \"CURB-GUTTER\"\nclick OK\n");
    int result = 0;
    make_figure_layer("CURB/GUTTER", "BYLAYER", &result, 256, nullptr);
    expect_script_done();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "CURB-GUTTER");
    // CURB_GUTTER is the bad name with its slash turned into an underscore. It must not appear,
    // because the name typed in the dialog decides the layer.
    EXPECT_FALSE(cadhost::table_has("LAYER", "CURB_GUTTER"));
    EXPECT_EQ(user_break(), 0) << "the run goes on";
}

TEST_F(LayerNameDialog, AnInvalidAnswerAsksAgainWithTheFirstName)
{
    // Three dialogs are played. "STILL|BAD" is refused, and the second dialog again shows
    // CURB/GUTTER, not the refused text. The blank name is refused too, and the third answer is
    // accepted after its spaces are trimmed.
    answers("type edit_layer_name \"STILL|BAD\"\nclick OK\n"
            "dialog \"Layer Name Error\"\n"
            "expect tile txt_bad_name \"Invalid Layer Name - CURB/GUTTER\"\n"
            "expect tile edit_layer_name \"CURB/GUTTER\"\n"
            "type edit_layer_name \"  \"\nclick OK\n"  // blank: trimmed to empty, asked again
            "type edit_layer_name \"  CURB  \"\nclick OK\n");
    int result = 0;
    make_figure_layer("CURB/GUTTER", "BYLAYER", &result, 256, nullptr);
    expect_script_done();
    EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "CURB");
    EXPECT_FALSE(cadhost::table_has("LAYER", "STILL_BAD"));
    EXPECT_EQ(user_break(), 0);
}

TEST_F(LayerNameDialog, CancelOrEscPutsTheFigureOnLayerZeroAndBreaksTheRun)
{
    for (const char* script : {"click Cancel", "esc", "type edit_layer_name \"GOOD\"\nclose"}) {
        // Each pass needs its own reset, since the one before it left the break flag set and layer
        // 0 current.
        SetUp();
        ASSERT_TRUE(cadhost::ensure_layer("OTHER", 2));
        // OTHER is made current so that a CLAYER of "0" afterwards can only come from the
        // cancelled dialog. The empty string ends the LAYER command and the final 0 ends the
        // argument list.
        ASSERT_EQ(acedCommand(RTSTR, "_.LAYER", RTSTR, "_S", RTSTR, "OTHER", RTSTR, "", 0), RTNORM);
        answers(script);
        int result = 0;
        make_figure_layer("CURB/GUTTER", "BYLAYER", &result, 256, nullptr);
        expect_script_done();
        // The result is 1 even after a cancel, the same as for an accepted name, so a caller can
        // tell the two apart only by user_break().
        EXPECT_EQ(result, 1) << script;
        EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "0") << script;
        EXPECT_FALSE(cadhost::table_has("LAYER", "GOOD")) << script;
        EXPECT_FALSE(cadhost::table_has("LAYER", "CURB_GUTTER")) << script;
        EXPECT_NE(user_break(), 0) << "the drawing command stops at its next poll: " << script;
    }
}

}  // namespace
