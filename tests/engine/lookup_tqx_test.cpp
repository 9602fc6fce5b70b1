// "vx:lookup_tqx" through the module's dispatcher: the label list, the symbol and its size, the
// picked code, and the type tests of its arguments.
#include "engine/lookup_tqx.h"

#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "host/entry.h"

#include "cadhost/answers.h"
#include "cadhost/arx.h"
#include "common/host_reset.h"
#include "common/host_values.h"
#include "common/message_boxes.h"
#include "common/run_command.h"
#include "common/answer_script.h"
#include "common/test_folder.h"
#include "common/text_file.h"
#include "common/transcript.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One element of an answered list: its type and its value as text.
struct Item {
    int type;
    std::string value;
    bool operator==(const Item&) const = default;
};
// gtest prints the elements of a failed list comparison through this operator.
std::ostream& operator<<(std::ostream& os, const Item& i) { return os << i.type << ":" << i.value; }

std::vector<Item> items_of(const resbuf* rb)
{
    std::vector<Item> out;
    for (; rb; rb = rb->rbnext) {
        switch (rb->restype) {
        // The list brackets are dropped, so expected lists hold only the values.
        case RTLB:
        case RTLE: break;
        case RTSHORT: out.push_back({RTSHORT, std::to_string(rb->resval.rint)}); break;
        // Four fixed decimals turn a real into text that can be compared exactly, with no
        // tolerance: 0.15 x 40 reads "6.0000".
        case RTREAL: {
            char text[32];
            std::snprintf(text, sizeof text, "%.4f", rb->resval.rreal);
            out.push_back({RTREAL, text});
            break;
        }
        case RTSTR: out.push_back({RTSTR, rb->resval.rstring ? rb->resval.rstring : ""}); break;
        // An unexpected type is kept with a placeholder, so it breaks the comparison instead of
        // vanishing from the list.
        default: out.push_back({rb->restype, "?"}); break;
        }
    }
    return out;
}

Item s(const char* v) { return {RTSTR, v}; }
Item n(int v) { return {RTSHORT, std::to_string(v)}; }
Item r(const char* v) { return {RTREAL, v}; }

class LookupTqx : public ::testing::Test {
protected:
    TestFolder folder;
    cadhost::Module* module = nullptr;
    std::vector<std::string> boxes;

