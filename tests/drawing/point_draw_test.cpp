// Drawing points: point entities, point blocks with their attributes, symbols, extended data,
// layers, groups, and the system variables put back afterwards.
#include "drawing/point_draw.h"
#include "drawing/point_draw_mgr.h"
#include "drawing/point_xdata.h"
#include "point_fixture.h"

#include "cadhost/dbobjects.h"
#include "cadhost/dxf.h"
#include "common/dxf_audit.h"
#include "engine/codetable.h"
#include "util/db_helpers.h"
#include "util/ename_array.h"

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kCrd = "C:\\JOB\\SITE.CRD";

// Fixture for drawing through PointDrawMgr, with readers that look at the result in the drawing
// itself: entity data, extended data, attributes, layers and groups. The tests mostly set up a
// PointDraw, let the manager draw it and then follow the entity names it left in the record.
class PointDrawTest : public PointDrawingTest {
protected:
    void SetUp() override
    {
        PointDrawingTest::SetUp();
        // The index of coordinate files outlasts a single test. Forgetting it makes the first file
        // of a test number 1, which the PNTNO checks rely on.
        crd_file_index_forget();
        register_app("TARNEX");  // as the drawing command does before it tags
    }
    void TearDown() override
    {
        crd_file_index_forget();
        PointDrawingTest::TearDown();
    }

    // A point with the block SRVPNO1, its three texts and four layers.
    static void fill_point(PointDraw& p, const char* name = "12", const double* at = nullptr)
    {
        const double xyz[3] = {at ? at[0] : 100.0, at ? at[1] : 200.0, at ? at[2] : 101.25};
        // The name serves both as the number text and as the point name. The elevation text is
        // fixed at "101.25", so a point placed elsewhere through the position argument still shows
        // that text.
        p.SetPoint("SRVPNO1", xyz, 1, 1, 0, name, name, "101.25", "TREE", "PNTNUM", "PNTZ", "PNTD", "PTS", xyz[2]);
        p.SetExtraText("TREE");
    }
    static void add_symbol(PointDraw& p, const char* symbol = "TREE")
    {
        // Takes the position from the record, so fill_point has to be called first.
        const double xyz[3] = {p.x, p.y, p.z};
        p.SetSymbol(symbol, xyz, 2, 2, 0.5, "SYM");
    }
    static Chain data(const ads_name ent) { return Chain(acdbEntGet(ent)); }
    static Chain xdata(const ads_name ent, const char* app) { return Chain(get_xdata(const_cast<long*>(ent), app)); }
    // A name of two zeros means that no entity was drawn.
    static bool set(const ads_name n) { return n[0] != 0 || n[1] != 0; }
    // Tag -> (value, layer) of the ATTRIBs of an INSERT.
    static std::map<std::string, std::pair<std::string, std::string>> attribs(const ads_name insert)
    {
        std::map<std::string, std::pair<std::string, std::string>> out;
        ads_name ent, next;
        ads_name_set(insert, ent);
        // The attributes follow their INSERT in the database, so stepping from entity to entity
        // finds them; the first entity of another type ends the walk.
        while (acdbEntNext(ent, next) == RTNORM) {
            ads_name_set(next, ent);
            Chain d(acdbEntGet(ent));
            if (d.str(0) != "ATTRIB") break;
            out[d.str(2)] = {d.str(1), d.str(8)};
        }
        return out;
    }
    // The member handles of the drawing's first group, read from the saved file.
    static std::vector<std::string> group_members(const char* fileName)
    {
        // Membership is read from a saved DXF file, where lines come in pairs of group code and
        // value. Codes may be padded with blanks, which are stripped before comparing.
        const std::string file = ::testing::TempDir() + fileName;
        std::string error;
        EXPECT_TRUE(cadhost::save_dxf(file, &error)) << error;
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string s; std::getline(in, s);) {
            if (!s.empty() && s.back() == '\r') s.pop_back();
            s.erase(0, s.find_first_not_of(' '));
            lines.push_back(s);
        }
        std::remove(file.c_str());
        std::vector<std::string> members;
        for (size_t i = 0; i + 1 < lines.size(); i += 2) {
            if (lines[i] != "0" || lines[i + 1] != "GROUP") continue;
            // The member handles are the 340 values between the GROUP entry and the next code 0.
            for (size_t j = i + 2; j + 1 < lines.size() && lines[j] != "0"; j += 2)
                if (lines[j] == "340") members.push_back(lines[j + 1]);
            break;
        }
        return members;
    }
    static int layer_colour(const char* name)
    {
        // Returns -1 for a layer that does not exist, which keeps a missing layer apart from any
        // colour a test expects.
        Chain rec(acdbTblSearch("LAYER", name, 0));
        return rec.rb ? rec.integer(62) : -1;
    }
    // The number under which the coordinate file is indexed; crd_file_name turns it back into the
    // path.
    static int pntno_index(const ads_name ent)
    {
        Chain x = xdata(ent, "PNTNO");
        return x.integer(1070);
    }
    static std::string tarnex_text(const ads_name ent)
    {
        Chain x = xdata(ent, "TARNEX");
        std::string out;
        // Joins the text entries with bars, for example file, point number and description as
        // "C:\JOB\SITE.CRD|12|TREE".
        for (const resbuf* rb = x.rb; rb; rb = rb->rbnext)
            if (rb->restype == 1000) out += std::string(out.empty() ? "" : "|") + rb->resval.rstring;
        return out;
    }
};

