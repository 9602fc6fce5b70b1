/*
 * Checks how the symbols named by field codes are verified and how that check takes part in
 * reloading the code table. One fixture registers a scripted "vx:moltutil" that records its calls,
 * so the tests can compare both the resulting symbols and the order of the requests. The other
 * loads the companion module and sends definition files through read_definitions into rooter,
 * num_defs and the lookup index. The check edits records in place: a symbol is kept, renamed or
 * emptied, and the record itself stays in the list. Both fixtures work on process-wide state and
 * put back the values they saved.
 */
#include "engine/deffile.h"

#include "cadhost/adscodes.h"
#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "common/run_command.h"
#include "deffile_test_support.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Puts one new record in front of next, so nested calls give a list in the order they are written.
// The callers hand the head to a DefList.
FieldCodeDef* make_def(const char* code, const char* symbol, FieldCodeDef* next = nullptr)
{
    auto* d = new FieldCodeDef;
    bounded_copy(d->code, code);
    bounded_copy(d->symbol, symbol);
    d->next = next;
    return d;
}

std::vector<std::string> symbols_of(const FieldCodeDef* list)
{
    std::vector<std::string> out;
    for (; list; list = list->next) out.push_back(list->symbol);
    return out;
}

// A scripted "vx:moltutil": answers 58 from a table of symbols (absent = known) and 8 with a
// fixed symbol; records every call as "option" or "option:text".
class SymbolCheckTest : public ::testing::Test {
protected:
    std::map<std::string, resbuf*> answers58;  // owned chains
    std::string answer8;                       // empty: nil
    bool fail58 = false;
    std::vector<std::string> calls;
    // Captured when the fixture is built, before the test body can change them, so TearDown
    // restores the values even after a failed test.
    int savedMode = bad_symbol_mode;
    BadSymbolChooser savedChooser = bad_symbol_chooser;

    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        // The lambda holds a pointer to this fixture, so the registration must not outlive it;
        // TearDown removes it first.
        cadhost::define_native("vx:moltutil", [this](const resbuf* args, resbuf** result) {
            return answer(args, result);
        });
    }
    void TearDown() override
    {
        cadhost::undefine_native("vx:moltutil");
        for (auto& [name, rb] : answers58) acutRelRb(rb);
        bad_symbol_mode = savedMode;
        bad_symbol_chooser = savedChooser;
    }
    int answer(const resbuf* args, resbuf** result)
    {
        // The option number is expected in the second node. A chain without a short there is
        // refused before a call is recorded.
        const resbuf* option = args ? args->rbnext : nullptr;
        if (!option || option->restype != RTSHORT) return RTERROR;
        const resbuf* text = option->rbnext;
        std::string call = std::to_string(option->resval.rint);
        if (text && text->restype == RTSTR) call += std::string(":") + text->resval.rstring;
        // Recorded before the answer is worked out, so a request that is then made to fail still
        // shows up in the list.
        calls.push_back(call);
        *result = nullptr;
        if (option->resval.rint == 58 && text) {
            if (fail58) return RTERROR;
            // Hands out a copy, because the scripted chain must survive for a second request of
            // the same symbol and for TearDown, which frees it. A symbol without an entry gets a
            // list holding 1, meaning known.
            auto it = answers58.find(text->resval.rstring);
            *result = it != answers58.end() ? cadhost::copy_chain(it->second)
                                            : acutBuildList(RTLB, RTSHORT, 1, RTLE, 0);
        } else if (option->resval.rint == 8 && !answer8.empty()) {
            *result = acutBuildList(RTSTR, answer8.c_str(), 0);
        }
        return RTNORM;
    }
    void unknown(const std::string& symbol)
    {
        // A list whose number is 0 is the answer for an unknown symbol.
        answers58[symbol] = acutBuildList(RTLB, RTSHORT, 0, RTLE, 0);
    }
};

