// The multi-point symbol command: the placement by one, two and three picks, the dialog, the
// passes with their prompts, and the argument checks.
#include "coordfiles/crd_file.h"
#include "coordfiles/crd_point.h"
#include "drawing/mult_symbol.h"
#include "engine/codetable.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "host/pending.h"
#include "util/cstring_helpers.h"
#include "mult_symbol_fixture.h"
#include "point_fixture.h"

#include "cadhost/answers.h"
#include "cadhost/dcl.h"
#include "common/chain.h"
#include "common/message_boxes.h"
#include "common/test_folder.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Placement points left out hold kUnsetPlacement, so the number of points passed decides which
// kind of symbol the definition describes. The other fields keep the defaults of FieldCodeDef.
FieldCodeDef placed(double x1, double y1, double x2 = kUnsetPlacement, double y2 = kUnsetPlacement,
                    double x3 = kUnsetPlacement, double y3 = kUnsetPlacement)
{
    FieldCodeDef d;
    d.placeX1 = x1, d.placeY1 = y1, d.placeX2 = x2, d.placeY2 = y2, d.placeX3 = x3, d.placeY3 = y3;
    return d;
}

// Brings an angle into one positive turn so that equal directions compare equal. std::fmod keeps
// the sign of its first argument, so a negative remainder gets a full turn added: -270 degrees
// becomes 90.
double folded(double a)
{
    a = std::fmod(a, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
}

TEST(SymbolPlacement, OnePickPutsTheScaledTurnedFirstPointOnIt)
{
    const FieldCodeDef d = placed(1.5, 0);
    const double pick[3] = {100, 50, 7};
    const SymbolPlacement s = place_by_one_point(&d, pick, 2.0, kPi / 2);
    EXPECT_DOUBLE_EQ(s.xscale, 2.0);
    EXPECT_DOUBLE_EQ(s.yscale, 2.0);
    EXPECT_DOUBLE_EQ(s.rotation, kPi / 2);
    // The symbol's (1.5, 0) scaled by 2 and turned by 90 degrees is (0, 3) from the insertion.
    EXPECT_NEAR(s.at[0], 100, 1e-9);
    // The insertion is the pick minus the turned offset: 50 - 3 = 47.
    EXPECT_NEAR(s.at[1], 47, 1e-9);
    // The elevation of the pick passes through unscaled.
    EXPECT_DOUBLE_EQ(s.at[2], 7);
    EXPECT_DOUBLE_EQ(place_by_one_point(&d, pick, 0.0, 0).xscale, 1.0) << "a size of 0 is 1";
}

TEST(SymbolPlacement, TwoPicksTwentyApartAtNinetyDegrees)
{
    const FieldCodeDef d = placed(0, 0, 10, 0);
    const double p1[3] = {5, 5, 0}, p2[3] = {5, 25, 0};
    // The size 0.5 and the angle 0.3 differ from the expected results on purpose: with two usable
    // picks the scale is 20 / 10 = 2 and the rotation is the direction from the first pick to the
    // second.
    const SymbolPlacement s = place_by_two_points(&d, p1, p2, 0.5, 0.3);
    EXPECT_NEAR(s.xscale, 2.0, 1e-12);
    EXPECT_NEAR(s.yscale, 2.0, 1e-12);
    EXPECT_NEAR(folded(s.rotation), kPi / 2, 1e-12);
    EXPECT_NEAR(s.at[0], 5, 1e-9);
    EXPECT_NEAR(s.at[1], 5, 1e-9);

    // A first placement point off the origin is carried onto the first pick.
    const FieldCodeDef off = placed(2, 0, 12, 0);
    // The offset (2, 0) scaled by 2 and turned by 90 degrees is (0, 4), so the insertion lies 4
    // below the first pick: 5 - 4 = 1.
    const SymbolPlacement t = place_by_two_points(&off, p1, p2, 1, 0);
    EXPECT_NEAR(t.at[0], 5, 1e-9);
    EXPECT_NEAR(t.at[1], 1, 1e-9);
    // Coincident placement points: the symbol size.
    const FieldCodeDef same = placed(1, 1, 1, 1);
    // Two equal placement points have distance 0 and give no ratio to the picks, so the size
    // argument 0.5 becomes the scale.
    EXPECT_DOUBLE_EQ(place_by_two_points(&same, p1, p2, 0.5, 0).xscale, 0.5);
}

TEST(SymbolPlacement, ThreePicksScaleEachAxisOnItsOwn)
{
    const FieldCodeDef d = placed(0, 0, 10, 0, 0, 5);
    const double p1[3] = {0, 0, 0}, p2[3] = {20, 0, 0}, p3[3] = {0, 15, 0};
    // The second point sets the x scale, 20 / 10 = 2, and the third sets the y scale, 15 / 5 = 3.
    // The size argument 1.0 shows in neither.
    const SymbolPlacement s = place_by_three_points(&d, p1, p2, p3, 1.0);
    EXPECT_NEAR(s.xscale, 2.0, 1e-9);
    EXPECT_NEAR(s.yscale, 3.0, 1e-9);
    // The small amount added before folding keeps a rotation a hair below 0 from turning into
    // nearly a full turn, and it is taken off again afterwards.
    EXPECT_NEAR(folded(s.rotation + 1e-12) - 1e-12, 0.0, 1e-9);
    EXPECT_NEAR(s.at[0], 0, 1e-9);
    EXPECT_NEAR(s.at[1], 0, 1e-9);
}

TEST(SymbolPlacement, OfferedDefinitions)
{
    // The code table is a global list headed by rooter. It is emptied first so that the count
    // below covers just the six definitions added here.
    free_code_table();
    // Puts a heap copy at the head of the global list. The list then owns it, so the returned
    // pointers are good until free_code_table at the end of the test.
    auto add = [](const char* code, FieldCodeDef d, short type = 0, short sequence = 0) {
        auto* def = new FieldCodeDef(d);
        bounded_copy(def->code, code);
        def->entityType = type;
        def->isSequence = sequence;
        def->next = rooter;
        rooter = def;
        return def;
    };
    // Offered with a single placement point, because that point lies off the origin.
    FieldCodeDef* a = add("A", placed(1, 0));
    // The first point is at the origin, but a second point with just its x given is enough to be
    // offered.
    FieldCodeDef* b = add("B", placed(0, 0, 5, kUnsetPlacement));
    // A lone point at the origin adds nothing to a plain insertion, so this one is not offered.
    FieldCodeDef* c = add("C", placed(0, 0));
    // This definition and the next two have the same placement as A, so what keeps them out is the
    // code starting with @, the entity type 1 or the sequence flag.
    FieldCodeDef* cat = add("@CAT", placed(1, 0));
    FieldCodeDef* line = add("L", placed(1, 0), 1);
    FieldCodeDef* seq = add("S", placed(1, 0), 0, 1);
    build_def_index();
    EXPECT_EQ(mark_multi_point_symbols(), 2);
    EXPECT_EQ(a->multiMark + b->multiMark, 2);
    EXPECT_EQ(c->multiMark + cat->multiMark + line->multiMark + seq->multiMark, 0);
    free_code_table();
}

// Runs the command inside the test process against a fresh folder of session files. A test loads
// its answers, calls run, then looks at the drawing, the dialog record and the printed text.
// TearDown also checks that the command released its code table and that no scripted answer was
// left over.
class MultSymbolTest : public PointDrawingTest {
protected:
    std::filesystem::path dir;
    std::vector<std::string> boxes;

    void SetUp() override
    {
        PointDrawingTest::SetUp();
        dir = fresh_test_folder("tarnex_mult_");
        write_mult_symbol_files(dir);
        const std::string folder = dir.string() + "/";
        // The global and the two Lisp variables name the same folder, the one holding the settings
        // file and the dialog file.
        bounded_copy(usrdir, folder.c_str());
        set_lisp_text("setdir$", folder.c_str());
        set_lisp_text("usrdir$", folder.c_str());
        cadhost::clear_answers();
        cadhost::clear_shown_dialogs();
        record_message_boxes(boxes);
        // This size outlives a call of the command, so it is cleared to keep one test from feeding
        // the next.
        default_symbol_size = 0;
    }
    void TearDown() override
    {
        // Checked before free_code_table, which would otherwise hide a table that the command left
        // behind.
        EXPECT_EQ(rooter, nullptr) << "the command frees its code table";
        free_code_table();
        // A leftover answer means the command asked fewer questions than the test scripted. The
        // call of front() is evaluated just when the check fails, so the list is not empty then.
        EXPECT_TRUE(cadhost::leftover_answers().empty()) << cadhost::leftover_answers().front();
        cadhost::clear_answers();
        cadhost::set_message_box_answerer(nullptr);
        std::filesystem::remove_all(dir);
        usrdir[0] = '\0';
        PointDrawingTest::TearDown();
    }
    // The assertion returns from this helper, not from the calling test, though the test is still
    // marked as failed.
    void answer(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(cadhost::load_answers_text(text, "mult_symbol", &error)) << error;
        record_message_boxes(boxes);  // loading answers installs the file's own answerer
    }
    // Runs the command with (program folder, temporary folder, size, coordinate file, layer, rotation).
    void run(double size = 1.0, const char* crd = "site.crd", const char* layer = "SIGNS", double rotation = 0.0)
    {
        const std::string folder = dir.string() + "/";
        // An empty name gives an empty path instead of the folder itself, which is how a test asks
        // for a coordinate file that cannot open.
        const std::string crdPath = crd[0] ? (dir / crd).string() : "";
        // The closing 0 ends the variable argument list. The command reads the list by position,
        // and it is released here after the call.
        resbuf* args = acutBuildList(RTSTR, folder.c_str(), RTSTR, folder.c_str(), RTREAL, size, RTSTR, crdPath.c_str(),
                                     RTSTR, layer, RTREAL, rotation, 0);
        insert_mult_symbol(args);
        acutRelRb(args);
    }
    struct Insert {
        std::string block, layer;
        double at[3], xscale, yscale, rotation;
    };
    // Collects the block insertions in the order of their handles. Tests index the result, so they
    // rely on symbols placed earlier coming first.
    static std::vector<Insert> inserts()
    {
        std::vector<Insert> out;
        for (uint64_t h : cadhost::entity_handles()) {
            ads_name e;
            // The handle is resolved first, so the entity type is not asked for a name that was
            // not filled in.
            if (!cadhost::name_of_handle(h, e) || cadhost::entity_type(e) != "INSERT") continue;
            Chain d(acdbEntGet(e));
            // Starts from the defaults, scales 1 and rotation 0, which stay when groups 41, 42 or
            // 50 are absent.
            Insert i{d.str(2), d.str(8), {0, 0, 0}, 1, 1, 0};
            const resbuf* at = d.find(10);
            std::copy(at->resval.rpoint, at->resval.rpoint + 3, i.at);
            if (const resbuf* x = d.find(41)) i.xscale = x->resval.rreal;
            if (const resbuf* y = d.find(42)) i.yscale = y->resval.rreal;
            if (const resbuf* r = d.find(50)) i.rotation = r->resval.rreal;
            out.push_back(i);
        }
        return out;
    }
    // Gives null when the command ended before opening the dialog, which several tests check for.
    static const cadhost::DialogRecord* dialog_shown()
    {
        for (const auto& r : cadhost::shown_dialogs())
            if (r.name == "mult_symbol") return &r;
        return nullptr;
    }
};

TEST_F(MultSymbolTest, TwoPointSymbolPlacedAgainUntilNo)
{
    // The first pass gives both points of GATE. The second stops after its first point, so the two
    // ways of placing the same definition are seen in one run.
    answer("tile mult_symbol lister 0\n"
           "press mult_symbol ok\n"
           "prompt point 100,100\n"
           "prompt point 100,120\n"
           "prompt enter\n"          // Enter answers yes
           "prompt point 200,200\n"
           "prompt enter\n"          // Enter at the second point: placed by the first alone
           "prompt keyword No\n");
    run(1.5);
    const auto* d = dialog_shown();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->lists.at("lister").size(), 2u) << "GATE and SIGN3 are offered, TREE is not";
    // The code is padded to ten characters in the list row, here with six spaces.
    EXPECT_EQ(d->lists.at("lister")[0].substr(0, 10), "GATE      ");
    EXPECT_EQ(d->values.at("filenm"), (dir / "mult.fld").string());
    EXPECT_EQ(d->values.at("symHeight"), "1.500");
    EXPECT_EQ(d->values.at("symLayer"), "SIGNS");
    EXPECT_FALSE(d->images.at("img_Symbol").empty()) << "the image was cleared";

    const auto made = inserts();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].block, "SIGN");
    EXPECT_EQ(made[0].layer, "SIGNS");
    EXPECT_NEAR(made[0].at[0], 100, 1e-9);
    EXPECT_NEAR(made[0].at[1], 100, 1e-9);
    // The two picks, 20 apart, override the size 1.5 given to run: 20 / 10 = 2.
    EXPECT_NEAR(made[0].xscale, 2.0, 1e-9);
    EXPECT_NEAR(folded(made[0].rotation), kPi / 2, 1e-9);
    EXPECT_NEAR(made[1].at[0], 200, 1e-9);
    EXPECT_NEAR(made[1].xscale, 1.5, 1e-9) << "the symbol size";
    EXPECT_NEAR(made[1].rotation, 0.0, 1e-9);
    // The words hinge and latch come from the description fields of GATE in mult.fld.
    EXPECT_TRUE(printed("\nSpecify hinge point."));
    EXPECT_TRUE(printed("\nSpecify latch point."));
    EXPECT_TRUE(printed("\nInsert another GATE symbol [<Yes>/No]"));
    EXPECT_TRUE(printed("Pick point or point name (Enter to End): "));
    // Counts the calls that name the block SIGN. One is expected although two symbols are drawn,
    // since selecting a row makes the call and placing does not.
    int previews = 0;
    for (const std::string& c : calls_of("vx:moltutil"))
        if (c.find("\" 33 \"") != std::string::npos && c.find("\"SIGN\" 1)") != std::string::npos) ++previews;
    EXPECT_EQ(previews, 1) << "the preview of the selected symbol";
}

