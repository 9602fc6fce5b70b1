/*
 * Feeds short lists of point descriptions through the code parser and compares the draw flag,
 * figure state and open flag that each point ends up with. A case passes through check, which
 * empties the engine's global lists and settings, builds the code table, applies the case's own
 * settings and hands the descriptions to run. There the points are linked, normalized, given their
 * definitions, usually sorted by code, and parsed. Definitions, points and toggles are globals, so
 * the reset has to come first and the case's settings after it. The last test calls the helper
 * functions directly, on points it makes itself.
 */
#include "drawing/code_parsing.h"

#include "engine/codetable.h"
#include "engine/description_normalize.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"

#include "cadhost/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// One row of the code table. The entity type shows up again as the figure state of a plain figure:
// FENCE has type 1 and its running points read "1 1 1", WALL has type 3 and reads "1 3 1".
struct Def {
    const char* code;
    short entityType;
    short tie;
    short processingOn;
};

// The default table of the cases: FENCE lines, CURB 2D polylines, WALL 3D polylines, EDGE lines,
// TREE points, GATE lines with processing off, and the CAiCE code 12 as lines.
const std::vector<Def> kDefs = {
    {"DEFAULT", 0, 1, 1}, {"FENCE", 1, 1, 1}, {"CURB", 2, 1, 1}, {"WALL", 3, 1, 1},
    {"EDGE", 1, 1, 1},    {"TREE", 0, 1, 1},  {"GATE", 1, 1, 0}, {"12", 1, 1, 1},
};

// One case: settings, descriptions of the points 1, 2, ... in order, the range, and per point
// "draw_flag figure_state figure_open" with " C" for a circle mark, in drawing order, and
// optionally the working descriptions.
struct ParseCase {
    const char* label;
    std::function<void()> set;
    std::vector<const char*> descs;
    // Counted after normalization, so there may be more entries than descriptions: "FENCE TREE",
    // "FENCE", "TREE" are three descriptions but four results, because the first one is split into
    // two points.
    std::vector<const char*> results;
    // Left empty, the descriptions are not compared; otherwise it needs one entry per result,
    // since check reads it with the same index.
    std::vector<const char*> workingDescs = {};
    const char* range = "";
    bool sortByCode = true;  // the order of the preparation; false keeps the list order
};

