// The Choose Linetype dialog: its pages of pictures, the list, and the user dash and hedge
// parameters.
#include "editor/choose_linetype.h"

#include "editor_fixture.h"
#include "drawing/linetype_table.h"

#include <string>

namespace {

// Runs the dialog on a definition owned by the fixture. The tests set def.linetype, pass the
// gestures to choose() and read the outcome from the same field.
class ChooseLinetype : public EditorTest {
protected:
    // Its linetype starts as "BYLAYER", which the cancel test relies on.
    FieldCodeDef def;

    void SetUp() override
    {
        EditorTest::SetUp();
        edit_def = &def;
        edit_dialog = nullptr;  // as from the Multiple Set command
    }
    void TearDown() override
    {
        // def is destroyed together with the fixture, so the global pointer must not outlast it.
        edit_def = nullptr;
        EditorTest::TearDown();
    }
    // Queues the gestures before the call, since the dialog takes its input from them while
    // choose_linetype() runs. The closing check catches a script of which a part was not used.
    void choose(const std::string& script)
    {
        answers("dialog \"Choose Linetype\"\n" + script);
        choose_linetype();
        expect_script_done();
    }
};

TEST_F(ChooseLinetype, PagesShowTwentyRowsAndKeepWithinTheTable)
{
    // Every page in turn: the buttons of rows past 108 are disabled, and so are "prev" on the
    // first page and "next" on the last.
    std::string script;
    for (int page = 0; page <= kLastLinetypePage; ++page) {
        // With 109 rows numbered 0 to 108 and 20 to a page, pages 0 to 4 are full and page 5 has
        // 109 - 100 = 9 rows: symbol9 is enabled and symbol10 is not.
        const int rows = std::min(kLinetypePageSize, kLinetypeRowCount - page * kLinetypePageSize);
        script += "expect enabled prev " + std::to_string(page > 0) + "\n";
        script += "expect enabled next " + std::to_string(page < kLastLinetypePage) + "\n";
        script += "expect enabled symbol1 1\nexpect enabled symbol" + std::to_string(rows) + " 1\n";
        if (rows < kLinetypePageSize) script += "expect enabled symbol" + std::to_string(rows + 1) + " 0\n";
        // No click on the last page, so the loop ends there and the "prev" that follows leads back
        // to full page 4.
        if (page < kLastLinetypePage) script += "click next\n";
    }
    EXPECT_EQ(kLinetypeRowCount - kLastLinetypePage * kLinetypePageSize, 9) << "the last page holds rows 100-108";
    choose(script + "click prev\nexpect enabled next 1\nexpect enabled symbol20 1\nclick cancel\n");
    EXPECT_STREQ(def.linetype, "BYLAYER") << "Cancel leaves the linetype as it was";
}

TEST_F(ChooseLinetype, ButtonsAndListChooseTheirRow)
{
    // A button stands for row page * 20 + number - 1: symbol5 on page 1 is row 24, and symbol9
    // after five clicks on "next" is row 108, the last one.
    const struct {
        const char* script;
        const char* linetype;
    } cases[] = {
        {"click next\nclick symbol5\n", "phantom2"},              // second row, first column of page 1
        {"click next\nclick next\nclick symbol20\n", "BlockBdrE"},  // row 40 + 19
        {"choose lister 11\n", "dashed"},
        {"choose lister 75\n", "Gas"},
        {"click ok\n", "BYLAYER"},                                // no selection reads as row 0
        {"click next\nclick next\nclick next\nclick next\nclick next\nclick symbol9\n", "Wingdings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // No case expects "dashed2", so a choice that changes nothing cannot pass, not even the
        // one that ends in "BYLAYER".
        bounded_copy(def.linetype, "dashed2");
        choose(c.script);
        EXPECT_STREQ(def.linetype, c.linetype);
    }
}

TEST_F(ChooseLinetype, UserDashAndHedgeAskForTheirParameters)
{
    // The parameter dialog opens with the numbers in the current name, or with 10 and 30 for a
    // dash and 10 for a hedge if the name has none. Text that is no number leaves the opening
    // value: "abc" gives 10, and "x" on hedge3 gives 3. A negative number loses its sign and
    // prints a warning, so -4 becomes 4. A null warning means that none is looked for.
    const struct {
        const char* before;
        const char* row;       // list index
        const char* dialog;    // the parameter dialog
        const char* gestures;  // in it
        const char* after;
        const char* warning;
    } cases[] = {
        {"BYLAYER", "49", "Choose User Dash Settings", "expect tile fDashLength 10\nexpect tile fGapLength 30\nclick ok\n",
         "userdash10-30", nullptr},
        {"userdash5-15", "49", "Choose User Dash Settings", "expect tile fDashLength 5\nclick cancel\n", "userdash5-15", nullptr},
        {"userdash5-15", "49", "Choose User Dash Settings", "esc\n", "userdash5-15", nullptr},
        {"BYLAYER", "49", "Choose User Dash Settings", "type fDashLength -4\ntype fGapLength 2.5\nclick ok\n", "userdash4-2.5",
         "Warning:  dash length was negative."},
        {"BYLAYER", "49", "Choose User Dash Settings", "type fDashLength abc\ntype fGapLength -7\nclick ok\n", "userdash10-7",
         "Warning:  gap length was negative."},
        {"BYLAYER", "39", "Choose Hedge Width", "expect tile fHedgeWidth 10\nclick ok\n", "hedge10", nullptr},
        {"hedge3", "39", "Choose Hedge Width", "type fHedgeWidth -4\nclick ok\n", "hedge4",
         "Warning:  negative hedge widths are not allowed."},
        {"hedge3", "39", "Choose Hedge Width", "type fHedgeWidth x\nclick ok\n", "hedge3", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        bounded_copy(def.linetype, c.before);
        // Otherwise a warning printed by an earlier case could satisfy this one.
        cadhost::clear_transcript();
        // Choosing row 39 or 49 opens a second dialog on top of the first, so the script names
        // both in that order.
        choose(std::string("choose lister ") + c.row + "\ndialog \"" + c.dialog + "\"\n" + c.gestures);
        EXPECT_STREQ(def.linetype, c.after);
        if (c.warning) {
            EXPECT_TRUE(printed(c.warning)) << cadhost::transcript();
        }
        // Names such as "userdash4-2.5" carry parameters, yet they must still be recognised as row
        // 49, and "hedge4" as row 39.
        EXPECT_EQ(linetype_index(def.linetype), std::atoi(c.row)) << "the name maps back to its row";
    }
}

}  // namespace
