/*
 * Checks how the tarnex module's entry points behave under cadhost: loading and unloading, drawing
 * changes, the Lisp function table and its dispatcher. The fixture tests attach an entry function
 * in this process, then read the host's counters, defined functions and last failure to see what
 * it did. Host state and the module's globals outlive a test, so the fixture resets part of them
 * and tests put back or measure the rest. The closing two tests run the built cadhost program on
 * the built module and judge its exit code and output.
 */
#include "host/entry.h"

#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/mfc.h"
#include "common/run_command.h"
#include "common/test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_last_failure();
        cadhost::reset_mfc_calls();
    }
    // Undoes what a test may leave behind: modules still attached, a drawing left closed, and the
    // forced set-up failure, which the test that turns it on never turns off.
    void TearDown() override
    {
        cadhost::unload_all_modules();
        cadhost::open_drawing_in_modules();
        cadhost::fail_extension_init(false);
        cadhost::clear_last_failure();
    }
};

// Clearing the global before each call proves that this very reason stored the handle. The made-up
// handle is only compared, and the loaded one goes back at the end because later tests compare
// against it.
TEST_F(EntryTest, DllMainStoresTheInstanceForEveryReason)
{
    HINSTANCE loaded = module_instance;
    EXPECT_NE(loaded, nullptr) << "set when the module was loaded";
    auto* other = reinterpret_cast<HINSTANCE>(0x1234);
    for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
        module_instance = nullptr;
        EXPECT_EQ(DllMain(other, reason, nullptr), TRUE);
        EXPECT_EQ(module_instance, other);
    }
    module_instance = loaded;
}

TEST_F(EntryTest, ApplicationLoadRegistersUnlocksAndSetsUpTheExtensionModule)
{
    // SetUp does not reset these two counters, so they are measured as differences; the MFC counts
    // start afresh and are checked as absolute values.
    int linked = cadhost::dynamic_linker_registrations();
    int unlocks = cadhost::unlock_calls();
    cadhost::Module* m = cadhost::attach_module("tarnex.arx", acrxEntryPoint);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(cadhost::dynamic_linker_registrations(), linked + 1);
    EXPECT_EQ(cadhost::unlock_calls(), unlocks + 1);
    EXPECT_EQ(cadhost::mfc_calls().inits, 1);
    EXPECT_EQ(cadhost::mfc_calls().libraries, 1);
    EXPECT_TRUE(extension_module.bInitialized);
    EXPECT_EQ(extension_module.hModule, module_instance);
    for (const char* name : {"vx:tarnex", "vx:lookup_tqx", "vx:tnx_inspector"})
        EXPECT_TRUE(cadhost::function_defined(name)) << name;
    cadhost::unload_module(m);
    for (const char* name : {"vx:tarnex", "vx:lookup_tqx", "vx:tnx_inspector"})
        EXPECT_FALSE(cadhost::function_defined(name)) << name;
    EXPECT_EQ(cadhost::mfc_calls().terms, 1);
    EXPECT_EQ(cadhost::mfc_calls().liveLibraries, 0);
    EXPECT_FALSE(extension_module.bInitialized);
}

// Regression: a drawing unload tore the extension module down and the next drawing load
// found it gone.
TEST_F(EntryTest, SecondDrawingStillHasTheExtensionModule)
{
    cadhost::Module* m = cadhost::attach_module("tarnex.arx", acrxEntryPoint);
    // Taken after the attach, so the unlock done at load is not counted and the expected extra one
    // belongs to closing the drawing.
    int unlocks = cadhost::unlock_calls();
    cadhost::close_drawing_in_modules();
    EXPECT_FALSE(cadhost::function_defined("vx:tarnex"));
    EXPECT_EQ(cadhost::unlock_calls(), unlocks + 1) << "unlocked again at drawing unload";
    EXPECT_EQ(cadhost::mfc_calls().terms, 0);
    cadhost::open_drawing_in_modules();
    EXPECT_TRUE(cadhost::function_defined("vx:tarnex"));
    EXPECT_TRUE(extension_module.bInitialized);
    EXPECT_EQ(cadhost::mfc_calls().liveLibraries, 1);
    EXPECT_EQ(cadhost::mfc_calls().inits, 1) << "set up once, at application load";
    cadhost::unload_module(m);
    EXPECT_EQ(cadhost::mfc_calls().terms, 1);
}

TEST_F(EntryTest, FailedExtensionSetUpStillAnswersZero)
{
    // Stays on through the attach below, so both the direct call and the load through the entry
    // point meet the failure.
    cadhost::fail_extension_init(true);
    EXPECT_EQ(init_extension_module(module_instance, 1), 0);
    EXPECT_EQ(cadhost::mfc_calls().libraries, 0);
    cadhost::Module* m = cadhost::attach_module("tarnex.arx", acrxEntryPoint);
    EXPECT_TRUE(cadhost::function_defined("vx:tarnex")) << "the module goes on";
    EXPECT_EQ(cadhost::send_message(m, 99), 0);
    cadhost::unload_module(m);
}