// Fixture that owns no engine state itself: the array holds pointers into the global point list,
// so it is valid only until the next clean.
class ParseTest : public ::testing::Test {
protected:
    // Read when the fixture is constructed, before SetUp lets clean overwrite the global with 1.
    int savedSplit = code_split_mode;
    std::vector<FieldPoint*> array;
    PointExtents extents;

    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        clean();
    }
    void TearDown() override
    {
        clean();
        // Must follow clean, which sets the split mode to 1 and would undo the restored value.
        code_split_mode = savedSplit;
    }
    // Runs before and after a test and again at the start of each case in check, so that several
    // cases in one test share nothing. The array is emptied along with the lists because its
    // pointers refer to the freed points.
    void clean()
    {
        free_defs_and_points();
        free_code_table();
        reset_settings();
        eagle_point_toggle = 0;
        CAiCE_toggle = 0;
        gSuffixMeansPointsOnly = 0;
        code_split_mode = 1;
        array.clear();
        extents = PointExtents();
    }
    void table(const std::vector<Def>& defs)
    {
        // The tail pointer starts at the list head and then moves to the next field of the newest
        // entry, so the definitions keep the order of the rows and the first one needs no special
        // case.
        FieldCodeDef** tail = &rooter;
        for (const Def& d : defs) {
            auto* def = new FieldCodeDef;
            std::strcpy(def->code, d.code);
            def->entityType = d.entityType;
            def->tie = d.tie;
            def->processingOn = d.processingOn;
            *tail = def;
            tail = &def->next;
        }
        build_def_index();
    }
    // Points from the descriptions, normalized, in the order by code, with their definitions.
    void run(const std::vector<const char*>& descs, const char* range, bool sortByCode)
    {
        FieldPoint** tail = &pt_root;
        int n = 0;
        for (const char* d : descs) {
            FieldPoint* p = new_field_point();
            ++n;
            std::snprintf(p->name, sizeof p->name, "%d", n);
            // Positions follow from the point number: point 1 lies at (10, 99), point 3 at (30,
            // 97). x rises while y falls, so the minimum and maximum of the extents come from
            // different points.
            p->x = 10 * n;
            p->y = 100 - n;
            std::strcpy(p->desc, d);
            *tail = p;
            tail = &p->next;
        }
        num_pnts = n;
        normalize_point_codes(nullptr);
        // The list is walked anew after normalization because splitting a description adds points.
        // The definition is looked up from the normalized code text, not from the raw description.
        for (FieldPoint* p = pt_root; p; p = p->next) {
            p->def = defined(p->codeText);
            array.push_back(p);
        }
        if (sortByCode) std::qsort(array.data(), array.size(), sizeof(FieldPoint*), compare_points_by_code);
        parse_point_codes(array.data(), static_cast<int>(array.size()), range, get_default_def(nullptr),
                          &extents);
    }
    // Gives for example "1 -1 1" for a drawn point that ends an open figure, and "1 -1 1 C" if the
    // circle mark is set as well.
    static std::string state(const FieldPoint* p)
    {
        std::string s = std::to_string(p->draw_flag) + " " + std::to_string(p->figure_state) + " " +
                        std::to_string(p->figure_open);
        if (p->flags & kCircleMarkBit) s += " C";
        return s;
    }
    void check(const ParseCase& c)
    {
        SCOPED_TRACE(c.label);
        clean();
        table(kDefs);
        // Has to come after clean, which resets the toggles a case switches on.
        c.set();
        run(c.descs, c.range, c.sortByCode);
        // Stops the case on a length mismatch, because the loop below indexes the expected results
        // by the array's size.
        ASSERT_EQ(array.size(), c.results.size());
        for (size_t i = 0; i < array.size(); ++i) {
            EXPECT_EQ(state(array[i]), c.results[i]) << "point " << i << " (" << array[i]->desc << ")";
            if (!c.workingDescs.empty()) {
                EXPECT_STREQ(array[i]->desc, c.workingDescs[i]) << "point " << i;
            }
        }
    }
};

// Leaves the settings as clean made them, which is the plain coding without the Eagle Point or
// CAiCE toggles.
void own() {}

TEST_F(ParseTest, FiguresInOwnCoding)
{
    // Results stand in sorted order. FENCE, WALL, FENCE is sorted to FENCE, FENCE, WALL and gives
    // 1, -1, -1: the two fences join, and the wall is a figure of one point. A code that starts a
    // figure acts on the point before it too: with BEG on the second of three fences, the first
    // becomes -1, the second 1 and the third -1.
    const ParseCase cases[] = {
        {"one figure", own, {"FENCE", "FENCE", "FENCE"}, {"1 1 1", "1 1 1", "1 -1 1"}},
        {"end code breaks the figure", own, {"FENCE", "FENCE -1", "FENCE"}, {"1 1 1", "1 -1 1", "1 -1 1"}},
        {"closed line from the first point", own, {"FENCE *0", "FENCE", "FENCE"}, {"1 1 0", "1 1 0", "1 -1 0"}},
        {"signed numbers are no sign codes", own, {"WALL", "WALL +1.5", "WALL -12.5", "WALL -12", "WALL"},
         {"1 3 1", "1 3 1", "1 3 1", "1 3 1", "1 -1 1"}},
        {"offset number is cut off", own, {"FENCE", "FENCE OH -1", "FENCE"}, {"1 1 1", "1 1 1", "1 -1 1"}},
        {"figure of one point", own, {"FENCE"}, {"1 -1 1"}},
        {"other codes start other figures", own, {"FENCE", "WALL", "FENCE"}, {"1 1 1", "1 -1 1", "1 -1 1"}},
        {"CLO closes and ends", own, {"FENCE", "FENCE", "FENCE CLO"}, {"1 1 1", "1 1 1", "1 -1 0"}},
        {"closing on the first point", own, {"FENCE CLO", "FENCE"}, {"1 -1 0", "1 -1 1"}},
        {"RECT ends", own, {"FENCE", "FENCE RECT", "FENCE"}, {"1 1 1", "1 -1 1", "1 -1 1"}},
        {"begin string starts a figure", own, {"FENCE", "FENCE BEG", "FENCE"}, {"1 -1 1", "1 1 1", "1 -1 1"}},
        {"begin on a point code gives a 2D polyline", own, {"TREE", "TREE +7", "TREE"},
         {"1 -1 1", "1 2 1", "1 -1 1"}},
        {"end string", own, {"FENCE", "FENCE END", "FENCE"}, {"1 1 1", "1 -1 1", "1 -1 1"}},
        {"+1 starts a curve after ending the figure", own, {"FENCE", "FENCE +1", "FENCE"},
         {"1 -1 1", "1 4 1", "1 -1 1"}},
        {"+2 curves the running figure", own, {"FENCE", "FENCE +2", "FENCE"}, {"1 1 1", "1 4 1", "1 -1 1"}},
        {"a curve on a 3D and 2D polyline keeps its kind", own, {"EDGE +8", "EDGE +2", "EDGE"},
         {"1 7 1", "1 7 1", "1 -1 1"}},
        {"multiple codes on one point", own, {"FENCE TREE", "FENCE", "TREE"},
         {"1 1 1", "1 -1 1", "1 0 1", "1 -1 1"},
         {"FENCE", "FENCE", "TREE", "TREE"}},
        {"processing off sorts after its neighbours", own, {"FENCE", "GATE", "FENCE"},
         {"1 1 1", "1 -1 1", "0 1 1"}},
        {"processing off is passed over", own, {"FENCE", "GATE", "FENCE"}, {"1 1 1", "0 1 1", "1 -1 1"}, {}, "",
         false},
    };
    for (const ParseCase& c : cases) check(c);
}

