/*
 * Checks the cadhost function table, symbol table and system variables inside a single process.
 * The function tests attach entry() as a module: acedInvoke sends the call back to entry() as
 * kInvkSubrMsg, and entry() hands its answer over through acedRetInt or acedRetList. The symbol
 * and variable tests need no module, but they work on tables that outlive a test, so they put them
 * back with clear_symbols or reset_sysvars.
 */
#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/sysvar.h"

#include <gtest/gtest.h>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// An in-process module: "t:add" adds two shorts, "t:args" returns its arguments, code 9 is bogus.
int g_inits = 0;
// Defines the functions on the load message and removes them, with the same codes, on the unload
// message. This pairing lets a drawing be closed and reopened without the module being attached
// again.
int entry(int msg, void*)
{
    switch (msg) {
    case AcRx::kInitAppMsg: ++g_inits; break;
    case AcRx::kLoadDwgMsg:
        acedDefun("t:add", 0);
        acedDefun("t:args", 1);
        acedDefun("t:bogus", 9);
        break;
    case AcRx::kUnloadDwgMsg:
        acedUndef("t:add", 0);
        acedUndef("t:args", 1);
        acedUndef("t:bogus", 9);
        break;
    case AcRx::kInvkSubrMsg: {
        resbuf* a = acedGetArgs();
        switch (acedGetFunCode()) {
        // Reads two nodes without checking them, so a caller of t:add must pass two shorts.
        case 0: acedRetInt(a->resval.rint + a->rbnext->resval.rint); break;
        case 1: acedRetList(a); break;
        // t:bogus is registered with code 9, which has no case above, so calling it ends here and
        // no result is set.
        default: acdbFail("Received nonexistent function code."); break;
        }
        // The handler owns the argument chain and releases it last, because both result calls
        // above still read from it.
        acutRelRb(a);
        break;
    }
    }
    return 0;
}

// Attaches the module afresh for each test and unloads it afterwards, so the t: functions do not
// reach the other tests in this program.
class LispTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        module = cadhost::attach_module("inproc", entry);
    }
    void TearDown() override { cadhost::unload_module(module); }
    cadhost::Module* module = nullptr;
};

}  // namespace

TEST_F(LispTest, DefineInvokeUndefine)
{
    // The name was defined in lower case, so finding it in upper case shows that case does not
    // matter.
    EXPECT_TRUE(cadhost::function_defined("T:ADD"));
    // The first node names the function and the rest are its arguments: entry() gets 2 and 40 and
    // returns 42.
    resbuf* args = acutBuildList(RTSTR, "t:add", RTSHORT, 2, RTSHORT, 40, 0);
    resbuf* result = nullptr;
    ASSERT_EQ(acedInvoke(args, &result), RTNORM);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->restype, RTSHORT);
    EXPECT_EQ(result->resval.rint, 42);
    acutRelRb(result);
    acutRelRb(args);
    EXPECT_EQ(acedGetFunCode(), RTERROR) << "no code outside an invocation";

    // Closing the drawing sends the unload message, which runs the acedUndef calls; opening it
    // again sends the load message, which defines the names anew.
    cadhost::close_drawing_in_modules();
    EXPECT_FALSE(cadhost::function_defined("t:add"));
    cadhost::open_drawing_in_modules();
    EXPECT_TRUE(cadhost::function_defined("t:add"));
}

TEST_F(LispTest, ListResultIsWrappedAndArgumentsAreCopies)
{
    resbuf* args = acutBuildList(RTSTR, "t:args", RTSTR, "a", RTREAL, 1.0, 0);
    resbuf* result = nullptr;
    ASSERT_EQ(acedInvoke(args, &result), RTNORM);
    // Four nodes for two arguments: RTLB, "a", 1.0, RTLE.
    ASSERT_EQ(cadhost::chain_length(result), 4);
    EXPECT_EQ(result->restype, RTLB);
    EXPECT_STREQ(result->rbnext->resval.rstring, "a");
    // Different addresses show that the string was copied, so the two chains can be released
    // separately.
    EXPECT_NE(result->rbnext->resval.rstring, args->rbnext->resval.rstring);
    EXPECT_EQ(cadhost::chain_last(result)->restype, RTLE);
    acutRelRb(result);
    acutRelRb(args);
}

TEST_F(LispTest, UndefinedFunctionAndFailure)
{
    resbuf* args = acutBuildList(RTSTR, "no:such", 0);
    // Starts as a non-null junk pointer to show that a failed acedInvoke sets the result to null
    // itself.
    resbuf* result = reinterpret_cast<resbuf*>(1);
    EXPECT_EQ(acedInvoke(args, &result), RTERROR);
    EXPECT_EQ(result, nullptr);
    acutRelRb(args);

    // Unlike no:such, this name is defined; the call reaches entry() and fails there through
    // acdbFail, whose text goes both to last_failure() and to the transcript.
    args = acutBuildList(RTSTR, "t:bogus", 0);
    EXPECT_EQ(acedInvoke(args, &result), RTERROR);
    EXPECT_EQ(cadhost::last_failure(), "Received nonexistent function code.");
    EXPECT_NE(cadhost::transcript().find("Received nonexistent function code."), std::string::npos);
    acutRelRb(args);
}

TEST_F(LispTest, DefunOutsideAModuleFails)
{
    // The fixture's module is attached, but no message to it is being handled at this point, so
    // acedDefun has no module to register for and returns 0.
    EXPECT_EQ(acedDefun("x:y", 0), 0);
    EXPECT_EQ(acedDefun(nullptr, 0), 0);
}

