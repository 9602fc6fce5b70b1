/*
 * Runs points_phase against the host's drawing database and checks what it leaves behind: inserts,
 * texts, the notes file, message boxes and changed fields of the points. The fixture sets the
 * global switches and defines two blocks, tests then add code definitions and points, and
 * run_phase hands the collected points to the phase through the globals sorted_points and
 * num_pnts. Results are read back from entity data lists by DXF group code. Switches must be set
 * before the run, since the phase takes them from globals. The last test instead runs the phase
 * inside the whole draw command to cover its cleanup.
 */
#include "draw_fixture.h"

#include "drawing/entity_records.h"
#include "drawing/notes_file.h"
#include "drawing/point_draw.h"
#include "drawing/points_phase.h"
#include "util/progress.h"
#include "util/random15.h"

#include "cadhost/geometry.h"
#include "cadhost/progress.h"
#include "common/chain.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// One entity of the drawing as its data list.
struct Entity {
    std::string type, block, text, layer;
    // Group 10 and group 11 of the data list. The label tests compare align, because justified
    // text is located by its alignment point, while the notes test reads at.
    double at[3] = {0, 0, 0}, align[3] = {0, 0, 0};
    // These defaults stand when the data list has no group 50, 41 or 42.
    double rotation = 0, xscale = 1, yscale = 1;
};

class PointsPhaseTest : public DrawTest {
protected:
    // Points in the order they are drawn. run_phase lends this vector's buffer to the phase.
    std::vector<FieldPoint*> order;
    std::string crd;
    // Member initialisers run before SetUp, so these hold the values from before the test, and
    // TearDown writes them back. The other switches are not saved here; SetUp gives them a value
    // for each test.
    double savedScale = drawing_scale, savedTwist = twang;
    int savedRealZ = giRealZMode_Points, savedPlus = use_plus, savedMinus = use_minus, savedLabel0 = label0;

    void SetUp() override
    {
        DrawTest::SetUp();
        cadhost::reset_progress();
        define_block("SRVPNO1", true);
        define_block("SYM", false);
        // With a scale of 1 and no twist, sizes and rotations in the drawing can be compared
        // directly with the codes.
        drawing_scale = 1.0;
        twang = 0.0;
        bPrntNmbr = bPrntElev = bPrntDesc = 1;
        notes_on = is_desc_note = is_code_note = 0;
        auto_point_groups = point_groups_by_def = 0;
        drawing_mode = kDrawPointsBit | kDrawSymbolsBit;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests that run at the same time from sharing a notes
        // file.
        crd = std::string(TEST_BIN_DIR) + "/points_phase_" + info->name() + "_" + std::to_string(::getpid()) + ".crd";
        bounded_copy(CRDName, crd.c_str());
    }
    void TearDown() override
    {
        // Without this, notes written by one run would be merged into the next one that gets the
        // same path. The result is ignored because many tests write no notes file.
        std::remove(notes_path().c_str());
        CRDName[0] = '\0';
        clear_user_break();
        cadhost::reset_progress();
        drawing_scale = savedScale, twang = savedTwist;
        giRealZMode_Points = savedRealZ, use_plus = savedPlus, use_minus = savedMinus, label0 = savedLabel0;
        DrawTest::TearDown();
    }
    // Cuts the four characters of ".crd" from the path and adds the notes extension. The phase
    // finds the same file through CRDName, so both must be derived from the same path.
    std::string notes_path() const { return crd.substr(0, crd.size() - 4) + ".not"; }

