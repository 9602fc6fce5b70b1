// Linework figures over small point lists: LINE figures, 2D and 3D polylines, the kind by the
// real-Z mode, closing, hard breaklines, layers and linetypes, and points that take no part.
#include "figure_fixture.h"

#include "drawing/draw_command.h"
#include "drawing/linework.h"
#include "drawing/run_state.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "util/cstring_helpers.h"

#include "cadhost/arx.h"
#include "common/run_command.h"

#include <map>

namespace {

using Pt = FigPt;

// Tests define field codes, add measured points that carry figure kinds, run the linework phase
// and read the drawing back. A point's fifth value picks the kind of figure from there on: 1 gives
// LINEs, 2 a flat polyline, 3 a 3D one, 5 a smoothed one, 7 both flat and 3D, and -1 ends the
// figure. The helpers walk handles in the order the entities were made, so index 0 is the earliest
// entity that is still in the drawing.
class LineworkFiguresTest : public FigureTest {
protected:
    // Entities by type.
    static std::map<std::string, int> kinds()
    {
        std::map<std::string, int> out;
        for (uint64_t h : handles()) {
            ads_name e;
            cadhost::name_of_handle(h, e);
            // operator[] starts a new type at 0. The map is returned by value, so a test can also
            // index a type that was not drawn and read 0.
            ++out[cadhost::entity_type(e)];
        }
        return out;
    }
    static std::vector<std::string> tags()
    {
        std::vector<std::string> out;
        for (uint64_t h : handles()) {
            ads_name e;
            cadhost::name_of_handle(h, e);
            // An untagged entity adds an empty string, so the list stays in step with handles().
            out.push_back(tag_points(e));
        }
        return out;
    }
    static void entity(size_t index, ads_name e)
    {
        const auto hs = handles();
        // A fatal assertion leaves only this helper, not the calling test, and needs a void return
        // type. That is why the name comes back through the parameter.
        ASSERT_LT(index, hs.size());
        cadhost::name_of_handle(hs[index], e);
    }
};

TEST_F(LineworkFiguresTest, LineFigureMakesOneLinePerSegmentEachTagged)
{
    FieldCodeDef* fence = def("FENCE", 1, "V-FENCE", "BYLAYER", 3);
    // Three points give two segments, tagged 1-2 and 2-3. The elevations 5, 6 and 7 are there to
    // show that they are dropped while the real-Z mode is off.
    add(fence, {{"1", 0, 0, 5, 1}, {"2", 10, 0, 6, 0}, {"3", 10, 10, 7, -1}});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(kinds()["LINE"], 2);
    EXPECT_EQ(tags(), (std::vector<std::string>{"1-2", "2-3"}));
    ads_name e;
    entity(0, e);
    Data d(e);
    EXPECT_EQ(d.str(8), "V-FENCE");
    EXPECT_EQ(d.num(62), 3);
    EXPECT_DOUBLE_EQ(d[10]->resval.rpoint[2], 0.0) << "flat unless the real-Z mode is on";
    EXPECT_TRUE(d.has_app("TARNEX"));
    EXPECT_NE(cadhost::transcript().find("Drawing linework ..."), std::string::npos);
}

TEST_F(LineworkFiguresTest, ClosedLineFigureAddsTheClosingLine)
{
    FieldCodeDef* fence = def("FENCE", 1, "V-FENCE");
    // The 0 after -1 on the last point closes the figure, so a third LINE runs from (10, 10) back
    // to (0, 0).
    add(fence, {{"1", 0, 0, 0, 1}, {"2", 10, 0, 0, 0}, {"3", 10, 10, 0, -1, 0}});
    run();
    EXPECT_EQ(kinds()["LINE"], 3);
    ads_name e;
    entity(2, e);
    Data d(e);
    // Group 11 is a LINE's end point. The closing line is the last one made and must end on the
    // first point.
    EXPECT_DOUBLE_EQ(d[11]->resval.rpoint[0], 0.0);
    EXPECT_DOUBLE_EQ(d[11]->resval.rpoint[1], 0.0);
}

TEST_F(LineworkFiguresTest, RealZModeOnGivesLinesTheirElevation)
{
    giRealZMode_Lines = 1;
    FieldCodeDef* fence = def("FENCE", 1, "V-FENCE");
    add(fence, {{"1", 0, 0, 5, 1}, {"2", 10, 0, 6, -1}});
    run();
    ads_name e;
    entity(0, e);
    Data d(e);
    EXPECT_EQ(d.str(0), "LINE");
    // The only segment ends at point 2, so its end point carries that point's elevation of 6.
    EXPECT_DOUBLE_EQ(d[11]->resval.rpoint[2], 6.0);
}

TEST_F(LineworkFiguresTest, LineFigureEndsAtASmoothedPolylineStartThatStartsItsOwnFigure)
{
    FieldCodeDef* edge = def("EDGE", 1, "V-EDGE");
    add(edge, {{"1", 0, 0, 0, 1}, {"2", 10, 0, 0, 1}, {"3", 20, 0, 0, 5}, {"4", 30, 5, 0, 5}, {"5", 40, 0, 0, -1}});
    run();
    auto k = kinds();
    EXPECT_EQ(k["LINE"], 2);
    EXPECT_EQ(k["LWPOLYLINE"], 1);
    EXPECT_EQ(tags().back(), "3-5");
}

TEST_F(LineworkFiguresTest, TwoDimensionalPolylineIsFlatWithWidthAndPlinegen)
{
    FieldCodeDef* curb = def("CURB", 2, "V-CURB", "dashed", 1);
    curb->lineWidth = 0.2;
    add(curb, {{"1", 0, 0, 100, 2}, {"2", 10, 0, 101, 2}, {"3", 10, 10, 102, -1}});
    run();
    ads_name e;
    last(e);
    Data d(e);
    EXPECT_EQ(d.str(0), "LWPOLYLINE");
    EXPECT_EQ(d.str(8), "V-CURB");
    EXPECT_STRCASEEQ(d.str(6).c_str(), "dashed");
    EXPECT_EQ(d.num(62), 1);
    // 129 is 128 (linetype generated along the whole polyline) plus 1 (closed). The result 128
    // means the first is set and the figure is open.
    EXPECT_EQ(d.num(70) & 129, 128);
    // Group 38 is the elevation of a flat polyline and may be left out when it is zero, so a
    // missing group counts as 0. The points lie at 100 to 102.
    EXPECT_DOUBLE_EQ(d[38] ? d[38]->resval.rreal : 0.0, 0.0);
    EXPECT_DOUBLE_EQ(d[40]->resval.rreal, 0.2);
    EXPECT_EQ(tag_points(e), "1-3");
    EXPECT_TRUE(cadhost::table_has("LTYPE", "dashed"));
}

TEST_F(LineworkFiguresTest, TwoDimensionalPolylineEndsAtALinePoint)
{
    FieldCodeDef* curb = def("CURB", 2, "V-CURB");
    add(curb, {{"1", 0, 0, 0, 2}, {"2", 10, 0, 0, 1}, {"3", 20, 0, 0, 1}, {"4", 30, 0, 0, -1}});
    run();
    auto k = kinds();
    EXPECT_EQ(k["LWPOLYLINE"], 1);
    EXPECT_EQ(k["LINE"], 2);
    EXPECT_EQ(tags()[0], "1-2");
}

TEST_F(LineworkFiguresTest, EntityKindOfBothFiguresByRealZMode)
{
    struct Case {
        int mode;
        int lw, poly;
    } cases[] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        cadhost::reset_drawing();
        // The tags need the application registered in the drawing, and the drawing has just been
        // reset.
        acdbRegApp("TARNEX");
        giRealZMode_Lines = c.mode;
        // clear() drops only the pointers, so the points are freed first. Without clearing, run()
        // would meet the freed points of the case before.
        for (FieldPoint* p : points) acad_free(p);
        points.clear();
        FieldCodeDef* both = def("BANK", 7, "V-BANK");
        add(both, {{"1", 0, 0, 1, 7}, {"2", 10, 0, 2, 7}, {"3", 10, 10, 3, -1}});
        run();
        auto k = kinds();
        EXPECT_EQ(k["LWPOLYLINE"], c.lw);
        EXPECT_EQ(k["POLYLINE"], c.poly);
        // In mode 2 the loop sees two entities, and each must name the whole figure.
        for (const std::string& t : tags()) EXPECT_EQ(t, "1-3");
    }
}