TEST_F(ParseTest, SignCodes)
{
    // Three TREE points (a point-only code); the first carries the code.
    struct Sign {
        const char* code;
        const char* first;
        const char* second;
        bool attached = false;  // written onto the code: a token of its own would be split off
    } signs[] = {
        {"+0", "1 1 1", "1 1 1"}, {"+3", "1 1 1", "1 1 1"}, {"-40", "1 1 1", "1 1 1"},
        {"+4", "1 5 1", "1 5 1"}, {"-04", "1 5 1", "1 5 1"}, {"+5", "1 3 1", "1 3 1"},
        {"+6", "1 2 1", "1 2 1"}, {"+8", "1 7 1", "1 7 1"}, {"*0", "1 1 0", "1 1 0"},
        {"*4", "1 5 0", "1 5 0"}, {"*5", "1 3 0", "1 3 0"}, {"*6", "1 2 0", "1 2 0"},
        {"*8", "1 7 0", "1 7 0"}, {"+1", "1 4 1", "1 4 1"}, {"+2", "1 4 1", "1 4 1"},
        {"+7", "1 2 1", "1 2 1"}, {"-0", "1 -1 1", "1 0 1"}, {"-1", "1 -1 1", "1 0 1"},
        {"-3", "1 -1 1", "1 0 1"}, {"-4", "1 -1 1", "1 0 1"}, {"-5", "1 -1 1", "1 0 1"},
        {"-6", "1 -1 1", "1 0 1"}, {"-7", "1 -1 1", "1 0 1"}, {"-8", "1 -1 1", "1 0 1"},
        {"-08", "1 7 1", "1 7 1"}, {"-05", "1 3 1", "1 3 1"}, {"-80", "1 0 1", "1 0 1"},
        {"-50", "1 0 1", "1 0 1"}, {"-2", "1 0 1", "1 0 1", true},  {"+01", "1 0 1", "1 0 1"},
        {"*9", "1 0 1", "1 0 1", true},  {"-12", "1 0 1", "1 0 1"},
    };
    // The place of the zero matters. "-4" ends the figure on the first point, "-04" starts one of
    // state 5, and "-40" starts one of state 1.
    for (const Sign& s : signs) {
        std::string first = std::string(s.attached ? "TREE" : "TREE ") + s.code;
        // The last point ends the figure and keeps its open flag, so the expected text borrows the
        // final character of the second one: "1 5 1" leads to "1 -1 1", and "1 5 0" to "1 -1 0".
        // Both strings are named variables because the case stores bare pointers, which must stay
        // valid through check.
        std::string third = std::string("1 -1 ") + s.second[std::strlen(s.second) - 1];
        check({s.code, own, {first.c_str(), "TREE", "TREE"}, {s.first, s.second, third.c_str()}});
    }
}

