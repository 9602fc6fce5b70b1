// Point Attributes as Text Settings, Select Style, Custom Attributes, Companion Codes and Fixed
// Parameters, each opened from the Edit dialog as a user would.
#include "editor/attributes_text_dialog.h"
#include "editor/companion_codes_dialog.h"
#include "editor/custom_attributes_dialog.h"
#include "editor/dialog_fields.h"
#include "editor/select_style.h"

#include "editor_fixture.h"
#include "common/chain.h"
#include "dialogs/pop_dialog.h"
#include "editor/edit_dialog.h"
#include "engine/deffile.h"

#include "cadhost/arx.h"
#include "cadhost/db.h"
#include "cadhost/dbobjects.h"
#include "cadhost/sysvar.h"

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Plays scripts of user actions against the Edit dialog and the sub-dialogs it opens, then checks
// the definition record behind them. A test builds a one-row table, and run_edit points the shared
// edit_def at that row, keeps a copy in edit_backup and runs the dialog with the script. A
// sub-dialog's OK writes straight into the row, while the Edit dialog's Cancel has to bring the
// old state back, so many tests end both ways. Whole records are compared through
// format_definition_line, and refused input through the message texts collected in boxes.
constexpr const char kEdit[] = "dialog \"Edit Field Code Definition\"\n";
// Opens the sub-dialog from the Edit dialog and names its title. When the sub-dialog closes, the
// Edit dialog comes up again, so a script must repeat kEdit before its next step there.
constexpr const char kAsText[] = "click btnAttributesAsText\ndialog \"Point Attributes as Text Settings\"\n";

// Adds the layer picker module to the editor fixture, along with helpers that run the Edit dialog
// on row 0 and build blocks with attribute definitions.
class AttributeDialogs : public EditorTest {
protected:
    cadhost::Module* companions = nullptr;  // the layer picker

    void SetUp() override
    {
        // The base fixture comes up before the module is loaded, and TearDown goes the other way
        // round: module first, base last.
        EditorTest::SetUp();
        std::string error;
        companions = cadhost::load_module(bin_path("companions.arx"), &error);
        ASSERT_NE(companions, nullptr) << error;
    }
    void TearDown() override
    {
        // run_edit sets the pointer to null once the dialog has returned, so something is left
        // here only if a run was broken off. Deleting null does nothing.
        delete edit_backup;
        edit_backup = nullptr;
        if (companions) cadhost::unload_module(companions);
        EditorTest::TearDown();
    }
    // Row 0 edited through the Edit dialog; the script (after the Edit dialog's title) ends it.
    int run_edit(const std::string& script)
    {
        // Points at the live row, not at a copy, so a row pointer a test already holds shows the
        // changes after the run. The backup must be copied before the dialog can change anything.
        edit_def = def_at_row(0);
        edit_backup = new FieldCodeDef(*edit_def);
        answers(kEdit + script);
        // The tests rely on the code being 1 after OK and 0 after Cancel.
        const int code = edit_definition_dialog();
        edit_backup = nullptr;
        // Without this check, steps left over because the dialog closed too early would go
        // unnoticed.
        expect_script_done();
        return code;
    }
    // A table of one code "A" whose labels are text (the attributes-as-text button enabled).
    static FieldCodeDef* text_row()
    {
        make_table({"A"});
        def_at_row(0)->attributeFormat = 1;
        return def_at_row(0);
    }
    // Defines a block in the drawing from (tag, default, flags) attribute definitions.
    static void define_block(const char* name, const std::vector<std::tuple<const char*, const char*, int>>& defs)
    {
        const double o[3] = {0, 0, 0};
        // A block is made by a sequence of acdbEntMake calls: the BLOCK header, its entities, then
        // ENDBLK, which completes the definition. Nothing else may be made in between. Value 2 in
        // group 70 says that the block has attribute definitions.
        Chain head(acutBuildList(RTDXF0, "BLOCK", 2, name, 70, 2, 10, o, 0));
        ASSERT_EQ(acdbEntMake(head.rb), RTNORM);
        double y = 0;
        for (const auto& [tag, value, flags] : defs) {
            // Each definition sits 0.2 below the one before, the first at y = -0.2.
            const double p[3] = {0.5, y -= 0.2, 0};
            // Group 1 is the default value, 3 the prompt, 2 the tag and 70 the flags, where 2
            // means constant and 8 preset. The prompt simply repeats the tag.
            Chain def(acutBuildList(RTDXF0, "ATTDEF", 10, p, 40, 0.1, 1, value, 3, tag, 2, tag, 70, flags, 0));
            ASSERT_EQ(acdbEntMake(def.rb), RTNORM);
        }
        Chain end(acutBuildList(RTDXF0, "ENDBLK", 0));
        ASSERT_EQ(acdbEntMake(end.rb), RTNORM);
    }
    // Keeps the stored order and joins each pair with "=", so a pair with an empty value still
    // shows, as in "B3=".
    static std::vector<std::string> pairs_of(const FieldCodeDef& d)
    {
        std::vector<std::string> out;
        for (const AttributePair* p = d.attributes; p; p = p->next) out.push_back(std::string(p->tag.buffer) + "=" + p->value.buffer);
        return out;
    }
};