TEST_F(LineworkFiguresTest, ThreeDimensionalPolylineUsesElevationsAndWeedsRepeatedPoints)
{
    giRealZMode_Lines = 2;
    FieldCodeDef* wall = def("WALL", 3, "V-WALL");
    // Point 3 repeats point 2 in plan and elevation, so four points give three vertices.
    add(wall, {{"1", 0, 0, 1, 3}, {"2", 10, 0, 2, 3}, {"3", 10, 0, 2, 3}, {"4", 10, 10, 3, -1}});
    run();
    ads_name e;
    last(e);
    Data d(e);
    EXPECT_EQ(d.str(0), "POLYLINE");
    // Bit 8 of group 70 marks a POLYLINE as three-dimensional.
    EXPECT_EQ(d.num(70) & 8, 8);
    int vertices = 0;
    double topZ = 0;
    ads_name at = {e[0], e[1]}, next;
    // The vertices follow their POLYLINE header in the database, and the first entity of another
    // type ends the walk. The type is read only after acdbEntNext succeeded, since next holds no
    // name otherwise.
    while (acdbEntNext(at, next) == RTNORM && cadhost::entity_type(next) == "VERTEX") {
        Data v(next);
        // Overwritten at each vertex, so after the loop this is the elevation of the last one, 3,
        // not a maximum.
        topZ = v[10]->resval.rpoint[2];
        ++vertices;
        at[0] = next[0], at[1] = next[1];
    }
    EXPECT_EQ(vertices, 3);
    EXPECT_DOUBLE_EQ(topZ, 3.0);
}

