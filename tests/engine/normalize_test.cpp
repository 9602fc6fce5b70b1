/*
 * Checks how a field point's description is broken into codes, parameters and a note, first on
 * single points through normalize_description and then on whole lists through
 * normalize_point_codes. The engine works on globals (the point list at pt_root, the definition
 * chain at rooter, the counts and the settings), so the fixture puts them into a known state
 * before a test and empties them after it. A list test builds its points, runs the normalizer and
 * reads the list back as plain strings. Tests that loop over a case table have to free the lists
 * themselves, because SetUp runs once per test and not once per row.
 */
#include "engine/description_normalize.h"

#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Strings copied out of a list point, so a comparison does not depend on the list still being
// there. The case tables fill it by position, so the order name, desc, codeText, note must stay.
struct PointOut {
    std::string name, desc, codeText, note;
};

class NormalizeTest : public ::testing::Test {
protected:
    // Read while the fixture is being constructed, before SetUp forces the mode to 1; TearDown can
    // therefore put back what was there before the test.
    int savedSplit = code_split_mode;

    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        reset_settings();
        eagle_point_toggle = 0;
        CAiCE_toggle = 0;
        // Set after reset_settings, so that splitting without a question holds whatever the reset
        // does to the mode.
        code_split_mode = 1;
        free_defs_and_points();
        free_code_table();
    }
    void TearDown() override
    {
        free_defs_and_points();
        free_code_table();
        reset_settings();
        code_split_mode = savedSplit;
    }
    // The list of points named 1, 2, ... with the given descriptions, at x = its number.
    void points(const std::vector<const char*>& descs)
    {
        // tail is the address of the link to fill next, so the first point lands in pt_root and
        // later ones in the previous point's next without a special case. The old head is
        // overwritten, so an earlier list must have been freed first.
        FieldPoint** tail = &pt_root;
        int n = 0;
        for (const char* d : descs) {
            FieldPoint* p = new_field_point();
            ++n;
            std::snprintf(p->name, sizeof p->name, "%d", n);
            p->x = n;
            p->y = 2 * n;
            std::strcpy(p->desc, d);
            *tail = p;
            tail = &p->next;
        }
        // Must agree with the length of the list, because result() compares the two.
        num_pnts = n;
    }
    // Puts the new definition at the front of the chain and rebuilds the index, so that the code
    // can be found at once. Tests set the parameters through the returned pointer afterwards.
    FieldCodeDef* define(const char* code)
    {
        auto* d = new FieldCodeDef;
        std::strcpy(d->code, code);
        d->next = rooter;
        rooter = d;
        build_def_index();
        return d;
    }
    std::vector<PointOut> result()
    {
        std::vector<PointOut> out;
        int n = 0;
        for (FieldPoint* p = pt_root; p; p = p->next, ++n) out.push_back({p->name, p->desc, p->codeText, p->note});
        // Catches points that were linked in or taken out without num_pnts being adjusted. EXPECT
        // is needed here, since ASSERT works only in functions that return void.
        EXPECT_EQ(n, num_pnts);
        return out;
    }
};

// One description through the first steps: settings changed by set, then desc and note.
struct DescCase {
    const char* label;
    // Runs after the settings were reset, so a row names just what differs from the defaults.
    std::function<void()> set;
    const char* in;
    const char* desc;
    const char* note;
};