// --- Point Attributes as Text Settings --------------------------------------------------------

TEST_F(AttributeDialogs, ANewDefinitionOpensWithTheDefaults)
{
    // Only the attribute format is set on the row, so every tile checked below shows the default
    // of a new definition.
    text_row();
    std::string script = kAsText;
    for (const char* radio : {"btnLeftSide", "btnCentered", "btnRightSide", "btnLowerLeft", "btnCenteredBelow"})
        script += std::string("expect tile ") + radio + " 0\n";
    script += "expect tile btnLowerRight 1\nexpect tile precisionNE 2\nexpect tile precisionElev 2\n";
    const char* const prefixes[][2] = {{"PointNum", "PN#="}, {"Northing", "N="}, {"Easting", "E="},
                                       {"Elev", "Z="},       {"Desc", "D="}};
    // The tile names are put together from the row name, for example "edit" + "Elev" + "Prefix",
    // which is expected to show "Z=".
    for (const auto& p : prefixes)
        script += std::string("expect tile edit") + p[0] + "Prefix " + p[1] + "\nexpect tile edit" + p[0] +
                  "Suffix \"\"\nexpect tile edit" + p[0] + "Angle 0.0\n";
    for (const char* layer : {"editPtnoLayer", "editNorthLayer", "editEastLayer", "editElevLayer", "editDescLayer",
                              "editMtextLayer"})
        script += std::string("expect tile ") + layer + " PNTTXT\n";
    for (const char* t : {"tglPointNum", "tglNorthing", "tglEasting", "tglElev", "tglDesc"})
        script += std::string("expect tile ") + t + " 1\n";
    script += "expect tile tglMtext 0\nexpect tile editStyle \"\"\nclick cancel\n";
    EXPECT_EQ(run_edit(script + kEdit + "click cancel\n"), 0);
}