TEST_F(MultSymbolTest, ThreePicksAndATypedPointName)
{
    // Row 1 is SIGN3 with three placement points. Escape at the question about another symbol ends
    // the command but keeps the one already placed.
    answer("tile mult_symbol lister 1\n"
           "tile mult_symbol symHeight 0\n"
           "press mult_symbol ok\n"
           "prompt point 0,0\n"
           "prompt point 20,0\n"
           "prompt point 0,15\n"
           "prompt esc\n"
           );
    run();
    auto made = inserts();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(made[0].xscale, 2.0, 1e-9);
    EXPECT_NEAR(made[0].yscale, 3.0, 1e-9);
    EXPECT_NEAR(std::sin(made[0].rotation), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(default_symbol_size, 1.0) << "a size of 0 in the dialog is 1";
    // SIGN3 has empty description fields, so the prompts fall back to the ordinal words.
    EXPECT_TRUE(printed("\nSpecify First point."));
    EXPECT_TRUE(printed("\nSpecify Third point."));
}

TEST_F(MultSymbolTest, TypedPointNameUsesTheFilePointAtElevationZero)
{
    // The name 1 is looked up in site.crd for the first point. NOSUCH is not found and ends the
    // second prompt as Enter does, so the symbol is placed by the first point alone and the next
    // question is whether to insert another.
    answer("tile mult_symbol lister 0\n"
           "press mult_symbol ok\n"
           "prompt text 1\n"
           "prompt text NOSUCH\n"
           "prompt keyword No\n");
    run(1.0);
    CrdFile crd;
    // The expected position is read from the same coordinate file, so the test does not depend on
    // particular numbers in the example.
    ASSERT_TRUE(crd.Open((dir / "site.crd").string().c_str(), 0, -1));
    CrdPoint one;
    ASSERT_TRUE(crd.ReadPoint("1", &one, 1));
    crd.Close();
    const auto made = inserts();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(made[0].at[0], one.x, 1e-6);
    EXPECT_NEAR(made[0].at[1], one.y, 1e-6);
    EXPECT_DOUBLE_EQ(made[0].at[2], 0.0);
}

TEST_F(MultSymbolTest, CancelDrawsNothingButWritesTheSettings)
{
    // Without the settings file the command has to ask for a definition file. The file must then
    // exist again even though the dialog is cancelled.
    std::filesystem::remove(dir / "fld2tnx.ini");
    answer("file \"Specify Field Code Definition File\" " + (dir / "mult.fld").string() + "\n"
           "press mult_symbol cancel\n");
    run();
    EXPECT_TRUE(inserts().empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "fld2tnx.ini"));
    const auto* d = dialog_shown();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->status, 4);
}

