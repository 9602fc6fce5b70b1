// The inspector's data and lists over a drawing the drawing command made from a small survey
// (loaded into this process), and over entities tagged by hand for the grouping rules and the
// damaged tags.
#include "drawing_tags.h"
#include "inspector_fixture.h"

#include "inspector/inspector_data.h"
#include "inspector/inspector_window.h"

#include "coordfiles/crd_range.h"
#include "dialogs/pop_dialog.h"
#include "drawing/point_xdata.h"
#include "util/db_helpers.h"
#include "util/progress.h"
#include "util/ename_array.h"
#include "util/lisp_vars.h"
#include "drawing/entity_utils.h"

#include "cadhost/commands.h"

#include "cadhost/answers.h"

#include "cadhost/db.h"
#include "cadhost/dbobjects.h"
#include "cadhost/dxf.h"
#include "cadhost/selection.h"
#include "common/host_reset.h"
#include "common/transcript.h"

#include <cmath>
#include <set>

namespace {

using namespace inspector_test;

// The survey drawn once for the whole suite.
class InspectorDrawing : public ::testing::Test {
protected:
    static fs::path folder;
    PopDialog* d = nullptr;
    InspectorData* data = nullptr;

    // The survey is drawn once by a child cadhost process and saved as drawn.dxf. Each test then
    // loads that file into its own process, so the tests share a file on disk but no entities in
    // memory. The process id in the folder name keeps parallel runs apart.
    static void SetUpTestSuite()
    {
        folder = fs::temp_directory_path() / ("inspector_drawing_" + std::to_string(getpid()));
        // A folder left by an earlier run with the same process id has to go first, because
        // copy_file throws when its target already exists.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* f : {"survey.fld", "fld2tnx.ini"}) fs::copy_file(source_path(std::string("examples/") + f), folder / f);
        // An empty raw name gives each history note the text "Typed in", so no raw file is tied to
        // these points.
        write_survey_crd((folder / "site.crd").string(), [](const char*) { return std::string(); });
        write_text((folder / "draw.lsp").string(),
                   "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
                   "(setq crdfile \"site.crd\" linkon1 0)\n(vx:tarnex " + tarnex_arguments(3) + ")\n");
        // The cd comes first because draw.lsp names its folders as "./" and the coordinate file as
        // plain "site.crd". Both resolve against the working directory of the child process.
        const CommandResult r = run_command("cd " + folder.string() + " && " + bin_path("cadhost") + " --module " +
                                            bin_path("tarnex.arx") + " --module " + bin_path("companions.arx") +
                                            " --save drawn.dxf draw.lsp");
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }

    // The order matters: the host is emptied before the drawing is loaded, and the tiles are added
    // before anything is bound to the dialog. The callbacks used below are passed a dialog, a key
    // and a reason but no InspectorData, which is why bind_inspector is called here.
    void SetUp() override
    {
        start_fresh_host();
        std::string error;
        ASSERT_TRUE(cadhost::load_dxf((folder / "drawn.dxf").string(), &error)) << error;
        // Both flags are globals that outlive a test, so one that ended while isolated or
        // highlighted would otherwise pass its state to the next.
        isolated_flag = highlighted_flag = 0;
        d = new PopDialog(nullptr, nullptr);
        ASSERT_EQ(d->Create(0, 0, 0, 1, 0, 0, 1), 1);
        d->SetWindowTextA("Field to Tarnex Inspector");
        add_inspector_tiles(d, nullptr);
        data = new InspectorData((folder / "site.crd").string().c_str());
        bind_inspector(d, data, nullptr);
    }
    void TearDown() override
    {
        // Unbound before the deletes, so that the binding never points at a deleted dialog or data
        // object.
        bind_inspector(nullptr, nullptr, nullptr);
        delete data;
        delete d;
        reset_host();
    }

