/*
 * Checks how a text is resolved to a row of the code table by two routes that differ on purpose.
 * defined() cuts a word from the text according to the coding toggles and upper-cases it, while
 * find_def_in_list() takes the list as it stands and ignores case. The fixture links the rows at
 * the global rooter and then builds the index, an order the lookups depend on. Table and toggles
 * are process-wide, so they are reset around each test.
 */
#include "engine/codetable.h"

#include "cadhost/console.h"
#include "engine/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// A code table made of the given codes, in that order, with its index.
class CodeLookupTest : public ::testing::Test {
protected:
    // These initializers run when the fixture is constructed, before SetUp() switches both toggles
    // off, so they hold the values found on entry.
    int savedEagle = eagle_point_toggle, savedCaice = CAiCE_toggle;

    void SetUp() override
    {
        cadhost::set_echo(false);
        free_code_table();
        coding(0, 0);
    }
    void TearDown() override
    {
        free_code_table();
        eagle_point_toggle = savedEagle;
        CAiCE_toggle = savedCaice;
    }
    // Replaces the whole table, so a test may call it more than once. The codes are copied without
    // a length check and must fit the code field with their terminator.
    void table(std::initializer_list<const char*> codes)
    {
        free_code_table();
        FieldCodeDef** tail = &rooter;
        for (const char* c : codes) {
            *tail = new FieldCodeDef;
            std::strcpy((*tail)->code, c);
            tail = &(*tail)->next;
        }
        build_def_index();
        // A failed ASSERT leaves this helper but not the test that called it, which would go on
        // with the faulty table.
        ASSERT_EQ(code_table_consistent(), 1);
    }
    void coding(int eagle, int caice)
    {
        eagle_point_toggle = eagle;
        CAiCE_toggle = caice;
    }
    static std::string code_of(const FieldCodeDef* d) { return d ? d->code : "(none)"; }
    std::string lookup(const char* text) { return code_of(defined(text)); }
    std::string in_list(const char* text) { return code_of(find_def_in_list(text, rooter)); }
};

TEST_F(CodeLookupTest, OwnCoding)
{
    // Rows that compete for the same text stand side by side: FENCE with FEN*, and BM with BM1.
    // BM123 loses one character per step, first to BM12 and then to BM1, and stops there before BM
    // is reached.
    table({"FENCE", "FEN*", "BM", "BM1", "TREE", "1", "CURB", "DEFAULT", "@", "@X", "EP-1"});
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"FENCE", "FENCE"},
        {"fence", "FENCE"},          // the word is upper-cased
        {"FENCE12", "FENCE"},        // trailing digits dropped before the wildcard wins
        {"FENX", "FEN*"},            // wildcard
        {"FEN", "FEN*"},             // the wildcard's own stem
        {"FE", "(none)"},            // shorter than the stem
        {"FENCE/NOTE", "FENCE"},     // the word ends at '/'
        {"TREE+2", "TREE"},
        {"TREE-5", "TREE"},
        {"TREE*", "TREE"},
        {"TREE OAK 12", "TREE"},
        {"BM123", "BM1"},            // one character removed per step, nearest hit wins
        {"123", "1"},                // a word of digits keeps its first digit
        {"BM-", "BM"},
        {"DEFAULT", "DEFAULT"},
        {"@", "(none)"},             // category rows are never the result
        {"@X", "(none)"},
        {"EP", "(none)"},            // own coding cuts at '-'
        {"", "(none)"},
        {"PINE", "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(lookup(c.text), c.expected) << c.text;
}

TEST_F(CodeLookupTest, ListLookupPrefersTheWildcard)
{
    // The order here is exact match, wildcard, then stripped digits. So "fence" gives FENCE
    // although FEN* would fit, but FENCE12 has no exact row and goes to FEN*, where defined()
    // would answer FENCE.
    table({"FENCE", "FEN*", "Fence", "TREE", "@", "TR*"});
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"FENCE12", "FEN*"},  // wildcard before stripped digits
        {"fence", "FENCE"},   // exact, without case, first in the list
        {"TREE7-1", "TR*"},
        {"TREX", "TR*"},
        {"@", "(none)"},
        {"", "(none)"},
        {nullptr, "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(in_list(c.text), c.expected) << (c.text ? c.text : "null");
}

