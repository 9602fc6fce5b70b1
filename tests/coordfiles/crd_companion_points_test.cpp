// Point stores through the companion stand-ins "moltdb" and "c3dutil": .zak files, points.mdb and
// the points of a Civil 3D drawing, each a real SQLite file under the user's name.
#include "coordfiles/crd_companion_points.h"

#include "crd_fixture.h"
#include "common/host_reset.h"
#include "common/host_values.h"
#include "common/message_boxes.h"
#include "common/run_command.h"

#include "cadhost/msgbox.h"
#include "coordfiles/crd_errors.h"
#include "host/pending.h"
#include "util/lisp_vars.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each test runs on a fresh host in its own directory, where both companion names resolve to one
// test binary. SetUp starts the host before the base fixture, and TearDown goes the other way:
// modules out, base fixture down, host reset last.
class CompanionStoreTest : public CrdTest {
protected:
    // Texts of the message boxes shown during the test, in order, so a test can tell a silent
    // failure from one the user sees.
    std::vector<std::string> boxes;

    void SetUp() override
    {
        start_fresh_host();
        CrdTest::SetUp();
        record_message_boxes(boxes);
        // The links are moltdb15.arx and c3dutil15.arx: the 15 has to agree with moltver set
        // below, and the directory with lspdir$. Removing a link is how a test makes a companion
        // go missing.
        for (const char* stem : {"moltdb", "c3dutil"})
            fs::create_symlink(bin_path("companions.arx"), dir / (std::string(stem) + "15.arx"));
        set_lisp_text("lspdir$", dir.string() + "/");
        set_lisp_text("moltver", "15");
        clear_log();
    }
    void TearDown() override
    {
        // The results are ignored because a test may never have loaded a module or may have
        // unloaded it itself.
        arx_unload("moltdb");
        arx_unload("c3dutil");
        // The boxes vector dies with the fixture, so the host must not keep a handler that could
        // still write to it.
        cadhost::set_message_box_answerer(nullptr);
        CrdTest::TearDown();
        reset_host();
    }
    // Does nothing while moltdb is not loaded, so SetUp may call it before any store has been
    // opened.
    static void clear_log()
    {
        if (!arx_is_loaded("moltdb")) return;
        resbuf* args = acutBuildList(RTSTR, "vx:companion_log", RTSTR, "clear", 0);
        // Starts as null, so a call that fails leaves no stray pointer to release.
        resbuf* r = nullptr;
        acedInvoke(args, &r);
        acutRelRb(args);
        acutRelRb(r);
    }
    // The calls the stand-ins received, by function name.
    static std::vector<std::string> log_functions()
    {
        std::vector<std::string> out;
        // With neither module loaded there is nobody to ask for the log, and the answer is an
        // empty list.
        if (!arx_is_loaded("moltdb") && !arx_is_loaded("c3dutil")) return out;
        resbuf* args = acutBuildList(RTSTR, "vx:companion_log", 0);
        resbuf* r = nullptr;
        acedInvoke(args, &r);
        for (const resbuf* rb = r; rb; rb = rb->rbnext)
            if (rb->restype == RTSTR) {
                std::string s = rb->resval.rstring;
                // Drops the first character and stops before the first space, so an entry "(fn a
                // b)" gives "fn". An entry without a space runs to its end, and an empty one would
                // make substr throw.
                out.push_back(s.substr(1, s.find(' ') - 1));
            }
        acutRelRb(args);
        acutRelRb(r);
        return out;
    }
    // A Civil 3D drawing's point store as the companion keeps it.
    void make_drawing_store(const std::string& p)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);"
                               "INSERT INTO meta VALUES('kind', 'c3d');"
                               "CREATE TABLE points(key TEXT PRIMARY KEY, name TEXT, northing REAL, easting REAL,"
                               " elevation REAL, description TEXT, number INTEGER);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
};

std::vector<CrdPoint> read_all(CrdFile& f)
{
    std::vector<CrdPoint> out;
    // A null range stands for the whole file. The limit of 100000 points in the loop below turns a
    // walk that never ends into a failed comparison instead of a hanging test.
    f.SetRange(nullptr);
    CrdPoint p;
    while (f.Next(&p) && out.size() < 100000) out.push_back(p);
    return out;
}