TEST_F(NormalizeTest, DescriptionSubstitutionAndNote)
{
    // With pc_str "BC", the text BC5 becomes the keyword, a blank and the number: "PC 5". If the
    // user text already equals the keyword nothing is replaced, so "PC5" stays without a blank. In
    // the last row both REC and RE begin the word REC3, and the longer one has to win.
    const DescCase cases[] = {
        {"user text BC for PC", [] { std::strcpy(pc_str, "BC"); }, "FENCE BC5", "FENCE PC 5", ""},
        {"user text taken in any case", [] { std::strcpy(pc_str, "bc"); }, "fence bc5", "FENCE PC 5", ""},
        {"user text equal to keyword stays", [] {}, "FENCE PC5", "FENCE PC5", ""},
        {"word inside a word stays", [] {}, "FENCE BEGIN", "FENCE BEGIN", ""},
        {"begin string becomes +7", [] {}, "FENCE BEG", "FENCE +7 ", ""},
        {"end string before a blank", [] {}, "FENCE END X", "FENCE -7 X", ""},
        {"MULT user text", [] { std::strcpy(mult_str, "MM"); }, "A MMB", "A MULT B", ""},
        {"one character ac", [] { std::strcpy(ac, "#"); }, "A#B", "A*B", ""},
        {"two character ac", [] { std::strcpy(ac, "##"); }, "A##B", "A*B", ""},
        {"note after the marker", [] {}, "FENCE/GATE", "FENCE", "GATE"},
        {"code note after //", [] {}, "FENCE//GATE", "FENCE", "/GATE"},
        {"own note marker", [] { std::strcpy(dc, "&"); }, "FENCE&GATE", "FENCE", "GATE"},
        {"Eagle Point notes after a blank", [] { eagle_point_toggle = 1; }, "FENCE OAK TREE", "FENCE",
         "OAK TREE"},
        {"Eagle Point has no // note", [] { eagle_point_toggle = 1; }, "FENCE//GATE", "FENCE//GATE", ""},
        {"upper-cased", [] {}, "fence pc", "FENCE PC", ""},
        {"a dot after SZ is a number", [] { std::strcpy(ne_str, "."); }, "TREE SZ.5", "TREE SZ.5", ""},
        {"a dot text before a number", [] { std::strcpy(ne_str, "."); }, "TREE .5", "TREE NE 5", ""},
        {"longest user text first", [] { std::strcpy(rect_str, "REC"); std::strcpy(pc_str, "RE"); },
         "A REC3", "A RECT3", ""},
    };
    for (const DescCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this a marker or user text set by one row would still hold in the next.
        reset_settings();
        eagle_point_toggle = 0;
        c.set();
        FieldPoint* p = new_field_point();
        std::strcpy(p->desc, c.in);
        normalize_description(p);
        EXPECT_STREQ(p->desc, c.desc);
        EXPECT_STREQ(p->note, c.note);
        // origDesc keeps the text as typed, before upper-casing, replacement and the cutting off
        // of the note.
        EXPECT_STREQ(p->origDesc, c.in);
        // The point was never linked into pt_root, so the fixture's cleanup would not reach it.
        acad_free(p);
    }
}

TEST_F(NormalizeTest, ReplacementThatWouldOverflowIsSkipped)
{
    std::strcpy(rect_str, "RE");
    FieldPoint* p = new_field_point();
    // 252 letters, a blank and RE make 255 characters; RECT is two longer and would need 257, so
    // the text has to stay as it was.
    std::string in = std::string(252, 'A') + " RE";
    std::strcpy(p->desc, in.c_str());
    normalize_description(p);
    EXPECT_EQ(std::string(p->desc), in);
    // The two blanks before RECT belong to the message. The search ends at the #, so the point's
    // name does not matter.
    EXPECT_NE(cadhost::transcript().find("Maximum description length exceeded by replacing RE with  RECT on point #"),
              std::string::npos);
    acad_free(p);

    // One character shorter fits: the replacement is made and stays within the field.
    p = new_field_point();
    in = std::string(249, 'A') + " RE";
    std::strcpy(p->desc, in.c_str());
    normalize_description(p);
    // 249 letters, a blank and RECT make 254 characters, which the field can hold.
    EXPECT_EQ(std::string(p->desc), std::string(249, 'A') + " RECT");
    acad_free(p);
}

// Three codes joined by MULT become three points that share name and coordinates and stand in the
// list before the next input point.
TEST_F(NormalizeTest, MultCodesGiveOnePointPerCode)
{
    points({"A MULT B MULT C", "D"});
    normalize_point_codes(nullptr);
    auto r = result();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].codeText, "A");
    EXPECT_EQ(r[1].codeText, "B");
    EXPECT_EQ(r[2].codeText, "C");
    EXPECT_EQ(r[3].codeText, "D");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i].name, "1");
    FieldPoint* second = pt_root->next;
    EXPECT_EQ(second->x, 1.0);
    EXPECT_EQ(second->y, 2.0);
    // Points made by MULT count as base points, 3 + 1 here. Points split off from a multiple code
    // do not, as MultipleCodesBySplitMode shows with its count of 2.
    EXPECT_EQ(num_base_pnts, 4);
}

