/*
 * Runs script text through the cadhost interpreter and checks what it prints, which types reach
 * native functions, and how errors and exit are reported. Most tests send expressions to
 * run_script and then read the transcript, the symbol table or the returned ScriptResult. The echo
 * module supplies the test: functions. The last test runs a script file through the cadhost
 * program itself.
 */
#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/script.h"
#include "common/run_command.h"
#include "common/test_folder.h"

#include <gtest/gtest.h>

namespace {

// Loads the echo module for the fixture's tests.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        std::string error;
        module = cadhost::load_module(bin_path("echo.arx"), &error);
        ASSERT_NE(module, nullptr) << error;
    }
    void TearDown() override
    {
        cadhost::unload_module(module);
        // setq writes to the symbol table that acedGetSym reads, which outlives the script, so it
        // is emptied here.
        cadhost::clear_symbols();
    }
    // The printed form of (princ (prin1-form)) of one expression, through the echo function.
    std::string echoed(const std::string& expr)
    {
        // Cleared first, so that what is returned holds only the output of this one prin1. The
        // echo function gives its arguments back as a list, hence the extra outer parentheses: 1
        // comes back as (1).
        cadhost::clear_transcript();
        cadhost::ScriptResult r = cadhost::run_script("(prin1 (test:echo " + expr + "))");
        EXPECT_TRUE(r.ok) << r.message;
        return cadhost::transcript();
    }
    cadhost::Module* module = nullptr;
};

}  // namespace

TEST_F(ScriptTest, LiteralsArriveWithTheirTypes)
{
    // Covers the number forms, the string escapes (\101 is octal for A), quoting and nesting. An
    // empty quoted list arrives as nil.
    struct Case { const char* expr; const char* printed; } cases[] = {
        {"1", "(1)"},
        {"-32768 32767 32768", "(-32768 32767 32768)"},
        {"2.5 -1e3 .5", "(2.5 -1000.0 0.5)"},
        {"\"a\\\"b\\\\c\\n\\t\\101\"", "(\"a\\\"b\\\\c\\n\\tA\")"},
        {"nil T", "(nil T)"},
        {"'(1 (2 (3.0)) \"x\")", "((1 (2 (3.0)) \"x\"))"},
        {"(quote (1 2))", "((1 2))"},
        {"'(1.0 2.0) '(1.0 2.0 3.0) '(1.0 2.0 3.0 4.0)", "((1.0 2.0) (1.0 2.0 3.0) (1.0 2.0 3.0 4.0))"},
        {"(list 1 \"b\")", "((1 \"b\"))"},
        {"'()", "(nil)"},
    };
    for (const Case& c : cases) EXPECT_EQ(echoed(c.expr), c.printed) << c.expr;
}

TEST_F(ScriptTest, IntegersAndPointsHaveHostTypes)
{
    resbuf* seen = nullptr;
    cadhost::define_native("t:capture", [&](const resbuf* args, resbuf** result) {
        // The arguments are copied because they are read after the call has ended.
        seen = cadhost::copy_chain(args);
        *result = nullptr;
        return RTNORM;
    });
    // 5 fits a short, while 40000 is above 32767 and becomes a long. Lists of two or three reals
    // become points.
    ASSERT_TRUE(cadhost::run_script("(t:capture 5 40000 '(1.0 2.0) '(1.0 2.0 3.0) '(1 2))").ok);
    ASSERT_NE(seen, nullptr);
    const resbuf* r = seen;
    EXPECT_EQ(r->restype, RTSHORT); r = r->rbnext;
    EXPECT_EQ(r->restype, RTLONG); r = r->rbnext;
    EXPECT_EQ(r->restype, RTPOINT); r = r->rbnext;
    EXPECT_EQ(r->restype, RT3DPOINT); r = r->rbnext;
    EXPECT_EQ(r->restype, RTLB) << "a list of integers stays a list";
    acutRelRb(seen);
    // The function holds a reference to the local variable seen, so it must be gone before the
    // test returns.
    cadhost::undefine_native("t:capture");
}

TEST_F(ScriptTest, SetqAndSymbolsFeedCalls)
{
    ASSERT_TRUE(cadhost::run_script("(setq a 1 b \"two\") (setq c (test:echo a b))").ok);
    resbuf* c = nullptr;
    acedGetSym("c", &c);
    // With true, strings are printed in quotes.
    EXPECT_EQ(cadhost::format_value(c, true), "(1 \"two\")");
    acutRelRb(c);
    cadhost::clear_transcript();
    // An unset symbol reads as nil. print writes a line break before its value and a space after
    // it, with quotes; princ writes the bare text.
    ASSERT_TRUE(cadhost::run_script("(princ undefined-symbol) (print \"q\") (princ \"q\")").ok);
    EXPECT_EQ(cadhost::transcript(), "nil\n\"q\" q");
}