TEST_F(PointDrawTest, PointWithSymbolBlockAndTags)
{
    PointDrawMgr mgr(0, false);
    // The 0 leaves the link to the file off, so the manager makes the POINT itself and the
    // companion's reactor is not called, as the last line of the test confirms.
    mgr.SetCrdFile(kCrd, 0);
    mgr.SetTarnexTags(1);
    PointDraw p;
    fill_point(p);
    add_symbol(p);
    ASSERT_EQ(mgr.Draw(&p), 0);

    // Symbol: TREE on SYM, scaled and turned, marked SPT, with PNTNO and TARNEX.
    ASSERT_TRUE(set(p.symbol));
    Chain sym = data(p.symbol);
    EXPECT_EQ(sym.str(0), "INSERT");
    EXPECT_EQ(sym.str(2), "TREE");
    EXPECT_EQ(sym.str(8), "SYM");
    EXPECT_DOUBLE_EQ(sym.find(41)->resval.rreal, 2.0);
    EXPECT_NEAR(sym.find(50)->resval.rreal, 0.5, 1e-9);
    EXPECT_EQ(xdata(p.symbol, "SPT").integer(1070), 1);
    EXPECT_EQ(pntno_index(p.symbol), 1);
    EXPECT_EQ(tarnex_text(p.symbol), std::string(kCrd) + "|12|TREE");

    // Point entity: a POINT at the position on PTS.
    ASSERT_TRUE(set(p.pointEntity));
    Chain pt = data(p.pointEntity);
    EXPECT_EQ(pt.str(0), "POINT");
    EXPECT_EQ(pt.str(8), "PTS");
    EXPECT_DOUBLE_EQ(pt.find(10)->resval.rpoint[2], 101.25);
    EXPECT_EQ(xdata(p.pointEntity, "PNTNO").str(1000), "12");
    EXPECT_EQ(tarnex_text(p.pointEntity), std::string(kCrd) + "|12|TREE");

    // Point block: SRVPNO1 on PTS with its attributes on their layers.
    ASSERT_TRUE(set(p.pointBlock));
    Chain block = data(p.pointBlock);
    EXPECT_EQ(block.str(2), "SRVPNO1");
    EXPECT_EQ(block.str(8), "PTS");
    const auto a = attribs(p.pointBlock);
    EXPECT_EQ(a.at("PT#"), (std::pair<std::string, std::string>("12", "PNTNUM")));
    EXPECT_EQ(a.at("ELEV2"), (std::pair<std::string, std::string>("101.25", "PNTZ")));
    EXPECT_EQ(a.at("DESC2"), (std::pair<std::string, std::string>("TREE", "PNTD")));
    EXPECT_TRUE(set(p.numberAttrib) && set(p.elevAttrib) && set(p.descAttrib));
    EXPECT_EQ(pntno_index(p.pointBlock), 1);
    EXPECT_EQ(tarnex_text(p.pointBlock), std::string(kCrd) + "|12|TREE");

    // New layers in the default colours.
    EXPECT_EQ(layer_colour("PNTNUM"), 7);
    EXPECT_EQ(layer_colour("PNTZ"), 5);
    EXPECT_EQ(layer_colour("PNTD"), 3);
    EXPECT_EQ(layer_colour("PTS"), 1);
    EXPECT_EQ(layer_colour("SYM"), 1);
    char path[kCrdPathReadSize];
    EXPECT_STREQ(crd_file_name(path, 1), kCrd);

    MtENameArray names(0);
    // Six names are the symbol, the POINT, the point block and its three attributes; with false
    // the count drops to three.
    EXPECT_EQ(p.GetEntities(&names, true), 6);
    EXPECT_EQ(p.GetEntities(&names, false), 3);
    EXPECT_EQ(calls_of("vx:crd_reactor").size(), 0u);
}

