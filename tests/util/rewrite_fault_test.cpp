// Failed rewrites: every file the module rewrites is rewritten once failing at each of its
// writes in turn, once failing at the flush to disk and once failing at the rename. After every
// failure the old file must be byte-for-byte what it was, no temporary file may be left, and the
// failure must be reported.
#include "cadhost/console.h"
#include "common/test_folder.h"
#include "cadhost/lisp.h"
#include "cadhost/sysvar.h"
#include "coordfiles/crd_file.h"
#include "drawing/notes_file.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/key_value_file.h"
#include "util/safe_rewrite.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR, LF and zero bytes as they are, so the comparison is exact. A file that
// cannot be opened reads as an empty string.
std::string bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void put(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller goes on. An existing file is truncated.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test its own folder and puts the module's global state back afterwards. The armed
// faults, settings, definition table and system variables are process-wide, so anything left set
// would change the next test.
class RewriteFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_symbols();
        rewrite_reset_faults();
        dir = fresh_test_folder("tarnex_rewrite_");
        // usrdir is given with its trailing slash.
        bounded_copy(usrdir, (dir.string() + "/").c_str());
    }
    void TearDown() override
    {
        // Faults are disarmed before anything else is torn down.
        rewrite_reset_faults();
        reset_settings();
        CRDName[0] = '\0';
        rons = "";
        usrdir[0] = '\0';
        DefName[0] = '\0';
        free_code_table();
        crd_clear_new_format_override();
        crd_set_caller_format(1);
        cadhost::reset_sysvars();
        cadhost::clear_symbols();
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::vector<std::string> files() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        // The directory iterator's order is unspecified; sorting makes two listings comparable
        // with ==.
        std::sort(out.begin(), out.end());
        return out;
    }

    // One rewrite of `file`: prepare puts the old file in place, rewrite runs the writer and
    // answers whether it succeeded, reported says whether a failure was reported.
    struct Case {
        std::function<void(const std::string& file)> prepare;
        std::function<bool(const std::string& file)> rewrite;
        // Asked straight after a failed rewrite. It usually reads a variable that the rewrite
        // lambda set, or the transcript of that round.
        std::function<bool()> reported;
    };

    // Counts the writes of a rewrite that succeeds, then fails it at every one of them and at
    // the rename. Returns the number of writes.
    int expect_every_fault_keeps_the_file(const std::string& name, const Case& c)
    {
        // The counting run works on a file of its own that keeps the extension. It is removed
        // before the fault rounds start.
        const std::string counted = path("counted_" + name);
        c.prepare(counted);
        rewrite_reset_faults();
        EXPECT_TRUE(c.rewrite(counted)) << "the rewrite without faults";
        // Counts the writes since the reset just before the successful run, which gives the upper
        // bound for the loop below. The rewrite must therefore make the same number of writes each
        // time it is run.
        const int writes = rewrite_write_count();
        EXPECT_GT(writes, 0);
        fs::remove(counted);

        const std::string file = path(name);
        // -1: the flush of the temporary file to disk fails; 0: the rename fails; n: write n.
        for (int n = -1; n <= writes; ++n) {
            c.prepare(file);
            const std::string old = bytes_of(file);
            const std::vector<std::string> before = files();
            // Without this a message from an earlier round would satisfy reported().
            cadhost::clear_transcript();
            rewrite_reset_faults();
            if (n == -1)
                rewrite_fail_at_sync(true);
            else if (n == 0)
                rewrite_fail_at_rename(true);
            else
                rewrite_fail_at_write(n);
            const std::string fault = n == -1  ? "the flush to disk"
                                      : n == 0 ? "the rename"
                                               : "write " + std::to_string(n) + " of " + std::to_string(writes);
            EXPECT_FALSE(c.rewrite(file)) << "failing at " << fault;
            // Disarmed before the checks, so the fault cannot reach later rounds or the code a
            // test runs after this helper.
            rewrite_reset_faults();
            EXPECT_EQ(bytes_of(file), old) << "failing at " << fault;
            // The listing was taken with the old file in place, so an extra name is a leftover and
            // a missing one a lost file.
            EXPECT_EQ(files(), before) << "a temporary file is left after failing at " << fault;
            EXPECT_TRUE(c.reported()) << "failing at " << fault << " is not reported";
        }
        // Callers compare this with a lower bound, which shows that the faults hit a rewrite made
        // of several writes and not a single one.
        return writes;
    }

    bool printed(const char* text) const { return cadhost::transcript().find(text) != std::string::npos; }

    fs::path dir;
};

