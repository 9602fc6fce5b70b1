/*
 * Checks the start-up of the module, which turns arguments into engine globals and then reads the
 * settings file and the field code definitions it names. The StartupTest group attaches the module
 * to the host and passes result-buffer lists, either to "vx:tarnex" with the user folder and a
 * mode in front, or straight to define_tarnex, whose list begins at argument 3. The CodeTableTest
 * group reaches the same globals through a CodeTable object, fed by its constructor or by AutoLISP
 * variables. Globals carry over from test to test, so values that must be seen to change, or to
 * stay, are set beforehand.
 */
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "host/entry.h"
#include "host/pending.h"
#include "util/cstring_helpers.h"

#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/selection.h"
#include "cadhost/sysvar.h"
#include "common/test_folder.h"

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>

namespace {

// A user folder of the test's own with a settings file that names a definition file, and the
// module attached to the host.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_symbols();
        // Names a definition file that exists, so the start-up neither asks for one nor ends for
        // lack of it.
        write_settings_file("DefName=" + folder + "codes.fld\n");
        // The file can be opened but holds only a comment line, so the table stays empty.
        std::ofstream(folder + "codes.fld") << "### no codes yet\r\n";
        module = cadhost::attach_module("tarnex.arx", acrxEntryPoint);
        bounded_copy(usrdir, folder.c_str());  // as "vx:tarnex" sets it before define_tarnex
    }
    void TearDown() override
    {
        cadhost::unload_all_modules();
        cadhost::open_drawing_in_modules();
        // AutoLISP symbols and system variables live in the host and outlast the module, so they
        // are cleared separately.
        cadhost::clear_symbols();
        cadhost::reset_sysvars();
    }
    void write_settings_file(const std::string& lines)
    {
        std::ofstream(folder + "fld2tnx.ini") << "Field=Tarnex\n" << lines;
    }
    // Calls "vx:tarnex" with the user folder, a second argument and the rest; returns the result.
    resbuf* call(resbuf* rest)
    {
        resbuf* args = acutBuildList(RTSTR, folder.c_str(), RTSHORT, 1, 0);
        // Links the rest behind the second node, so the release below frees it too and the caller
        // must not. A null rest gives a list of just two arguments. The result belongs to the
        // caller.
        args->rbnext->rbnext = rest;
        resbuf* result = nullptr;
        EXPECT_EQ(cadhost::invoke("vx:tarnex", args, &result), RTNORM);
        acutRelRb(args);
        return result;
    }
    // Arguments 3 to 19 of a full call.
    resbuf* full_arguments(const char* crdfile = "c:\\jobs\\job1.crd", const char* realz = "Y")
    {
        // The first node is argument 3, so argument n is n - 3 steps along: 6 is the scale, 12 the
        // point block path, 14 the elevation mode, 18 the coordinate file and 19 the start mode.
        // The closing 0 ends the list and is no argument. The caller releases it.
        return acutBuildList(RTSTR, "c:\\lsp\\", RTSTR, "c:\\tmp\\", RTSTR, "c:\\blocks\\", RTREAL, 50.0,
                             RTREAL, 0.08, RTREAL, 0.1, RTSTR, "", RTSTR, "", RTSTR, "", RTSTR,
                             "c:\\blocks\\SRVPNO3", RTSTR, "SPT1", RTSTR, realz, RTREAL, 0.2, RTREAL,
                             0.5, RTREAL, 0.25, RTSTR, crdfile, RTSHORT, 3, 0);
    }
    TestFolder user_folder{"startup_"};
    const std::string folder = user_folder.path().string() + "/";
    cadhost::Module* module = nullptr;
};