// Mode 1 gives the second code a point of its own, and a special code such as PC goes along with
// the code before it. Mode -1 keeps one point and moves the rest of the description into its note.
// Mode 0 asks, and the answer is kept in code_split_mode, which is why it ends as 1.
TEST_F(NormalizeTest, MultipleCodesBySplitMode)
{
    struct Case {
        int mode;
        std::vector<PointOut> out;
        int modeAfter;
    } cases[] = {
        {1, {{"1", "FENCE", "FENCE", ""}, {"1", "TREE PC", "TREE", ""}, {"2", "WALL", "WALL", ""}}, 1},
        {-1, {{"1", "FENCE", "FENCE", "TREE PC"}, {"2", "WALL", "WALL", ""}}, -1},
        // Asking: until the dialog exists the preselected answer "split all" is taken.
        {0, {{"1", "FENCE", "FENCE", ""}, {"1", "TREE PC", "TREE", ""}, {"2", "WALL", "WALL", ""}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        free_defs_and_points();
        code_split_mode = c.mode;
        points({"FENCE TREE PC", "WALL"});
        normalize_point_codes(nullptr);
        auto r = result();
        // Has to stop the test on a mismatch, since the loop below indexes c.out by the positions
        // of r.
        ASSERT_EQ(r.size(), c.out.size());
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].name, c.out[i].name) << i;
            EXPECT_EQ(r[i].desc, c.out[i].desc) << i;
            EXPECT_EQ(r[i].codeText, c.out[i].codeText) << i;
            EXPECT_EQ(r[i].note, c.out[i].note) << i;
        }
        EXPECT_EQ(code_split_mode, c.modeAfter);
        EXPECT_EQ(num_base_pnts, 2);
    }
}

// By default the note moves to the split-off point, which links back to its base through
// splitFrom; the base itself has no such link. Both the original description and the note come
// from the whole input text.
TEST_F(NormalizeTest, SplitPointTakesTheNoteAndLinks)
{
    points({"FENCE TREE/OLD"});
    normalize_point_codes(nullptr);
    ASSERT_NE(pt_root->next, nullptr);
    FieldPoint* made = pt_root->next;
    EXPECT_STREQ(pt_root->note, "");
    EXPECT_STREQ(made->note, "OLD");
    EXPECT_EQ(made->splitFrom, pt_root);
    EXPECT_EQ(pt_root->splitFrom, nullptr);
    EXPECT_EQ(made->figure_open, 1);
    EXPECT_STREQ(made->origDesc, "FENCE TREE/OLD");

    free_defs_and_points();
    // With this setting the note stays at the first point and the split-off one gets none.
    gbMultipleCodesAreLineworkOnly = 1;
    points({"FENCE TREE/OLD"});
    normalize_point_codes(nullptr);
    EXPECT_STREQ(pt_root->note, "OLD");
    EXPECT_STREQ(pt_root->next->note, "");
}

