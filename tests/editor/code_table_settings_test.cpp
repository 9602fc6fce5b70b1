// The Code Table Settings dialog: opening state, OK and Cancel for every field, refused limits,
// the definition file switched, "tnx" files saved and loaded, and the Special Codes and Eagle
// Point designators dialogs.
#include "editor/code_table_settings.h"

#include "editor_fixture.h"
#include "common/text_file.h"
#include "editor/load_data_file.h"
#include "editor/keyword_codes_dialog.h"
#include "engine/deffile.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the dialogs against a definition file with the codes A and B and a copy of the example
// coordinate file. Two traces tell what a dialog did: whether the file at ini exists and whether
// pt_root is set. Tests therefore remove the file and drop the points before a run whose traces
// they want to read.
class CodeTableSettings : public EditorTest {
protected:
    std::string ini;  // fld2tnx.ini of the user folder

    void SetUp() override
    {
        EditorTest::SetUp();
        ini = (dir / "fld2tnx.ini").string();
        make_table({"A", "B"});
        // Success is 1 here, whereas write_settings and write_settings_ini report success with 0.
        ASSERT_EQ(write_definition_file_at(defFile.c_str(), rooter), 1);
        // A copy, so nothing a test does reaches the file in the examples folder.
        fs::copy_file(source_path("examples/site.crd"), dir / "site.crd");
        bounded_copy(CRDName, (dir / "site.crd").string().c_str());
        set_lisp_text("setdir$", (dir.string() + "/").c_str());
        // Zero makes the next read count as the first one, which does not write the settings file
        // by itself. A later read does, and the special codes test sets 1 to get that.
        crd_read_once = 0;
        fresh_settings();
    }
    void TearDown() override
    {
        crd_read_once = 0;
        EditorTest::TearDown();
    }
    // The settings dialog run by the gestures after its title line.
    void run_settings(const std::string& gestures)
    {
        // Whenever the script passes through a message box or another dialog, the gestures have to
        // name "Code Table Settings" again before they go on in it.
        answers("dialog \"Code Table Settings\"\n" + gestures);
        code_table_settings(nullptr, nullptr, 0);
        expect_script_done();
    }
    // Every setting as the writer writes it.
    std::string all_settings()
    {
        // Comparing the whole written text catches a change to any setting the writer knows, not
        // just the one a test is about. The file is removed again so that only the text remains.
        const std::string path = (dir / "snapshot.tnx").string();
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_EQ(write_settings(path.c_str()), 0);
        std::string text = read_text(path);
        fs::remove(path);
        return text;
    }
    // Only tells of a new read if the points were dropped beforehand, see forget_points.
    static bool points_read() { return pt_root != nullptr; }
    // Defaults, but every further code split, so that a read of the points asks nothing.
    void fresh_settings()
    {
        reset_settings();
        // Set again after the reset, so that the dialog opens on the definition file of this test.
        bounded_copy(DefName, defFile.c_str());
        // The two modes go as a pair: splitting all expects 1 in both, splitting none expects -1
        // in both.
        start_codemode = 1;
        code_split_mode = 1;
    }
    // The definitions are freed together with the points, so the table has to be made again.
    void forget_points()
    {
        free_defs_and_points();
        make_table({"A", "B"});
    }
};

TEST_F(CodeTableSettings, OpensWithTheSettingsAndOkWithoutChangeDoesNothing)
{
    // Three settings are moved off their usual values so that the tiles are seen to follow the
    // settings: 250.5 is shown as 250.50, and -1 lights the button whose name ends in -1.
    max_len = 250.5;
    start_codemode = -1;
    gSuffixMeansPointsOnly = 1;
    run_settings("expect tile def_fn \"" + defFile + "\"\nexpect tile max_len 250.50\nexpect tile max_dz 1000.00\n"
                 "expect tile start_codemode-1 1\nexpect tile start_codemode0 0\nexpect tile Moltrane_toggle 1\n"
                 "expect tile eagle_point_toggle 0\nexpect tile suffix_points_toggle 1\nexpect tile lwork_only 0\n"
                 "expect enabled eagle_point_code_button 0\nclick ok\nexpect done 0\n");
    EXPECT_FALSE(fs::exists(ini));
    EXPECT_FALSE(points_read());
    EXPECT_EQ(editor_state, 0);
}