TEST_F(MultSymbolTest, OkWithoutASelectionKeepsTheDialog)
{
    // No row is chosen before OK. That the dialog stays open is shown by the cancel answer being
    // used, because TearDown fails on leftovers.
    answer("press mult_symbol ok\n"
           "press mult_symbol cancel\n");
    run();
    EXPECT_EQ(boxes, (std::vector<std::string>{"No symbol selected"}));
    EXPECT_TRUE(inserts().empty());
}

TEST_F(MultSymbolTest, NoDefinitionFileChosenEndsSilently)
{
    std::filesystem::remove(dir / "fld2tnx.ini");
    // Cancelling the file question leaves no definitions to show, so the dialog is not opened.
    answer("file \"Specify Field Code Definition File\" cancel\n");
    run();
    EXPECT_EQ(dialog_shown(), nullptr);
}

TEST_F(MultSymbolTest, CoordinateFileThatCannotOpenEndsFirst)
{
    // No answers are loaded: the command has to stop before its first question.
    run(1.0, "");
    EXPECT_TRUE(printed("\nError: unable to open coordinate file."));
    EXPECT_EQ(dialog_shown(), nullptr);
}

TEST_F(MultSymbolTest, ArgumentsOfTheWrongTypeAreReportedAndTakenAsAbsent)
{
    // Stands for the size left by an earlier call, which is used when the size argument is
    // unusable.
    default_symbol_size = 0.75;
    answer("press mult_symbol cancel\n");
    const std::string folder = dir.string() + "/";
    const std::string crd = (dir / "site.crd").string();
    // The numbers in the messages are the list position plus 2: the second entry is reported as
    // arg#4 and the sixth as arg#8. The first and fourth entries have the right types and are not
    // reported.
    resbuf* args = acutBuildList(RTSTR, folder.c_str(), RTSHORT, 4, RTSTR, "big", RTSTR, crd.c_str(), RTREAL, 1.0,
                                 RTSTR, "turn", 0);
    insert_mult_symbol(args);
    acutRelRb(args);
    EXPECT_TRUE(printed("\nERROR in insert_mult_symbol: arg#4 wasn't string."));
    EXPECT_TRUE(printed("\nERROR in insert_mult_symbol: arg#5 wasn't a number."));
    EXPECT_TRUE(printed("\nERROR in insert_mult_symbol: arg#7 wasn't string."));
    EXPECT_TRUE(printed("\nERROR in insert_mult_symbol: arg#8 wasn't a number."));
    const auto* d = dialog_shown();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->values.at("symHeight"), "0.750") << "the size of the previous call";
    EXPECT_EQ(d->values.at("symLayer"), "PNTS");
}