// The fixed parameters of a definition say which keyword a bare number after the code belongs to.
// In these rows 2 gives SZ, 3 gives ROT, 6 gives OH and 9 gives OFB, while 1 sends the text to the
// note. So "TREE 12 45" with 2 and 3 becomes "TREE SZ12 ROT45". With no parameter left the number
// is a code and makes a second point, hence count.
TEST_F(NormalizeTest, FixedParametersTakeTheNumbers)
{
    struct Case {
        int p1, p2;
        const char* in;
        const char* desc;
        const char* note;
        int count;
    } cases[] = {
        {2, 0, "TREE 12", "TREE SZ12", "", 1},
        {2, 3, "TREE 12 45", "TREE SZ12 ROT45", "", 1},
        {6, 0, "TREE 3 OAK", "TREE OH3", "", 2},  // the second number has no parameter: a code
        {1, 0, "TREE oak", "TREE", "oak", 1},
        {9, 0, "TREE -2.5", "TREE OFB-2.5", "", 1},
        {2, 0, "TREE -1", "TREE -1", "", 1},      // a sign code stays special
        {0, 0, "TREE 12", "TREE", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        free_defs_and_points();
        // Otherwise each row would add another TREE to the chain beside those with other
        // parameters.
        free_code_table();
        FieldCodeDef* tree = define("TREE");
        tree->fixedParam1 = c.p1;
        tree->fixedParam2 = c.p2;
        points({c.in});
        normalize_point_codes(nullptr);
        auto r = result();
        ASSERT_EQ(static_cast<int>(r.size()), c.count);
        // Looks at the first point only; where a row expects two points, the second is covered by
        // the count.
        EXPECT_EQ(r[0].desc, c.desc);
        EXPECT_EQ(r[0].note, c.note);
    }
}

TEST_F(NormalizeTest, AppendedCodesStayWithinTheField)
{
    FieldCodeDef* tree = define("TREE");
    tree->fixedParam1 = 2;
    // "TREE " and 250 digits make 255 characters, and the SZ put in front of the number brings
    // them to 257. The text is cut at its end, so the last digits are lost and the keyword stays.
    std::string digits(250, '7');
    // The pointer refers to a temporary string that lives until the end of this statement, which
    // is enough because points copies the text.
    points({("TREE " + digits).c_str()});
    normalize_point_codes(nullptr);
    EXPECT_EQ(std::strlen(pt_root->desc), static_cast<size_t>(kFieldTextSize - 1));
    EXPECT_EQ(std::string(pt_root->desc), ("TREE SZ" + digits).substr(0, kFieldTextSize - 1));
}

// Separates the code proper from what is attached to it: for "FENCE+7" desc stays whole while
// codeText is FENCE. A station goes to the note and leaves both empty, and a keyword alone has no
// code. In Eagle Point mode the leading "-." moves behind the code as "-", and the "!" is set off
// by a blank.
TEST_F(NormalizeTest, CodeTexts)
{
    struct Case {
        const char* label;
        int eagle, caice;
        const char* in;
        const char* desc;
        const char* codeText;
        const char* note;
    } cases[] = {
        {"station into the note", 0, 0, "12+50.25", "", "", "12+50.25"},
        {"code before a sign", 0, 0, "FENCE+7", "FENCE+7", "FENCE", ""},
        {"keyword as code is empty", 0, 0, "PC", "PC", "", ""},
        {"CAiCE number", 0, 1, "12C3", "12C3", "12", ""},
        {"Eagle Point arc designator", 1, 0, "-.FENCE", "FENCE -", "FENCE", ""},
        {"Eagle Point line end", 1, 0, "FENCE!", "FENCE !", "FENCE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        free_defs_and_points();
        // Both toggles are written for each row, so one switched on by an earlier row cannot
        // linger.
        eagle_point_toggle = c.eagle;
        CAiCE_toggle = c.caice;
        points({c.in});
        normalize_point_codes(nullptr);
        auto r = result();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].desc, c.desc);
        EXPECT_EQ(r[0].codeText, c.codeText);
        EXPECT_EQ(r[0].note, c.note);
    }
}

// The first argument is the start of the text and the second the character in question, so the
// function can look back at what stands before it. In "TREE .5" a blank precedes the dot, so it
// belongs to no keyword; that is what lets a user text "." be replaced there, but not in "SZ.5".
TEST_F(NormalizeTest, NumericArgument)
{
    const char* d = "TREE SZ.5 X.5";
    EXPECT_EQ(has_numeric_argument(d, d + 7), 1);  // '.' after SZ
    EXPECT_EQ(has_numeric_argument(d, d + 5), 0);  // 'S' is no number character
    EXPECT_EQ(has_numeric_argument(d, d), 0);
    const char* e = "TREE .5";
    EXPECT_EQ(has_numeric_argument(e, e + 5), 0);
}

}  // namespace
