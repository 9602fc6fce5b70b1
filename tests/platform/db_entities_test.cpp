/*
 * Checks how a simulated drawing host answers the ADS calls that make, modify, erase and look up
 * entities, extended data and symbol tables. Most tests build a group list, pass it to make or
 * acdbEntMod, then read the result back through acdbEntGet into a Chain and look groups up by
 * code. The tests rely on the drawing keeping state between calls: a POLYLINE or an INSERT with
 * attributes stays pending until its SEQEND, and entities between BLOCK and ENDBLK go into the
 * block. Refusals are checked twice, by return code with error number and by what the drawing
 * holds afterwards.
 */
#include "db_records_text.h"
#include "db_test_util.h"

#include <array>
#include <cstring>
#include <limits>

namespace {

// Shared points. The first two lie in the plane z = 0; kP2 has z = 2, which lets the 3D polyline
// test see that a vertex keeps its height.
const double kP0[3] = {0, 0, 0};
const double kP1[3] = {10, 5, 0};
const double kP2[3] = {3, 4, 2};

class EntityMakeTest : public DrawingTest {};

TEST_F(EntityMakeTest, EveryTypeGetsTheHostsGroupOrderAndSubclassMarkers)
{
    // markers holds the expected group 100 values in record order, joined by single spaces.
    struct Case {
        resbuf* list;
        const char* markers;
    };
    // RTDXF0 stands for group code 0 here because a plain 0 ends the argument list of
    // acutBuildList. The LINE gives 11 before 10 and its layer first, so the order checked below
    // must come from the host and not from the caller. The position of LWPOLYLINE matters: it is
    // picked out by index after the loop.
    Case cases[] = {
        {acutBuildList(RTDXF0, "POINT", 10, kP2, 0), "AcDbEntity AcDbPoint"},
        {acutBuildList(RTDXF0, "LINE", 8, "WALL", 11, kP1, 10, kP0, 62, 3, 0), "AcDbEntity AcDbLine"},
        {acutBuildList(RTDXF0, "CIRCLE", 10, kP1, 40, 2.5, 0), "AcDbEntity AcDbCircle"},
        {acutBuildList(RTDXF0, "ARC", 10, kP1, 40, 2.5, 50, 0.0, 51, 1.5, 0), "AcDbEntity AcDbCircle AcDbArc"},
        {acutBuildList(RTDXF0, "TEXT", 1, "ABC", 10, kP0, 40, 0.5, 72, 1, 0), "AcDbEntity AcDbText AcDbText"},
        {acutBuildList(RTDXF0, "MTEXT", 1, "Two\\Plines", 10, kP0, 0), "AcDbEntity AcDbMText"},
        {acutBuildList(RTDXF0, "LWPOLYLINE", 10, kP0, 42, 0.5, 10, kP1, 10, kP2, 0), "AcDbEntity AcDbPolyline"},
        {acutBuildList(RTDXF0, "3DFACE", 10, kP0, 11, kP1, 12, kP2, 0), "AcDbEntity AcDbFace"},
        {acutBuildList(RTDXF0, "ELLIPSE", 10, kP0, 11, kP1, 40, 0.5, 0), "AcDbEntity AcDbEllipse"},
    };
    for (Case& c : cases) {
        ASSERT_EQ(make(c.list), RTNORM);
        ads_name last;
        ASSERT_EQ(acdbEntLast(last), RTNORM);
        Chain e(acdbEntGet(last));
        ASSERT_NE(e.rb, nullptr);
        // Every record must open with -1, 0, 330, 5: entity name, type, owner, handle. The links
        // are followed without null checks, so a record shorter than four groups would crash here
        // instead of failing.
        EXPECT_EQ(e.rb->restype, -1);
        EXPECT_EQ(e.rb->rbnext->restype, 0);
        EXPECT_EQ(e.rb->rbnext->rbnext->restype, 330);
        EXPECT_EQ(e.rb->rbnext->rbnext->rbnext->restype, 5);
        std::string markers;
        // The separator goes before every marker but the first, so an ARC yields "AcDbEntity
        // AcDbCircle AcDbArc" with no trailing space.
        for (int i = 0; i < e.count(100); ++i) markers += (i ? " " : "") + e.str(100, i);
        EXPECT_EQ(markers, c.markers) << e.str(0);
        // Only the LINE case names a layer, so for the others group 8 must have been supplied by
        // the host.
        EXPECT_NE(e.find(8), nullptr) << e.str(0);
        EXPECT_EQ(cadhost::check_drawing(), "");
    }
    ads_name lwName;
    // Index 6 is the LWPOLYLINE case counted from zero. It holds because the drawing started empty
    // and every case added exactly one entity; a case inserted before it shifts the number.
    ASSERT_TRUE(cadhost::name_of_handle(cadhost::entity_handles()[6], lwName));
    Chain lw(acdbEntGet(lwName));
    EXPECT_EQ(lw.str(0), "LWPOLYLINE");
    // The list gave no group 90; 3 is the number of its 10 groups.
    EXPECT_EQ(lw.find(90)->resval.rlong, 3);
    // The bulge 42 was given after the first vertex and must stay right behind that vertex's 10,
    // since its position is what ties it to the vertex. Groups 8, 90 and 70 were not given and are
    // filled in.
    EXPECT_EQ(lw.codes(), "-1 0 330 5 100 8 100 90 70 10 42 10 10");
}

TEST_F(EntityMakeTest, MissingLayerIsCreatedAndDefaultsToClayer)
{
    // The layer does not exist yet, and making the line has to create it. The lookup that follows
    // uses lower case, so it also shows that table names match without regard to case.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, kP0, 11, kP1, 8, "NEWLAYER", 0)), RTNORM);
    EXPECT_TRUE(cadhost::table_has("LAYER", "newlayer"));
    resbuf v{};
    v.restype = RTSTR;
    // rstring is a non-const pointer, hence the cast; the literal must not be written through it.
    v.resval.rstring = const_cast<char*>("NEWLAYER");
    ASSERT_EQ(acedSetVar("CLAYER", &v), RTNORM);
    // No group 8 is given, so the point must take the layer just set as current.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, kP0, 0)), RTNORM);
    ads_name last;
    acdbEntLast(last);
    Chain e(acdbEntGet(last));
    EXPECT_EQ(e.str(8), "NEWLAYER");
}

TEST_F(EntityMakeTest, RefusedDataAnswersRtrejWithErrno)
{
    struct Case {
        resbuf* list;
        short err;
    };
    // Each list breaks one rule, so the error number points at that rule: a LINE without its
    // second end point, a radius of 0, an unknown linetype, a forbidden character in a layer name,
    // an unknown style, an undefined block, an unregistered application, a list without a type,
    // and a VERTEX with no polyline pending.
    Case cases[] = {
        {acutBuildList(RTDXF0, "LINE", 10, kP0, 0), 47},
        {acutBuildList(RTDXF0, "CIRCLE", 10, kP0, 40, 0.0, 0), 30},
        {acutBuildList(RTDXF0, "LINE", 10, kP0, 11, kP1, 6, "NOSUCHTYPE", 0), 26},
        {acutBuildList(RTDXF0, "LINE", 10, kP0, 11, kP1, 8, "BAD<NAME", 0), 25},
        {acutBuildList(RTDXF0, "TEXT", 10, kP0, 40, 1.0, 1, "x", 7, "NOSTYLE", 0), 28},
        {acutBuildList(RTDXF0, "INSERT", 2, "NOBLOCK", 10, kP0, 0), 39},
        {acutBuildList(RTDXF0, "LINE", 10, kP0, 11, kP1, -3, 1001, "UNREGISTERED", 1000, "x", 0), 48},
        {acutBuildList(8, "0", 10, kP0, 0), 36},
        {acutBuildList(RTDXF0, "VERTEX", 10, kP0, 0), 37},
    };
    for (Case& c : cases) {
        EXPECT_EQ(make(c.list), RTREJ);
        EXPECT_EQ(errno_value(), c.err);
    }
    // None of the refused lists may leave an entity behind, so the drawing must still have no last
    // one.
    ads_name last;
    EXPECT_EQ(acdbEntLast(last), RTERROR);
    EXPECT_EQ(acdbEntMake(nullptr), RTREJ);
}

// Lists already in normal form made without normalizing them again, also given as their type and
// their data: the same answers, errors and records as the general entity making, also for lists
// that fail a check or come out of turn, and for data that is not yet what its record keeps.
TEST_F(EntityMakeTest, ListsInNormalFormAreMadeAsTheGeneralWayMakesThem)
{
    namespace db = cadhost::db;
    const double inf = std::numeric_limits<double>::infinity();
    // Markers shared by the builders below. In normal form the common groups (layer, linetype,
    // colour, space) stand after AcDbEntity and before the marker of the specific type, so each
    // builder inserts its common argument exactly there.
    const db::Group entity = db::make_str(100, "AcDbEntity"), text = db::make_str(100, "AcDbText");
    const db::Group attribute = db::make_str(100, "AcDbAttribute"), reference = db::make_str(100, "AcDbBlockReference");
    // Builds a TEXT whose groups already stand in record order, including the second AcDbText
    // marker at the end. The coordinates are copied out of at, so a temporary array is enough for
    // the caller.
    auto text_list = [&](std::vector<db::Group> common, double height, const char* style, const double at[3]) {
        db::Groups g = {db::make_str(0, "TEXT"), entity};
        g.insert(g.end(), common.begin(), common.end());
        for (const db::Group& x : {text, db::make_pt(10, at[0], at[1], at[2]), db::make_real(40, height),
                                   db::make_str(1, "t"), db::make_real(50, 0.5), db::make_str(7, style), text})
            g.push_back(x);
        return g;
    };
    // Group 66 is always 1, so the host expects attributes and a SEQEND after this list and keeps
    // the insert pending until then.
    auto insert = [&](const char* block, std::vector<db::Group> common) {
        db::Groups g = {db::make_str(0, "INSERT"), entity};
        g.insert(g.end(), common.begin(), common.end());
        for (const db::Group& x : {reference, db::make_int(66, 1), db::make_str(2, block), db::make_pt(10, 1, 2, 0),
                                   db::make_real(41, 2), db::make_real(42, 2), db::make_real(43, 2), db::make_real(50, 0)})
            g.push_back(x);
        return g;
    };
    // Text data comes first under AcDbText; the tag and the flags follow under AcDbAttribute.
    // Without a layer in common, the attribute depends on what it inherits from its insert.
    auto attrib = [&](std::vector<db::Group> common, const char* tag) {
        db::Groups g = {db::make_str(0, "ATTRIB"), entity};
        g.insert(g.end(), common.begin(), common.end());
        for (const db::Group& x : {text, db::make_pt(10, 3, 4, 0), db::make_real(40, 0.5), db::make_str(1, "v"),
                                   db::make_real(50, 0), db::make_real(41, 1), db::make_str(7, "Standard"),
                                   db::make_int(72, 1), db::make_pt(11, 4, 4, 0), attribute, db::make_str(2, tag),
                                   db::make_int(70, 0), db::make_int(74, 2)})
            g.push_back(x);
        return g;
    };
    // Carries no layer or space of its own. Cases that need those build a separate list from its
    // first group.
    const db::Groups seqend = {db::make_str(0, "SEQEND"), entity};
    const db::Group layer0 = db::make_str(8, "0"), newLayer = db::make_str(8, "FRESH"), paper = db::make_int(67, 1);
    // lists are made one after the other in the same drawing, so a later list can depend on the
    // insert an earlier one left pending.
    struct Case {
        const char* name;
        std::vector<db::Groups> lists;
    };
    // Besides valid lists there are single faults, a double fault (height 0 with an unknown style)
    // that shows whether the checks run in the same order, and lists that arrive without or in the
    // middle of a pending insert. The paper space cases vary whether the parts state their space
    // and layer or leave them out.
    const std::vector<Case> cases = {
        {"text on CLAYER", {text_list({}, 1, "Standard", kP0)}},
        {"text on a new layer, linetype and colour", {text_list({newLayer, db::make_str(6, "CONTINUOUS"), db::make_int(62, 5)}, 1, "Standard", kP1)}},
        {"bad layer name", {text_list({db::make_str(8, "A<B")}, 1, "Standard", kP0)}},
        {"unknown linetype", {text_list({db::make_str(6, "NOSUCH")}, 1, "Standard", kP0)}},
        {"colour out of range", {text_list({db::make_int(62, 300)}, 1, "Standard", kP0)}},
        {"unknown style", {text_list({}, 1, "NOSTYLE", kP0)}},
        {"height 0", {text_list({}, 0, "Standard", kP0)}},
        {"height 0 and unknown style", {text_list({}, 0, "NOSTYLE", kP0)}},
        {"infinite point", {text_list({}, 1, "Standard", std::array<double, 3>{inf, 0, 0}.data())}},
        {"insert with attributes", {insert("B", {}), attrib({layer0}, "A"), attrib({newLayer, db::make_int(62, 2)}, "B"), seqend}},
        {"in paper space", {insert("B", {paper}), attrib({layer0}, "A"), seqend}},
        {"unknown block", {insert("NOBLOCK", {}), attrib({layer0}, "A"), seqend}},
        {"attribute out of turn", {attrib({layer0}, "A"), seqend}},
        {"text while an insert is pending", {insert("B", {}), text_list({}, 1, "Standard", kP0), seqend}},
        {"bad attribute drops its insert", {insert("B", {}), attrib({db::make_str(8, "A<B")}, "A"), seqend}},
        {"attribute and seqend on the insert's layer", {insert("B", {newLayer}), attrib({}, "A"), seqend}},
        {"parts with their layers in paper space", {insert("B", {paper}), attrib({layer0}, "A"), {seqend[0], entity, layer0}}},
        {"parts with a space of their own", {insert("B", {paper}), attrib({db::make_int(67, 0), layer0}, "A"), {seqend[0], entity, paper, layer0}}},
        {"text in model space given", {text_list({db::make_int(67, 0), layer0}, 1, "Standard", kP0)}},
        {"text in paper space given", {text_list({paper, newLayer}, 1, "Standard", kP1)}},
    };
    // Gives each run the same start: default variables and a drawing whose only block is B. A
    // failing ASSERT returns from the lambda alone, which is why the caller wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    auto prepare = [] {
        cadhost::reset_sysvars();
        cadhost::reset_drawing();
        ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "B", 70, 2, 10, kP0, 0)), RTNORM);
        ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, kP0, 11, kP1, 0)), RTNORM);
        ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string made[3], answers[3];
        // Way 0 is the general making and serves as the yardstick, way 1 takes the whole
        // normal-form list, way 2 takes the type group and the remaining data separately.
        for (int way = 0; way < 3; ++way) {
            // A new drawing for each way keeps one run from influencing the next; otherwise layer
            // FRESH, created by way 0, would already exist for way 1.
            ASSERT_NO_FATAL_FAILURE(prepare());
            for (const db::Groups& list : c.lists) {
                // The case's lists are const and used three times, while the calls below consume
                // their argument, so each way works on a copy. data must be copied out before
                // given is moved from.
                db::Groups given = list;
                db::Groups data(given.begin() + 1, given.end());
                int rc = way == 0   ? db::make_entity_from_groups(std::move(given), nullptr)
                         : way == 1 ? db::make_entity_in_normal_form(std::move(given), nullptr)
                                    : db::make_entity_from_normal_data(given[0], std::move(data), nullptr);
                // One "code/errno " entry per list, so a case with an insert, two attributes and a
                // SEQEND yields four entries, and a difference shows at which list the ways part.
                answers[way] += std::to_string(rc) + "/" + std::to_string(errno_value()) + " ";
            }
            made[way] = drawing_records();
        }
        // No expected codes are spelled out: the ways only have to agree with the general one,
        // both in their answers and in the records left behind, refused lists included.
        EXPECT_EQ(answers[1], answers[0]);
        EXPECT_EQ(made[1], made[0]);
        EXPECT_EQ(answers[2], answers[0]) << "as type and data";
        EXPECT_EQ(made[2], made[0]) << "as type and data";
    }
}

