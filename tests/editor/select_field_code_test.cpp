// "Select Field Code": the category filter, the code search and what the dialog answers.
#include "editor/select_field_code_dialog.h"

#include "dialogs/pop_dialog.h"
#include "engine/codetable.h"
#include "util/cstring_helpers.h"

#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "common/answer_script.h"
#include "common/transcript.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The code table hangs on the global rooter, so it is freed before a test, in case something was
// left there, and again after it. The answer script and the transcript are process-wide too and
// would otherwise carry over.
class SelectFieldCode : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_answers();
        free_code_table();
    }
    void TearDown() override
    {
        cadhost::clear_answers();
        free_code_table();
    }
    // The table in the given order: "@Name" makes a category row named Name.
    static void make_table(std::initializer_list<const char*> codes)
    {
        // tail points at the link to fill next: first rooter itself, then the next field of the
        // record just added. This keeps the given order without a special case for the first
        // record. The records belong to the global table and are released by free_code_table().
        FieldCodeDef** tail = &rooter;
        for (const char* code : codes) {
            auto* d = new FieldCodeDef;
            if (code[0] == '@') {
                // A category row is marked by the code "@" and carries its name in the
                // description, so "@Roads" becomes code "@" and description "Roads".
                bounded_copy(d->code, "@");
                bounded_copy(d->description, code + 1);
            } else {
                bounded_copy(d->code, code);
                bounded_copy(d->description, (std::string("about ") + code).c_str());
                // Type 2 is what the third list column shows as "2DPline".
                d->entityType = 2;
            }
            *tail = d;
            tail = &d->next;
        }
        // The index is built from the finished list, so it has to come after the last record is
        // linked.
        build_def_index();
    }
    static std::vector<std::string> column(CListCtrl* list, int c)
    {
        std::vector<std::string> out;
        for (int r = 0; r < list->GetItemCount(); ++r) out.push_back(list->GetItemText(r, c));
        return out;
    }
    using Texts = std::vector<std::string>;
};