    void SetUp() override
    {
        start_fresh_host();
        cadhost::clear_answers();
        module = cadhost::attach_module("tarnex.arx", acrxEntryPoint);
        ASSERT_NE(module, nullptr);
        record_message_boxes(boxes);
        set_lisp_text("usrdir$", folder.path().string() + "/");
        set_lisp_text("lspdir$", folder.path().string() + "/");
        write_tables();
        // DefName is a global of the module and would otherwise carry a table name over from an
        // earlier test.
        DefName[0] = '\0';
    }
    void TearDown() override
    {
        // The recorder writes into boxes, a member of this fixture, so it is removed before the
        // fixture goes away.
        cadhost::set_message_box_answerer(nullptr);
        cadhost::clear_answers();
        cadhost::unload_all_modules();
        cadhost::open_drawing_in_modules();
        free_code_table();
        reset_host();
    }
    // codes.fld: the example table (with DEFAULT); nodefault.fld: the same without DEFAULT.
    void write_tables()
    {
        const std::string table = read_text(source_path("examples/survey.fld"));
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the module reads it.
        std::ofstream(folder.file("codes.fld")) << table;
        // Cuts from the DEFAULT line to the end of the table, so a code listed after it would be
        // lost too. The codes looked up in this file must therefore stand before DEFAULT.
        std::ofstream(folder.file("nodefault.fld")) << table.substr(0, table.find("DEFAULT|"));
    }
    // The settings file naming the table (the module reads the drawing options from it).
    void write_settings(const std::string& table)
    {
        std::string text = read_text(source_path("examples/fld2tnx.ini"));
        const size_t at = text.find("DefName=");
        // Replaces the whole DefName line up to its line end and leaves the other settings as they
        // are. The example must contain such a line; without one, at is npos and replace throws.
        text.replace(at, text.find('\n', at) - at, "DefName=" + folder.file(table));
        std::ofstream(folder.file("fld2tnx.ini")) << text;
    }
    // Calls the function with args (owned by the caller); the answer's elements.
    std::vector<Item> lookup(resbuf* args, bool* isNil = nullptr)
    {
        resbuf* result = nullptr;
        EXPECT_EQ(cadhost::invoke("vx:lookup_tqx", args, &result), RTNORM);
        // The arguments are released here, so each call needs a newly built list, and the caller
        // must not use or free it afterwards.
        acutRelRb(args);
        // A nil answer arrives as a null result. An empty vector alone could not tell it from a
        // list without values.
        if (isNil) *isNil = result == nullptr;
        // The values are copied out before the answer is released.
        std::vector<Item> out = items_of(result);
        acutRelRb(result);
        return out;
    }
    std::vector<Item> labels(const char* desc, const std::string& table)
    {
        // Mode 0 takes the starting layer, the description and the table, which makes the table
        // the fourth argument.
        return lookup(acutBuildList(RTSHORT, 0, RTSTR, "GIVEN", RTSTR, desc, RTSTR, folder.file(table).c_str(), 0));
    }
    std::vector<Item> symbol(const char* desc, const std::string& table)
    {
        // Mode 1 takes the default symbol second and has one more string before the table, which
        // makes the table the fifth argument.
        return lookup(acutBuildList(RTSHORT, 1, RTSTR, "SPT9", RTSTR, desc, RTSTR, "", RTSTR,
                                    folder.file(table).c_str(), 0));
    }
};

// Nine elements: whether the code itself is defined, five layers, the point symbol, a flag and the
// description. In these tests the flag is 1 when a definition was used, DEFAULT included, so XYZ
// answers 0 at the front but 1 here when the table has a DEFAULT.
const std::vector<Item> kCurbLabels = {n(1), s("V-CURB"), s("PNTNO"), s("PNTELEV"), s("PNTDESC"), s("V-CURB"),
                                       s("SRVPNO1"), n(1), s("Top back of curb")};

TEST_F(LookupTqx, LabelListOfDefinedAndUndefinedCodes)
{
    write_settings("codes.fld");
    EXPECT_EQ(labels("CURB", "codes.fld"), kCurbLabels);
    // An undefined code takes the table's DEFAULT definition: its layers, not "defined".
    EXPECT_EQ(labels("XYZ", "codes.fld"), (std::vector<Item>{n(0), s("V-MISC"), s("PNTNO"), s("PNTELEV"),
                                                             s("PNTDESC"), s("V-MISC"), s("SRVPNO1"), n(1), s("XYZ")}));
    // Without DEFAULT: the given layer five times, "SRVPNO1", 0 and the description.
    const std::vector<Item> given = {n(0), s("GIVEN"), s("GIVEN"), s("GIVEN"), s("GIVEN"), s("GIVEN"),
                                     s("SRVPNO1"), n(0), s("XYZ")};
    // Run right after a lookup that did use DEFAULT, so this also shows that nothing of that
    // definition is left over.
    EXPECT_EQ(labels("XYZ", "nodefault.fld"), given);
    // A defined code of a table without DEFAULT keeps its own definition.
    EXPECT_EQ(labels("CURB", "nodefault.fld"), kCurbLabels);
    EXPECT_EQ(rooter, nullptr) << "the table is freed before the answer";
    EXPECT_EQ(pt_root, nullptr);
}