TEST_F(StartupTest, OnlyTheFirstArgumentCopiesTheFolderAndReturnsNil)
{
    // Set to values other than the expected ones, so the test sees that the call clears them.
    bPrntElev = bPrntDesc = bPrntNmbr = 1;
    rons = "1-20";
    bounded_copy(elev_prefix, "EL=");
    bounded_copy(lspdir, "old");
    resbuf* args = acutBuildList(RTSTR, folder.c_str(), 0);
    // Starts as a non-null pointer that is never followed; it proves that the call itself stores
    // the null.
    resbuf* result = reinterpret_cast<resbuf*>(1);
    EXPECT_EQ(cadhost::invoke("vx:tarnex", args, &result), RTNORM);
    EXPECT_EQ(result, nullptr);
    acutRelRb(args);
    EXPECT_EQ(std::string(usrdir), folder);
    EXPECT_STREQ(lspdir, "");
    EXPECT_EQ(bPrntElev + bPrntDesc + bPrntNmbr, 0);
    EXPECT_STREQ(rons.buffer, "");
    EXPECT_STREQ(elev_prefix, "");
}

TEST_F(StartupTest, SecondArgumentOtherThanOneOrTwoDoesTheSame)
{
    for (int mode : {0, 3, -1, 70000}) {
        // RTSHORT reaches only to 32767, so 70000 has to travel as RTLONG.
        resbuf* args = acutBuildList(RTSTR, folder.c_str(), mode > 32767 ? RTLONG : RTSHORT, mode, 0);
        resbuf* result = nullptr;
        EXPECT_EQ(cadhost::invoke("vx:tarnex", args, &result), RTNORM);
        EXPECT_EQ(result, nullptr) << mode;
        EXPECT_EQ(std::string(usrdir), folder);
        acutRelRb(args);
    }
    // This message would show that the call had gone on to drawing.
    EXPECT_EQ(cadhost::transcript().find("Nothing drawn"), std::string::npos);
}

TEST_F(StartupTest, ModeOneWithoutFurtherArgumentsSkipsTheStartUp)
{
    // Marks that define_tarnex would overwrite; both must be unchanged after the call.
    bounded_copy(CRDName, "kept.crd");
    next_layer_color = 3;
    resbuf* result = call(nullptr);
    EXPECT_STREQ(CRDName, "kept.crd") << "define_tarnex did not run";
    EXPECT_EQ(next_layer_color, 3);
    ASSERT_NE(result, nullptr) << "a selection set is returned all the same";
    EXPECT_EQ(result->restype, RTPICKS);
    // Not a possible length, so the 0 below must come from acedSSLength.
    long length = -1;
    EXPECT_EQ(acedSSLength(result->resval.rlname, &length), RTNORM);
    EXPECT_EQ(length, 0);
    acutRelRb(result);
}

// AutoLISP may deliver a whole number in several types, and each must select mode 1.
TEST_F(StartupTest, ModeOneIsAlsoAcceptedAsLongOrReal)
{
    for (int type : {RTLONG, RTREAL}) {
        cadhost::clear_transcript();
        resbuf* args = type == RTLONG ? acutBuildList(RTSTR, folder.c_str(), RTLONG, 1, 0)
                                      : acutBuildList(RTSTR, folder.c_str(), RTREAL, 1.0, 0);
        resbuf* result = nullptr;
        EXPECT_EQ(cadhost::invoke("vx:tarnex", args, &result), RTNORM);
        EXPECT_NE(cadhost::transcript().find("dialog \"Field to Tarnex\""), std::string::npos)
            << type << ": the start-up ran through to the code-table dialog";
        acutRelRb(result);
        acutRelRb(args);
    }
}

TEST_F(StartupTest, SecondArgumentOfAnotherTypeIsReportedAndIgnored)
{
    // The text "1" is not converted to a number. After the message the call goes on as if no mode
    // were given.
    resbuf* args = acutBuildList(RTSTR, folder.c_str(), RTSTR, "1", 0);
    resbuf* result = nullptr;
    EXPECT_EQ(cadhost::invoke("vx:tarnex", args, &result), RTNORM);
    EXPECT_EQ(result, nullptr);
    EXPECT_NE(cadhost::transcript().find("\nERROR in tarnex: arg#2 wasn't a number."), std::string::npos);
    EXPECT_EQ(cadhost::transcript().find("Nothing drawn"), std::string::npos);
    acutRelRb(args);
}

