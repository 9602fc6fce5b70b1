// Multiple Set: the selection kept across a rebuild, the commands without a dialog and the
// eleven dialogs, each writing into 1, 2 and many selected rows.
#include "editor/multiple_set.h"

#include "editor_fixture.h"
#include "editor/main_dialog.h"
#include "editor/multiple_set_dialogs.h"

#include "cadhost/arx.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Checks that a value set once in a Multiple Set dialog reaches the selected rows and no others.
// Some tests go through the whole main dialog with run_editor; others fill selected_rows
// themselves, load a script with answers and call a member's action directly. Both ways share the
// table at rooter, selected_rows and defs_changed, which must become 1 when rows are written and
// stay 0 after a cancel or a refused value. After an action edit_def must be null again.
class MultipleSet : public EditorTest {
protected:
    cadhost::Module* companions = nullptr;

    void SetUp() override
    {
        // The base SetUp starts a fresh host, so it has to come first; the module is then loaded
        // into the host that the test will use.
        EditorTest::SetUp();
        std::string error;
        companions = cadhost::load_module(bin_path("companions.arx"), &error);
        ASSERT_NE(companions, nullptr) << error;
    }
    void TearDown() override
    {
        // gtest calls TearDown even when an assertion stopped SetUp, so the pointer may still be
        // null. The module is unloaded before the base TearDown resets the host.
        if (companions) cadhost::unload_module(companions);
        EditorTest::TearDown();
    }
    // The main dialog run by the script (a start mode without a drawing).
    void run_editor(const std::string& script)
    {
        answers(script);
        field_to_tarnex(nullptr, 5, 0, nullptr);
        expect_script_done();
    }
    // count codes C0, C1, ...
    static void make_codes(int count)
    {
        std::vector<std::string> codes;
        for (int i = 0; i < count; ++i) codes.push_back("C" + std::to_string(i));
        make_table(codes);
    }
    // Returns one flag per row in table order, so a comparison also shows a write to a row that
    // was not selected. Records from make_table start at 1.
    static std::vector<short> processing()
    {
        std::vector<short> on;
        for (const FieldCodeDef* d = rooter; d; d = d->next) on.push_back(d->processingOn);
        return on;
    }
};