TEST_F(LookupTqx, WithoutSettingsTheFirstTokenIsLabelAndCode)
{
    // No settings file is written in this test. The last element is then the first token, "MH",
    // and neither the full description nor the table's text for the code.
    EXPECT_EQ(labels("MH 12", "codes.fld"), (std::vector<Item>{n(1), s("V-UTIL-MH"), s("PNTNO"), s("PNTELEV"),
                                                               s("PNTDESC"), s("V-UTIL-MH"), s("SRVPNO1"), n(1),
                                                               s("MH")}));
    // No DEFAULT fallback on this path: an undefined code keeps the starting values.
    EXPECT_EQ(labels("XYZ 3", "codes.fld"), (std::vector<Item>{n(0), s("GIVEN"), s("GIVEN"), s("GIVEN"), s("GIVEN"),
                                                               s("GIVEN"), s("SRVPNO1"), n(0), s("XYZ")}));
}

TEST_F(LookupTqx, SymbolSizeFollowsTheDrawingScaleAndUnits)
{
    write_settings("codes.fld");
    // An empty file is enough, since the lookup only needs the symbol's drawing to exist.
    std::ofstream(folder.file("MH.DWG")) << "";
    set_lisp_text("psname", folder.path().string() + "/");
    std::string mh = folder.file("MH");  // the symbol path is upper-cased
    // toupper is undefined for negative values, and a path may hold characters above 127, hence
    // the cast. The folder part is upper-cased along with the name.
    for (char& c : mh) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        const char* scale;  // "wq:sm", null: unset
        const char* units;  // "eorm$", null: unset
        const char* size;   // MH: 0.15 x the scale
    } cases[] = {
        {nullptr, nullptr, "6.0000"},  // 40 by default
        {"50", nullptr, "7.5000"},
        {"50", "M", "0.0750"},
        {nullptr, "M", "0.0600"},
        {"50", "E", "7.5000"},
    };
    for (const auto& c : cases) {
        cadhost::clear_symbols();
        // clear_symbols also removes the folder variables, so they are set again for each case.
        set_lisp_text("usrdir$", folder.path().string() + "/");
        set_lisp_text("psname", folder.path().string() + "/");
        if (c.scale) {
            resbuf* v = acutBuildList(RTREAL, std::stod(c.scale), 0);
            acedPutSym("wq:sm", v);
            // The list was built here, so it is released here once the symbol has been set.
            acutRelRb(v);
        }
        if (c.units) set_lisp_text("eorm$", c.units);
        EXPECT_EQ(symbol("MH", "codes.fld"), (std::vector<Item>{n(1), s(mh.c_str()), r(c.size)}))
            << (c.scale ? c.scale : "-") << " " << (c.units ? c.units : "-");
    }
}

TEST_F(LookupTqx, SymbolOfUndefinedCodesAndMissingSymbols)
{
    write_settings("codes.fld");
    // The DEFAULT definition's symbol (SPT4, not found: the warning and an empty path) and size.
    EXPECT_EQ(symbol("XYZ", "codes.fld"), (std::vector<Item>{n(0), s(""), r("4.0000")}));
    EXPECT_TRUE(printed("Warning: Symbol 'SPT4.DWG' does not exist.")) << cadhost::transcript();
    // Without DEFAULT: the default symbol unchanged and size 1.
    EXPECT_EQ(symbol("XYZ", "nodefault.fld"), (std::vector<Item>{n(0), s("SPT9"), r("1.0000")}));
    // A defined code of such a table still has its own size.
    EXPECT_EQ(symbol("CURB", "nodefault.fld"), (std::vector<Item>{n(1), s(""), r("4.0000")}));
}