TEST_F(EntityMakeTest, PolylineWithVerticesBecomesLastAtSeqend)
{
    // A finished entity is needed first, so that acdbEntLast has something to return while the
    // polyline is still pending.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, kP0, 11, kP1, 0)), RTNORM);
    ads_name line;
    acdbEntLast(line);
    // The header's widths 0.5 and 0.25 differ from the first vertex's 0.1 and 0.2, so the later
    // check of group 41 can tell the vertex's own value from the header's.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POLYLINE", 8, "PL", 66, 1, 70, 1, 40, 0.5, 41, 0.25, 0)), RTNORM);
    ads_name last;
    acdbEntLast(last);
    EXPECT_TRUE(ads_name_equal(last, line)) << "a pending polyline is not the last entity yet";
    ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, kP0, 42, 0.5, 40, 0.1, 41, 0.2, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, kP1, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTNORM);
    acdbEntLast(last);
    EXPECT_EQ(cadhost::entity_type(last), "POLYLINE");

    const char* walk[] = {"VERTEX", "VERTEX", "SEQEND"};
    ads_name cur;
    ads_name_set(last, cur);
    // Starting from the header, acdbEntNext steps into its parts, SEQEND included. The same name
    // serves as input and output, so the call must read it before writing the result.
    for (const char* t : walk) {
        ASSERT_EQ(acdbEntNext(cur, cur), RTNORM);
        EXPECT_EQ(cadhost::entity_type(cur), t);
        EXPECT_TRUE(cadhost::is_sub_entity(cur));
        Chain sub(acdbEntGet(cur));
        EXPECT_EQ(sub.str(8), "PL") << "sub-entities take the header's layer";
        // The owner of each part is the polyline itself and not the space the polyline lies in.
        const resbuf* owner = sub.find(330);
        EXPECT_TRUE(ads_name_equal(owner->resval.rlname, last));
    }
    // The polyline is the newest entity, so nothing follows its SEQEND and the walk ends.
    EXPECT_EQ(acdbEntNext(cur, cur), RTERROR);

    ads_name v1;
    acdbEntNext(last, v1);
    Chain vx(acdbEntGet(v1));
    EXPECT_DOUBLE_EQ(vx.find(42)->resval.rreal, 0.5);
    EXPECT_DOUBLE_EQ(vx.find(41)->resval.rreal, 0.2);
    // Indexes count from zero, so this is the third marker, the one that tells a 2D vertex from a
    // 3D one.
    EXPECT_EQ(vx.str(100, 2), "AcDb2dVertex");
    EXPECT_EQ(acdbEntDel(v1), RTERROR) << "erase refuses a sub-entity";
    EXPECT_EQ(acdbEntMod(vx.rb), RTNORM) << "a vertex may be modified";
}