TEST_F(AttributeDialogs, EachRadioToItsStoredPositionAndBack)
{
    // The stored numbers do not follow the order of the radios by name or place, and saved
    // definitions depend on them: 0 is centered below, 1 lower right, up to 5 for centered.
    const struct {
        const char* radio;
        int value;
    } cases[] = {{"btnCenteredBelow", 0}, {"btnLowerRight", 1}, {"btnLowerLeft", 2},
                 {"btnRightSide", 3},     {"btnLeftSide", 4},   {"btnCentered", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        free_defs_and_points();
        FieldCodeDef* row = text_row();
        // Starts from a position other than the one to be clicked, 0 for case 1 and 1 for the
        // others, so the check passes only if OK really wrote the value.
        row->textPosition = c.value == 1 ? 0 : 1;
        EXPECT_EQ(run_edit(std::string(kAsText) + "click " + c.radio + "\nclick ok\n" + kEdit + "click ok\n"), 1);
        EXPECT_EQ(row->textPosition, c.value);
        // Opened again, the stored position checks its radio.
        EXPECT_EQ(run_edit(std::string(kAsText) + "expect tile " + c.radio + " 1\nclick cancel\n" + kEdit +
                           "click cancel\n"),
                  0);
    }
    // A position outside 0..5 checks no radio and OK keeps it.
    free_defs_and_points();
    // With 9 stored and no radio checked, OK has no choice to write and must not fall back to some
    // default.
    FieldCodeDef* row = text_row();
    row->textPosition = 9;
    std::string script = kAsText;
    for (const auto& c : cases) script += std::string("expect tile ") + c.radio + " 0\n";
    EXPECT_EQ(run_edit(script + "click ok\n" + kEdit + "click ok\n"), 1);
    EXPECT_EQ(row->textPosition, 9);
}

TEST_F(AttributeDialogs, DecimalsListsStoreTheChosenEntry)
{
    for (int ne = 0; ne <= 5; ++ne) {
        // The two lists run in opposite directions: 0 with 5, 1 with 4 and so on. As the values
        // never match, mixing up the two fields would show in each round.
        const int elev = 5 - ne;
        SCOPED_TRACE(ne);
        free_defs_and_points();
        FieldCodeDef* row = text_row();
        EXPECT_EQ(run_edit(std::string(kAsText) + "choose precisionNE " + std::to_string(ne) +
                           "\nchoose precisionElev " + std::to_string(elev) + "\nclick ok\n" + kEdit + "click ok\n"),
                  1);
        EXPECT_EQ(row->neDecimals, ne);
        EXPECT_EQ(row->elevDecimals, elev);
    }
    // Stored decimals outside the lists select no entry; OK keeps them.
    free_defs_and_points();
    FieldCodeDef* row = text_row();
    // 8 lies past the last entry, 5, so the list has nothing selected and the stored number must
    // survive OK.
    row->neDecimals = 8;
    EXPECT_EQ(run_edit(std::string(kAsText) + "click ok\n" + kEdit + "click ok\n"), 1);
    EXPECT_EQ(row->neDecimals, 8);
}

TEST_F(AttributeDialogs, TogglesAndMtextGovernTheRows)
{
    text_row();
    // Takes one tile from each of the five rows, by turns an edit box, a button and a label, as
    // the whole layer part of a row has to be greyed together.
    const char* const layerRows[] = {"editPtnoLayer", "btnAttrNorthLayer", "txtEastLayer", "editElevLayer",
                                     "btnAttrDescLayer"};
    std::string script = kAsText;
    for (const char* k : layerRows) script += std::string("expect enabled ") + k + " 1\n";
    for (const char* k : {"txtMtextLayer", "editMtextLayer", "btnAttrMtextLayer"})
        script += std::string("expect enabled ") + k + " 0\n";
    // With MTEXT on, one common layer replaces the layers of the single rows. Prefixes stay open
    // to editing, since only the layer tiles depend on it.
    script += "click tglMtext\n";
    for (const char* k : layerRows) script += std::string("expect enabled ") + k + " 0\n";
    for (const char* k : {"txtMtextLayer", "editMtextLayer", "btnAttrMtextLayer", "editPointNumPrefix"})
        script += std::string("expect enabled ") + k + " 1\n";
    // A value turned off greys the rest of its row, whatever the MTEXT state.
    script += "click tglElev\n";
    for (const char* k : {"txtElevAngle", "editElevAngle", "editElevPrefix", "txtElevSuffix", "editElevSuffix",
                          "editElevLayer", "btnAttrElevLayer"})
        script += std::string("expect enabled ") + k + " 0\n";
    // Two conditions meet here. Turning MTEXT off frees the description layer again, but the
    // elevation layer stays greyed because its own toggle is still off.
    script += "click tglMtext\nexpect enabled editElevLayer 0\nexpect enabled editDescLayer 1\n"
              "expect enabled tglElev 1\nexpect enabled btnLowerLeft 1\nexpect enabled precisionNE 1\n"
              "expect enabled editStyle 1\nclick cancel\n";
    EXPECT_EQ(run_edit(script + kEdit + "click cancel\n"), 0);
}

TEST_F(AttributeDialogs, OkWritesEveryValueAndTheEditCancelRestoresThem)
{
    FieldCodeDef* row = text_row();
    // One text of the whole record serves as a snapshot, so a change in a field the test does not
    // name would show as well.
    const std::string before = format_definition_line(*row);
    // Covers the ways a value can arrive: typed, typed with blanks around it, emptied, toggled and
    // picked from the layer list. A cancelled pick leaves PNTTXT in place. MTEXT is switched on
    // before its layer is typed, since that tile is greyed until then.
    const std::string steps = std::string(kAsText) +
                              "type editElevAngle 12.34\ntype editNorthingAngle \" -7.5 \"\ntype editDescAngle \"\"\n"
                              "type editElevPrefix EL=\ntype editElevSuffix ft\ntype editPointNumPrefix \"\"\n"
                              "click tglNorthing\nclick btnAttrPtnoLayer\nchooser \"Select Layer\" V-NUM\n"
                              "expect tile editPtnoLayer V-NUM\nclick btnAttrElevLayer\nchooser \"Select Layer\" cancel\n"
                              "expect tile editElevLayer PNTTXT\nclick tglMtext\ntype editMtextLayer V-LBL\n"
                              "type editStyle ROMANS\nclick ok\n";
    EXPECT_EQ(run_edit(steps + kEdit + "click ok\n"), 1);
    // The full 12.34 is stored. The rounding to 12.3 happens only when the dialog shows it again.
    EXPECT_DOUBLE_EQ(row->elevAngle, 12.34);
    EXPECT_DOUBLE_EQ(row->northingAngle, -7.5);
    EXPECT_DOUBLE_EQ(row->descAngle, 0.0) << "an empty rotation is 0";
    EXPECT_STREQ(row->elevTextPrefix, "EL=");
    EXPECT_STREQ(row->elevTextSuffix, "ft");
    EXPECT_STREQ(row->numberPrefix, "");
    EXPECT_EQ(row->showNorthing, 0);
    EXPECT_EQ(row->showEasting, 1);
    EXPECT_EQ(row->mtextOn, 1);
    EXPECT_STREQ(row->mtextLayer, "V-LBL");
    EXPECT_STREQ(row->numberTextLayer, "V-NUM");
    EXPECT_STREQ(row->elevTextLayer, "PNTTXT");
    EXPECT_STREQ(row->textStyle, "ROMANS");
    // Shown again with one decimal.
    EXPECT_EQ(run_edit(std::string(kAsText) + "expect tile editElevAngle 12.3\nexpect tile editNorthingAngle -7.5\n"
                                              "click cancel\n" + kEdit + "click cancel\n"),
              0);

    // The same changes, then the Edit dialog's Cancel: nothing is left of them.
    free_defs_and_points();
    row = text_row();
    // The sub-dialog's OK has already written into the row by the time the Edit dialog is
    // cancelled, so this passes only if the earlier state is put back. The row pointer stays valid
    // through it.
    EXPECT_EQ(run_edit(steps + kEdit + "click cancel\n"), 0);
    EXPECT_EQ(format_definition_line(*row), before);
    // The sub-dialog's own Cancel changes nothing either.
    EXPECT_EQ(run_edit(std::string(kAsText) + "type editElevPrefix X\nclick tglMtext\nclick cancel\n" + kEdit + "click ok\n"), 1);
    EXPECT_STREQ(row->elevTextPrefix, "Z=");
    EXPECT_EQ(row->mtextOn, 0);
}

TEST_F(AttributeDialogs, BadRotationsAndTooLongTextsKeepTheDialogOpen)
{
    // Each of these is one character over its field's limit (11, 139 and 255), except eleven,
    // which just fits.
    const std::string twelve(12, 'p'), eleven(11, 'p'), layer140(140, 'L'), style256(256, 's');
    const struct {
        const char* key;
        std::string text;
        const char* message;
    } cases[] = {
        {"editElevAngle", "abc", "The Elevation rotation is not a number: \"abc\"."},
        {"editPointNumAngle", "12x", "The Point# rotation is not a number: \"12x\"."},
        {"editDescAngle", "nan", "The Description rotation is not a number: \"nan\"."},
        {"editNorthingPrefix", twelve, "The Northing prefix is longer than 11 characters."},
        {"editDescSuffix", twelve, "The Description suffix is longer than 11 characters."},
        {"editEastLayer", layer140, "The Easting layer is longer than 139 characters."},
        {"editMtextLayer", layer140, "The MTEXT layer is longer than 139 characters."},
        {"editStyle", style256, "The text style is longer than 255 characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        free_defs_and_points();
        FieldCodeDef* row = text_row();
        const std::string before = format_definition_line(*row);
        // The MTEXT layer can be typed only while MTEXT is on, so this case needs an extra click
        // first.
        const std::string mtext = std::string(c.key) == "editMtextLayer" ? "click tglMtext\n" : "";
        // Messages pile up over the runs, so they are cleared for the count of one per case to
        // hold.
        boxes.clear();
        // Refused, the dialog is still there; the record is untouched until a good OK.
        EXPECT_EQ(run_edit(std::string(kAsText) + "type editElevPrefix EL=\n" + mtext + "type " + c.key + " \"" + c.text +
                           "\"\nclick ok\nexpect tile " + c.key + " \"" + c.text + "\"\nclick cancel\n" +
                           kEdit + "click ok\n"),
                  1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
        // The valid prefix "EL=" was typed ahead of the bad value. If OK stored fields one by one
        // until it met the bad one, the prefix would show up here.
        EXPECT_EQ(format_definition_line(*row), before);
    }
    // A text of exactly its field's size is stored whole.
    FieldCodeDef* row = def_at_row(0);
    EXPECT_EQ(run_edit(std::string(kAsText) + "type editNorthingPrefix " + eleven + "\nclick ok\n" + kEdit + "click ok\n"), 1);
    EXPECT_EQ(std::string(row->northingPrefix), eleven);
}

TEST_F(AttributeDialogs, DecimalsThatAreNoNumberAreRefused)
{
    make_table({"A"});
    edit_def = def_at_row(0);
    // This dialog is never run. The reading functions are called on it directly, with the texts
    // put in by SetTile.
    PopDialog* d = new_editor_dialog("Fields");
    d->AddEdit("n", 10, nullptr);
    const struct {
        const char* text;
        int ok;
        // Blanks around a number and a minus sign are accepted. Empty text, a fraction, letters
        // and 99999999999, which is too large for a 32-bit int, are refused.
        int value;
    } ints[] = {{"3", 1, 3}, {" 4 ", 1, 4}, {"-1", 1, -1}, {"", 0, 0}, {"2.5", 0, 0}, {"x", 0, 0}, {"99999999999", 0, 0}};
    for (const auto& c : ints) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        d->SetTile("n", c.text);
        // 77 is in none of the cases, so finding it afterwards proves that a refused text leaves
        // the caller's variable alone.
        int v = 77;
        EXPECT_EQ(read_int_field(d, "n", &v, "Elevation number of decimal places"), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 77);
        EXPECT_EQ(boxes.size(), c.ok ? 0u : 1u);
        if (!c.ok && !boxes.empty()) {
            EXPECT_NE(boxes[0].find("The Elevation number of decimal places is not a number"), std::string::npos);
        }
    }
    // Sizes 1, N-1 and N of a field of 4 bytes.
    for (const auto& [text, ok] : std::vector<std::pair<std::string, int>>{{"a", 1}, {"abc", 1}, {"abcd", 0}}) {
        // Four bytes hold three characters and the terminating zero: "abc" fits, while "abcd" is
        // refused as a whole instead of being cut, and "zz" stays.
        char out[4] = "zz";
        d->SetTile("n", text.c_str());
        EXPECT_EQ(read_text_field(d, "n", out, sizeof out, "field"), ok) << text;
        EXPECT_EQ(std::string(out), ok ? text : "zz");
    }
    delete d;
    // Clears the shared pointer that this test set by hand, since no run_edit is involved here.
    edit_def = nullptr;
}

TEST_F(AttributeDialogs, AttributeFormatGovernsTheEditDialogButtons)
{
    // The text settings button needs format 1 or 2, and the layer change needs 0 or 2. The
    // separate layers button needs the layer change enabled and a separate value other than 0,
    // which is why 1/3 still gives 0.
    const struct {
        int format, separate;
        int asText, chgLayer, setLayers;
    } cases[] = {{0, 0, 0, 1, 0}, {0, 2, 0, 1, 1}, {1, 0, 1, 0, 0}, {1, 3, 1, 0, 0}, {2, 0, 1, 1, 0}, {2, 1, 1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << "/" << c.separate);
        free_defs_and_points();
        make_table({"A"});
        def_at_row(0)->attributeFormat = static_cast<short>(c.format);
        def_at_row(0)->separateLayers = static_cast<short>(c.separate);
        const std::string expect = "expect enabled btnAttributesAsText " + std::to_string(c.asText) +
                                   "\nexpect enabled chg_layer " + std::to_string(c.chgLayer) +
                                   "\nexpect enabled t_chg_layer " + std::to_string(c.chgLayer) +
                                   "\nexpect enabled set_layers " + std::to_string(c.setLayers) + "\n";
        // Choosing another format first makes the second choice a real change. For format 2 the
        // other one is (2 + 1) % 3 = 0.
        const std::string other = std::to_string((c.format + 1) % 3);
        // Chosen in the dialog, coming from another format.
        EXPECT_EQ(run_edit("choose listAttrVsText " + other + "\nchoose listAttrVsText " +
                           std::to_string(c.format) + "\n" + expect + "click cancel\n"),
                  0);
    }
}

// --- Select Style -----------------------------------------------------------------------------

class SelectStyle : public AttributeDialogs {
protected:
    static void add_style(const char* name)
    {
        // The table is opened for writing and must be closed again on every path, or later
        // attempts to open it would fail.
        AcDbTextStyleTable* table = nullptr;
        ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->getTextStyleTable(table, AcDb::kForWrite),
                  Acad::eOk);
        auto* style = new AcDbTextStyleTableRecord();
        style->setName(name);
        style->setFileName("romans.shx");
        const bool added = table->add(style) == Acad::eOk;
        // Once added, the record belongs to the database and may only be closed. If adding failed,
        // it still belongs to this function and has to be deleted.
        if (added) style->close();
        else delete style;
        // Closed ahead of the ASSERT, which returns at once when it fails and would leave the
        // table open.
        table->close();
        ASSERT_TRUE(added) << name;
    }
};

TEST_F(SelectStyle, ListsTheStylesIgnoringCaseAndAcceptsARow)
{
    // Added in the opposite order to the one expected. Sorting with case would put ROMANS before
    // archit; ignoring case gives archit, ROMANS, Standard.
    add_style("ROMANS");
    add_style("archit");
    char out[kChosenStyleSize] = "old";
    answers("dialog \"Select Style\"\nexpect tile text1 \"Current Style: Standard\"\n"
            "select list1 0\nexpect tile style_nm archit\nselect list1 1\nexpect tile style_nm ROMANS\n"
            "select list1 2\nexpect tile style_nm Standard\nclick ok\n");
    EXPECT_EQ(select_text_style(nullptr, out), 1);
    EXPECT_STREQ(out, "Standard");
    expect_script_done();

    // A double click on a row accepts that row's name at once. (Through the gestures the framework
    // drops the double click behind its own selection change, so the action is called here.)
    PopDialog* d = make_select_style_dialog(nullptr);
    // Row 1 is ROMANS in the sorted list. The callback has to copy that name to style_nm and
    // finish with code 1, the same result as OK.
    d->SetTile("list1", "1");
    EXPECT_EQ(style_list_cb(d, nullptr, REASON_DOUBLE_CLICK), 0);
    qlString name;
    d->GetTileString("style_nm", &name);
    EXPECT_STREQ(name.buffer, "ROMANS");
    EXPECT_EQ(d->DoneCode(), 1);
    delete d;
}

TEST_F(SelectStyle, TypedNamesEmptyNamesAndCancel)
{
    char out[kChosenStyleSize] = "old";
    // A name of blanks only is empty after trimming, so OK shows the message and the dialog stays
    // open for the second try, which Enter in the edit box accepts.
    answers("dialog \"Select Style\"\ntype style_nm \"  \"\nclick ok\n"
            "type style_nm \"  NOSUCH \"\nenter style_nm\n");
    EXPECT_EQ(select_text_style(nullptr, out), 1);
    EXPECT_STREQ(out, "NOSUCH") << "trimmed, accepted though the drawing has no such style";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Missing Style Name"), std::string::npos);
    expect_script_done();

    boxes.clear();
    // The leading blank does not count: 257 characters are typed and 256 remain after trimming,
    // one too many.
    answers("dialog \"Select Style\"\ntype style_nm \" " + std::string(256, 'x') + "\"\nclick ok\nclick exit\n");
    EXPECT_EQ(select_text_style(nullptr, out), 0);
    EXPECT_STREQ(out, "") << "Cancel leaves out empty";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("The style name is longer than 255 characters."), std::string::npos) << boxes[0];
    expect_script_done();
    // Again 257 characters are typed, but trimming leaves 255, so the length must be measured
    // after the blanks are removed.
    answers("dialog \"Select Style\"\ntype style_nm \" " + std::string(255, 'x') + " \"\nclick ok\n");
    EXPECT_EQ(select_text_style(nullptr, out), 1) << "255 characters with blanks around fit";
    EXPECT_EQ(std::string(out), std::string(255, 'x'));
    expect_script_done();
}

