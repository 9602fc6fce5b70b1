// The Edit Field Code Definition dialog: filling, enable rules, OK, Cancel and insert_def.
#include "editor/edit_dialog.h"

#include "editor_fixture.h"
#include "dialogs/pop_dialog.h"
#include "editor/code_table_driver.h"
#include "engine/deffile.h"

#include <memory>

namespace {

// Exercises the edit dialog over rows of a small code table, in two ways. Some tests queue a
// script with answers and let edit_definition_dialog play it; others build and fill the dialog
// through open_row or open_new and call its callbacks directly. Both share globals that must be
// set first: edit_def is the record being edited in place, edit_backup the copy that Cancel
// restores, and insert_after the row behind which a new record goes. A null edit_backup goes with
// a record that is not in the table yet.
class EditDialog : public EditorTest {
protected:
    PopDialog* dlg = nullptr;

    void TearDown() override
    {
        // Scripted tests leave dlg null, and deleting null does nothing. The backup must by now be
        // either null or a copy that nobody else has freed.
        delete dlg;
        dlg = nullptr;
        delete edit_backup;
        edit_backup = nullptr;
        EditorTest::TearDown();
    }
    // The dialog over an existing row, built and filled but not run (actions are called directly).
    void open_row(int row)
    {
        edit_def = def_at_row(row);
        // A fatal assertion in a helper leaves only the helper, so the calling test would go on
        // with dlg still null.
        ASSERT_NE(edit_def, nullptr);
        // The copy has to be taken before any callback runs, because OK and the sub-dialogs write
        // straight into the row.
        edit_backup = new FieldCodeDef(*edit_def);
        dlg = build_edit_dialog();
        fill_edit_dialog(dlg, *edit_def);
    }
    void open_new(FieldCodeDef* after)
    {
        edit_def = new FieldCodeDef;
        edit_backup = nullptr;
        // OK links the record in behind this row; until then the table does not know it, and a
        // test whose OK is refused has to delete it.
        insert_after = after;
        dlg = build_edit_dialog();
        fill_edit_dialog(dlg, *edit_def);
    }
    // The comma runs the OK callback first and then reads the result: 1 when the entries were
    // accepted, 0 when the dialog stays open.
    int press_ok() { return edit_ok_cb(dlg, nullptr, REASON_CLICKED), dlg->DoneCode(); }
    // The five sizes differ from one another, as do decimals and elevDigits, so a tile filled from
    // the wrong one of them shows up.
    static void fill_plain(FieldCodeDef& d)
    {
        bounded_copy(d.code, "FENCE");
        bounded_copy(d.description, "Fence line");
        bounded_copy(d.fullName, "Wire fence");
        bounded_copy(d.pointGroups, "G1,G2");
        bounded_copy(d.layer, "FNC");
        bounded_copy(d.add3DLayer, "FNC3D");
        bounded_copy(d.distinctPointLayer, "FNC_PTS");
        d.distinctLayerOn = 1;
        d.symbolSize = 0.25;
        d.textSize = 0.125;
        d.lineWidth = 0.5;
        d.lineSpacing = 0.75;
        d.lineTextSize = 0.2;
        d.entityType = 2;
        d.tie = 0;
        d.connection = 1;
        d.attributeBlock = 3;
        d.attributeFormat = 2;
        d.separateLayers = 1;
        d.decimals = 6;
        d.elevDigits = 4;
        d.realZ = 0;
        d.smooth = 1;
        d.hardBreakline = 0;
        d.nonSurface = 1;
        d.randomRotate = 1;
        d.rotateToLine = 1;
        d.unitSymbol = 0;
        d.processingOn = 1;
        bounded_copy(d.elevPrefix, "EL");
        bounded_copy(d.elevSuffix, "m");
        bounded_copy(d.linetype, "DASHED");
        bounded_copy(d.templateFile, "NONE");
    }
};

TEST_F(EditDialog, EveryTileOfAPlainDefinitionIsFilledFromTheRecord)
{
    make_table({"A", "FENCE"});
    fill_plain(*def_at_row(1));
    selected_rows = {1};
    // The script only plays once edit_definition_dialog runs below. Some tiles translate the
    // field: sizes get three decimals (0.2 shows as 0.200), entityType 2 selects 2d, connection 1
    // sets is_nearest and clears is_open, and the template NONE reads None. The description
    // appears in eb_Full, while fullName goes to print_name. tglRotateToLine shows its stored 1
    // although it is disabled.
    answers(R"(dialog "Edit Field Code Definition" has eb_Code
expect tile eb_Code FENCE
expect tile cat 0
expect tile eb_Full "Fence line"
expect tile use_code 0
expect tile print_name "Wire fence"
expect tile point_group G1,G2
expect tile eb_Layer FNC
expect tile eb_pt_layer 1
expect tile pt_layer FNC_PTS
expect tile eb_Additional3DLayer FNC3D
expect tile listAttrVsText 2
expect tile chg_layer 1
expect tile unit_symbol 0
expect tile txt_LineType DASHED
expect tile eb_Size 0.250
expect tile eb_text_size 0.125
expect tile eb_lwidth 0.500
expect tile eb_line_spacing 0.750
expect tile eb_line_text_size 0.200
expect tile tplfil None
expect tile g_ent_type 2d
expect tile is_nearest 1
expect tile is_open 0
expect tile attr_id 3
expect tile digitsElev 4
expect tile dec 6
expect tile elev_prefix EL
expect tile elev_suffix m
expect tile realz 0
expect tile noncontourable 1
expect tile random 1
expect tile tglRotateToLine 1
expect tile smooth 1
expect tile hard 0
expect tile eb_on 1
expect tile template 0
expect enabled define 0
expect enabled tglRotateToLine 0
expect enabled btnAttributesAsText 1
expect enabled set_layers 1
click cancel
expect done 0
)");
    edit_def = def_at_row(1);
    edit_backup = new FieldCodeDef(*edit_def);
    // Cancel makes the call return 0, and the global dialog pointer must be null again afterwards.
    EXPECT_EQ(edit_definition_dialog(), 0);
    EXPECT_EQ(editor_state, 0);
    EXPECT_EQ(edit_dialog, nullptr);
    expect_script_done();
}

TEST_F(EditDialog, EnableRulesFollowTheEntityType)
{
    // The int columns are expected enabled states, 1 or 0. Two of them serve more than one tile:
    // hard also covers tpl, and dual covers both the 3D layer field and its picker button.
    struct Case {
        short type;
        const char* radio;
        int symbolPts, connection, width, smooth, hard, dual;
    };
    // Going from 2d to 3d swaps the line width for the hard breakline, and type 7 enables
    // everything but the symbol points. The 3D layer is open to types 0 and 7, not to 3d alone.
    const Case cases[] = {
        {0, "point", 1, 0, 0, 0, 0, 1}, {1, "line", 0, 1, 0, 0, 0, 0}, {2, "2d", 0, 1, 1, 1, 0, 0},
        {3, "3d", 0, 1, 0, 1, 1, 0},    {7, "3d2d", 0, 1, 1, 1, 1, 1},
        {5, "point", 1, 0, 0, 0, 0, 1},  // a bad type opens as points only
    };
    make_table({"CODE"});
    for (const Case& c : cases) {
        // The same row is reused, so the type must be set on each pass; the OK at the end of the
        // previous pass has written its own value there.
        def_at_row(0)->entityType = c.type;
        open_row(0);
        EXPECT_EQ(dlg->Tile(dlg->FindTile(c.radio, 1)).value, "1") << c.type;
        auto enabled = [this](const char* key) { return dlg->GetTileWindow(key)->IsWindowEnabled() ? 1 : 0; };
        EXPECT_EQ(enabled("symbol_pts"), c.symbolPts) << c.type;
        EXPECT_EQ(enabled("is_nearest"), c.connection) << c.type;
        EXPECT_EQ(enabled("is_open"), c.connection) << c.type;
        EXPECT_EQ(enabled("eb_lwidth"), c.width) << c.type;
        EXPECT_EQ(enabled("smooth"), c.smooth) << c.type;
        EXPECT_EQ(enabled("hard"), c.hard) << c.type;
        EXPECT_EQ(enabled("tpl"), c.hard) << c.type;
        EXPECT_EQ(enabled("eb_Additional3DLayer"), c.dual) << c.type;
        EXPECT_EQ(enabled("set_dual_layer"), c.dual) << c.type;
        // Accepted unchanged, a bad type is stored as points.
        EXPECT_EQ(press_ok(), 1);
        // Type 5 comes back as 0, matching the point radio button it was shown with; the valid
        // types come back as they were.
        EXPECT_EQ(def_at_row(0)->entityType, c.type == 5 ? 0 : c.type);
        delete dlg;
        dlg = nullptr;
    }
}

TEST_F(EditDialog, CategoryToggleOffReappliesTheDependentRules)
{
    make_table({"LINE1"});
    def_at_row(0)->entityType = 1;
    def_at_row(0)->randomRotate = 1;
    edit_def = def_at_row(0);
    edit_backup = new FieldCodeDef(*edit_def);
    // The first click turns the category on and greys the code and layer; the second turns it off.
    // Coming back must apply the rules for entity type 1 again instead of enabling everything, so
    // width, smooth, hard and symbol points stay disabled. tglRotateToLine starts disabled with
    // randomRotate set and is enabled after the round trip.
    answers(R"(dialog "Edit Field Code Definition"
expect enabled tglRotateToLine 0
click cat
expect enabled eb_Code 0
expect enabled eb_Layer 0
expect enabled eb_Full 1
expect enabled ok 1
click cat
expect enabled eb_Code 1
expect enabled eb_lwidth 0
expect enabled smooth 0
expect enabled hard 0
expect enabled symbol_pts 0
expect enabled tglRotateToLine 1
click cancel
)");
    EXPECT_EQ(edit_definition_dialog(), 0);
    expect_script_done();
}

TEST_F(EditDialog, CategoryAndSequenceRowsShowOnlyCodeDescriptionAndToggle)
{
    make_table({"@Roads", "SEQ"});
    FieldCodeDef* seq = def_at_row(1);
    seq->isSequence = 1;
    bounded_copy(seq->description, "Curb sequence");
    // The two dialog blocks are used in order, one per pass of the loop below. The category's name
    // appears without its @ sign. On the sequence row the layer field is disabled and empty, yet
    // its picker button stays enabled.
    answers(R"(dialog "Edit Field Code Definition"
expect tile cat 1
expect tile eb_Full Roads
expect tile eb_Layer ""
expect enabled eb_Code 0
expect enabled eb_Full 1
click cancel
dialog "Edit Field Code Definition"
expect tile template 1
expect tile eb_Code SEQ
expect tile eb_Full "Curb sequence"
expect tile eb_Layer ""
expect tile eb_Size ""
expect enabled define 1
expect enabled eb_Layer 0
expect enabled set_eb_layer 1
expect enabled eb_Code 1
click cancel
)");
    for (int row : {0, 1}) {
        edit_def = def_at_row(row);
        // Each run ends in Cancel, which uses up the backup, so every pass needs a fresh copy.
        edit_backup = new FieldCodeDef(*edit_def);
        EXPECT_EQ(edit_definition_dialog(), 0);
    }
    expect_script_done();
}

// An unchanged OK on a category row or a code sequence keeps every field it did not show.
TEST_F(EditDialog, UnchangedOkOnCategoryOrSequenceKeepsEveryField)
{
    make_table({"@Roads", "SEQ", "PLAIN"});
    FieldCodeDef* seq = def_at_row(1);
    seq->isSequence = 1;
    bounded_copy(seq->sequenceCodes[0], "EP");
    bounded_copy(seq->layer, "SEQ_LAYER");
    seq->entityType = 3;
    seq->symbolSize = 2.5;
    bounded_copy(seq->fullName, "Sequence full name");
    bounded_copy(def_at_row(0)->layer, "CAT_LAYER");
    fill_plain(*def_at_row(2));
    bounded_copy(def_at_row(2)->code, "PLAIN");
    def_at_row(2)->randomRotate = 0;
    for (int row : {0, 1, 2}) {
        // The formatted line stands for the whole record: a field that OK blanked because its tile
        // was empty or disabled would change the text.
        const std::string before = format_definition_line(*def_at_row(row));
        open_row(row);
        EXPECT_EQ(press_ok(), 1) << row;
        EXPECT_EQ(format_definition_line(*def_at_row(row)), before) << row;
        // Tested on every pass, so accepting the category or the plain row must not disturb the
        // sequence flag of row 1 either.
        EXPECT_EQ(def_at_row(1)->isSequence, 1);
        delete dlg;
        dlg = nullptr;
    }
    // Accepting marks the table as changed even though no line differs.
    EXPECT_EQ(defs_changed, 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditDialog, OkChecksTheCodeThenTheLayer)
{
    struct Case {
        const char* code;
        const char* layer;
        int done;
        const char* message;  // start of the alert, "" for none
        const char* stored;   // the new row's code when accepted
    };
    // Blanks are dropped and letters raised before the checks, so "fe nce" is stored as FENCE and
    // "tree" collides with TREE. Each refused case has a fault in one of the two fields only,
    // which ties its message to a single check. An asterisk is allowed in a code, a slash is not.
    const Case cases[] = {
        {"fe nce", "FNC", 1, "", "FENCE"},
        {"  \t ", "FNC", 0, "All field definitions must have a code.", nullptr},
        {"pc", "FNC", 0, "\nInvalid code PC: reserved special code or illegal characters", nullptr},
        {"tree", "FNC", 0, "All field codes must be unique!", nullptr},
        {"A/B", "FNC", 0, "\nInvalid code A/B: reserved", nullptr},
        {"WALL*", "FNC", 1, "", "WALL*"},
        {"FENCE", "bad<name", 0, "Invalid Layer Name", nullptr},
        {"FENCE", "   ", 0, "Invalid Layer Name", nullptr},
    };
    for (const Case& c : cases) {
        // The table is rebuilt for each case. The first case inserts FENCE, and if that row
        // stayed, the later FENCE cases would stop at the uniqueness check and never reach the
        // layer.
        free_defs_and_points();
        make_table({"TREE", "EP"});
        boxes.clear();
        open_new(def_at_row(1));
        dlg->SetTile("eb_Code", c.code);
        dlg->SetTile("eb_Layer", c.layer);
        EXPECT_EQ(press_ok(), c.done) << c.code;
        if (c.message[0]) {
            ASSERT_EQ(boxes.size(), 1u) << c.code;
            // rfind with position 0 matches only at the start, so this compares a prefix and
            // leaves the rest of the message open.
            EXPECT_EQ(boxes[0].rfind(c.message, 0), 0u) << boxes[0];
            EXPECT_EQ(num_defs, 2) << "nothing inserted";
            // A refused record never entered the table, so the test still owns it. An accepted one
            // belongs to the table and must not be deleted here.
            delete edit_def;
        } else {
            EXPECT_TRUE(boxes.empty()) << c.code;
            EXPECT_EQ(table_codes(), (std::vector<std::string>{"TREE", "EP", c.stored}));
            EXPECT_EQ(code_table_consistent(), 1);
        }
        edit_def = nullptr;
        delete dlg;
        dlg = nullptr;
    }
}

TEST_F(EditDialog, CategoryOnSkipsEveryCheck)
{
    make_table({"@Roads", "TREE"});
    // The second pass adds the same category name again, which shows that uniqueness is not
    // demanded of category rows. Both go in behind TREE.
    for (int i = 0; i < 2; ++i) {
        open_new(def_at_row(1));
        dlg->SetTile("cat", "1");
        // SetTile puts the value in; the callback is called by hand because no scripted click does
        // it here.
        category_cb(dlg, nullptr, 0);
        dlg->SetTile("eb_Code", "TREE");  // taken, but a category row's code is "@"
        dlg->SetTile("eb_Full", "Plants");
        EXPECT_EQ(press_ok(), 1);
        delete dlg;
        dlg = nullptr;
    }
    EXPECT_EQ(table_codes(), (std::vector<std::string>{"@Roads", "TREE", "@Plants", "@Plants"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditDialog, InvalidLayerKeepsTheDialogOpenWithTheFocusOnTheLayer)
{
    make_table({"TREE", "EP"});
    open_row(1);
    dlg->Show(1, 0);
    dlg->SetTile("eb_Code", "newcode");
    dlg->SetTile("eb_Layer", "a:b");
    // The focus starts on another tile, so finding it on eb_Layer afterwards proves that the
    // refused OK moved it.
    dlg->FocusTile("eb_Code");
    EXPECT_EQ(press_ok(), 0);
    EXPECT_EQ(CWnd::GetFocus(), dlg->GetTileWindow("eb_Layer"));
    EXPECT_STREQ(def_at_row(1)->code, "NEWCODE") << "the code is stored before the layer check";
    // The refused text is not stored, so the row keeps the layer that make_table gave it. The
    // record is half updated at this point: new code, old layer.
    EXPECT_STREQ(def_at_row(1)->layer, "L_EP");
    // Cancel still restores the whole record.
    edit_cancel_cb(dlg, nullptr, REASON_CLICKED);
    // The backup undoes the code that the refused OK had already written, and Cancel then gives
    // the backup up.
    EXPECT_STREQ(def_at_row(1)->code, "EP");
    EXPECT_EQ(edit_backup, nullptr);
}

TEST_F(EditDialog, SequenceAcceptsAnyLayerAndKeepsItsSizes)
{
    make_table({"SEQ"});
    FieldCodeDef* seq = def_at_row(0);
    bounded_copy(seq->layer, "KEEP");
    seq->symbolSize = 3.0;
    open_row(0);
    // The row becomes a sequence in this same OK. An empty layer is therefore no error, and
    // neither the empty layer nor the size 9 reaches the record, which keeps KEEP and 3.0.
    dlg->SetTile("template", "1");
    sequence_toggle_cb(dlg, nullptr, 0);
    dlg->SetTile("eb_Layer", "");
    dlg->SetTile("eb_Size", "9");
    EXPECT_EQ(press_ok(), 1);
    EXPECT_EQ(seq->isSequence, 1);
    EXPECT_STREQ(seq->layer, "KEEP");
    EXPECT_EQ(seq->symbolSize, 3.0);
}

TEST_F(EditDialog, TextsTheFileCannotHoldAreCleaned)
{
    make_table({"A"});
    open_row(0);
    dlg->SetTile("elev_prefix", "ab|cd");
    dlg->SetTile("elev_suffix", "|x");
    // The outer blanks go, the text is cut at the bar, and a leading minus becomes an underscore,
    // giving _G1,G2. The elevation texts are cut at the bar in the same way, so "|x" ends up
    // empty.
    dlg->SetTile("point_group", "   -G1,G2|rest  ");
    // With this toggle on, the description stores the literal word use_code and the text in
    // eb_Full is disregarded.
    dlg->SetTile("use_code", "1");
    dlg->SetTile("eb_Full", "ignored");
    EXPECT_EQ(press_ok(), 1);
    const FieldCodeDef* d = def_at_row(0);
    EXPECT_STREQ(d->elevPrefix, "ab");
    EXPECT_STREQ(d->elevSuffix, "");
    EXPECT_STREQ(d->pointGroups, "_G1,G2");
    EXPECT_STREQ(d->description, "use_code");
    EXPECT_EQ(d->spareReal, 0.0);
}

TEST_F(EditDialog, CancelRestoresEveryFieldAndTheAttributes)
{
    make_table({"A", "FENCE"});
    FieldCodeDef* row = def_at_row(1);
    fill_plain(*row);
    row->AddAttribute("OWNER", "city");
    // Attributes are compared separately at the end, by walking the row's own list.
    const std::string before = format_definition_line(*row);
    FieldCodeDef* next = row->next;
    open_row(1);
    // What the sub-dialogs would have stored at once, and tiles changed.
    bounded_copy(row->symbol, "TREE");
    bounded_copy(row->linetype, "FENCELINE1");
    row->color = 3;
    row->ClearAttributes();
    row->AddAttribute("X", "y");
    dlg->SetTile("eb_Code", "OTHER");
    dlg->SetTile("eb_Layer", "<bad>");
    // The refused OK matters here: the code is stored before the layer is checked, so Cancel has
    // to repair a partly stored record and not just untouched tiles.
    EXPECT_EQ(press_ok(), 0);
    edit_cancel_cb(dlg, nullptr, REASON_CLICKED);
    EXPECT_EQ(dlg->DoneCode(), 0);
    EXPECT_EQ(format_definition_line(*row), before);
    ASSERT_NE(row->attributes, nullptr);
    EXPECT_EQ(std::string(row->attributes->tag.buffer), "OWNER");
    // The list must hold exactly the one old attribute; the X added after clearing has to be gone.
    EXPECT_EQ(row->attributes->next, nullptr);
    EXPECT_EQ(row->next, next) << "the record stays in its place";
    EXPECT_EQ(defs_changed, 0);
}

TEST_F(EditDialog, CancelOnANewRecordLeavesTheTableAsItWas)
{
    make_table({"A", "B"});
    // Escape must count as Cancel, even with text already typed into a tile.
    answers("dialog \"Edit Field Code Definition\"\ntype eb_Code NEW\nesc\n");
    edit_def = new FieldCodeDef;
    edit_backup = nullptr;
    insert_after = def_at_row(1);
    EXPECT_EQ(edit_definition_dialog(), 0);
    // The new record is not kept after Cancel, and the global must not go on pointing at it.
    EXPECT_EQ(edit_def, nullptr);
    EXPECT_EQ(table_codes(), (std::vector<std::string>{"A", "B"}));
    expect_script_done();
}

TEST_F(EditDialog, InsertDefAsksAboveOrBelowOnlyBehindTheFirstRow)
{
    // A null record is reported by a message and adds nothing, as the one-row table checked after
    // the next insert confirms.
    insert_def(nullptr, nullptr);
    EXPECT_TRUE(printed("\n:ERROR: In function insert_def, 'new_def' was NULL."));
    auto fresh = [](const char* code) {
        auto* d = new FieldCodeDef;
        bounded_copy(d->code, code);
        return d;
    };
    insert_def(fresh("ONLY"), nullptr);  // an empty table: nothing asked
    EXPECT_EQ(table_codes(), (std::vector<std::string>{"ONLY"}));
    // Three inserts follow but only two questions are answered. TOP goes above the first row. A
    // null anchor in a filled table also asks, and SECOND lands below the first row, TOP. LAST has
    // row 2, ONLY, as its anchor, so it goes below without a question.
    answers("dialog \"Add Row\" has txt1\nclick above\ndialog \"Add Row\"\nclick below\n");
    insert_def(fresh("TOP"), rooter);
    insert_def(fresh("SECOND"), nullptr);
    insert_def(fresh("LAST"), def_at_row(2));
    EXPECT_EQ(table_codes(), (std::vector<std::string>{"TOP", "SECOND", "ONLY", "LAST"}));
    EXPECT_EQ(num_defs, 4);
    // Four inserts leave this at 1, so it is a flag and not a count.
    EXPECT_EQ(defs_changed, 1);
    expect_script_done();
}

}  // namespace