TEST_F(EntityMakeTest, ThreeDPolylineVerticesAreMarkedThreeD)
{
    // Bit 8 in the header's group 70 makes this a 3D polyline. The vertices are given without any
    // flags, so their bit 32 and their 3D marker must be derived from the pending header.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POLYLINE", 70, 8, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, kP0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, kP2, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTNORM);
    ads_name last, v;
    acdbEntLast(last);
    Chain h(acdbEntGet(last));
    EXPECT_EQ(h.str(100, 1), "AcDb3dPolyline");
    acdbEntNext(last, v);
    // Steps in place from the first vertex to the second, the one made at kP2.
    acdbEntNext(v, v);
    Chain vx(acdbEntGet(v));
    EXPECT_EQ(vx.find(70)->resval.rint & 32, 32);
    EXPECT_EQ(vx.str(100, 2), "AcDb3dPolylineVertex");
    EXPECT_DOUBLE_EQ(vx.find(10)->resval.rpoint[2], 2.0);
}

TEST_F(EntityMakeTest, PendingComplexEntityIsDiscardedByAnotherEntity)
{
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POLYLINE", 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, kP0, 0)), RTNORM);
    // The LINE is refused and also takes the pending polyline and its vertex with it, so the
    // SEQEND after it finds nothing to close. The empty handle list proves that neither entity
    // reached the drawing.
    EXPECT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, kP0, 11, kP1, 0)), RTREJ);
    EXPECT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTREJ);
    EXPECT_TRUE(cadhost::entity_handles().empty());
    // A new polyline can be started after the discard. Closing it without a vertex is refused and
    // again leaves nothing behind.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POLYLINE", 0)), RTNORM);
    EXPECT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTREJ) << "a polyline needs a vertex";
    EXPECT_TRUE(cadhost::entity_handles().empty());
}