// The selection is kept as row numbers while the sort rebuilds the list. Sorting E C A D B by code
// gives A B C D E, and the unselected row 3 holds D both before and after. Off therefore leaves 1
// for D alone, which gives 0 0 0 1 0.
TEST_F(MultipleSet, SelectionTextSurvivesSortAndNamesTheRowsWritten)
{
    make_table({"E", "C", "A", "D", "B"});
    run_editor("dialog \"Field to Tarnex\"\nselect list_box 0 1 2 4\n"
               "click sort\ndialog \"Sort Code Definition Table\"\nclick bycode\nclick ok\n"
               "dialog \"Field to Tarnex\"\nexpect tile list_box \"0 1 2 4\"\nclick edit\n"
               "dialog \"Multiple Set\" has off_all\nclick off_all\nclick ok\n"
               "dialog \"Field to Tarnex\"\nexpect tile list_box \"0 1 2 4\"\nclick quit\n"
               "dialog \"Quitting\"\nclick no\n");
    // The text has a space after each number, the last one included, while the tile in the script
    // is compared without it.
    EXPECT_EQ(selected_rows_text(), "0 1 2 4 ");
    EXPECT_EQ(table_codes(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(processing(), (std::vector<short>{0, 0, 0, 1, 0})) << "the rows after the sort are written";
}

TEST_F(MultipleSet, OnAndOffWriteExactlyTheSelectedRowsCategoriesIncluded)
{
    make_table({"A", "B", "@Roads", "C", "D", "E"});
    // New records are already on, so they are switched off first to make the two writes visible.
    // Row 2 is the category Roads, which is written like any code.
    for (FieldCodeDef* d = rooter; d; d = d->next) d->processingOn = 0;
    run_editor("dialog \"Field to Tarnex\"\nselect list_box 2 5\nclick edit\n"
               "dialog \"Multiple Set\"\nclick on_all\nclick ok\n"
               "dialog \"Field to Tarnex\"\nexpect tile list_box \"2 5\"\nclick quit\ndialog \"Quitting\"\nclick no\n");
    EXPECT_EQ(processing(), (std::vector<short>{0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(code_row_texts(*def_at_row(5))[8], "On");
}

TEST_F(MultipleSet, RowsPastTheEndAreSkippedAndNothingSelectedChangesNothing)
{
    make_codes(3);
    // Rows 7 and 99 lie outside a table of three. They are skipped without stopping the write to
    // row 1, and that one write is enough to set defs_changed.
    selected_rows = {1, 7, 99};
    set_processing_of_selected_rows(0);
    EXPECT_EQ(processing(), (std::vector<short>{1, 0, 1}));
    EXPECT_EQ(defs_changed, 1);
    defs_changed = 0;
    selected_rows = {50};
    set_processing_of_selected_rows(0);
    EXPECT_EQ(defs_changed, 0) << "no row was written";
    answers("dialog \"Multiple Set\"\nexpect tile edbox1 0.000\nclick cancel\n");
    width_all_cb(nullptr, nullptr, 0);  // no first row: the start value shows
    expect_script_done();
    EXPECT_EQ(edit_def, nullptr);
}

// The cases run in order on one table without a rebuild. Each cancelled case has to come before
// the case that writes the same field, because it checks that the field still holds its earlier
// value.
TEST_F(MultipleSet, SymbolLinetypeAndEntityTypeThroughTheirChoosers)
{
    make_codes(4);
    // Row 1 is the first selected row, so its type, layer and connection are what the entity
    // dialog must show. Row 3 is left as made, to receive them.
    def_at_row(1)->entityType = 7;
    bounded_copy(def_at_row(1)->add3DLayer, "DUAL");
    def_at_row(1)->connection = 1;
    selected_rows = {1, 3};
    struct Case {
        const char* what;
        std::string script;
        std::function<int(CWnd*, char*, int)> action;
        std::function<bool(const FieldCodeDef&)> written;  // true for a selected row afterwards
        bool changes;
    };
    const Case cases[] = {
        {"symbol cancelled", "chooser \"Select Symbol\" cancel\n", symbol_all_cb,
         [](const FieldCodeDef& d) { return d.symbol[0] == '\0'; }, false},
        {"symbol", "chooser \"Select Symbol\" TREE\n", symbol_all_cb,
         [](const FieldCodeDef& d) { return std::string(d.symbol) == "TREE"; }, true},
        {"linetype cancelled", "dialog \"Choose Linetype\"\nclick cancel\n", linetype_all_cb,
         [](const FieldCodeDef& d) { return std::string(d.linetype) == "BYLAYER"; }, false},
        {"entity cancelled", "dialog \"Multiple Set\" has g_entt\nclick cancel\n", entity_all_cb,
         [](const FieldCodeDef& d) { return d.entityType == (&d == def_at_row(1) ? 7 : 0); }, false},
        {"entity from the first row", "dialog \"Multiple Set\" has g_entt\nexpect tile 3d2d 1\n"
                                      "expect tile eb_Additional3DLayer DUAL\nexpect tile is_nearest 1\n"
                                      "click 2d\nclick ok\n",
         entity_all_cb,
         [](const FieldCodeDef& d) {
             // The script clicks only 2d, yet OK writes the connection and the additional layer
             // too. Row 3 thus takes 1 and DUAL from the values shown for row 1.
             return d.entityType == 2 && d.connection == 1 && std::string(d.add3DLayer) == "DUAL";
         },
         true},
    };
    for (const Case& c : cases) {
        defs_changed = 0;
        answers(c.script);
        c.action(nullptr, nullptr, 0);
        expect_script_done();
        for (int row : {1, 3}) EXPECT_TRUE(c.written(*def_at_row(row))) << c.what << " row " << row;
        EXPECT_EQ(defs_changed, c.changes ? 1 : 0) << c.what;
        EXPECT_EQ(edit_def, nullptr) << c.what;
    }
    EXPECT_STREQ(def_at_row(0)->symbol, "") << "an unselected row is untouched";
    EXPECT_EQ(def_at_row(2)->entityType, 0);
}

// One member: its action, the gestures in its dialog from the start value shown to OK, and
// the check of a written row.
struct MemberCase {
    const char* name;
    int (*action)(CWnd*, char*, int);
    // Called after the test has reset the row, so it sets only what the gestures expect the dialog
    // to show.
    std::function<void(FieldCodeDef&)> firstRow;  // prepares the first selected row
    std::string gestures;
    std::function<bool(const FieldCodeDef&)> written;
};

// Builds the list that one test runs for each kind of selection. The gestures also fix how values
// are shown and read: sizes appear with three decimals, so 0.0125 shows as 0.013, spaces around a
// name or number are dropped, and 2e-1 is read as 0.2. A line text size of 0 is accepted.
// Switching the point layer off must also empty its name.
std::vector<MemberCase> member_cases()
{
    return {
        {"precision", elev_precision_all_cb, [](FieldCodeDef& d) { d.decimals = 3; },
         "expect tile dec 3\nchoose dec 6\n", [](const FieldCodeDef& d) { return d.decimals == 6; }},
        {"tie", tie_all_cb, [](FieldCodeDef& d) { d.tie = 0; }, "expect tile tog2 1\nexpect tile tog1 0\nclick tog1\n",
         [](const FieldCodeDef& d) { return d.tie == 1; }},
        {"layout id", id_all_cb, [](FieldCodeDef& d) { d.attributeBlock = 4; }, "expect tile attr_id 4\nchoose attr_id 7\n",
         [](const FieldCodeDef& d) { return d.attributeBlock == 7; }},
        {"layer", layer_all_cb, [](FieldCodeDef&) {}, "expect tile edbox1 L_C0\ntype edbox1 \"  V-NEW  \"\n",
         [](const FieldCodeDef& d) { return std::string(d.layer) == "V-NEW"; }},
        {"symbol size", symbol_size_all_cb, [](FieldCodeDef& d) { d.symbolSize = 0.1; },
         "expect tile edbox1 0.100\ntype edbox1 0.2\n", [](const FieldCodeDef& d) { return d.symbolSize == 0.2; }},
        {"text size", text_size_all_cb, [](FieldCodeDef& d) { d.textSize = 0.25; },
         "expect tile edbox1 0.250\ntype edbox1 \" 1.5 \"\n", [](const FieldCodeDef& d) { return d.textSize == 1.5; }},
        {"line text size", line_text_size_all_cb, [](FieldCodeDef& d) { d.lineTextSize = 0.0125; },
         "expect tile edbox1 0.013\ntype edbox1 0\n", [](const FieldCodeDef& d) { return d.lineTextSize == 0.0; }},
        {"line spacing", line_space_all_cb, [](FieldCodeDef&) {}, "expect tile edbox1 0.300\ntype edbox1 2e-1\n",
         [](const FieldCodeDef& d) { return d.lineSpacing == 0.2; }},
        {"width", width_all_cb, [](FieldCodeDef& d) { d.lineWidth = 2; }, "expect tile edbox1 2.000\ntype edbox1 0.75\n",
         [](const FieldCodeDef& d) { return d.lineWidth == 0.75; }},
        {"point layer", pt_layer_all_cb, [](FieldCodeDef&) {},
         "expect tile eb_pt_layer 0\nexpect enabled pt_layer 0\nexpect enabled set_pt_layer 0\nclick eb_pt_layer\n"
         "expect tile pt_layer \"\"\nexpect enabled pt_layer 1\nexpect enabled set_pt_layer 1\ntype pt_layer PTS\n",
         [](const FieldCodeDef& d) { return d.distinctLayerOn == 1 && std::string(d.distinctPointLayer) == "PTS"; }},
        {"point layer off", pt_layer_all_cb,
         [](FieldCodeDef& d) {
             d.distinctLayerOn = 1;
             bounded_copy(d.distinctPointLayer, "OLD");
         },
         "expect tile eb_pt_layer 1\nexpect tile pt_layer OLD\nexpect enabled pt_layer 1\nclick eb_pt_layer\n",
         [](const FieldCodeDef& d) { return d.distinctLayerOn == 0 && d.distinctPointLayer[0] == '\0'; }},
        {"separate layers", separate_layers_all_cb, [](FieldCodeDef& d) { d.separateLayers = 2; },
         "expect tile radio2 1\nexpect tile radio0 0\nclick radio3\n",
         [](const FieldCodeDef& d) { return d.separateLayers == 3; }},
    };
}

TEST_F(MultipleSet, EveryMemberShowsTheFirstRowAndWritesOneTwoAndManyRows)
{
    // The empty list stands for rows 5 to 34, filled in below. In {3, 1} the first row is the one
    // listed first, so the dialog must show the values of row 3 although row 1 comes earlier in
    // the table.
    const std::vector<std::vector<int>> selections = {{2}, {3, 1}, {}};
    for (const MemberCase& m : member_cases()) {
        for (size_t s = 0; s < selections.size(); ++s) {
            // Each round needs a new table, since the one before has already written its value
            // into the rows.
            free_defs_and_points();
            make_codes(40);
            // The other rows hold what no member writes, so a stray write shows.
            for (FieldCodeDef* d = rooter; d; d = d->next) {
                d->distinctLayerOn = 1;
                bounded_copy(d->distinctPointLayer, "KEEP");
            }
            selected_rows = selections[s];
            if (selected_rows.empty())
                for (int r = 5; r < 35; ++r) selected_rows.push_back(r);
            FieldCodeDef* first = def_at_row(selected_rows.front());
            // Undoes the KEEP filling for this row, so that the point layer dialog opens switched
            // off and empty. The fixed layer name lets one script serve whichever row is first.
            // firstRow must run after this, because the "point layer off" case sets the same two
            // fields again.
            first->distinctLayerOn = 0;
            first->distinctPointLayer[0] = '\0';
            bounded_copy(first->layer, "L_C0");
            m.firstRow(*first);
            defs_changed = 0;
            answers("dialog \"Multiple Set\"\n" + m.gestures + "click ok\n");
            m.action(nullptr, nullptr, 0);
            expect_script_done();
            int written = 0;
            int row = 0;
            for (const FieldCodeDef* d = rooter; d; d = d->next, ++row) {
                const bool selected = std::find(selected_rows.begin(), selected_rows.end(), row) != selected_rows.end();
                if (selected) {
                    EXPECT_TRUE(m.written(*d)) << m.name << ", selection " << s << ", row " << row;
                    ++written;
                } else {
                    EXPECT_STREQ(d->distinctPointLayer, "KEEP") << m.name << ", row " << row;
                }
            }
            EXPECT_EQ(written, static_cast<int>(selected_rows.size())) << m.name;
            EXPECT_EQ(defs_changed, 1) << m.name;
            EXPECT_EQ(edit_def, nullptr) << m.name;
            EXPECT_TRUE(boxes.empty()) << m.name << ": " << (boxes.empty() ? "" : boxes[0]);
        }
    }
}

TEST_F(MultipleSet, OkWithTheSameValueMarksTheTableChangedAndCancelChangesNothing)
{
    make_codes(3);
    selected_rows = {0, 1};
    answers("dialog \"Multiple Set\"\nclick ok\n");
    text_size_all_cb(nullptr, nullptr, 0);
    expect_script_done();
    EXPECT_EQ(defs_changed, 1);
    defs_changed = 0;
    answers("dialog \"Multiple Set\"\ntype edbox1 9\nclick cancel\n");
    text_size_all_cb(nullptr, nullptr, 0);
    answers("dialog \"Multiple Set\"\nchoose dec 0\nesc\n");
    elev_precision_all_cb(nullptr, nullptr, 0);
    expect_script_done();
    EXPECT_EQ(defs_changed, 0);
    EXPECT_EQ(def_at_row(0)->textSize, 0.1);
    EXPECT_EQ(def_at_row(1)->decimals, 2);
    // Esc in a member's dialog only closes that dialog. It must not set an editor state.
    EXPECT_EQ(editor_state, 0);
}

// Each script presses OK on a bad value and then needs the dialog a second time to cancel it, so a
// dialog that closed on the refusal would leave answers unused. The whole text must be a number:
// 0.2x is refused, and so is inf, while -1 is a number but below the minimum.
TEST_F(MultipleSet, RefusedValuesKeepTheDialogOpenAndNameTheValue)
{
    make_codes(3);
    selected_rows = {0, 2};
    // One character over the limit, the shortest name that must be refused for its length.
    const std::string tooLong(kMultipleLayerChars + 1, 'L');
    const struct {
        int (*action)(CWnd*, char*, int);
        std::string typed;  // gestures before the first OK
        const char* message;
    } cases[] = {
        {symbol_size_all_cb, "type edbox1 abc\n", "Invalid Symbol Size Scaler: \"abc\" is not a number."},
        {text_size_all_cb, "type edbox1 \"\"\n", "Invalid Text Size Scaler: \"\" is not a number."},
        {line_text_size_all_cb, "type edbox1 0.2x\n", "Invalid Line Text Size Scaler: \"0.2x\" is not a number."},
        {line_space_all_cb, "type edbox1 -1\n", "Invalid Line Spacing Scaler: it must be at least 0."},
        {width_all_cb, "type edbox1 inf\n", "Invalid Line Width: \"inf\" is not a number."},
        {layer_all_cb, "type edbox1 \"   \"\n", "Invalid Layer"},
        {layer_all_cb, "type edbox1 " + tooLong + "\n", "The layer name is longer than 121 characters."},
        {pt_layer_all_cb, "click eb_pt_layer\n", "Error: layer name missing"},
    };
    // The boxes are cleared for each case because exactly one message is expected per refusal. A
    // refused value must leave defs_changed at 0, and the table is not rebuilt between cases, so
    // the checks after the loop cover them all.
    for (const auto& c : cases) {
        boxes.clear();
        defs_changed = 0;
        answers("dialog \"Multiple Set\"\n" + c.typed + "click ok\ndialog \"Multiple Set\"\nclick cancel\n");
        c.action(nullptr, nullptr, 0);
        expect_script_done();
        ASSERT_EQ(boxes.size(), 1u) << c.message;
        EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
        EXPECT_EQ(defs_changed, 0) << c.message;
    }
    EXPECT_EQ(def_at_row(0)->symbolSize, 0.1);
    EXPECT_STREQ(def_at_row(2)->layer, "L_C2");
}

// No answers are loaded, as the action must stop at its message box before any dialog opens. This
// differs from width_all_cb, which opens with a start value when its selected row does not exist.
TEST_F(MultipleSet, PointLayerOnAnEmptyTableShowsNoDialog)
{
    selected_rows.clear();
    pt_layer_all_cb(nullptr, nullptr, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Error: No codes selected!"), std::string::npos);
    EXPECT_EQ(edit_def, nullptr);
}

}  // namespace