// Each gesture runs twice from the same start, first with Cancel and then with OK. Cancel must
// leave no trace, while OK must change the setting, write the file and read the points.
TEST_F(CodeTableSettings, OkStoresEachFieldWritesAndReadsThePointsAgainCancelKeepsIt)
{
    struct Case {
        const char* what;
        std::string gestures;
        std::function<bool()> changed;
        int base = 1;  // start_codemode before
    };
    // Only "split all" starts from -1. From the usual base of 1 its click would change nothing,
    // and an OK without a change neither writes nor reads.
    const Case cases[] = {
        {"max_len", "type max_len 120\n", [] { return max_len == 120.0; }},
        {"max_dz", "type max_dz \" 2.5 \"\n", [] { return max_dz == 2.5; }},
        {"split all", "click start_codemode1\n", [] { return start_codemode == 1 && code_split_mode == 1; }, -1},
        {"split none", "click start_codemode-1\n", [] { return start_codemode == -1 && code_split_mode == -1; }},
        {"linework only", "click lwork_only\n", [] { return gbMultipleCodesAreLineworkOnly == 1; }},
        {"suffix", "click suffix_points_toggle\n", [] { return gSuffixMeansPointsOnly == 1; }},
        {"eagle point", "click eagle_point_toggle\n", [] { return eagle_point_toggle == 1 && CAiCE_toggle == 0; }},
        {"caice", "click CAiCE_toggle\n", [] { return CAiCE_toggle == 1 && eagle_point_toggle == 0; }},
    };
    for (const Case& c : cases) {
        for (const bool ok : {false, true}) {
            // Settings, points and file are put back on every pass, so a trace found below was
            // left by this pass alone.
            fresh_settings();
            start_codemode = c.base;
            code_split_mode = c.base;
            forget_points();
            fs::remove(ini);
            // Taken after the base modes are set, because those belong to the state that Cancel
            // must keep.
            const std::string before = all_settings();
            run_settings(c.gestures + (ok ? "click ok\n" : "click cancel\n"));
            if (!ok) {
                EXPECT_EQ(all_settings(), before) << c.what;
                EXPECT_FALSE(fs::exists(ini)) << c.what;
                EXPECT_FALSE(points_read()) << c.what;
                continue;
            }
            EXPECT_TRUE(c.changed()) << c.what;
            ASSERT_TRUE(fs::exists(ini)) << c.what;
            // The file has to hold all the settings as they now stand, not just the changed field.
            EXPECT_EQ(read_text(ini), all_settings()) << c.what;
            EXPECT_TRUE(points_read()) << c.what << ": the coordinate file was read again";
        }
    }
}

TEST_F(CodeTableSettings, LimitsThatAreNoNumbersAboveZeroKeepTheDialogOpen)
{
    const std::string before = all_settings();
    // Zero and -3 are numbers but not above zero. "1e999" overflows a double and so counts as no
    // number, and "12 m" fails for the text after the digits. Blanks around a number are fine, as
    // " 2.5 " in the test above shows.
    const struct {
        const char* tile;
        const char* typed;
        const char* message;
    } cases[] = {
        {"max_len", "abc", "Invalid Max Length for Linework: \"abc\" is not a number."},
        {"max_len", "0", "Invalid Max Length for Linework: it must be greater than 0."},
        {"max_len", "", "Invalid Max Length for Linework: \"\" is not a number."},
        {"max_dz", "-3", "Invalid Max Delta-Height for Linework: it must be greater than 0."},
        {"max_dz", "1e999", "Invalid Max Delta-Height for Linework: \"1e999\" is not a number."},
        {"max_dz", "12 m", "Invalid Max Delta-Height for Linework: \"12 m\" is not a number."},
    };
    for (const auto& c : cases) {
        boxes.clear();
        // After the message the same dialog goes on, so the script names it again, finds the
        // clicked button still set and leaves with Cancel.
        run_settings(std::string("click start_codemode1\ntype ") + c.tile + " \"" + c.typed +
                     "\"\nclick ok\ndialog \"Code Table Settings\"\nexpect tile start_codemode1 1\nclick cancel\n");
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_EQ(boxes[0], c.message);
    }
    EXPECT_EQ(all_settings(), before) << "a refused OK changes no setting";
    EXPECT_FALSE(fs::exists(ini));
}

