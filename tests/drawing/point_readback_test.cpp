// Points read back from the drawing: one entity per part, parts at one place merged, the
// selections, the name index, and the erase of earlier points through the read-back.
#include "drawing/draw_command.h"
#include "drawing/erase_output.h"
#include "drawing/point_draw.h"
#include "drawing/point_draw_array.h"
#include "drawing/point_draw_mgr.h"
#include "drawing/point_readback.h"
#include "drawing/point_xdata.h"
#include "point_fixture.h"

#include "cadhost/dbobjects.h"
#include "util/db_helpers.h"
#include "util/ename_array.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Used both for drawing and for erasing, since the erase tests depend on the two naming the same
// file.
constexpr const char* kCrd = "C:\\JOB\\SITE.CRD";

// Adds to the base fixture what the read-back needs: an empty index of coordinate files before and
// after each test, and the application name registered, without which extended data cannot be
// attached to entities.
class PointReadbackTest : public PointDrawingTest {
protected:
    void SetUp() override
    {
        PointDrawingTest::SetUp();
        crd_file_index_forget();
        register_app("TARNEX");
    }
    void TearDown() override
    {
        // The selection callback is set for the whole host, so it is cleared here rather than left
        // to answer the next test.
        cadhost::set_user_selection({});
        crd_file_index_forget();
        PointDrawingTest::TearDown();
    }

    // Draws a point named name at (x, y, z) with the block SRVPNO1, its POINT and, when symbol is
    // given, that symbol; the drawn record is copied to out when given.
    static void draw(PointDrawMgr& mgr, const char* name, double x, double y, double z, const char* symbol,
                     PointDraw* out = nullptr, const char* elev = "101.25")
    {
        PointDraw p;
        const double xyz[3] = {x, y, z};
        // The name serves both as the point's name and as its number text, and z is passed in the
        // position and again as the last argument.
        p.SetPoint("SRVPNO1", xyz, 1, 1, 0, name, name, elev, "TREE", "PNTNUM", "PNTZ", "PNTD", "PTS", z);
        if (symbol) p.SetSymbol(symbol, xyz, 2, 2, 0.5, "SYM");
        // A failed assertion leaves only this helper, not the calling test, and out is then not
        // filled.
        ASSERT_EQ(mgr.Draw(&p), 0);
        // Copied after drawing, so that out also holds the names of the entities just made; the
        // tests compare these with what is read back.
        if (out) out->Assign(p);
    }
    // The pointers still belong to the manager's list, in its order; nothing is copied. Call it
    // again after each new selection.
    static std::vector<const PointDraw*> listed(const PointDrawMgr& mgr)
    {
        std::vector<const PointDraw*> out;
        for (const PointDraw* p = mgr.points; p; p = p->next) out.push_back(p);
        return out;
    }
    static bool same(const ads_name a, const ads_name b) { return a[0] == b[0] && a[1] == b[1]; }
    // An entity name of two zeros means that the record has no such part.
    static bool set(const ads_name n) { return n[0] != 0 || n[1] != 0; }
    // Both states are written at each call, so asking for off also thaws the layer. The table is
    // closed as soon as the record is open, and the record must be closed before the drawing is
    // read again.
    static void set_layer_state(const char* layer, bool frozen, bool off)
    {
        AcDbLayerTable* table = nullptr;
        ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->getLayerTable(table, AcDb::kForRead), Acad::eOk);
        AcDbLayerTableRecord* rec = nullptr;
        ASSERT_EQ(table->getAt(layer, rec, AcDb::kForWrite), Acad::eOk);
        table->close();
        rec->setIsFrozen(frozen);
        rec->setIsOff(off);
        rec->close();
    }
    // The user's selection answers these entities.
    static void user_selects(std::vector<uint64_t> handles)
    {
        // The handles are captured by value because the callback runs after this helper has
        // returned.
        cadhost::set_user_selection([handles](const std::string&, const std::string&, std::vector<uint64_t>* out) {
            *out = handles;
            return RTNORM;
        });
    }
};