TEST_F(StartupTest, FullArgumentListSetsEveryGlobal)
{
    // The reload of the definitions starts and ends its symbol check through "vx:moltutil".
    std::vector<int> moltutilOptions;
    // The function writes to the local vector by reference, so it has to be undefined again before
    // the test ends.
    cadhost::define_native("vx:moltutil", [&moltutilOptions](const resbuf* a, resbuf** r) {
        *r = nullptr;
        // Keeps the second argument of each call, the option, in the order of the calls.
        if (a && a->rbnext && a->rbnext->restype == RTSHORT) moltutilOptions.push_back(a->rbnext->resval.rint);
        return RTNORM;
    });
    // Start mode 3 then reads the named coordinate file: an empty one, so there are no points.
    const std::string crd = folder + "job1.crd";
    // Opening and flushing the stream is enough to create an empty file.
    std::ofstream(crd).flush();
    resbuf* result = call(full_arguments(crd.c_str()));
    cadhost::undefine_native("vx:moltutil");
    acutRelRb(result);
    EXPECT_STREQ(lspdir, "c:\\lsp\\");
    EXPECT_STREQ(tmpdir, "c:\\tmp\\");
    EXPECT_STREQ(psname, "c:\\blocks\\");
    EXPECT_DOUBLE_EQ(drawing_scale, 50.0);
    EXPECT_DOUBLE_EQ(default_symbol_size, 0.08);
    EXPECT_DOUBLE_EQ(default_text_size, 0.1);
    EXPECT_STREQ(point_block_path, "c:\\blocks\\SRVPNO3");
    EXPECT_STREQ(default_symbol, "SPT1");
    EXPECT_EQ(giRealZMode_Points, 1);
    EXPECT_DOUBLE_EQ(ltype_text, 0.2);
    EXPECT_DOUBLE_EQ(ltscaler, 0.5);
    EXPECT_DOUBLE_EQ(twang, 0.25);
    EXPECT_EQ(std::string(CRDName), crd);
    EXPECT_EQ(crd_given, 1);
    // Comes from the settings file; none of the arguments carries it.
    EXPECT_EQ(std::string(DefName), folder + "codes.fld");
    // With no points read the lowest is 1 and the highest 0, a range that holds nothing.
    EXPECT_STREQ(lowest_point, "1");
    EXPECT_STREQ(highest_point, "0");
    EXPECT_EQ(next_layer_color, 7);
    // Exactly two calls, 57 before 59; a reload that was skipped or done twice would show here.
    EXPECT_EQ(moltutilOptions, (std::vector<int>{57, 59})) << "the definitions were asked for";
}

TEST_F(StartupTest, DefineTarnexReturnsTheStartMode)
{
    resbuf* args = full_arguments();
    // The result of a complete start-up is argument 19, the start mode.
    EXPECT_EQ(define_tarnex(args), 3);
    acutRelRb(args);
    args = acutBuildList(RTSTR, "lsp/", 0);
    EXPECT_EQ(define_tarnex(args), 0) << "no argument 19";
    acutRelRb(args);
    // An empty list is no error and counts as start mode 0.
    EXPECT_EQ(define_tarnex(nullptr), 0);
}

TEST_F(StartupTest, ListEndingAfterArgumentEightKeepsTheLaterGlobals)
{
    resbuf* args = full_arguments();
    // Fills the globals with known values first; the short list below is then measured against
    // them.
    ASSERT_EQ(define_tarnex(args), 3);
    acutRelRb(args);
    args = acutBuildList(RTSTR, "l2/", RTSTR, "t2/", RTSTR, "p2/", RTREAL, 20.0, RTREAL, 0.5, RTREAL, 0.3, 0);
    EXPECT_EQ(define_tarnex(args), 0);
    acutRelRb(args);
    EXPECT_STREQ(lspdir, "l2/");
    EXPECT_DOUBLE_EQ(drawing_scale, 20.0);
    EXPECT_STREQ(point_block_path, "c:\\blocks\\SRVPNO3");
    EXPECT_STREQ(default_symbol, "SPT1");
    EXPECT_EQ(giRealZMode_Points, 1);
    EXPECT_DOUBLE_EQ(ltype_text, 0.2);
    EXPECT_DOUBLE_EQ(ltscaler, 0.5);
    EXPECT_DOUBLE_EQ(twang, 0.25);
    // The coordinate file is the exception: it is cleared when argument 18 is missing, while the
    // globals around it keep their values.
    EXPECT_STREQ(CRDName, "");
    EXPECT_EQ(crd_given, 0);
}