// The designators button follows the coding chosen in the dialog at once, before any OK: choosing
// CAiCE or Moltrane disables it again.
TEST_F(CodeTableSettings, OnlyTheEaglePointCodingEnablesItsDesignators)
{
    run_settings("click eagle_point_toggle\nexpect enabled eagle_point_code_button 1\n"
                 "click CAiCE_toggle\nexpect enabled eagle_point_code_button 0\n"
                 "click eagle_point_toggle\nclick Moltrane_toggle\nexpect enabled eagle_point_code_button 0\n"
                 "click cancel\n");
    // The run above was cancelled and stored nothing, so the setting is made directly here. This
    // covers the button's state at opening and the way into the designators dialog and back.
    eagle_point_toggle = 1;
    run_settings("expect tile eagle_point_toggle 1\nexpect enabled eagle_point_code_button 1\n"
                 "click eagle_point_code_button\ndialog \"Eagle Point Code Definition Settings\"\nclick cancel\n"
                 "dialog \"Code Table Settings\"\nclick cancel\n");
}

TEST_F(CodeTableSettings, AnotherDefinitionFileTypedOrSetIsReadAndWritten)
{
    const std::string other = (dir / "other.fld").string();
    // One record with its fields parted by bars. The first field is the code, which the lookup of
    // CURB finds after the switch.
    write_text(other, "CURB|Curb||0.1|V-CURB|2|1|continuous|0.08|0|1|0|Curb\n");
    // Typed, with a changed table: the save prompt comes first.
    defs_changed = 1;
    // Answering no gives up the changed table without saving it, and the switch to the other file
    // still goes ahead.
    run_settings("type def_fn \"" + other + "\"\nclick ok\ndialog \"CRD To Field Code Definitions\"\nclick no\n");
    EXPECT_STREQ(DefName, other.c_str());
    EXPECT_NE(defined("CURB"), nullptr);
    EXPECT_NE(read_text(ini).find("DefName=" + other + "\r\n"), std::string::npos);
    EXPECT_TRUE(points_read());
    // "&Set" switches at once; Cancel afterwards does not switch back.
    fs::remove(ini);
    // The settings file was removed just before, so finding it again proves that the choice itself
    // wrote it, as the run ends with Cancel.
    run_settings("file \"Specify the Code Definition File\" " + defFile + "\nclick browse\nexpect tile def_fn \"" +
                 defFile + "\"\nclick cancel\n");
    EXPECT_STREQ(DefName, defFile.c_str());
    EXPECT_NE(defined("A"), nullptr);
    EXPECT_NE(read_text(ini).find("DefName=" + defFile + "\r\n"), std::string::npos);
    // A path longer than the setting holds is refused.
    boxes.clear();
    // A text of kSettingPathSize characters leaves no room for the closing null, so it is refused,
    // and the message gives 259 as the limit.
    run_settings("type def_fn " + std::string(kSettingPathSize, 'p') +
                 "\nclick ok\ndialog \"Code Table Settings\"\nclick cancel\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The Code File path is longer than 259 characters.");
    EXPECT_STREQ(DefName, defFile.c_str());
}

