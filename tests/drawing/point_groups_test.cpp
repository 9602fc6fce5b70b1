/*
 * Checks how marked field points are turned into point group requests, by their code or by the
 * group names in their definitions. Each test builds definitions and points, calls the two
 * creating functions on the raw pointer array and compares the recorded requests in order. A
 * native function registered in SetUp stands at the receiving end: it checks the fixed leading
 * arguments, records the rest as one string and returns the answer the test has chosen. The count
 * lines are read from the console transcript, which SetUp empties first.
 */
#include "drawing/point_groups.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "util/cstring_helpers.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records the requests "vx:pointgroupmanager" gets: "name|description|members".
class PointGroupsTest : public ::testing::Test {
protected:
    std::vector<std::string> requests;
    // Held by pointer so that the addresses handed out by def() stay valid when the vector grows.
    std::vector<std::unique_ptr<FieldCodeDef>> defs;
    // Owned by the fixture and released with acad_free in TearDown.
    std::vector<FieldPoint*> points;
    int answer = RTNORM;

    void SetUp() override
    {
        cadhost::clear_transcript();
        // The lambda keeps a pointer to this fixture, so TearDown has to undefine the function
        // before the object goes away.
        cadhost::define_native("vx:pointgroupmanager", [this](const resbuf* args, resbuf** result) {
            std::vector<std::string> s;
            for (const resbuf* a = args; a; a = a->rbnext)
                if (a->restype == RTSTR) s.push_back(a->resval.rstring);
            EXPECT_GE(s.size(), 5u);
            EXPECT_EQ(s[0], "job.crd");
            EXPECT_EQ(s[1], "CreateGroup");
            std::string members;
            // The member list may arrive in several strings from the fifth on; they are joined
            // with nothing between them.
            for (size_t i = 4; i < s.size(); ++i) members += s[i];
            requests.push_back(s[2] + "|" + s[3] + "|" + members);
            *result = answer == RTNORM ? acutBuildList(RTSHORT, 1, 0) : nullptr;
            return answer;
        });
    }
    void TearDown() override
    {
        cadhost::undefine_native("vx:pointgroupmanager");
        for (FieldPoint* p : points) acad_free(p);
    }
    FieldCodeDef* def(const char* code, const char* groups = "", const char* description = "")
    {
        defs.push_back(std::make_unique<FieldCodeDef>());
        FieldCodeDef* d = defs.back().get();
        bounded_copy(d->code, code);
        bounded_copy(d->pointGroups, groups);
        bounded_copy(d->description, description);
        return d;
    }
    void point(const char* name, const char* codeText, FieldCodeDef* d, short mark = 1)
    {
        FieldPoint* p = new_field_point();
        bounded_copy(p->name, name);
        bounded_copy(p->codeText, codeText);
        p->def = d;
        p->draw_flag = mark;
        points.push_back(p);
    }
    int count() const { return static_cast<int>(points.size()); }
};

// Point 3 is unmarked, so the MH members end at 1-2; 6 does not exist, so TREE gives 4-5,7. The
// definition of TREE was made first, yet the MH group is requested first.
TEST_F(PointGroupsTest, ByCodeOneGroupPerRunWithPrefix)
{
    FieldCodeDef* tree = def("TREE", "", "Tree");
    FieldCodeDef* mh = def("MH", "", "Manhole");
    point("1", "MH", mh);
    point("2", "MH", mh);
    point("3", "MH", mh, 0);
    point("4", "TREE", tree);
    point("5", "TREE", tree);
    point("7", "TREE", tree);
    create_point_groups_by_code(points.data(), count(), 0, "FC_", "job.crd");
    EXPECT_EQ(requests, (std::vector<std::string>{"FC_MH|Manhole|1-2", "FC_TREE|Tree|4-5,7"}));
    EXPECT_NE(cadhost::transcript().find("\n2 Point Groups created automatically from field codes."),
              std::string::npos);
}

// With the third argument 0 the text typed at the point names the group, giving TREE1 and TREE2;
// with 1 both points fall under the definition's code TREE.
TEST_F(PointGroupsTest, ByCodeIgnoringSuffixUsesTheDefinitionsCode)
{
    FieldCodeDef* tree = def("TREE", "", "Tree");
    point("1", "TREE1", tree);
    point("2", "TREE2", tree);
    create_point_groups_by_code(points.data(), count(), 0, "", "job.crd");
    EXPECT_EQ(requests, (std::vector<std::string>{"TREE1|Tree|1", "TREE2|Tree|2"}));
    requests.clear();
    create_point_groups_by_code(points.data(), count(), 1, "", "job.crd");
    EXPECT_EQ(requests, (std::vector<std::string>{"TREE|Tree|1-2"}));
}

// "Trees, B" is split at the comma only, so " B" keeps its blank. "TREES" joins the group first
// spelled "Trees", and the empty name between two commas makes no group.
TEST_F(PointGroupsTest, ByDefinitionSplitsMatchesWithoutCaseKeepsBlanks)
{
    FieldCodeDef* a = def("OAK", "Trees, B");
    FieldCodeDef* b = def("ELM", "TREES,,C");
    point("1", "OAK", a);
    point("2", "ELM", b);
    point("3", "ELM", b, 2);  // only mark 1 counts here
    create_point_groups_by_definition(points.data(), count(), "", "job.crd");
    EXPECT_EQ(requests, (std::vector<std::string>{"Trees||1-2", " B||1", "C||2"}));
    EXPECT_NE(cadhost::transcript().find("\n3 Point Groups created from field code definitions."), std::string::npos);
}

TEST_F(PointGroupsTest, BothRulesPutAPointIntoEveryGroup)
{
    FieldCodeDef* d = def("TREE", "A,B", "Tree");
    point("10", "TREE", d);
    create_point_groups_by_code(points.data(), count(), 0, "", "job.crd");
    create_point_groups_by_definition(points.data(), count(), "", "job.crd");
    EXPECT_EQ(requests, (std::vector<std::string>{"TREE|Tree|10", "A||10", "B||10"}));
}

TEST_F(PointGroupsTest, NothingMarkedOrRefusedGivesNoCountLine)
{
    FieldCodeDef* d = def("TREE", "A");
    point("1", "TREE", d, 0);
    create_point_groups_by_code(points.data(), count(), 0, "", "job.crd");
    create_point_groups_by_definition(points.data(), count(), "", "job.crd");
    EXPECT_TRUE(requests.empty());
    points[0]->draw_flag = 1;
    answer = RTERROR;
    create_point_groups_by_code(points.data(), count(), 0, "", "job.crd");
    create_point_groups_by_definition(points.data(), count(), "", "job.crd");
    // Each function still sends its one request; the refusal only keeps the group out of the
    // count, and a count of zero prints no line.
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(cadhost::transcript().find("Point Groups created"), std::string::npos);
}

}  // namespace
