// The end of a drawing run: the pick set of the linework, the preview, the breaks with their
// warnings, and the automatic zoom.
#include "draw_fixture.h"

#include "cadhost/answers.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs draw_tarnex_with on substitute phases that make a known number of entities, then reads the
// pick set, the live entities and the transcript to see what the run kept, erased and printed. The
// run takes its settings from globals such as drawing_mode, erase_old, preview and is_zoom, so a
// test sets them before the call. The break tests instead build sorted_points by hand and call
// break_long_segments directly, while the warning test reaches the same step through a whole run.
// The zoom tests judge by the printed command and the view centre.
int erase_calls = 0;

// Phases that draw what a real run would draw, in their order.
int options_preview(RunState&)
{
    // The run looks at this global after the options phase, and the return of 1 lets it go on to
    // the drawing phases.
    preview = 1;
    return 1;
}
void count_erase(RunState&) { ++erase_calls; }
int draw_two_points(RunState&)
{
    DrawTest::make_point_entity(1, 1);
    DrawTest::make_point_entity(2, 2);
    return 0;
}
int draw_a_face(RunState&)
{
    DrawTest::make_face_entity();
    return 0;
}
int draw_line_and_polyline(RunState&)
{
    DrawTest::make_line_entity(0, 0, 3, 3);
    DrawTest::make_polyline_entity();
    return 0;
}

// With drawing_mode 15 these phases leave five entities: two points, a face, a line and a
// polyline. The live_entities counts below are built on that sum, so a phase that draws more or
// less changes them too.
DrawPhases drawing_phases()
{
    DrawPhases p = quiet_phases();
    p.erase = count_erase;
    p.points = draw_two_points;
    p.faces = draw_a_face;
    p.linework = draw_line_and_polyline;
    return p;
}

class ResultSetTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // The counter is global and would otherwise carry calls over from the test before.
        erase_calls = 0;
        add_def("CODE");
        add_point("1", 1, 1, 0);
        add_point("2", 2, 2, 0);
    }
    // Someone else's entity, there before the run.
    static void earlier_entity() { DrawTest::make_line_entity(100, 100, 101, 101); }
    std::vector<std::string> pick_set_types() const
    {
        std::vector<std::string> types;
        // Handles are turned into type names in the order of the set, so a comparison with a list
        // checks order as well as content.
        for (uint64_t h : cadhost::selection_handles(pick_set)) types.push_back(type_of(h));
        return types;
    }
};

TEST_F(ResultSetTest, PickSetHoldsExactlyTheLineworkMadeAfterTheMarker)
{
    earlier_entity();
    // 15 sets all four kind bits: points (1), linework (2), symbols (4) and faces (8).
    drawing_mode = 15;
    EXPECT_EQ(draw_tarnex_with(drawing_phases(), kModeCurrent, nullptr), kDrawDone);
    const std::vector<std::string> linework = {"LINE", "POLYLINE"};
    EXPECT_EQ(pick_set_types(), linework) << "never points, faces, the marker or earlier entities";
    // The marker is gone: earlier line, two points, a face, the linework.
    EXPECT_EQ(live_entities(), 6);
}

TEST_F(ResultSetTest, RunWithoutLineworkMakesNoMarkerAndAnEmptyPickSet)
{
    // Points and faces without the linework bit 2, so there is no linework for a marker to
    // precede.
    drawing_mode = 1 | 8;
    ASSERT_EQ(acedSSAdd(nullptr, nullptr, pick_set), RTNORM);  // as "vx:tarnex" hands it over
    EXPECT_EQ(draw_tarnex_with(drawing_phases(), kModeCurrent, nullptr), kDrawDone);
    EXPECT_TRUE(pick_set_types().empty());
    EXPECT_EQ(live_entities(), 3) << "two points and a face, no marker";
    EXPECT_FALSE(printed("POINT 0")) << cadhost::transcript();
}