// Three entities are drawn for one point: the block, its POINT and the symbol. The read-back has
// to give a single record that names the same entities as the drawn one, including the three
// attributes, and restores texts, layers, scale and rotation from them.
TEST_F(PointReadbackTest, SymbolPointAndBlockAtOnePlaceMergeIntoOneRecord)
{
    PointDrawMgr mgr(0, false);
    mgr.SetCrdFile(kCrd, 0);
    PointDraw drawn;
    draw(mgr, "12", 100, 200, 101.25, "TREE", &drawn);

    ASSERT_EQ(mgr.SelectPoints(0, nullptr, nullptr, nullptr, nullptr, 0), 0);
    const auto points = listed(mgr);
    ASSERT_EQ(points.size(), 1u);
    const PointDraw& p = *points[0];
    EXPECT_TRUE(same(p.pointBlock, drawn.pointBlock));
    EXPECT_TRUE(same(p.pointEntity, drawn.pointEntity));
    EXPECT_TRUE(same(p.symbol, drawn.symbol));
    EXPECT_TRUE(same(p.numberAttrib, drawn.numberAttrib) && same(p.elevAttrib, drawn.elevAttrib) &&
                same(p.descAttrib, drawn.descAttrib));
    EXPECT_STREQ(p.pointName.buffer, "12");
    EXPECT_STREQ(p.blockName.buffer, "SRVPNO1");
    EXPECT_STREQ(p.numberText.buffer, "12");
    EXPECT_STREQ(p.elevText.buffer, "101.25");
    EXPECT_STREQ(p.descText.buffer, "TREE");
    EXPECT_STREQ(p.numberLayer.buffer, "PNTNUM");
    EXPECT_STREQ(p.elevLayer.buffer, "PNTZ");
    EXPECT_STREQ(p.descLayer.buffer, "PNTD");
    // The block and the POINT each have a layer, and the record keeps the one of the POINT once
    // the two are merged.
    EXPECT_STREQ(p.pointLayer.buffer, "PTS") << "the POINT's layer";
    EXPECT_TRUE(p.hasPoint);
    ASSERT_TRUE(p.hasSymbol);
    EXPECT_STREQ(p.symbolName.buffer, "TREE");
    EXPECT_STREQ(p.symbolLayer.buffer, "SYM");
    EXPECT_DOUBLE_EQ(p.symbolXscale, 2.0);
    EXPECT_NEAR(p.symbolRotation, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(p.x, 100.0);
    EXPECT_DOUBLE_EQ(p.z, 101.25);
    MtENameArray names(0);
    // Counts the block, the POINT and the symbol; the three attributes belong to the block and are
    // not counted on their own.
    EXPECT_EQ(p.GetEntities(&names, false), 3);
}

// Four entities lie at one place in the first half, and only the names tell which block goes with
// which POINT. In the second half a POINT has no name at all, so it may join the named block
// beside it.
TEST_F(PointReadbackTest, TwoNamesAtOnePlaceStayTwoAndAnUnnamedPartJoins)
{
    PointDrawMgr mgr(0, false);
    draw(mgr, "7", 10, 10, 5, nullptr);
    draw(mgr, "8", 10, 10, 5, nullptr);
    ASSERT_EQ(mgr.SelectPoints(0, nullptr, nullptr, nullptr, nullptr, 0), 0);
    auto points = listed(mgr);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_STREQ(points[0]->pointName.buffer, "7");
    EXPECT_STREQ(points[1]->pointName.buffer, "8");
    for (const PointDraw* p : points) EXPECT_TRUE(set(p->pointBlock) && set(p->pointEntity));

    // A POINT without PNTNO data next to a point block: one name empty, so they merge.
    reset_host();
    start_fresh_host();
    PointDrawMgr again(0, false);
    PointDraw block;
    const double at[3] = {3, 4, 0};
    block.SetPoint("SRVPNO1", at, 1, 1, 0, "30", "30", "9.5", "", "N", "E", "D", "", 0);
    ASSERT_EQ(again.Draw(&block), 0);
    // The POINT that was drawn with the block carries its name, so it is erased and a bare one is
    // put at the same place. Without this the block would already have its partner.
    erase_entity(block.pointEntity);
    resbuf* point = acutBuildList(RTDXF0, "POINT", 8, "LOOSE", 10, at, 0);
    ASSERT_EQ(acdbEntMake(point), RTNORM);
    acutRelRb(point);
    ASSERT_EQ(again.SelectPoints(0, nullptr, nullptr, nullptr, nullptr, 0), 0);
    points = listed(again);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_STREQ(points[0]->pointName.buffer, "30");
    EXPECT_STREQ(points[0]->pointLayer.buffer, "LOOSE");
    EXPECT_TRUE(set(points[0]->pointEntity) && set(points[0]->pointBlock));
}

// Digits compare as a number and not character by character, so 9 comes before 10 and 07 falls
// between 2 and 9A. An empty name comes first. The names of 18 and 19 digits check that numbers
// too large for 32 bits still keep their order.
TEST_F(PointReadbackTest, ListFollowsTheNaturalOrderOfNames)
{
    // Drawn in this order, one place each ("-" an unnamed POINT); listed in the expected order.
    struct Case {
        std::vector<const char*> drawn, listed;
    };
    const Case cases[] = {
        {{"10", "9", "100", "2", "1"}, {"1", "2", "9", "10", "100"}},
        {{"30", "-", "4"}, {"", "4", "30"}},
        {{"5", "05"}, {"05", "5"}},  // equal numbers: the leading zero comes first
        {{"10", "9A", "07", "2"}, {"2", "07", "9A", "10"}},
        {{"123456789012345678", "99", "1234567890123456789"}, {"99", "123456789012345678", "1234567890123456789"}},
    };
    for (const Case& c : cases) {
        reset_host();
        start_fresh_host();
        PointDrawMgr mgr(0, false);
        double x = 0;
        for (const char* name : c.drawn) {
            // Ten units between neighbours keep the points from merging, so each drawn name gives
            // one record.
            x += 10;
            if (std::strcmp(name, "-") != 0) {
                draw(mgr, name, x, 0, 1, nullptr);
                continue;
            }
            const double at[3] = {x, 0, 1};
            resbuf* point = acutBuildList(RTDXF0, "POINT", 8, "LOOSE", 10, at, 0);
            ASSERT_EQ(acdbEntMake(point), RTNORM);
            acutRelRb(point);
        }
        ASSERT_EQ(mgr.SelectPoints(0, nullptr, nullptr, nullptr, nullptr, 0), 0);
        std::vector<std::string> names;
        for (const PointDraw* p : listed(mgr)) names.push_back(p->pointName.buffer);
        EXPECT_EQ(names, std::vector<std::string>(c.listed.begin(), c.listed.end())) << c.drawn[0];
    }
}

// A block drawn at z 0 with the text 123.45 is read with z 123.45 and flatten 1, which records
// that the drawn height differs from the point's. At z 7.5 the same text is ignored for the
// height.
TEST_F(PointReadbackTest, BlockAtZeroTakesItsElevationText)
{
    PointDrawMgr mgr(0, false);
    PointDraw drawn;
    draw(mgr, "5", 1, 2, 0.0, nullptr, &drawn, "123.45");
    PointDraw p;
    ASSERT_EQ(mgr.ReadPoint(drawn.pointBlock, &p, true), 0);
    EXPECT_DOUBLE_EQ(p.z, 123.45);
    EXPECT_EQ(p.flatten, 1);
    EXPECT_TRUE(p.hasPoint);

    // A block above 0 keeps its own z and is not flattened.
    PointDraw high;
    draw(mgr, "6", 5, 5, 7.5, nullptr, &high, "123.45");
    ASSERT_EQ(mgr.ReadPoint(high.pointBlock, &p, true), 0);
    EXPECT_DOUBLE_EQ(p.z, 7.5);
    EXPECT_EQ(p.flatten, 0);
}

// ReadPoint gives 3 for an entity whose layer is frozen or off and 2 for a block reference without
// point data. A selection does not fail on such entities: it passes over them and still returns
// the other parts, here the two point blocks without their POINTs.
TEST_F(PointReadbackTest, FrozenOrOffLayersAndPlainBlocksAreNotRead)
{
    PointDrawMgr mgr(0, false);
    PointDraw drawn;
    draw(mgr, "1", 0, 0, 1, nullptr, &drawn);
    draw(mgr, "2", 50, 0, 1, nullptr);
    PointDraw p;
    set_layer_state("PTS", true, false);
    EXPECT_EQ(mgr.ReadPoint(drawn.pointEntity, &p, true), 3) << "frozen";
    set_layer_state("PTS", false, true);
    EXPECT_EQ(mgr.ReadPoint(drawn.pointEntity, &p, true), 3) << "off";
    ASSERT_EQ(mgr.SelectPoints(0, nullptr, nullptr, nullptr, nullptr, 0), 0);
    for (const PointDraw* q : listed(mgr)) EXPECT_FALSE(set(q->pointEntity)) << "no POINT of the off layer";
    set_layer_state("PTS", false, false);
    // The same entity reads normally again once its layer is thawed and on, so the earlier 3 came
    // from the layer alone.
    EXPECT_EQ(mgr.ReadPoint(drawn.pointEntity, &p, true), 0);

    // A symbol drawn without a point carries no PNTNO data: a plain block reference.
    PointDraw sym;
    const double at[3] = {80, 80, 0};
    sym.SetSymbol("MH", at, 1, 1, 0, "MANHOLES");
    ASSERT_EQ(mgr.Draw(&sym), 0);
    EXPECT_EQ(mgr.ReadPoint(sym.symbol, &p, true), 2);
    ASSERT_EQ(mgr.SelectPoints(1, nullptr, nullptr, nullptr, nullptr, 0), 0);
    for (const PointDraw* q : listed(mgr)) EXPECT_FALSE(same(q->symbol, sym.symbol));
    // Points 1 and 2 only: the lone symbol adds no record of its own.
    EXPECT_EQ(listed(mgr).size(), 2u);
}

// The user picks one entity, but the whole point is wanted, so the parts lying at its place are
// searched for as well. Point 45 is far away and must not come along. The later calls give the
// other ways to select and their results: 6 when the user cancels and 7 when nothing is found.
TEST_F(PointReadbackTest, SelectingOnlyThePointBlockGathersItsOtherParts)
{
    PointDrawMgr mgr(0, false);
    PointDraw drawn;
    draw(mgr, "44", 20, 30, 2, "TREE", &drawn);
    draw(mgr, "45", 90, 90, 2, "TREE");
    user_selects({cadhost::handle_of_name(drawn.pointBlock)});
    ASSERT_EQ(mgr.SelectPoints(0, "\nSelect points: ", nullptr, nullptr, nullptr, 0), 0);
    const auto points = listed(mgr);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(same(points[0]->pointEntity, drawn.pointEntity));
    EXPECT_TRUE(same(points[0]->symbol, drawn.symbol));
    EXPECT_FALSE(printed("Internal error"));

    // A crossing window around the second point finds it whole.
    const double c1[3] = {89, 89, 0}, c2[3] = {91, 91, 0};
    ASSERT_EQ(mgr.SelectPoints(0, nullptr, c1, c2, nullptr, 0), 0);
    ASSERT_EQ(listed(mgr).size(), 1u);
    EXPECT_STREQ(mgr.points->pointName.buffer, "45");
    EXPECT_TRUE(mgr.points->hasSymbol && set(mgr.points->pointEntity));

    cadhost::set_user_selection([](const std::string&, const std::string&, std::vector<uint64_t>*) { return RTCAN; });
    EXPECT_EQ(mgr.SelectPoints(0, "\nSelect points: ", nullptr, nullptr, nullptr, 0), 6);
    // No entity lies near 500, 500, so this window is empty.
    const double e1[3] = {500, 500, 0}, e2[3] = {501, 501, 0};
    EXPECT_EQ(mgr.SelectPoints(0, nullptr, e1, e2, nullptr, 0), 7);
}

TEST_F(PointReadbackTest, GivenSetInsertsOnlyAndDropUnnamed)
{
    PointDrawMgr mgr(0, false);
    PointDraw a;
    draw(mgr, "3", 0, 0, 1, "TREE", &a);
    // The temporary vector lives to the end of this statement, and the list holds its own copy of
    // the coordinates.
    resbuf* point = acutBuildList(RTDXF0, "POINT", 10, std::vector<double>{40, 40, 0}.data(), 0);
    ASSERT_EQ(acdbEntMake(point), RTNORM);
    acutRelRb(point);
    ads_name ss;
    // A null set makes a new one holding the block; the next call adds the symbol to that same
    // set.
    ASSERT_EQ(acedSSAdd(a.pointBlock, nullptr, ss), RTNORM);
    ASSERT_EQ(acedSSAdd(a.symbol, ss, ss), RTNORM);
    // The last argument 1 limits the reading to inserts and also stops the search for other parts:
    // the symbol and the POINT drawn with this block are not attached to it.
    ASSERT_EQ(mgr.SelectFromSS(ss, 0, nullptr, 1), 0);
    auto points = listed(mgr);
    ASSERT_EQ(points.size(), 1u) << "the symbol has no block name of a point: left out";
    EXPECT_TRUE(set(points[0]->pointBlock));
    EXPECT_FALSE(set(points[0]->symbol)) << "inserts are not paired";
    long n = 0;
    EXPECT_EQ(acedSSLength(ss, &n), RTNORM) << "the given set stays the caller's";
    acedSSFree(ss);

    // The first argument decides about unnamed points: with 0 the loose POINT at 40, 40 is listed
    // beside point 3, with 1 it is dropped.
    ASSERT_EQ(mgr.SelectPoints(0, nullptr, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(listed(mgr).size(), 2u);
    ASSERT_EQ(mgr.SelectPoints(1, nullptr, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(listed(mgr).size(), 1u) << "the loose POINT has no name";
}

TEST_F(PointReadbackTest, MergeRules)
{
    const double at[3] = {1, 1, 0};
    const double near[3] = {1.00005, 1, 0};
    const double far[3] = {1.001, 1, 0};
    struct Case {
        const char* what;
        const double* otherAt;
        bool otherPoint, otherSymbol;
        const char* thisName;
        const char* otherName;
        int expected;
    } cases[] = {
        {"point part and symbol", at, false, true, "1", "1", 1},
        {"names differ in case only", near, false, true, "a1", "A1", 1},
        {"two point parts", at, true, false, "1", "1", 0},
        {"different names", at, false, true, "1", "2", 0},
        {"too far apart", far, false, true, "1", "1", 0},
        {"one name empty", at, false, true, "1", "", 1},
    };
    for (const Case& c : cases) {
        PointDraw self, other;
        self.SetPoint("SRVPNO1", at, 1, 1, 0, c.thisName, c.thisName, "", "", "", "", "", "", 0);
        if (c.otherPoint) other.SetPoint("SRVPNO2", c.otherAt, 1, 1, 0, "", c.otherName, "", "", "", "", "", "", 0);
        else other.SetPosition(c.otherAt);
        // SetPosition takes only a place, so the name is set here for the records that have no
        // point part.
        other.pointName = c.otherName;
        if (c.otherSymbol) other.SetSymbol("TREE", c.otherAt, 3, 3, 0, "SYM");
        EXPECT_EQ(self.Merge(other), c.expected) << c.what;
        // The result alone is not enough: the symbol must have moved over after a merge, and must
        // not be there after a refusal.
        if (c.expected) EXPECT_TRUE(self.hasSymbol && self.symbolName == "TREE") << c.what;
        else EXPECT_FALSE(self.hasSymbol) << c.what;
    }
    PointDraw a, b;
    // The numbers stand for two different entities; they are only compared and never opened in a
    // drawing.
    a.pointEntity[0] = 5;
    b.pointEntity[0] = 6;
    EXPECT_EQ(a.Merge(b), 0) << "two point entities";
}

// The parts of one point pair wherever they lie: across the dividing lines of the places the
// read-back keeps (every 0.0064 units), around zero and far from it; parts further apart than the
// merge distance stay apart.
TEST_F(PointReadbackTest, PartsPairAcrossDividingLinesAndAtAnyPlace)
{
    struct Case {
        const char* what;
        double x, y;    // the point block and POINT
        double dx, dy;  // where its symbol lies from there
        size_t records;
    } cases[] = {
        {"across a line in x", 6.39996, 5, 0.00008, 0, 1},
        {"across a line in y", 5, 0.00636, 0, 0.00008, 1},
        {"across lines in both", 0.00637, 0.00637, 0.00006, 0.00006, 1},
        {"across zero", -0.00004, -0.00004, 0.00006, 0.00006, 1},
        {"far from zero", 1279999.99996, -1280000.00004, 0.00008, 0.00005, 1},
        {"beyond the merge distance", 6.39996, 5, 0.00015, 0, 2},
    };
    for (const Case& c : cases) {
        reset_host();
        start_fresh_host();
        PointDrawMgr mgr(0, false);
        PointDraw drawn;
        draw(mgr, "5", c.x, c.y, 1, "TREE", &drawn);
        resbuf* data = acdbEntGet(drawn.symbol);
        // The symbol is drawn on the point first and then shifted through its insertion point,
        // group 10, because the drawing helper puts all parts at one place.
        for (resbuf* rb = data; rb; rb = rb->rbnext) {
            if (rb->restype != 10) continue;
            rb->resval.rpoint[0] += c.dx;
            rb->resval.rpoint[1] += c.dy;
        }
        ASSERT_EQ(acdbEntMod(data), RTNORM) << c.what;
        acutRelRb(data);
        ASSERT_EQ(mgr.SelectPoints(0, nullptr, nullptr, nullptr, nullptr, 0), 0) << c.what;
        const auto points = listed(mgr);
        ASSERT_EQ(points.size(), c.records) << c.what;
        if (c.records == 1) {
            EXPECT_TRUE(points[0]->hasSymbol && points[0]->hasPoint) << c.what;
        }
    }
}

// Attributes of other tags are passed over; of two with one tag the later counts.
TEST_F(PointReadbackTest, PointBlockReadsItsOwnAttributesOnly)
{
    const double at[3] = {4, 5, 6};
    const auto make = [](resbuf* data) {
        ASSERT_EQ(acdbEntMake(data), RTNORM);
        acutRelRb(data);
    };
    const auto attribute = [&](const char* tag, const char* value, const char* layer) {
        make(acutBuildList(RTDXF0, "ATTRIB", 8, layer, 10, at, 40, 0.1, 1, value, 2, tag, 70, 0, 0));
    };
    const double origin[3] = {0, 0, 0};
    // A definition has to be complete, from BLOCK to ENDBLK, before an INSERT can refer to it.
    make(acutBuildList(RTDXF0, "BLOCK", 2, "SRVPNO1", 70, 0, 10, origin, 0));
    make(acutBuildList(RTDXF0, "CIRCLE", 10, origin, 40, 0.5, 0));
    make(acutBuildList(RTDXF0, "ENDBLK", 0));
    // Group 66 with value 1 announces that attributes follow; the ATTRIB entities then have to
    // come directly after, closed by SEQEND.
    make(acutBuildList(RTDXF0, "INSERT", 2, "SRVPNO1", 8, "PNTS", 66, 1, 10, at, 0));
    attribute("NOTE", "not a number", "NOTES");
    attribute("PT#", "8", "OLD");
    attribute("DESC2", "OAK", "DESCS");
    attribute("PT#", "9", "NUMS");
    make(acutBuildList(RTDXF0, "SEQEND", 0));

    PointDrawMgr mgr(0, false);
    ASSERT_EQ(mgr.SelectPoints(0, nullptr, nullptr, nullptr, nullptr, 0), 0);
    const auto points = listed(mgr);
    ASSERT_EQ(points.size(), 1u);
    const PointDraw& p = *points[0];
    EXPECT_STREQ(p.numberText.buffer, "9");
    EXPECT_STREQ(p.numberLayer.buffer, "NUMS");
    EXPECT_STREQ(p.descText.buffer, "OAK");
    EXPECT_STREQ(p.descLayer.buffer, "DESCS");
    EXPECT_STREQ(p.elevText.buffer, "");
    EXPECT_TRUE(set(p.numberAttrib) && set(p.descAttrib));
    EXPECT_FALSE(set(p.elevAttrib));
    EXPECT_DOUBLE_EQ(p.z, 6.0);
}

// The data list is read without an entity in the drawing. Of its two group 10 points the second
// gives the place, so x is 10 and not 1. Its z of -1000 lies below the limit and becomes 0. Number
// 77 serves as both name and number text.
TEST_F(PointReadbackTest, LandDesktopPointFromItsData)
{
    const double first[3] = {1, 2, 3}, second[3] = {10, 20, -1000};
    resbuf* data = acutBuildList(RTDXF0, "AECC_POINT", 8, "SURVEY", 10, first, 10, second, 90, 77, 302, "IRON PIN",
                                 140, 2.5, 142, 0.25, 0);
    // A made-up entity name: the reader only has to hand it back in otherEntity.
    ads_name ent = {9, 0};
    PointDraw p;
    ASSERT_EQ(read_aecc_point(data, ent, &p), 1);
    acutRelRb(data);
    EXPECT_DOUBLE_EQ(p.x, 10);
    EXPECT_DOUBLE_EQ(p.z, 0.0) << "a z below -999.9 is 0";
    EXPECT_STREQ(p.pointName.buffer, "77");
    EXPECT_STREQ(p.numberText.buffer, "77");
    EXPECT_STREQ(p.descText.buffer, "IRON PIN");
    EXPECT_STREQ(p.blockName.buffer, "srvpno1");
    EXPECT_STREQ(p.pointLayer.buffer, "SURVEY");
    EXPECT_DOUBLE_EQ(p.xscale, 2.5);
    EXPECT_DOUBLE_EQ(p.rotation, 0.25);
    EXPECT_TRUE(same(p.otherEntity, ent));

    // Data of another entity type is refused with 0.
    resbuf* other = acutBuildList(RTDXF0, "CIRCLE", 10, first, 0);
    EXPECT_EQ(read_aecc_point(other, ent, &p), 0);
    acutRelRb(other);
}

TEST_F(PointReadbackTest, ArrayFindsByNameAndPlaceAndSelectsRanges)
{
    // Each call puts its point in front of next, so the nested calls below give the list 10, 2,
    // A1, 2, 1, which is deliberately out of order.
    auto make = [](const char* name, double x, PointDraw* next) {
        auto* p = new PointDraw;
        const double at[3] = {x, 0, 0};
        p->SetPoint("SRVPNO1", at, 1, 1, 0, name, name, "", "", "", "", "", "", 0);
        p->next = next;
        return p;
    };
    PointDrawArray array;
    // Build takes over the linked points and sorts them to 1, 2, 2, 10, A1. The caller does not
    // free them afterwards.
    array.Build(make("10", 1, make("2", 2, make("A1", 3, make("2", 4, make("1", 5, nullptr))))));
    ASSERT_EQ(array.Count(), 5);
    EXPECT_STREQ(array.At(0)->pointName.buffer, "1");
    EXPECT_STREQ(array.At(1)->pointName.buffer, "2");
    EXPECT_STREQ(array.At(3)->pointName.buffer, "10");
    EXPECT_EQ(array.At(5), nullptr);
    EXPECT_EQ(array.At(-1), nullptr);

    // Without a place, Find returns every point of that name as a list that the caller frees. The
    // array is not harmed by this: the next search still finds the 2 at x 4.
    PointDraw* both = array.Find("2", nullptr);
    ASSERT_NE(both, nullptr);
    ASSERT_NE(both->next, nullptr);
    EXPECT_EQ(both->next->next, nullptr);
    // The two points named 2 lie at x 2 and 4; the sum checks both without depending on their
    // order.
    EXPECT_DOUBLE_EQ(both->x + both->next->x, 6.0);
    free_pointdraw_list(both);
    const double xy[2] = {4, 0};
    PointDraw* one = array.Find("2", xy);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->next, nullptr);
    EXPECT_DOUBLE_EQ(one->x, 4.0);
    free_pointdraw_list(one);
    EXPECT_EQ(array.Find("3", nullptr), nullptr);
    PointDraw* lower = array.Find("a1", nullptr);
    EXPECT_NE(lower, nullptr) << "names compare without case";
    free_pointdraw_list(lower);

    EXPECT_EQ(array.SelectRange(""), nullptr);
    EXPECT_EQ(array.SelectRange(nullptr), nullptr);
    std::vector<std::string> all;
    PointDraw* range = array.SelectRange("ALL");
    for (PointDraw* p = range; p; p = p->next) all.push_back(p->pointName.buffer);
    free_pointdraw_list(range);
    EXPECT_EQ(all, (std::vector<std::string>{"1", "2", "2", "10", "A1"}));
    // The range takes in both ends and each duplicate: 2, 2 and 10 make three. A1 has no place in
    // it.
    range = array.SelectRange("2-10");
    int n = 0;
    for (PointDraw* p = range; p; p = p->next) ++n;
    free_pointdraw_list(range);
    EXPECT_EQ(n, 3);

    PointDrawArray empty;
    EXPECT_EQ(empty.Find("1", nullptr), nullptr);
}

// The points change owner: the manager's list is empty afterwards, and the array holds them in
// sorted order, 3 before 9.
TEST_F(PointReadbackTest, ManagerHandsItsPointsToAnArray)
{
    PointDrawMgr mgr(0, false);
    draw(mgr, "9", 0, 0, 1, nullptr);
    draw(mgr, "3", 5, 0, 1, nullptr);
    ASSERT_EQ(mgr.SelectPoints(1, nullptr, nullptr, nullptr, nullptr, 0), 0);
    PointDrawArray array;
    mgr.MovePointsTo(&array);
    EXPECT_EQ(mgr.points, nullptr);
    ASSERT_EQ(array.Count(), 2);
    EXPECT_STREQ(array.At(0)->pointName.buffer, "3");
}

// Two files are drawn into one drawing, both with tags, and only the output of one is erased. The
// list is read by a separate manager afterwards, so the result reflects the drawing and not the
// records of the one that drew it.
TEST_F(PointReadbackTest, EraseOfEarlierPointsTakesEveryPartThroughTheReadBack)
{
    PointDrawMgr mgr(0, false);
    mgr.SetCrdFile(kCrd, 0);
    mgr.SetTarnexTags(1);
    draw(mgr, "1", 0, 0, 1, "TREE");
    draw(mgr, "2", 10, 0, 1, "TREE");
    draw(mgr, "50", 20, 0, 1, "TREE");
    mgr.SetCrdFile("C:\\JOB\\OTHER.CRD", 0);
    draw(mgr, "3", 30, 0, 1, "TREE");
    const size_t before = cadhost::entity_handles().size();

    PointDrawMgr eraser(0, false);
    eraser.SetCrdFile(kCrd, 0);
    erase_tagged_output(kCrd, "1-10", kDrawPointsBit, 0, kModeCurrent, &eraser);
    // Points 1 and 2 go whole. Every tagged point block and POINT of the file goes (not only in
    // range), so 50 keeps only its symbol; the other file's point 3 stays whole.
    PointDrawMgr reader(0, false);
    ASSERT_EQ(reader.SelectPoints(1, nullptr, nullptr, nullptr, nullptr, 0), 0);
    std::vector<std::string> left;
    for (const PointDraw* p : listed(reader)) left.push_back(p->pointName.buffer);
    EXPECT_EQ(left, (std::vector<std::string>{"3", "50"}));
    EXPECT_TRUE(reader.points->hasSymbol && set(reader.points->pointBlock) && set(reader.points->pointEntity));
    // Point 50 is still found by name through its symbol alone, so the symbol carries the point's
    // name as well.
    EXPECT_TRUE(reader.points->next->hasSymbol && !reader.points->next->hasPoint);
    EXPECT_LT(cadhost::entity_handles().size(), before);
    EXPECT_FALSE(printed("Internal error"));

    // In mode 4 no point goes.
    reset_host();
    start_fresh_host();
    PointDrawMgr again(0, false);
    again.SetCrdFile(kCrd, 0);
    again.SetTarnexTags(1);
    draw(again, "1", 0, 0, 1, "TREE");
    PointDrawMgr eraser4(0, false);
    erase_tagged_output(kCrd, "ALL", kDrawPointsBit, 0, kModeCurrentLinework, &eraser4);
    PointDrawMgr reader4(0, false);
    ASSERT_EQ(reader4.SelectPoints(1, nullptr, nullptr, nullptr, nullptr, 0), 0);
    // The point is in range, tagged and of the right file, so only the mode keeps it in the
    // drawing.
    EXPECT_EQ(listed(reader4).size(), 1u);
}

// SetTarnexTags is not called here, unlike in the test before. Point 50 therefore stays whole,
// with its block and POINT, while point 1 goes with all its parts.
TEST_F(PointReadbackTest, RangeDecidesForUntaggedPoints)
{
    // Without tags only the read-back step finds the points: the range alone decides.
    PointDrawMgr mgr(0, false);
    mgr.SetCrdFile(kCrd, 0);
    draw(mgr, "1", 0, 0, 1, "TREE");
    draw(mgr, "50", 20, 0, 1, "TREE");
    PointDrawMgr eraser(0, false);
    eraser.SetCrdFile(kCrd, 0);
    erase_tagged_output(kCrd, "1-10", kDrawPointsBit, 0, kModeCurrent, &eraser);
    PointDrawMgr reader(0, false);
    ASSERT_EQ(reader.SelectPoints(1, nullptr, nullptr, nullptr, nullptr, 0), 0);
    std::vector<std::string> left;
    for (const PointDraw* p : listed(reader)) {
        left.push_back(p->pointName.buffer);
        EXPECT_TRUE(p->hasSymbol && set(p->pointEntity) && set(p->pointBlock));
    }
    EXPECT_EQ(left, (std::vector<std::string>{"50"}));
}

}  // namespace

namespace {

// The last argument of SetPointNumber decides how far the change goes: with 0 only the record gets
// the name 13, and a new selection still finds 12; with 1 the entities are changed too.
TEST_F(PointReadbackTest, NewPointNumberFollowsIntoTheDrawingOnlyWithUpdate)
{
    PointDrawMgr mgr(0, false);
    draw(mgr, "12", 5, 5, 1, "TREE");
    ASSERT_EQ(mgr.SelectPoints(1, nullptr, nullptr, nullptr, nullptr, 0), 0);
    PointDraw point;
    // Gives the test its own record, which stays usable while the manager's list is filled again
    // below.
    ASSERT_EQ(mgr.NextPoint(&point), 0);
    point.SetPointNumber("13", "13", 0);
    EXPECT_STREQ(point.pointName.buffer, "13");
    ASSERT_EQ(mgr.SelectPoints(1, nullptr, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_STREQ(mgr.points->pointName.buffer, "12") << "without update the drawing stays";

    // The record already says 13 while the drawing says 12; the update must still reach the right
    // entities, so it cannot look them up by the old name in the record.
    point.SetPointNumber("99", "99", 1);
    ASSERT_EQ(mgr.SelectPoints(1, nullptr, nullptr, nullptr, nullptr, 0), 0);
    const auto points = listed(mgr);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_STREQ(points[0]->pointName.buffer, "99");
    EXPECT_STREQ(points[0]->numberText.buffer, "99") << "the PT# attribute";
    EXPECT_TRUE(points[0]->hasSymbol && set(points[0]->pointEntity)) << "all parts carry the new name";
}

}  // namespace