// The POINT takes its data while it is still open from its making, the point block by its name
// afterwards: both the same, also for a point list too long for one change (written one
// application at a time, by name, once the POINT is closed).
TEST_F(PointDrawTest, PointEntityTagsEqualThoseOfThePointBlock)
{
    const std::string longName(600, '7');
    for (const std::string& name : {std::string("12"), longName}) {
        PointDrawMgr mgr(0, false);
        mgr.SetCrdFile(kCrd, 0);
        mgr.SetTarnexTags(1);
        PointDraw p;
        fill_point(p, name.c_str());
        ASSERT_EQ(mgr.Draw(&p), 0) << name.size();
        ASSERT_TRUE(set(p.pointEntity) && set(p.pointBlock)) << name.size();
        // Flattens the extended data of every application into one text of type and value, in
        // order. Types without a readable value here, such as reals, enter with their type number
        // alone.
        auto all = [](const ads_name ent) {
            Chain x(get_xdata(const_cast<long*>(ent), "*"));
            std::string out;
            for (const resbuf* rb = x.rb; rb; rb = rb->rbnext) {
                out += std::to_string(rb->restype) + ":";
                if (rb->restype == 1070) out += std::to_string(rb->resval.rint);
                else if (rb->restype >= 1000 && rb->restype <= 1005 && rb->resval.rstring) out += rb->resval.rstring;
                out += ";";
            }
            return out;
        };
        EXPECT_EQ(all(p.pointEntity), all(p.pointBlock)) << name.size();
        // Equality would also hold for two empty lists, so the presence of both applications is
        // checked separately.
        EXPECT_NE(all(p.pointEntity).find("1001:TARNEX;"), std::string::npos) << name.size();
        EXPECT_NE(all(p.pointEntity).find("1001:PNTNO;"), std::string::npos) << name.size();
    }
}

TEST_F(PointDrawTest, PlainPointWithoutTextsOrTags)
{
    PointDrawMgr mgr(0, false);
    PointDraw p;
    const double xyz[3] = {1, 2, 3};
    // The number, elevation and description texts are empty, so the point block is neither
    // inserted nor defined. The point name "5" is a separate argument and still reaches the PNTNO
    // data.
    p.SetPoint("SRVPNO1", xyz, 1, 1, 0, "", "5", "", "", "A", "B", "C", "D", 3);
    ASSERT_EQ(mgr.Draw(&p), 0);
    EXPECT_EQ(cadhost::entity_handles().size(), 1u);
    EXPECT_FALSE(set(p.pointBlock));
    EXPECT_FALSE(set(p.symbol));
    ASSERT_TRUE(set(p.pointEntity));
    EXPECT_EQ(data(p.pointEntity).str(0), "POINT");
    EXPECT_EQ(xdata(p.pointEntity, "TARNEX").rb, nullptr);
    EXPECT_EQ(xdata(p.pointEntity, "PNTNO").str(1000), "5");
    EXPECT_FALSE(cadhost::block_exists("SRVPNO1"));
}

TEST_F(PointDrawTest, SymbolOnlyRecord)
{
    PointDrawMgr mgr(0, false);
    PointDraw p;
    const double xyz[3] = {5, 5, 0};
    // Without a SetPoint call the record has a symbol but no point: a single INSERT is drawn, and
    // it carries no PNTNO data.
    p.SetSymbol("MH", xyz, 1, 1, 0, "MANHOLES");
    ASSERT_EQ(mgr.Draw(&p), 0);
    EXPECT_EQ(cadhost::entity_handles().size(), 1u);
    ASSERT_TRUE(set(p.symbol));
    EXPECT_EQ(data(p.symbol).str(8), "MANHOLES");
    EXPECT_EQ(xdata(p.symbol, "PNTNO").rb, nullptr);
    EXPECT_FALSE(set(p.pointEntity));
}

TEST_F(PointDrawTest, Spt0AndEmptySymbolsDrawNoSymbol)
{
    PointDrawMgr mgr(0, false);
    // SPT0 is recognized in any mix of case and with a folder or extension around it. Draw still
    // returns 0, because having no symbol is a normal result and not a failure.
    for (const char* name : {"SPT0", "spt0", "C:\\SYM\\Spt0.dwg", "/x/SPT0.DXF", ""}) {
        PointDraw p;
        const double xyz[3] = {0, 0, 0};
        p.SetSymbol(name, xyz, 1, 1, 0, "S");
        EXPECT_EQ(mgr.Draw(&p), 0) << name;
        EXPECT_FALSE(set(p.symbol)) << name;
    }
    EXPECT_TRUE(cadhost::entity_handles().empty());
    EXPECT_FALSE(cadhost::block_exists("SPT0"));
}

