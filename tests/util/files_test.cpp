/*
 * Checks the file helpers against real files in a temporary folder: mapping Windows paths to the
 * native system, splitting, copying, the per-drawing ini file, the symbol search and the file
 * choosers. The fixture makes the folder and clears the host's answers, symbols and variables
 * around each test, since these are shared by the whole process. Dialogs are scripted: a test
 * loads answers first, and the chooser it then calls takes them by title and in order. Results are
 * judged by the returned code, the caller's buffer, the files on disk and the transcript.
 */
#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/filedialogs.h"
#include "cadhost/lisp.h"
#include "cadhost/sysvar.h"
#include "engine/tarnex.h"
#include "util/files.h"
#include "common/test_folder.h"
#include "common/text_file.h"
#include "common/host_values.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Holds the temporary folder and the small builders for paths, dialog answers and a saved drawing
// that the tests share.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_answers();
        cadhost::clear_symbols();
        dir = fresh_test_folder("tarnex_files_");
    }
    void TearDown() override
    {
        cadhost::clear_answers();
        cadhost::clear_symbols();
        cadhost::undefine_native("c:getfiled");
        cadhost::reset_sysvars();
        // These are plain global buffers apart from the Lisp symbols, so they are emptied by hand;
        // a folder left in them would steer the symbol search of a later test.
        psname[0] = usrdir[0] = 0;
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // The test folder written the Windows way: a drive letter and backslashes.
    std::string windows(const std::string& name) const
    {
        // A native "/tmp/t/a.crd" becomes "C:\tmp\t\a.crd". The drive letter has to be dropped
        // again by the path mapping for the file to be found.
        std::string p = "C:" + path(name);
        for (char& c : p)
            if (c == '/') c = '\\';
        return p;
    }
    void load(const std::string& text)
    {
        std::string error;
        // The assertion ends only this helper, not the calling test, which goes on after a
        // recorded failure.
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
    }
    // Makes the drawing look saved: DWGTITLED is 1, and DWGPREFIX and DWGNAME together give its
    // path.
    void drawing(const std::string& name)
    {
        resbuf rb;
        memset(&rb, 0, sizeof rb);
        rb.restype = RTSHORT;
        rb.resval.rint = 1;
        cadhost::force_sysvar("DWGTITLED", rb);
        // Appending an empty name leaves a separator at the end of the folder, so the drawing name
        // can follow the prefix directly.
        std::string prefix = path("") ;
        rb.restype = RTSTR;
        rb.resval.rstring = prefix.data();
        cadhost::force_sysvar("DWGPREFIX", rb);
        rb.resval.rstring = const_cast<char*>(name.c_str());
        cadhost::force_sysvar("DWGNAME", rb);
    }
    fs::path dir;
};