TEST_F(EntityMakeTest, BlockDefinitionAndInsertWithAttributes)
{
    // From here to ENDBLK, made entities belong to SYM. They are counted there, without BLOCK and
    // ENDBLK themselves, and stay out of acdbEntLast.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "SYM", 10, kP0, 70, 2, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "CIRCLE", 10, kP0, 40, 1.0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTDEF", 10, kP0, 40, 0.2, 1, "", 2, "PT#", 3, "Number", 70, 0, 0)), RTNORM);
    ads_name last;
    EXPECT_EQ(acdbEntLast(last), RTERROR) << "block contents are not drawing entities";
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    EXPECT_TRUE(cadhost::block_exists("sym"));
    EXPECT_EQ(cadhost::block_entity_count("SYM"), 2);

    // Group 66 with value 1 announces attributes, so the insert becomes the last entity only after
    // the ATTRIB and the SEQEND.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "INSERT", 2, "SYM", 10, kP1, 66, 1, 41, 2.0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTRIB", 10, kP1, 40, 0.2, 1, "101", 2, "PT#", 70, 0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTNORM);
    acdbEntLast(last);
    EXPECT_EQ(cadhost::entity_type(last), "INSERT");
    ads_name a;
    ASSERT_EQ(acdbEntNext(last, a), RTNORM);
    Chain at(acdbEntGet(a));
    EXPECT_EQ(at.str(0), "ATTRIB");
    EXPECT_EQ(at.str(2), "PT#");
    EXPECT_EQ(at.str(1), "101");
    EXPECT_EQ(at.str(100, 2), "AcDbAttribute");

    Chain blk(acdbTblSearch("BLOCK", "sym", 0));
    ASSERT_NE(blk.rb, nullptr);
    EXPECT_EQ(blk.find(70)->resval.rint, 2);
    ads_name first;
    // Group -2 of the block's table record names its first entity, which is the way into the
    // contents. Those can be walked and read, but acdbEntDel refuses them.
    ads_name_set(blk.find(-2)->resval.rlname, first);
    EXPECT_EQ(cadhost::entity_type(first), "CIRCLE");
    ads_name second;
    ASSERT_EQ(acdbEntNext(first, second), RTNORM);
    EXPECT_EQ(cadhost::entity_type(second), "ATTDEF");
    EXPECT_EQ(acdbEntNext(second, second), RTERROR) << "the walk stays inside the block";
    EXPECT_EQ(acdbEntDel(first), RTERROR);

    // Redefinition keeps the block and replaces its contents.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "SYM", 10, kP0, 70, 0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, kP0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    EXPECT_EQ(cadhost::block_entity_count("SYM"), 1);
    // The name must be listed once: the second definition takes over the existing entry, and the
    // count drops from 2 to 1 because the old circle and ATTDEF are gone.
    EXPECT_EQ(cadhost::block_names(), std::vector<std::string>{"SYM"});
}