TEST_F(RewriteFaults, SettingsFile)
{
    const std::string old = "Field=Tarnex\r\nDefName=keep.fld\r\nlayer_prefix=OLD_\r\n";
    Case c;
    c.prepare = [&](const std::string& file) { put(file, old); };
    c.rewrite = [](const std::string& file) {
        reset_settings();
        bounded_copy(DefName, "C:\\JOBS\\NEW.FLD");
        // write_settings answers 0 for success, unlike the writers below that answer 1, hence the
        // comparison.
        return write_settings(file.c_str()) == 0;
    };
    c.reported = [&] { return printed("Could not write to 'fld2tnx.ini'."); };
    EXPECT_GE(expect_every_fault_keeps_the_file("fld2tnx.ini", c), kSettingCount);
}

TEST_F(RewriteFaults, DefinitionFile)
{
    // Builds CURB, with one attribute, followed by TREE. The caller owns the list: the rewrite
    // lambda makes a new one each round and deletes it whether or not the write succeeded.
    auto make_list = [] {
        auto* first = new FieldCodeDef;
        bounded_copy(first->code, "CURB");
        bounded_copy(first->description, "Curb line");
        first->AddAttribute("TYPE", "BARRIER");
        auto* second = new FieldCodeDef;
        bounded_copy(second->code, "TREE");
        first->next = second;
        return first;
    };
    Case c;
    c.prepare = [](const std::string& file) { put(file, "# old codes\r\nOLD|Old code|0\r\n"); };
    c.rewrite = [&](const std::string& file) {
        FieldCodeDef* list = make_list();
        bool ok = write_definition_file_at(file.c_str(), list) == 1;
        delete_def_list(list);
        return ok;
    };
    c.reported = [] { return true; };  // the answer 0 itself; the message is checked below
    EXPECT_GE(expect_every_fault_keeps_the_file("codes.fld", c), 3);

    // Through the command: the message and the unchanged table flag.
    put(path("codes.fld"), "# old codes\r\n");
    bounded_copy(DefName, path("codes.fld").c_str());
    rooter = make_list();
    build_def_index();
    defs_changed = 1;
    // Failing at the second write means that output had already begun when the error struck, yet
    // codes.fld must still hold its old line.
    rewrite_fail_at_write(2);
    EXPECT_EQ(write_definitions(nullptr), RTERROR);
    EXPECT_TRUE(printed("Error: unable to open file for saving!"));
    EXPECT_EQ(defs_changed, 1) << "the table still counts as unsaved";
    EXPECT_EQ(bytes_of(path("codes.fld")), "# old codes\r\n");
}

// An alphanumeric file of the older unsorted layout: the open sorts it through a rewrite.
TEST_F(RewriteFaults, SortOfAnOlderCoordinateFile)
{
    std::string unsorted;
    {
        // Lets the module make a valid file first, then turns its bytes into the older layout by
        // hand.
        const std::string made = path("made.crd");
        CrdFile f;
        ASSERT_EQ(f.Open(made.c_str(), 1, kCrdFormatAlpha), 1);
        for (const char* name : {"1", "A7", "3", "B2"}) {
            CrdPoint p;
            p.Set(10, 20, 30, name, "POINT", "");
            ASSERT_NE(f.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr), 0);
        }
        f.Close();
        std::string bytes = bytes_of(made);
        fs::remove(made);
        bytes[72 + 14] = '\0';  // "New CRD Format": the older, unsorted layout
        const size_t header = 104, record = 66;
        unsorted = bytes.substr(0, header);
        // Copies the 66-byte records last to first behind the 104-byte header. The test in n-- > 0
        // looks at n before lowering it, so the unsigned index visits 3, 2, 1, 0 for four records
        // and the loop ends without using a wrapped value.
        for (size_t n = (bytes.size() - header) / record; n-- > 0;) unsorted += bytes.substr(header + n * record, record);
    }
    int error = 0;
    Case c;
    c.prepare = [&](const std::string& file) { put(file, unsorted); };
    c.rewrite = [&](const std::string& file) {
        CrdFile f;
        // No separate sort call is needed: opening the file triggers the rewrite, so a failed
        // rewrite shows up as a failed open. The error code is read before f goes out of scope.
        int opened = f.Open(file.c_str(), 0, -1);
        error = f.GetErrorCode();
        return opened == 1;
    };
    c.reported = [&] { return error != 0 && printed("Error 2: Could not open file"); };
    EXPECT_GE(expect_every_fault_keeps_the_file("old.crd", c), 1);
}