TEST_F(MultSymbolTest, OtherDefinitionFileFromTheDialog)
{
    // The one placement point of ONLY lies at (1, 0), off the origin, so the dialog offers it.
    write_text((dir / "other.fld").string(),
               "### Code\n" + placement_def_line("ONLY", "SIGN",
                                                 "1.0000|0.0000|98765432.1000|98765432.1000|98765432.1000|98765432.1000"));
    // The file is changed before the row is picked, so row 0 refers to the list of other.fld and
    // not to GATE.
    answer("press mult_symbol set_file\n"
           "file \"Specify Field Code Definition File\" " + (dir / "other.fld").string() + "\n"
           "tile mult_symbol lister 0\n"
           "press mult_symbol ok\n"
           "prompt point 10,10\n"
           "prompt keyword No\n");
    run(1.0);
    const auto* d = dialog_shown();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lists.at("lister").size(), 1u);
    EXPECT_EQ(d->values.at("filenm"), (dir / "other.fld").string());
    const auto made = inserts();
    ASSERT_EQ(made.size(), 1u);
    // At size 1 and rotation 0 the offset (1, 0) is taken straight off the pick: 10 - 1 = 9.
    EXPECT_NEAR(made[0].at[0], 9, 1e-9);
    // The choice made in the dialog also replaces the global definition file name.
    EXPECT_STREQ(DefName, (dir / "other.fld").string().c_str());
}

}  // namespace
