// The table commands of the main dialog, called on a built (not running) dialog; their own
// questions are answered by the script.
#include "editor/editor_commands.h"

#include "editor_fixture.h"
#include "common/text_file.h"
#include "dialogs/pop_dialog.h"
#include "drawing/draw_command.h"
#include "editor/code_table_driver.h"
#include "editor/main_dialog.h"
#include "engine/deffile.h"

namespace {

using Codes = std::vector<std::string>;

// Calls the table commands directly on a built dialog, so the script only has to answer the
// questions that a command asks by itself. open_main makes the table, builds the dialog and sets
// the shared selected_rows, from which the commands take their position. Cut records wait in the
// shared cut_list until a paste puts them back or another cut discards them. Answers must be
// queued before the callback is called, because it runs its dialogs to the end before it returns.
// The results are read from the table, the list control, the message tile and the collected alert
// boxes.
class Commands : public EditorTest {
protected:
    // Owned by the fixture. A test that opens a second dialog must delete this one first, because
    // open_main overwrites the pointer.
    PopDialog* main = nullptr;

    void TearDown() override
    {
        delete main;
        main = nullptr;
        EditorTest::TearDown();
    }
    void open_main(const Codes& codes, std::vector<int> rows)
    {
        make_table(codes);
        main = build_main_dialog();
        selected_rows = std::move(rows);
        refresh_code_list(main, 1);
    }
    // Reads the highlighted rows from the control itself, top to bottom, until GetNextItem returns
    // -1. Comparing this with selected_rows shows whether the screen and the shared variable
    // agree.
    std::vector<int> list_selection() const
    {
        std::vector<int> rows;
        CListCtrl* list = main->GetListCtrl("list_box");
        for (int r = list->GetNextItem(-1, LVNI_SELECTED); r >= 0; r = list->GetNextItem(r, LVNI_SELECTED))
            rows.push_back(r);
        return rows;
    }
    std::string tile(const char* key) const
    {
        qlString v;
        main->GetTileString(key, &v);
        return v.buffer;
    }
    bool enabled(const char* key) const { return main->GetTileWindow(key)->IsWindowEnabled(); }
    // Cut records stay linked through next, in a list apart from the table, so their order can be
    // read the same way.
    static Codes cut_codes()
    {
        Codes out;
        for (const FieldCodeDef* d = cut_list; d; d = d->next) out.push_back(d->code);
        return out;
    }
};

TEST_F(Commands, SearchFindsExactThenWildcardThenPrefix)
{
    struct Case {
        Codes table;
        const char* code;
        int row;
    };
    // Rows count from 0 and include categories, so FENCE behind @Fences is row 1. FEN has no exact
    // or wildcard match there and takes the first code it begins. F* matches rows 1 to 3 and
    // yields 3. In the table FENCE, FEN* the code FEN gives row 1, because the star also covers an
    // empty rest.
    const Case cases[] = {
        {{"@Fences", "FENCE", "FENCE2", "FX", "TREE"}, "FEN", 1},
        {{"@Fences", "FENCE", "FENCE2", "FX", "TREE"}, "FENCE2", 2},
        {{"@Fences", "FENCE", "FENCE2", "FX", "TREE"}, "F*", 3},  // the last code the pattern matches
        {{"@Fences", "FENCE", "FENCE2", "FX", "TREE"}, "XYZ", -1},
        {{"@Fences", "FENCE", "FENCE2", "FX", "TREE"}, "@", -1},  // categories are never found
        {{"FEN*", "FENCE2"}, "FENCE2", 1},                         // although FEN* comes first
        {{"FEN*", "FENCE2"}, "FENX", 0},                           // the wildcard covers it
        {{"FENCE", "FEN*"}, "FEN", 1},                             // a covering wildcard outranks a prefix
        {{"TREE", "B"}, "TREE", 0},
    };
    for (const Case& c : cases) {
        free_defs_and_points();
        make_table(c.table);
        EXPECT_EQ(find_search_row(c.code), c.row) << c.code;
    }
}

TEST_F(Commands, SearchSelectsTheRowOrSaysNotFound)
{
    open_main({"@Fences", "FENCE", "FENCE2", "TREE"}, {3});
    // The code is typed in lower case on purpose: it must still find FENCE2, and the next search
    // must open with the upper-cased text.
    answers("dialog \"Search Code Definition\" has edbox1\ntype edbox1 fence2\nenter edbox1\nclick ok\n");
    search_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(selected_rows, (std::vector<int>{2}));
    EXPECT_EQ(list_selection(), (std::vector<int>{2}));
    answers("dialog \"Search Code Definition\"\nexpect tile edbox1 FENCE2\ntype edbox1 xyz\nclick ok\n");
    search_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Code XYZ not found"}));
    EXPECT_EQ(list_selection(), (std::vector<int>{2})) << "the selection is left alone";
    // TREE exists in row 3, so a Cancel that searched anyway would move the selection.
    answers("dialog \"Search Code Definition\"\ntype edbox1 TREE\nclick cancel\n");
    search_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(selected_rows, (std::vector<int>{2}));
    expect_script_done();
    // With an empty table the command gives its alert without opening the search dialog, so no
    // answer is queued for it.
    free_defs_and_points();
    search_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(boxes.back(), "There are no codes to search!");
}

TEST_F(Commands, SortKeepsEveryRecordUnderItsCategory)
{
    open_main({"@One", "C", "B", "@Two", "Z", "D"}, {1});
    // With these layers both sort keys put B before C. Only the later change of B to Z_LAYER2,
    // which sorts behind C's Z_LAYER, makes the two orders differ.
    bounded_copy(def_at_row(1)->layer, "Z_LAYER");  // C
    bounded_copy(def_at_row(2)->layer, "A_LAYER");  // B
    answers("dialog \"Sort Code Definition Table\"\nexpect tile sort_type bycode\nclick ok\nexpect done 3\n");
    sort_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(table_codes(), (Codes{"@One", "B", "C", "@Two", "D", "Z"}));
    EXPECT_EQ(list_selection(), (std::vector<int>{1})) << "the same positions stay selected";
    // Reordering alone does not mark the table as changed.
    EXPECT_EQ(defs_changed, 0);
    EXPECT_EQ(code_table_consistent(), 1);
    bounded_copy(def_at_row(1)->layer, "Z_LAYER2");  // B now sorts after C by layer
    answers("dialog \"Sort Code Definition Table\"\nclick bylayer\nclick ok\n");
    sort_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(sort_by_layer, 1);
    EXPECT_EQ(table_codes(), (Codes{"@One", "C", "B", "@Two", "D", "Z"}));
    // The dialog opens on the key of the last completed sort. Choosing the other key and
    // cancelling must not replace it.
    answers("dialog \"Sort Code Definition Table\"\nexpect tile sort_type bylayer\nclick bycode\nclick cancel\n");
    sort_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(sort_by_layer, 1) << "a cancelled sort changes nothing";
    EXPECT_EQ(table_codes(), (Codes{"@One", "C", "B", "@Two", "D", "Z"}));
    expect_script_done();
    free_defs_and_points();
    sort_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(tile("message"), "There's nothing to sort!");
}

TEST_F(Commands, CutSelectsTheFollowingRowOrTheNewLast)
{
    open_main({"A", "B", "C", "D", "E"}, {2, 3});
    cut_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(table_codes(), (Codes{"A", "B", "E"}));
    EXPECT_EQ(cut_codes(), (Codes{"C", "D"}));
    // E moved up into row 2, the place of the first record cut, and becomes the selection.
    EXPECT_EQ(selected_rows, (std::vector<int>{2}));
    EXPECT_EQ(list_selection(), (std::vector<int>{2}));
    EXPECT_TRUE(enabled("paste"));
    EXPECT_EQ(defs_changed, 1);
    EXPECT_EQ(num_defs, 3);
    cut_cb(main, nullptr, REASON_CLICKED);  // the last row: the new last row is selected
    EXPECT_EQ(table_codes(), (Codes{"A", "B"}));
    EXPECT_EQ(cut_codes(), (Codes{"E"})) << "a second Cut discards the records of the first";
    EXPECT_EQ(list_selection(), (std::vector<int>{1}));
    // Row 6 lies beyond the two rows left. The message counts from 1 and so names row 7, and the
    // table must stay as it was.
    selected_rows = {6};
    cut_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(tile("message"), "Error: unable to remove row 7");
    EXPECT_EQ(table_codes(), (Codes{"A", "B"}));
}

TEST_F(Commands, PasteKeepsTheCutOrderBehindTheCurrentRow)
{
    open_main({"A", "B", "C", "D"}, {1, 2});
    cut_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(table_codes(), (Codes{"A", "D"}));
    // Row 1 is D after the cut, so B and C land behind it in the order they had before.
    selected_rows = {1};
    paste_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(table_codes(), (Codes{"A", "D", "B", "C"}));
    // Paste hands the records over to the table and empties the cut list, so the button goes off
    // and a second paste finds nothing.
    EXPECT_EQ(cut_list, nullptr);
    EXPECT_FALSE(enabled("paste"));
    EXPECT_EQ(code_table_consistent(), 1);
    paste_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(tile("message"), "Nothing to paste!");
    // Behind the first row the question comes for each record that lands there.
    selected_rows = {2, 3};
    cut_cb(main, nullptr, REASON_CLICKED);
    selected_rows = {0};
    // The first answer puts B above A, giving B, A, D. The second puts C below the first row,
    // which is now B, giving B, C, A, D.
    answers("dialog \"Add Row\"\nclick above\ndialog \"Add Row\"\nclick below\n");
    paste_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(table_codes(), (Codes{"B", "C", "A", "D"}));
    expect_script_done();
}

TEST_F(Commands, CopyLandsBehindItsSourceOrBeforeTheLastRow)
{
    open_main({"A", "B", "C"}, {1});
    // The attribute hangs on the record as a list of its own, so it shows that a copy takes more
    // than the plain fields.
    def_at_row(1)->AddAttribute("OWNER", "city");
    // The copy opens with an empty code but with the source's layer, so the user has to give it a
    // new code.
    answers("dialog \"Edit Field Code Definition\"\nexpect tile eb_Code \"\"\nexpect tile eb_Layer L_B\n"
            "type eb_Code B2\nclick ok\n");
    copy_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(table_codes(), (Codes{"A", "B", "B2", "C"}));
    // A fatal check, because the next statement dereferences the attribute.
    ASSERT_NE(def_at_row(2)->attributes, nullptr);
    EXPECT_EQ(std::string(def_at_row(2)->attributes->value.buffer), "city");
    // C is the last row, and its copy C0 goes before it and not behind it, so C stays last.
    selected_rows = {3};
    answers("dialog \"Edit Field Code Definition\"\ntype eb_Code C0\nclick ok\n");
    copy_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(table_codes(), (Codes{"A", "B", "B2", "C0", "C"}));
    answers("dialog \"Edit Field Code Definition\"\ntype eb_Code X\nclick cancel\n");
    copy_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(num_defs, 5) << "a cancelled copy adds nothing";
    expect_script_done();
    // Without a selection the command prints its complaint and opens no dialog, so no answers are
    // needed.
    selected_rows.clear();
    copy_cb(main, nullptr, REASON_CLICKED);
    EXPECT_TRUE(printed("One field code definition must be selected.\n"));
}

TEST_F(Commands, CopyOfTheOnlyRowAsksAboveOrBelow)
{
    open_main({"A"}, {0});
    // A single row is both first and last, so neither placement rule settles the position and the
    // user is asked.
    answers("dialog \"Edit Field Code Definition\"\ntype eb_Code A2\nclick ok\ndialog \"Add Row\"\nclick above\n");
    copy_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(table_codes(), (Codes{"A2", "A"}));
    EXPECT_TRUE(selected_rows.empty());
    expect_script_done();
}

TEST_F(Commands, AddSeedsFromTheLastDefaultOrTheFirstDefinition)
{
    open_main({"@Cat", "A", "DEFAULT", "B", "DEFAULT"}, {1});
    bounded_copy(def_at_row(4)->code, "DEFAULT");
    // The second DEFAULT gets values that the first one lacks, so SEED and 2.000 in the dialog
    // prove that the last one supplies the seed. The full name is the exception and must arrive
    // empty.
    bounded_copy(def_at_row(4)->layer, "SEED");
    def_at_row(4)->symbolSize = 2.0;
    def_at_row(4)->tie = 0;
    bounded_copy(def_at_row(4)->fullName, "not copied");
    answers("dialog \"Edit Field Code Definition\"\nexpect tile eb_Layer SEED\nexpect tile eb_Size 2.000\n"
            "expect tile is_open 0\nexpect tile print_name \"\"\ntype eb_Code NEW\nclick ok\n");
    add_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(table_codes(), (Codes{"@Cat", "A", "NEW", "DEFAULT", "B", "DEFAULT"}));
    // The new record goes behind the selected row 1 and becomes the selection itself.
    EXPECT_EQ(selected_rows, (std::vector<int>{2}));
    expect_script_done();
    delete main;
    main = nullptr;
    free_defs_and_points();
    // No DEFAULT exists here, so the seed is FIRST: the category is skipped and the selected
    // SECOND does not count. The selection still decides the place, behind row 2.
    open_main({"@Cat", "FIRST", "SECOND"}, {2});
    answers("dialog \"Edit Field Code Definition\"\nexpect tile eb_Layer L_FIRST\ntype eb_Code NEW\nclick ok\n");
    add_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(table_codes(), (Codes{"@Cat", "FIRST", "SECOND", "NEW"}));
    expect_script_done();
    delete main;
    main = nullptr;
    free_defs_and_points();
    open_main({}, {});
    // An empty table has no record to seed from, so the script types the layer as well.
    answers("dialog \"Edit Field Code Definition\"\ntype eb_Code ONLY\ntype eb_Layer L\nclick ok\n");
    add_cb(main, nullptr, REASON_CLICKED);
    EXPECT_EQ(table_codes(), (Codes{"ONLY"}));
    expect_script_done();
}

TEST_F(Commands, ACompletedDrawingFromTheDialogOffersToSaveAChangedTable)
{
    make_table({"A"});
    defs_changed = 1;
    answers("dialog Quitting\nclick yes\n");
    EXPECT_EQ(state_after_drawing(kModeDialog, kDrawDone), kEditorDrawn);
    // rfind with position 0 tests only the start of the text, so this asks whether the saved file
    // begins with the header.
    EXPECT_EQ(read_text(defFile).rfind(kDefFileHeader, 0), 0u);
    EXPECT_EQ(defs_changed, 0);
    expect_script_done();
    // The save cleared defs_changed, so the same call must now pass in silence; a question without
    // an answer would show up in the count below.
    state_after_drawing(kModeDialog, kDrawDone);  // unchanged: no question
    EXPECT_EQ(cadhost::unanswered_requests(), 0);
}

TEST_F(Commands, SaveAsWritesTheNewFileAndNamesItInTheBanner)
{
    open_main({"A"}, {0});
    const std::string target = (dir / "other.fld").string();
    answers("file \"Specify Field Code Definition File\" " + target + "\n");
    // Set by hand so that the 0 expected after saving proves that Save As clears it.
    defs_changed = 1;
    save_as_cb(main, nullptr, REASON_CLICKED);
    EXPECT_STREQ(DefName, target.c_str());
    EXPECT_EQ(read_text(target).rfind(kDefFileHeader, 0), 0u);
    EXPECT_EQ(tile("message"), "Saved " + target);
    EXPECT_EQ(tile("file_names"), "<NO DATA FILE>, CODE:" + target);
    EXPECT_EQ(defs_changed, 0);
    // After the cancel DefName must still be the file of the first Save As, because that one had
    // already become the current definition file.
    answers("file \"Specify Field Code Definition File\" cancel\n");
    save_as_cb(main, nullptr, REASON_CLICKED);
    EXPECT_STREQ(DefName, target.c_str()) << "a cancelled Save As changes nothing";
    expect_script_done();
}

}  // namespace