TEST_F(EntityMakeTest, PaperSpaceEntitiesCarryGroup67)
{
    // Group 67 is kept only for paper space: the value 1 comes back, while an explicit 0 leaves no
    // group at all. The walk below starts from a null name and passes through both spaces.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, kP0, 67, 1, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, kP1, 67, 0, 0)), RTNORM);
    ads_name first, second;
    acdbEntNext(nullptr, first);
    acdbEntNext(first, second);
    Chain a(acdbEntGet(first)), b(acdbEntGet(second));
    EXPECT_EQ(a.find(67)->resval.rint, 1);
    EXPECT_EQ(b.find(67), nullptr);
    Chain space(acdbEntGet(a.find(330)->resval.rlname));
    EXPECT_EQ(space.rb, nullptr) << "the owner is a block record, not an entity";
}

class EntityNameTest : public DrawingTest {};

TEST_F(EntityNameTest, EraseUneraseAndBadNames)
{
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, kP0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, kP1, 0)), RTNORM);
    ads_name first, second, last;
    acdbEntNext(nullptr, first);
    acdbEntNext(first, second);
    // acdbEntDel is a toggle: the first call erases, a second call on the same name restores. An
    // erased entity keeps its name but cannot be read or updated, and is skipped by acdbEntLast
    // and acdbEntNext.
    ASSERT_EQ(acdbEntDel(second), RTNORM);
    EXPECT_EQ(acdbEntGet(second), nullptr);
    EXPECT_EQ(acdbEntUpd(second), RTERROR);
    acdbEntLast(last);
    EXPECT_TRUE(ads_name_equal(last, first));
    ads_name n;
    EXPECT_EQ(acdbEntNext(first, n), RTERROR) << "the walk skips erased entities";
    EXPECT_TRUE(cadhost::is_erased(second));
    ASSERT_EQ(acdbEntDel(second), RTNORM) << "un-erase";
    Chain back(acdbEntGet(second));
    EXPECT_NE(back.rb, nullptr);
    EXPECT_EQ(cadhost::entity_handles().size(), 2u);

    // Each of these names is wrong in one half only: never pairs an unused first number with a
    // valid second one, and foreign does the reverse. Both halves must therefore be checked before
    // a name resolves.
    ads_name never = {999999, first[1]};
    ads_name foreign = {first[0], first[1] + 77};
    ads_name nil = {0, 0};
    // An ads_name is an array of two longs; the casts turn both into pointers so that the braced
    // list has one element type.
    for (const long* bad : {static_cast<const long*>(never), static_cast<const long*>(foreign)}) {
        EXPECT_EQ(acdbEntGet(bad), nullptr);
        EXPECT_EQ(acdbEntGetX(bad, nullptr), nullptr);
        EXPECT_EQ(acdbEntDel(bad), RTERROR);
        EXPECT_EQ(acdbEntUpd(bad), RTERROR);
        EXPECT_EQ(acdbEntNext(bad, n), RTERROR);
    }
    EXPECT_EQ(acdbEntGet(nil), nullptr);
    EXPECT_EQ(acdbEntDel(nil), RTERROR);
    resbuf* mod = acutBuildList(-1, never, 8, "X", 0);
    EXPECT_EQ(acdbEntMod(mod), RTERROR);
    acutRelRb(mod);

    // Names of a replaced drawing never resolve again.
    cadhost::reset_drawing();
    EXPECT_EQ(acdbEntGet(first), nullptr);
    EXPECT_EQ(acdbEntNext(nullptr, n), RTERROR);
}

