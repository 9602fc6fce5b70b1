// The drawing command's frame: modes, set-up, the phases in order and the one cleanup that every
// return path takes.
#include "draw_fixture.h"

#include "../common/run_command.h"
#include "coordfiles/crd_loader.h"
#include "editor/load_data_file.h"
#include "util/progress.h"

#include "cadhost/answers.h"

#include <cmath>
#include <new>
#include <stdexcept>

namespace {

// What the recording phases saw.
struct Seen {
    int acadRelease = 0;
    int eraseCalls = 0;
    // Starting at -1 keeps "never recorded" apart from a recorded 0. A test that expects preview
    // to be 0 therefore also proves that the prepare phase ran.
    int eraseKinds = -1;
    int preview = -1;
    std::string rangeAtParse;
    std::vector<std::string> order;
};
// The phase functions receive only the RunState, so they report through this one shared object.
// The order list only grows, so a test that makes several runs resets it between them to see each
// run by itself.
Seen seen;

int record_options(RunState&)
{
    seen.order.push_back("options");
    // An options phase answers 1 to go on, 0 for cancel and 2 to edit the codes. The points, faces
    // and linework phases use another convention: 0 goes on and 1 aborts the run.
    return 1;
}
void record_erase(RunState& run)
{
    seen.order.push_back("erase");
    ++seen.eraseCalls;
    seen.eraseKinds = run.eraseKinds;
}
int record_prepare(RunState& run)
{
    seen.order.push_back("prepare");
    // Both values are noted before the real preparation runs, so they are what the command's frame
    // put into the run. The real function is still called, so that the later phases work on
    // prepared points and codes.
    seen.acadRelease = run.acad_release;
    seen.preview = run.preview;
    return prepare_points_and_codes(run);
}
void record_parse(RunState& run)
{
    seen.order.push_back("parse");
    // The range is copied before parsing, which shows the text the frame handed over whatever
    // happens to the buffer afterwards.
    seen.rangeAtParse = rons.buffer;
    parse_point_codes(run);
}
int record_points(RunState&)
{
    seen.order.push_back("points");
    return 0;
}
int record_faces(RunState&)
{
    seen.order.push_back("faces");
    return 0;
}
int record_linework(RunState&)
{
    seen.order.push_back("linework");
    return 0;
}

// Gives a table with a recorder in each phase. Tests that need another outcome take this table and
// swap single entries.
DrawPhases recording_phases()
{
    DrawPhases p;
    p.options = record_options;
    p.erase = record_erase;
    p.prepare = record_prepare;
    p.parse = record_parse;
    p.points = record_points;
    p.faces = record_faces;
    p.linework = record_linework;
    return p;
}

class DrawCommandTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        seen = Seen{};
        // The user break is a state outside the fixture, and some phases here set it on purpose.
        // It is cleared before and after each test so that a break cannot stop the next run.
        clear_user_break();
    }
    void TearDown() override
    {
        clear_user_break();
        DrawTest::TearDown();
    }
};