    static void define_block(const char* name, bool withAttributes)
    {
        const double o[3] = {0, 0, 0};
        // The host builds a block from a sequence of calls: the BLOCK header, its entities, then
        // ENDBLK. Flag 2 in group 70 announces attribute definitions, so it has to agree with
        // whether any ATTDEF follows.
        Chain head(acutBuildList(RTDXF0, "BLOCK", 2, name, 70, withAttributes ? 2 : 0, 10, o, 0));
        ASSERT_EQ(acdbEntMake(head.rb), RTNORM);
        Chain circle(acutBuildList(RTDXF0, "CIRCLE", 10, o, 40, 0.5, 0));
        ASSERT_EQ(acdbEntMake(circle.rb), RTNORM);
        if (withAttributes) {
            double y = 0;
            for (const char* tag : {"PT#", "ELEV2", "DESC2"}) {
                // y drops before each use, so the three attributes sit at -0.2, -0.4 and -0.6 and
                // their texts do not share one place.
                const double p[3] = {0.5, y -= 0.2, 0};
                Chain def(acutBuildList(RTDXF0, "ATTDEF", 10, p, 40, 0.1, 1, "", 3, tag, 2, tag, 70, 0, 0));
                ASSERT_EQ(acdbEntMake(def.rb), RTNORM);
            }
        }
        Chain end(acutBuildList(RTDXF0, "ENDBLK", 0));
        ASSERT_EQ(acdbEntMake(end.rb), RTNORM);
    }
    FieldCodeDef* symbol_def(const char* code)
    {
        FieldCodeDef* d = add_def(code);
        bounded_copy(d->symbol, "SYM");
        // A size of 1 makes the insert's scale equal to the value of a size code or fit.
        d->symbolSize = 1.0;
        return d;
    }
    // The description carries the options under test, such as SZ or ROT, while the code alone goes
    // to add_point and savedCode. The user break test expects codeText to return to that plain
    // code.
    FieldPoint* point(const char* name, double x, double y, double z, FieldCodeDef* d, const char* desc)
    {
        FieldPoint* p = add_point(name, x, y, z, d->code);
        p->def = d;
        p->draw_flag = 1;
        bounded_copy(p->desc, desc);
        bounded_copy(p->savedCode, d->code);
        order.push_back(p);
        return p;
    }
    int run_phase(EntityRecordList* records = nullptr)
    {
        // Taken only now because push_back may move the vector's buffer, so a pointer fetched
        // while points were still being added could dangle.
        sorted_points = order.data();
        num_pnts = static_cast<int>(order.size());
        int r;
        {
            // The inner block destroys the RunState while sorted_points is still set; the global
            // is cleared only afterwards.
            RunState run(0, records);
            run.realZModePoints = 1;
            r = points_phase(run);
        }
        // The buffer belongs to the vector, so the global must not keep pointing at it after the
        // run.
        sorted_points = nullptr;
        return r;
    }
    static std::vector<Entity> entities(const char* type)
    {
        std::vector<Entity> out;
        for (uint64_t h : cadhost::entity_handles()) {
            ads_name ent;
            // Handles that no longer resolve to an entity are passed over along with the other
            // types.
            if (!cadhost::name_of_handle(h, ent) || cadhost::entity_type(ent) != type) continue;
            Chain data(acdbEntGet(ent));
            Entity e;
            e.type = type;
            for (const resbuf* rb = data.rb; rb; rb = rb->rbnext) {
                // If a group occurs more than once in the list, the last value wins. Groups mean
                // different things by type: 2 is the block name in an INSERT, and only there do 41
                // and 42 serve as x and y scale.
                switch (rb->restype) {
                case 1: e.text = rb->resval.rstring; break;
                case 2: e.block = rb->resval.rstring; break;
                case 8: e.layer = rb->resval.rstring; break;
                case 10: std::copy(rb->resval.rpoint, rb->resval.rpoint + 3, e.at); break;
                case 11: std::copy(rb->resval.rpoint, rb->resval.rpoint + 3, e.align); break;
                case 41: e.xscale = rb->resval.rreal; break;
                case 42: e.yscale = rb->resval.rreal; break;
                case 50: e.rotation = rb->resval.rreal; break;
                default: break;
                }
            }
            out.push_back(e);
        }
        return out;
    }
    static std::vector<Entity> inserts_of(const char* block)
    {
        std::vector<Entity> out;
        for (const Entity& e : entities("INSERT"))
            if (e.block == block) out.push_back(e);
        return out;
    }
    // The text of an attribute of the (single) point block, "<none>" without one.
    static std::string attribute_of_point_block(const char* tag)
    {
        for (uint64_t h : cadhost::entity_handles()) {
            ads_name ent;
            // The block name is not checked, so the answer is only meaningful in tests where the
            // point block is the only insert with attributes.
            if (!cadhost::name_of_handle(h, ent) || cadhost::entity_type(ent) != "INSERT") continue;
            ads_name sub, next;
            ads_name_set(ent, sub);
            // Attributes follow their INSERT directly in the database, and the first entity of
            // another type ends the walk.
            while (acdbEntNext(sub, next) == RTNORM && cadhost::entity_type(next) == "ATTRIB") {
                Chain data(acdbEntGet(next));
                std::string t, text;
                for (const resbuf* rb = data.rb; rb; rb = rb->rbnext) {
                    if (rb->restype == 2) t = rb->resval.rstring;
                    if (rb->restype == 1) text = rb->resval.rstring;
                }
                if (t == tag) return text;
                // Moves the starting point on; without it acdbEntNext would return the same
                // attribute forever.
                ads_name_set(next, sub);
            }
        }
        return "<none>";
    }
    static double folded(double a)
    {
        // fmod keeps the sign of its first argument, so a negative angle needs one more turn: -0.5
        // degrees becomes 359.5. Both sides of a comparison have to be folded for equal directions
        // to match.
        a = std::fmod(a, 2 * kPi);
        return a < 0 ? a + 2 * kPi : a;
    }
};