TEST_F(CodeTableSettings, SavedAndLoadedTnxFilesAreTheLayoutOfTheSettingsFile)
{
    // A text, a number and a switch are changed so that each kind has to survive the way through
    // the file.
    bounded_copy(str7a, "B");
    max_len = 77.25;
    eagle_point_toggle = 1;
    bounded_copy(gszFace3D, "PAD");
    ASSERT_EQ(write_settings_ini(), 0);
    const std::string tnx = (dir / "crew.tnx").string();
    run_settings("file \"Field-to-Tarnex Settings File to Save\" " + tnx + "\nclick saveas\nclick cancel\n");
    ASSERT_EQ(read_text(tnx), read_text(ini)) << "byte for byte";
    // Loaded into other settings, then Cancel: the loaded settings stay.
    reset_settings();
    // A different name, so that the tile showing defFile later can only come from the loaded file.
    bounded_copy(DefName, "elsewhere.fld");
    run_settings("file \"Field-to-Tarnex Settings File to Load\" " + tnx +
                 "\nclick load\nexpect tile max_len 77.25\nexpect tile eagle_point_toggle 1\n"
                 "expect enabled eagle_point_code_button 1\nexpect tile def_fn \"" + defFile + "\"\nclick cancel\n");
    EXPECT_STREQ(str7a, "B");
    EXPECT_STREQ(gszFace3D, "PAD");
    EXPECT_STREQ(DefName, defFile.c_str());
    // The file is written afresh from the loaded settings. Equal bytes then show that reading lost
    // or altered nothing the writer puts out.
    fs::remove(ini);
    ASSERT_EQ(write_settings_ini(), 0);
    EXPECT_EQ(read_text(ini), read_text(tnx)) << "the round trip gives the same bytes";
    // A cancelled choice changes nothing.
    run_settings("file \"Field-to-Tarnex Settings File to Load\" cancel\nclick load\n"
                 "file \"Field-to-Tarnex Settings File to Save\" cancel\nclick saveas\nclick cancel\n");
    EXPECT_EQ(all_settings(), read_text(tnx));
}

// Loading is all or nothing: a file refused for any reason leaves every setting as it was, and the
// single message names the path and the reason.
TEST_F(CodeTableSettings, AnUnreadableTnxFileSaysWhyAndChangesNoSetting)
{
    bounded_copy(str7b, "E");
    max_dz = 3.0;
    const std::string before = all_settings();
    const std::string good = before;
    // In "badnum.tnx" both five and 1e999 fail, hence the count of 2. Its str7b=X is readable and
    // still must not be taken, since the snapshot holds "E". The path of 300 characters is over
    // the limit of 259.
    const struct {
        const char* name;
        std::string text;  // null-free content; "missing" is not written
        const char* reason;
    } cases[] = {
        {"missing.tnx", "", "could not be opened: No such file or directory"},
        {"empty.tnx", "", "cannot be loaded: it is empty"},
        {"nohead.tnx", "DefName=x.fld\r\nmax_len=5\r\n", "its first line is not \"Field=Tarnex\""},
        {"binary.tnx", std::string("Field=Tarnex\r\nmax_len=5\r\n") + '\x01' + "\x02\r\n", "the settings reader refused it"},
        {"badnum.tnx", "Field=Tarnex\r\nstr7b=X\r\nmax_len=five\r\nmax_dz=1e999\r\n", "2 of its values could not be read"},
        {"longpath.tnx", "Field=Tarnex\r\nDefName=" + std::string(300, 'd') + "\r\n", "1 of its values could not be read"},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / c.name).string();
        // The missing file is never created, so opening it fails.
        if (std::string(c.name) != "missing.tnx") write_text(path, c.text);
        boxes.clear();
        // Returns 0 for a refused file and 1 for a loaded one.
        EXPECT_EQ(load_settings_file(path.c_str()), 0) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_NE(boxes[0].find(path), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(c.reason), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("No setting was changed."), std::string::npos) << boxes[0];
        EXPECT_EQ(all_settings(), before) << c.name;
    }
    write_text((dir / "good.tnx").string(), good);
    // Without the reset the settings would equal the snapshot even if the load did nothing.
    reset_settings();
    EXPECT_EQ(load_settings_file((dir / "good.tnx").string().c_str()), 1);
    EXPECT_EQ(all_settings(), before);
}