TEST_F(DrawCommandTest, EmptyCodeTableDrawsNothingInEveryMode)
{
    // A point and a range are supplied, so the missing code table is the only reason left for any
    // mode to stop. The check comes before the options phase, as the empty order list shows.
    add_point("1", 10, 10, 0);
    set_lisp_text("tnx_buf", "1-5");
    for (int mode = 0; mode <= 4; ++mode) {
        boxes.clear();
        EXPECT_EQ(draw_tarnex_with(recording_phases(), mode, nullptr), kDrawNothing) << mode;
        ASSERT_EQ(boxes.size(), 1u) << mode;
        EXPECT_EQ(boxes[0], "Error: No codes defined");
        EXPECT_EQ(live_entities(), 0) << mode;
        EXPECT_TRUE(seen.order.empty()) << "no phase runs, mode " << mode;
    }
    // The default phase table too.
    boxes.clear();
    EXPECT_EQ(draw_tarnex(3, nullptr), kDrawNothing);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(DrawCommandTest, RangeModeTakesTnxBuf)
{
    add_def("CODE");
    for (int i = 1; i <= 12; ++i) add_point(std::to_string(i).c_str(), i, i, 0);
    struct Case {
        bool set;
        const char* value;
        int result;
    };
    // The symbol is first unset, then empty, then a real range. The globals get other values
    // before each run, so both a change made by a refused run and a setting missed by an accepted
    // one would show.
    for (const Case& c : {Case{false, "", kDrawNothing}, Case{true, "", kDrawNothing}, Case{true, "5-9", kDrawDone}}) {
        seen = Seen{};
        cadhost::clear_symbols();
        if (c.set) set_lisp_text("tnx_buf", c.value);
        rons = "ALL";
        erase_old = 0;
        erase_old_in_range = 0;
        drawing_mode = 1;
        EXPECT_EQ(draw_tarnex_with(recording_phases(), kModeRange, nullptr), c.result) << c.value;
        if (c.result == kDrawNothing) {
            EXPECT_TRUE(seen.order.empty());
            EXPECT_STREQ(rons.buffer, "ALL") << "nothing changes without a range";
            EXPECT_EQ(drawing_mode, 1);
            continue;
        }
        EXPECT_EQ(seen.rangeAtParse, "5-9");
        EXPECT_EQ(erase_old, 1);
        // Range mode switches erasing on by itself: both flags were 0 before the call, yet the
        // erase phase is counted once.
        EXPECT_EQ(erase_old_in_range, 1);
        EXPECT_EQ(drawing_mode, 15) << "all four kinds, and so afterwards";
        EXPECT_EQ(seen.eraseCalls, 1);
        int flagged = 0;
        for (FieldPoint* pt = pt_root; pt; pt = pt->next) {
            int n = std::atoi(pt->name);
            // Points 5 to 9 are flagged, both ends included, which gives the total of five below.
            EXPECT_EQ(pt->draw_flag, n >= 5 && n <= 9 ? 1 : 0) << pt->name;
            flagged += pt->draw_flag;
        }
        EXPECT_EQ(flagged, 5);
    }
}

TEST_F(DrawCommandTest, ReleaseComesFromAcadver)
{
    add_def("CODE");
    struct Case {
        const char* acadver;
        int release;
    };
    // The release is not simply the leading number of ACADVER: "12.0c1" gives 12, but "15.06" and
    // "15.12" both give 13. Trailing text after the number must not matter.
    for (const Case& c : {Case{"12", 12}, Case{"12.0c1", 12}, Case{"15.06", 13}, Case{"15.06s (LMS Tech)", 13},
                          Case{"15.12", 13}}) {
        force_str("ACADVER", c.acadver);
        seen = Seen{};
        EXPECT_EQ(draw_tarnex_with(recording_phases(), kModeCurrent, nullptr), kDrawDone);
        EXPECT_EQ(seen.acadRelease, c.release) << c.acadver;
    }
}

TEST_F(DrawCommandTest, PhasesRunInOrder)
{
    add_def("CODE");
    add_point("1", 0, 0, 0);
    // Dialog mode with erasing on and all four kind bits set runs every phase. The second run
    // leaves out three conditions at once: no dialog, no erasing, and a drawing_mode of 1, which
    // selects the points but neither faces nor linework.
    erase_old = 1;
    drawing_mode = 15;
    EXPECT_EQ(draw_tarnex_with(recording_phases(), kModeDialog, nullptr), kDrawDone);
    const std::vector<std::string> all = {"options", "erase", "prepare", "parse", "points", "faces", "linework"};
    EXPECT_EQ(seen.order, all);
    seen = Seen{};
    erase_old = 0;
    drawing_mode = 1;
    EXPECT_EQ(draw_tarnex_with(recording_phases(), kModeCurrent, nullptr), kDrawDone);
    const std::vector<std::string> pointsOnly = {"prepare", "parse", "points"};
    EXPECT_EQ(seen.order, pointsOnly);
}

TEST_F(DrawCommandTest, ModeFourErasesOnlyLineworkAndFaces)
{
    add_def("CODE");
    erase_old = 1;
    for (int mode : {kModeCurrent, kModeCurrentLinework}) {
        seen = Seen{};
        draw_tarnex_with(recording_phases(), mode, nullptr);
        // The kinds to erase follow from the mode. Linework mode passes only the linework and
        // faces bits, so points already drawn are spared; the other mode passes all kinds.
        EXPECT_EQ(seen.eraseKinds, mode == kModeCurrentLinework ? (kDrawLineworkBit | kDrawFacesBit) : kDrawAllKinds);
    }
}

int options_cancel(RunState&) { return 0; }
int options_edit(RunState&) { return 2; }
int options_ok_nothing_chosen(RunState&)
{
    // OK is answered, but with no kind of entity selected. The frame must look at drawing_mode
    // after the dialog returns and end the run there.
    drawing_mode = 0;
    return 1;
}

TEST_F(DrawCommandTest, DialogResultsEndTheRun)
{
    add_def("CODE");
    DrawPhases p = recording_phases();
    p.options = options_cancel;
    EXPECT_EQ(draw_tarnex_with(p, kModeDialog, nullptr), kDrawNothing);
    p.options = options_edit;
    EXPECT_EQ(draw_tarnex_with(p, kModeDialogNoPreview, nullptr), kDrawEditCodes);
    p.options = options_ok_nothing_chosen;
    EXPECT_EQ(draw_tarnex_with(p, kModeDialog, nullptr), kDrawNothing);
    EXPECT_TRUE(printed("No entities were chosen to be drawn!\n"));
    // The three options functions record nothing, so an empty list means that no recording phase
    // ran after the dialog in any of these runs.
    EXPECT_TRUE(seen.order.empty());
    // The Draw Options dialog without an answer is cancelled.
    cadhost::clear_transcript();
    EXPECT_EQ(draw_tarnex(kModeDialog, nullptr), kDrawNothing);
    EXPECT_TRUE(printed("[no answer] dialog \"Draw Field to Tarnex\"")) << cadhost::transcript();
}

// Two exceptions from the same phase: one is reported with a fixed text about memory, the other
// with the text it carries. Both must end as kDrawAborted rather than leave the command.
int points_out_of_memory(RunState&) { throw std::bad_alloc(); }
int points_failing(RunState&) { throw std::runtime_error("the symbol table is damaged"); }

TEST_F(DrawCommandTest, AnExceptionStopsTheRunWithItsOwnMessage)
{
    const struct {
        int (*points)(RunState&);
        const char* message;
    } cases[] = {
        {points_out_of_memory, "\nThe drawing command stopped: not enough memory."},
        {points_failing, "\nThe drawing command stopped: the symbol table is damaged"},
    };
    add_def("CODE");
    add_point("1", 10, 10, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        cadhost::clear_transcript();
        DrawPhases p = recording_phases();
        p.points = c.points;
        EXPECT_EQ(draw_tarnex_with(p, kModeCurrent, nullptr), kDrawAborted);
        const std::string said = cadhost::transcript();
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        // Compares two truth values: the memory text must be there for bad_alloc and must be
        // absent for the other exception, so one catch-all message would fail.
        EXPECT_EQ(said.find("not enough memory") != std::string::npos, c.points == points_out_of_memory) << said;
        EXPECT_EQ(sorted_points, nullptr) << "the run is finished on the way out";
    }
}

TEST_F(DrawCommandTest, OnlyTheDialogWithThePreviewToggleMakesAPreview)
{
    add_def("CODE");
    preview = 1;  // left by an earlier dialog
    for (int mode = 0; mode <= 4; ++mode) {
        seen = Seen{};
        // Range mode would end before the prepare phase without a range, and seen.preview would
        // stay at -1.
        set_lisp_text("tnx_buf", "1");
        draw_tarnex_with(recording_phases(), mode, nullptr);
        EXPECT_EQ(seen.preview, mode == kModeDialog ? 1 : 0) << mode;
    }
    EXPECT_EQ(preview, 1) << "the flag itself stays as the dialog left it";
}

TEST_F(DrawCommandTest, PointNamesAreTrimmed)
{
    add_def("CODE");
    // Blanks in front and the blank, carriage return and line feed behind must all go, leaving
    // just "7".
    add_point("  7 \r\n", 0, 0, 0);
    draw_tarnex_with(quiet_phases(), kModeCurrent, nullptr);
    EXPECT_STREQ(pt_root->name, "7");
}

TEST_F(DrawCommandTest, LabelLayersAreThawedWhenLabelled)
{
    add_def("CODE");
    cadhost::ensure_layer("PNTNO");
    cadhost::ensure_layer("PNTDESC");
    // Freezes both layers in one command; the empty string ends its prompts.
    acedCommand(RTSTR, "_.LAYER", RTSTR, "_F", RTSTR, "PNTNO,PNTDESC", RTSTR, "", 0);
    auto frozen = [](const char* layer) {
        // The search returns a list that the caller must release. In a layer record, bit 1 of
        // group 70 means frozen. A layer that does not exist gives an empty loop and counts as not
        // frozen.
        resbuf* rec = acdbTblSearch("LAYER", layer, 0);
        int flags = 0;
        for (resbuf* rb = rec; rb; rb = rb->rbnext)
            if (rb->restype == 70) flags = rb->resval.rint;
        acutRelRb(rec);
        return (flags & 1) != 0;
    };
    ASSERT_TRUE(frozen("PNTNO"));
    bPrntNmbr = 1;
    bPrntDesc = 0;
    draw_tarnex_with(quiet_phases(), kModeCurrent, nullptr);
    EXPECT_FALSE(frozen("PNTNO"));
    EXPECT_TRUE(frozen("PNTDESC"));
    // The transcript is emptied so that only the output of thaw_layer is searched. The layer's
    // name contains the searched word too, so even a message naming it would fail the check.
    cadhost::clear_transcript();
    thaw_layer("NO_SUCH_LAYER");
    EXPECT_FALSE(printed("LAYER")) << "no command for a missing layer";
}

// ---- the one cleanup --------------------------------------------------------------------------

int prepare_and_abort(RunState& run)
{
    // The real preparation runs first, so the abort comes when there is already something for the
    // cleanup to release.
    prepare_points_and_codes(run);
    return 1;
}
// Draws a point as the points phase would (the manager takes over OSMODE, ATTREQ and ATTDIA),
// then the user breaks.
int points_draw_then_break(RunState& run)
{
    run.drawManager->SaveSystemVariables();
    // The point at (3, 4) lies away from the two marker spots, so the later search for markers
    // cannot mistake it for one.
    DrawTest::make_point_entity(3, 4);
    set_user_break();
    return user_break() > 0 ? 1 : 0;
}
int linework_draw_then_break(RunState&)
{
    DrawTest::make_line_entity(0, 0, 1, 1);
    // No user break is set here: returning 1 is by itself enough to abort the run.
    return 1;
}
int options_preview(RunState&)
{
    // Stands for the toggle in the dialog. The flag is 0 when the run starts, so the frame has to
    // read it after the options phase for the preview to take effect.
    preview = 1;
    return 1;
}

struct PathCase {
    const char* name;
    int mode;
    int (*options)(RunState&);
    int (*prepare)(RunState&);
    int (*points)(RunState&);
    int (*linework)(RunState&);
    bool emptyTable;
    int result;
};

class DrawPathTest : public DrawCommandTest {
protected:
    // A POINT where a marker goes: 0,0,0 or the first field point (1, 1) at elevation 0.
    static bool is_marker_spot(uint64_t handle)
    {
        ads_name ent;
        // A handle that no longer resolves, or another kind of entity, is turned down before any
        // data is fetched, so there is nothing to release on that path.
        if (!cadhost::name_of_handle(handle, ent) || cadhost::entity_type(ent) != "POINT") return false;
        resbuf* data = acdbEntGet(ent);
        bool spot = false;
        for (resbuf* rb = data; rb; rb = rb->rbnext)
            if (rb->restype == 10)
                spot = rb->resval.rpoint[2] == 0 && ((rb->resval.rpoint[0] == 0 && rb->resval.rpoint[1] == 0) ||
                                                     (rb->resval.rpoint[0] == 1 && rb->resval.rpoint[1] == 1));
        acutRelRb(data);
        return spot;
    }
};

// ANGBASE, OSMODE, ATTREQ and ATTDIA are as before on every way out of a run, and nothing the run
// made for itself stays behind.
TEST_F(DrawPathTest, SystemVariablesAndMemoryOnEveryReturnPath)
{
    const PathCase cases[] = {
        {"empty table", kModeCurrent, phase_ok, prepare_points_and_codes, phase_go_on, phase_go_on, true, kDrawNothing},
        {"no tnx_buf", kModeRange, phase_ok, prepare_points_and_codes, phase_go_on, phase_go_on, false, kDrawNothing},
        {"dialog cancelled", kModeDialog, options_cancel, prepare_points_and_codes, phase_go_on, phase_go_on, false,
         kDrawNothing},
        {"edit codes", kModeDialog, options_edit, prepare_points_and_codes, phase_go_on, phase_go_on, false,
         kDrawEditCodes},
        {"nothing chosen", kModeDialog, options_ok_nothing_chosen, prepare_points_and_codes, phase_go_on, phase_go_on,
         false, kDrawNothing},
        {"undefined-code abort", kModeCurrent, phase_ok, prepare_and_abort, phase_go_on, phase_go_on, false,
         kDrawAborted},
        {"user break in points", kModeCurrent, phase_ok, prepare_points_and_codes, points_draw_then_break, phase_go_on,
         false, kDrawAborted},
        {"user break in linework", kModeCurrent, phase_ok, prepare_points_and_codes, phase_go_on,
         linework_draw_then_break, false, kDrawAborted},
        {"preview break", kModeDialog, options_preview, prepare_points_and_codes, points_draw_then_break, phase_go_on,
         false, kDrawAborted},
        {"completed", kModeCurrent, phase_ok, prepare_points_and_codes, phase_go_on, phase_go_on, false, kDrawDone},
        {"completed preview", kModeDialog, options_preview, prepare_points_and_codes, phase_go_on, phase_go_on, false,
         kDrawDone},
    };
    for (const PathCase& c : cases) {
        // Each case starts from fresh definitions and points, since the run before has worked on
        // them.
        free_defs_and_points();
        cadhost::clear_symbols();
        if (!c.emptyTable) add_def("CODE");  // no DEFAULT: the run makes its own
        add_point("1", 1, 1, 0);
        add_point("2", 2, 2, 0);
        drawing_mode = 15;
        preview = 0;
        // These values are set anew for each case and compared afterwards, so a variable the run
        // changes and does not put back is caught on the path where it happens.
        set_sysvar_real("ANGBASE", 0.75);
        set_sysvar_short("OSMODE", 33);
        set_sysvar_short("ATTREQ", 0);
        set_sysvar_short("ATTDIA", 1);
        DrawPhases p = quiet_phases();
        p.options = c.options;
        p.prepare = c.prepare;
        p.points = c.points;
        p.linework = c.linework;
        // A break set by the previous case would otherwise still be pending and could abort this
        // run for the wrong reason.
        clear_user_break();
        EXPECT_EQ(draw_tarnex_with(p, c.mode, nullptr), c.result) << c.name;
        EXPECT_DOUBLE_EQ(cadhost::sysvar_real("ANGBASE"), 0.75) << c.name;
        EXPECT_EQ(cadhost::sysvar_int("OSMODE"), 33) << c.name;
        EXPECT_EQ(cadhost::sysvar_int("ATTREQ"), 0) << c.name;
        EXPECT_EQ(cadhost::sysvar_int("ATTDIA"), 1) << c.name;
        EXPECT_EQ(sorted_points, nullptr) << c.name;
        EXPECT_EQ(default_def, nullptr) << c.name << ": the run's own DEFAULT is deleted";
        if (c.options == options_preview) {
            EXPECT_EQ(live_entities(), 0) << c.name << ": a preview leaves nothing";
        }
        for (uint64_t h : cadhost::entity_handles())
            EXPECT_FALSE(is_marker_spot(h)) << c.name << ": a marker left behind";
        // Entities from a run that was broken off stay in the drawing unless it was a preview.
        // They are removed here, or the next preview case would count them as its own.
        cadhost::reset_drawing();
    }
}

}  // namespace