// Fewer than four characters count as no file: "a.c" is dropped, "a.cr" is kept and sets
// crd_given.
TEST_F(StartupTest, ShortCoordinateFileNameIsNoFile)
{
    struct Case {
        const char* name;
        const char* kept;
        int given;
    };
    const Case cases[] = {{"a.c", "", 0}, {"a.cr", "a.cr", 1}, {"", "", 0}};
    for (const Case& c : cases) {
        resbuf* args = full_arguments(c.name);
        define_tarnex(args);
        acutRelRb(args);
        EXPECT_STREQ(CRDName, c.kept) << c.name;
        EXPECT_EQ(crd_given, c.given) << c.name;
    }
}

// Only the first character counts and its case matters, so "Yes" gives 1 and "y" gives 0.
TEST_F(StartupTest, OnlyUpperCaseYGivesRealElevationMode)
{
    struct Case {
        const char* realz;
        int mode;
    };
    for (const Case& c : {Case{"Y", 1}, Case{"y", 0}, Case{"Yes", 1}, Case{"N", 0}, Case{"", 0}}) {
        resbuf* args = full_arguments("job.crd", c.realz);
        define_tarnex(args);
        acutRelRb(args);
        EXPECT_EQ(giRealZMode_Points, c.mode) << '"' << c.realz << '"';
    }
}

TEST_F(StartupTest, WrongTypesOfTestedArgumentsEndTheStartUp)
{
    struct Case {
        int position;  // 3-based
        const char* message;
    };
    // Arguments 6 and 8 must be reals, so even the integer 50 ends the start-up, while argument 7
    // accepts it, as the next test shows.
    const Case cases[] = {
        {3, "\nERROR in define_tarnex: arg#3 wasn't string."},
        {5, "\nERROR in define_tarnex: arg#5 wasn't string."},
        {6, "\nERROR in define_tarnex: arg#6 wasn't RTREAL."},
        {8, "\nERROR in define_tarnex: arg#8 wasn't RTREAL."},
        {11, "\nERROR in define_tarnex: arg#11 wasn't string."},
        {14, "\nERROR in define_tarnex: arg#14 wasn't string."},
    };
    for (const Case& c : cases) {
        cadhost::clear_transcript();
        resbuf* args = full_arguments();
        resbuf* rb = args;
        // The list begins at argument 3, so position 3 takes no step and position 14 takes eleven.
        for (int i = 3; i < c.position; ++i) rb = rb->rbnext;
        if (rb->restype == RTSTR) {
            // acutRelRb frees a string only while the node is marked as one, so it has to be freed
            // before the type changes.
            acad_free(rb->resval.rstring);
            rb->restype = RTSHORT;
            rb->resval.rint = 50;  // an integer where a text or real belongs
        } else {
            rb->restype = RTSHORT;
            rb->resval.rint = 50;
        }
        EXPECT_EQ(define_tarnex(args), -1) << c.position;
        EXPECT_NE(cadhost::transcript().find(c.message), std::string::npos) << cadhost::transcript();
        acutRelRb(args);
    }
}