TEST_F(ParseTest, CurvesOfThreeDimensionalPolylines)
{
    // The working descriptions show where the parser appends PC and PT. In the first case PC goes
    // on the -08 point and PT on the -80 point, with state 7 on both and on the point between. If
    // the figure ends before a -80 arrives, PT goes on its last point; a figure of one point
    // receives both.
    const ParseCase cases[] = {
        {"-08 and -80", own, {"EDGE", "EDGE -08", "EDGE", "EDGE -80", "EDGE"},
         {"1 1 1", "1 7 1", "1 7 1", "1 7 1", "1 -1 1"},
         {"EDGE", "EDGE -08 PC", "EDGE", "EDGE -80 PT", "EDGE"}},
        {"figure ending before -80 gets PT", own, {"EDGE", "EDGE -05", "EDGE"}, {"1 1 1", "1 3 1", "1 -1 1"},
         {"EDGE", "EDGE -05 PC", "EDGE PT"}},
        {"-08 on a closed 3D and 2D polyline keeps it closed", own, {"EDGE *8", "EDGE -08", "EDGE"},
         {"1 7 0", "1 7 0", "1 -1 0"}, {"EDGE *8", "EDGE -08 PC", "EDGE PT"}},
        {"start, curve and end on one point", own, {"EDGE -08"}, {"1 -1 1"}, {"EDGE -08 PC PT"}},
        {"start, close and end on one point", own, {"FENCE CLO", "FENCE"}, {"1 -1 0", "1 -1 1"}},
        {"a new code ends the curve with PT", own, {"EDGE -08", "EDGE", "FENCE"}, {"1 7 1", "1 -1 1", "1 -1 1"},
         {"EDGE -08 PC", "EDGE PT", "FENCE"}},
    };
    for (const ParseCase& c : cases) check(c);
}

TEST_F(ParseTest, Circles)
{
    // A circle point stands apart from the line around it. In the first case the second fence ends
    // its figure with -1, the CIR5 point is marked and ends at once, and the fourth fence is left
    // as a figure of one point. Without a radius the mark spreads to the next two points, unless a
    // figure end or another figure comes first.
    const ParseCase cases[] = {
        {"CIR in a running figure", own, {"FENCE", "FENCE", "FENCE CIR5", "FENCE"},
         {"1 1 1", "1 -1 1", "1 -1 1 C", "1 -1 1"}},
        {"CIR without radius takes two more points", own, {"FENCE", "FENCE CIR", "FENCE", "FENCE", "FENCE"},
         {"1 -1 1", "1 -1 1 C", "1 1 1 C", "1 1 1 C", "1 -1 1"}},
        {"CIR without radius on the last point", own, {"FENCE", "FENCE CIR"}, {"1 -1 1", "1 -1 1 C"}},
        {"CIR marking stops at a figure end", own, {"TREE CIR", "TREE RECT", "TREE"},
         {"1 -1 1 C", "1 -1 1", "1 -1 1"}},
        {"CIR marking stops at another figure", own, {"FENCE CIR", "TREE"}, {"1 -1 1 C", "1 -1 1"}},
    };
    for (const ParseCase& c : cases) check(c);
}

TEST_F(ParseTest, RangeSuffixAndExtents)
{
    // Point 2 is outside the range and gets draw flag 0, yet points 1 and 3 still form one figure
    // across it.
    check({"outside the range is passed over", own, {"FENCE", "FENCE", "FENCE"}, {"1 1 1", "0 1 1", "1 -1 1"},
           {}, "1,3"});
    EXPECT_EQ(extents.minX, 10.0);
    EXPECT_EQ(extents.maxX, 30.0);
    EXPECT_EQ(extents.minY, 97.0);
    EXPECT_EQ(extents.maxY, 99.0);

    auto suffix = [] { gSuffixMeansPointsOnly = 1; };
    check({"suffixed codes join", suffix, {"FENCE1", "FENCE1"}, {"1 1 1", "1 -1 1"}});
    check({"plain codes do not join", suffix, {"FENCE", "FENCE"}, {"1 -1 1", "1 -1 1"}});

    check({"nothing processed", own, {"GATE"}, {"0 0 1"}});
    // GATE has processing off, so no point widens the extents. They are read right after check
    // because the next case would reset them.
    EXPECT_EQ(extents.minX, kNoValue);
}