// Removing points copies the others into a temporary coordinate file that replaces the old one.
TEST_F(RewriteFaults, PointRemovalInBothLayouts)
{
    for (int format : {kCrdFormatNumeric, kCrdFormatAlpha}) {
        SCOPED_TRACE(format);
        // Built once per layout and put back before each round, so every removal starts from the
        // same five points.
        std::string valid;
        {
            const std::string made = path("made.crd");
            CrdFile f;
            ASSERT_EQ(f.Open(made.c_str(), 1, format), 1);
            for (const char* name : {"1", "2", "3", "7", "12"}) {
                CrdPoint p;
                p.Set(10, 20, 30, name, "POINT", "");
                ASSERT_NE(f.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr), 0);
            }
            f.Close();
            valid = bytes_of(made);
            fs::remove(made);
        }
        int error = 0;
        Case c;
        c.prepare = [&](const std::string& file) { put(file, valid); };
        c.reported = [&] { return error == kCrdReadWriteFailed || error == kCrdCreateFailed; };
        c.rewrite = [&](const std::string& file) {
            CrdFile f;
            if (!f.Open(file.c_str(), 0, -1)) return false;
            // The range takes points 2 and 3 out of the five and leaves 1, 7 and 12, so success is
            // the answer 2 and not 1.
            int removed = f.IO()->RemovePoints("2-3", nullptr, &f);
            // IO() is asked again after the removal because it may be null by then. kCrdNotOpen is
            // not among the codes reported() accepts, so that state fails the test.
            error = f.IO() ? f.IO()->LastError() : kCrdNotOpen;
            return removed == 2;
        };
        EXPECT_GE(expect_every_fault_keeps_the_file("points.crd", c), 3);

        // Only the rewrite is exchanged; the same starting file and the same reported() serve the
        // second operation.
        c.rewrite = [&](const std::string& file) {
            CrdFile f;
            if (!f.Open(file.c_str(), 0, -1)) return false;
            int ok = f.IO()->RemoveAllPoints(&f);
            error = f.IO() ? f.IO()->LastError() : kCrdNotOpen;
            // The 0 answer already tells the caller, so it is turned into a code that reported()
            // accepts.
            if (!ok && !error) error = kCrdReadWriteFailed;  // reported by the answer 0
            return ok == 1;
        };
        EXPECT_GE(expect_every_fault_keeps_the_file("all.crd", c), 1);
    }
}

TEST_F(RewriteFaults, NotesFile)
{
    const std::string old = "PT_ID:12\r\nDWG_DESC,OLD\r\n";
    Case c;
    c.prepare = [&](const std::string& file) { put(file, old); };
    c.rewrite = [](const std::string& file) {
        PointNote* list = read_point_notes(file.c_str());
        char first[] = "DWG_DESC,NEW";
        char second[] = "CODE,TREE";
        // Point 12 is already in the old file and gains an entry, while STATION-00123 is new, so
        // the rewrite covers both kinds of change.
        list = add_point_note(list, "12", first);
        list = add_point_note(list, "STATION-00123", second);
        const int ok = write_point_notes(file.c_str(), list);
        free_point_notes(list);
        return ok == 1;
    };
    c.reported = [&] { return printed("Could not write the notes file"); };
    EXPECT_GE(expect_every_fault_keeps_the_file("site.not", c), 2);
}

TEST_F(RewriteFaults, KeyValueFile)
{
    // Starts as success, so reported() can hold only after Save has run and answered 0. The two
    // tests that follow use the same pattern.
    int saved = 1;
    Case c;
    c.prepare = [](const std::string& file) { put(file, "a=1\nb=2\n"); };
    c.rewrite = [&](const std::string& file) {
        KeyValueFile kv;
        kv.Load(file.c_str(), nullptr, 0, 0);
        // One key is changed and one added to the existing a=1, which leaves three keys to write.
        kv.Set("b", "changed", 0);
        kv.Set("c", "new", 0);
        saved = kv.Save();
        kv.Clear(0);
        return saved == 1;
    };
    c.reported = [&] { return saved == 0; };
    EXPECT_GE(expect_every_fault_keeps_the_file("keys.ini", c), 3);
}