TEST_F(ScriptTest, ErrorsNameTheLine)
{
    // Each row gives a script, the line to be reported and a part of the message. Lines count from
    // 1, and blank lines count too.
    struct Case { const char* text; int line; const char* message; } cases[] = {
        {"(princ 1)\n(no:such 1)", 2, "unknown function no:such"},
        {"\n\n(princ \"abc", 3, "unclosed string"},
        {"(princ\n(list 1", 2, "missing ')'"},
        {"(princ 1))", 1, "unexpected ')'"},
        {"\n'(a b)", 2, "quoted symbols are not supported"},
        {"(setq 1 2)", 1, "setq needs a symbol"},
        {"(setq a)", 1, "setq takes pairs"},
        {"(test:ret \"fail\")", 1, "function test:ret failed: asked to fail"},
        {"99999999999", 1, "integer out of range"},
        {"(1 2)", 1, "bad function"},
        {";| open comment", 1, "unclosed comment"},
    };
    for (const Case& c : cases) {
        cadhost::ScriptResult r = cadhost::run_script(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.text << " gave " << r.message;
    }
    // Forms nested deeper than the reader's limit are an error, not a stack overflow.
    for (const std::string& deep : {std::string(100000, '('), std::string(100000, '\'') + "a",
                                    "(princ " + std::string(300, '(') + std::string(300, ')') + ")"}) {
        cadhost::ScriptResult r = cadhost::run_script(deep);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("forms nested deeper than 256"), std::string::npos) << r.message;
    }
    // 200 levels stay under the limit of 256, so the same shape that failed with 300 is read here.
    EXPECT_TRUE(cadhost::run_script("(princ '" + std::string(200, '(') + std::string(200, ')') + ")").ok);
    // A value that doubles with every form stops at the list limit instead of taking all memory.
    std::string doubling = "(setq a 1)";
    // Each form puts the previous value into a list twice, so after n forms it holds 2^n ones; 40
    // forms would make about a million million.
    for (int i = 0; i < 40; ++i) doubling += "(setq a (list a a))";
    cadhost::ScriptResult r = cadhost::run_script(doubling);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("list too long"), std::string::npos) << r.message;
}

TEST_F(ScriptTest, ChecksAndExit)
{
    TestFolder folder;
    const std::string here = folder.file("readable.txt");
    // findfile returns the path only if the file exists, so one has to be there.
    FILE* f = fopen(here.c_str(), "w");
    fputs("x", f);
    fclose(f);
    // Only nil counts as false, so (not 0) gives nil. if evaluates just the chosen branch, and
    // without an else branch it gives nil. = takes 1 and 1.0 as equal but compares strings with
    // case.
    struct Case { std::string text; std::string printed; } cases[] = {
        {"(princ (if T 1 2)) (princ (if nil 1 2)) (princ (if nil 1))", "12nil"},
        {"(if T (princ \"then\") (princ \"else\"))", "then"},
        {"(princ (not nil)) (princ (not 0)) (princ (null nil)) (princ (null '(1)))", "TnilTnil"},
        {"(princ (= 1 1.0)) (princ (= 2 3)) (princ (= \"a\" \"a\")) (princ (= \"a\" \"A\"))", "TnilTnil"},
        {"(princ (findfile \"" + here + "\")) (princ (findfile \"/no/such/file\"))", here + "nil"},
        {"(setq n 0) (if (= n 0) (setq n 5)) (princ n)", "5"},
    };
    for (const Case& c : cases) {
        cadhost::clear_transcript();
        cadhost::ScriptResult r = cadhost::run_script(c.text);
        EXPECT_TRUE(r.ok) << c.text << ": " << r.message;
        EXPECT_EQ(cadhost::transcript(), c.printed) << c.text;
    }
    // A status of -1 means that the script ended by an error and not by exit. (exit) stops with
    // status 0 and counts as success, (exit 4) as failure. In both, the unknown function on the
    // third line is not reached, and the line is that of the exit.
    struct Stop { const char* text; bool ok; int status; int line; const char* message; } stops[] = {
        {"(princ 1)\n(exit)\n(no:such)", true, 0, 2, ""},
        {"(princ 1)\n(if T (exit 4))\n(no:such)", false, 4, 2, "the script stopped with (exit 4)"},
        {"(exit 256)", false, -1, 1, "exit status out of 0..255"},
        {"(exit \"x\")", false, -1, 1, "exit needs an integer status"},
        {"(if)", false, -1, 1, "if takes a test"},
        {"(not 1 2)", false, -1, 1, "not takes one argument"},
        {"(= 1 \"a\")", false, -1, 1, "= compares two numbers or two strings"},
        {"(findfile 3)", false, -1, 1, "findfile needs a file name"},
        {"(sslength \"x\")", false, -1, 1, "sslength needs a selection set"},
    };
    for (const Stop& c : stops) {
        cadhost::ScriptResult r = cadhost::run_script(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.exitStatus, c.status) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.text << " gave " << r.message;
    }
}

TEST(CadhostProgramTest, ScriptErrorNamesFileAndLine)
{
    TestFolder folder;
    std::string script = folder.file("bad.lsp");
    FILE* f = fopen(script.c_str(), "w");
    fputs("(princ 1)\n(princ \"x)\n", f);
    fclose(f);
    CommandResult r = run_command(bin_path("cadhost") + " " + script);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find(script + ":2: unclosed string"), std::string::npos) << r.output;
}