TEST_F(ParseTest, EaglePointAndCaice)
{
    auto eagle = [] { eagle_point_toggle = 1; };
    auto caice = [] { CAiCE_toggle = 1; };
    // The two codings place the curve marks differently. With Eagle Point a "-" on the middle
    // point puts PC on the point before it and PT on the one after. With CAiCE the first and last
    // points bearing the trailing C take PC and PT themselves, and a longer run keeps state 4
    // until its last curve point, which gets 0.
    const ParseCase cases[] = {
        {"arc designator", eagle, {"CURB", "CURB-", "CURB", "CURB"}, {"1 4 1", "1 4 1", "1 0 1", "1 -1 1"},
         {"CURB PC", "CURB -", "CURB PT", "CURB"}},
        {"line end", eagle, {"CURB", "CURB!", "CURB"}, {"1 2 1", "1 -1 1", "1 -1 1"}},
        {"close", eagle, {"CURB", "CURB+", "CURB"}, {"1 2 1", "1 -1 0", "1 -1 1"}},
        {"parallelogram", eagle, {"CURB", "CURB#", "CURB"}, {"1 2 1", "1 -1 1", "1 -1 1"}},
        {"no arc on lines", eagle, {"FENCE", "FENCE-", "FENCE"}, {"1 1 1", "1 1 1", "1 -1 1"}},
        {"CAiCE curve", caice, {"12C1", "12C1C", "12C1C", "12C1"}, {"1 1 1", "1 4 1", "1 0 1", "1 -1 1"},
         {"12C1", "12C1C PC", "12C1C PT", "12C1"}},
        {"CAiCE curve runs on", caice, {"12C1", "12C1C", "12C1C", "12C1C", "12C1"},
         {"1 1 1", "1 4 1", "1 4 1", "1 0 1", "1 -1 1"}},
        {"CAiCE close", caice, {"12C1", "12C1B", "12C1"}, {"1 1 1", "1 -1 0", "1 -1 1"}},
        {"CAiCE line numbers part figures", caice, {"12C1", "12C2"}, {"1 -1 1", "1 -1 1"}},
    };
    for (const ParseCase& c : cases) check(c);
}

TEST_F(ParseTest, AppendCodeAndDrawnNeighbours)
{
    FieldPoint* p = new_field_point();
    std::strcpy(p->name, "7");
    // A blank and "PT" add three characters: 252 would become 255, which is refused with a message
    // and leaves the description as it was, while 251 becomes 254 and is accepted.
    std::string full(252, 'A');
    std::strcpy(p->desc, full.c_str());
    append_code(p, "PT");
    EXPECT_EQ(std::string(p->desc), full);
    EXPECT_NE(cadhost::transcript().find("Point 7 can't have code 'PT' appended"), std::string::npos);
    full.resize(251);
    std::strcpy(p->desc, full.c_str());
    append_code(p, "PT");
    EXPECT_EQ(std::string(p->desc), full + " PT");
    // Freed by hand because this point was not linked into the global list that clean empties.
    acad_free(p);

    FieldPoint pts[4] = {};
    FieldPoint* arr[4] = {&pts[0], &pts[1], &pts[2], &pts[3]};
    pts[0].draw_flag = 1;
    pts[1].draw_flag = 0;
    pts[2].draw_flag = 1;
    pts[3].draw_flag = 1;
    EXPECT_EQ(previous_drawn_point(arr, 2), &pts[0]);
    EXPECT_EQ(previous_drawn_point(arr, 0), nullptr);
    EXPECT_EQ(next_drawn_point(arr, 0, 4, 0), &pts[2]);
    EXPECT_EQ(next_drawn_point(arr, 3, 4, 0), nullptr);
    // Once point 0 ends its figure, the backward search from index 2 passes the undrawn point 1,
    // meets that end and gives null. The forward search from 0 gives null as well, unless its last
    // argument is 1, which lets it cross the figure end to point 2.
    pts[0].figure_state = kFigureEnds;
    EXPECT_EQ(previous_drawn_point(arr, 2), nullptr);
    EXPECT_EQ(next_drawn_point(arr, 0, 4, 0), nullptr);
    EXPECT_EQ(next_drawn_point(arr, 0, 4, 1), &pts[2]);
}

}  // namespace
