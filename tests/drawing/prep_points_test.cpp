/*
 * Checks the steps between a raw list of field points and a sorted array ready for drawing:
 * finding definitions, joining companion codes, replacing sequence codes, inserting jog points,
 * ordering along a line and undoing the re-coding. The fixture builds the global point list
 * pt_root and the code table rooter by hand; a test then calls one step, or the whole chain
 * through prepare_points_and_codes, and reads the result from the same globals. Those globals
 * outlive a test, so both SetUp and TearDown empty them. The question about undefined codes is
 * answered by a scripted function that also logs each call.
 */
#include "drawing/point_preparation.h"

#include "drawing/code_parsing.h"
#include "drawing/draw_command.h"
#include "drawing/jogs.h"
#include "drawing/run_state.h"

#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Scripted answers of the undefined-code question: (abort, keep asking). Without a script the
// question behaves as the module's stand-in (no abort, no more questions).
std::deque<std::pair<int, int>> g_answers;
std::vector<std::string> g_asked;  // "point:code" per question
std::function<void(const char*)> g_onAsk;  // what the question does with the code (nothing when unset)

}  // namespace

// Logs the question, runs the hook, then takes one answer from the script. Once the script is used
// up it returns 0 with keepAsking at 0, so a run that asks more often than the script is long
// stops asking there.
int ask_undefined_code(FieldPoint* point, const char* code, int* keepAsking)
{
    g_asked.push_back(std::string(point->name) + ":" + code);
    // The hook runs before the answer is handed back, so a definition it adds is already in the
    // table when the caller goes on.
    if (g_onAsk) g_onAsk(code);
    *keepAsking = 0;
    if (g_answers.empty()) return 0;
    auto [abort, keep] = g_answers.front();
    g_answers.pop_front();
    *keepAsking = keep;
    return abort;
}

namespace {

// One row of a test's point list. The texts are only borrowed: points() copies them, so they need
// to live just until that call returns.
struct Pt {
    const char* name;
    const char* code;  // code text and working description
    double x = 0.0, y = 0.0;
    const char* note = "";
};

class PrepTest : public ::testing::Test {
protected:
    // Read when the fixture object is built, before SetUp, and written back by TearDown after
    // reset_settings.
    int savedMode = drawing_mode;
    int savedPause = pause_on_undefined_code;
    std::vector<FieldPoint*> array;

    // Starts each test with empty tables, default settings and no script. g_onAsk is not touched
    // here, so a test that sets it has to unset it too.
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        free_defs_and_points();
        free_code_table();
        reset_settings();
        g_answers.clear();
        g_asked.clear();
    }
    void TearDown() override
    {
        // Covers a test that a failed ASSERT ended before its own release. A test that frees the
        // array itself must null the pointer, or it would be freed twice here.
        if (sorted_points) acad_free(sorted_points);
        sorted_points = nullptr;
        free_defs_and_points();
        free_code_table();
        reset_settings();
        drawing_mode = savedMode;
        pause_on_undefined_code = savedPause;
        // The definition it may point at went with the code table, so the pointer must not reach
        // the next test.
        default_def = nullptr;
        rons = "";
    }
    // Appends a definition at the end of rooter, which keeps the table in the order of the calls,
    // and rebuilds the sorted index at once so that defined() finds the new code. The code must
    // fit the fixed field, as it is copied unchecked.
    FieldCodeDef* define(const char* code)
    {
        auto* d = new FieldCodeDef;
        std::strcpy(d->code, code);
        // Walking the address of the link lets the first definition go into the empty table
        // without a special case.
        FieldCodeDef** tail = &rooter;
        while (*tail) tail = &(*tail)->next;
        *tail = d;
        build_def_index();
        return d;
    }
    // Builds a new list at pt_root in the order given and counts it in num_pnts. It overwrites
    // pt_root, so an earlier list has to be freed first. Definitions are not looked up: a test
    // either assigns def itself or runs the step that does.
    void points(const std::vector<Pt>& pts)
    {
        FieldPoint** tail = &pt_root;
        num_pnts = 0;
        for (const Pt& p : pts) {
            FieldPoint* f = new_field_point();
            std::strcpy(f->name, p.name);
            std::strcpy(f->codeText, p.code);
            // The description starts out equal to the code text; tests that need a jog or a rest
            // after the code overwrite it afterwards.
            std::strcpy(f->desc, p.code);
            std::strcpy(f->note, p.note);
            f->x = p.x;
            f->y = p.y;
            *tail = f;
            tail = &f->next;
            ++num_pnts;
        }
    }
    // Releases the field points only; the code table stays.
    static void free_points()
    {
        while (pt_root) {
            // The link is read before its point is freed.
            FieldPoint* next = pt_root->next;
            acad_free(pt_root);
            pt_root = next;
        }
        num_pnts = 0;
    }
    // Gives the first point of that name in list order. This matters after expand_jogs, whose
    // inserted points carry the name of the point they came from and follow it in the list.
    FieldPoint* point(const char* name)
    {
        for (FieldPoint* p = pt_root; p; p = p->next)
            if (!std::strcmp(p->name, name)) return p;
        return nullptr;
    }
    static std::vector<std::string> names(FieldPoint** arr, int n)
    {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(arr[i]->name);
        return out;
    }
    static std::vector<std::string> list_names()
    {
        std::vector<std::string> out;
        for (FieldPoint* p = pt_root; p; p = p->next) out.push_back(p->name);
        return out;
    }
};