TEST(SymbolTest, PutGetClearWithoutCase)
{
    resbuf* v = acutBuildList(RTSTR, "C:\\data\\", 0);
    ASSERT_EQ(acedPutSym("usrdir$", v), RTNORM);
    // Released before the symbol is read back: the table has to hold its own copy.
    acutRelRb(v);
    resbuf* got = nullptr;
    ASSERT_EQ(acedGetSym("USRDIR$", &got), RTNORM);
    EXPECT_EQ(got->restype, RTSTR);
    EXPECT_STREQ(got->resval.rstring, "C:\\data\\");
    acutRelRb(got);

    // Storing RTNIL unsets the symbol. Reading it afterwards still succeeds and gives an RTNIL
    // node, which the caller releases like any other.
    resbuf nil{};
    nil.restype = RTNIL;
    ASSERT_EQ(acedPutSym("usrdir$", &nil), RTNORM);
    ASSERT_EQ(acedGetSym("usrdir$", &got), RTNORM);
    EXPECT_EQ(got->restype, RTNIL);
    acutRelRb(got);
    cadhost::clear_symbols();
}

TEST(SysVarTest, DefaultsTypesAndCase)
{
    cadhost::reset_sysvars();
    struct Case { const char* name; short type; } cases[] = {
        {"LUNITS", RTSHORT}, {"luprec", RTSHORT}, {"ANGBASE", RTREAL}, {"ViewTwist", RTREAL},
        {"VIEWCTR", RT3DPOINT}, {"VIEWSIZE", RTREAL}, {"CLAYER", RTSTR}, {"TEXTSTYLE", RTSTR},
        {"LTSCALE", RTREAL}, {"ACADVER", RTSTR}, {"OSMODE", RTSHORT}, {"ATTREQ", RTSHORT},
        {"ATTDIA", RTSHORT}, {"ERRNO", RTSHORT}, {"DWGPREFIX", RTSTR}, {"DWGNAME", RTSTR},
        {"DWGTITLED", RTSHORT}, {"ACADPREFIX", RTSTR},
    };
    for (const Case& c : cases) {
        resbuf rb{};
        ASSERT_EQ(acedGetVar(c.name, &rb), RTNORM) << c.name;
        EXPECT_EQ(rb.restype, c.type) << c.name;
        // acedGetVar allocates string values for the caller, who frees them with acad_free.
        if (rb.restype == RTSTR) acad_free(rb.resval.rstring);
    }
    std::string ver = cadhost::sysvar_str("ACADVER");
    EXPECT_EQ(ver.substr(0, 3), "15.");
    EXPECT_EQ(ver.find("12"), std::string::npos);
    EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "0");
}

TEST(SysVarTest, SetConvertsNumbersAndRefusesBadValues)
{
    cadhost::reset_sysvars();
    resbuf r{};
    r.restype = RTSHORT;
    r.resval.rint = 2;
    // ANGBASE is a real, so the short 2 is stored as 2.0.
    EXPECT_EQ(acedSetVar("angbase", &r), RTNORM);
    EXPECT_DOUBLE_EQ(cadhost::sysvar_real("ANGBASE"), 2.0);
    r.restype = RTREAL;
    r.resval.rreal = 1.5;
    EXPECT_EQ(acedSetVar("OSMODE", &r), RTERROR) << "a fraction for an integer variable";
    // A real with no fraction is accepted for an integer variable: 3.0 becomes 3, while 1.5 was
    // refused.
    r.resval.rreal = 3.0;
    EXPECT_EQ(acedSetVar("OSMODE", &r), RTNORM);
    EXPECT_EQ(cadhost::sysvar_int("OSMODE"), 3);
    EXPECT_EQ(acedSetVar("NOSUCHVAR", &r), RTERROR);
    EXPECT_EQ(acedSetVar("ACADVER", &r), RTERROR) << "read-only";
    resbuf s{};
    s.restype = RTSTR;
    s.resval.rstring = const_cast<char*>("12.0");
    EXPECT_EQ(acedSetVar("ACADVER", &s), RTERROR);
    // force_sysvar writes even a read-only variable, so the reset below is needed to bring back
    // the default ACADVER.
    cadhost::force_sysvar("ACADVER", s);
    EXPECT_EQ(cadhost::sysvar_str("ACADVER"), "12.0");
    cadhost::reset_sysvars();
}

TEST(SymbolTest, SetAgainAfterNilAndLongNames)
{
    const std::string longName = "a_symbol_name_longer_than_the_room_held_for_short_names_" + std::string(20, 'q');
    // Runs the same steps with a short and a long name, so that both ways of holding a name are
    // covered.
    for (const std::string& name : {std::string("bPointDrawRunning"), longName}) {
        resbuf one{};
        one.restype = RTSHORT;
        one.resval.rint = 1;
        resbuf nil{};
        nil.restype = RTNIL;
        resbuf* got = nullptr;
        // Set, unset, set again: each read gives what was set last.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(acedPutSym(name.c_str(), &one), RTNORM) << name;
            ASSERT_EQ(acedGetSym(name.c_str(), &got), RTNORM);
            EXPECT_EQ(got->restype, RTSHORT) << name;
            acutRelRb(got);
            ASSERT_EQ(acedPutSym(name.c_str(), &nil), RTNORM);
            ASSERT_EQ(acedGetSym(name.c_str(), &got), RTNORM);
            EXPECT_EQ(got->restype, RTNIL) << name;
            acutRelRb(got);
        }
        // Names are read without case.
        std::string upperName = name;
        // The cast to unsigned char is needed because std::toupper is undefined for negative char
        // values.
        for (char& c : upperName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_EQ(acedPutSym(upperName.c_str(), &one), RTNORM);
        ASSERT_EQ(acedGetSym(name.c_str(), &got), RTNORM);
        EXPECT_EQ(got->restype, RTSHORT) << name;
        acutRelRb(got);
    }
    cadhost::clear_symbols();
}