TEST_F(LineworkFiguresTest, LastPointClosesTheFigureWhateverCameBefore)
{
    FieldCodeDef* bldg = def("BLDG", 2, "V-BLDG");
    // Point 2 carries another code, RECT, and the closing 0 on point 3 must still take effect.
    add(bldg, {{"1", 0, 0, 0, 2}, {"2", 10, 0, 0, 2, 1, "RECT"}, {"3", 10, 10, 0, -1, 0}});
    run();
    ads_name e;
    last(e);
    Data d(e);
    EXPECT_EQ(d.num(70) & 1, 1);
}

TEST_F(LineworkFiguresTest, ClosingCodeClosesTheFigure)
{
    FieldCodeDef* bldg = def("BLDG", 2, "V-BLDG");
    // Here the last point has no closing 0; the code CLO alone sets the closed bit.
    add(bldg, {{"1", 0, 0, 0, 2}, {"2", 10, 0, 0, 2}, {"3", 10, 10, 0, -1, 1, "CLO"}});
    run();
    ads_name e;
    last(e);
    Data d(e);
    EXPECT_EQ(d.num(70) & 1, 1);
}

TEST_F(LineworkFiguresTest, HardBreaklineMarksTheThreeDimensionalPolylineOnly)
{
    giRealZMode_Lines = 2;
    FieldCodeDef* gut = def("GUT", 7, "V-GUT");
    gut->hardBreakline = 1;
    add(gut, {{"1", 0, 0, 1, 7}, {"2", 10, 0, 2, 7}, {"3", 10, 10, 3, -1}});
    run();
    const auto hs = handles();
    // Stops the test before hs[0] and hs[1] are read from a shorter list.
    ASSERT_EQ(hs.size(), 2u);
    ads_name flat, threeD;
    cadhost::name_of_handle(hs[0], flat);
    // The flat polyline is made before the 3D one, so the second handle is the one that must carry
    // the mark.
    cadhost::name_of_handle(hs[1], threeD);
    EXPECT_FALSE(Data(flat).has_app("HARDBRK"));
    EXPECT_TRUE(Data(threeD).has_app("HARDBRK"));
    EXPECT_EQ(tag_points(threeD), "1-3") << "the TARNEX tag stays beside the mark";
}