TEST_F(PointDrawTest, DefinitionLayersOfAttributesAreKept)
{
    PointDrawMgr mgr(0, false);
    PointDraw p;
    const double xyz[3] = {0, 0, 0};
    // These three layer names stand for the layers in the block definition: they are neither given
    // to the attributes nor created as layers.
    p.SetPoint("SRVPNO1", xyz, 1, 1, 0, "1", "1", "2", "3", "PNTNO", "PNTELEV", "PNTDESC", "PTS", 0);
    ASSERT_EQ(mgr.Draw(&p), 0);
    for (const auto& [tag, value] : attribs(p.pointBlock)) EXPECT_NE(value.second.rfind("PNT", 0), 0u) << tag;
    EXPECT_FALSE(cadhost::table_has("LAYER", "PNTNO"));
    EXPECT_FALSE(cadhost::table_has("LAYER", "PNTELEV"));
    EXPECT_FALSE(cadhost::table_has("LAYER", "PNTDESC"));
}

TEST_F(PointDrawTest, ColoursAndExistingLayers)
{
    ASSERT_TRUE(cadhost::ensure_layer("PNTZ", 9));
    PointDrawMgr mgr(0, false);
    PointDraw p;
    fill_point(p);
    add_symbol(p);
    // The colours go in the order number, elevation, description, point, symbol. They apply to
    // layers that drawing creates: PNTZ exists already and keeps 9 instead of taking 12.
    p.SetColours(11, 12, 13, 14, 15);
    ASSERT_EQ(mgr.Draw(&p), 0);
    EXPECT_EQ(layer_colour("PNTNUM"), 11);
    EXPECT_EQ(layer_colour("PNTZ"), 9);
    EXPECT_EQ(layer_colour("PNTD"), 13);
    EXPECT_EQ(layer_colour("PTS"), 14);
    EXPECT_EQ(layer_colour("SYM"), 15);
}

TEST_F(PointDrawTest, ElevationDecoration)
{
    // The settings are in place before the manager is built, because its constructor reads them.
    set_lisp_text("elev_prefix", "EL=");
    set_lisp_short("lp_digits", 2);
    PointDrawMgr mgr(0, false);
    PointDraw p;
    fill_point(p);
    p.SetElevText("102.35");
    ASSERT_EQ(mgr.Draw(&p), 0);
    EXPECT_EQ(attribs(p.pointBlock).at("ELEV2").first, "EL=02.35");
    // The prefix and the cut go into the attribute and not into the record, so drawing the same
    // record again would not decorate the text twice.
    EXPECT_STREQ(p.elevText.buffer, "102.35");

    struct Case {
        const char* text;
        int digits;
        const char* expected;
    };
    // The digits count from the decimal point to the left: "123.45" with 2 keeps "23.45". Text
    // before the number and a minus sign are kept, so "-1234" with 3 gives "-234". A count of 0,
    // or a number with no more digits than the count, changes nothing.
    const Case cases[] = {{"123.45", 2, "23.45"}, {"EL 123.4", 2, "EL 23.4"}, {"123.45", 0, "123.45"},
                          {".5", 1, ".5"},        {"12", 2, "12"},           {"abc", 2, "abc"},
                          {"-1234", 3, "-234"},   {"", 2, ""}};
    for (const Case& c : cases) {
        qlString text(c.text);
        elevation_digits(&text, c.digits);
        EXPECT_STREQ(text.buffer, c.expected) << c.text;
    }
}

TEST_F(PointDrawTest, SystemVariablesAreRestored)
{
    set_sysvar_short("OSMODE", 35);
    set_sysvar_short("ATTREQ", 0);
    set_sysvar_short("ATTDIA", 1);
    set_sysvar_real("ANGBASE", 0.5);
    {
        PointDrawMgr mgr(0, false);
        // ANGBASE is changed as soon as the manager is constructed, while OSMODE, ATTREQ and
        // ATTDIA wait for the first point.
        EXPECT_DOUBLE_EQ(cadhost::sysvar_real("ANGBASE"), 0.0);
        EXPECT_EQ(cadhost::sysvar_int("OSMODE"), 35);  // untouched until the first point
        PointDraw p;
        fill_point(p);
        ASSERT_EQ(mgr.Draw(&p), 0);
        EXPECT_EQ(cadhost::sysvar_int("OSMODE"), 0);
        EXPECT_EQ(cadhost::sysvar_int("ATTREQ"), 1);
        EXPECT_EQ(cadhost::sysvar_int("ATTDIA"), 0);
        EXPECT_EQ(attribs(p.pointBlock).at("PT#").first, "12");  // answered although ATTREQ was 0
        mgr.ReadSettings();  // the drawing command reads the settings again
        // Reading the settings again must not take the changed values for the user's own;
        // otherwise OSMODE would be restored to 0 instead of 35.
        mgr.ReadSettings();
    }
    EXPECT_EQ(cadhost::sysvar_int("OSMODE"), 35);
    EXPECT_EQ(cadhost::sysvar_int("ATTREQ"), 0);
    EXPECT_EQ(cadhost::sysvar_int("ATTDIA"), 1);
    EXPECT_DOUBLE_EQ(cadhost::sysvar_real("ANGBASE"), 0.5);
    EXPECT_EQ(calls_of("vx:set_pointsnap"), (std::vector<std::string>{"(vx:set_pointsnap 0)", "(vx:set_pointsnap 1)"}));
}

