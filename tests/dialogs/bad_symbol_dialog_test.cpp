/*
 * Drives the dialog for unknown symbols, and the definition check that opens it, with scripted
 * answers instead of a person. Each test loads its answer text first, runs the dialog or the
 * check, then looks at the resulting mode or symbols and at whether the script ran without
 * failures. The fixture replaces the Lisp function "vx:moltutil" with a stub that knows no symbol,
 * while the last test loads the companion module to get the real one.
 */
#include "dialogs/bad_symbol_dialog.h"

#include "cadhost/adscodes.h"
#include "cadhost/answers.h"
#include "cadhost/arx.h"
#include "common/run_command.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "util/cstring_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class BadSymbolDialog : public ::testing::Test {
protected:
    FieldCodeDef def;
    std::vector<int> calls;
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_answers();
        bounded_copy(def.code, "TREE");
        bounded_copy(def.symbol, "oak");
        // "vx:moltutil": every symbol is unknown (58 answers 0), the rest answer nil.
        cadhost::define_native("vx:moltutil", [this](const resbuf* args, resbuf** result) {
            const resbuf* option = args ? args->rbnext : nullptr;
            // The option number is the second argument; a missing or non-integer one is recorded
            // as -1. It is stored before the reply is chosen because the next line reads it back
            // with calls.back().
            calls.push_back(option && option->restype == RTSHORT ? option->resval.rint : -1);
            *result = calls.back() == 58 ? acutBuildList(RTLB, RTSHORT, 0, RTLE, 0) : nullptr;
            return RTNORM;
        });
    }
    void TearDown() override
    {
        // The stub captures this, so it must be gone before the fixture is destroyed.
        cadhost::undefine_native("vx:moltutil");
        cadhost::clear_answers();
    }
    // Must run before the dialog opens, since the dialog takes its clicks from the loaded text.
    void answers(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
    }
};

TEST_F(BadSymbolDialog, OkStoresTheCheckedChoice)
{
    answers("dialog \"Field to Tarnex\" has BadSymbol3\n"
            "expect tile text1 \"Field Code Definition: TREE\"\n"
            "expect tile text2 \"Unknown symbol name: Oak\"\n"
            "expect tile BadSymbol0 1\n"
            "click BadSymbol3\nclick BadSymbolOK\n");
    int mode = kChooseNewSymbol;
    run_bad_symbol_dialog(def, &mode);
    EXPECT_EQ(mode, kSkipThisSymbol);
    // A failed "expect" line is counted by the host and does not fail the test by itself, so this
    // count has to be checked. Leftover answers would mean that the dialog ended before the script
    // did.
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
    EXPECT_TRUE(cadhost::leftover_answers().empty());
}

TEST_F(BadSymbolDialog, ClosedWithoutOkLeavesTheMode)
{
    answers("esc\nexpect tile BadSymbol1 1\nclose\n");  // Esc does nothing: there is no cancel tile
    // Starting from a mode other than kChooseNewSymbol shows that closing keeps the caller's value
    // and does not reset it.
    int mode = kSkipThisSymbol;
    run_bad_symbol_dialog(def, &mode);
    EXPECT_EQ(mode, kSkipThisSymbol);
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
}

TEST_F(BadSymbolDialog, TheSymbolCheckGoesOnAsChosen)
{
    FieldCodeDef* second = new FieldCodeDef;
    bounded_copy(second->code, "MH");
    bounded_copy(second->symbol, "manhole");
    FieldCodeDef* first = new FieldCodeDef(def);
    first->next = second;
    // Erase this one; then skip all the others without asking again.
    answers("click BadSymbol1\nclick BadSymbolOK\ndialog \"Field to Tarnex\"\nclick BadSymbol4\nclick BadSymbolOK\n");
    // Both symbols are unknown to the stub, so the dialog opens twice. Only the erased one counts
    // as changed, which gives 1; the skipped one keeps its name.
    int changed = check_definition_symbols(first, "/tmp/", "/tmp/", 1);
    EXPECT_EQ(changed, 1);
    EXPECT_STREQ(first->symbol, "");
    EXPECT_STREQ(second->symbol, "manhole");
    EXPECT_EQ(bad_symbol_mode, kSkipAllBadSymbols);
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
    EXPECT_TRUE(cadhost::leftover_answers().empty());
    delete second;
    delete first;
}

// The symbol check with the companion module's own "vx:moltutil", answered both ways.
TEST(BadSymbolCheck, WithTheCompanionModule)
{
    cadhost::set_echo(false);
    std::string error;
    cadhost::Module* companions = cadhost::load_module(bin_path("companions.arx"), &error);
    ASSERT_NE(companions, nullptr) << error;
    for (int skip = 0; skip < 2; ++skip) {
        cadhost::clear_answers();
        // The nodes are built anew in each pass because the first pass empties the unknown symbol.
        FieldCodeDef* unknown = new FieldCodeDef;
        bounded_copy(unknown->code, "WELL");
        bounded_copy(unknown->symbol, "NOSUCHSYM");
        FieldCodeDef* known = new FieldCodeDef;
        bounded_copy(known->code, "TREE");
        bounded_copy(known->symbol, "TREE");
        // The known symbol heads the list, so the check must pass it without a dialog and still
        // reach the unknown one. A dialog for TREE would use up the only answers.
        known->next = unknown;
        // Choosing a new symbol finds none without a person: the symbol is emptied. Skipping keeps it.
        std::string script = skip ? "click BadSymbol3\nclick BadSymbolOK\n" : "click BadSymbolOK\n";
        ASSERT_TRUE(cadhost::load_answers_text(script, "answers", &error)) << error;
        EXPECT_EQ(check_definition_symbols(known, "/tmp/", "/tmp/", 1), skip ? 0 : 1);
        EXPECT_STREQ(unknown->symbol, skip ? "NOSUCHSYM" : "");
        EXPECT_STREQ(known->symbol, "TREE");
        EXPECT_EQ(cadhost::script_failures(), 0);
        EXPECT_TRUE(cadhost::leftover_answers().empty());
        delete unknown;
        delete known;
    }
    cadhost::clear_answers();
    // Unloaded only after the last check, which needs the module's "vx:moltutil".
    cadhost::unload_module(companions);
}

}  // namespace