TEST_F(RewriteFaults, PerDrawingIniFile)
{
    resbuf rb;
    std::memset(&rb, 0, sizeof rb);
    rb.restype = RTSHORT;
    rb.resval.rint = 1;
    cadhost::force_sysvar("DWGTITLED", rb);
    // Appending an empty name to a path adds a separator, so the prefix ends in one and the
    // drawing name can follow directly.
    std::string prefix = path("");
    rb.restype = RTSTR;
    rb.resval.rstring = prefix.data();
    cadhost::force_sysvar("DWGPREFIX", rb);
    std::string name = "SITE.DWG";
    int recorded = 1;
    Case c;
    c.prepare = [](const std::string& file) { put(file, "PROJECT=c:\\old\\a.crd\r\nPROJECT=c:\\old\\b.fld\r\n"); };
    // The helper passes counted_SITE.ini first and SITE.ini afterwards, so the drawing is called
    // counted_SITE.dwg and then SITE.dwg.
    c.rewrite = [&](const std::string& file) {
        // The ini file follows the drawing's name.
        name = fs::path(file).stem().string() + ".dwg";
        resbuf n;
        std::memset(&n, 0, sizeof n);
        n.restype = RTSTR;
        n.resval.rstring = name.data();
        cadhost::force_sysvar("DWGNAME", n);
        char entry[kPathSize] = "c:\\new\\c.crd";
        recorded = dwg_ini_record(entry);
        return recorded == 1;
    };
    c.reported = [&] { return recorded == 0; };
    EXPECT_GE(expect_every_fault_keeps_the_file("SITE.ini", c), 3);
}

// A file copied onto another (a coordinate file copied onto an existing one).
TEST_F(RewriteFaults, FileCopy)
{
    const std::string src = path("source.bin");
    put(src, std::string(10000, 'n'));
    int copied = 1;
    Case c;
    c.prepare = [](const std::string& file) { put(file, "old contents"); };
    c.rewrite = [&](const std::string& file) {
        copied = copy_file(src.c_str(), file.c_str());
        return copied == 1;
    };
    c.reported = [&] { return copied == 0; };
    // Three writes for 10000 bytes fit a block size from 3334 to 4999 bytes. This count is exact,
    // so it changes with the block size.
    EXPECT_EQ(expect_every_fault_keeps_the_file("target.bin", c), 3) << "three blocks";
}

// The helper itself: a rewrite that is never committed leaves the old file, and a temporary file
// that cannot be made fails every write.
TEST_F(RewriteFaults, UncommittedAndUnopenableRewrites)
{
    put(path("a.txt"), "old");
    {
        // The inner scope matters: the destructor runs at its closing brace and has to discard the
        // uncommitted temporary file before the folder is inspected.
        SafeRewrite r(path("a.txt").c_str());
        EXPECT_TRUE(r.Write("new contents"));
    }
    EXPECT_EQ(bytes_of(path("a.txt")), "old");
    EXPECT_EQ(files(), std::vector<std::string>{"a.txt"});

    // A directory under the temporary file's name keeps that file from being opened. The failure
    // must then show in Ok, Write and Commit alike, and the directory must survive because the
    // rewrite did not make it.
    fs::create_directories(path("a.txt.tmp"));
    SafeRewrite blocked(path("a.txt").c_str());
    EXPECT_FALSE(blocked.Ok());
    EXPECT_FALSE(blocked.Write("x"));
    EXPECT_FALSE(blocked.Commit());
    EXPECT_TRUE(fs::is_directory(path("a.txt.tmp"))) << "what was there is not removed";
    EXPECT_EQ(bytes_of(path("a.txt")), "old");

    // There is no b.txt beforehand: a commit also creates a file that did not exist.
    SafeRewrite fresh(path("b.txt").c_str());
    EXPECT_TRUE(fresh.Write("made"));
    EXPECT_TRUE(fresh.Commit());
    EXPECT_EQ(bytes_of(path("b.txt")), "made");
}

}  // namespace