TEST_F(PointsPhaseTest, AzimuthAloneDoesNotMoveWithDistanceItMovesAndUnlinks)
{
    FieldCodeDef* d = add_def("CP");
    FieldPoint* a = point("1", 10, 10, 0, d, "CP AZI45");
    FieldPoint* b = point("2", 10, 10, 0, d, "CP AZI45 DIST10");
    // Nothing is drawn in this mode, yet the move still takes place. An offset of 10 at azimuth 45
    // is about 7.07 on each axis, so the second point ends near (17.07, 17.07).
    drawing_mode = 0;
    EXPECT_EQ(run_phase(), 0);
    EXPECT_EQ(a->x, 10);
    EXPECT_EQ(a->flags & kPointMovedBit, 0);
    EXPECT_NEAR(b->x, 10 + 10 * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(b->y, 10 + 10 * std::sqrt(0.5), 1e-9);
    EXPECT_NE(b->flags & kPointMovedBit, 0);
}

TEST_F(PointsPhaseTest, RotationCodes)
{
    FieldCodeDef* d = symbol_def("TREE");
    point("1", 0, 0, 5, d, "TREE ROT+90.30");
    point("2", 10, 0, 5, d, "TREE ROT4");       // toward point 4 (due north of it)
    point("3", 20, 0, 5, d, "TREE ROT45");      // no point 45: read as an azimuth
    point("4", 10, 7, 5, d, "TREE");
    EXPECT_EQ(run_phase(), 0);
    std::vector<Entity> syms = inserts_of("SYM");
    ASSERT_EQ(syms.size(), 4u);
    std::map<double, double> byX;
    // The key joins both coordinates, since points 2 and 4 share x = 10: point 2 gets key 10 and
    // point 4 gets 10 + 7 * 100 = 710.
    for (const Entity& e : syms) byX[e.at[0] + e.at[1] * 100] = folded(e.rotation);
    EXPECT_NEAR(byX[0], folded(-0.5 * kPi / 180), 1e-9);  // north azimuth 90 30' is half a degree south of east
    EXPECT_NEAR(byX[10], kPi / 2, 1e-9);
    EXPECT_NEAR(byX[20], kPi / 4, 1e-9);
}

TEST_F(PointsPhaseTest, TwoPointSymbolIsFittedAndItsSecondPointDrawsNoSymbol)
{
    FieldCodeDef* d = symbol_def("GATE");
    // P1 is the block origin and P2 lies one unit along x. The second point is 5 due north of the
    // first, so the fit yields scale 5 and a quarter turn, with the insertion on point 1.
    d->placeX1 = 0, d->placeY1 = 0, d->placeX2 = 1, d->placeY2 = 0;
    bounded_copy(d->pointDesc2, "hinge");
    point("1", 100, 200, 0, d, "GATE 2ND");
    FieldPoint* second = point("2", 100, 205, 0, d, "GATE");
    EXPECT_EQ(run_phase(), 0);
    std::vector<Entity> syms = inserts_of("SYM");
    ASSERT_EQ(syms.size(), 1u);
    EXPECT_NEAR(syms[0].at[0], 100, 1e-9);
    EXPECT_NEAR(syms[0].at[1], 200, 1e-9);
    EXPECT_NEAR(syms[0].xscale, 5, 1e-9);
    EXPECT_NEAR(folded(syms[0].rotation), kPi / 2, 1e-9);
    EXPECT_EQ(second->no_symbol, 1);
    EXPECT_STREQ(second->note, "hinge");
    // The point blocks keep the default twist: the rotation was fitted.
    for (const Entity& e : inserts_of("SRVPNO1")) EXPECT_NEAR(e.rotation, 0.0, 1e-12);
}

TEST_F(PointsPhaseTest, WithARecordListEachPointIsCopiedIntoItAndNothingIsDrawn)
{
    FieldCodeDef* d = symbol_def("TREE");
    point("1", 100, 200, 5, d, "TREE");
    point("2", 110, 200, 6, d, "TREE");
    // Taken after the fixture has defined its blocks, so an equal count after the run means the
    // phase added no entity.
    const size_t before = cadhost::entity_handles().size();
    EntityRecordList records;
    EXPECT_EQ(run_phase(&records), 0);
    EXPECT_EQ(cadhost::entity_handles().size(), before);
    ASSERT_EQ(records.Count(), 2u);
    auto* first = dynamic_cast<PointDraw*>(records.At(0));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->pointName.buffer, "1");
    EXPECT_STREQ(first->symbolName.buffer, "SYM");
    EXPECT_DOUBLE_EQ(first->x, 100);
    EXPECT_FALSE(first->pointBlock[0] || first->pointEntity[0]) << "a record names no entity";
}