TEST_F(LineworkFiguresTest, DrawnLinetypeLeavesLinesWithoutLinetypeAndPolylinesContinuous)
{
    FieldCodeDef* fence = def("FENCE", 1, "V-FENCE", "fence");
    FieldCodeDef* hedge = def("HEDGE", 2, "V-HEDGE", "hedge");
    add(fence, {{"1", 0, 0, 0, 1}, {"2", 10, 0, 0, -1}});
    add(hedge, {{"3", 0, 5, 0, 2}, {"4", 10, 5, 0, 2}, {"5", 10, 15, 0, -1}});
    run();
    ads_name line, poly;
    // The fence's LINE is the first entity made; its look replaced it by pieces.
    cadhost::name_of_handle(cadhost::entity_handles(true)[0], line);
    // entity_handles(true) also lists erased entities, which is how the replaced LINE can still be
    // found.
    ASSERT_TRUE(cadhost::is_erased(line));
    acdbEntDel(line);  // brought back to read it
    EXPECT_EQ(cadhost::entity_type(line), "LINE");
    EXPECT_EQ(Data(line)[6], nullptr);
    // acdbEntDel toggles, so this second call erases the LINE again and restores the drawing as
    // the run left it.
    acdbEntDel(line);
    // 0 stands for not found. The loop keeps the first match only, and the assertion after it
    // catches a search without result.
    poly[0] = 0;
    for (uint64_t h : handles()) {
        ads_name e;
        cadhost::name_of_handle(h, e);
        Data d(e);
        if (d.str(8) == "V-HEDGE" && cadhost::entity_type(e) == "LWPOLYLINE" && !poly[0]) poly[0] = e[0], poly[1] = e[1];
    }
    ASSERT_NE(poly[0], 0);
    EXPECT_STRCASEEQ(Data(poly).str(6).c_str(), "continuous");
    resbuf* layer = acdbTblSearch("LAYER", "V-HEDGE", 0);
    ASSERT_NE(layer, nullptr);
    EXPECT_STRCASEEQ(group(layer, 6)->resval.rstring, "continuous");
    acutRelRb(layer);
}

TEST_F(LineworkFiguresTest, LayersAreMadeCurrentWithTheColourCycle)
{
    FieldCodeDef* a = def("A", 1, "LA");
    FieldCodeDef* b = def("B", 2, "LB");
    add(a, {{"1", 0, 0, 0, 1}, {"2", 10, 0, 0, -1}});
    add(b, {{"3", 0, 5, 0, 2}, {"4", 10, 5, 0, -1}});
    run();
    resbuf* la = acdbTblSearch("LAYER", "LA", 0);
    resbuf* lb = acdbTblSearch("LAYER", "LB", 0);
    ASSERT_NE(la, nullptr);
    ASSERT_NE(lb, nullptr);
    // The fixture starts the colour cycle at 7. The first layer takes 7 and the next one wraps
    // round to 1.
    EXPECT_EQ(group(la, 62)->resval.rint, 7);
    EXPECT_EQ(group(lb, 62)->resval.rint, 1);
    acutRelRb(la);
    acutRelRb(lb);
    EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "LB");
}

TEST_F(LineworkFiguresTest, PointsThatTakeNoPartArePassedOver)
{
    FieldCodeDef* fence = def("FENCE", 1, "V-FENCE");
    add(fence, {{"1", 0, 0, 0, 1}, {"2", 5, 5, 0, 1}, {"3", 7, 7, 0, 1}, {"4", 10, 0, 0, -1}});
    // Point 2 is switched off by its draw flag and point 3 by the carrier bit. One LINE then joins
    // 1 to 4, and the tag has a comma because the numbers are not consecutive.
    points[1]->draw_flag = 0;
    points[2]->flags |= kJogCarrierBit;
    run();
    EXPECT_EQ(kinds()["LINE"], 1);
    EXPECT_EQ(tags(), (std::vector<std::string>{"1,4"}));
}