TEST_F(CodeTableSettings, ImportButtonsAskForTheirFiles)
{
    // A cancelled choice imports nothing and shows no message.
    const int before = num_defs;
    // Each click must bring up the file dialog with its own title, so a button wired to the wrong
    // import breaks the script.
    run_settings("click import_tolvik\nfile \"Tolvik Field Code List To Import\" cancel\n"
                 "click import_eagle_point\nfile \"Eagle Point Field Code List To Import\" cancel\n"
                 "click import_desc_keys\nfile \"LDD Desc Keys File To Import\" cancel\n"
                 "click import_tds\nfile \"TDS Code File To Import\" cancel\n"
                 "click import_cg_desc_table\nfile \"C&G Description Table To Import\" cancel\nclick cancel\n");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(num_defs, before);
    EXPECT_EQ(defs_changed, 0);
}

// --- Special Codes and the Eagle Point designators ---

class SpecialCodes : public CodeTableSettings {
protected:
    void run_special(const std::string& gestures)
    {
        // A "has" condition belongs on the line of the dialog title, while other gestures start on
        // a new line. The rfind from position 0 is a test for the beginning: "has t_nos" gives one
        // line, "type ac *x" gives two.
        answers(std::string("dialog \"Special Codes\"") + (gestures.rfind("has ", 0) == 0 ? " " : "\n") + gestures);
        special_codes_cb(nullptr, nullptr, 0);
        expect_script_done();
    }
    void run_designators(const std::string& gestures)
    {
        answers("dialog \"Eagle Point Code Definition Settings\"\n" + gestures);
        ep_designators_cb(nullptr, nullptr, 0);
        expect_script_done();
    }
};

// One edit is emptied before OK. It falls back to BEG and so counts as no change, which is why
// neither a read nor a settings file follows.
TEST_F(SpecialCodes, EditsShowTheTextsAndOkWithoutChangeReadsNothing)
{
    run_special("has t_nos\nexpect tile t_mult \"For MULT Code (Multiple Field Code):\"\n"
                "expect tile tclo_str \"For CLO Code (Close):\"\nexpect tile str7a BEG\nexpect tile str7b END\nexpect tile ac *\n"
                "expect tile addFieldCodeDesc //\nexpect tile gszWall3D WALL3D\nexpect tile mult_str MULT\n"
                "type str7a \"\"\nclick ok\nexpect done 0\n");
    EXPECT_STREQ(str7a, "BEG") << "an empty edit keeps its text";
    EXPECT_FALSE(points_read());
    EXPECT_FALSE(fs::exists(ini));
}

TEST_F(SpecialCodes, NewTextsAreTakenByTheirRulesAndThePointsReadAgain)
{
    // The "*x" case ends at "*", the text it began with, so nothing is read again. Eleven
    // characters is the longest text gszFace3D takes, and the blanks around " DS " are cut off.
    const struct {
        const char* gestures;
        std::function<bool()> stored;
        bool reread;
    } cases[] = {
        {"type str7a B\ntype str7b e\n", [] { return !std::strcmp(str7a, "B") && !std::strcmp(str7b, "E"); }, true},  // upper-cased by the read
        {"type ac *x\n", [] { return !std::strcmp(ac, "*"); }, false},
        {"type ac \"#\"\n", [] { return !std::strcmp(ac, "#"); }, true},
        {"type gszFace3D ABCDEFGHIJK\n", [] { return !std::strcmp(gszFace3D, "ABCDEFGHIJK"); }, true},
        {"type dist_str \" DS \"\n", [] { return !std::strcmp(dist_str, "DS"); }, true},
    };
    crd_read_once = 1;  // a read after the first one writes the settings file
    for (const auto& c : cases) {
        fresh_settings();
        // The points of the case before would otherwise pass for a new read.
        forget_points();
        fs::remove(ini);
        run_special(std::string(c.gestures) + "click ok\n");
        EXPECT_TRUE(c.stored()) << c.gestures;
        EXPECT_EQ(points_read(), c.reread) << c.gestures;
        EXPECT_EQ(fs::exists(ini), c.reread) << c.gestures;
    }
    // The file left over is that of the last case, so this check depends on the " DS " row staying
    // last.
    EXPECT_NE(read_text(ini).find("dist_str=DS\r\n"), std::string::npos);
}

