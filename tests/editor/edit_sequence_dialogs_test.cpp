// Define Code Sequence, Define Symbol Placement Points, Set Separate Layers and the Multiple Set
// Entity Type dialog, each run from its button as a user would.
#include "editor/edit_sequence_dialogs.h"

#include "editor_fixture.h"
#include "editor/edit_dialog.h"
#include "editor/multiple_entity_type_dialog.h"
#include "engine/deffile.h"

#include <cstring>
#include <string>

namespace {

// Runs the sub-dialogs of the Edit dialog, and the Multiple Set dialog, from text scripts that
// name a dialog, type into its tiles and click its buttons. For the sub-dialogs a test builds a
// one-row table and run_edit points the shared edit_def at that row, with a copy in edit_backup,
// before the Edit dialog starts. The assertions then read the row itself, because edit_def is the
// live record and not a copy. When a sub-dialog closes, the script has to name the Edit dialog
// again before it can press its OK or Cancel. The second fixture needs no table: it points
// edit_def at a record of its own.
class EditSubDialogs : public EditorTest {
protected:
    void TearDown() override
    {
        delete edit_backup;
        edit_backup = nullptr;
        EditorTest::TearDown();
    }
    // Row 0 edited through the Edit dialog; the answers end it.
    int run_edit(const std::string& script)
    {
        edit_def = def_at_row(0);
        // The copy is taken before the first script step, so it holds the row exactly as the test
        // prepared it. The tests that cancel the Edit dialog expect that state back.
        edit_backup = new FieldCodeDef(*edit_def);
        // The line that names the Edit dialog is added here, so a script passed in starts with the
        // first gesture inside it.
        answers("dialog \"Edit Field Code Definition\"\n" + script);
        const int code = edit_definition_dialog();
        edit_backup = nullptr;
        expect_script_done();
        return code;
    }
};

TEST_F(EditSubDialogs, ShotOrderPreview)
{
    const struct {
        const char* codes;  // type gestures
        int zorro;
        const char* lines[4];
    } cases[] = {
        {"type code1 A\ntype code2 B\ntype code3 C\n", 0, {"1   4   7", "2   5   8", "3   6   9", ""}},
        {"type code1 A\ntype code2 B\ntype code3 C\n", 1, {"1   6   7", "2   5   8", "3   4   9", ""}},
        {"type code1 A\ntype code3 C\n", 0, {"1   2   3", "", "", ""}},
        {"type code1 \" A B \"\ntype code2 \"   \"\n", 0, {"1   2   3", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes);
        free_defs_and_points();
        make_table({"SEQ"});
        def_at_row(0)->isSequence = 1;
        std::string script = "click define\ndialog \"Define Code Sequence\"\n" + std::string(c.codes);
        if (c.zorro) script += "click zorro\n";
        // All four tiles are checked, including the ones that must be empty, so a number left on
        // an unused line fails the case. The quotes keep a text with spaces, or with nothing in
        // it, together as one value.
        for (int i = 0; i < 4; ++i)
            script += "expect tile text" + std::to_string(i + 1) + " \"" + c.lines[i] + "\"\n";
        EXPECT_EQ(run_edit(script + "click cancel\ndialog \"Edit Field Code Definition\"\nclick cancel\n"), 0);
    }
}

TEST_F(EditSubDialogs, CodeSequenceOkStoresTheCodesAsTypedAndEditCancelUndoesIt)
{
    make_table({"SEQ"});
    FieldCodeDef* row = def_at_row(0);
    row->isSequence = 1;
    bounded_copy(row->sequenceCodes[0], "OLD");
    const std::string before = format_definition_line(*row);
    // Both runs press OK in the sequence dialog and differ only in how the Edit dialog ends. The
    // second run therefore shows that the outer Cancel also takes back what the inner OK had
    // accepted.
    const std::string steps = R"(click define
dialog "Define Code Sequence"
expect tile code1 OLD
type code1 "a b"
type code3 C
click zorro
click ok
)";
    EXPECT_EQ(run_edit(steps + "dialog \"Edit Field Code Definition\"\nclick ok\n"), 1);
    EXPECT_STREQ(row->sequenceCodes[0], "a b") << "neither trimmed nor upper-cased";
    // The gap at code2 is stored as it stands and C is not moved up, although the preview stops
    // counting at such a gap.
    EXPECT_STREQ(row->sequenceCodes[1], "");
    EXPECT_STREQ(row->sequenceCodes[2], "C");
    EXPECT_EQ(row->zorro, 1);
    EXPECT_EQ(editor_state, 1) << "the Edit dialog's done code is the last";

    // The first run changed the row, so the table is built again from the same values; only then
    // can the row be compared with the text saved in before.
    free_defs_and_points();
    make_table({"SEQ"});
    row = def_at_row(0);
    row->isSequence = 1;
    bounded_copy(row->sequenceCodes[0], "OLD");
    EXPECT_EQ(run_edit(steps + "dialog \"Edit Field Code Definition\"\nclick cancel\n"), 0);
    EXPECT_EQ(format_definition_line(*row), before);

    EXPECT_EQ(run_edit("click define\ndialog \"Define Code Sequence\"\ntype code1 X\nclick cancel\ndialog \"Edit Field Code "
                       "Definition\"\nclick ok\n"),
              1);
    EXPECT_STREQ(row->sequenceCodes[0], "OLD") << "the sequence dialog's Cancel changes nothing";
}

TEST_F(EditSubDialogs, PlacementPoints)
{
    make_table({"SYM"});
    FieldCodeDef* row = def_at_row(0);
    row->placeX1 = 1.5;
    row->placeY1 = -2;
    row->placeX2 = 3;
    row->placeY2 = 4;
    const std::string before = format_definition_line(*row);
    // Forty characters are nine more than the 31 that a point description keeps.
    const std::string forty(40, 'd');
    // The opening expectations cover three decimals for set values and an empty tile for the third
    // point, which was never set. The typing then clears mpt1x with an empty text and mpt2x with
    // blanks, to reach the two different results for a cleared coordinate.
    const std::string steps = "click symbol_pts\ndialog \"Define Symbol Placement Points\"\nexpect tile mpt1x 1.500\n"
                              "expect tile mpt1y -2.000\nexpect tile mpt2x 3.000\nexpect tile mpt3x \"\"\n"
                              "type mpt1x \"\"\ntype mpt2x \"  \"\ntype mpt3x 7\ntype mpt3y 8\ntype mdesc1 \"  tip \"\n"
                              "type mdesc2 " + forty + "\nclick ok\n";
    EXPECT_EQ(run_edit(steps + "dialog \"Edit Field Code Definition\"\nclick ok\n"), 1);
    EXPECT_EQ(row->placeX1, 0.0) << "a cleared first point is 0";
    EXPECT_EQ(row->placeX2, kUnsetPlacement) << "a cleared later point is not set";
    EXPECT_EQ(row->placeX3, 7.0);
    EXPECT_EQ(row->placeY3, 8.0);
    // Unlike the sequence codes, a description loses its surrounding blanks.
    EXPECT_STREQ(row->pointDesc1, "tip");
    EXPECT_EQ(std::string(row->pointDesc2), forty.substr(0, 31));
    // A description that is too long does not keep the dialog open: it is cut, the user is told in
    // the printed text, and OK still succeeds.
    EXPECT_TRUE(printed("The description of point 2 is longer than 31 characters; its first 31 are stored."));

    free_defs_and_points();
    make_table({"SYM"});
    row = def_at_row(0);
    row->placeX1 = 1.5;
    row->placeY1 = -2;
    row->placeX2 = 3;
    row->placeY2 = 4;
    EXPECT_EQ(run_edit(steps + "dialog \"Edit Field Code Definition\"\nclick cancel\n"), 0);
    EXPECT_EQ(format_definition_line(*row), before) << "the Edit dialog's Cancel restores the points";
    EXPECT_EQ(run_edit("click symbol_pts\ndialog \"Define Symbol Placement Points\"\ntype mpt1x 9\nesc\n"
                       "dialog \"Edit Field Code Definition\"\nclick ok\n"),
              1);
    EXPECT_EQ(row->placeX1, 1.5) << "Esc runs the dialog's Cancel";
}

TEST_F(EditSubDialogs, SeparateLayersProposeNamesFromTheMainLayer)
{
    // A proposal is the main layer plus NO, ELEV, DESC or MARK, so FENCE gives FENCENO and an
    // empty main layer gives the bare suffixes. A name already stored, such as PN, is shown
    // instead of its proposal.
    const struct {
        const char* mainTyped;
        const char* pointLayer;  // stored before
        const char* shown[4];
    } cases[] = {
        {"FENCE", "", {"FENCENO", "FENCEELEV", "FENCEDESC", "FENCEMARK"}},
        {"\"\"", "", {"NO", "ELEV", "DESC", "MARK"}},
        {"FENCE", "PN", {"PN", "FENCEELEV", "FENCEDESC", "FENCEMARK"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mainTyped);
        free_defs_and_points();
        make_table({"A"});
        FieldCodeDef* row = def_at_row(0);
        row->separateLayers = 1;
        bounded_copy(row->numberLayer, c.pointLayer);
        // The main layer is typed but not yet confirmed when set_layers is clicked, so the
        // proposals have to come from the tile and not from the record.
        std::string script = std::string("type eb_Layer ") + c.mainTyped + "\nclick set_layers\ndialog \"Set Separate Layers\"\n";
        for (int i = 0; i < 4; ++i) script += "expect tile layer" + std::to_string(i) + " " + c.shown[i] + "\n";
        EXPECT_EQ(run_edit(script + "click cancel\ndialog \"Edit Field Code Definition\"\nclick cancel\n"), 0);
        EXPECT_STREQ(row->elevLayer, "") << "a proposal is stored only by OK";
    }
    free_defs_and_points();
    make_table({"A"});
    FieldCodeDef* row = def_at_row(0);
    row->separateLayers = 1;
    EXPECT_EQ(run_edit("click set_layers\ndialog \"Set Separate Layers\"\ntype layer1 \"not valid?\"\nclick ok\n"
                       "dialog \"Edit Field Code Definition\"\nclick ok\n"),
              1);
    // OK stores the untouched proposals along with the typed name. The row's own layer is L_A
    // here, hence L_ANO and L_AMARK.
    EXPECT_STREQ(row->numberLayer, "L_ANO");
    EXPECT_STREQ(row->elevLayer, "not valid?") << "the layers are not validated";
    EXPECT_STREQ(row->symbolLayer, "L_AMARK");
}

class MultipleEntityType : public EditorTest {
protected:
    FieldCodeDef scratch;
    void SetUp() override
    {
        EditorTest::SetUp();
        edit_def = &scratch;
        // The dialog reports 0 or 1, so starting from -1 shows that it really set a result.
        multiple_set_result = -1;
    }
    void TearDown() override
    {
        // The record is a member of this fixture and dies with it, so the shared pointer must not
        // outlive the test.
        edit_def = nullptr;
        EditorTest::TearDown();
    }
    void run(const std::string& script)
    {
        answers("dialog \"Multiple Set\"\n" + script);
        multiple_entity_type_dialog();
        expect_script_done();
    }
};

TEST_F(MultipleEntityType, OpensOnTheScratchRecord)
{
    // Type 5 has no radio button of its own, so it opens with none on and a plain OK turns it into
    // 0. On opening, type 0 has the layer box enabled, whereas clicking point disables it, as the
    // next test expects.
    const struct {
        short type;
        const char* radioOn;  // null: none
        int nearestEnabled, layerEnabled;
    } cases[] = {
        {0, "point", 0, 1}, {1, "line", 1, 0}, {2, "2d", 1, 0}, {3, "3d", 1, 0}, {7, "3d2d", 1, 1}, {5, nullptr, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        scratch.entityType = c.type;
        scratch.connection = 1;
        bounded_copy(scratch.add3DLayer, "DUAL");
        std::string script = "expect tile is_nearest 1\nexpect tile eb_Additional3DLayer DUAL\nexpect enabled is_nearest " +
                             std::to_string(c.nearestEnabled) + "\nexpect enabled eb_Additional3DLayer " +
                             std::to_string(c.layerEnabled) + "\n";
        // The five radios are checked one by one, so a second one left on would fail as well.
        for (const char* r : {"3d", "3d2d", "2d", "line", "point"})
            script += std::string("expect tile ") + r + " " + (c.radioOn && !std::strcmp(r, c.radioOn) ? "1" : "0") + "\n";
        run(script + "click ok\n");
        EXPECT_EQ(multiple_set_result, 1);
        EXPECT_EQ(scratch.entityType, c.radioOn ? c.type : 0) << "no radio on stores 0";
    }
}

TEST_F(MultipleEntityType, OkAndCancel)
{
    // In the first case the empty layer is refused for 3d2d: an alert appears and the dialog stays
    // open, which is why the script still needs its Cancel. The record then keeps type 1 and OLD.
    const struct {
        short type;
        const char* script;
        int result;
        short typeAfter;
        const char* layerAfter;
        bool alert;
    } cases[] = {
        {1, "click 3d2d\ntype eb_Additional3DLayer \"\"\nclick ok\nclick cancel\n", 0, 1, "OLD", true},
        {1, "click ok\n", 1, 1, "OLD", false},  // any text is stored for a type other than 3D and 2D
        {1, "click 3d2d\ntype eb_Additional3DLayer V-3D\nchoose is_nearest 1\nclick ok\n", 1, 7, "V-3D", false},
        {0, "click point\nexpect enabled eb_Additional3DLayer 0\nexpect enabled is_nearest 0\nclick ok\n", 1, 0, "OLD", false},
        {2, "click line\nesc\n", 0, 2, "OLD", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        scratch.entityType = c.type;
        scratch.connection = 0;
        bounded_copy(scratch.add3DLayer, "OLD");
        // Alerts pile up over the cases of one test, so they are cleared before each run.
        boxes.clear();
        run(c.script);
        EXPECT_EQ(multiple_set_result, c.result);
        EXPECT_EQ(scratch.entityType, c.typeAfter);
        EXPECT_STREQ(scratch.add3DLayer, c.layerAfter);
        EXPECT_EQ(!boxes.empty(), c.alert);
        if (c.alert) {
            EXPECT_NE(boxes[0].find("Invalid Layer Name"), std::string::npos);
        }
    }
    EXPECT_EQ(scratch.connection, 0);
}

}  // namespace