TEST_F(PointDrawTest, ManagerThatDrawsNothingChangesNothing)
{
    set_sysvar_short("OSMODE", 7);
    set_sysvar_short("ATTREQ", 0);
    set_sysvar_real("ANGBASE", 1.25);
    {
        PointDrawMgr mgr(0, false);
        // Nothing is drawn here, so ANGBASE is the one variable that needs restoring, and point
        // snap is not touched at all.
        mgr.ReadSettings();
    }
    EXPECT_EQ(cadhost::sysvar_int("OSMODE"), 7);
    EXPECT_EQ(cadhost::sysvar_int("ATTREQ"), 0);
    EXPECT_DOUBLE_EQ(cadhost::sysvar_real("ANGBASE"), 1.25);
    EXPECT_TRUE(calls_of("vx:set_pointsnap").empty());
}

TEST_F(PointDrawTest, LinkedPointIsMadeByTheCompanion)
{
    set_lisp_short("linkon1", 1);
    set_lisp_text("crdfile", kCrd);
    PointDrawMgr mgr(0, false);
    EXPECT_STREQ(mgr.crdFile.buffer, kCrd);
    PointDraw p;
    fill_point(p);
    ASSERT_EQ(mgr.Draw(&p), 0);
    EXPECT_EQ(calls_of("vx:crd_reactor"),
              (std::vector<std::string>{"(vx:crd_reactor \"C:\\JOB\\SITE.CRD\" \"12\" (100 200 101.25) 1)"}));
    // The companion makes this POINT, but its layer and its PNTNO data still have to be as for a
    // point the manager makes.
    ASSERT_TRUE(set(p.pointEntity));
    EXPECT_EQ(data(p.pointEntity).str(8), "PTS");
    EXPECT_EQ(xdata(p.pointEntity, "PNTNO").str(1000), "12");
    // The flag that marks a running draw must be off again afterwards; an unset symbol and nil
    // both count as off.
    Chain running(nullptr);
    acedGetSym("bPointDrawRunning", &running.rb);
    EXPECT_TRUE(!running.rb || running.rb->restype == RTNIL);

    // A record that refuses the link gets a plain POINT.
    PointDraw q;
    fill_point(q, "13");
    // The refusal belongs to the record. The manager keeps linking, but the count of reactor calls
    // stays at one.
    q.SetNoLink();
    ASSERT_EQ(mgr.Draw(&q), 0);
    EXPECT_EQ(calls_of("vx:crd_reactor").size(), 1u);
    EXPECT_EQ(data(q.pointEntity).str(0), "POINT");
}

TEST_F(PointDrawTest, FailedCompanionCallTagsNothing)
{
    const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
    // This line is the last entity when the companion call fails. If the manager then simply took
    // the last entity as its new point, the line would be moved to another layer and tagged.
    Chain line(acutBuildList(RTDXF0, "LINE", 10, a, 11, b, 0));
    ASSERT_EQ(acdbEntMake(line.rb), RTNORM);
    ads_name lineName;
    acdbEntLast(lineName);
    fail_companion("vx:crd_reactor");
    PointDrawMgr mgr(0, false);
    mgr.SetCrdFile(kCrd, 1);
    mgr.SetTarnexTags(1);
    PointDraw p;
    fill_point(p);
    ASSERT_EQ(mgr.Draw(&p), 0);
    EXPECT_TRUE(printed("\nError in calling \"crd:reactor.\"\n"));
    EXPECT_FALSE(set(p.pointEntity));
    Chain l = data(lineName);
    EXPECT_EQ(l.str(8), "0");
    EXPECT_EQ(xdata(lineName, "PNTNO").rb, nullptr);
    EXPECT_EQ(xdata(lineName, "TARNEX").rb, nullptr);
    EXPECT_TRUE(set(p.pointBlock));  // the point block is still drawn
}

TEST_F(PointDrawTest, GroupHoldsSymbolBlockAndPointInOrder)
{
    set_lisp_text("groupon", "1");
    PointDrawMgr mgr(0, false);
    EXPECT_EQ(mgr.groupon, 1);
    PointDraw p;
    fill_point(p);
    add_symbol(p);
    ASSERT_EQ(mgr.Draw(&p), 0);
    // Reactions are suspended once before the group is made and resumed once after it.
    EXPECT_EQ(calls_of("vx:set_reaction"), (std::vector<std::string>{"(vx:set_reaction 0)", "(vx:set_reaction 1)"}));
    const std::vector<std::string> members = group_members("point_draw_group.dxf");
    EXPECT_EQ(members, (std::vector<std::string>{cadhost::handle_text(p.symbol), cadhost::handle_text(p.pointBlock),
                                                 cadhost::handle_text(p.pointEntity)}));

    // Each reading replaces the former value: "0" switches grouping off, and after a "1" has been
    // read, removing the variable switches it off too.
    set_lisp_text("groupon", "0");
    mgr.ReadSettings();
    EXPECT_EQ(mgr.groupon, 0);
    acedPutSym("groupon", nullptr);
    set_lisp_text("groupon", "1");
    mgr.ReadSettings();
    acedPutSym("groupon", nullptr);
    mgr.ReadSettings();
    EXPECT_EQ(mgr.groupon, 0);
}