std::vector<CrdPoint> example_points()
{
    CrdFile site;
    // EXPECT is used because ASSERT needs a function that returns void. If the open fails, the
    // caller's check on the number of points stops the test.
    EXPECT_EQ(site.Open(source_path("examples/site.crd").c_str(), 0, -1), 1);
    return read_all(site);
}

void expect_same_points(const std::vector<CrdPoint>& got, const std::vector<CrdPoint>& want, const std::string& what)
{
    // The sizes are compared first and fatally, because the loop indexes got by the length of
    // want.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_STREQ(got[i].name, want[i].name) << what;
        EXPECT_STREQ(got[i].description, want[i].description) << what << " " << want[i].name;
        EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << what << " " << want[i].name;
        EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << what << " " << want[i].name;
        EXPECT_DOUBLE_EQ(got[i].z, want[i].z) << what << " " << want[i].name;
    }
}

TEST_F(CompanionStoreTest, ExamplePointsInEveryFormatReadBackEqual)
{
    const std::vector<CrdPoint> site = example_points();
    // Guards the comparisons below: an example file that did not open would otherwise make every
    // format pass with nothing to compare.
    ASSERT_GT(site.size(), 100u);
    struct Case {
        const char* file;
        int format;
    };
    for (const Case& c : {Case{"cg.crd", kCrdFormatCgCrd}, Case{"cg.cgc", kCrdFormatCgc}, Case{"site.zak", kCrdFormatZak},
                          Case{"points.mdb", kCrdFormatMdb}}) {
        const std::string p = path(c.file);
        {
            // The inner block ends the writer before the same path is opened for reading, so the
            // points compared have been through the file.
            CrdFile out;
            ASSERT_EQ(out.Open(p.c_str(), 1, c.format), 1) << c.file;
            for (const CrdPoint& pt : site) ASSERT_EQ(out.WritePoint(&pt, 1, kCrdHistoryTypeNone, nullptr), 1) << c.file;
        }
        CrdFile in;
        // The -1 leaves the format for Open to find, which matters most for cg.crd: its extension
        // is shared with the numeric and alphanumeric files.
        ASSERT_EQ(in.Open(p.c_str(), 0, -1), 1) << c.file;
        EXPECT_EQ(in.GetFormat(), c.format) << c.file;
        expect_same_points(read_all(in), site, c.file);
        EXPECT_EQ(in.CountPoints(nullptr), static_cast<int>(site.size())) << c.file;
    }
}

TEST_F(CompanionStoreTest, StoresAreSqliteFilesThatOutliveTheCompanion)
{
    const std::string p = path("job.zak");
    {
        CrdFile f;
        // The create flag is 1 and the format -1, so the .zak extension alone selects the store.
        ASSERT_EQ(f.Open(p.c_str(), 1, -1), 1);
        EXPECT_EQ(f.GetFormat(), kCrdFormatZak);
        CrdPoint a = make_point("7", 100, 200, 10, "IRON");
        CrdPoint b = make_point("12", 110, 210, 0, "TREE");  // no elevation in the caller convention
        ASSERT_EQ(f.WritePoint(&a, 1, kCrdHistoryTypeNone, nullptr), 1);
        ASSERT_EQ(f.WritePoint(&b, 1, kCrdHistoryTypeNone, nullptr), 1);
        // Names are ordered by number, so 7 is first and 12 last; plain text order would give the
        // reverse.
        EXPECT_STREQ(f.GetFirstName(), "7");
        EXPECT_STREQ(f.GetLastName(), "12");
    }
    // From here the file is read with plain SQLite, which shows that its contents do not depend on
    // the module being loaded.
    ASSERT_EQ(arx_unload("moltdb"), 1);
    ASSERT_FALSE(arx_is_loaded("moltdb"));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // These checks are EXPECT, not ASSERT, so that the statement is finalized and the database
    // closed even when one fails.
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT elevation FROM points WHERE name = '12'", -1, &s, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_DOUBLE_EQ(sqlite3_column_double(s, 0), -1e8) << ".zak keeps -1e8 for no elevation";
    sqlite3_finalize(s);
    sqlite3_close(db);

    CrdFile again;
    ASSERT_EQ(again.Open(p.c_str(), 0, -1), 1) << "the companion is loaded again on first use";
    EXPECT_STREQ(again.GetFirstName(), "7") << "the companion fills the lowest and highest names at open";
    EXPECT_STREQ(again.GetLastName(), "12");
    CrdPoint got;
    ASSERT_EQ(again.ReadPoint("12", &got, 1), 1);
    // The stored -1e8 comes back as 0, the caller's own value for no elevation.
    EXPECT_EQ(got.z, 0.0);
    EXPECT_STREQ(got.description, "TREE");
}

