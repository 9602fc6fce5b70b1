// The module's calls of the companion functions against their stand-ins.
#include "drawing/companion_calls.h"
#include "drawing/point_draw.h"
#include "drawing/point_draw_mgr.h"
#include "point_fixture.h"

#include "util/qlstring.h"

#include <string>
#include <vector>

namespace {

class PointCompanions : public PointDrawingTest {};

TEST_F(PointCompanions, PointGroupsAreCreatedParsedAndPicked)
{
    // With no group created yet the pick is cancelled, and the caller's string must keep its old
    // text.
    qlString picked("old");
    EXPECT_EQ(call_pick_group("C:\\A.CRD", &picked), RTCAN);
    EXPECT_STREQ(picked.buffer, "old");

    std::string members;
    // The even numbers from 2 to 600 take 847 digits and 299 commas, 1146 characters in total.
    for (int i = 1; i <= 300; ++i) members += (i > 1 ? "," : "") + std::to_string(i * 2);
    ASSERT_GT(members.size(), 1000u);  // three long-text pieces
    EXPECT_EQ(call_create_point_group("C:\\A.CRD", "TREES", "trees of the site", members.c_str()), RTNORM);
    EXPECT_EQ(call_create_point_group("C:\\A.CRD", "MH", "", "7-9"), RTNORM);
    EXPECT_EQ(call_create_point_group("C:\\A.CRD", "", "", "1"), RTERROR);

    // Group references are replaced in place by their members, while the plain part 1-5 stays.
    // Both spellings, "GROUP:" and "group " with a blank, are accepted, and the case of group
    // names and of the file path does not matter.
    qlString range("1-5,GROUP:mh,group trees");
    EXPECT_EQ(call_parse_range("c:\\a.crd", &range), RTNORM);
    EXPECT_EQ(std::string(range.buffer), "1-5,7-9," + members);

    qlString unknown("GROUP:NONE");
    EXPECT_NE(call_parse_range("C:\\A.CRD", &unknown), RTNORM);
    EXPECT_STREQ(unknown.buffer, "GROUP:NONE");

    EXPECT_EQ(call_pick_group("C:\\A.CRD", &picked), RTNORM);
    EXPECT_STREQ(picked.buffer, "GROUP:TREES");
    EXPECT_EQ(call_pick_group("C:\\B.CRD", &picked), RTCAN);

    const std::vector<std::string> received = calls_of("vx:pointgroupmanager");
    ASSERT_GE(received.size(), 3u);
    // Entry 0 is the cancelled pick, so entry 1 is the first creation. The comparison covers the
    // beginning of the text up to where the member list starts.
    EXPECT_EQ(received[1].rfind("(vx:pointgroupmanager \"C:\\A.CRD\" \"CreateGroup\" \"TREES\" \"trees of the site\" \"", 0), 0u);
}

TEST_F(PointCompanions, ReactionStateGoesBackAndForth)
{
    short previous = -1;
    EXPECT_EQ(call_set_reaction(0, &previous), RTNORM);
    EXPECT_EQ(previous, 1);
    // The same variable is passed as new state and as result: the 1 is handed in to restore the
    // state, and the 0 set before comes back.
    EXPECT_EQ(call_set_reaction(previous, &previous), RTNORM);
    EXPECT_EQ(previous, 0);
    fail_companion("vx:set_reaction");
    previous = 42;
    EXPECT_NE(call_set_reaction(0, &previous), RTNORM);
    // A failed call must leave the caller's variable alone, otherwise a later restore would use a
    // made-up state.
    EXPECT_EQ(previous, 42);
    EXPECT_TRUE(printed("\nError in calling \"crd:set_reaction.\"\n"));
}

TEST_F(PointCompanions, CallsCarryTheirArgumentLists)
{
    const double at[3] = {1, 2, 3};
    ads_name none = {0, 0};
    EXPECT_EQ(call_gisutil_point(at, "7", "desc", "PTS", "TREE", 0.5, 7), RTNORM);
    EXPECT_EQ(call_pond_util("/u/", "POND.TPL", none), RTNORM);
    EXPECT_EQ(call_openhelp("/u/"), RTNORM);
    EXPECT_EQ(call_crdedit("C:\\A.CRD", "/p/"), RTNORM);
    EXPECT_EQ(call_cogoutil("/u/", 61, "1-9"), RTNORM);
    EXPECT_EQ(call_tplmake("/u/", "/p/", "/t/", "A.TPL", 1, 0), RTNORM);
    EXPECT_EQ(call_mtedit("/t/moltrprt.tmp", "/u/"), RTNORM);
    EXPECT_EQ(call_gis_smart_prompting("/p/gis_links.xml"), RTNORM);
    EXPECT_EQ(call_moltutil_text("/u/", 38, "help"), RTNORM);
    // Some numbers in these lists are added by the wrappers and do not appear in the calls above,
    // such as the 34 of vx:gisutil and the 23 of vx:gis_smart_prompting. The whole log is
    // compared, so the rows must follow the order of the calls.
    const std::vector<std::string> expected = {
        "(vx:gisutil 34 (1 2 3) \"7\" \"desc\" \"PTS\" \"TREE\" 0.5 7)",
        "(vx:pond_util \"/u/\" 1 \"POND.TPL\" <Entity>)",
        "(vx:openhelp \"/u/\")",
        "(vx:crdedit \"C:\\A.CRD\" \"/p/\")",
        "(vx:cogoutil \"/u/\" 61 \"1-9\")",
        "(vx:tplmake \"/u/\" 1 \"/p/\" \"/t/\" \"/t/\" \"A.TPL\" 1 0 1)",
        "(vx:mtedit \"/t/moltrprt.tmp\" \"/u/\")",
        "(vx:gis_smart_prompting 23 \"/p/gis_links.xml\")",
        "(vx:moltutil \"/u/\" 38 \"help\")",
    };
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(cadhost::entity_handles().size(), 1u);  // the point of vx:gisutil
    fail_companion("vx:crd_reactor");
    EXPECT_NE(call_crd_reactor("C:\\A.CRD", "1", at, 1), RTNORM);
    EXPECT_TRUE(printed("\nError in calling \"crd:reactor.\"\n"));
    EXPECT_EQ(cadhost::entity_handles().size(), 1u);
}

TEST_F(PointCompanions, UnknownCompanionFailsQuietlyForTheCaller)
{
    qlString layer("kept");
    cadhost::unload_module(companions);
    // Cleared together with the unload, since the handle no longer stands for a loaded module.
    companions = nullptr;
    EXPECT_EQ(call_moltutil_choose_layer("/u/", &layer), RTERROR);
    EXPECT_STREQ(layer.buffer, "kept");
    EXPECT_EQ(call_openhelp("/u/"), RTERROR);
}

TEST_F(PointCompanions, CompanionPointModeWithoutItsModule)
{
    // In mode 2 the point is left to gisutil; without that module Draw returns 8 and reports it
    // before any companion call is logged.
    PointDrawMgr mgr(2, false);
    PointDraw p;
    const double xyz[3] = {1, 2, 0};
    p.SetPoint("SRVPNO1", xyz, 1, 1, 0, "5", "5", "", "", "A", "B", "C", "PTS", 0);
    EXPECT_EQ(mgr.Draw(&p), 8);
    EXPECT_TRUE(printed("\nError, could not load gisutil.dll.\n"));
    EXPECT_TRUE(calls_of("vx:gisutil").empty());
}

}  // namespace