TEST_F(PointDrawTest, GroupWithoutSymbolHoldsPointThenBlock)
{
    set_lisp_text("groupon", "1");
    PointDrawMgr mgr(0, false);
    PointDraw p;
    fill_point(p);
    ASSERT_EQ(mgr.Draw(&p), 0);
    // Without a symbol the POINT comes before the block, the reverse of their order in a group
    // that has one.
    EXPECT_EQ(group_members("point_draw_group_plain.dxf"),
              (std::vector<std::string>{cadhost::handle_text(p.pointEntity), cadhost::handle_text(p.pointBlock)}));
}

TEST_F(PointDrawTest, FailedPointBlockEndsThePoint)
{
    set_lisp_text("groupon", "1");
    PointDrawMgr mgr(0, false);
    PointDraw p;
    const double xyz[3] = {0, 0, 0};
    // The block name has no definition, so Draw returns 1. The POINT was already drawn and stays
    // in the drawing, but the record gets no group, and so reactions are not suspended.
    p.SetPoint("NOSUCHBLOCK", xyz, 1, 1, 0, "1", "1", "", "", "A", "B", "C", "PTS", 0);
    EXPECT_EQ(mgr.Draw(&p), 1);
    EXPECT_TRUE(printed("\nSymbol NOSUCHBLOCK failed to be inserted.\n"));
    EXPECT_TRUE(set(p.pointEntity));
    EXPECT_FALSE(set(p.pointBlock));
    EXPECT_TRUE(calls_of("vx:set_reaction").empty());  // no group
}

TEST_F(PointDrawTest, ReactionsNestAndAreResumedOnDestruction)
{
    {
        PointDrawMgr mgr(0, false);
        // Suspensions are counted: the first one calls the companion with 0, and only the resume
        // that matches it calls with 1.
        mgr.SuspendReactions();
        mgr.SuspendReactions();
        EXPECT_EQ(calls_of("vx:set_reaction"), (std::vector<std::string>{"(vx:set_reaction 0)"}));
        mgr.ResumeReactions();
        EXPECT_EQ(calls_of("vx:set_reaction").size(), 1u);
        mgr.ResumeReactions();
        EXPECT_EQ(calls_of("vx:set_reaction").back(), "(vx:set_reaction 1)");
        clear_calls();
        mgr.SuspendReactions();
        mgr.SuspendReactions();
        // Three suspensions are left open here; the destructor answers them with one single
        // resume.
        mgr.SuspendReactions();
    }
    EXPECT_EQ(calls_of("vx:set_reaction"), (std::vector<std::string>{"(vx:set_reaction 0)", "(vx:set_reaction 1)"}));
    fail_companion("vx:set_reaction");
    {
        PointDrawMgr mgr(0, false);
        mgr.SuspendReactions();
        mgr.ResumeReactions();
    }
    EXPECT_TRUE(printed("\nError in calling \"crd:set_reaction.\"\n"));
}

TEST_F(PointDrawTest, PointListAndCopies)
{
    PointDrawMgr mgr(0, false);
    PointDraw out;
    out.SetElevText("kept");
    // An empty list gives 7 and leaves the target record unchanged.
    EXPECT_EQ(mgr.NextPoint(&out), 7);
    EXPECT_STREQ(out.elevText.buffer, "kept");
    for (const char* name : {"1", "2"}) {
        auto* p = new PointDraw();
        fill_point(*p, name);
        p->SetCrdName("C:\\OTHER.CRD");
        AttributePair pair;
        pair.tag = "ROOM";
        pair.value = "4";
        // The pair is a local that ends with this pass of the loop, while its value is read
        // further down, so the record has to keep a copy.
        p->SetAttributes(&pair);
        mgr.AddPoint(p);
    }
    ASSERT_EQ(mgr.NextPoint(&out), 0);
    EXPECT_STREQ(out.pointName.buffer, "1");
    ASSERT_NE(out.attributes, nullptr);
    EXPECT_STREQ(out.attributes->value.buffer, "4");
    char crd[kCrdPathReadSize];
    EXPECT_STREQ(out.GetCrdName(crd, sizeof crd), "C:\\OTHER.CRD");
    PointDraw copy(out);
    EXPECT_STREQ(copy.pointLayer.buffer, "PTS");
    EXPECT_NE(copy.attributes, out.attributes);
    // The first point has been taken out by NextPoint, so the detached list holds just the second.
    // It now belongs to the caller, who deletes it.
    PointDraw* rest = mgr.DetachPoints();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->next, nullptr);
    delete rest;
    EXPECT_EQ(mgr.NextPoint(&out), 7);
}