TEST_F(SymbolCheckTest, NonInteractiveErasesUnknownSymbols)
{
    unknown("NOSUCH");
    // Of the five records TREE is known, X and Y share an unknown symbol, the @ row is a category
    // and NONE has no symbol. X and Y are emptied while the @ row keeps NOSUCH. The shared name is
    // requested once for each record, so 58:NOSUCH appears twice, between the opening 57 and the
    // closing 59.
    DefList list(make_def("TREE", "TREE",
                          make_def("X", "NOSUCH",
                                   make_def("@", "NOSUCH", make_def("NONE", "", make_def("Y", "NOSUCH"))))));
    EXPECT_EQ(check_definition_symbols(list.get(), "/usr/", "/lsp/", 0), 1);
    EXPECT_EQ(symbols_of(list.get()),
              (std::vector<std::string>{"TREE", "", "NOSUCH", "", ""}));
    EXPECT_EQ(calls, (std::vector<std::string>{"57", "58:TREE", "58:NOSUCH", "58:NOSUCH", "59"}))
        << "category rows and empty symbols are not checked";
    EXPECT_EQ(bad_symbol_mode, kEraseAllBadSymbols);
}

TEST_F(SymbolCheckTest, KnownSymbolsAndRenames)
{
    // A text after the number is the spelling to use: tree becomes TREE and is reported, while MH
    // comes back unchanged and prints nothing. The number may also be a long, and 2 counts as
    // known just as 1 does. BARE gets a text outside a list, which is not taken as a new name.
    answers58["tree"] = acutBuildList(RTLB, RTSHORT, 1, RTSTR, "TREE", RTLE, 0);
    answers58["MH"] = acutBuildList(RTLB, RTLONG, 2, RTSTR, "MH", RTLE, 0);
    answers58["BARE"] = acutBuildList(RTSTR, "ignored", 0);
    DefList list(make_def("A", "tree", make_def("B", "MH", make_def("C", "BARE"))));
    EXPECT_EQ(check_definition_symbols(list.get(), "", "", 0), 0)
        << "a rename does not mark the table changed";
    EXPECT_EQ(symbols_of(list.get()), (std::vector<std::string>{"TREE", "MH", "BARE"}));
    EXPECT_EQ(cadhost::transcript(), "Replaced symbol 'tree' by 'TREE'.\n");
}

TEST_F(SymbolCheckTest, FailedAnswerCountsAsKnown)
{
    // An error from the companion says nothing about the symbol, so the record must keep its text
    // and the table must not count as changed.
    fail58 = true;
    DefList list(make_def("A", "NOSUCH"));
    EXPECT_EQ(check_definition_symbols(list.get(), "", "", 0), 0);
    EXPECT_STREQ(list->symbol, "NOSUCH");
}

TEST_F(SymbolCheckTest, InteractiveCancelChoosesANewSymbol)
{
    unknown("OLD1");
    unknown("OLD2");
    answer8 = "SPT4";
    // Each unknown symbol leads to its own request 8 directly after its 58. The name that comes
    // back is stored as it is: the calls hold no 58:SPT4.
    DefList list(make_def("A", "OLD1", make_def("B", "OLD2")));
    EXPECT_EQ(check_definition_symbols(list.get(), "/usr/", "/lsp/", 1), 1);
    EXPECT_EQ(symbols_of(list.get()), (std::vector<std::string>{"SPT4", "SPT4"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"57", "58:OLD1", "8:/lsp/", "58:OLD2", "8:/lsp/", "59"}));

    // Without a choice (8 answers nil) the old symbol is emptied.
    answer8.clear();
    DefList again(make_def("A", "OLD1"));
    EXPECT_EQ(check_definition_symbols(again.get(), "", "", 1), 1);
    EXPECT_STREQ(again->symbol, "");
    // A choice of the same old name also empties it.
    answer8 = "OLD1";
    DefList same(make_def("A", "OLD1"));
    check_definition_symbols(same.get(), "", "", 1);
    EXPECT_STREQ(same->symbol, "");
}