TEST_F(PointsPhaseTest, SizeCodesAndFurtherSizes)
{
    FieldCodeDef* d = symbol_def("BUSH");
    point("1", 0, 0, 0, d, "BUSH SZ2x3");
    point("2", 50, 0, 0, d, "BUSH SZ0");
    point("3", 90, 0, 0, d, "BUSH SZ1 SZ2 SZ3 SZ4 SZ5 SZ6 SZ7");
    EXPECT_EQ(run_phase(), 0);
    std::vector<Entity> syms = inserts_of("SYM");
    // One symbol for each of the first two points and six for the third: its main size plus the
    // five further sizes that are kept.
    ASSERT_EQ(syms.size(), 1u + 1u + 6u);
    std::vector<double> at90;
    for (const Entity& e : syms) {
        if (e.at[0] == 0) {
            EXPECT_DOUBLE_EQ(e.xscale, 2);
            EXPECT_DOUBLE_EQ(e.yscale, 3);
        } else if (e.at[0] == 50) {
            EXPECT_DOUBLE_EQ(e.xscale, 1);
        } else {
            at90.push_back(e.xscale);
        }
    }
    // The order in which the symbols were inserted is not part of the check, only the set of
    // sizes.
    std::sort(at90.begin(), at90.end());
    EXPECT_EQ(at90, (std::vector<double>{1, 2, 3, 4, 5, 6}));  // the seventh is ignored
}