TEST_F(EntityNameTest, HandlesFindEntitiesAndTheirText)
{
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, kP0, 0)), RTNORM);
    ads_name last, found;
    acdbEntLast(last);
    std::string h = cadhost::handle_text(last);
    Chain e(acdbEntGet(last));
    EXPECT_EQ(e.str(5), h);
    ASSERT_EQ(acdbHandEnt(h.c_str(), found), RTNORM);
    EXPECT_TRUE(ads_name_equal(found, last));
    std::string lower = h;
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(acdbHandEnt(lower.c_str(), found), RTNORM);
    // "ZZ" is not hexadecimal at all, while "FFFFFF" is well formed but belongs to no entity; both
    // give the same answer.
    EXPECT_EQ(acdbHandEnt("ZZ", found), RTERROR);
    EXPECT_EQ(acdbHandEnt("FFFFFF", found), RTERROR);
    EXPECT_EQ(acdbHandEnt(nullptr, found), RTERROR);
    EXPECT_EQ(acdbHandEnt("1", found), RTERROR) << "handle 1 is the named-object dictionary, not an entity";
}

// Starts each test with a three-vertex polyline on layer A, whose name is kept in ent.
class EntityModTest : public DrawingTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the entity is made in the drawing it prepares.
        // If the ASSERT below fails, the test body is not run.
        DrawingTest::SetUp();
        ASSERT_EQ(make(acutBuildList(RTDXF0, "LWPOLYLINE", 8, "A", 10, kP0, 10, kP1, 10, kP2, 0)), RTNORM);
        acdbEntLast(ent);
    }
    ads_name ent{};
};