    // Reads items from index 0 until GetListItem stops returning 1, so no row count is needed and
    // an empty list gives an empty vector.
    std::vector<std::string> rows(const char* key) const
    {
        std::vector<std::string> out;
        for (int i = 0;; ++i) {
            qlString t;
            if (d->GetListItem(key, i, &t) != 1) break;
            out.push_back(t.buffer);
        }
        return out;
    }
    // Matches the whole row text and returns the first such row, counted from 0, or -1 when there
    // is none.
    int row_of(const char* key, const std::string& text) const
    {
        std::vector<std::string> all = rows(key);
        auto it = std::find(all.begin(), all.end(), text);
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }
    // The empty value clears the old selection, then each SetTileInt adds one row to it. No
    // callback runs here, so a test calls ShowCodes, ShowInstances or ShowPoints itself
    // afterwards. A missing row ends only this helper; the calling test goes on.
    void select(const char* key, std::initializer_list<const char*> texts)
    {
        d->SetTile(key, "");
        for (const char* t : texts) {
            const int r = row_of(key, t);
            ASSERT_GE(r, 0) << key << " has no row " << t;
            d->SetTileInt(key, r);
        }
    }
    std::string tile(const char* key) const
    {
        qlString v;
        d->GetTileString(key, &v);
        return v.buffer;
    }
    // The point lists of the entities of an instance.
    static std::multiset<std::string> member_points(const Instance& inst)
    {
        std::multiset<std::string> out;
        for (const InstanceMember& m : inst) out.insert(m.points);
        return out;
    }
    static bool hidden(const ads_name e)
    {
        resbuf* rb = acdbEntGet(e);
        bool h = false;
        for (const resbuf* g = rb; g; g = g->rbnext)
            if (g->restype == 60 && g->resval.rint == 1) h = true;
        acutRelRb(rb);
        return h;
    }
    // Counts the entities whose data has no group 60 with value 1, the DXF mark for an invisible
    // entity. An entity without group 60 counts as visible.
    static int visible_entities()
    {
        int n = 0;
        for (uint64_t h : cadhost::entity_handles()) {
            ads_name e;
            cadhost::name_of_handle(h, e);
            resbuf* rb = acdbEntGet(e);
            bool hidden = false;
            for (const resbuf* g = rb; g; g = g->rbnext)
                if (g->restype == 60 && g->resval.rint == 1) hidden = true;
            acutRelRb(rb);
            n += hidden ? 0 : 1;
        }
        return n;
    }
};
fs::path InspectorDrawing::folder;

TEST_F(InspectorDrawing, CollectsCodesInstancesAndPointsPerFigure)
{
    ASSERT_EQ(data->Collect(d), 1);
    EXPECT_EQ(rows("code_list"), (std::vector<std::string>{"CURB", "EP", "TREE"}));
    EXPECT_EQ(data->points.Count() > 0, true);

    // Asked for in lower case on purpose: the group is listed as "EP", so the lookup has to ignore
    // case.
    const CodeGroup* ep = data->FindGroup("ep");
    ASSERT_NE(ep, nullptr);
    ASSERT_EQ(ep->instances.size(), 2u);
    std::set<std::string> figures;
    for (const Instance& inst : ep->instances) {
        const std::string figure = instance_row_text(inst);
        figures.insert(figure);
        // The linework first, then the entities of each of its points.
        const std::multiset<std::string> pts = member_points(inst);
        EXPECT_EQ(inst.front().points, figure);
        for (const char* p : {"1", "2", "3", "4", "5", "6", "7"}) {
            // For figure "5-7" the members must include entities of points 5, 6 and 7 and none of
            // 1 to 4. The check runs both ways, so a point put into the wrong figure fails as well
            // as a missing one.
            const bool inFigure = point_in_range(p, figure.c_str()) != 0;
            EXPECT_EQ(pts.count(p) > 0, inFigure) << figure << " point " << p;
        }
    }
    EXPECT_EQ(figures, (std::set<std::string>{"1-4", "5-7"}));
    // Each tree is an instance of its own.
    const CodeGroup* tree = data->FindGroup("TREE");
    ASSERT_NE(tree, nullptr);
    std::set<std::string> trees;
    for (const Instance& inst : tree->instances) {
        // The number of members named like the first one equals the size of the instance only if
        // all of them carry the same point.
        EXPECT_EQ(member_points(inst).count(inst.front().points), inst.size());
        trees.insert(instance_row_text(inst));
    }
    EXPECT_EQ(trees, (std::set<std::string>{"11", "12"}));
    // The set above drops duplicates, so this count is what notices a tree split into two
    // instances.
    EXPECT_EQ(tree->instances.size(), 2u);
}

TEST_F(InspectorDrawing, ListsFollowTheSelection)
{
    ASSERT_EQ(data->Collect(d), 1);
    // Two codes: the instances of both, the first code's first.
    select("code_list", {"CURB", "EP"});
    data->ShowCodes(d, 1, 1, 1, 0, 0, 1);
    const std::vector<std::string> instances = rows("entity_list");
    ASSERT_EQ(instances.size(), 3u);
    EXPECT_EQ(instances[0], "8-10");
    // Compared as a set because the order of the two EP instances is left open; only the place of
    // the CURB row before them is fixed.
    EXPECT_EQ(std::set<std::string>(instances.begin() + 1, instances.end()), (std::set<std::string>{"1-4", "5-7"}));
    // The selection covers CURB1, EP1 and EP2, so there is no single description to show.
    EXPECT_EQ(tile("DescEdit"), kVariesText);
    EXPECT_EQ(data->currentList, 1);

    // One instance of each code: the points of both figures whose code is the row's.
    select("entity_list", {"8-10", "5-7"});
    data->ShowInstances(d, 1, 1, 1, 0, 0, 1);
    // Numeric order, with "10" after "9"; sorting by text would put "10" first.
    EXPECT_EQ(rows("point_list"), (std::vector<std::string>{"5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(tile("DescEdit"), kVariesText);
    select("entity_list", {"5-7"});
    data->ShowInstances(d, 1, 1, 1, 0, 0, 1);
    EXPECT_EQ(rows("point_list"), (std::vector<std::string>{"5", "6", "7"}));
    EXPECT_EQ(tile("DescEdit"), "EP2");
    // currentList follows the list shown last: 1 for codes, 2 for instances, 3 for points, and 0
    // after Clear.
    EXPECT_EQ(data->currentList, 2);

    // Points: their entities shown, the shared description.
    select("point_list", {"5", "7"});
    data->ShowPoints(d, 1, 1, 0, 1);
    EXPECT_EQ(tile("DescEdit"), "EP2");
    EXPECT_EQ(data->currentList, 3);
}

TEST_F(InspectorDrawing, GoToPointWalksTheThreeLists)
{
    ASSERT_EQ(data->Collect(d), 1);
    d->SetTile("GoToEdit", "6");
    // Goes through the button's callback, which takes the name from GoToEdit. The later search for
    // "99" calls GoToPoint directly.
    go_to_point_cb(d, const_cast<char*>("GoToBtn"), REASON_CLICKED);
    int sel[4];
    // GetListSelection fills at most four rows and returns how many are selected, so 1 means that
    // exactly one row is chosen in the list.
    ASSERT_EQ(d->GetListSelection("code_list", sel, 4), 1);
    EXPECT_EQ(rows("code_list")[static_cast<size_t>(sel[0])], "EP");
    ASSERT_EQ(d->GetListSelection("entity_list", sel, 4), 1);
    EXPECT_EQ(rows("entity_list")[static_cast<size_t>(sel[0])], "5-7");
    ASSERT_EQ(d->GetListSelection("point_list", sel, 4), 1);
    EXPECT_EQ(rows("point_list")[static_cast<size_t>(sel[0])], "6");
    EXPECT_EQ(data->currentList, 3);
    EXPECT_EQ(tile("DescEdit"), "EP2");
    EXPECT_EQ(tile("current_msg"), "");

    // A name no point entity has: the message, the selection kept.
    data->GoToPoint(d, "99");
    EXPECT_EQ(tile("current_msg"), "Point \"99\" is not in the drawing.");
    ASSERT_EQ(d->GetListSelection("point_list", sel, 4), 1);
    EXPECT_EQ(rows("point_list")[static_cast<size_t>(sel[0])], "6");
}

TEST_F(InspectorDrawing, IsolateAndHighlightAreUndoneOnce)
{
    ASSERT_EQ(data->Collect(d), 1);
    // Taken before anything is hidden; the last count of the test is measured against it.
    const int all = visible_entities();
    d->SetTile("gbInspectorIsolate", "1");
    d->SetTile("gbInspectorHighlight", "1");
    select("code_list", {"TREE"});
    data->ShowCodes(d, 1, 1, 0, 0, 0, 0);
    int treeEntities = 0;
    for (const Instance& inst : data->FindGroup("TREE")->instances) treeEntities += static_cast<int>(inst.size());
    EXPECT_EQ(visible_entities(), treeEntities);
    EXPECT_EQ(static_cast<int>(cadhost::highlighted_handles().size()), treeEntities);
    EXPECT_EQ(isolated_flag, 1);

    // An entity drawn after the collection is never hidden.
    ads_point a = {0, 0, 0}, b = {1, 1, 0};
    // The type goes in as RTDXF0 because a plain 0 ends the argument list of acutBuildList. With a
    // group code of 0 the list would be empty.
    resbuf* line = acutBuildList(RTDXF0, "LINE", 10, a, 11, b, 0);
    ASSERT_EQ(acdbEntMake(line), RTNORM);
    acutRelRb(line);
    data->Refresh(d, 0, 0, 0, 0);
    // The new line is not among the collected entities, so the refresh leaves it showing beside
    // the trees.
    EXPECT_EQ(visible_entities(), treeEntities + 1);

    d->SetTile("gbInspectorIsolate", "0");
    d->SetTile("gbInspectorHighlight", "0");
    // Setting a tile does not run its callback, so the callback is called by hand. Both toggles
    // are already off, and this one call must end the highlight as well as the isolation.
    isolate_toggle_cb(d, const_cast<char*>("gbInspectorIsolate"), REASON_CLICKED);
    // The entities from the start plus the line added above; a smaller number means that something
    // stayed hidden.
    EXPECT_EQ(visible_entities(), all + 1);
    EXPECT_EQ(isolated_flag, 0);
    EXPECT_TRUE(cadhost::highlighted_handles().empty());
    EXPECT_EQ(highlighted_flag, 0);
}

TEST_F(InspectorDrawing, ClearShowsEveryHiddenEntity)
{
    ASSERT_EQ(data->Collect(d), 1);
    const int all = visible_entities();
    d->SetTile("gbInspectorIsolate", "1");
    select("code_list", {"CURB"});
    data->ShowCodes(d, 1, 1, 0, 0, 0, 0);
    // Proves that something was hidden, without which the check after Clear would pass for
    // nothing.
    EXPECT_LT(visible_entities(), all);
    // The isolate toggle is still on here; Clear must show the entities regardless of it.
    data->Clear();
    EXPECT_EQ(visible_entities(), all);
    EXPECT_EQ(data->currentList, 0);
}

TEST_F(InspectorDrawing, ZoomFollowsTheToggle)
{
    ASSERT_EQ(data->Collect(d), 1);
    // Reads the view centre and the view height, both in drawing units, from the system variables
    // VIEWCTR and VIEWSIZE.
    auto view = [](double c[3], double* size) {
        get_sysvar_point(c, "VIEWCTR");
        get_sysvar_real(size, "VIEWSIZE");
    };
    // Zoom on: a window 14 % larger than the code's entities, a fifth of the height more below.
    d->SetTile("gbInspectorZoom", "1");
    select("code_list", {"EP"});
    data->ShowCodes(d, 1, 1, 1, 0, 0, 0);
    ads_name s = {0, 0};
    // With two null arguments acedSSAdd makes an empty selection set, which the loop then fills in
    // place. The set must be freed, and that happens once the names have been taken from it.
    acedSSAdd(nullptr, nullptr, s);
    for (const Instance& inst : data->FindGroup("EP")->instances)
        for (const InstanceMember& m : inst) acedSSAdd(m.name, s, s);
    MtENameArray names(s);
    acedSSFree(s);
    double lo[3], hi[3];
    ASSERT_GT(get_enames_extents(lo, hi, &names), 0);
    const double h = hi[1] - lo[1];
    double c[3], size = 0;
    view(c, &size);
    EXPECT_NEAR(c[0], (lo[0] + hi[0]) / 2, 1e-6);
    // Room added only below moves the centre down by half of it. With h = 100 the window has 7
    // above, 7 and 20 more below, so it is 134 high and its centre lies 10 lower.
    EXPECT_NEAR(c[1], (lo[1] + hi[1]) / 2 - 0.1 * h, 1e-6);
    // A lower bound only, because a wide window makes the view taller than its own height to fit
    // the width.
    EXPECT_GE(size, 1.14 * h + 0.2 * h - 1e-6);

    // Zoom off: a point inside the view moves nothing; one far outside is centred at the same height.
    d->SetTile("gbInspectorZoom", "0");
    data->GoToPoint(d, "6");
    double c2[3], size2 = 0;
    view(c2, &size2);
    EXPECT_NEAR(c2[0], c[0], 1e-9);
    EXPECT_NEAR(c2[1], c[1], 1e-9);
    // Fifty view heights to the east puts point 6 well out of view, while the zoom keeps the
    // height at size.
    ads_point far = {c[0] + 50 * size, c[1], 0};
    acedCommand(RTSTR, "_.ZOOM", RTSTR, "_C", RT3DPOINT, far, RTREAL, size, 0);
    data->GoToPoint(d, "6");
    view(c2, &size2);
    EXPECT_NEAR(size2, size, 1e-6 * size);
    // 1020 and 5030 are the east and north of point 6 in survey(). Half a view height of slack is
    // allowed around them.
    EXPECT_LT(std::hypot(c2[0] - 1020, c2[1] - 5030), size / 2);
}

TEST_F(InspectorDrawing, UserBreakDuringTheCollectionOnly)
{
    set_user_break();  // left set by an earlier command
    EXPECT_EQ(data->Collect(d), 1);
    EXPECT_EQ(rows("code_list").size(), 3u);
    // This break comes while Collect is running, unlike the stale one above, so Collect must give
    // up and return 0.
    cadhost::raise_user_break_at(3);
    EXPECT_EQ(data->Collect(d), 0);
    // The break would otherwise stay set for whatever runs next in this process.
    clear_user_break();
}

// --- tags written by hand -------------------------------------------------------------------

class InspectorTags : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_fresh_host();
        // An application name has to be registered in the drawing before extended data can be
        // attached under it.
        register_app("TARNEX");
    }
    void TearDown() override { reset_host(); }

    // A line carrying the given TARNEX items (after 1001 "TARNEX").
    static void tagged_line(resbuf* items)
    {
        // Unlike tag(), which goes through tarnex_xdata_write, this takes the items as given, so a
        // test can attach lists that are malformed.
        ads_point a = {0, 0, 0}, b = {10, 0, 0};
        resbuf* line = acutBuildList(RTDXF0, "LINE", 10, a, 11, b, 0);
        ASSERT_EQ(acdbEntMake(line), RTNORM);
        acutRelRb(line);
        ads_name e;
        acdbEntLast(e);
        resbuf* x = acutBuildList(1001, "TARNEX", 0);
        // Chaining the items behind the 1001 node hands them over to this function: the release of
        // x at the end frees them too, and the caller must not use them again. set_xdata gets the
        // list without the 1001 node.
        x->rbnext = items;
        set_xdata(e, "TARNEX", x->rbnext);
        acutRelRb(x);
    }
    static void tag(const char* points, const char* code)
    {
        ads_point a = {0, 0, 0}, b = {10, 0, 0};
        resbuf* line = acutBuildList(RTDXF0, "LINE", 10, a, 11, b, 0);
        ASSERT_EQ(acdbEntMake(line), RTNORM);
        acutRelRb(line);
        ads_name e;
        acdbEntLast(e);
        tarnex_xdata_write(e, "site.crd", points, code, nullptr);
    }
};

TEST_F(InspectorTags, GroupingRules)
{
    // Drawn out of order and with the code in three spellings. Point 3 lies within 1-5 and joins
    // those lines, while 9 lies outside and forms an instance of its own.
    tag("1-5", "FENCE");
    tag("3", "Fence");
    tag("9", "FENCE");
    tag("1-5", "fence");
    tag("20,22", "WALL");
    tag("9", "FENCE");
    InspectorData data("site.crd");
    ASSERT_EQ(data.Collect(nullptr), 1);
    ASSERT_EQ(data.codes.size(), 2u);
    const CodeGroup* fence = data.FindGroup("Fence");
    ASSERT_NE(fence, nullptr);
    EXPECT_STREQ(fence->GetCode(), "FENCE");  // spelled as the first collected entity spells it
    ASSERT_EQ(fence->instances.size(), 2u);
    // Point 9 alone (both of its entities), then the two lines 1-5 with point 3.
    EXPECT_EQ(std::vector<std::string>({"9", "9"}),
              std::vector<std::string>({fence->instances.front().front().points, fence->instances.front().back().points}));
    const Instance& lines = fence->instances.back();
    // The two lines with the same list share one instance, and the linework comes before point 3
    // although that was drawn between them.
    ASSERT_EQ(lines.size(), 3u);
    auto it = lines.begin();
    EXPECT_EQ((it++)->points, "1-5");
    EXPECT_EQ((it++)->points, "1-5");
    EXPECT_EQ(it->points, "3");
}

TEST_F(InspectorTags, MissingCodesAndDamagedTags)
{
    // The two cases are kept apart: an empty code field goes under "[Missing Code]", an absent one
    // under "[Missing Xdata]". Neither counts as damaged.
    tagged_line(acutBuildList(1000, "site.crd", 1000, "4-6", 1000, "", 0));  // empty code
    tagged_line(acutBuildList(1000, "site.crd", 1000, "7-8", 0));            // no code field
    // Damaged: no coordinate file at all, a number for the point list, a stray item after the code,
    // a number for the code.
    tagged_line(acutBuildList(1070, 5, 0));
    tagged_line(acutBuildList(1000, "site.crd", 1040, 4.0, 0));
    tagged_line(acutBuildList(1000, "site.crd", 1000, "1-2", 1000, "EP", 1070, 1, 0));
    tagged_line(acutBuildList(1000, "site.crd", 1000, "1-2", 1070, 7, 0));
    tag("10-11", "EP");
    // Emptied so that the message looked for below can only come from this Collect.
    cadhost::clear_transcript();
    InspectorData data("site.crd");
    ASSERT_EQ(data.Collect(nullptr), 1);
    EXPECT_EQ(data.DamagedTags(), 4);
    EXPECT_TRUE(printed("4 entities with damaged TARNEX data left out of the inspector.")) << cadhost::transcript();
    std::vector<std::string> codes;
    for (const auto& c : data.codes) codes.push_back(c.first);
    // The bracketed groups come first, which is not plain byte order: there "E" (69) would sort
    // before "[" (91).
    EXPECT_EQ(codes, (std::vector<std::string>{"[Missing Code]", "[Missing Xdata]", "EP"}));
}

TEST_F(InspectorTags, TagStates)
{
    struct Case {
        const char* what;
        resbuf* items;
        int state;
    };
    // The expected state is 1 for a tag that can be read, 0 for a damaged one and -1 for an entity
    // without items. In "long list" the point list comes in pieces between braces. The lists are
    // built here but freed by tagged_line, so each can be used only once.
    const Case cases[] = {
        {"file only", acutBuildList(1000, "a.crd", 0), 1},
        {"file, list, code", acutBuildList(1000, "a.crd", 1000, "1-2", 1000, "EP", 0), 1},
        {"long list", acutBuildList(1000, "a.crd", 1002, "{", 1000, "1-2", 1000, ",3", 1002, "}", 1000, "EP", 0), 1},
        {"no items", nullptr, -1},
        {"no file", acutBuildList(1070, 3, 0), 0},
        {"a real for the list", acutBuildList(1000, "a.crd", 1040, 1.5, 0), 0},
        {"a number for the code", acutBuildList(1000, "a.crd", 1000, "1", 1040, 2.0, 0), 0},
        {"two codes", acutBuildList(1000, "a.crd", 1000, "1", 1000, "A", 1000, "B", 0), 0},
    };
    for (const Case& c : cases) {
        tagged_line(c.items);
        ads_name e;
        // The last entity is the line that tagged_line has just made.
        acdbEntLast(e);
        EXPECT_EQ(tarnex_tag_state(e), c.state) << c.what;
    }
}

}  // namespace