TEST_F(CompanionStoreTest, RangesWalkInNameOrderBothWays)
{
    CrdFile f;
    ASSERT_EQ(f.Open(path("walk.mdb").c_str(), 1, -1), 1);
    // Written out of order on purpose, so that sorted walks can only come from the store and not
    // from the order of writing.
    for (int i : {20, 3, 11, 1, 7, 5, 12, 9, 2}) {
        CrdPoint p = make_point(std::to_string(i).c_str(), i, i, i, "X");
        ASSERT_EQ(f.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr), 1);
    }
    EXPECT_EQ(walk_names(f, nullptr), (std::vector<std::string>{"1", "2", "3", "5", "7", "9", "11", "12", "20"}));
    // The ends of a range need not exist: there is no point 4, and the walk starts at 5.
    EXPECT_EQ(walk_names(f, "4-12"), (std::vector<std::string>{"5", "7", "9", "11", "12"}));
    // A range whose first name is the higher one is walked downwards.
    EXPECT_EQ(walk_names(f, "12-4"), (std::vector<std::string>{"12", "11", "9", "7", "5"}));
    // Point 6 does not exist and is passed over without an error.
    EXPECT_EQ(walk_names(f, "2,20,6"), (std::vector<std::string>{"2", "20"}));
    CrdPoint p = make_point("7", 70, 70, 70, "MOVED");
    ASSERT_EQ(f.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr), 1);
    EXPECT_EQ(f.CountPoints(nullptr), 9) << "a write of an existing name replaces it";
    // The result is the number of points removed: 3, 5, 7 and 9 lie in the range.
    EXPECT_EQ(f.IO()->RemovePoints("3-9", nullptr, &f), 4);
    EXPECT_EQ(walk_names(f, nullptr), (std::vector<std::string>{"1", "2", "11", "12", "20"}));
}

TEST_F(CompanionStoreTest, NameRulesRefuseBeforeTheCompanionIsCalled)
{
    struct Case {
        const char* file;
        const char* name;
        int error;  // 0 = written
    };
    // A .zak name holds at most 8 characters. In points.mdb, matched without regard to case, 7
    // digits pass while 8 digits, a hyphen or a space are refused. An .mdb under another name has
    // neither limit.
    const Case cases[] = {
        {"a.zak", "123456789", kCrdNameTooLong}, {"a.zak", "ABCDEFGH", 0},
        {"points.mdb", "12345678", kCrdNameLdd}, {"points.mdb", "A-1", kCrdNameLdd},
        {"points.mdb", "1234567", 0},            {"POINTS.MDB", "A 1", kCrdNameLdd},
        {"other.mdb", "12345678", 0},            {"other.mdb", "A-1", 0},
    };
    for (const Case& c : cases) {
        CrdFile f;
        ASSERT_EQ(f.Open(path(c.file).c_str(), 1, -1), 1) << c.file;
        // Cleared after the open, so that only calls made by the write itself are counted.
        clear_log();
        CrdPoint p = make_point(c.name, 1, 2, 3, "D");
        EXPECT_EQ(f.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr), c.error == 0 ? 1 : 0) << c.file << " " << c.name;
        EXPECT_EQ(f.GetErrorCode(), c.error) << c.file << " " << c.name;
        const std::vector<std::string> calls = log_functions();
        const bool wrote = std::find_if(calls.begin(), calls.end(), [](const std::string& s) {
                               // Matches a part of the name, so the test does not depend on the
                               // full function name each kind of store uses.
                               return s.find("write_point") != std::string::npos;
                           }) != calls.end();
        EXPECT_EQ(wrote, c.error == 0) << c.file << " " << c.name;
        // Several cases share a file name; deleting the file lets the next one start without the
        // points of the last.
        f.DeleteFile(0);
    }
}