TEST_F(SpecialCodes, CollidingTooLongAndBlankTextsAreRefusedNamingTheKeywords)
{
    const std::string before = all_settings();
    // Texts are compared without regard to case, against unchanged keywords as well as against
    // others typed in the same run: "e" and "E" collide. The length rows go one over their limits,
    // 12 characters against 11 and 5 against 4. A blank inside a text is refused, while blanks
    // around it are merely cut.
    const struct {
        const char* gestures;
        const char* message;
    } cases[] = {
        {"type str7a END\n", "The text \"END\" for BEG is already the text for END."},
        {"type str7a e\ntype str7b E\n", "The text \"e\" for BEG is already the text for END."},
        {"type pc_str CIR\n", "The text \"CIR\" for PC is already the text for CIR."},
        {"type uc *\n", "The text \"*\" for _ is already the text for *."},
        {"type gszHole3D face3d\n", "The text \"face3d\" for 3D Hole is already the text for 3D Face."},
        {"type gszFace3D ABCDEFGHIJKL\n", "The text \"ABCDEFGHIJKL\" for 3D Face is longer than 11 characters."},
        {"type rect_str RECTA\n", "The text \"RECTA\" for RECT is longer than 4 characters."},
        {"type str7a \"B E\"\n", "The text \"B E\" for BEG holds a blank."},
    };
    for (const auto& c : cases) {
        boxes.clear();
        run_special(std::string(c.gestures) + "click ok\ndialog \"Special Codes\"\nclick cancel\n");
        // Exactly one message comes per OK, even where two edits were typed.
        ASSERT_EQ(boxes.size(), 1u) << c.gestures;
        EXPECT_EQ(boxes[0], c.message);
    }
    EXPECT_EQ(all_settings(), before);
    EXPECT_FALSE(points_read());
}

TEST_F(SpecialCodes, DesignatorsAreStoredEvenEmptyAndCheckedAgainstEachOther)
{
    run_designators("expect tile code .\nexpect tile line_end !\nexpect tile arc -\nexpect tile comment *\n"
                    "expect tile close +\nexpect tile parallelogram \"#\"\nclick ok\n");
    EXPECT_FALSE(fs::exists(ini)) << "no change";
    EXPECT_FALSE(points_read());
    // Unlike a special code, an emptied designator is stored as empty, and the file then holds
    // "gszEPClose=" with nothing after it.
    run_designators("type close \"\"\ntype code ..\nclick ok\n");
    EXPECT_STREQ(gszEPClose, "");
    EXPECT_STREQ(gszEPCode, "..");
    ASSERT_TRUE(fs::exists(ini));
    EXPECT_NE(read_text(ini).find("gszEPClose=\r\n"), std::string::npos);
    EXPECT_TRUE(points_read());
    // Taken after the accepted change, so the refused runs and the last Cancel are measured
    // against ".." and the empty close text.
    const std::string before = all_settings();
    const struct {
        const char* gestures;
        const char* message;
    } refused[] = {
        {"type arc !\n", "The text \"!\" for Point-On-Curve is already the text for Line End."},
        {"type parallelogram \"####\"\n", "The text \"####\" for Bearing Close is longer than 3 characters."},
    };
    for (const auto& c : refused) {
        boxes.clear();
        run_designators(std::string(c.gestures) + "click ok\ndialog \"Eagle Point Code Definition Settings\"\n"
                                                  "click cancel\n");
        ASSERT_EQ(boxes.size(), 1u) << c.gestures;
        EXPECT_EQ(boxes[0], c.message);
    }
    // The text is acceptable here, so it is Cancel alone that keeps it from being stored.
    run_designators("type arc x\nclick cancel\n");
    EXPECT_EQ(all_settings(), before);
}

}  // namespace