TEST_F(LookupTqx, ArgumentsOfTheWrongTypeAnswerNil)
{
    write_settings("codes.fld");
    const struct {
        resbuf* args;
        const char* message;
    } cases[] = {
        {acutBuildList(RTSTR, "0", 0), "ERROR in lookup_tqx: arg#1 wasn't an integer."},
        {acutBuildList(RTREAL, 1.0, RTSTR, "SPT1", 0), "ERROR in lookup_tqx: arg#1 wasn't an integer."},
        {acutBuildList(RTSHORT, 0, RTSHORT, 7, RTSTR, "CURB", 0), "ERROR in lookup_tqx: arg#2 wasn't string."},
        {acutBuildList(RTSHORT, 0, RTSTR, "L", RTSTR, "CURB", RTREAL, 2.0, 0),
         "ERROR in lookup_tqx: arg#4 wasn't string."},
        {acutBuildList(RTSHORT, 1, RTSTR, "S", RTSTR, "CURB", RTSHORT, 3, RTSTR, "x.fld", 0),
         "ERROR in lookup_tqx: arg#4 wasn't string."},
        {acutBuildList(RTSHORT, 1, RTSTR, "S", RTSTR, "CURB", RTSTR, "", RTLONG, 5L, 0),
         "ERROR in lookup_tqx: arg#5 wasn't string."},
    };
    for (const auto& c : cases) {
        // Several cases expect the same message, so the one left by the case before must not
        // satisfy the next.
        cadhost::clear_transcript();
        bool isNil = false;
        EXPECT_TRUE(lookup(c.args, &isNil).empty());
        EXPECT_TRUE(isNil);
        EXPECT_TRUE(printed(c.message)) << c.message << "\n" << cadhost::transcript();
    }
    // Wrong arguments are reported as printed text only, with no message box to stop a calling
    // routine.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LookupTqx, OtherModesAnswerNothing)
{
    write_settings("codes.fld");
    bool isNil = false;
    // An unknown mode is no type error: the call still returns RTNORM, and the answer is nil.
    EXPECT_TRUE(lookup(acutBuildList(RTSHORT, 5, RTSTR, "L", 0), &isNil).empty());
    EXPECT_TRUE(isNil);
}

TEST_F(LookupTqx, PickedCode)
{
    // No definition file in the settings.
    bool isNil = false;
    // This call must come before write_settings, because the missing table is what brings up the
    // message box.
    EXPECT_TRUE(lookup(acutBuildList(RTSHORT, 2, 0), &isNil).empty());
    EXPECT_TRUE(isNil);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Code table not set. Run Draw Field To Tarnex."}));

    write_settings("codes.fld");
    // One script serves two calls: the first dialog is cancelled, the second picks a category and
    // double-clicks an entry. List positions count from 0, so DefList 1 is the second entry,
    // FENCE.
    load_answer_script("dialog \"Select Field Code\" has DefList\nclick GenericCancel\n"
            "dialog \"Select Field Code\"\nchoose CatList 2\ndclick DefList 1\n");
    EXPECT_TRUE(lookup(acutBuildList(RTSHORT, 2, 0), &isNil).empty()) << "cancelled";
    EXPECT_TRUE(isNil);
    // "Structures" lists BLDG and FENCE.
    EXPECT_EQ(lookup(acutBuildList(RTSHORT, 2, 0), &isNil), std::vector<Item>{s("FENCE")});
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
    EXPECT_TRUE(cadhost::leftover_answers().empty());
    EXPECT_EQ(rooter, nullptr) << "the table is freed before the answer";
    // Still the one box from the call without a table; neither cancelling nor picking may add
    // another.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(LookupTqx, PickingAsksNothingAboutUnknownSymbols)
{
    std::string error;
    cadhost::Module* companions = cadhost::load_module(bin_path("companions.arx"), &error);
    ASSERT_NE(companions, nullptr) << error;
    // The table has a single code, whose symbol does not exist, so DefList 0 can only be ODD.
    std::ofstream(folder.file("odd.fld")) << "ODD|Odd symbol|NOSUCHSYMBOL|0.1|V-ODD|0|1|BYLAYER|0.08|0|1|0|Odd\n";
    write_settings("odd.fld");
    // The script answers the code dialog alone, so a question about the symbol would find no
    // answer prepared.
    load_answer_script("dialog \"Select Field Code\"\ndclick DefList 0\n");
    bool isNil = true;
    EXPECT_EQ(lookup(acutBuildList(RTSHORT, 2, 0), &isNil), std::vector<Item>{s("ODD")});
    // The unknown symbol was emptied without the bad-symbol dialog.
    expect_answer_script_done();
    cadhost::unload_module(companions);
}

}  // namespace