// Regression: untested arguments of another type were read from the wrong member of the value.
TEST_F(StartupTest, UntestedArgumentsTakeAnyNumberAndReportOtherTypes)
{
    // The odd ones are argument 7 as a short, 15 as a long, 16 as a text, 17 as T (which takes no
    // value in the list), 18 as a number and 19 as the real 2.9, which is truncated to mode 2.
    resbuf* args = acutBuildList(RTSTR, "l/", RTSTR, "t/", RTSTR, "p/", RTREAL, 50.0, RTSHORT, 2, RTREAL, 0.1,
                                 RTSTR, "", RTSTR, "", RTSTR, "", RTSTR, "b", RTSTR, "S", RTSTR, "Y",
                                 RTLONG, 70000, RTSTR, "x", RTT, RTSHORT, 7, RTREAL, 2.9, 0);
    // Arguments 16 and 17 cannot be used as numbers, so these values have to survive the call.
    ltscaler = 9.0;
    twang = 9.0;
    EXPECT_EQ(define_tarnex(args), 2) << "argument 19 as a real";
    acutRelRb(args);
    EXPECT_DOUBLE_EQ(default_symbol_size, 2.0);
    EXPECT_DOUBLE_EQ(ltype_text, 70000.0);
    EXPECT_DOUBLE_EQ(ltscaler, 9.0) << "a text is absent";
    EXPECT_DOUBLE_EQ(twang, 9.0) << "T is absent";
    EXPECT_STREQ(CRDName, "") << "a number is no coordinate file";
    const std::string& t = cadhost::transcript();
    EXPECT_NE(t.find("\nERROR in define_tarnex: arg#16 wasn't a number."), std::string::npos) << t;
    EXPECT_NE(t.find("\nERROR in define_tarnex: arg#17 wasn't a number."), std::string::npos) << t;
    EXPECT_NE(t.find("\nERROR in define_tarnex: arg#18 wasn't string."), std::string::npos) << t;
}