TEST_F(SelectFieldCode, TilesAndListsOfATableWithoutCategories)
{
    make_table({"CURB", "EP", "MH"});
    PopDialog* d = make_select_field_code_dialog();
    EXPECT_EQ(d->Title(), "Select Field Code");
    const char* keys[] = {"CatList", "DefList", "", "pad", "SearchCodeList", "SearchCodeListEdit", "GenericOK",
                          "GenericCancel"};
    ASSERT_EQ(d->TileCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(d->Tile(i).key.buffer, keys[i]);
    EXPECT_EQ(d->Tile(d->FindTile("DefList", 1)).reasonMask, REASON_ENTER | REASON_DOUBLE_CLICK);
    CListCtrl* cats = d->GetListCtrl("CatList");
    CListCtrl* defs = d->GetListCtrl("DefList");
    EXPECT_EQ(column(cats, 0), Texts{"(all categories)"});
    // The row "(all categories)" is selected from the start, which is why the definition list is
    // already full.
    EXPECT_EQ(cats->GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(defs->GetColumnCount(), 3);
    EXPECT_EQ(column(defs, 0), (Texts{"CURB", "EP", "MH"}));
    EXPECT_EQ(column(defs, 1), (Texts{"about CURB", "about EP", "about MH"}));
    EXPECT_EQ(column(defs, 2), (Texts{"2DPline", "2DPline", "2DPline"}));
    delete d;
}

TEST_F(SelectFieldCode, ACategoryListsItsOwnDefinitions)
{
    make_table({"@Roads", "CURB", "EP", "@Utilities", "MH", "VALVE", "@Empty"});
    // Row 0 of CatList is "(all categories)", so row 2 is Utilities. Its list is MH, VALVE, and a
    // double click on row 1 therefore answers VALVE and ends the dialog with 1.
    load_answer_script("dialog \"Select Field Code\" has CatList\nexpect tile CatList 0\nchoose CatList 2\n"
            "dclick DefList 1\nexpect done 1\n");
    char code[kCodeTextSize] = "old";
    EXPECT_EQ(select_field_code(code), 1);
    EXPECT_STREQ(code, "VALVE");
    expect_answer_script_done();

    PopDialog* d = make_select_field_code_dialog();
    CListCtrl* cats = d->GetListCtrl("CatList");
    EXPECT_EQ(column(cats, 0), (Texts{"(all categories)", "Roads", "Utilities", "Empty"}));
    EXPECT_EQ(column(d->GetListCtrl("DefList"), 0), (Texts{"CURB", "EP", "MH", "VALVE"})) << "no category rows";
    // A category owns the rows after it up to the next "@" row, so Empty at the end of the table
    // owns none. Row 0 comes last to show that the full list returns after a filter has emptied
    // it.
    const struct {
        int row;
        Texts codes;
    } cases[] = {{1, {"CURB", "EP"}}, {2, {"MH", "VALVE"}}, {3, {}}, {0, {"CURB", "EP", "MH", "VALVE"}}};
    for (const auto& c : cases) {
        // Each row is set or cleared explicitly, which leaves c.row as the single selected one.
        // The callback is then called by hand with the selection reason to refill DefList.
        for (int r = 0; r < cats->GetItemCount(); ++r) cats->SetItemState(r, r == c.row ? UINT(LVIS_SELECTED) : 0u, LVIS_SELECTED);
        char key[] = "CatList";
        cat_list_cb(d, key, REASON_SELECTION);
        EXPECT_EQ(column(d->GetListCtrl("DefList"), 0), c.codes) << c.row;
    }
    delete d;
}

TEST_F(SelectFieldCode, CodeSearchSelectsTheFirstCodeThatBeginsWithTheText)
{
    make_table({"ABUT", "abc", "AB2", "CURB"});
    // Traced through the table: "ab" becomes AB and stops at ABUT, row 0; "cu" finds CURB, row 3,
    // this time through the button; "zz" matches nothing and leaves row 3 selected; "AB2" moves to
    // row 2, which OK then answers.
    load_answer_script("type SearchCodeListEdit ab\nenter SearchCodeListEdit\nexpect tile DefList 0\n"
            "type SearchCodeListEdit cu\nclick SearchCodeList\nexpect tile DefList 3\n"
            "type SearchCodeListEdit zz\nenter SearchCodeListEdit\nexpect tile DefList 3\n"
            "type SearchCodeListEdit AB2\nenter SearchCodeListEdit\nexpect tile DefList 2\nclick GenericOK\n");
    char code[kCodeTextSize] = "";
    EXPECT_EQ(select_field_code(code), 1);
    EXPECT_STREQ(code, "AB2");
    expect_answer_script_done();

    // A code stored in lower case is never found: the search text is upper-cased.
    PopDialog* d = make_select_field_code_dialog();
    d->SetTile("SearchCodeListEdit", "abc");
    char key[] = "SearchCodeListEdit";
    code_search_cb(d, key, REASON_ENTER);
    // The text becomes ABC, which begins none of ABUT, abc, AB2 and CURB when case counts, so the
    // new dialog still has no selected row.
    EXPECT_EQ(d->GetListCtrl("DefList")->GetNextItem(-1, LVNI_SELECTED), -1);
    delete d;
}

TEST_F(SelectFieldCode, EveryOtherOutcomeAnswersNothing)
{
    make_table({"CURB", "EP"});
    // OK without a selected row still closes the dialog with 1, yet the function answers 0, so a
    // caller has to go by the return value of select_field_code(). In all three cases the old text
    // in the buffer is emptied.
    for (const char* script : {"click GenericCancel\nexpect done 0", "click GenericOK\nexpect done 1", "close"}) {
        load_answer_script(script);
        char code[kCodeTextSize] = "old";
        EXPECT_EQ(select_field_code(code), 0) << script;
        EXPECT_STREQ(code, "") << script;
        expect_answer_script_done();
    }
}

}  // namespace