namespace {

// "&Draw..." of the code-table dialog reads a coordinate file first when none is current.
class DrawButtonTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        crd_read_once = 0;  // a first read writes no settings file
    }
    void TearDown() override
    {
        cadhost::clear_answers();
        // The name and the flag are globals that outlive the test. Left set, they would make a
        // following test believe that a coordinate file is current.
        read_named_crd = 0;
        CRDName[0] = '\0';
        DrawTest::TearDown();
    }
};

TEST_F(DrawButtonTest, ReadsACoordinateFileWhenNoneIsCurrent)
{
    std::string error;
    const std::string crd = source_path("examples/site.crd");
    // The scripted answer names the dialog by its title, so the expected path is taken only if
    // that very file dialog is opened.
    ASSERT_TRUE(cadhost::load_answers_text("file \"Select Coordinate File to Read\" " + crd + "\n", "draw_cb", &error))
        << error;
    CRDName[0] = '\0';
    read_named_crd = 0;
    draw_cb(nullptr, "draw", 1);
    EXPECT_STREQ(CRDName, crd.c_str());
    EXPECT_GT(num_pnts, 0);
}

TEST_F(DrawButtonTest, CancelledChoiceLeavesNoCoordinateFile)
{
    std::string error;
    ASSERT_TRUE(cadhost::load_answers_text("file \"Select Coordinate File to Read\" cancel\n", "draw_cb", &error))
        << error;
    CRDName[0] = '\0';
    draw_cb(nullptr, "draw", 1);
    EXPECT_STREQ(CRDName, "");
    EXPECT_EQ(pt_root, nullptr);
}

TEST_F(DrawButtonTest, CurrentCoordinateFileIsNotReadAgain)
{
    // A non-empty name is enough to count as current. No answer is loaded, so a file dialog opened
    // by mistake would leave its title in the transcript.
    bounded_copy(CRDName, "already.crd");
    draw_cb(nullptr, "draw", 1);
    EXPECT_FALSE(printed("Select Coordinate File")) << cadhost::transcript();
    EXPECT_STREQ(CRDName, "already.crd");
}

}  // namespace