TEST_F(EntityModTest, GivenGroupsReplaceOldOnesAndTheRestStays)
{
    // No 10 group is given, so the three vertices must survive. Layer B does not exist yet and is
    // created by the change.
    resbuf* mod = acutBuildList(-1, ent, 8, "B", 62, 1, 0);
    ASSERT_EQ(acdbEntMod(mod), RTNORM);
    acutRelRb(mod);
    Chain e(acdbEntGet(ent));
    EXPECT_EQ(e.str(8), "B");
    EXPECT_EQ(e.find(62)->resval.rint, 1);
    EXPECT_EQ(e.count(10), 3);
    EXPECT_TRUE(cadhost::table_has("LAYER", "B"));

    double q[3] = {7, 7, 0};
    // A type group is accepted when it equals the entity's own. The two new vertices replace all
    // three old ones, and group 90 is recounted from 3 to 2.
    mod = acutBuildList(-1, ent, RTDXF0, "LWPOLYLINE", 10, q, 10, kP0, 0);
    ASSERT_EQ(acdbEntMod(mod), RTNORM);
    acutRelRb(mod);
    Chain v(acdbEntGet(ent));
    EXPECT_EQ(v.count(10), 2) << "a list with vertices replaces all of them";
    EXPECT_EQ(v.find(90)->resval.rlong, 2);
    EXPECT_DOUBLE_EQ(v.find(10)->resval.rpoint[0], 7.0);
}

TEST_F(EntityModTest, RefusedChangesLeaveTheEntityAlone)
{
    struct Case {
        resbuf* list;
        int rc;
        short err;
    };
    // The first four lists name the entity but carry data it cannot take, which answers RTREJ. The
    // last has no -1 group, so there is no entity to change, and the answer is RTERROR.
    Case cases[] = {
        {acutBuildList(-1, ent, RTDXF0, "LINE", 0), RTREJ, 24},
        {acutBuildList(-1, ent, 6, "NOSUCH", 0), RTREJ, 26},
        {acutBuildList(-1, ent, 8, "a*b", 0), RTREJ, 25},
        {acutBuildList(-1, ent, -3, 1001, "NOTREG", 1000, "x", 0), RTREJ, 48},
        {acutBuildList(8, "C", 0), RTERROR, 2},
    };
    for (Case& c : cases) {
        EXPECT_EQ(acdbEntMod(c.list), c.rc);
        EXPECT_EQ(errno_value(), c.err);
        acutRelRb(c.list);
    }
    Chain e(acdbEntGet(ent));
    EXPECT_EQ(e.str(8), "A");
    EXPECT_EQ(acdbEntMod(nullptr), RTERROR);
    // Erases the entity for the next check; the same call at the end of the test restores it.
    acdbEntDel(ent);
    resbuf* mod = acutBuildList(-1, ent, 8, "C", 0);
    EXPECT_EQ(acdbEntMod(mod), RTERROR) << "an erased entity is not modified";
    acutRelRb(mod);
    acdbEntDel(ent);
}

class XDataTest : public DrawingTest {};

TEST_F(XDataTest, PerApplicationDataIsReplacedOnlyForTheNamedApplication)
{
    ASSERT_EQ(acdbRegApp("TARNEX"), RTNORM);
    ASSERT_EQ(acdbRegApp("tarnex"), RTERROR) << "already registered";
    ASSERT_EQ(acdbRegApp("PNTNO"), RTNORM);
    // 502 letters and a control character make 503 characters, so both a long string and an
    // unprintable byte must come back unchanged.
    std::string piece(502, 'a');
    piece += '\7';
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, kP0, -3, 1001, "TARNEX", 1000, piece.c_str(), 1000, "rest",
                                 1001, "PNTNO", 1070, 4, 1005, "1F", 0)),
              RTNORM);
    ads_name e;
    acdbEntLast(e);
    Chain plain(acdbEntGet(e));
    EXPECT_EQ(plain.find(-3), nullptr) << "acdbEntGet gives no extended data";

    resbuf* all = acutBuildList(RTSTR, "*", 0);
    Chain x(acdbEntGetX(e, all));
    acutRelRb(all);
    EXPECT_EQ(x.count(1001), 2);
    EXPECT_EQ(x.str(1000), piece);
    EXPECT_EQ(std::strlen(x.find(1000)->resval.rstring), 503u);

    // The lower-case name must find the existing TARNEX data. Its two strings are replaced by one,
    // while the data of PNTNO stays.
    resbuf* mod = acutBuildList(-1, e, -3, 1001, "tarnex", 1000, "new", 0);
    ASSERT_EQ(acdbEntMod(mod), RTNORM);
    acutRelRb(mod);
    // Names may be wildcard patterns. The request puts PNT* first, yet TARNEX is expected first,
    // so the answer does not follow the order of the request.
    resbuf* apps = acutBuildList(RTSTR, "PNT*", RTSTR, "TARNEX", 0);
    Chain y(acdbEntGetX(e, apps));
    acutRelRb(apps);
    EXPECT_EQ(y.str(1001, 0), "TARNEX");
    EXPECT_EQ(y.str(1000), "new");
    EXPECT_EQ(y.count(1000), 1);
    EXPECT_EQ(y.str(1001, 1), "PNTNO");
    EXPECT_EQ(y.find(1070)->resval.rint, 4);

    mod = acutBuildList(-1, e, -3, 1001, "PNTNO", 0);
    ASSERT_EQ(acdbEntMod(mod), RTNORM);
    acutRelRb(mod);
    apps = acutBuildList(RTSTR, "*", 0);
    Chain z(acdbEntGetX(e, apps));
    acutRelRb(apps);
    EXPECT_EQ(z.count(1001), 1) << "an application without items loses its data";
}