TEST_F(CompanionStoreTest, OpenErrors)
{
    CrdIOZak zak;
    EXPECT_EQ(zak.Open(path("survey.txt").c_str()), 0);
    EXPECT_EQ(zak.LastError(), kCrdZakExtension);

    CrdIOLdd ldd;
    // The extension is right but the file is missing. This step has to stay ahead of those with a
    // file on disk, as the check that moltdb is not loaded depends on it.
    EXPECT_EQ(ldd.Open(path("missing.mdb").c_str()), 0);
    EXPECT_EQ(ldd.LastError(), kCrdOpenFailed);
    EXPECT_FALSE(arx_is_loaded("moltdb")) << "no companion call before the file is readable";

    CrdIOC3D c3d;
    EXPECT_EQ(c3d.Open(path("site.crd").c_str()), 0);
    EXPECT_EQ(c3d.LastError(), kCrdC3dExtension);

    // A file that is not a store of its kind.
    write_bytes(path("junk.zak"), std::vector<unsigned char>(100, 'x'));
    EXPECT_EQ(zak.Open(path("junk.zak").c_str()), 0);
    EXPECT_EQ(zak.LastError(), kCrdZakInvalid);
    // A file of the wrong kind is reported by its error code alone, without a message box.
    EXPECT_TRUE(boxes.empty());

    // A store the companion cannot open: the message box, error 21.
    fs::create_directory(dir / "folder.zak");
    EXPECT_EQ(zak.Open(path("folder.zak").c_str()), 0);
    EXPECT_EQ(zak.LastError(), kCrdOpenFailed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Failed to open coordinate file. File may already be opened by another application\n"
                        "or may not exist or may be read-only.");
}

TEST_F(CompanionStoreTest, MissingOrFailingCompanion)
{
    write_bytes(path("a.zak"), {1});
    CrdFile f;
    // Creates a valid store first, so that the failures below come from the companion and not from
    // the file.
    ASSERT_EQ(f.Open(path("real.zak").c_str(), 1, -1), 1);
    f.Close();
    // Both steps are needed: a module still in memory would answer without its file, and with the
    // link in place it would be loaded again.
    ASSERT_EQ(arx_unload("moltdb"), 1);
    fs::remove(dir / "moltdb15.arx");
    CrdIOZak zak;
    EXPECT_EQ(zak.Open(path("real.zak").c_str()), 0);
    EXPECT_EQ(zak.LastError(), kCrdZakDllMissing);
    CrdIOLdd ldd;
    // The file has to exist, because a missing one fails with kCrdOpenFailed before the companion
    // is looked for.
    write_bytes(path("x.mdb"), {1});
    EXPECT_EQ(ldd.Open(path("x.mdb").c_str()), 0);
    EXPECT_EQ(ldd.LastError(), kCrdLddDllMissing);

    fs::create_symlink(bin_path("companions.arx"), dir / "moltdb15.arx");
    // The module can be loaded again, but the named function is made to fail; the caller gets the
    // same error code as for a missing module.
    set_lisp_text("vx:companion_fail", "vx:molt_open_zak_db");
    EXPECT_EQ(zak.Open(path("real.zak").c_str()), 0);
    EXPECT_EQ(zak.LastError(), kCrdZakDllMissing) << "a failed invocation";
    set_lisp_text("vx:companion_fail", "");
    // The same object opens the store now, so an earlier failure does not stick to it.
    EXPECT_EQ(zak.Open(path("real.zak").c_str()), 1);
}