TEST_F(ResultSetTest, PreviewLeavesTheDrawingAsItWas)
{
    earlier_entity();
    // Erasing is switched on deliberately: only then does a count of 0 show that the preview
    // itself held the erase back.
    erase_old = 1;
    // One preview with linework and one with points only; both have to clean up everything they
    // drew, down to the one earlier line.
    for (int kinds : {15, 1}) {
        drawing_mode = kinds;
        DrawPhases p = drawing_phases();
        p.options = options_preview;
        // Without this the second pass would find the preview messages of the first and pass on
        // them.
        cadhost::clear_transcript();
        EXPECT_EQ(draw_tarnex_with(p, kModeDialog, nullptr), kDrawDone);
        EXPECT_EQ(erase_calls, 0) << "a preview erases no earlier output";
        ASSERT_EQ(live_entities(), 1) << kinds;
        EXPECT_EQ(type_of(cadhost::entity_handles()[0]), "LINE");
        EXPECT_TRUE(pick_set_types().empty());
        EXPECT_TRUE(printed("Preview. Use View menu commands to change views."));
        EXPECT_TRUE(printed("Press Enter to continue."));
    }
}

// The marker of a preview goes at the first field point at elevation 0, before the points.
ads_point marker_seen = {0, 0, 0};
// Reads the marker from inside the points phase, because a preview has erased it by the time the
// run returns. Group 10 of the entity data is its position.
int note_marker(RunState& run)
{
    resbuf* data = acdbEntGet(run.preview_marker);
    for (resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 10) std::memcpy(marker_seen, rb->resval.rpoint, sizeof marker_seen);
    acutRelRb(data);
    return 0;
}

TEST_F(ResultSetTest, PreviewMarkerAtTheFirstPointOrTheOrigin)
{
    // The elevation of 55 must not reach the marker: x and y come from the point, z stays 0.
    pt_root->z = 55.0;
    pt_root->x = 7;
    pt_root->y = 8;
    DrawPhases p = quiet_phases();
    p.options = options_preview;
    p.points = note_marker;
    drawing_mode = 1;
    draw_tarnex_with(p, kModeDialog, nullptr);
    EXPECT_DOUBLE_EQ(marker_seen[0], 7);
    EXPECT_DOUBLE_EQ(marker_seen[1], 8);
    EXPECT_DOUBLE_EQ(marker_seen[2], 0);
    free_defs_and_points();
    add_def("CODE");
    // Filled with -1 so that the zeros expected next can only come from a marker read in the
    // second run, not from the initial value or the first run.
    std::fill(std::begin(marker_seen), std::end(marker_seen), -1.0);
    draw_tarnex_with(p, kModeDialog, nullptr);
    EXPECT_DOUBLE_EQ(marker_seen[0], 0);
    EXPECT_DOUBLE_EQ(marker_seen[1], 0);
    EXPECT_EQ(live_entities(), 0);
}

TEST_F(ResultSetTest, RunsWithoutTheDialogAreNeverPreviews)
{
    // A leftover preview flag, as an earlier dialog run could leave it. These three modes must
    // ignore it, erase the old output once and keep their five entities.
    preview = 1;
    erase_old = 1;
    drawing_mode = 15;
    set_lisp_text("tnx_buf", "1-2");
    for (int mode : {kModeRange, kModeCurrent, kModeCurrentLinework}) {
        cadhost::reset_drawing();
        // The set of the previous pass is released and its name cleared, so the next run starts
        // without a set and does not meet a freed name.
        if (!ads_name_nil(pick_set)) acedSSFree(pick_set);
        ads_name_clear(pick_set);
        erase_calls = 0;
        EXPECT_EQ(draw_tarnex_with(drawing_phases(), mode, nullptr), kDrawDone);
        EXPECT_EQ(erase_calls, 1) << mode;
        EXPECT_EQ(live_entities(), 5) << mode << ": what the run drew stays";
        EXPECT_EQ(pick_set_types().size(), 2u) << mode;
    }
}

// ---- breaks and warnings -------------------------------------------------------------------------

struct BreakCase {
    const char* name;
    std::vector<std::array<double, 3>> points;  // x, y, z, all of one figure of kind 1
    std::vector<short> endStates;               // figure_state after the breaks
    int overLength;
    int overHeight;
};

