// The main code-table dialog: banner, rows, opening state, Esc, selection, Edit, Save and Exit.
#include "editor/main_dialog.h"

#include "editor_fixture.h"
#include "common/text_file.h"
#include "editor/code_table_driver.h"
#include "editor/editor_commands.h"
#include "engine/deffile.h"
#include "util/safe_rewrite.h"

#include <array>

namespace {

using Row = std::array<std::string, kCodeListColumns>;

// Runs the main code-table dialog from text scripts and checks what it shows and what it leaves
// behind. A test fills the table, sets globals such as CRDName and defs_changed, then calls
// run_editor, which loads the script, opens the dialog and requires that no answer is left over.
// Results are read back from those globals, the table and the definition file on disk. The banner
// and row texts are checked by direct calls, with no dialog.
class MainDialog : public EditorTest {
protected:
    void TearDown() override
    {
        // A fault that was armed but never reached by a save would otherwise fail a write in a
        // later test. The base TearDown must still follow to reset the host and remove the folder.
        rewrite_reset_faults();
        EditorTest::TearDown();
    }
    // Opens the dialog as a start mode without a drawing does and runs it by the script.
    void run_editor(const std::string& script)
    {
        // Loaded first, because the dialog runs inside field_to_tarnex and takes its gestures from
        // these answers. A dialog that closes too early leaves some unused, which the check
        // afterwards reports.
        answers(script);
        field_to_tarnex(nullptr, 5, 0, nullptr);
        expect_script_done();
    }
};

// The definition path is shown whole, but a long data path is cut near its start. The 59
// characters of the second data path become the drive, three dots and the last 42 characters, 47
// in all.
TEST_F(MainDialog, BannerWithAndWithoutACoordinateFile)
{
    const std::string longDef = "/survey/projects/highway_extension_phase_two/code_tables/standard_codes.fld";
    bounded_copy(DefName, longDef.c_str());
    CRDName[0] = '\0';
    EXPECT_EQ(file_names_banner(), "<NO DATA FILE>, CODE:" + longDef) << "the whole definition path";
    bounded_copy(CRDName, "C:\\Jobs\\Highway_extension\\Phase_two\\Survey\\Day_one\\Site.crd");
    bounded_copy(DefName, "C:\\Jobs\\Codes.fld");
    EXPECT_EQ(file_names_banner(), "DATA:C:...xtension\\Phase_two\\Survey\\Day_one\\Site.crd, CODE:C:\\Jobs\\Codes.fld");
    const std::string data = file_names_banner().substr(5, file_names_banner().find(", CODE:") - 5);
    EXPECT_EQ(data.size(), 2u + 3u + 42u) << "drive, \"...\" and the last 42 characters";
}

// A category fills only the second column. A sequence shows its description there and hides the
// full name, symbol, linetype and layer that def gave it. An ordinary code shows the full name
// there and the description in the third column, with the symbol cut to what follows its last
// slash or backslash.
TEST_F(MainDialog, RowTextsByKindAndEntityType)
{
    auto def = [](const char* code, short type) {
        FieldCodeDef d;
        bounded_copy(d.code, code);
        bounded_copy(d.description, "desc");
        bounded_copy(d.fullName, "Full");
        bounded_copy(d.symbol, "C:\\Symbols\\TREE");
        bounded_copy(d.linetype, "DASHED");
        bounded_copy(d.layer, "LYR");
        d.entityType = type;
        return d;
    };
    struct Case {
        FieldCodeDef d;
        Row row;
    };
    FieldCodeDef category = def("@", 0);
    bounded_copy(category.description, "Roads");
    FieldCodeDef sequence = def("SEQ", 1);
    sequence.isSequence = 1;
    FieldCodeDef closedOff = def("EP", 3);
    closedOff.tie = 0;
    closedOff.processingOn = 0;
    bounded_copy(closedOff.symbol, "sub/dir/CB");
    const std::vector<std::pair<FieldCodeDef*, Row>> cases = {
        {&category, {"", "---> Roads <---", "", "", "", "", "", "", ""}},
        {&sequence, {"SEQ", "desc", "", "", "", "Sequence", "", "", ""}},
        {&closedOff, {"EP", "Full", "desc", "CB", "DASHED", "3DPline", "Close", "LYR", "Off"}},
    };
    for (const auto& c : cases) EXPECT_EQ(code_row_texts(*c.first), c.second) << c.first->code;
    // The valid types are not one unbroken range: 4 lies between 3 and 7 and must still give the
    // bad-type text, as must -1.
    const std::pair<short, const char*> types[] = {{0, "Point"},   {1, "Line"},    {2, "2DPline"},
                                                   {3, "3DPline"}, {7, "3D & 2D"}, {4, "?bad type?"},
                                                   {-1, "?bad type?"}};
    for (const auto& [type, name] : types) {
        const Row r = code_row_texts(def("C", type));
        EXPECT_EQ(r[5], name) << type;
        EXPECT_EQ(r[3], "TREE");
        EXPECT_EQ(r[6], "Open");
        EXPECT_EQ(r[8], "On");
    }
}

TEST_F(MainDialog, OpensWithRowZeroSelectedAndEscStartsTheDraw)
{
    make_table({"A", "B"});
    // A selection left from before must not survive the opening: row 0 is expected although row 1
    // is set here.
    selected_rows = {1};
    run_editor("dialog \"Field to Tarnex\" has list_box\n"
               "expect tile list_box 0\n"
               "expect enabled crd2def 0\nexpect enabled CFU 0\nexpect enabled paste 0\nexpect enabled copy 1\n"
               "expect tile file_names \"<NO DATA FILE>, CODE:" + defFile + "\"\n"
               "esc\n"
               "file \"Select Coordinate File to Read\" cancel\n"
               "expect tile list_box 0\n"
               "click quit\nexpect done 0\n");
    EXPECT_TRUE(printed("Cancelling load file dialog box.")) << "Esc ran Draw, which asked for a file";
    EXPECT_EQ(editor_state, kEditorExit);
    EXPECT_EQ(main_dialog, nullptr);
}

TEST_F(MainDialog, AnUnreadableCoordinateFileShowsInTheDialog)
{
    make_table({"A"});
    std::filesystem::create_directories(dir / "folder.crd");  // a folder: no coordinate file opens there
    bounded_copy(CRDName, (dir / "folder.crd").string().c_str());
    // Makes the editor read the file in CRDName as it opens. The failed read must empty the name
    // and clear this flag, yet still let the dialog open.
    read_named_crd = 1;
    run_editor("dialog \"Field to Tarnex\"\nexpect tile message \"Error reading file.\"\n"
               "expect tile file_names \"<NO DATA FILE>, CODE:" + defFile + "\"\nexpect enabled CFU 0\nclick quit\n");
    EXPECT_STREQ(CRDName, "");
    EXPECT_EQ(read_named_crd, 0);
}

TEST_F(MainDialog, SelectionOfHundredsOfRowsIsKeptWhole)
{
    std::vector<std::string> codes;
    std::string rows;
    for (int i = 0; i < 900; ++i) {
        codes.push_back("C" + std::to_string(i));
        rows += " " + std::to_string(i);
    }
    make_table(codes);
    run_editor("dialog \"Field to Tarnex\"\nselect list_box" + rows +
               "\nexpect enabled copy 0\nclick edit\n"
               "dialog \"Multiple Set\" has symbol_all\nclick off_all\nclick ok\n"
               "click quit\ndialog \"Quitting\"\nclick no\n");
    ASSERT_EQ(selected_rows.size(), 900u);
    EXPECT_EQ(selected_rows.back(), 899);
    // A space follows each row number, so 10 rows take 2 characters, 90 take 3 and 800 take 4: 20
    // + 270 + 3200 = 3490.
    EXPECT_EQ(selected_rows_text().size(), 3490u) << "beyond the 3124 characters of a fixed buffer";
    EXPECT_EQ(def_at_row(899)->processingOn, 0) << "the last row was written too";
}

TEST_F(MainDialog, SelectAllSelectsEveryRow)
{
    std::vector<std::string> codes;
    for (int i = 0; i < 1200; ++i) codes.push_back("C" + std::to_string(i));
    make_table(codes);
    // Copy is disabled while several rows are selected. Selecting rows does not change the table,
    // so quit ends without the Quitting question.
    run_editor("dialog \"Field to Tarnex\"\nclick select_all\nexpect enabled copy 0\nclick quit\n");
    ASSERT_EQ(selected_rows.size(), 1200u);
    EXPECT_EQ(selected_rows.back(), 1199);
}

TEST_F(MainDialog, DoubleClickEditsTheRowAndExitOffersToSave)
{
    make_table({"A", "B", "C"});
    ASSERT_EQ(write_definition_file_at(defFile.c_str(), rooter), 1);
    run_editor("dialog \"Field to Tarnex\"\ndclick list_box 1\n"
               "dialog \"Edit Field Code Definition\"\nexpect tile eb_Code B\ntype eb_Layer NEW_LAYER\nclick ok\n"
               "dialog \"Field to Tarnex\"\nexpect tile list_box 1\nclick quit\n"
               "dialog \"Quitting\" has txt1\nexpect tile txt2 \"Do you want to save?\"\nclick yes\n");
    EXPECT_STREQ(def_at_row(1)->layer, "NEW_LAYER");
    EXPECT_EQ(defs_changed, 0);
    EXPECT_NE(read_text(defFile).find("|NEW_LAYER|"), std::string::npos);
}

TEST_F(MainDialog, ExitWithAndWithoutChanges)
{
    make_table({"A"});
    write_text(defFile, "old contents\r\n");
    // Unchanged: no question.
    run_editor("dialog \"Field to Tarnex\"\nclick quit\nexpect done 0\n");
    // Changed, No: nothing written.
    defs_changed = 1;
    run_editor("dialog \"Field to Tarnex\"\nclick quit\ndialog Quitting\nclick no\n");
    EXPECT_EQ(read_text(defFile), "old contents\r\n");
    // No leaves the flag at 1, and the next session depends on that to be asked again, as nothing
    // sets it in between.
    EXPECT_EQ(defs_changed, 1);
    // Changed, Yes: written before the dialog ends.
    run_editor("dialog \"Field to Tarnex\"\nclick quit\ndialog Quitting\nclick yes\n");
    EXPECT_EQ(read_text(defFile).rfind(kDefFileHeader, 0), 0u);
    EXPECT_EQ(defs_changed, 0);
}

// A save that fails leaves the old file, says so in the dialog and on the command line, and an
// Exit whose save failed keeps the dialog (and the changes) open.
TEST_F(MainDialog, FailedSaveKeepsTheOldFileAndSaysSo)
{
    make_table({"A"});
    write_text(defFile, "old contents\r\n");
    defs_changed = 1;
    // Only the first write fails. The second Save in the same dialog therefore succeeds and clears
    // defs_changed, which is why quit then asks nothing.
    rewrite_fail_at_write(1);
    run_editor("dialog \"Field to Tarnex\"\nclick save\n"
               "expect tile message \"Error: unable to open file for saving!\"\n"
               "click save\nexpect tile message \"Saved " + defFile + "\"\n"
               "click quit\nexpect done 0\n");
    EXPECT_TRUE(printed("Error: unable to open file for saving!"));
    EXPECT_EQ(defs_changed, 0);
    EXPECT_EQ(read_text(defFile).rfind(kDefFileHeader, 0), 0u);
}

TEST_F(MainDialog, FailedSaveAtExitKeepsTheDialogOpen)
{
    make_table({"A"});
    write_text(defFile, "old contents\r\n");
    defs_changed = 1;
    // The Yes at the first quit meets the fault, so the changes stay marked and the second quit
    // asks again. No then ends the dialog with the old file still in place.
    rewrite_fail_at_write(1);
    run_editor("dialog \"Field to Tarnex\"\nclick quit\ndialog Quitting\nclick yes\n"
               "dialog \"Field to Tarnex\"\nexpect tile message \"Error: unable to open file for saving!\"\n"
               "click quit\ndialog Quitting\nclick no\n");
    EXPECT_EQ(read_text(defFile), "old contents\r\n");
    EXPECT_EQ(defs_changed, 1);
}

// With no rows to select, edit opens the record dialog on a new record with its start values, and
// OK makes that record the table's first row.
TEST_F(MainDialog, EditOnAnEmptyTableAddsTheFirstRecord)
{
    run_editor("dialog \"Field to Tarnex\"\nexpect tile list_box \"\"\nexpect enabled copy 0\nclick edit\n"
               "dialog \"Edit Field Code Definition\"\nexpect tile eb_Size 0.100\nexpect tile is_open 1\n"
               "type eb_Code first\ntype eb_Layer L1\nclick ok\n"
               "dialog \"Field to Tarnex\"\nclick quit\ndialog Quitting\nclick no\n");
    // The code was typed in lower case and is stored in upper case.
    EXPECT_EQ(table_codes(), (std::vector<std::string>{"FIRST"}));
}

}  // namespace