TEST_F(PointsPhaseTest, RandomRotationTurnsTheSymbolButNotThePointBlock)
{
    FieldCodeDef* d = symbol_def("ROCK");
    d->randomRotate = 1;
    point("1", 0, 0, 0, d, "ROCK");
    // Seeding twice with the same value lets the test read the first number and then have the
    // phase draw that same number. This holds as long as the phase takes no other random number
    // before this symbol's.
    random15_seed(99);
    const int expected = random15_next();
    random15_seed(99);
    twang = 0.25;
    EXPECT_EQ(run_phase(), 0);
    std::vector<Entity> syms = inserts_of("SYM");
    ASSERT_EQ(syms.size(), 1u);
    // The number is taken as a fraction of 32768 and spread over a full turn. The twist of 0.25 is
    // not added to it and shows up only in the point block.
    EXPECT_NEAR(syms[0].rotation, expected / 32768.0 * 2 * kPi, 1e-9);
    std::vector<Entity> blocks = inserts_of("SRVPNO1");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NEAR(blocks[0].rotation, 0.25, 1e-9);
}

TEST_F(PointsPhaseTest, AttributeLayoutOutOfRangeBecomesOneTextOnlyNamesNoBlock)
{
    FieldCodeDef* a = add_def("A");
    // The phase writes the corrected layout back into the definition, so 12 is seen as 1 after the
    // run.
    a->attributeBlock = 12;
    FieldCodeDef* b = add_def("B");
    b->attributeFormat = 1;
    // With every part switched off in this format no point block is inserted, so the only block
    // left belongs to the point at x = 0.
    b->showNorthing = b->showEasting = b->showElev = b->showDesc = b->showNumber = 0;
    point("1", 0, 0, 1, a, "A");
    point("2", 5, 0, 1, b, "B");
    EXPECT_EQ(run_phase(), 0);
    EXPECT_EQ(a->attributeBlock, 1);
    std::vector<Entity> blocks = inserts_of("SRVPNO1");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].at[0], 0);
}

TEST_F(PointsPhaseTest, ElevationAttributeTextRules)
{
    struct Case { double z; int realZ; int plus, minus, zeroLabel, decimals; const char* text; };
    const Case cases[] = {
        {12.5, 1, 1, 1, 0, 2, "+12.50"},
        {12.5, 0, 1, 1, 0, 2, "12.50"},   // drawn at 0: no "+"
        {-3.25, 1, 0, 0, 0, 2, "3.25"},
        {-3.25, 0, 0, 0, 0, 2, "-3.25"},  // drawn at 0: the "-" stays
        {0.0, 1, 0, 1, 0, 2, ""},
        {0.0, 1, 0, 1, 1, 2, "0.00"},
        {7.0, 1, 0, 1, 0, 6, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case needs an empty drawing, because attribute_of_point_block returns the first
        // match it finds. Resetting also discards the block definition, so it is made again.
        cadhost::reset_drawing();
        define_block("SRVPNO1", true);
        FieldCodeDef* d = add_def(("E" + std::to_string(n)).c_str());
        d->decimals = c.decimals;
        giRealZMode_Points = c.realZ;
        use_plus = c.plus, use_minus = c.minus, label0 = c.zeroLabel;
        // Points of earlier cases have to leave the list, or they would be drawn again beside the
        // new one.
        order.clear();
        point(std::to_string(++n).c_str(), 0, 0, c.z, d, d->code);
        sorted_points = order.data();
        num_pnts = 1;
        {
            RunState run(0, nullptr);
            // run_phase fixes this mode at 1, so the loop sets up its own run to vary it. The
            // global and the run's copy are given the same value.
            run.realZModePoints = c.realZ;
            points_phase(run);
        }
        sorted_points = nullptr;
        const std::string elev = attribute_of_point_block("ELEV2");
        EXPECT_EQ(elev, c.text) << c.z << " realZ " << c.realZ;
    }
}

TEST_F(PointsPhaseTest, ThreeTextLabelsCentredPutTheMiddleOneOnThePoint)
{
    FieldCodeDef* d = add_def("L");
    d->attributeFormat = 1;
    d->textPosition = 5;
    d->textSize = 0.5;
    // Leaves three labels: number, northing and easting. Centred on the point, they put the
    // northing in the middle.
    d->showElev = d->showDesc = 0;
    point("7", 30, 40, 0, d, "L");
    EXPECT_EQ(run_phase(), 0);
    std::vector<Entity> texts = entities("TEXT");
    ASSERT_EQ(texts.size(), 3u);
    int atPoint = 0;
    for (const Entity& t : texts) {
        if (std::fabs(t.align[0] - 30) < 1e-9 && std::fabs(t.align[1] - 40) < 1e-9) {
            ++atPoint;
            // Tests for a prefix, so the number label "PN#=" does not pass although other labels
            // contain an equals sign too.
            EXPECT_EQ(t.text.rfind("N=", 0), 0u) << t.text;
        }
    }
    EXPECT_EQ(atPoint, 1);
}

TEST_F(PointsPhaseTest, LabelsOnTheRightStartOneTextHeightBesideTheAttributeTexts)
{
    FieldCodeDef* d = add_def("R");
    d->attributeFormat = 2;
    d->textPosition = 3;
    d->textSize = 0.4;
    // Only the number label remains, so there is a single TEXT to compare.
    d->showNorthing = d->showEasting = d->showElev = d->showDesc = 0;
    point("12", 3, 4, 1.5, d, "R");
    EXPECT_EQ(run_phase(), 0);
    // The right edge of the attribute texts, from their own boxes.
    double right = 3;
    for (uint64_t h : cadhost::entity_handles()) {
        ads_name ent, sub, next;
        if (!cadhost::name_of_handle(h, ent) || cadhost::entity_type(ent) != "INSERT") continue;
        ads_name_set(ent, sub);
        while (acdbEntNext(sub, next) == RTNORM && cadhost::entity_type(next) == "ATTRIB") {
            Chain data(acdbEntGet(next));
            ads_point lo, hi;
            const resbuf* at = data.rb;
            while (at && at->restype != 10) at = at->rbnext;
            // acedTextBox gives corners relative to the text's own insertion point, so the x of
            // group 10 is added. Texts with no extent, such as empty attributes, are left out.
            // Adding x directly works because the twist is 0.
            if (at && acedTextBox(data.rb, lo, hi) == RTNORM && hi[0] - lo[0] > 1e-6 && hi[1] - lo[1] > 1e-6)
                right = std::max(right, at->resval.rpoint[0] + hi[0]);
            ads_name_set(next, sub);
        }
    }
    // If no attribute text were found, right would still be the point's own x and the check below
    // would not concern the attributes at all.
    ASSERT_GT(right, 3.0) << "the point block shows its texts";
    std::vector<Entity> texts = entities("TEXT");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "PN#=12");
    EXPECT_NEAR(texts[0].align[0], right + 0.4, 1e-9);
    EXPECT_NEAR(texts[0].align[1], 4, 1e-9);
}

