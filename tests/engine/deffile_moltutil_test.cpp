// The companion stand-in of "vx:moltutil" as the symbol check calls it.
#include "cadhost/adscodes.h"
#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "common/run_command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads the companion module before each test and unloads it afterwards; the tests reach its
// function only through acedInvoke.
class MoltutilStandIn : public ::testing::Test {
protected:
    cadhost::Module* companions = nullptr;
    void SetUp() override
    {
        cadhost::set_echo(false);
        std::string error;
        companions = cadhost::load_module(bin_path("companions.arx"), &error);
        ASSERT_NE(companions, nullptr) << error;
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, so the handle can still be null
        // here.
        if (companions) cadhost::unload_module(companions);
    }
    // The answer as text: "nil", "(1)", "(0)" or "string:..." / "other".
    std::string ask(resbuf* args)
    {
        resbuf* result = nullptr;
        const int rc = acedInvoke(args, &result);
        // The argument chain is freed here, which lets callers build it inline; the result chain
        // is freed only once its text has been taken.
        acutRelRb(args);
        std::string text;
        if (rc != RTNORM) text = "error";
        else if (!result || result->restype == RTNIL) text = "nil";
        else if (result->restype == RTLB && result->rbnext && result->rbnext->restype == RTSHORT)
            text = "(" + std::to_string(result->rbnext->resval.rint) + ")";
        else text = "other";
        acutRelRb(result);
        return text;
    }
    std::string check(const char* symbol)
    {
        return ask(acutBuildList(RTSTR, "vx:moltutil", RTSTR, "/usr/", RTSHORT, 58, RTSTR, symbol, 0));
    }
};

TEST_F(MoltutilStandIn, SymbolDrawingsOfTheLibrary)
{
    struct Case {
        const char* symbol;
        const char* answer;
    };
    // Letter case, a leading folder with either kind of slash and a .dwg or .dxf ending do not
    // matter, but another ending does: TREE is known and TREE.txt is not.
    const Case cases[] = {
        {"TREE", "(1)"},          {"tree", "(1)"},           {"MH.dwg", "(1)"},
        {"c:\\sym\\IRON.DWG", "(1)"}, {"/x/y/bldgcor.dxf", "(1)"}, {"SPT4", "(1)"},
        {"NOSUCHSYM", "(0)"},     {"", "(0)"},               {"TREE.txt", "(0)"},
    };
    for (const Case& c : cases) EXPECT_EQ(check(c.symbol), c.answer) << c.symbol;
}

TEST_F(MoltutilStandIn, OtherOptionsAnswerNil)
{
    for (int option : {57, 59, 38}) {
        EXPECT_EQ(ask(acutBuildList(RTSTR, "vx:moltutil", RTSTR, "/usr/", RTSHORT, option, 0)), "nil")
            << option;
    }
    EXPECT_EQ(ask(acutBuildList(RTSTR, "vx:moltutil", RTSTR, "/usr/", RTSHORT, 8, RTSTR, "/lsp/", 0)),
              "nil")
        << "no symbol is chosen without a person";
    EXPECT_EQ(ask(acutBuildList(RTSTR, "vx:moltutil", 0)), "nil");
    // The option comes as RTLONG instead of RTSHORT and is still taken as 58, which is why the
    // answer is (0) and not the nil of an option that is not handled.
    EXPECT_EQ(ask(acutBuildList(RTSTR, "vx:moltutil", RTSTR, "/usr/", RTLONG, 58, 0)), "(0)")
        << "a missing symbol is unknown";
}

}  // namespace