// A wrong num_defs is handled in two ways: too high, it is corrected to the real count; too low,
// it is kept and the index is cut to it.
TEST_F(PrepTest, DefinitionIndexCountChecks)
{
    define("TREE");
    define("FENCE");
    define("CURB");
    num_defs = 5;
    build_sorted_def_index();
    EXPECT_NE(cadhost::transcript().find("Error 4: Disagreement between 'count' and 'num_defs' in draw_tarnex_2."),
              std::string::npos);
    ASSERT_EQ(num_defs, 3);
    EXPECT_STREQ(def_index[0]->code, "CURB");
    EXPECT_STREQ(def_index[2]->code, "TREE");

    // With room for one entry, only the first definition of the list, TREE, gets into the index,
    // although CURB sorts before it.
    num_defs = 1;
    build_sorted_def_index();
    EXPECT_NE(cadhost::transcript().find("Serious error: 'num_defs' didn't match 'rooter' in draw_tarnex_2."),
              std::string::npos);
    EXPECT_EQ(num_defs, 1);
    EXPECT_STREQ(def_index[0]->code, "TREE");
    // This one counts the table afresh, so the index and num_defs agree again.
    build_def_index();
    EXPECT_EQ(code_table_consistent(), 1);
}

// Runs one four-point list through different answers. Point 2 and point 4 have unknown codes;
// point 3 has a known code, but its note refers to the unknown NOPE, which is asked about as well.
TEST_F(PrepTest, UndefinedCodes)
{
    struct Case {
        const char* label;
        int pause;
        // Empty means all points. With "1,4" point 2 still gets the default definition, just
        // without a question.
        const char* range;
        // In the case with two {0, 1} answers the third question, for ABC, finds the script empty
        // and so gets the answer that ends the questions.
        std::vector<std::pair<int, int>> answers;
        std::vector<std::string> asked;
        int aborted;
    } cases[] = {
        {"no question without pause", 0, "", {}, {}, 0},
        {"stand-in asks once", 1, "", {}, {"2:XYZ"}, 0},
        {"default for this point asks again", 1, "", {{0, 1}, {0, 1}}, {"2:XYZ", "3:NOPE", "4:ABC"}, 0},
        {"default for all asks no more", 1, "", {{0, 0}}, {"2:XYZ"}, 0},
        {"outside the range never asks", 1, "1,4", {{0, 1}, {0, 1}}, {"4:ABC"}, 0},
        {"abort stops", 1, "", {{1, 0}}, {"2:XYZ"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        free_defs_and_points();
        free_code_table();
        g_asked.clear();
        // Replaces the whole script, so answers left over from the case before cannot slip into
        // this one.
        g_answers.assign(c.answers.begin(), c.answers.end());
        FieldCodeDef* fence = define("FENCE");
        FieldCodeDef* dflt = define("DEFAULT");
        points({{"1", "FENCE"}, {"2", "XYZ"}, {"3", "FENCE", 0, 0, "/NOPE"}, {"4", "ABC"}});
        // The planted definition shows whether the step came this far: a processed point ends with
        // dflt, an unreached one still has fence.
        point("4")->def = fence;  // cleared first
        int aborted = assign_point_definitions(pt_root, c.range, dflt, c.pause);
        EXPECT_EQ(aborted, c.aborted);
        EXPECT_EQ(g_asked, c.asked);
        EXPECT_EQ(point("1")->def, fence);
        // Holds for the aborted case too: the point whose question aborts has already been given
        // the default, or gets it on the way out.
        EXPECT_EQ(point("2")->def, dflt);
        if (!aborted) {
            EXPECT_EQ(point("3")->def, fence);  // a reference keeps the definition found
            EXPECT_EQ(point("4")->def, dflt);
        } else {
            EXPECT_EQ(point("4")->def, fence);  // not reached
        }
        EXPECT_EQ(point("1")->figure_open, 1);
    }
}

// A run of points with one code text looks its definition up once; a question that defines the
// code in between makes the points after it find the new definition.
TEST_F(PrepTest, CodeDefinedByTheQuestionIsFoundByTheNextPoints)
{
    // Point 1 is asked about and takes the default; its question then adds XYZ to the table, which
    // points 2 and 3 must pick up although their code text is the same as before.
    FieldCodeDef* dflt = define("DEFAULT");
    FieldCodeDef* made = nullptr;
    g_asked.clear();
    g_onAsk = [&](const char* code) { made = define(code); };
    // The answer allows further questions. A single entry in g_asked therefore proves that the
    // later points found the definition, not that asking had been switched off.
    g_answers.assign({{0, 1}});
    points({{"1", "XYZ"}, {"2", "XYZ"}, {"3", "XYZ"}});
    EXPECT_EQ(assign_point_definitions(pt_root, "", dflt, 1), 0);
    // The lambda holds references to this test's locals and must not outlive them.
    g_onAsk = nullptr;
    EXPECT_EQ(g_asked, std::vector<std::string>{"1:XYZ"});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(point("1")->def, dflt);
    EXPECT_EQ(point("2")->def, made);
    EXPECT_EQ(point("3")->def, made);
}

// A companion point takes the owner's code and keeps its own figure number: GATE1 becomes FENCE1,
// and GATE without a number becomes FENCE. The blanks around the companion list are trimmed on the
// way.
TEST_F(PrepTest, CompanionCodesJoinTheFigure)
{
    FieldCodeDef* fence = define("FENCE");
    std::strcpy(fence->companionCodes, "  GATE POST ");
    define("GATE");
    define("POST");
    define("TREE");
    points({{"1", "FENCE1"}, {"2", "GATE1"}, {"3", "POST1"}, {"4", "TREE"}, {"5", "GATE"}});
    // Stands in for assign_point_definitions. The lookup finds the definition with the figure
    // number still on the code.
    for (FieldPoint* p = pt_root; p; p = p->next) p->def = defined(p->codeText);
    link_companion_codes();
    EXPECT_STREQ(fence->companionCodes, "GATE POST");
    EXPECT_STREQ(point("1")->codeText, "FENCE1");
    EXPECT_STREQ(point("2")->codeText, "FENCE1");
    EXPECT_STREQ(point("3")->codeText, "FENCE1");
    EXPECT_STREQ(point("4")->codeText, "TREE");
    EXPECT_STREQ(point("5")->codeText, "FENCE");
    // The old text is kept here, and restore_point_codes takes it back from here.
    EXPECT_STREQ(point("2")->savedCode, "GATE1");
    // The re-coded points are drawn in the owner's figure and keep their own symbol definition.
    for (const char* name : {"2", "3", "5"}) {
        EXPECT_EQ(figure_def(point(name)), fence) << name;
        EXPECT_NE(point(name)->def, fence) << name;
    }
    // A point that joined nothing is drawn by its own definition.
    EXPECT_EQ(figure_def(point("4")), point("4")->def);

    restore_point_codes();
    EXPECT_STREQ(point("2")->codeText, "GATE1");
    EXPECT_STREQ(point("3")->codeText, "POST1");
    // After the restore, the link to the owner's figure is gone as well as the changed text.
    EXPECT_EQ(figure_def(point("2")), point("2")->def);
}

// Two figures of one code share its companions; a point taken in by a figure does not take in
// its own companions, and a point without a definition stays out of it.
TEST_F(PrepTest, CompanionCodesOfSeveralFiguresAndTakenPoints)
{
    FieldCodeDef* fence = define("FENCE");
    std::strcpy(fence->companionCodes, "GATE");
    FieldCodeDef* gate = define("GATE");
    // If companions were followed in a chain, POST1 would be re-coded through GATE1. Point 2
    // already belongs to FENCE1, so point 3 keeps its code.
    std::strcpy(gate->companionCodes, "POST");
    define("POST");
    // GATE7 has no FENCE7 to join, yet it is re-coded to FENCE7: the number comes from the point
    // and not from an existing figure.
    points({{"1", "FENCE1"}, {"2", "GATE1"}, {"3", "POST1"}, {"4", "FENCE2"}, {"5", "XYZ"}, {"6", "GATE7"}});
    for (FieldPoint* p = pt_root; p; p = p->next) p->def = defined(p->codeText);
    link_companion_codes();
    const char* codes[][2] = {{"1", "FENCE1"}, {"2", "FENCE1"}, {"3", "POST1"}, {"4", "FENCE2"}, {"5", "XYZ"},
                              {"6", "FENCE7"}};
    for (const auto& c : codes) EXPECT_STREQ(point(c[0])->codeText, c[1]) << c[0];
    for (const char* name : {"1", "2", "3", "4", "6"}) EXPECT_EQ(point(name)->draw_flag, 1) << name;
    // XYZ is not in the table, so the point has no definition and is not marked for drawing.
    EXPECT_EQ(point("5")->draw_flag, 0);
}

// The sort by code works each point's code out once; the order is that of compare_points_by_code
// under the library's sort, equal points kept in list order.
// make_sorted_points of the points of pt_root gives them in qsort's order by compare_points_by_code.
void expect_sorted_as_the_comparator_sorts(int n)
{
    std::vector<FieldPoint*> expected;
    for (FieldPoint* p = pt_root; p; p = p->next) expected.push_back(p);
    // The reference order. The pointers themselves are compared below, so points that are equal to
    // the comparator must also come out in the order qsort leaves them.
    std::qsort(expected.data(), expected.size(), sizeof(FieldPoint*), compare_points_by_code);
    // make_sorted_points may change the count it is given, so it gets a copy and num_pnts stays as
    // it was.
    int count = num_pnts;
    FieldPoint** arr = make_sorted_points(&count);
    ASSERT_EQ(count, n);
    EXPECT_EQ(std::vector<FieldPoint*>(arr, arr + count), expected);
    acad_free(arr);
}

TEST_F(PrepTest, SortedPointsInTheComparatorsOrder)
{
    const char* codes[] = {"TREE", "TREE PC", "FENCE2", "", "MH 5", "FENCE10", "TREE OAK", "CB"};
    std::vector<std::string> names;
    // Mixes names with a letter and plain numbers. The numbers repeat every 101 steps with another
    // code: i = 1 and i = 102 both give "37", once with TREE PC and once with TREE OAK.
    for (int i = 0; i < 240; ++i) names.push_back(i % 7 == 0 ? "P" + std::to_string(i % 40) : std::to_string((i * 37) % 101));
    std::vector<Pt> pts;
    // Takes pointers into names, which is complete by now; adding to it later could move the
    // strings.
    for (int i = 0; i < 240; ++i) pts.push_back({names[static_cast<size_t>(i)].c_str(), codes[i % 8]});
    points(pts);
    expect_sorted_as_the_comparator_sorts(240);
}

// Points given in name order (names equal to the sort among them, runs of one code text) come
// out in the comparator's order too.
TEST_F(PrepTest, SortedPointsGivenInNameOrder)
{
    const char* codes[] = {"FENCE2", "FENCE2", "TREE", "", "CB", "CB", "FENCE10", "TREE OAK", "TREE PC", "CB"};
    const char* names[] = {"1", "2", "3", "4", "5", "5", "6", "7", "8", "9", "10", "11", "a12", "A12", "a12"};
    std::vector<Pt> pts;
    // Ten points in a row share a name while the code changes in short runs: i = 0 to 5 give
    // FENCE2, FENCE2, FENCE2, TREE, FENCE2, TREE.
    for (int i = 0; i < 150; ++i) pts.push_back({names[i / 10], codes[(i / 3 + i % 2) % 10]});
    points(pts);
    expect_sorted_as_the_comparator_sorts(150);
}

// Re-coding would give 200 letters of the owner and 120 digits of the point, 320 characters in
// all; the text must be cut to what the field holds.
TEST_F(PrepTest, CompanionCodeTextStaysWithinTheField)
{
    FieldCodeDef* fence = define(std::string(200, 'F').c_str());
    std::strcpy(fence->companionCodes, "G");
    define("G");
    std::string longCode = "G" + std::string(120, '1');
    points({{"1", fence->code}, {"2", longCode.c_str()}});
    point("1")->def = fence;
    point("2")->def = defined("G");
    link_companion_codes();
    EXPECT_EQ(std::strlen(point("2")->codeText), static_cast<size_t>(kFieldTextSize - 1));
}

// The sort goes by code and then by name, with numbers compared as numbers: 2 comes before 10,
// though as text it would not.
TEST_F(PrepTest, SortedPointsAndCountChecks)
{
    points({{"10", "TREE"}, {"2", "TREE"}, {"3", "FENCE"}});
    int count = num_pnts;
    FieldPoint** arr = make_sorted_points(&count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(names(arr, count), (std::vector<std::string>{"3", "2", "10"}));
    relink_points(arr, count);
    EXPECT_EQ(list_names(), (std::vector<std::string>{"3", "2", "10"}));
    // The array holds only pointers, so the relinked list stays whole when it is freed.
    acad_free(arr);

    // A count below the length of the list limits the array to that many points; a count above it
    // is lowered to the real number.
    count = 2;
    arr = make_sorted_points(&count);
    EXPECT_EQ(count, 2);
    EXPECT_NE(cadhost::transcript().find("Error 5: Disagreement between 'pt_root' and 'num_pnts' in draw_tarnex_2."),
              std::string::npos);
    acad_free(arr);

    count = 7;
    arr = make_sorted_points(&count);
    EXPECT_EQ(count, 3);
    EXPECT_NE(cadhost::transcript().find("Error 6: Disagreement between 'count' and 'num_pnts' in draw_tarnex_2."),
              std::string::npos);
    acad_free(arr);
}

// Points of a template code take its codes in turn, with a number made of 100 and the place in the
// template. After the third code a plain template starts over at EP100, while a zigzag one turns
// round: EP102 again, then CL101.
TEST_F(PrepTest, CodeSequences)
{
    struct Case {
        int zigzag;
        std::vector<std::string> codes;
    } cases[] = {
        {0, {"EP100", "CL101", "EP102", "EP100", "CL101"}},
        {1, {"EP100", "CL101", "EP102", "EP102", "CL101"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zigzag);
        free_defs_and_points();
        free_code_table();
        FieldCodeDef* seq = define("ROAD");
        seq->isSequence = 1;
        seq->zorro = c.zigzag;
        std::strcpy(seq->sequenceCodes[0], "EP");
        std::strcpy(seq->sequenceCodes[1], "CL");
        std::strcpy(seq->sequenceCodes[2], "EP");
        std::strcpy(seq->sequenceCodes[4], "XX");  // after the first empty one: not used
        FieldCodeDef* ep = define("EP");
        FieldCodeDef* cl = define("CL");
        FieldCodeDef* dflt = define("DEFAULT");
        points({{"1", "ROAD"}, {"2", "ROAD"}, {"3", "ROAD"}, {"4", "ROAD"}, {"5", "ROAD"}});
        // Only the code word at the front of the description may be replaced; PC has to survive.
        std::strcpy(point("3")->desc, "ROAD PC");
        for (FieldPoint* p = pt_root; p; p = p->next) p->def = defined(p->codeText);
        int count = num_pnts;
        FieldPoint** arr = make_sorted_points(&count);
        EXPECT_EQ(apply_code_sequences(arr, count, dflt), 1);
        const char* order[] = {"1", "2", "3", "4", "5"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(point(order[i])->codeText, c.codes[i]) << i;
            // The expected definition follows from the first letter, as the codes here begin with
            // EP or CL.
            EXPECT_EQ(point(order[i])->def, c.codes[i][0] == 'E' ? ep : cl) << i;
        }
        EXPECT_STREQ(point("3")->desc, "EP102 PC");
        // Sorted again by the new codes.
        EXPECT_STREQ(arr[0]->codeText, c.codes[1].c_str());
        acad_free(arr);
    }
}

// The second template counts from 200. A template of one code gives every point the same text, so
// both AROAD points become EP100.
TEST_F(PrepTest, SecondTemplateAndUndefinedSequenceCode)
{
    FieldCodeDef* a = define("AROAD");
    a->isSequence = 1;
    std::strcpy(a->sequenceCodes[0], "EP");
    FieldCodeDef* b = define("BROAD");
    b->isSequence = 1;
    std::strcpy(b->sequenceCodes[0], "ZZ");
    define("EP");
    FieldCodeDef* dflt = define("DEFAULT");
    points({{"1", "AROAD"}, {"2", "AROAD"}, {"3", "BROAD"}, {"4", "BROAD"}});
    for (FieldPoint* p = pt_root; p; p = p->next) p->def = defined(p->codeText);
    int count = num_pnts;
    FieldPoint** arr = make_sorted_points(&count);
    EXPECT_EQ(apply_code_sequences(arr, count, dflt), 2);
    EXPECT_STREQ(point("1")->codeText, "EP100");
    EXPECT_STREQ(point("2")->codeText, "EP100");
    EXPECT_STREQ(point("3")->codeText, "ZZ200");
    // The point keeps the undefined new code but is drawn by the default definition.
    EXPECT_EQ(point("3")->def, dflt);
    EXPECT_NE(cadhost::transcript().find("Warning: code ZZ not defined in template BROAD"), std::string::npos);
    acad_free(arr);
}

TEST_F(PrepTest, NearestFoundOrdersAlongTheLine)
{
    FieldCodeDef* nf = define("NF");
    nf->connection = 1;
    nf->entityType = 1;
    define("TREE");
    // By position along x the points lie in the order 1, 3, 4, 2.
    points({{"1", "NF", 0, 0}, {"2", "NF", 3, 0}, {"3", "NF", 1, 0}, {"4", "NF", 2, 0}, {"5", "TREE", 9, 9}});
    for (FieldPoint* p = pt_root; p; p = p->next) p->def = defined(p->codeText);
    int count = num_pnts;
    FieldPoint** arr = make_sorted_points(&count);
    // From point 1 at x = 0 the nearest is 3, then 4, then 2. TREE is a separate code and stays
    // behind the line.
    order_nearest_found(arr, count, "");
    EXPECT_EQ(names(arr, count), (std::vector<std::string>{"1", "3", "4", "2", "5"}));

    // Grown at the front: the start point lies in the middle.
    free_points();
    acad_free(arr);
    points({{"1", "NF", 2, 0}, {"2", "NF", 3, 0}, {"3", "NF", 0, 0}, {"4", "NF", 1, 0}});
    for (FieldPoint* p = pt_root; p; p = p->next) p->def = defined(p->codeText);
    count = num_pnts;
    arr = make_sorted_points(&count);
    order_nearest_found(arr, count, "");
    // By x this is 3, 2, 1, 0: point 2 was put in front of the start point 1, and 4 and 3 follow
    // behind it.
    EXPECT_EQ(names(arr, count), (std::vector<std::string>{"2", "1", "4", "3"}));

    // Outside the range, or with processing off, the order stays.
    std::qsort(arr, count, sizeof(FieldPoint*), compare_points_by_code);
    // The array was sorted by code again just before, because the call above had left it in line
    // order and an unchanged result would prove nothing.
    order_nearest_found(arr, count, "9");
    EXPECT_EQ(names(arr, count), (std::vector<std::string>{"1", "2", "3", "4"}));
    nf->processingOn = 0;
    std::qsort(arr, count, sizeof(FieldPoint*), compare_points_by_code);
    order_nearest_found(arr, count, "");
    EXPECT_EQ(names(arr, count), (std::vector<std::string>{"1", "2", "3", "4"}));
    acad_free(arr);
}

struct JogCase {
    const char* label;
    const char* desc;  // of the second point, at (10, 0) after a point at (0, 0)
    // The points expected after the second one, in list order.
    std::vector<std::pair<double, double>> made;
    unsigned char carrierFlags;
};

// The line runs along +x, so right is -y. A straight move follows the last direction: S3 after R5
// goes on down, from y = -5 to -8. Backing up twice gives one new point at 10 - 2 - 1 = 7, not
// two.
TEST_F(PrepTest, JogPoints)
{
    const JogCase cases[] = {
        {"right", "FENCE JOG R5", {{10, -5}}, 0},
        {"left", "FENCE JOG L2", {{10, 2}}, 0},
        {"bare number", "FENCE JOG 4", {{10, -4}}, 0},
        {"right then straight", "FENCE JOG R5 S3", {{10, -5}, {10, -8}}, 0},
        {"backing up", "FENCE JOG S-2", {{8, 0}}, kJogCarrierBit},
        {"backing up twice moves the point", "FENCE JOG S-2 S-1", {{7, 0}}, kJogCarrierBit},
        {"no move", "FENCE JOG X", {}, 0},
    };
    for (const JogCase& c : cases) {
        SCOPED_TRACE(c.label);
        free_defs_and_points();
        cadhost::clear_transcript();
        points({{"1", "FENCE", 0, 0}, {"2", "FENCE", 10, 0}, {"3", "FENCE", 20, 0}});
        std::strcpy(point("2")->desc, c.desc);
        int count = num_pnts;
        int changed = expand_jogs(pt_root, &count);
        EXPECT_EQ(changed, c.made.empty() ? 0 : 1);
        EXPECT_EQ(count, 3 + static_cast<int>(c.made.size()));
        FieldPoint* p = point("2");
        // Only a point that backs up is marked as the carrier of its jog.
        EXPECT_EQ(p->flags, c.carrierFlags);
        FieldPoint* n = p->next;
        for (const auto& [x, y] : c.made) {
            ASSERT_NE(n, nullptr);
            // Inserted points share the carrier's name and are told apart by their flag.
            EXPECT_STREQ(n->name, "2");
            EXPECT_NEAR(n->x, x, 1e-9);
            EXPECT_NEAR(n->y, y, 1e-9);
            EXPECT_TRUE(n->flags & kJogInsertedBit);
            n = n->next;
        }
        // After the inserted points the list must go on with the old neighbour.
        EXPECT_STREQ(n->name, "3");
        EXPECT_EQ(cadhost::transcript().find("Warning, jog code"), std::string::npos);
        // expand_jogs reports the new length only through its argument; the global is brought in
        // line with the longer list here.
        num_pnts = count;
    }
}

// WALL differs from the code before it, so point 2 starts a line and has no segment of its own.
// The jog is still made, with a warning, along the direction from point 1.
TEST_F(PrepTest, JogOnTheFirstPointOfAFigureWarns)
{
    points({{"1", "FENCE", 0, 0}, {"2", "WALL", 10, 0}});
    std::strcpy(point("2")->desc, "WALL JOG R5");
    int count = num_pnts;
    EXPECT_EQ(expand_jogs(pt_root, &count), 1);
    EXPECT_NE(cadhost::transcript().find("\nWarning, jog code found on first point (#2) of new line.\n"),
              std::string::npos);
    // The jog is taken out of the description, while the blank after the code stays.
    EXPECT_STREQ(point("2")->desc, "WALL ");
    FieldPoint* made = point("2")->next;
    EXPECT_STREQ(made->desc, "WALL ");
    // Right of the direction 0,0 -> 10,0 with no earlier segment: the normal of the first move.
    EXPECT_NEAR(made->y, -5.0, 1e-9);
    num_pnts = count;
}

TEST_F(PrepTest, RecodedTextsStayWithinTheField)
{
    // A jog point's description is its code text and the rest of the moves.
    points({{"1", "F", 0, 0}});
    // Leaves room for a single character, so the blank and the rest ABC cannot both fit.
    std::string code(kFieldTextSize - 2, 'F');
    std::strcpy(pt_root->codeText, code.c_str());
    std::strcpy(pt_root->desc, "F JOG R1 ABC");
    int count = num_pnts;
    EXPECT_EQ(expand_jogs(pt_root, &count), 1);
    num_pnts = count;
    EXPECT_EQ(std::strlen(pt_root->next->desc), static_cast<size_t>(kFieldTextSize - 1));

    // A sequence code in front of a long rest of the description.
    free_points();
    FieldCodeDef* seq = define("ROAD");
    seq->isSequence = 1;
    std::strcpy(seq->sequenceCodes[0], "EP");
    define("EP");
    points({{"1", "ROAD"}});
    // Fills the field exactly. EP100 is one character longer than ROAD, so the last x has to go.
    std::string desc = "ROAD " + std::string(kFieldTextSize - 6, 'x');
    std::strcpy(pt_root->desc, desc.c_str());
    pt_root->def = seq;
    FieldPoint* arr[1] = {pt_root};
    EXPECT_EQ(apply_code_sequences(arr, 1, nullptr), 1);
    EXPECT_EQ(std::strlen(pt_root->desc), static_cast<size_t>(kFieldTextSize - 1));
    EXPECT_EQ(std::string(pt_root->desc).substr(0, 9), "EP100 xxx");
}

// The run's own default definition is released after the run, so no point may keep pointing at it;
// definitions of the table stay assigned.
TEST_F(PrepTest, RestoreDropsTheRunsOwnDefault)
{
    points({{"1", "X"}, {"2", "Y"}});
    auto* own = new FieldCodeDef;
    FieldCodeDef table;
    point("1")->def = own;
    point("2")->def = &table;
    std::strcpy(point("1")->savedCode, "X0");
    set_run_default_def(own);
    restore_point_codes();
    EXPECT_EQ(point("1")->def, nullptr);
    EXPECT_EQ(point("2")->def, &table);
    EXPECT_STREQ(point("1")->codeText, "X0");
    // The definition is a local of this test and is gone when TearDown walks the points.
    point("2")->def = nullptr;
    delete own;
}

// Runs the whole chain. With linework on, the NF points follow the line; with points only, they
// stay in name order. The jog adds a sixth point, also named 2, which stays right behind its
// carrier in both.
TEST_F(PrepTest, RunPreparationThenParsing)
{
    FieldCodeDef* nf = define("NF");
    nf->connection = 1;
    nf->entityType = 1;
    define("DEFAULT");
    struct Case {
        int mode;
        std::vector<std::string> order;
    } cases[] = {
        {kDrawLineworkBit, {"5", "1", "3", "4", "2", "2"}},
        {kDrawPointsBit, {"5", "1", "2", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        free_points();
        points({{"1", "NF", 0, 0}, {"2", "NF", 3, 0}, {"3", "NF", 1, 0}, {"4", "NF", 2, 0}, {"5", "GATE", 5, 5}});
        std::strcpy(point("2")->desc, "NF JOG R1");
        drawing_mode = c.mode;
        pause_on_undefined_code = 0;
        RunState run(3, nullptr);
        ASSERT_EQ(prepare_points_and_codes(run), 0);
        EXPECT_EQ(run.codesSaved, 1);
        ASSERT_EQ(num_pnts, 6);
        EXPECT_EQ(names(sorted_points, num_pnts), c.order);
        // The linked list has been put into the order of the array.
        EXPECT_EQ(list_names(), c.order);
        EXPECT_STREQ(point("5")->def->code, "DEFAULT");
        parse_point_codes(run);
        EXPECT_FALSE(run.point_extents.empty());
        // GATE at (5, 5) lies farthest right.
        EXPECT_EQ(run.point_extents.maxX, 5.0);
        EXPECT_EQ(sorted_points[num_pnts - 1]->figure_state, kFigureEnds);
        restore_point_codes();
        acad_free(sorted_points);
        sorted_points = nullptr;
    }
}

}  // namespace