TEST_F(PointsPhaseTest, DrawingModeBits)
{
    FieldCodeDef* d = symbol_def("SIGN");
    d->attributeFormat = 2;
    point("1", 0, 0, 0, d, "SIGN");
    is_code_note = 1;
    drawing_mode = kDrawSymbolsBit;  // symbols without point entities or labels
    EXPECT_EQ(run_phase(), 0);
    EXPECT_EQ(inserts_of("SYM").size(), 1u);
    EXPECT_EQ(inserts_of("SRVPNO1").size(), 0u);
    EXPECT_EQ(entities("TEXT").size(), 0u);
    EXPECT_EQ(entities("POINT").size(), 0u);

    // Both the drawing and the notes file are emptied, so what the second run leaves can only come
    // from that run. The point itself stays in order and is processed again.
    cadhost::reset_drawing();
    std::remove(notes_path().c_str());
    drawing_mode = kDrawLineworkBit;  // nothing of the point, but its notes-file lines
    EXPECT_EQ(run_phase(), 0);
    EXPECT_EQ(live_entities(), 0);
    PointNote* list = read_point_notes(notes_path().c_str());
    // Stops the test before a missing list is dereferenced. A list that was read has to be given
    // back with free_point_notes.
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->id, "1");
    free_point_notes(list);
}