TEST_F(CompanionStoreTest, StatusMapping)
{
    struct Case {
        int status, zak, ldd, c3d;
        bool box;
    };
    // Each row gives a companion status, the error it becomes for each of the three stores, and
    // whether the .zak and .mdb stores show a box. Statuses 1 and 2 are successes, and the
    // unlisted 99 falls back to error 50.
    const Case cases[] = {
        {1, 0, 0, 0, false},     {2, 0, 0, 0, false},     {-1, 34, 29, 21, false}, {-4, 23, 23, 40, false},
        {-7, 13, 6, 14, false},  {-8, 50, 6, 50, false},  {-11, 35, 30, 50, false}, {-12, 21, 21, 21, true},
        {-13, 21, 21, 50, true}, {-16, 50, 50, 14, false}, {99, 50, 50, 50, false},
    };
    for (const Case& c : cases) {
        bool box = false;
        EXPECT_EQ(companion_status_error(kZakStore, c.status, &box), c.zak) << c.status;
        EXPECT_EQ(box, c.box) << c.status;
        EXPECT_EQ(companion_status_error(kLddStore, c.status, &box), c.ldd) << c.status;
        EXPECT_EQ(box, c.box) << c.status;
        EXPECT_EQ(companion_status_error(kC3dStore, c.status, &box), c.c3d) << c.status;
        // The flag is still true from the call before for -12 and -13, so this also shows that the
        // function clears it and does not only set it.
        EXPECT_FALSE(box) << c.status;
    }
}

TEST_F(CompanionStoreTest, CivilDrawingPointsByNumber)
{
    const std::string p = path("site.dwg");
    make_drawing_store(p);
    CrdFile f;
    ASSERT_EQ(f.Open(p.c_str(), 0, -1), 1);
    EXPECT_EQ(f.GetFormat(), kCrdFormatDwg);
    CrdPoint a;
    a.Set(10, 20, kCrdNoElevation, "P-12", "EP", "");
    EXPECT_EQ(f.WritePoint(&a, 1, kCrdHistoryTypeNone, nullptr), 0) << "names must be letters, digits and _";
    EXPECT_EQ(f.GetErrorCode(), kCrdC3dName);
    CrdPoint b;
    b.Set(10, 20, 5, "P12", "EP", "");
    ASSERT_EQ(f.WritePoint(&b, 1, kCrdHistoryTypeNone, nullptr), 1);
    CrdPoint got;
    // Written as P12 but read back as 12: the letters of the name are not needed to find the
    // point.
    ASSERT_EQ(f.ReadPoint("12", &got, 1), 1) << "the drawing names its point by the number from the name's digits";
    EXPECT_EQ(got.x, 10.0);
    EXPECT_EQ(got.y, 20.0);
    EXPECT_EQ(got.z, 5.0);

    // Emptied so that the message looked for below can only come from DeleteFile.
    cadhost::clear_transcript();
    EXPECT_EQ(f.IO()->DeleteFile(), 0);
    EXPECT_EQ(f.IO()->LastError(), kCrdOpenFailed);
    EXPECT_NE(cadhost::transcript().find("Error: DeleteFile() can't be run inside Civil 3D."), std::string::npos);
    EXPECT_TRUE(fs::exists(p));
    CrdFile none;
    EXPECT_EQ(none.Open(path("new.dwg").c_str(), 1, kCrdFormatDwg), 0) << "a drawing's points are never created";
}

TEST_F(CompanionStoreTest, ZakCutsDescriptionsAndRemovesAll)
{
    CrdFile f;
    ASSERT_EQ(f.Open(path("cut.zak").c_str(), 1, -1), 1);
    // The text is 38 characters long, so the last 10 are lost.
    CrdPoint p = make_point("1", 1, 2, 3, "A DESCRIPTION LONGER THAN TWENTY-EIGHT");
    ASSERT_EQ(f.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr), 1);
    CrdPoint got;
    ASSERT_EQ(f.ReadPoint("1", &got, 1), 1);
    EXPECT_EQ(std::string(got.description).size(), 28u);
    // Both sizes count the closing null: 9 leaves 8 characters for a name, as many as the highest
    // name has, and 29 leaves 28 for a description.
    EXPECT_EQ(f.IO()->GetNameSize(), 9);
    EXPECT_EQ(f.IO()->GetDescSize(), 29);
    EXPECT_STREQ(f.IO()->GetHighestName(), "ZZZZZZZZ");
    ASSERT_EQ(f.IO()->RemoveAllPoints(&f), 1);
    EXPECT_EQ(f.IO()->GetPointCount(), 0);
    // The last name is filled at open and kept, so removing the points has to reset it too.
    EXPECT_STREQ(f.GetLastName(), "");
}

}  // namespace
