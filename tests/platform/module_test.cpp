/*
 * Loads real module files, first through the library and then through the cadhost program. The
 * library tests follow a module from load, through the functions it defines, to unload, and check
 * the error text for files that cannot be used. The program tests start cadhost as a separate
 * process and judge it by its exit code and output.
 */
#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "common/run_command.h"
#include "common/test_folder.h"

#include <gtest/gtest.h>
#include <fstream>

TEST(ModuleTest, LoadRegistersDefinesAndUnloadUndefines)
{
    cadhost::set_echo(false);
    // The counters run for the whole process, so the test compares them with their values before
    // the load and not with fixed numbers.
    int linked = cadhost::dynamic_linker_registrations();
    int unlocks = cadhost::unlock_calls();
    std::string error;
    cadhost::Module* m = cadhost::load_module(bin_path("echo.arx"), &error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_EQ(cadhost::dynamic_linker_registrations(), linked + 1);
    EXPECT_EQ(cadhost::unlock_calls(), unlocks + 1);
    EXPECT_TRUE(cadhost::function_defined("test:echo"));
    // Gives a chain of module file names without their folders; the caller releases it.
    resbuf* loaded = acedArxLoaded();
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->resval.rstring, "echo.arx");
    acutRelRb(loaded);
    cadhost::unload_module(m);
    EXPECT_FALSE(cadhost::function_defined("test:echo"));
}

TEST(ModuleTest, ArxLoadFindsCompanionsOnThePath)
{
    cadhost::set_echo(false);
    // Lets acedArxLoad find the module by its bare file name.
    cadhost::add_module_path(TEST_BIN_DIR);
    EXPECT_EQ(acedArxLoad("echo.arx"), RTNORM);
    EXPECT_EQ(acedArxLoad("echo.arx"), RTNORM) << "loading twice is harmless";
    EXPECT_EQ(cadhost::loaded_modules().size(), 1u);
    // The second load added no second entry, so one unload removes the module and the next one
    // fails.
    EXPECT_EQ(acedArxUnload("echo.arx"), RTNORM);
    EXPECT_EQ(acedArxUnload("echo.arx"), RTERROR);
    EXPECT_EQ(acedArxLoad("nosuch.arx"), RTERROR);
}

TEST(ModuleTest, BadModuleFiles)
{
    std::string error;
    EXPECT_EQ(cadhost::load_module("/nonexistent/x.arx", &error), nullptr);
    EXPECT_NE(error.find("not found"), std::string::npos);

    TestFolder folder;
    std::string junk = folder.file("junk.arx");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the load.
    std::ofstream(junk) << "not a shared object";
    EXPECT_EQ(cadhost::load_module(junk, &error), nullptr);
    EXPECT_NE(error.find("cannot load"), std::string::npos);

    // A real shared object without the entry point.
    EXPECT_EQ(cadhost::load_module(bin_path("libcadhost.so"), &error), nullptr);
    EXPECT_NE(error.find("no entry point"), std::string::npos);
}

TEST(CadhostProgramTest, BadModuleGivesMessageAndExitCode)
{
    TestFolder folder;
    std::string script = folder.file("empty.lsp");
    // Creates an empty but existing script, so the module is the only thing that can fail.
    std::ofstream(script) << "";
    CommandResult r = run_command(bin_path("cadhost") + " --module /nonexistent/m.arx " + script);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("module file not found: /nonexistent/m.arx"), std::string::npos) << r.output;

    r = run_command(bin_path("cadhost") + " --module " + bin_path("libcadhost.so") + " " + script);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("no entry point"), std::string::npos) << r.output;

    // Without arguments the program prints its usage and exits with 2, which sets a wrong command
    // line apart from a failed run, which gives 1.
    r = run_command(bin_path("cadhost"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("usage:"), std::string::npos);
}

TEST(CadhostProgramTest, ExampleScriptRoundTripsEveryValueType)
{
    CommandResult r = run_command(bin_path("cadhost") + " --module " + bin_path("echo.arx") + " " +
                                  source_path("examples/echo.lsp"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("(1 100000 2.5 \"text\" nil T (1 \"a\" (2.0)) (1.0 2.0) (1.0 2.0 3.0) "
                            "\"C:\\\\Survey\\\\\" 50.0)"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("(1.5 2.5 3.5)"), std::string::npos);
    EXPECT_NE(r.output.find("(1 \"two\" (3.0))"), std::string::npos);
    // The number stands between a line break and a space, the way print writes a value.
    EXPECT_NE(r.output.find("\n1 \n"), std::string::npos) << "the call counter";
    EXPECT_NE(r.output.find("done"), std::string::npos);
}