// A break writes -1 into the first point of the offending pair, which ends the figure there. In
// the second case the step from 0 to 1100 lies between points 2 and 3, so point 2 becomes -1 and
// points 3 and 4 carry on as a figure of their own. The last case shows that length is measured in
// plan: 4999 passes the limit of 5000, although with the rise of 999 the slope length would be
// about 5098.
TEST_F(ResultSetTest, FiguresBreakAtLongAndSteepSegments)
{
    max_len = 5000;
    max_dz = 1000;
    const BreakCase cases[] = {
        {"second 6000 from third", {{0, 0, 0}, {100, 0, 0}, {6100, 0, 0}}, {1, -1, -1}, 1, 0},
        {"step of 1100", {{0, 0, 0}, {10, 0, 0}, {20, 0, 1100}, {30, 0, 1100}}, {1, -1, 1, -1}, 0, 1},
        {"both at once count as length", {{0, 0, 0}, {6000, 0, 2000}}, {-1, -1}, 1, 0},
        {"within limits", {{0, 0, 0}, {4999, 0, 999}}, {1, -1}, 0, 0},
    };
    for (const BreakCase& c : cases) {
        free_defs_and_points();
        std::vector<FieldPoint*> pts;
        int n = 0;
        for (const auto& p : c.points) {
            FieldPoint* pt = add_point(std::to_string(++n).c_str(), p[0], p[1], p[2]);
            pt->draw_flag = 1;
            pt->figure_state = 1;
            pts.push_back(pt);
        }
        // -1 marks the last point of a figure, so each case starts as one unbroken figure.
        pts.back()->figure_state = -1;
        // sorted_points only borrows the local vector here; it is set back to null before the
        // vector goes out of scope.
        sorted_points = pts.data();
        RunState run(kModeCurrent, nullptr);
        break_long_segments(run);
        sorted_points = nullptr;
        for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(pts[i]->figure_state, c.endStates[i]) << c.name << " " << i;
        EXPECT_EQ(run.overLength, c.overLength) << c.name;
        EXPECT_EQ(run.overHeight, c.overHeight) << c.name;
    }
}

TEST_F(ResultSetTest, OnlyPairsWithinOneFigureOfDrawnPointsBreak)
{
    max_len = 10;
    FieldPoint* a = add_point("a", 0, 0, 0);
    FieldPoint* b = add_point("b", 100, 0, 0);
    FieldPoint* c = add_point("c", 200, 0, 0);
    // The two points from SetUp come first with state 0, which makes them points outside any
    // figure.
    FieldPoint* pts[] = {pt_root, pt_root->next, a, b, c};
    num_pnts = 5;
    for (FieldPoint* p : pts) p->draw_flag = 1;
    pts[0]->figure_state = 0;  // points only
    pts[1]->figure_state = 0;
    a->figure_state = -1;      // a figure ends at a: the pair a, b is not tested
    b->figure_state = 2;
    c->figure_state = 3;       // another kind: the pair b, c is not tested
    sorted_points = pts;
    RunState run(kModeCurrent, nullptr);
    break_long_segments(run);
    sorted_points = nullptr;
    EXPECT_EQ(run.overLength, 0);
    EXPECT_EQ(b->figure_state, 2);
    // Now b (2) is followed by an end (-1), so the pair belongs to one figure. Its length of 100
    // exceeds 10, and b becomes the new end.
    c->figure_state = -1;  // the second point ending the figure is still tested
    b->draw_flag = 1;
    sorted_points = pts;
    break_long_segments(run);
    sorted_points = nullptr;
    EXPECT_EQ(b->figure_state, -1);
    EXPECT_EQ(run.overLength, 1);
}

void steep_parse(RunState& run)
{
    // The real parse has to come first, as it fills sorted_points. The states are then overwritten
    // so that all points form one figure of kind 1.
    parse_point_codes(run);
    for (int i = 0; i < num_pnts; ++i) sorted_points[i]->figure_state = i + 1 < num_pnts ? 1 : -1;
}