TEST_F(FilesTest, ShimMapsWindowsPathsAndMatchesCase)
{
    fs::create_directories(dir / "Jobs" / "East Site");
    write_text(path("Jobs/East Site/Job1.Crd"), "x");
    // Each part is matched against what is on disk, so the answer has the real spelling "Jobs/East
    // Site/Job1.Crd" and not the upper case that was asked for.
    EXPECT_EQ(native_path(windows("JOBS\\EAST SITE\\JOB1.CRD").c_str()), path("Jobs/East Site/Job1.Crd"));
    EXPECT_EQ(file_exists(windows("jobs\\east site\\job1.crd").c_str()), 1);
    EXPECT_EQ(folder_exists(windows("JOBS").c_str()), 1);
    EXPECT_EQ(folder_exists(windows("JOBS\\EAST SITE\\JOB1.CRD").c_str()), 0);
    EXPECT_EQ(file_size(windows("JOBS\\EAST SITE\\JOB1.CRD").c_str()), 1);
    // A file to be made keeps the caller's letter case; its folders are matched.
    EXPECT_EQ(native_path(windows("JOBS\\NEW.CRD").c_str()), path("Jobs/NEW.CRD"));
    // Once a folder has no match there is nothing below it to compare with, and the rest keeps the
    // caller's spelling.
    EXPECT_EQ(native_path(windows("MISSING\\Sub\\a.crd").c_str()), path("MISSING/Sub/a.crd"));
    EXPECT_EQ(native_path("\\\\server\\share\\a.crd"), "/server/share/a.crd");
    EXPECT_EQ(native_path("rel\\a.crd"), "rel/a.crd");
    EXPECT_EQ(native_path(""), "");
    EXPECT_EQ(native_path(nullptr), "");
    FILE* f = open_file(windows("JOBS\\EAST SITE\\JOB1.CRD").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
}

TEST_F(FilesTest, RemoveAndRenameThroughTheShim)
{
    write_text(path("A.txt"), "a");
    write_text(path("B.txt"), "b");
    // Source and target are both found despite the wrong letter case. The existing B.txt is
    // replaced under its own spelling, so no second file b.txt appears beside it.
    EXPECT_EQ(rename_file(windows("a.TXT").c_str(), windows("b.txt").c_str()), 1) << "replaces the target";
    EXPECT_EQ(read_text(path("B.txt")), "a");
    EXPECT_FALSE(fs::exists(path("A.txt")));
    EXPECT_EQ(remove_file(windows("B.TXT").c_str()), 1);
    EXPECT_EQ(remove_file(windows("B.TXT").c_str()), 1) << "a missing file counts as removed";
    EXPECT_EQ(rename_file(path("none").c_str(), path("x").c_str()), 0);
    // The suffix goes after the whole name and does not replace the extension, so the temporary
    // file lies in the same folder as its target.
    EXPECT_EQ(temp_path_beside("C:\\a\\b.ini"), "C:\\a\\b.ini.tmp");
}

TEST_F(FilesTest, PathSplitting)
{
    char out[kPathSize];
    const struct {
        void (*fn)(const char*, char*, size_t);
        const char* in;
        const char* out;
    } cases[] = {
        {get_file_ext, "C:\\A.B\\FILE", "B\\FILE"}, {get_file_ext, "x.crd", "crd"}, {get_file_ext, "noext", ""},
        {get_file_name, "C:/X/Y.crd", "Y.crd"},     {get_file_name, "C:\\X\\Y.crd", "Y.crd"},
        {get_file_name, "Y.crd", "Y.crd"},          {get_file_folder, "FILE", ""},
        {get_file_folder, "C:\\X/Y\\z.crd", "C:\\X/Y\\"},
    };
    for (const auto& c : cases) {
        c.fn(c.in, out, sizeof out);
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // Four bytes hold three characters and the closing zero, so "longname.crd" is cut to "lon"
    // without an error. Contrast copy_path_field, which refuses.
    char small[4];
    get_file_name("C:\\longname.crd", small, sizeof small);
    EXPECT_STREQ(small, "lon");
    char s[] = "a/b/c";
    slash_to_backslash(s);
    EXPECT_STREQ(s, "a\\b\\c");
}

TEST_F(FilesTest, CopyFile)
{
    std::string big(10000, 'q');
    write_text(path("src.bin"), big);
    // The first entry is the access time and the second the modification time. They differ so that
    // a mix-up would show.
    struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path("src.bin").c_str(), times, 0), 0);
    EXPECT_EQ(copy_file(path("src.bin").c_str(), path("dst.bin").c_str()), 1);
    struct stat st;
    ASSERT_EQ(stat(path("dst.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    // Reading a file can move its access time, so the old value reaches the copy only if the
    // source's times are taken before its data is read.
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(read_text(path("dst.bin")), big);

    std::string other = path("SRC.BIN");
    EXPECT_EQ(copy_file(path("src.bin").c_str(), other.c_str()), 0) << "the same path in other case";
    // Opening the target for writing would empty the source when both are one file, so this must
    // be noticed first; the next check shows the content is still whole.
    EXPECT_EQ(copy_file(path("src.bin").c_str(), windows("src.bin").c_str()), 0) << "the same file";
    EXPECT_EQ(read_text(path("src.bin")), big);
    EXPECT_EQ(copy_file(path("none").c_str(), path("d2").c_str()), 0);
    EXPECT_EQ(copy_file(path("src.bin").c_str(), path("no/folder").c_str()), 0);
}

TEST_F(FilesTest, PerDrawingIniFile)
{
    EXPECT_EQ(dwg_ini_path(), "") << "an unsaved drawing has none";
    drawing("SITE.DWG");
    // ".DWG" is replaced by ".ini", while a name without an extension, such as PLAN, simply gets
    // it added.
    EXPECT_EQ(dwg_ini_path(), path("SITE.ini"));
    drawing("PLAN");
    EXPECT_EQ(dwg_ini_path(), path("PLAN.ini"));
    drawing("SITE.DWG");

    write_text(path("SITE.ini"), "PROJECT=c:/data/job1.crd\r\nPROJECT=c:\\other\\defs.fld\r\n");
    char out[kPathSize];
    // The first PROJECT line whose extension matches decides, in either letter case. Its folder
    // comes back in upper case with backslashes, so "c:/data/job1.crd" gives "C:\DATA\".
    dwg_ini_folder("crd", out);
    EXPECT_STREQ(out, "C:\\DATA\\");
    dwg_ini_folder("FLD", out);
    EXPECT_STREQ(out, "C:\\OTHER\\");
    dwg_ini_folder("zak", out);
    EXPECT_STREQ(out, "");

    // The record is trimmed and gets "PROJECT=" in front within the same buffer, so the buffer
    // needs room for eight more characters than the path.
    char rec[kPathSize] = "  c:\\other\\defs.fld ";
    EXPECT_EQ(dwg_ini_record(rec), 1);
    EXPECT_STREQ(rec, "PROJECT=c:\\other\\defs.fld");
    EXPECT_EQ(read_text(path("SITE.ini")), "PROJECT=c:\\other\\defs.fld\r\nPROJECT=c:/data/job1.crd\r\n")
        << "a recorded path moves to the top without a duplicate";
    char rec2[kPathSize] = "C:\\NEW\\A.CRD";
    EXPECT_EQ(dwg_ini_record(rec2), 1);
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the new record.
    EXPECT_EQ(read_text(path("SITE.ini")).rfind("PROJECT=C:\\NEW\\A.CRD\r\n", 0), 0u);
    dwg_ini_folder("crd", out);
    // Two records now end in .crd; the newest is on top and wins over job1.crd.
    EXPECT_STREQ(out, "C:\\NEW\\");
    EXPECT_FALSE(fs::exists(path("SITE.ini.tmp")));
}

TEST_F(FilesTest, SymbolDrawingsAreFoundWithoutCase)
{
    fs::create_directories(dir / "sym");
    // Only a .dxf exists for this symbol, which is enough for it to be found. The answer leaves
    // the extension off, so a caller must still try which one is there.
    write_text(path("sym/tree.dxf"), "0\nEOF\n");
    write_text(path("sym/MH.dwg"), "x");
    std::string folder = path("sym/");
    char out[kPathSize];
    // The third argument keeps the search quiet: with 1 a missing symbol gives just an empty path,
    // with 0 a warning is printed too.
    symbol_dwg_path(out, "Tree", 1, folder.c_str());
    std::string upper = folder + "TREE";
    // toupper is undefined for negative values, hence the cast for folder names with characters
    // beyond ASCII.
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(std::string(out), upper) << "upper-cased path without .DWG, found on a case-sensitive system";
    symbol_dwg_path(out, "mh.dwg", 1, folder.c_str());
    EXPECT_NE(std::string(out), "");
    symbol_dwg_path(out, "NOPE", 0, folder.c_str());
    EXPECT_STREQ(out, "");
    EXPECT_NE(cadhost::transcript().find("\nWarning: Symbol '"), std::string::npos);

    // The search: psname, then the symbol list of the user folder, then ACADPREFIX.
    cadhost::clear_transcript();
    set_lisp_text("psname", path("nothing/"));
    set_lisp_text("usrdir$", path(""));
    // A line holds the drawing path, a bar and a description. The path is answered as listed, with
    // its extension; the test makes no such file, so a hit in the list is not checked on disk.
    write_text(path("symbols.dta"), std::string("C:\\LIB\\FENCE.DWG|fence post\n"));
    find_symbol_dwg(out, "fence", 1);
    EXPECT_STREQ(out, "C:\\LIB\\FENCE.DWG");
    resbuf rb;
    memset(&rb, 0, sizeof rb);
    rb.restype = RTSTR;
    // Folders are parted by semicolons. The first one doesn't exist and must be passed over, and
    // the second has no closing slash, so one has to be added before the name.
    std::string prefixes = path("nothing") + ";" + path("sym");
    rb.resval.rstring = prefixes.data();
    cadhost::force_sysvar("ACADPREFIX", rb);
    find_symbol_dwg(out, "tree", 1);
    EXPECT_NE(std::string(out).find("SYM\\TREE"), std::string::npos) << out;
    EXPECT_EQ(file_exists((std::string(out) + ".DXF").c_str()), 1);
    find_symbol_dwg(out, "none", 1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(cadhost::transcript().find("Warning"), std::string::npos) << "quiet";
}

// With c:getfiled defined, my_getfiled goes through that function. The two loaded answers serve
// the two calls in turn: a path for the matching title, then a cancel.
TEST_F(FilesTest, FamilyChooserAnswersThePath)
{
    cadhost::define_getfiled_function();
    write_text(path("a.crd"), "x");
    load("file \"Select Coordinate*\" " + path("a.crd") + "\nfile * cancel\n");
    resbuf* rb = acutNewRb(RTSTR);
    EXPECT_EQ(my_getfiled("Select Coordinate File to Read", path("").c_str(), "crd;cgc;mdb;zak", 0, rb), RTNORM);
    ASSERT_NE(rb->resval.rstring, nullptr);
    EXPECT_EQ(std::string(rb->resval.rstring), path("a.crd"));
    EXPECT_EQ(rb->restype, RTSTR);
    // Set before the cancelled call and still in force for the next one, where the result type is
    // 1000 in place of RTSTR.
    set_lisp_short("molt_new_file", 1);
    EXPECT_EQ(my_getfiled("Other", "", "crd", 0, rb), RTCAN);
    acutRelRb(rb);

    load("file * " + path("a.crd") + "\n");
    resbuf local;
    memset(&local, 0, sizeof local);
    char buffer[kPathSize];
    // The string points into a local array, so this resbuf must not go to acutRelRb as the
    // allocated one above does.
    local.resval.rstring = buffer;
    EXPECT_EQ(my_getfiled("Again", "", "crd", 0, &local), RTNORM);
    EXPECT_EQ(local.restype, 1000) << "molt_new_file asks for the other result type";
}

// A chosen path too long for the module's path buffers is refused, never cut.
TEST_F(FilesTest, TooLongChosenPathIsRefused)
{
    cadhost::define_getfiled_function();
    // 300 letters and ".crd" make 304 characters even before the folder, well past the 259
    // allowed.
    const std::string longName = path(std::string(300, 'n') + ".crd");
    set_lisp_short("do_ini", 0);
    load("file \"Save*\" " + longName + "\n");
    char out[kPathSize] = "kept";
    EXPECT_EQ(invoke_getfiled("Save Points", "", "crd", 1, out), RTCAN);
    // On refusal the caller's buffer is untouched, so a caller that checks only the text would go
    // on with the old path.
    EXPECT_STREQ(out, "kept");
    EXPECT_NE(cadhost::transcript().find("Error: Chosen file name is too long (" + std::to_string(longName.size()) +
                                         " characters, at most 259): " + longName),
              std::string::npos)
        << cadhost::transcript();
}

TEST(PathField, WholeOrRefused)
{
    // This test stands outside the fixture, so it silences the echo and empties the transcript
    // itself; the exact comparison below needs an empty start.
    cadhost::set_echo(false);
    cadhost::clear_transcript();
    char field[8] = "old";
    EXPECT_EQ(copy_path_field(field, "C:\\A.B", "Name"), 1);
    EXPECT_STREQ(field, "C:\\A.B");
    // The size comes from the array: 8 bytes hold 7 characters and the closing zero. "C:\A.B" with
    // 6 characters fits.
    EXPECT_EQ(copy_path_field(field, "C:\\AB.CRD", "Name"), 0) << "9 characters need 10 bytes";
    EXPECT_STREQ(field, "C:\\A.B") << "the field is left as it was";
    EXPECT_EQ(cadhost::transcript(), "\nError: Name is too long (9 characters, at most 7): C:\\AB.CRD\n");
    // Null counts as an empty path, not as an error: the field is cleared and the result is 1.
    EXPECT_EQ(copy_path_field(field, nullptr, "Name"), 1);
    EXPECT_STREQ(field, "");
}

// c:getfiled is not defined here, so the choice goes to the host's own dialog, which leaves its
// "[open dialog]" line in the transcript.
TEST_F(FilesTest, FallbackChoosersWithoutTheFamilyDialog)
{
    drawing("SITE.DWG");
    write_text(path("SITE.ini"), "PROJECT=" + path("jobs/old.crd") + "\n");
    fs::create_directories(dir / "jobs");
    write_text(path("jobs/pick.crd"), "x");
    load("file \"Select Coordinate*\" " + path("jobs/pick.crd") + "\n");
    char out[kPathSize] = "";
    EXPECT_EQ(invoke_getfiled("Select Coordinate File to Read", "", "crd;cgc", 0, out), RTNORM);
    EXPECT_EQ(std::string(out), path("jobs/pick.crd"));
    EXPECT_NE(cadhost::transcript().find("[open dialog] Select Coordinate File to Read"), std::string::npos)
        << cadhost::transcript();
    // The chosen path must stand above the old.crd record, as the first matching line is the one
    // read back later.
    EXPECT_EQ(read_text(path("SITE.ini")).rfind("PROJECT=" + path("jobs/pick.crd"), 0), 0u) << "the choice is recorded";

    set_lisp_short("do_ini", 0);
    load("file \"Save*\" " + path("jobs/new.crd") + "\n");
    EXPECT_EQ(invoke_getfiled("Save Points", "", "crd", 1, out), RTNORM);
    EXPECT_EQ(std::string(out), path("jobs/new.crd"));
    EXPECT_EQ(read_text(path("SITE.ini")).rfind("PROJECT=" + path("jobs/pick.crd"), 0), 0u) << "do_ini 0 records nothing";

    load("file * cancel\n");
    EXPECT_EQ(invoke_getfiled("Open", "", "crd", 0, out), RTCAN);
}

// The answers are used in order: the existing file is picked, the question whether to replace it
// gets "no", and the dialog comes up again for other.crd. That file doesn't exist, so no second
// question follows.
TEST_F(FilesTest, ReplacingAnExistingFileIsAsked)
{
    write_text(path("exists.crd"), "x");
    set_lisp_short("do_ini", 0);
    load("file \"Save*\" " + path("exists.crd") + "\nmsgbox no\nfile \"Save*\" " + path("other.crd") + "\n");
    resbuf rb;
    memset(&rb, 0, sizeof rb);
    char buffer[kPathSize];
    rb.resval.rstring = buffer;
    char start[kPathSize] = "";
    EXPECT_EQ(choose_file("Save Points", start, "crd", 1, &rb), RTNORM);
    EXPECT_EQ(std::string(buffer), path("other.crd"));
    EXPECT_NE(cadhost::transcript().find("already exists.\nDo you want to replace it?"), std::string::npos);
}

}  // namespace