TEST_F(PointsPhaseTest, InvalidTextSizeAndLineWidthAreRepairedOnce)
{
    FieldCodeDef* d = add_def("BAD");
    d->textSize = 0;
    d->lineWidth = -2;
    point("1", 0, 0, 0, d, "BAD");
    // Both points share one definition. The first one triggers the repair, so the second finds
    // valid values and adds no message: two boxes in all, not four.
    point("2", 1, 0, 0, d, "BAD");
    EXPECT_EQ(run_phase(), 0);
    EXPECT_EQ(d->textSize, 1.0);
    EXPECT_EQ(d->lineWidth, 0.0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Setting invalid text size for BAD"), std::string::npos);
    EXPECT_NE(boxes[1].find("Setting invalid line width for BAD"), std::string::npos);
}

TEST_F(PointsPhaseTest, SymbolsTurnedToTheLine)
{
    FieldCodeDef* d = symbol_def("FENCE");
    d->rotateToLine = 1;
    FieldPoint* a = point("1", 0, 0, 0, d, "FENCE");
    FieldPoint* b = point("2", 10, 0, 0, d, "FENCE");
    FieldPoint* c = point("3", 10, 10, 0, d, "FENCE");
    // The three points form one open figure, with -1 marking its last point. Only the middle one
    // has neighbours on both sides.
    a->figure_state = b->figure_state = 1;
    c->figure_state = -1;
    a->figure_open = b->figure_open = c->figure_open = 1;
    EXPECT_EQ(run_phase(), 0);
    std::map<int, double> byPoint;
    // x + y gives the points the keys 0, 10 and 20 along the path, so each rotation can be looked
    // up by its place in the figure.
    for (const Entity& e : inserts_of("SYM")) byPoint[static_cast<int>(e.at[0] + e.at[1])] = folded(e.rotation);
    ASSERT_EQ(byPoint.size(), 3u);
    EXPECT_NEAR(byPoint[0], 0.0, 1e-9);           // start: toward the next point
    EXPECT_NEAR(byPoint[10], kPi / 4, 1e-9);      // the bisector of east and north
    EXPECT_NEAR(byPoint[20], kPi / 2, 1e-9);      // open end: from the previous point
}

TEST_F(PointsPhaseTest, MtextHoldsEveryLabel)
{
    FieldCodeDef* d = add_def("M");
    d->attributeFormat = 1;
    // All three labels go into one MTEXT in place of separate TEXT entities. N is the point's y
    // and E its x, each with two decimals.
    d->mtextOn = 1;
    d->textPosition = 0;
    d->showElev = d->showDesc = 0;
    point("9", 1, 2, 0, d, "M");
    EXPECT_EQ(run_phase(), 0);
    std::vector<Entity> m = entities("MTEXT");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NE(m[0].text.find("PN#=9"), std::string::npos);
    EXPECT_NE(m[0].text.find("N=2.00"), std::string::npos);
    EXPECT_NE(m[0].text.find("E=1.00"), std::string::npos);
    EXPECT_EQ(m[0].layer, "PNTTXT");
    EXPECT_EQ(entities("TEXT").size(), 0u);
}

TEST_F(PointsPhaseTest, NotesFileLinesKeepLongNamesWithoutDuplicates)
{
    FieldCodeDef* d = add_def("TREE");
    bounded_copy(d->fullName, "Deciduous tree");
    point("STATION-00123", 0, 0, 0, d, "TREE SZ3 ROT+45");
    is_desc_note = is_code_note = 1;
    bPrntDesc = 0;
    EXPECT_EQ(run_phase(), 0);
    EXPECT_EQ(run_phase(), 0);  // a second run finds the same record
    PointNote* list = read_point_notes(notes_path().c_str());
    ASSERT_NE(list, nullptr);
    // Two runs leave a single record, and the exact comparison below also shows that no line in it
    // was written twice.
    EXPECT_EQ(list->next, nullptr);
    EXPECT_STREQ(list->id, "STATION-00123");
    std::vector<std::string> lines;
    for (const NoteLine* l = list->notes; l; l = l->next) lines.push_back(l->text);
    // The order of lines is part of the check. The size and rotation codes are stored without
    // their prefixes, and the rotation keeps its plus sign.
    EXPECT_EQ(lines, (std::vector<std::string>{"DWG_DESC,", "SIZE,3", "ROTATE,+45", "FULL_NAME,Deciduous tree",
                                               "CODE,TREE"}));
    free_point_notes(list);
}

TEST_F(PointsPhaseTest, NotesAreDrawnUnderThePoint)
{
    FieldCodeDef* d = add_def("MH");
    d->textSize = 1.0;
    point("5", 0, 0, 0, d, "MH");
    // The temporary stream is destroyed at the end of this statement, so the file is closed before
    // the phase reads it. Binary mode keeps the carriage returns exactly as written.
    std::ofstream(notes_path(), std::ios::binary) << "PT_ID:5  GIS_FILE:mh.shp\r\nDEPTH,2.5\r\nplain\r\n";
    notes_on = 1;
    drawing_mode = kDrawPointsBit;
    EXPECT_EQ(run_phase(), 0);
    std::vector<Entity> texts = entities("TEXT");
    ASSERT_EQ(texts.size(), 2u);
    // Sorts from top to bottom, so the first entry is the first note line.
    std::sort(texts.begin(), texts.end(), [](const Entity& a, const Entity& b) { return a.at[1] > b.at[1]; });
    EXPECT_EQ(texts[0].text, "2.5");   // with a GIS file: the text after the comma
    EXPECT_EQ(texts[1].text, "plain");
    // With no labels and a text height of 1 the first line drops 3.25, and the next lies one
    // spacing of 1.61 lower, at -4.86.
    EXPECT_NEAR(texts[0].at[1], -3.25, 1e-9);
    EXPECT_NEAR(texts[1].at[1], -3.25 - 1.61, 1e-9);
}

TEST_F(PointsPhaseTest, UserBreakEndsThePhaseAndRestoresTheCodes)
{
    FieldCodeDef* d = add_def("CP");
    FieldPoint* a = point("1", 0, 0, 0, d, "CP");
    point("2", 1, 0, 0, d, "CP");
    bounded_copy(a->codeText, "CP:changed");
    // The break is seen at the second poll, so the first point is already drawn and the second is
    // not. The phase then returns 1 instead of 0.
    cadhost::raise_user_break_at_poll(2);
    EXPECT_EQ(run_phase(), 1);
    EXPECT_TRUE(printed("\nFunction cancelled at user request."));
    EXPECT_STREQ(a->codeText, "CP");
    ASSERT_FALSE(cadhost::progress_calls().empty());
    // The progress display has to be put back even when the run is cut short, so the last recorded
    // call must be the restore.
    EXPECT_EQ(cadhost::progress_calls().back().kind, cadhost::ProgressCall::Restore);
    EXPECT_EQ(inserts_of("SRVPNO1").size(), 1u);  // what was drawn stays
}

TEST_F(PointsPhaseTest, UserBreakTakesTheCommandsCleanup)
{
    FieldCodeDef* d = add_def("CP");
    point("1", 0, 0, 0, d, "CP");
    DrawPhases phases = quiet_phases();
    phases.points = points_phase;
    phases.prepare = [](RunState&) {
        // Allocated with acad_malloc because the command's cleanup releases this array. The buffer
        // of a vector, as run_phase lends it, could not be released that way.
        sorted_points = static_cast<FieldPoint**>(acad_malloc(sizeof(FieldPoint*)));
        sorted_points[0] = pt_root;
        num_pnts = 1;
        return 0;
    };
    // Armed from the parse step, so that the first poll after it reports the break.
    phases.parse = [](RunState&) { cadhost::raise_user_break_at_poll(1); };
    drawing_mode = kDrawPointsBit | kDrawLineworkBit;
    int r = draw_tarnex_with(phases, 3, nullptr);
    EXPECT_EQ(r, kDrawAborted);
    EXPECT_TRUE(printed("\nFunction cancelled at user request."));
    EXPECT_EQ(sorted_points, nullptr) << "the command's cleanup released the run's points";
    // The command has released the points, so the pointers that point() collected must not be used
    // again.
    order.clear();
}

}  // namespace