TEST_F(PointDrawTest, LayerNamesOfTheSetters)
{
    ASSERT_TRUE(cadhost::ensure_layer("ROADS"));
    // Makes ROADS the current layer, which the name setters put in place of a leading "clayer"
    // whatever its case.
    cadhost::force_sysvar("CLAYER", *Chain(acutBuildList(RTSTR, "ROADS", 0)).rb);
    PointDraw p;
    p.SetPointLayer("clayer-PTS");
    EXPECT_STREQ(p.pointLayer.buffer, "ROADS-PTS");
    // Blanks at the ends are dropped and a character not allowed in layer names becomes an
    // underscore; names that are too long are cut to kLayerNameMax.
    p.SetNumberLayer(" a:b ");
    EXPECT_STREQ(p.numberLayer.buffer, "a_b");
    p.SetDescLayer(std::string(200, 'L').c_str());
    EXPECT_EQ(p.descLayer.GetLength(), kLayerNameMax);
    // The symbol layer keeps the word as given, unlike the point layer above.
    p.SetSymbolLayer("CLAYER");
    EXPECT_STREQ(p.symbolLayer.buffer, "CLAYER");
    // The stored flag is the opposite of the argument: 0 stores 1, and a nonzero value such as 3
    // stores 0.
    p.SetPntnoFlag(0);
    EXPECT_EQ(p.pntnoFlag, 1);
    p.SetPntnoFlag(3);
    EXPECT_EQ(p.pntnoFlag, 0);
}

TEST_F(PointDrawTest, ErasingAPointAndItsSymbol)
{
    PointDrawMgr mgr(0, false);
    PointDraw p;
    fill_point(p);
    add_symbol(p);
    ASSERT_EQ(mgr.Draw(&p), 0);
    // The names are copied because ErasePoint clears those in the record, and the checks
    // afterwards need them.
    ads_name block, point, sym;
    ads_name_set(p.pointBlock, block);
    ads_name_set(p.pointEntity, point);
    ads_name_set(p.symbol, sym);
    mgr.ErasePoint(&p);
    EXPECT_TRUE(cadhost::is_erased(block));
    EXPECT_TRUE(cadhost::is_erased(point));
    EXPECT_TRUE(cadhost::is_erased(sym));
    MtENameArray names(0);
    EXPECT_EQ(p.GetEntities(&names, true), 0);
    // Deleting an erased entity by name brings it back in this kind of database, so the second
    // call relies on the cleared names.
    mgr.ErasePoint(&p);  // nothing left: nothing restored
    EXPECT_TRUE(cadhost::is_erased(block));

    PointDraw other;
    const double xyz[3] = {0, 0, 0};
    Chain lone(acutBuildList(RTDXF0, "POINT", 10, xyz, 0));
    ASSERT_EQ(acdbEntMake(lone.rb), RTNORM);
    // A record may hold nothing but this entity. It then counts as the main entity and is erased
    // with the point.
    acdbEntLast(other.otherEntity);
    ads_name main;
    other.GetMainEntity(main);
    EXPECT_TRUE(ads_name_equal(main, other.otherEntity));
    ads_name keep;
    ads_name_set(other.otherEntity, keep);
    other.ErasePoint();
    EXPECT_TRUE(cadhost::is_erased(keep));
}

TEST_F(PointDrawTest, LeadersAreWrittenAndErased)
{
    PointDrawMgr mgr(0, false);
    PointDraw p;
    fill_point(p);
    ASSERT_EQ(mgr.Draw(&p), 0);
    const double a[3] = {0, 0, 0}, b[3] = {5, 5, 0};
    ads_name set = {0, 0}, l1, l2;
    for (ads_name* l : {&l1, &l2}) {
        Chain line(acutBuildList(RTDXF0, "LINE", 10, a, 11, b, 0));
        ASSERT_EQ(acdbEntMake(line.rb), RTNORM);
        acdbEntLast(*l);
    }
    // The first call, without a set, creates one; the second adds to it in place.
    acedSSAdd(l1, nullptr, set);
    acedSSAdd(l2, set, set);
    p.SetLeaders(set);
    // The set can go now, because the leaders are remembered by their handles in the extended data
    // of the point block.
    acedSSFree(set);
    Chain x = xdata(p.pointBlock, "MTLEADER");
    EXPECT_EQ(x.str(1005, 0), cadhost::handle_text(l2));  // the chain lists the set backwards
    EXPECT_EQ(x.str(1005, 1), cadhost::handle_text(l1));
    PointDraw copy(p);
    // The copy has its own handle list, which the erasing of the original below does not depend
    // on.
    ASSERT_NE(copy.leaderHandles, nullptr);
    p.ErasePoint();
    EXPECT_TRUE(cadhost::is_erased(l1));
    EXPECT_TRUE(cadhost::is_erased(l2));
    EXPECT_EQ(p.leaderHandles, nullptr);
}