TEST_F(XDataTest, BadExtendedDataIsRefused)
{
    ASSERT_EQ(acdbRegApp("APP"), RTNORM);
    struct Case {
        resbuf* list;
        short err;
    };
    // In order: an item before any application name, a brace never closed, a closing brace without
    // an opening one, and a group code that is not allowed in extended data. Brace faults give 49,
    // the others 48.
    Case cases[] = {
        {acutBuildList(RTDXF0, "POINT", 10, kP0, -3, 1000, "no app", 0), 48},
        {acutBuildList(RTDXF0, "POINT", 10, kP0, -3, 1001, "APP", 1002, "{", 0), 49},
        {acutBuildList(RTDXF0, "POINT", 10, kP0, -3, 1001, "APP", 1002, "}", 0), 49},
        {acutBuildList(RTDXF0, "POINT", 10, kP0, -3, 1001, "APP", 8, "x", 0), 48},
    };
    for (Case& c : cases) {
        EXPECT_EQ(make(c.list), RTREJ);
        EXPECT_EQ(errno_value(), c.err);
    }
    // The same braces are accepted once they balance.
    EXPECT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, kP0, -3, 1001, "APP", 1002, "{", 1040, 1.5, 1002, "}", 0)), RTNORM);
    EXPECT_EQ(acdbRegApp(nullptr), RTERROR);
    EXPECT_EQ(acdbRegApp("a,b"), RTERROR);
}

class TableTest : public DrawingTest {};

TEST_F(TableTest, SearchAndNextWalkTheTables)
{
    Chain layer0(acdbTblSearch("layer", "0", 0));
    ASSERT_NE(layer0.rb, nullptr);
    EXPECT_EQ(layer0.str(0), "LAYER");
    EXPECT_EQ(layer0.find(62)->resval.rint, 7);
    // Searched in capitals but returned as stored, so the lookup ignores case and keeps the
    // original spelling.
    Chain cont(acdbTblSearch("LTYPE", "CONTINUOUS", 0));
    EXPECT_EQ(cont.str(2), "Continuous");
    EXPECT_EQ(acdbTblSearch("LAYER", "NOPE", 0), nullptr);
    EXPECT_EQ(acdbTblSearch("NOTABLE", "0", 0), nullptr);
    EXPECT_EQ(acdbTblSearch(nullptr, "0", 0), nullptr);

    ASSERT_TRUE(cadhost::ensure_layer("A"));
    ASSERT_TRUE(cadhost::ensure_layer("B", 1));
    std::vector<std::string> names;
    // A second argument of 1 restarts the walk and 0 continues it. Swapping the pointers gives r
    // the next record and leaves the old one with n, so no record is held by two Chains. The loop
    // ends when acdbTblNext returns null.
    for (Chain r(acdbTblNext("LAYER", 1)); r.rb;) {
        names.push_back(r.str(2));
        Chain n(acdbTblNext("LAYER", 0));
        std::swap(r.rb, n.rb);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"0", "A", "B"}));
    // The last argument 1 also moves the table's walk to the entry found, so the next acdbTblNext
    // gives B, and the one after it finds the end.
    Chain a(acdbTblSearch("LAYER", "A", 1));
    Chain b(acdbTblNext("LAYER", 0));
    EXPECT_EQ(b.str(2), "B");
    EXPECT_EQ(acdbTblNext("LAYER", 0), nullptr);
    EXPECT_EQ(acdbTblNext("BLOCK", 1), nullptr) << "the two spaces are not listed";
    EXPECT_FALSE(cadhost::ensure_layer("A|B"));
    EXPECT_FALSE(cadhost::ensure_layer("C", 7, "NOSUCH"));
    // Group 73 is the number of pattern elements, here 2, and group 40 the pattern length with
    // gaps counted as positive: 0.5 + 0.25 = 0.75.
    ASSERT_TRUE(cadhost::define_linetype("DASHED", "__ __", {0.5, -0.25}));
    Chain lt(acdbTblSearch("LTYPE", "dashed", 0));
    EXPECT_EQ(lt.find(73)->resval.rint, 2);
    EXPECT_DOUBLE_EQ(lt.find(40)->resval.rreal, 0.75);
    ASSERT_TRUE(cadhost::ensure_text_style("ROMANS", "romans.shx"));
    EXPECT_TRUE(cadhost::table_has("STYLE", "romans"));
}

}  // namespace