TEST_F(SymbolCheckTest, DialogChoicesSetTheMode)
{
    unknown("B1");
    unknown("B2");
    unknown("B3");
    // Builds a fresh chain for each run, because the check changes the symbols in the records it
    // is given.
    auto table = [] {
        return DefList(make_def("A", "B1", make_def("B", "B2", make_def("C", "B3", make_def("D", "GOOD")))));
    };

    // Static, so that the chooser below can reach them without a capture.
    static std::vector<int> choices;
    static size_t next;
    // Plays the dialog: it hands out the prepared choices in turn and leaves the mode alone once
    // they run out. Afterwards next tells how often a choice was taken.
    bad_symbol_chooser = [](const FieldCodeDef&, int* mode) {
        if (next < choices.size()) *mode = choices[next++];
    };

    // "Skip ALL bad symbols" once: the remaining symbols are not checked at all.
    choices = {kSkipAllBadSymbols};
    next = 0;
    DefList skipAll = table();
    calls.clear();
    EXPECT_EQ(check_definition_symbols(skipAll.get(), "", "", 1), 0);
    EXPECT_EQ(symbols_of(skipAll.get()), (std::vector<std::string>{"B1", "B2", "B3", "GOOD"}));
    // After the one answer for B1 neither B2, B3 nor GOOD is requested, yet the closing 59 is
    // still sent.
    EXPECT_EQ(calls, (std::vector<std::string>{"57", "58:B1", "59"}));

    // Skip this, erase this, then erase all: the dialog is not asked again after "erase all".
    choices = {kSkipThisSymbol, kEraseThisSymbol, kEraseAllBadSymbols};
    next = 0;
    DefList mixed = table();
    EXPECT_EQ(check_definition_symbols(mixed.get(), "", "", 1), 1);
    // B1 is skipped and stays, B2 is erased alone, and B3 falls under the third choice. GOOD is
    // known and is not touched by the erase mode.
    EXPECT_EQ(symbols_of(mixed.get()), (std::vector<std::string>{"B1", "", "", "GOOD"}));
    EXPECT_EQ(next, 3u);

    choices = {kEraseAllBadSymbols};
    next = 0;
    DefList eraseAll = table();
    check_definition_symbols(eraseAll.get(), "", "", 1);
    EXPECT_EQ(symbols_of(eraseAll.get()), (std::vector<std::string>{"", "", "", "GOOD"}));
    // One choice covered three symbols: B2 and B3 were emptied without another question.
    EXPECT_EQ(next, 1u);
}

// The reload over the real companion stand-in and the project's symbol library.
class DefFileReloadTest : public ::testing::Test {
protected:
    TestFolder folder;
    cadhost::Module* companions = nullptr;
    std::string savedName = DefName;
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        // Clears what an earlier test may have left in the table, so counts and lookups start from
        // nothing.
        free_code_table();
        std::string error;
        companions = cadhost::load_module(bin_path("companions.arx"), &error);
        ASSERT_NE(companions, nullptr) << error;
    }
    void TearDown() override
    {
        if (companions) cadhost::unload_module(companions);
        free_code_table();
        bounded_copy(DefName, savedName.c_str());
    }
};

TEST_F(DefFileReloadTest, SymbolsAreCheckedAgainstTheSymbolLibrary)
{
    const std::string path = folder.file("codes.fld");
    // The category row carries 0 in its symbol column and is passed over. The library knows tree
    // in lower case and MH behind a full path with its extension, and both keep their text. Only
    // NOSUCHSYM is emptied; the symbol of CURB was empty from the start.
    write_text(path, std::string(kDefFileHeader) + "\r\n"
                     "@|Trees|0|0|0|0|0|0|0|0|0\r\n"
                     "TREE|Tree|tree|0.1|TREES|0|1|BYLAYER\r\n"
                     "MH|Manhole|C:\\Symbols\\MH.DWG|0.1|UTIL|0|1|BYLAYER\r\n"
                     "BAD|Bad symbol|NOSUCHSYM|0.1|MISC|0|1|BYLAYER\r\n"
                     "CURB|Curb||0.1|CURB|2|1|continuous\r\n");
    bounded_copy(DefName, path.c_str());
    // Set to 0 so that the 1 expected below has to come from this read.
    defs_changed = 0;
    read_definitions(0);
    ASSERT_EQ(num_defs, 5);
    EXPECT_EQ(code_table_consistent(), 1) << "the index matches the new list";
    EXPECT_EQ(symbols_of(rooter), (std::vector<std::string>{"0", "tree", "C:\\Symbols\\MH.DWG", "", ""}));
    EXPECT_EQ(defs_changed, 1) << "an erased symbol marks the table changed";
    ASSERT_NE(defined("MH"), nullptr);
    EXPECT_STREQ(defined("MH")->description, "Manhole");
}