TEST_F(EntryTest, EveryMessageAnswersZero)
{
    cadhost::Module* m = cadhost::attach_module("tarnex.arx", acrxEntryPoint);
    for (int msg : {0, 3, 5, 6, 42, -1}) EXPECT_EQ(cadhost::send_message(m, msg), 0) << msg;
    cadhost::unload_module(m);
}

TEST_F(EntryTest, FunctionCodesAreTableIndexes)
{
    EXPECT_STREQ(lisp_functions[0].name, "vx:tarnex");
    EXPECT_STREQ(lisp_functions[1].name, "vx:lookup_tqx");
    EXPECT_STREQ(lisp_functions[2].name, "vx:tnx_inspector");
}

// With no invocation running the function code is negative; the dispatcher then returns 0 and,
// unlike for an unknown positive code, records no failure.
TEST_F(EntryTest, NegativeCodeReturnsZeroWithoutMessage)
{
    EXPECT_LT(acedGetFunCode(), 0);
    EXPECT_EQ(dispatch_function(), 0);
    EXPECT_TRUE(cadhost::last_failure().empty());
}

// A module that defines a function with a code outside the table and hands the invocation to
// the real dispatcher.
int code_three_entry(int msg, void*)
{
    // The table ends at index 2, so 3 is the first code past it; a fourth table entry would make
    // this code valid and the test would need a higher one.
    if (msg == AcRx::kLoadDwgMsg) acedDefun("test:code3", 3);
    if (msg == AcRx::kInvkSubrMsg) {
        // The dispatcher answers 0 even here; the caller learns of the failure from RTERROR and
        // the recorded message.
        EXPECT_EQ(dispatch_function(), 0);
    }
    return 0;
}

TEST_F(EntryTest, UnknownCodeFailsWithTheMessage)
{
    cadhost::Module* m = cadhost::attach_module("code3.arx", code_three_entry);
    resbuf* result = nullptr;
    EXPECT_EQ(cadhost::invoke("test:code3", nullptr, &result), RTERROR);
    EXPECT_EQ(cadhost::last_failure(), "Received nonexistent function code.");
    acutRelRb(result);
    cadhost::unload_module(m);
}

TEST_F(EntryTest, HandlersAnswerThroughTheDispatcher)
{
    cadhost::Module* m = cadhost::attach_module("tarnex.arx", acrxEntryPoint);
    resbuf* args = acutBuildList(RTSTR, "./", 0);
    resbuf* result = nullptr;
    EXPECT_EQ(cadhost::invoke("vx:tarnex", args, &result), RTNORM);
    EXPECT_EQ(result, nullptr) << "nil";
    acutRelRb(args);
    for (const char* name : {"vx:lookup_tqx", "vx:tnx_inspector"}) {
        EXPECT_EQ(cadhost::invoke(name, nullptr, &result), RTNORM) << name;
        acutRelRb(result);
        // Keeps the released list from being released again if the next call leaves the pointer
        // untouched.
        result = nullptr;
    }
    cadhost::unload_module(m);
}

TEST(CadhostProgram, StartExampleReturnsTheLineworkSet)
{
    // The script is named relative to the examples folder, hence the change of directory first.
    CommandResult r = run_command("cd " + source_path("examples") + " && " + bin_path("cadhost") + " --module " +
                                  bin_path("tarnex.arx") + " start.lsp");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("<Selection set"), std::string::npos) << r.output;
}

TEST(CadhostProgram, ArgumentCountCasesRunThroughTheProgram)
{
    TestFolder folder;
    const std::string dir = folder.path().string() + "/";
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the program starts.
    std::ofstream(dir + "fld2tnx.ini") << "Field=Tarnex\nDefName=" << dir << "codes.fld\n";
    std::ofstream(dir + "codes.fld") << "### no codes yet\r\n";
    // The last two calls differ only in the sixth argument: 50.0 is a real, while 50 is an integer
    // and brings the arg#6 error. That error still leaves the exit code at 0.
    std::ofstream(dir + "cases.lsp")
        << "(print (vx:tarnex \"" << dir << "\"))\n"
        << "(print (vx:tarnex \"" << dir << "\" 7))\n"
        << "(print (vx:tarnex \"" << dir << "\" 1 \"lsp/\" \"tmp/\" \"ps/\" 50.0 0.08 0.1))\n"
        << "(print (vx:tarnex \"" << dir << "\" 1 \"lsp/\" \"tmp/\" \"ps/\" 50 0.08 0.1))\n";
    CommandResult r = run_command(bin_path("cadhost") + " --module " + bin_path("tarnex.arx") + " " + dir + "cases.lsp");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("ERROR in define_tarnex: arg#6 wasn't RTREAL."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("dialog \"Field to Tarnex\""), std::string::npos)
        << "the start-up with its definition file ran through to the code-table dialog" << r.output;
}

}  // namespace