TEST_F(LineworkFiguresTest, PointWithoutDefinitionStopsThePhase)
{
    FieldCodeDef* fence = def("FENCE", 1, "V-FENCE");
    add(fence, {{"1", 0, 0, 0, 1}, {"2", 10, 0, 0, -1}});
    points[0]->def = nullptr;
    // The missing definition is on the very first point, so the phase returns 1 with nothing
    // drawn.
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(handles().empty());
    EXPECT_NE(cadhost::transcript().find("pt_curr->def was NULL"), std::string::npos);
}

TEST_F(LineworkFiguresTest, UserBreakStopsThePhase)
{
    FieldCodeDef* fence = def("FENCE", 1, "V-FENCE");
    add(fence, {{"1", 0, 0, 0, 1}, {"2", 10, 0, 0, -1}});
    // The break is set before the run, so the phase must notice it before it makes an entity.
    set_user_break();
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(handles().empty());
}

TEST_F(LineworkFiguresTest, SmoothedFigureIsCurvedThroughItsPoints)
{
    FieldCodeDef* edge = def("EDGE", 5, "V-EDGE");
    add(edge, {{"1", 0, 0, 0, 5}, {"2", 10, 10, 0, 5}, {"3", 20, 0, 0, 5}, {"4", 30, 10, 0, -1}});
    run();
    ads_name e;
    last(e);
    Data d(e);
    EXPECT_EQ(d.str(0), "LWPOLYLINE");
    // Group 90 is the vertex count. Four measured points give more than ten vertices, yet the tag
    // names only the measured ones.
    EXPECT_GT(d.num(90), 10) << "Bezier points between the measured ones";
    EXPECT_EQ(tag_points(e), "1-4");
}

TEST_F(LineworkFiguresTest, TemplateOfAThreeDimensionalFigureGoesToThePondUtility)
{
    std::string error;
    cadhost::Module* companions = cadhost::load_module(bin_path("companions.arx"), &error);
    ASSERT_NE(companions, nullptr) << error;
    // Empties the call log first, so that the calls read later come from this run alone.
    resbuf* clear = acutBuildList(RTSTR, "clear", 0);
    resbuf* result = nullptr;
    cadhost::invoke("vx:companion_log", clear, &result);
    acutRelRb(clear);
    acutRelRb(result);

    giRealZMode_Lines = 2;
    bounded_copy(usrdir, "/users/me/");
    FieldCodeDef* swale = def("SWALE", 3, "V-SWALE");
    bounded_copy(swale->templateFile, "ditch.tpl");
    add(swale, {{"1", 0, 0, 1, 3}, {"2", 10, 0, 2, 3}, {"3", 20, 5, 3, -1}});
    run();
    // The name is put into capitals in the definition itself, and the logged call must show the
    // same spelling.
    EXPECT_STREQ(swale->templateFile, "DITCH.TPL");
    cadhost::invoke("vx:companion_log", nullptr, &result);
    std::string calls;
    for (const resbuf* rb = result; rb; rb = rb->rbnext)
        if (rb->restype == RTSTR) calls += std::string(rb->resval.rstring) + "\n";
    acutRelRb(result);
    EXPECT_NE(calls.find("vx:pond_util"), std::string::npos) << calls;
    EXPECT_NE(calls.find("DITCH.TPL"), std::string::npos) << calls;
    EXPECT_NE(calls.find("/users/me/"), std::string::npos) << calls;
    // usrdir is global and outlives the test, so it is emptied again. The checks above are
    // non-fatal, so a failed one still reaches this and the unloading.
    bounded_copy(usrdir, "");
    cadhost::unload_module(companions);
}

}  // namespace