TEST_F(DefFileReloadTest, ReloadReplacesTheTableAndTakesAPendingName)
{
    const std::string first = folder.file("first.fld");
    const std::string second = folder.file("second.fld");
    write_text(first, "TREE|Tree|TREE|0.1|TREES|0|1|BYLAYER\n");
    write_text(second, "MT_DFLT|Default|SPT4|0.1|0|0|1|0\nFENCE|Fence||0.1|FENCE|1|1|fence\n");
    bounded_copy(DefName, first.c_str());
    read_definitions(1);
    ASSERT_EQ(num_defs, 1);
    EXPECT_EQ(defs_changed, 0);

    // The pending name is a plain pointer into this string, so it is set back to nullptr once the
    // read has taken it over into DefName and reset the flag.
    std::string pendingName = second;
    pending_def_name = pendingName.data();
    def_name_pending = 1;
    read_definitions(1);
    pending_def_name = nullptr;
    EXPECT_STREQ(DefName, second.c_str());
    EXPECT_EQ(def_name_pending, 0);
    ASSERT_EQ(num_defs, 2);
    EXPECT_EQ(defs_changed, 1) << "the legacy default code was renamed";
    EXPECT_EQ(code_table_consistent(), 1);
    // The second read replaces the table and does not add to it: TREE from the first file is gone,
    // and the old MT_DFLT is found as DEFAULT.
    EXPECT_EQ(defined("TREE"), nullptr);
    EXPECT_NE(defined("FENCE"), nullptr);
    EXPECT_NE(defined("DEFAULT"), nullptr);
}

// A missing definition file is an error that names the file, not a silent empty table; an
// existing file without codes is an empty table.
TEST_F(DefFileReloadTest, MissingFileIsAnError)
{
    const std::string missing = folder.file("missing.fld");
    bounded_copy(DefName, missing.c_str());
    EXPECT_EQ(read_definitions(0), 0);
    EXPECT_EQ(rooter, nullptr);
    EXPECT_EQ(num_defs, 0);
    EXPECT_EQ(defs_changed, 0);
    // Compared as a whole, so a second message about the same file would fail the test.
    EXPECT_EQ(cadhost::transcript(), "\nError: Field code definition file " + missing + " could not be opened.");

    cadhost::clear_transcript();
    // The only line begins with #, so the read succeeds with 1 and still leaves rooter null. A
    // null table alone is therefore no sign of an error.
    std::ofstream(folder.file("empty.fld")) << "### no codes\r\n";
    bounded_copy(DefName, folder.file("empty.fld").c_str());
    EXPECT_EQ(read_definitions(0), 1);
    EXPECT_EQ(rooter, nullptr);
    EXPECT_EQ(cadhost::transcript().find("Error"), std::string::npos);

    // A folder opens but cannot be read: the read error names the file.
    cadhost::clear_transcript();
    bounded_copy(DefName, folder.path().string().c_str());
    read_definitions(0);
    EXPECT_EQ(rooter, nullptr);
    EXPECT_NE(cadhost::transcript().find("Error: Field code definition file " + folder.path().string() +
                                         " could not be read to its end."),
              std::string::npos)
        << cadhost::transcript();

    cadhost::clear_transcript();
    DefName[0] = '\0';
    EXPECT_EQ(read_definitions(0), 1) << "no definition file named is no error";
    EXPECT_EQ(cadhost::transcript().find("Error"), std::string::npos);
}

}  // namespace