TEST_F(ResultSetTest, WarningsNameTheCounts)
{
    // The two points at (1,1) and (2,2) are about 1.41 apart: over 0.5 here, well under the 5000
    // set for the second run, where the rise of 3 against 0.1 gives the height warning instead.
    max_len = 0.5;
    max_dz = 1000;
    drawing_mode = 2;
    DrawPhases p = quiet_phases();
    p.parse = steep_parse;
    EXPECT_EQ(draw_tarnex_with(p, kModeCurrent, nullptr), kDrawDone);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Warning: 1 lines/polylines exceeded max length.\nMax length is the setting max_len of fld2tnx.ini.");
    boxes.clear();
    max_len = 5000;
    max_dz = 0.1;
    pt_root->next->z = 3;
    EXPECT_EQ(draw_tarnex_with(p, kModeCurrent, nullptr), kDrawDone);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "Warning: 1 lines/polylines exceeded max delta height.\nMax delta height is the setting max_dz of fld2tnx.ini.");
}

// ---- zoom ------------------------------------------------------------------------------------------

struct ZoomCase {
    int mode;
    int kinds;       // drawing_mode
    int isZoomBefore;
    bool outside;    // points east of the view
    int isZoomAfter;
    bool zooms;
};

TEST_F(ResultSetTest, ZoomDecisionByModeAndView)
{
    // An automatic zoom holds for its run: the user's "Auto Zoom Extents" stays off.
    const ZoomCase cases[] = {
        // Runs without linework: modes 0 and 3 never decide.
        {kModeRange, 1, 0, true, 0, true},
        {kModeCurrentLinework, 1, 0, true, 0, true},
        {kModeDialogNoPreview, 1, 0, true, 0, true},
        {kModeCurrent, 1, 0, true, 0, false},
        {kModeDialog, 1, 0, true, 0, false},
        {kModeRange, 1, 0, false, 0, false},
        {kModeCurrent, 1, 1, false, 1, true},
        // Runs with linework: only mode 0 never decides.
        {kModeCurrent, 3, 0, true, 0, true},
        {kModeDialog, 3, 0, true, 0, false},
    };
    for (const ZoomCase& c : cases) {
        // Moves the points out of the view by 10000 and, at the end of the pass, back again, since
        // all cases share the same two points.
        for (FieldPoint* pt = pt_root; pt; pt = pt->next) pt->x = c.outside ? 10000 + pt->x : pt->x;
        // Puts the view back, because a zoom in one case would decide whether the next finds its
        // points outside.
        cadhost::reset_sysvars();
        cadhost::clear_transcript();
        is_zoom = c.isZoomBefore;
        drawing_mode = c.kinds;
        // The range mode takes its points from this text; ALL keeps both of them in the run.
        set_lisp_text("tnx_buf", "ALL");
        EXPECT_EQ(draw_tarnex_with(quiet_phases(), c.mode, nullptr), kDrawDone) << c.mode;
        EXPECT_EQ(is_zoom, c.isZoomAfter) << "mode " << c.mode << " kinds " << c.kinds;
        EXPECT_EQ(printed("ZOOM"), c.zooms) << "mode " << c.mode << " kinds " << c.kinds << cadhost::transcript();
        if (c.zooms && c.outside) {
            double centre[3] = {0, 0, 0};
            resbuf rb{};
            acedGetVar("VIEWCTR", &rb);
            std::memcpy(centre, rb.resval.rpoint, sizeof centre);
            // The moved points have x 10001 and 10002, so a view centred on them lies beyond
            // 10000.
            EXPECT_GT(centre[0], 10000) << "zoomed to the points";
        }
        for (FieldPoint* pt = pt_root; pt; pt = pt->next) pt->x = c.outside ? pt->x - 10000 : pt->x;
        if (!ads_name_nil(pick_set)) acedSSFree(pick_set);
        ads_name_clear(pick_set);
    }
}

void parse_nothing(RunState&) {}

TEST_F(ResultSetTest, ZoomWithoutPointsGoesToTheExtents)
{
    is_zoom = 1;
    drawing_mode = 1;
    DrawPhases p = quiet_phases();
    // Leaves out the parsing, so the run has no parsed points to zoom to even though SetUp added
    // two.
    p.parse = parse_nothing;
    EXPECT_EQ(draw_tarnex_with(p, kModeCurrent, nullptr), kDrawDone);
    EXPECT_TRUE(printed("_E")) << cadhost::transcript();
}

}  // namespace