TEST_F(CodeLookupTest, StrippedCandidateInTheList)
{
    table({"CURB", "BM"});
    EXPECT_EQ(in_list("CURB12"), "CURB");
    EXPECT_EQ(in_list("curb1-2"), "CURB");
    // CURB1A ends in a letter, so its digit is not a trailing one and nothing is stripped; CUR
    // shows that a mere beginning of a code is no match.
    EXPECT_EQ(in_list("CURB1A"), "(none)");
    EXPECT_EQ(in_list("CUR"), "(none)");
}

TEST_F(CodeLookupTest, ListLookupWithTheLoneWildcard)
{
    // "*" stands before "tree" and "Z*" to separate two rules: an exact row wins wherever it is,
    // but among wildcards the first in the list wins, even over the closer Z*.
    table({"FENCE", "*", "tree", "*X*", "Z*"});
    EXPECT_EQ(in_list("TREE"), "tree");    // exact after the lone wildcard
    EXPECT_EQ(in_list("CURB"), "*");       // the lone wildcard takes any other code
    EXPECT_EQ(in_list("zed"), "*");        // the first wildcard in the list
    EXPECT_EQ(in_list("*XY"), "*");
    EXPECT_EQ(in_list("fence"), "FENCE");
}

TEST_F(CodeLookupTest, MixedCaseCodeOnlyFoundInTheList)
{
    table({"Fence"});
    // defined() looks for FENCE in upper case, and that differs from the stored "Fence"; the list
    // lookup compares without case and finds it.
    EXPECT_EQ(lookup("Fence"), "(none)");
    EXPECT_EQ(lookup("FENCE"), "(none)");
    EXPECT_EQ(in_list("FENCE"), "Fence");
}

TEST_F(CodeLookupTest, EaglePointCoding)
{
    table({"FENCE", "EP_1", "TREE"});
    coding(1, 0);
    // Under this coding '.' and '-' end the word but '_' belongs to it. A text starting with '.'
    // leaves an empty word and so no row.
    EXPECT_EQ(lookup("FENCE.X"), "FENCE");
    EXPECT_EQ(lookup("EP_1 NOTE"), "EP_1");
    EXPECT_EQ(lookup("tree-3"), "TREE");
    EXPECT_EQ(lookup(".FENCE"), "(none)");
}

TEST_F(CodeLookupTest, CaiceCodingTakesPrecedence)
{
    table({"42", "7", "TREE"});
    coding(0, 1);
    // The digits before the C are read as a number, so 0042 becomes 42 and matches the row "42";
    // the 7 after the C is not part of the code.
    EXPECT_EQ(lookup("0042C7"), "42");
    EXPECT_EQ(lookup("42C7B"), "42");
    EXPECT_EQ(lookup("TREE.1"), "TREE");
    EXPECT_EQ(lookup("TREE_1"), "TREE");
    coding(1, 0);
    EXPECT_EQ(lookup("0042C7"), "(none)") << "Eagle Point coding keeps the whole word";
    coding(1, 1);
    EXPECT_EQ(lookup("0042C7"), "42") << "CAiCE coding wins when both toggles are set";
}

TEST_F(CodeLookupTest, NullCodeAndEmptyTable)
{
    table({"TREE"});
    cadhost::clear_transcript();
    EXPECT_EQ(defined(nullptr), nullptr);
    EXPECT_EQ(cadhost::transcript(), "\nCode was NULL in function 'defined' in file 'tarnex'");
    table({});
    // An empty table has no index at all, so the search has to cope with a null index and a count
    // of 0.
    EXPECT_EQ(lookup("TREE"), "(none)");
    EXPECT_EQ(find_code("TREE", nullptr, 0, kOwnCoding), nullptr);
}

TEST_F(CodeLookupTest, CodesAtFullWidth)
{
    // The longest code that fits beside its terminator. The longer word must not reach this row by
    // losing its last character, as shorter words do.
    const std::string longCode(kCodeTextSize - 1, 'A');
    table({longCode.c_str()});
    EXPECT_EQ(lookup(longCode.c_str()), longCode);
    const std::string longer = longCode + "B";
    EXPECT_EQ(lookup(longer.c_str()), "(none)") << "a longer word never matches a cut code";
}

}  // namespace