TEST_F(SelectStyle, ChosenFromTheAttributesAsTextDialog)
{
    add_style("archit");
    FieldCodeDef* row = text_row();
    // Visits the style list twice. A cancelled list hands back an empty name, so the settings
    // dialog must go by the return code; otherwise the second visit would wipe out "archit".
    EXPECT_EQ(run_edit(std::string(kAsText) + "click btnAttributeAsTextStyle\ndialog \"Select Style\"\nselect list1 0\nclick ok\n"
                                              "dialog \"Point Attributes as Text Settings\"\nexpect tile editStyle archit\n"
                                              "click btnAttributeAsTextStyle\ndialog \"Select Style\"\nclick exit\n"
                                              "dialog \"Point Attributes as Text Settings\"\nexpect tile editStyle archit\n"
                                              "click ok\n" + kEdit + "click ok\n"),
              1);
    EXPECT_STREQ(row->textStyle, "archit");
}

// --- Custom Attributes ------------------------------------------------------------------------

TEST_F(AttributeDialogs, FindCustomAttributes)
{
    // Mixes three usable tags with the kinds to be skipped: standard tags such as PT#, ELEV2 and
    // DESC2, one constant (flag 2) and one preset (flag 8).
    const std::vector<std::tuple<const char*, const char*, int>> three = {
        {"PT#", "", 0}, {"B1", "one", 0}, {"FIXED", "K", 2}, {"B2", "two", 0}, {"PRESET", "P", 8},
        {"ELEV2", "", 0}, {"B3", "", 0}, {"DESC2", "", 0}};
    const std::vector<std::tuple<const char*, const char*, int>> four = {
        {"S1", "a", 0}, {"S2", "b", 0}, {"CONST", "c", 2}, {"S3", "c", 0}, {"S4", "d", 0}};
    // The layout number selects the block by name: layout 4 looks for SRVPNO4, here defined in the
    // drawing itself.
    define_block("SRVPNO4", three);
    define_block("SYM4", four);
    define_block("SYM1", {{"S1", "a", 0}});
    // Each of its three attributes is skipped for a different reason, so the symbol adds no row at
    // all.
    define_block("SYMNONE", {{"PT#", "", 0}, {"C", "x", 2}, {"P", "y", 8}});
    const struct {
        int layout;
        const char* symbol;
        // The first case fills all five rows: three from the layout block leave room for S1 and
        // S2, so S3 and S4 no longer fit. A lone "=" stands for an empty row.
        std::vector<std::string> rows;  // tag=value of rows 1..5
    } cases[] = {
        // Block rows first, then the symbol's, at most five; constant, preset and standard left out.
        {4, "SYM4", {"B1=one", "B2=two", "B3=", "S1=a", "S2=b"}},
        {4, "", {"B1=one", "B2=two", "B3=", "=", "="}},
        {3, "SYM1", {"S1=a", "=", "=", "=", "="}},  // SRVPNO3 of the symbol folder: only standard tags
        {4, "NOSUCH", {"B1=one", "B2=two", "B3=", "=", "="}},
        // From the symbol folder: SRVPNO7 has CODE and NOTE, SRVPNO8 a constant and a preset one.
        {7, "SYM4", {"CODE=", "NOTE=-", "S1=a", "S2=b", "S3=c"}},
        {8, "SYMNONE", {"=", "=", "=", "=", "="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        free_defs_and_points();
        make_table({"A"});
        FieldCodeDef* row = def_at_row(0);
        row->attributeBlock = c.layout;
        bounded_copy(row->symbol, c.symbol);
        // The old pairs show which way a run went: they must survive Cancel and be gone after OK.
        row->AddAttribute("OLD1", "v1");
        row->AddAttribute("OLD2", "v2");
        std::string script = "click btn_CustomAttributes\ndialog \"Custom Attributes\"\nexpect tile editTag1 OLD1\n"
                             "expect tile editValue2 v2\nexpect tile editTag3 \"\"\nclick btnFindAttrs\n";
        for (int n = 0; n < 5; ++n) {
            const std::string& r = c.rows[n];
            const size_t eq = r.find('=');
            // Splits at the first "=", so "NOTE=-" gives NOTE and "-", and "=" gives two empty
            // tiles.
            script += "expect tile editTag" + std::to_string(n + 1) + " \"" + r.substr(0, eq) + "\"\nexpect tile editValue" +
                      std::to_string(n + 1) + " \"" + r.substr(eq + 1) + "\"\n";
        }
        // Cancel after a find leaves the list as it was.
        EXPECT_EQ(run_edit(script + "click cancel\n" + kEdit + "click ok\n"), 1);
        EXPECT_EQ(pairs_of(*row), (std::vector<std::string>{"OLD1=v1", "OLD2=v2"}));
        // OK after a find stores the rows with a tag.
        EXPECT_EQ(run_edit(script + "click ok\n" + kEdit + "click ok\n"), 1);
        std::vector<std::string> kept;
        for (const std::string& r : c.rows)
            if (r[0] != '=') kept.push_back(r);
        // For SYMNONE nothing is kept, so OK after a find without results empties the list and
        // removes the old pairs too.
        EXPECT_EQ(pairs_of(*row), kept);
    }
}

TEST_F(AttributeDialogs, CustomAttributesOkCancelAndLimits)
{
    make_table({"A"});
    FieldCodeDef* row = def_at_row(0);
    // Seven pairs are two more than the dialog has rows for, so T6 and T7 never appear in it.
    for (int i = 1; i <= 7; ++i) row->AddAttribute(("T" + std::to_string(i)).c_str(), ("v" + std::to_string(i)).c_str());
    const std::string before = format_definition_line(*row);
    const std::string open = "click btn_CustomAttributes\ndialog \"Custom Attributes\"\n";
    // More than five: the first five shown; OK keeps only what was shown. A value without a tag is
    // dropped; tags and values stay as typed.
    const std::string steps = open + "expect tile editTag5 T5\nexpect tile editValue5 v5\ntype editTag2 \"\"\n"
                                     "type editTag4 \" t four \"\ntype editValue4 \"\"\ntype editTag5 T1\nclick ok\n";
    // The sub-dialog's OK cuts the list to the rows shown, and the Edit dialog's Cancel must bring
    // back all seven pairs, including the two that were never visible.
    EXPECT_EQ(run_edit(steps + kEdit + "click cancel\n"), 0);
    EXPECT_EQ(format_definition_line(*row), before) << "the Edit dialog's Cancel restores the pairs";
    EXPECT_EQ(pairs_of(*row).size(), 7u);
    EXPECT_EQ(run_edit(steps + kEdit + "click ok\n"), 1);
    // v2 went with its emptied tag, and T6 and T7 were not shown. The blanks in " t four " stay,
    // and T1 may appear twice because tags are not checked for duplicates.
    EXPECT_EQ(pairs_of(*row), (std::vector<std::string>{"T1=v1", "T3=v3", " t four =", "T1=v5"}));

    // Too long a tag or value: refused with a message naming it, nothing stored.
    const std::string tooLong(256, 'x'), longest(255, 'y');
    // One tag and one value, in different rows, so the message has to name both the kind of field
    // and its row number.
    for (const char* key : {"editTag3", "editValue1"}) {
        boxes.clear();
        EXPECT_EQ(run_edit(open + "type " + key + " " + tooLong + "\nclick ok\nexpect tile " + key + " " +
                           tooLong + "\nclick cancel\n" + kEdit + "click ok\n"),
                  1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(std::string(key) == "editTag3" ? "The tag #3 is longer than 255 characters."
                                                                  : "The value #1 is longer than 255 characters."),
                  std::string::npos)
            << boxes[0];
        // Still the four pairs from the last OK, not the seven from the start.
        EXPECT_EQ(pairs_of(*row).size(), 4u);
    }
    // 255 characters is the longest accepted value, and it must come back uncut.
    EXPECT_EQ(run_edit(open + "type editValue1 " + longest + "\nclick ok\n" + kEdit + "click ok\n"), 1);
    EXPECT_EQ(pairs_of(*row)[0], "T1=" + longest);
}

// --- Companion Codes and Fixed Parameters -------------------------------------------------------

TEST_F(AttributeDialogs, CompanionCodesAreUpperCasedAsTyped)
{
    const struct {
        const char* typed;
        // Only the letters change. Commas, hyphens and even the blanks at both ends are kept,
        // unlike the style name, which is trimmed.
        const char* stored;
    } cases[] = {{"ep1 curb-2, gut", "EP1 CURB-2, GUT"}, {"", ""}, {"  Ab-c  ", "  AB-C  "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        free_defs_and_points();
        make_table({"A"});
        // An old text is in place so that the empty case proves the codes can be cleared.
        bounded_copy(def_at_row(0)->companionCodes, "OLD");
        EXPECT_EQ(run_edit(std::string("click companion\ndialog \"Companion Codes\"\nexpect tile edbox1 OLD\ntype edbox1 \"") +
                           c.typed + "\"\nclick ok\n" + kEdit + "click ok\n"),
                  1);
        EXPECT_STREQ(def_at_row(0)->companionCodes, c.stored);
    }
    FieldCodeDef* row = def_at_row(0);
    bounded_copy(row->companionCodes, "KEEP");
    const std::string before = format_definition_line(*row);
    boxes.clear();
    // One script makes three visits: a text one character too long and then Cancel, a short text
    // dropped with Esc, and a text accepted with OK but undone by the Edit dialog's Cancel. KEEP
    // has to survive all three.
    EXPECT_EQ(run_edit("click companion\ndialog \"Companion Codes\"\ntype edbox1 " + std::string(256, 'c') +
                       "\nclick ok\nclick cancel\n" + kEdit + "click companion\ndialog \"Companion Codes\"\n"
                       "type edbox1 x\nesc\n" + kEdit + "click companion\ndialog \"Companion Codes\"\ntype edbox1 y\n"
                       "click ok\n" + kEdit + "click cancel\n"),
              0);
    // Only the first visit may complain; leaving with Esc or OK gives no message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("The companion codes text is longer than 255 characters."), std::string::npos) << boxes[0];
    EXPECT_EQ(format_definition_line(*row), before) << "Esc, the dialog's Cancel and the Edit dialog's Cancel";
}

TEST_F(AttributeDialogs, FixedParameterRolesRoundTripThroughTheDefinitionFile)
{
    make_table({"A"});
    FieldCodeDef* row = def_at_row(0);
    std::string script = "click param_setup\ndialog \"Fixed Parameters\"\n";
    for (const char* k : {"param_list0", "param_list1", "param_list2"}) script += std::string("expect tile ") + k + " 0\n";
    EXPECT_EQ(run_edit(script + "click cancel\n" + kEdit + "click cancel\n"), 0) << "a new definition shows None";
    // The first three rows use each role from 1 to 9 once. Then the same role is given twice,
    // which is allowed, and the last row sets all three back to 0, the entry None.
    const int roles[][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {9, 9, 0}, {0, 0, 0}};
    for (const auto& r : roles) {
        SCOPED_TRACE(::testing::Message() << r[0] << r[1] << r[2]);
        EXPECT_EQ(run_edit("click param_setup\ndialog \"Fixed Parameters\"\nchoose param_list0 " + std::to_string(r[0]) +
                           "\nchoose param_list1 " + std::to_string(r[1]) + "\nchoose param_list2 " +
                           std::to_string(r[2]) + "\nclick ok\n" + kEdit + "click ok\n"),
                  1);
        // Goes through the file and not just the record in memory, so a role lost in writing or
        // reading would be noticed.
        ASSERT_EQ(write_definition_file_at(defFile.c_str(), rooter), 1);
        int count = 0;
        // Reads into a separate list that belongs to this test, which frees it with
        // delete_def_list. The table being edited is not touched.
        FieldCodeDef* read = read_definition_file_at(defFile.c_str(), &count, nullptr);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::vector<int>({read->fixedParam1, read->fixedParam2, read->fixedParam3}),
                  std::vector<int>({r[0], r[1], r[2]}));
        delete_def_list(read);
        // Shown again as stored.
        EXPECT_EQ(run_edit("click param_setup\ndialog \"Fixed Parameters\"\nexpect tile param_list0 " + std::to_string(r[0]) +
                           "\nexpect tile param_list2 " + std::to_string(r[2]) + "\nchoose param_list0 5\nesc\n" + kEdit +
                           "click ok\n"),
                  1);
        EXPECT_EQ(row->fixedParam1, r[0]) << "Esc changes nothing";
    }
    const std::string before = format_definition_line(*row);
    // The loop ends with all roles at 0, so the 3 accepted here is a real change that the Edit
    // dialog's Cancel has to take back.
    EXPECT_EQ(run_edit("click param_setup\ndialog \"Fixed Parameters\"\nchoose param_list1 3\nclick ok\n" + std::string(kEdit) +
                       "click cancel\n"),
              0);
    EXPECT_EQ(format_definition_line(*row), before);
}

TEST_F(AttributeDialogs, RandomRotateDisablesRotateToLineAndKeepsIt)
{
    make_table({"A"});
    FieldCodeDef* row = def_at_row(0);
    // Set beforehand so the test can tell a greyed toggle from a cleared one: random rotation only
    // disables the choice, and both the tile and the stored value stay 1.
    row->rotateToLine = 1;
    EXPECT_EQ(run_edit("expect enabled tglRotateToLine 1\nclick random\nexpect enabled tglRotateToLine 0\n"
                       "expect tile tglRotateToLine 1\nclick ok\n"),
              1);
    EXPECT_EQ(row->randomRotate, 1);
    EXPECT_EQ(row->rotateToLine, 1);
    // Random rotation is now stored as 1, so the toggle must be greyed as soon as the dialog
    // opens, not only after a click. Clicking random off frees it again.
    EXPECT_EQ(run_edit("expect enabled tglRotateToLine 0\nclick random\nexpect enabled tglRotateToLine 1\nclick cancel\n"), 0);
}

}  // namespace