TEST_F(PointDrawTest, DrawnPointsSurviveADxfRoundTrip)
{
    {
        PointDrawMgr mgr(0, false);
        mgr.SetCrdFile(kCrd, 0);
        mgr.SetTarnexTags(1);
        PointDraw p;
        fill_point(p);
        add_symbol(p, "CP");
        AttributePair code;
        code.tag = "CODE";
        code.value = "CP1";
        p.SetAttributes(&code);
        // Replaces the block chosen by fill_point with one that has a CODE attribute, to be filled
        // from the attribute pair.
        p.blockName = "SRVPNO7";
        ASSERT_EQ(mgr.Draw(&p), 0);
        PointDraw q;
        const double xyz[3] = {110, 210, 99};
        fill_point(q, "13", xyz);
        // The record's own file takes precedence over the manager's, so this point must come back
        // with OLD.CRD and the other with SITE.CRD.
        q.SetCrdName("C:\\JOB\\OLD.CRD");
        ASSERT_EQ(mgr.Draw(&q), 0);
    }
    // The process number keeps test processes running side by side from writing the same file.
    const std::string file = ::testing::TempDir() + std::to_string(getpid()) + "_point_draw_roundtrip.dxf";
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(file, &error)) << error;
    expect_dxf_audit_clean(file);
    cadhost::reset_drawing();
    // With the index forgotten, the file names read below must come from the loaded drawing and
    // not from memory left by the drawing step.
    crd_file_index_forget();
    ASSERT_TRUE(cadhost::load_dxf(file, &error)) << error;
    std::remove(file.c_str());
    EXPECT_EQ(cadhost::check_drawing(), "");

    int inserts = 0, points = 0;
    std::map<std::string, std::string> crdOfPoint;
    for (uint64_t h : cadhost::entity_handles()) {
        ads_name ent;
        ASSERT_TRUE(cadhost::name_of_handle(h, ent));
        Chain d = data(ent);
        const std::string type = d.str(0);
        if (type == "POINT") {
            ++points;
            qlString crd;
            AcDbObjectId id;
            acdbGetObjectId(id, ent);
            AcDbObject* obj = nullptr;
            ASSERT_EQ(acdbOpenObject(obj, id, AcDb::kForRead), Acad::eOk);
            qlString name;
            EXPECT_EQ(pntno_xdata_read(obj, &crd, &name, nullptr, nullptr), 1);
            // Closed before the next pass, so that the object does not stay open while other
            // entities are read.
            obj->close();
            crdOfPoint[name.buffer] = crd.buffer;
        }
        if (type == "INSERT") ++inserts;
        if (d.str(2) == "SRVPNO7") {
            const auto a = attribs(ent);
            EXPECT_EQ(a.at("CODE").first, "CP1");
            EXPECT_EQ(a.at("PT#").first, "12");
            EXPECT_EQ(a.at("ELEV2").second, "PNTZ");
            EXPECT_EQ(tarnex_text(ent), std::string(kCrd) + "|12|TREE");
        }
        if (d.str(2) == "CP") {
            EXPECT_EQ(xdata(ent, "SPT").integer(1070), 1);
        }
    }
    EXPECT_EQ(points, 2);
    // The first record gives its point block and the CP symbol, the second gives its point block
    // alone.
    EXPECT_EQ(inserts, 3);
    EXPECT_EQ(crdOfPoint["12"], kCrd);
    EXPECT_EQ(crdOfPoint["13"], "C:\\JOB\\OLD.CRD");
    EXPECT_TRUE(cadhost::block_exists("SRVPNO7"));
    EXPECT_TRUE(cadhost::table_has("APPID", "PNTNO"));
}

TEST_F(PointDrawTest, OtherModesDrawNothing)
{
    PointDrawMgr reserved(3, false);
    PointDraw p;
    fill_point(p);
    EXPECT_EQ(reserved.GetMode(), 3);
    // Draw tells the two cases apart: 5 for the reserved mode 3, and 2 for a mode it does not
    // know.
    EXPECT_EQ(reserved.Draw(&p), 5);
    PointDrawMgr unknown(9, false);
    EXPECT_EQ(unknown.Draw(&p), 2);
    EXPECT_TRUE(cadhost::entity_handles().empty());
    PointDrawMgr normal(0, true);
    EXPECT_EQ(normal.GetMode(), 1);
    EXPECT_EQ(normal.compareCrdNames, 1);
}

}  // namespace