// Regression: argument texts were copied into the fixed globals without a bound.
// A folder or path argument too long for its global is refused and ends the start-up (a cut
// path can name another file); the symbol name is a text and is cut to its width.
TEST_F(StartupTest, LongArgumentPathsAreRefusedAndTextsCut)
{
    const std::string longPath(400, 'p');
    // The longest text that fits a folder global, leaving one place for the null.
    const std::string fits(kFolderSize - 1, 'f');
    struct Case {
        int argument;
        const char* name;
    };
    const Case cases[] = {{3, "Program folder"},   {4, "Temporary folder"},  {5, "Symbol folder"},
                          {12, "Point block path"}, {18, "Coordinate file name"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        cadhost::clear_transcript();
        resbuf* args = full_arguments();
        resbuf* rb = args;
        for (int n = 3; n < c.argument; ++n) rb = rb->rbnext;
        acad_free(rb->resval.rstring);
        // acutRelRb will free this text, so it must come from acad_malloc. The extra byte holds
        // the null, which memcpy copies along.
        rb->resval.rstring = static_cast<char*>(acad_malloc(longPath.size() + 1));
        std::memcpy(rb->resval.rstring, longPath.c_str(), longPath.size() + 1);
        // Refusing one path ends the whole start-up, whichever of the five it is.
        EXPECT_EQ(define_tarnex(args), -1);
        acutRelRb(args);
        EXPECT_NE(cadhost::transcript().find(std::string("Error: ") + c.name +
                                             " is too long (400 characters, at most 259): " + longPath),
                  std::string::npos)
            << cadhost::transcript();
    }

    const std::string longSymbol(200, 's');
    // Ends at argument 18; the paths have the greatest length allowed, and only the symbol name is
    // too long.
    resbuf* args = acutBuildList(RTSTR, fits.c_str(), RTSTR, fits.c_str(), RTSTR, fits.c_str(), RTREAL, 1.0,
                                 RTREAL, 1.0, RTREAL, 1.0, RTSTR, "", RTSTR, "", RTSTR, "", RTSTR, fits.c_str(),
                                 RTSTR, longSymbol.c_str(), RTSTR, "N", RTREAL, 1.0, RTREAL, 1.0, RTREAL, 1.0,
                                 RTSTR, fits.c_str(), 0);
    define_tarnex(args);
    acutRelRb(args);
    EXPECT_EQ(std::string(lspdir), fits) << "a path that fits is taken whole";
    EXPECT_EQ(std::string(point_block_path), fits);
    EXPECT_EQ(std::string(CRDName), fits);
    EXPECT_EQ(std::string(default_symbol), longSymbol.substr(0, kSymbolNameSize - 1));

    cadhost::clear_transcript();
    // A value that must be gone afterwards: the call clears the folder before it looks at the new
    // one.
    bounded_copy(usrdir, "before/");
    resbuf* first = acutBuildList(RTSTR, longPath.c_str(), 0);
    resbuf* result = nullptr;
    cadhost::invoke("vx:tarnex", first, &result);
    acutRelRb(first);
    EXPECT_STREQ(usrdir, "") << "the per-call folder is cleared and the long one refused";
    EXPECT_NE(cadhost::transcript().find("Error: User folder is too long (400 characters"), std::string::npos);
}

// A settings file naming a definition file that is gone ends the start-up with a message: no
// drawing runs on an empty table.
TEST_F(StartupTest, MissingDefinitionFileEndsTheStartUp)
{
    // The settings file still names it, so the failure comes from opening it and not from a
    // missing name.
    std::remove((folder + "codes.fld").c_str());
    resbuf* args = full_arguments();
    EXPECT_EQ(define_tarnex(args), -1);
    acutRelRb(args);
    EXPECT_NE(cadhost::transcript().find("Error: Field code definition file " + folder + "codes.fld could not be opened."),
              std::string::npos)
        << cadhost::transcript();
}

TEST_F(StartupTest, NoDefinitionFileAndCancelledChoiceEndWithMinusOne)
{
    // Without a DefName line the start-up asks for a file. The choice counts as cancelled, and
    // define_tarnex returns -1 with DefName left empty.
    write_settings_file("ac=#\n");
    resbuf* args = full_arguments();
    EXPECT_EQ(define_tarnex(args), -1);
    acutRelRb(args);
    EXPECT_STREQ(DefName, "");
}

TEST_F(StartupTest, ReadEnvironmentNeedsAllThree)
{
    // Filled so that the test sees both folders emptied, even by a call that fails.
    char u[kFolderSize] = "junk";
    char l[kFolderSize] = "junk";
    // A value other than the expected 1.0, which shows that ltscale is written although the call
    // fails.
    ltscale = 7.0;
    EXPECT_EQ(read_environment(u, l), 0);
    EXPECT_STREQ(u, "");
    EXPECT_STREQ(l, "");
    EXPECT_DOUBLE_EQ(ltscale, 1.0);

    resbuf* v = acutBuildList(RTSTR, "c:\\user\\", 0);
    acedPutSym("usrdir$", v);
    // Released straight away: the later read finds the value all the same, so the symbol does not
    // depend on this list.
    acutRelRb(v);
    EXPECT_EQ(read_environment(u, l), 0) << "lspdir$ missing";
    v = acutBuildList(RTSTR, "c:\\prog\\", 0);
    acedPutSym("cc_lspdir$", v);
    acutRelRb(v);
    resbuf scale{};
    scale.restype = RTREAL;
    scale.resval.rreal = 2.5;
    acedSetVar("LTSCALE", &scale);
    EXPECT_EQ(read_environment(u, l), 1);
    EXPECT_STREQ(u, "c:\\user\\");
    EXPECT_STREQ(l, "c:\\prog\\");
    EXPECT_DOUBLE_EQ(ltscale, 2.5);
}

TEST(CodeTableTest, ResetGivesTheDefaults)
{
    CodeTable t;
    EXPECT_EQ(t.isSet, 0);
    EXPECT_STREQ(t.units.buffer, "E");
    EXPECT_STREQ(t.pnl.buffer, "SRVPNO3");
    EXPECT_STREQ(t.ptemp.buffer, "SPT1");
    EXPECT_STREQ(t.realz.buffer, "Y");
    EXPECT_STREQ(t.defFile.buffer, "");
    EXPECT_DOUBLE_EQ(t.scale, 50.0);
    EXPECT_DOUBLE_EQ(t.symbolSize, 0.08);
    EXPECT_DOUBLE_EQ(t.textSize, 0.08);
    EXPECT_DOUBLE_EQ(t.ltypeText, 0.1);
    EXPECT_DOUBLE_EQ(t.ltScaler, 0.5);
    EXPECT_DOUBLE_EQ(t.twang, 0.0);
    EXPECT_DOUBLE_EQ(t.extra, 4.0);
    EXPECT_EQ(t.settingsRead, 0);
    // Starts as a value that cannot be a count, so the 0 must have been stored by the call. A
    // table without definitions gives a null pointer as well.
    int count = -1;
    EXPECT_EQ(t.GetDefinitions(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(t.DetachDefinitions(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(CodeTableTest, LoadWithoutAFileAsksAndStopsWhenCancelled)
{
    cadhost::set_echo(false);
    cadhost::clear_transcript();
    CodeTable t;
    // No name is given, so a file has to be chosen. When that is cancelled, Load stops before it
    // reads any settings, hence settingsRead stays 0.
    t.Load("");
    EXPECT_STREQ(DefName, "");
    EXPECT_EQ(t.settingsRead, 0);
    EXPECT_NE(cadhost::transcript().find("Select Field Code Definition file"), std::string::npos)
        << cadhost::transcript();
}

TEST(CodeTableTest, LoadReadsTheEnvironmentAndTheSettings)
{
    cadhost::set_echo(false);
    TestFolder folder;
    const std::string dir = folder.path().string() + "/";
    std::ofstream(dir + "fld2tnx.ini") << "Field=Tarnex\nDefName=" << dir << "other.fld\n";
    // Only the user folder is set, and that is enough for Load to find the settings file.
    resbuf* v = acutBuildList(RTSTR, dir.c_str(), 0);
    acedPutSym("usrdir$", v);
    acutRelRb(v);
    CodeTable t;
    t.Load("c:\\codes\\main.fld");
    EXPECT_EQ(std::string(usrdir), dir);
    EXPECT_EQ(t.settingsRead, 1);
    EXPECT_EQ(std::string(DefName), dir + "other.fld") << "the settings file names the table";
    // These tests have no fixture to clean up after them, so the symbol must be removed here.
    cadhost::clear_symbols();
}

TEST(CodeTableTest, StartFromTheObject)
{
    cadhost::set_echo(false);
    TestFolder folder;
    const std::string dir = folder.path().string() + "/";
    std::ofstream(dir + "fld2tnx.ini") << "Field=Tarnex\nDefName=x.fld\n";
    // isSet becomes 1 through this constructor, and Start then takes the values from the object
    // and not from AutoLISP variables.
    CodeTable t(nullptr, dir.c_str(), "lsp/", "tmp/", "blocks/", 2000.0, "M", 0.1, 0.2, "SRVPNO1", "TREE",
                "Yes", 0.3, 0.4, 0.5, "job.crd", 1.0);
    EXPECT_EQ(t.isSet, 1);
    EXPECT_EQ(t.Start(0), 1);
    // 2000 * 0.01 gives 20.
    EXPECT_DOUBLE_EQ(drawing_scale, 20.0) << "metric: scale times 0.01";
    EXPECT_DOUBLE_EQ(default_symbol_size, 0.1);
    EXPECT_DOUBLE_EQ(default_text_size, 0.2);
    EXPECT_STREQ(point_block_path, "blocks/SRVPNO1");
    EXPECT_STREQ(default_symbol, "TREE");
    EXPECT_EQ(giRealZMode_Points, 1);
    // The angle is turned to the other direction within the full circle: 0.5 becomes 2 pi - 0.5,
    // about 5.78.
    EXPECT_DOUBLE_EQ(twang, 2.0 * std::numbers::pi - 0.5);
    EXPECT_STREQ(CRDName, "job.crd");
    EXPECT_EQ(crd_given, 1);
    EXPECT_STREQ(DefName, "x.fld");
}

TEST(CodeTableTest, StartFromAutoLispVariables)
{
    cadhost::set_echo(false);
    TestFolder folder;
    const std::string dir = folder.path().string() + "/";
    std::ofstream(dir + "fld2tnx.ini") << "Field=Tarnex\nDefName=y.fld\n";
    // Binds a variable and releases the list; a null list unbinds the variable, as used further
    // down.
    auto put = [](const char* name, resbuf* v) {
        acedPutSym(name, v);
        acutRelRb(v);
    };
    put("usrdir$", acutBuildList(RTSTR, dir.c_str(), 0));
    put("lspdir$", acutBuildList(RTSTR, "lsp/", 0));
    put("tmpdir$", acutBuildList(RTSTR, "tmp/", 0));
    put("psname", acutBuildList(RTSTR, "ps/", 0));
    // The scale arrives as an integer here; in metric 100 * 0.01 gives 1.0.
    put("wq:sm", acutBuildList(RTSHORT, 100, 0));
    put("eorm$", acutBuildList(RTSTR, "M", 0));
    put("wq:ps", acutBuildList(RTREAL, 0.1, 0));
    put("wq:ts", acutBuildList(RTREAL, 0.2, 0));
    put("pnl", acutBuildList(RTSTR, "SRVPNO2", 0));
    put("ptemp", acutBuildList(RTSTR, "SPT2", 0));
    put("realz", acutBuildList(RTSTR, "N", 0));
    put("ltype_text", acutBuildList(RTREAL, 0.3, 0));
    put("ltscaler", acutBuildList(RTREAL, 0.4, 0));
    put("twang", acutBuildList(RTREAL, 0.0, 0));
    put("crdfile", acutBuildList(RTSTR, "job2.crd", 0));
    CodeTable t;
    EXPECT_EQ(t.Start(0), 1);
    EXPECT_DOUBLE_EQ(drawing_scale, 1.0);
    EXPECT_STREQ(point_block_path, "ps/SRVPNO2");
    EXPECT_STREQ(default_symbol, "SPT2");
    EXPECT_EQ(giRealZMode_Points, 0);
    // A twang of 0 comes out as the full circle and is not brought back to 0.
    EXPECT_DOUBLE_EQ(twang, 2.0 * std::numbers::pi);
    EXPECT_STREQ(CRDName, "job2.crd");

    put("ptemp", nullptr);
    put("wq:sm", nullptr);
    // The result is -1, yet Start still fills in substitutes: symbol SPT4 and scale 40, which in
    // metric is 40 * 0.01 = 0.4.
    EXPECT_EQ(t.Start(0), -1) << "a variable that cannot be read";
    EXPECT_STREQ(default_symbol, "SPT4");
    EXPECT_DOUBLE_EQ(drawing_scale, 0.4) << "40 when unset, metric";

    // A path variable too long for its field is refused, not cut: the start-up fails.
    put("ptemp", acutBuildList(RTSTR, "SPT2", 0));
    // The two variables are valid again, so that only the long path can make the next start fail.
    put("wq:sm", acutBuildList(RTSHORT, 100, 0));
    const std::string longName(300, 'c');
    put("crdfile", acutBuildList(RTSTR, longName.c_str(), 0));
    cadhost::clear_transcript();
    EXPECT_EQ(t.Start(0), -1);
    EXPECT_STREQ(CRDName, "");
    EXPECT_NE(cadhost::transcript().find("Error: The path in \"crdfile\" is too long (300 characters"),
              std::string::npos)
        << cadhost::transcript();
    cadhost::clear_symbols();
}

// The object's folders and files are taken whole or the start-up fails.
TEST(CodeTableTest, StartRefusesTooLongPaths)
{
    cadhost::set_echo(false);
    cadhost::clear_transcript();
    const std::string longFolder(300, 'l');
    // The constructor takes the long folder without complaint; it is Start that checks the length
    // and refuses.
    CodeTable t(nullptr, "usr/", longFolder.c_str(), "tmp/", "blocks/", 1.0, "E", 0.1, 0.2, "SRVPNO1", "TREE", "Y",
                0.3, 0.4, 0.5, "job.crd", 1.0);
    EXPECT_EQ(t.Start(0), -1);
    EXPECT_NE(cadhost::transcript().find("Error: Program folder is too long (300 characters"), std::string::npos)
        << cadhost::transcript();
}

}  // namespace
