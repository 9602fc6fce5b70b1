/*
 * Runs CrdFile and its helper functions against real files in a test directory, from creating and
 * detecting formats to range walks, removals, renames and name arithmetic. Many tests fill a file
 * with numbered points, act on it, and then check the names a walk returns, the files left in the
 * directory and the text printed to the host. Numeric files (format 0) and alphanumeric files
 * (format 1) often go through the same steps, because callers must see the same behaviour from
 * both. The LISP variables and the caller format are state outside the file object, so a test sets
 * them before the call that depends on them.
 */
#include "coordfiles/crd_fixture.h"
#include "coordfiles/crd_own_format.h"
#include "coordfiles/crd_range.h"
#include "util/lisp_vars.h"
#include "util/qlstring.h"
#include "common/host_values.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using CrdFileTest = CrdTest;

// A file of points 1..n (alphanumeric unless numeric), descriptions "TREE n" for odd n, "CURB n" else.
void fill(CrdFile& file, const std::string& f, int n, int format)
{
    // Creates the file anew and leaves it open in the caller's object. A failed ASSERT ends only
    // this helper, and the test goes on with fewer points.
    ASSERT_EQ(file.Open(f.c_str(), 1, format), 1);
    for (int i = 1; i <= n; ++i) {
        char name[16], desc[32];
        snprintf(name, sizeof name, "%d", i);
        snprintf(desc, sizeof desc, "%s %d", i % 2 ? "TREE" : "CURB", i);
        // The coordinates follow from the number, so a later check can tell which point it got:
        // point 6 has an elevation of 18.
        CrdPoint p = make_point(name, i, i * 2, i * 3, desc);
        ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
    }
}

TEST_F(CrdFileTest, OpenCreatesMissingFileByExtensionAndVariable)
{
    std::string f = path("new.crd");
    std::ofstream(path("new.his")) << "old";
    std::ofstream(path("new.grp")) << "old";
    // The variable chooses between the two layouts that share the .crd extension; 0 asks for a
    // numeric file.
    set_lisp_short("new_crdform", 0);
    CrdFile file;
    ASSERT_EQ(file.Open(f.c_str(), 0, -1), 1);
    EXPECT_EQ(file.GetFormat(), 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"new.crd", "new.grp", "new.his"}))
        << "the side files of a missing file are kept";
    EXPECT_FALSE(printed("was empty")) << "a missing file is created without a warning";
    file.Close();
    file.Close();  // safe to repeat
    // Closing leaves the not-open error behind, also when it is repeated.
    EXPECT_EQ(file.GetErrorCode(), kCrdNotOpen);

    std::ofstream(path("empty.crd")).close();
    set_lisp_short("new_crdform", 1);
    ASSERT_EQ(file.Open(path("empty.crd").c_str(), 0, -1), 1) << "an empty file is created anew";
    EXPECT_EQ(file.GetFormat(), 1);
    // The size of an alphanumeric file without points, which shows that the empty file was really
    // written and not just opened.
    EXPECT_EQ(std::filesystem::file_size(path("empty.crd")), 104u);
}

// A zero-length file is created anew, with a warning, and its notes, history and group files
// stay: they may be all that is left of the points. An explicit create over a file with points
// still removes the history and group files, but never the notes.
TEST_F(CrdFileTest, EmptyFileIsCreatedAnewKeepingItsSideFiles)
{
    for (int format : {kCrdFormatNumeric, kCrdFormatAlpha}) {
        SCOPED_TRACE(format);
        cadhost::clear_transcript();
        // The first pass leaves its files behind, and the listings below are exact, so each format
        // starts in an empty directory.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(path("site.crd")).close();
        std::ofstream(path("site.not")) << "PT_ID:12\r\nDWG_DESC,OAK\r\n";
        std::ofstream(path("site.his")) << "history";
        std::ofstream(path("site.grp")) << "groups";
        set_lisp_short("new_crdform", format);
        CrdFile file;
        // The create flag is 0 here: the file is made anew because it is empty, not because the
        // caller asked for it.
        ASSERT_EQ(file.Open(path("site.crd").c_str(), 0, -1), 1);
        EXPECT_EQ(file.GetFormat(), format);
        EXPECT_EQ(files(), (std::vector<std::string>{"site.crd", "site.grp", "site.his", "site.not"}));
        EXPECT_TRUE(printed(("Warning: Coordinate file " + path("site.crd") +
                             " was empty and has been created anew.").c_str()))
            << cadhost::transcript();
        // Gives the file a point, so that the explicit create below replaces a file with contents;
        // that is the case in which history and groups go.
        CrdPoint p = make_point("1", 1, 2, 3, "TREE");
        ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
        file.Close();

        // Removes the warning of the first open, which would otherwise fail the last check of this
        // pass.
        cadhost::clear_transcript();
        ASSERT_EQ(file.Open(path("site.crd").c_str(), 1, format), 1);
        EXPECT_EQ(files(), (std::vector<std::string>{"site.crd", "site.not"}))
            << "an explicit create over points removes history and groups, not notes";
        EXPECT_FALSE(printed("was empty"));
    }
}

// A file whose last record is cut short: the whole records are read, and the open says so.
TEST_F(CrdFileTest, CutLastRecordIsReported)
{
    for (int format : {kCrdFormatNumeric, kCrdFormatAlpha}) {
        SCOPED_TRACE(format);
        cadhost::clear_transcript();
        const std::string f = path("cut" + std::to_string(format) + ".crd");
        {
            // The block closes the file before it is opened again and cut.
            CrdFile file;
            fill(file, f, 3, format);
        }
        {
            CrdFile file;
            ASSERT_EQ(file.Open(f.c_str(), 0, -1), 1);
            EXPECT_FALSE(printed("cut short")) << "a whole file";
        }
        std::vector<unsigned char> bytes = file_bytes(f);
        // Leaves 46 of 56 bytes of the last numeric record, or 56 of 66 of the last alphanumeric
        // one.
        bytes.resize(bytes.size() - 10);
        write_bytes(f, bytes);
        CrdFile file;
        ASSERT_EQ(file.Open(f.c_str(), 0, -1), 1);
        const std::string recordSize = format == kCrdFormatNumeric ? "56" : "66";
        EXPECT_TRUE(printed(("Warning: The last record of " + f + " is cut short (" +
                             std::to_string(std::stoi(recordSize) - 10) + " of " + recordSize + " bytes)")
                                .c_str()))
            << cadhost::transcript();
        // Point 3, whose record was cut, is left out; the two before it are still walked.
        EXPECT_EQ(walk_names(file, nullptr), (std::vector<std::string>{"1", "2"}));
    }
}

// A path longer than the field of a path is refused, never cut: a cut name can open another file.
TEST_F(CrdFileTest, TooLongPathsAreRefused)
{
    // The directory, a slash and this name come to exactly kCrdPathSize characters, one more than
    // fits beside the closing null. Dropping the first letter gives the longest path that is
    // accepted.
    std::string name(kCrdPathSize - dir.string().size() - 1, 'a');
    // Overwrites the last four letters instead of adding to them, so the length worked out above
    // stays right.
    name.replace(name.size() - 4, 4, ".crd");
    const std::string fits = path(name.substr(1));  // kCrdPathSize - 1 characters: the most
    const std::string tooLong = path(name);          // kCrdPathSize characters: no room left
    ASSERT_EQ(fits.size(), static_cast<size_t>(kCrdPathSize - 1));
    CrdFile file;
    EXPECT_EQ(file.Open(tooLong.c_str(), 1, kCrdFormatAlpha), 0);
    EXPECT_TRUE(printed("Error: Coordinate file name is too long (260 characters, at most 259)"))
        << cadhost::transcript();
    EXPECT_EQ(files(), std::vector<std::string>{}) << "nothing is made under a cut name";

    ASSERT_EQ(file.Open(fits.c_str(), 1, kCrdFormatAlpha), 1);
    char temp[kCrdPathSize];
    // The temporary name puts an underscore before the extension, which takes a path of 259
    // characters to 260. The result is left empty rather than cut.
    crd_temp_name(temp, fits.c_str(), kCrdFormatAlpha);
    EXPECT_STREQ(temp, "") << "the temporary name (one character longer) does not fit";
    EXPECT_TRUE(printed("Error: Temporary coordinate file name is too long"));
    // A removal returns the number of points removed, so failure needs a value of its own: -1, not
    // 0.
    EXPECT_EQ(file.IO()->RemovePoints("1", nullptr, &file), -1) << "a removal without its temporary file fails";
    EXPECT_EQ(files(), std::vector<std::string>{name.substr(1)});
}

TEST_F(CrdFileTest, UnknownFormatsAndMissingImplementations)
{
    // The file exists, so the refusal comes from its unknown format and not from a missing file.
    std::ofstream(path("notes.txt")) << "some text";
    CrdFile file;
    EXPECT_EQ(file.Open(path("notes.txt").c_str(), 0, -1), 0);
    EXPECT_EQ(file.GetErrorCode(), kCrdNotOpen);
    EXPECT_FALSE(printed("Error 2")) << "an unknown format fails silently";

    // A C&G data file without its index file is no recognised file.
    std::string cg(250, ' ');
    cg[0] = 'a';
    cg[60] = cg[61] = 'X';
    std::ofstream(path("cg.crd")) << cg;
    // Detection tells two failures apart: -2 for a file that exists but is not recognised, and -1
    // for a .crd that is missing.
    EXPECT_EQ(crd_detect_format(path("cg.crd").c_str()), -2);
    EXPECT_EQ(file.Open(path("cg.crd").c_str(), 0, -1), 0);
    std::ofstream(path("cg.idx")) << "i";
    EXPECT_EQ(crd_detect_format(path("cg.crd").c_str()), kCrdFormatCgCrd);
    EXPECT_EQ(file.Open(path("cg.crd").c_str(), 0, -1), 0) << "C&G files are read by their own unit";
    EXPECT_EQ(file.GetErrorCode(), kCrdNotOpen);

    EXPECT_EQ(crd_detect_format(path("missing.crd").c_str()), -1);
    // There is no such file: a .dwg is recognised by its extension alone.
    EXPECT_EQ(crd_detect_format(path("x.dwg").c_str()), kCrdFormatDwg);
    std::ofstream(path("p.ZAK")) << "z";
    EXPECT_EQ(crd_detect_format(path("p.ZAK").c_str()), kCrdFormatZak);
}

TEST_F(CrdFileTest, ReadOnlyFileIsRefused)
{
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
    CrdFile file;
    fill(file, path("ro.crd"), 2, 1);
    file.Close();
    chmod(path("ro.crd").c_str(), 0444);
    // The file can still be read, but Open does not fall back to reading only; without write
    // access it fails.
    EXPECT_EQ(file.Open(path("ro.crd").c_str(), 0, -1), 0);
    EXPECT_TRUE(printed("Error 1: Could not open file:"));
    EXPECT_EQ(file.GetErrorCode(), kCrdNotOpen);
    chmod(path("ro.crd").c_str(), 0644);
}

TEST_F(CrdFileTest, PathsAreMatchedWithoutCase)
{
    CrdFile file;
    fill(file, path("Site.crd"), 3, 1);
    file.Close();
    std::string upper = (dir / "SITE.CRD").string();
    // The create flag is 0, yet a missing file would still be created. The listing below therefore
    // matters as much as the count: a failed match would leave a second, empty SITE.CRD.
    ASSERT_EQ(file.Open(upper.c_str(), 0, -1), 1);
    EXPECT_EQ(file.CountPoints(nullptr), 3);
    EXPECT_EQ(files(), (std::vector<std::string>{"Site.crd"}));
}

TEST_F(CrdFileTest, RangeWalks)
{
    for (int format : {0, 1}) {
        CrdFile file;
        fill(file, path(format ? "a.crd" : "n.crd"), 25, format);
        using V = std::vector<std::string>;
        // Both ends belong to the range, and a higher first name turns the walk around.
        EXPECT_EQ(walk_names(file, "20-10"), (V{"20", "19", "18", "17", "16", "15", "14", "13", "12", "11", "10"}));
        // Items are walked in the order in which they are written, not sorted across the list.
        EXPECT_EQ(walk_names(file, "5,3"), (V{"5", "3"}));
        // X9 and 99 match no point; each is passed over, and the walk goes on with the next item.
        EXPECT_EQ(walk_names(file, "3,X9,99,4-5"), (V{"3", "4", "5"}));
        // An end beyond the last point is allowed, and the walk stops at 25.
        EXPECT_EQ(walk_names(file, "24-1000"), (V{"24", "25"}));
        EXPECT_EQ(walk_names(file, "0-2"), (V{"1", "2"}));
        EXPECT_EQ(walk_names(file, ""), V{});
        EXPECT_EQ(walk_names(file, "all").size(), 25u);
        // Five points from the first item and one from the second.
        EXPECT_EQ(file.CountPoints("1-5,7"), 6);
        // A second list walks the same file independently.
        CrdList other(&file);
        other.SetRange("2-3");
        file.SetRange("7-8");
        CrdPoint p;
        ASSERT_EQ(other.Next(&p), 1);
        EXPECT_STREQ(p.name, "2");
        ASSERT_EQ(file.Next(&p), 1);
        EXPECT_STREQ(p.name, "7");
        ASSERT_EQ(other.Next(&p), 1);
        EXPECT_STREQ(p.name, "3");
        EXPECT_EQ(other.Next(&p), 0);
    }
}

TEST_F(CrdFileTest, InterleavedWalksKeepTheirPlaces)
{
    for (int format : {0, 1}) {
        CrdFile file;
        fill(file, path(format ? "a.crd" : "n.crd"), 25, format);
        CrdList other(&file);
        file.SetRange("1-10");
        other.SetRange("20-22");
        std::vector<std::string> mine, theirs;
        CrdPoint p;
        bool more = true;
        // Goes on until neither walk yields a point. The shorter one ends after 3 steps and is
        // asked again while the other does its 10, so an ended walk must stay ended.
        while (more) {
            more = false;
            if (file.Next(&p)) {
                mine.push_back(p.name);
                more = true;
            }
            if (other.Next(&p)) {
                theirs.push_back(p.name);
                more = true;
            }
            CrdPoint q;
            file.ReadPoint("15", &q, 1);  // lookups between the steps do not move either walk
        }
        EXPECT_EQ(mine, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"})) << format;
        EXPECT_EQ(theirs, (std::vector<std::string>{"20", "21", "22"})) << format;
    }
}

// The range text still to walk, asked after each step, holds the rest of the item being walked
// in front of the items after it; asking does not change the walk.
TEST_F(CrdFileTest, RangeTextAfterEachStep)
{
    struct Case {
        const char* range;
        std::vector<std::string> names;
        std::vector<std::string> texts;  // after each point
    };
    // After point 10 of "10-8" the rest is "9-8", and after 9 it is the single name "8". An end
    // beyond the file is kept as written, so "24-1000" becomes "25-1000", until no point is left
    // and the text is empty.
    const Case cases[] = {
        {"2-6,9", {"2", "3", "4", "5", "6", "9"}, {"3-6,9", "4-6,9", "5-6,9", "6,9", "9", ""}},
        {"10-8", {"10", "9", "8"}, {"9-8", "8", ""}},
        {"24-1000", {"24", "25"}, {"25-1000", ""}},
        {"7", {"7"}, {""}},
    };
    for (int format : {0, 1}) {
        CrdFile file;
        fill(file, path(format ? "a.crd" : "n.crd"), 25, format);
        for (const Case& c : cases) {
            file.SetRange(c.range);
            std::vector<std::string> names, texts;
            CrdPoint p;
            // The limit of 20 is above the longest case, so it only matters if asking for the text
            // sends the walk back.
            while (file.Next(&p) && names.size() < 20) {
                names.push_back(p.name);
                texts.push_back(file.RangeText());
            }
            EXPECT_EQ(names, c.names) << c.range << " format " << format;
            EXPECT_EQ(texts, c.texts) << c.range << " format " << format;
            // Walks the same range once more without asking for the text; equal names show that
            // asking changed nothing.
            EXPECT_EQ(walk_names(file, c.range), c.names) << c.range << " format " << format;
        }
    }
}

// A stored name the range text cannot carry on (here one read as a point group) ends the item
// before it; the walk used to come back to the point before it for ever.
TEST_F(CrdFileTest, WalkEndsAtANameARangeCannotHold)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("a.crd").c_str(), 1, 1), 1);
    // GROUPX is an ordinary stored name, but in a range text it begins like a point group. It
    // sorts between B2 and H4, in the middle of the walk.
    for (const char* n : {"A1", "B2", "GROUPX", "H4", "K5"}) {
        CrdPoint p = make_point(n, 1, 1, 1, n);
        ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
    }
    std::vector<std::string> names = walk_names(file, "A-Z");
    EXPECT_LT(names.size(), 10u) << "the walk does not end";
    // H4 and K5 are lost to this range as well, because the item ends at the name before GROUPX
    // instead of stepping over it.
    EXPECT_EQ(names, (std::vector<std::string>{"A1", "B2"}));
    // A range that starts after the troublesome name is not affected.
    EXPECT_EQ(walk_names(file, "H4-Z"), (std::vector<std::string>{"H4", "K5"}));
}

TEST_F(CrdFileTest, NumericWalkSkipsEmptySlots)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("n.crd").c_str(), 1, 0), 1);
    // Leaves the numbers 1 to 4, 6 to 8, 10 and 11 unused. Neither direction may return a point
    // for them or stop at the gap.
    for (const char* n : {"5", "12", "9"}) {
        CrdPoint p = make_point(n, 1, 1, 1, n);
        ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
    }
    EXPECT_EQ(walk_names(file, nullptr), (std::vector<std::string>{"5", "9", "12"}));
    EXPECT_EQ(walk_names(file, "12-1"), (std::vector<std::string>{"12", "9", "5"}));
}

TEST_F(CrdFileTest, WalkWithoutOpenFile)
{
    CrdFile file;
    CrdPoint p;
    EXPECT_EQ(file.Next(&p), 0);
    // The number in the message tells which call failed: Error1 comes from Next and Error3 from
    // ReadPoint.
    EXPECT_TRUE(printed("\nError1: crd file not open"));
    EXPECT_EQ(file.ReadPoint("1", &p, 0), 0);
    EXPECT_TRUE(printed("\nError3: crd file not open"));
    EXPECT_EQ(file.WritePoint(&p, 0, 87, nullptr), 0);
    EXPECT_EQ(file.CountPoints(nullptr), 0);
    // The path of a closed file is an empty text, not a null pointer, so callers can use it
    // without a check.
    EXPECT_STREQ(file.GetPath(), "");
    EXPECT_EQ(file.GetFormat(), -1);
    // A list that was never given a file ends at once, just like one whose file is closed.
    CrdList detached;
    EXPECT_EQ(detached.Next(&p), 0);
}

TEST_F(CrdFileTest, GroupsAreExpandedByThePointGroupManager)
{
    CrdFile file;
    fill(file, path("g.crd"), 10, 1);
    std::string seenPath, seenRange;
    // Stands in for the group manager, recording what it is given and answering with a fixed
    // range.
    cadhost::define_native("vx:pointgroupmanager", [&](const resbuf* args, resbuf** result) {
        seenPath = args->resval.rstring;
        // The first argument is the path and the third the range; the one between is skipped. The
        // range is read with rb_read_long_string because it need not fit in a single string.
        const resbuf* r = args->rbnext->rbnext;
        qlString range;
        rb_read_long_string(r, &range);
        seenRange = range.buffer;
        *result = acutBuildList(RTSTR, "2,4-5", 0);
        return RTNORM;
    });
    // The answer replaces the whole range, not just the group item: point 1 was asked for by name
    // but is not in "2,4-5", so it is not walked.
    EXPECT_EQ(walk_names(file, "1,group[curbs]"), (std::vector<std::string>{"2", "4", "5"}));
    EXPECT_EQ(seenPath, path("g.crd"));
    // The manager gets the complete range in capitals, including the item that is not a group.
    EXPECT_EQ(seenRange, "1,GROUP[CURBS]");
    EXPECT_TRUE(file.IsOpen()) << "the file is open again after the expansion";
    // The function holds references to local variables of this test, so it must be gone before
    // they are.
    cadhost::undefine_native("vx:pointgroupmanager");
}

TEST_F(CrdFileTest, ConventionsBetweenFormats)
{
    // Each row converts one point between two formats. From 1 to 4 the text before the slash
    // becomes the code, so "AB/tree" gives AB and tree, but the longer ABCDEF is left in the
    // description. From 4 to 1 the two are joined again, without the leading spaces of the code.
    // In format 1 an elevation of 0 means none and kCrdTrueZero means a real zero. Formats 5 and 6
    // mark no elevation with a large negative number, and reading accepts others too: -1000 in 6
    // and -2e8 in 5 also count as none.
    const struct {
        int from, to;
        double z;
        const char* desc;
        const char* code;
        double zOut;
        const char* descOut;
        const char* codeOut;
    } cases[] = {
        {1, 4, 5.0, "AB/tree", "", 5.0, "tree", "AB"},
        {1, 4, 5.0, "ABCDEF/x", "", 5.0, "ABCDEF/x", ""},
        {1, 4, 5.0, "/x", "", 5.0, "x", ""},
        {1, 4, 0.0, "d", "", kCrdNoElevation, "d", ""},
        {1, 4, kCrdTrueZero, "d", "", 0.0, "d", ""},
        {4, 1, 0.0, "tree", "AB", kCrdTrueZero, "AB/tree", ""},
        {4, 1, kCrdNoElevation, "tree", "  AB", 0.0, "AB/tree", ""},
        {4, 6, kCrdNoElevation, "d", "", -1e20, "d", ""},
        {6, 4, -1000.0, "d", "", kCrdNoElevation, "d", ""},
        {4, 5, kCrdNoElevation, "d", "", -1e8, "d", ""},
        {5, 4, -2e8, "d", "", kCrdNoElevation, "d", ""},
        {0, 1, 0.0, "/x", "", 0.0, "/x", ""},
        {1, 0, kCrdTrueZero, "AB/tree", "", kCrdTrueZero, "AB/tree", ""},
        {7, 4, 0.0, "d", "C", 0.0, "d", "C"},
    };
    for (const auto& c : cases) {
        CrdPoint in, out;
        // The point's name and position are the same in every row; only elevation, description and
        // code are converted.
        in.Set(1, 2, c.z, "P", c.desc, c.code);
        crd_convert_point(c.from, c.to, &in, &out);
        EXPECT_EQ(out.z, c.zOut) << c.from << "->" << c.to << " " << c.desc;
        EXPECT_STREQ(out.description, c.descOut) << c.from << "->" << c.to << " " << c.desc;
        EXPECT_EQ(out.CodeText(), c.codeOut) << c.from << "->" << c.to << " " << c.desc;
    }
}

TEST_F(CrdFileTest, TrueZeroAndNoElevationThroughTheFile)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("z.crd").c_str(), 1, 1), 1);
    // Under the caller format in force here 0 means no elevation, so a point that really lies at
    // zero has to be passed as kCrdTrueZero.
    CrdPoint none = make_point("1", 1, 1, 0.0, "none"), zero = make_point("2", 1, 1, kCrdTrueZero, "zero");
    ASSERT_NE(file.WritePoint(&none, 1, 87, nullptr), 0);
    ASSERT_NE(file.WritePoint(&zero, 1, 87, nullptr), 0);
    CrdPoint raw;
    // Goes to the implementation below CrdFile, which returns the value as stored, before any
    // conversion for the caller.
    ASSERT_EQ(file.IO()->FindPoint("2", &raw, 0, 1, nullptr), 1);
    EXPECT_EQ(raw.z, kCrdTrueZero) << "a true zero is stored as 1e-50";
    // Changes only how values are handed to the caller. The same two stored points now read as
    // kCrdNoElevation and as a plain 0.
    crd_set_caller_format(4);
    CrdPoint p;
    ASSERT_NE(file.ReadPoint("1", &p, 1), 0);
    EXPECT_EQ(p.z, kCrdNoElevation);
    ASSERT_NE(file.ReadPoint("2", &p, 1), 0);
    EXPECT_EQ(p.z, 0.0);
}

TEST_F(CrdFileTest, NewFileFormats)
{
    EXPECT_EQ(crd_format_for_new_file("a.crd"), 1);
    set_lisp_short("new_crdform", 0);
    EXPECT_EQ(crd_format_for_new_file("a.CRD"), 0);
    // 3 is not a layout a .crd can have, so that extension falls back to 1, while a call without a
    // name returns the variable as it stands.
    set_lisp_short("new_crdform", 3);
    EXPECT_EQ(crd_format_for_new_file("a.crd"), 1);
    EXPECT_EQ(crd_format_for_new_file(nullptr), 3);
    EXPECT_EQ(crd_format_for_new_file("a.cgc"), 3);
    EXPECT_EQ(crd_format_for_new_file("points.mdb"), 6);
    EXPECT_EQ(crd_format_for_new_file("a.zak"), 5);
    EXPECT_EQ(crd_format_for_new_file("a.dwg"), 7);
    EXPECT_EQ(crd_format_for_new_file("a.txt"), -1);
    // The override goes before the variable, which still holds 3.
    crd_set_new_format_override(0);
    EXPECT_EQ(crd_new_file_format(), 0);
    crd_set_new_format_override(1);
    EXPECT_EQ(crd_new_file_format(), 3) << "format 1 clears the override";

    char out[kCrdPathSize];
    // The underscore goes before the extension in the same directory, for paths with backslashes
    // as well as slashes.
    crd_temp_name(out, "C:\\jobs\\site.crd", 1);
    EXPECT_STREQ(out, "C:\\jobs\\site_.crd");
    crd_temp_name(out, "/x/points.mdb", 6);
    EXPECT_STREQ(out, "/x/points_.mdb");
    crd_temp_name(out, "/x/a.cgc", 3);
    EXPECT_STREQ(out, "/x/a_.cgc");
}

TEST_F(CrdFileTest, ErrorTexts)
{
    EXPECT_STREQ(crd_error_text(0), "No error.");
    EXPECT_STREQ(crd_error_text(10), "The specified point was not found.");
    EXPECT_STREQ(crd_error_text(22), "A coordinate file must be opened before this operation can be performed.");
    EXPECT_STREQ(crd_error_text(52),
                 "Point name contains an invalid character for numeric format crd files.\n"
                 "Consider switching crd file format to alphanumeric.");
    EXPECT_STREQ(crd_error_text(12), "The point could not be added to the Simplicity \"Sight\" Survey file for some unknown reason.");
    // A number without a text of its own still gives a readable sentence with the number in it,
    // and so does the negative one below.
    EXPECT_STREQ(crd_error_text(16), "No description is available for error #16.");
    // Looks only for the fallback sentence, so the wording of these texts may change without
    // breaking the test.
    for (int used : {14, 15, 37, 40, 41})
        EXPECT_EQ(std::string(crd_error_text(used)).find("No description"), std::string::npos) << used;
    EXPECT_STREQ(crd_error_text(41), "Civil 3D points are read from drawings with a .dwg file extension.");
    EXPECT_STREQ(crd_error_text(-7), "No description is available for error #-7.");
}

TEST_F(CrdFileTest, RemovePointsOfARange)
{
    CrdFile file;
    fill(file, path("r.crd"), 10, 1);
    EXPECT_EQ(file.IO()->RemovePoints("5-7", nullptr, &file), 3);
    EXPECT_EQ(walk_names(file, nullptr), (std::vector<std::string>{"1", "2", "3", "4", "8", "9", "10"}));
    // The removal works through r_.crd beside the file, which has to be gone when it succeeds.
    EXPECT_EQ(files(), (std::vector<std::string>{"r.crd"})) << "no temporary file is left";
    // The filter is matched against the description, and fill gives TREE to odd numbers. 5 and 7
    // went in the step before, which leaves 1, 3 and 9 of the odd ones.
    EXPECT_EQ(file.IO()->RemovePoints("1-9", "TREE*", &file), 3) << "only 1, 3 and 9 match the filter";
    EXPECT_EQ(walk_names(file, nullptr), (std::vector<std::string>{"2", "4", "8", "10"}));
    EXPECT_EQ(file.IO()->RemovePoint("4", &file), 1);
    EXPECT_EQ(walk_names(file, nullptr), (std::vector<std::string>{"2", "8", "10"}));
    // The caller format is global, so a removal that left another one behind would change the
    // elevations and codes of every later read.
    EXPECT_EQ(crd_caller_format(), 1) << "the caller format is restored";
}

TEST_F(CrdFileTest, RemovePointsOfANumericFileKeepsItsLayout)
{
    CrdFile file;
    fill(file, path("n.crd"), 6, 0);
    // The header text is not part of any point, so a removal that rewrites the file has to carry
    // it over separately.
    ASSERT_NE(file.SetHeaderText("kept"), 0);
    EXPECT_EQ(file.IO()->RemovePoints("2", nullptr, &file), 1);
    EXPECT_EQ(file.GetFormat(), 0);
    EXPECT_STREQ(file.GetHeaderText(), "kept");
    EXPECT_EQ(walk_names(file, nullptr), (std::vector<std::string>{"1", "3", "4", "5", "6"}));
    CrdPoint p;
    // Point 6 must still be found under its own number with its own data: removing point 2 may not
    // move the later ones down.
    ASSERT_NE(file.ReadPoint("6", &p, 1), 0);
    EXPECT_STREQ(p.description, "CURB 6");
    EXPECT_EQ(p.z, 18.0);
}

TEST_F(CrdFileTest, FailedRemovalLeavesTheFile)
{
    CrdFile file;
    fill(file, path("f.crd"), 4, 1);
    std::vector<unsigned char> before = file_bytes(path("f.crd"));
    // A directory with the temporary file's name gets in the way of creating it, and this works
    // for the superuser too.
    std::filesystem::create_directories(path("f_.crd"));  // the temporary file cannot be made
    EXPECT_EQ(file.IO()->RemovePoints("2", nullptr, &file), -1);
    EXPECT_TRUE(printed("\nError: Could not create temporary file.\n"));
    // Compares every byte, since a walk alone would not notice a changed header.
    EXPECT_EQ(file_bytes(path("f.crd")), before);
    EXPECT_EQ(walk_names(file, nullptr).size(), 4u);
}

TEST_F(CrdFileTest, RemoveAllPointsKeepsTheHeader)
{
    CrdFile file;
    fill(file, path("all.crd"), 5, 1);
    ASSERT_NE(file.SetHeaderText("Job"), 0);
    // The result 1 means success and is not a count: five points are removed here.
    EXPECT_EQ(file.IO()->RemoveAllPoints(&file), 1);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.CountPoints(nullptr), 0);
    EXPECT_STREQ(file.GetHeaderText(), "Job");
    EXPECT_EQ(files(), (std::vector<std::string>{"all.crd"}));
}

TEST_F(CrdFileTest, DeleteAndRename)
{
    CrdFile file;
    fill(file, path("d.crd"), 2, 1);
    // The object follows the file to its new name and stays open, so no new Open is needed before
    // counting.
    ASSERT_EQ(file.Rename(path("e.crd").c_str()), 1);
    EXPECT_EQ(std::string(file.GetPath()), path("e.crd"));
    EXPECT_EQ(file.CountPoints(nullptr), 2);
    // The folder does not exist, so the rename fails; the object must then go on with the old
    // file.
    EXPECT_EQ(file.Rename(path("nofolder/x.crd").c_str()), 0);
    EXPECT_EQ(file.GetErrorCode(), kCrdRenameFailed);
    EXPECT_EQ(file.CountPoints(nullptr), 2) << "still open under the old name";
    std::ofstream(path("e.grp")) << "g";
    // With the argument 1 the group file goes as well, which is why the directory ends up empty.
    EXPECT_EQ(file.DeleteFile(1), 1);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(CrdFileTest, HistoryStates)
{
    CrdFile file;
    // Set before the file is opened in fill, so that history is on from the start.
    set_lisp_short("CrdHistoryEnabled", 1);
    fill(file, path("h.crd"), 1, 1);
    EXPECT_EQ(file.HistoryOn(), 1);
    // The suspension belongs to the object, not to the opened file, and lasts until ResumeHistory,
    // which takes effect without another open.
    file.SuspendHistory();
    EXPECT_EQ(file.HistoryOn(), 0);
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 0, -1), 1);
    EXPECT_EQ(file.HistoryOn(), 0) << "a reopened file keeps history off while suspended";
    file.ResumeHistory();
    EXPECT_EQ(file.HistoryOn(), 1);
    set_lisp_short("CrdHistoryEnabled", 0);
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 0, -1), 1);
    EXPECT_EQ(file.HistoryOn(), 0);
}

TEST_F(CrdFileTest, OffsetPointName)
{
    // A number is counted on within the name: A9 gives A10, and A9B gives A10B. A letter after a
    // number carries into it, so 5Z gives 6A. Two letters without a number get one appended, 2 for
    // a step of 1 and 4 for a step of 4, as does Z, which has no next letter. A result below zero
    // loses its sign: 12 less 20 gives 8.
    const struct {
        const char* name;
        long n;
        const char* result;
    } cases[] = {{"12", 1, "13"},   {"A9", 1, "A10"}, {"5B", 1, "5C"},  {"5Z", 1, "6A"}, {"10.5", 1, "10.6"},
                 {"B", 1, "C"},     {"Z", 1, "Z2"},   {"", 3, "3"},     {"7", 0, "7"},   {"5AZ", 1, "5BZ"},
                 {"AB", 1, "AB2"},  {"AB", 4, "AB4"}, {"12", -20, "8"}, {"A9B", 1, "A10B"}, {"2A3", 1, "2A4"}};
    // The names are worked out without an open file, so no limit of a particular format applies to
    // them.
    CrdFile closed;
    for (const auto& c : cases) {
        // The name is changed in place, so each case needs its own copy in a buffer of full size.
        char name[kCrdNameSize];
        strcpy(name, c.name);
        EXPECT_EQ(closed.OffsetPointName(name, c.n), 1) << c.name;
        EXPECT_STREQ(name, c.result) << c.name << " + " << c.n;
    }
    // The largest signed 64-bit number: one more would overflow, so the call returns 0 and leaves
    // the name as it was.
    char huge[kCrdNameSize] = "9223372036854775807";
    EXPECT_EQ(closed.OffsetPointName(huge, 1), 0) << "no overflow";
    EXPECT_STREQ(huge, "9223372036854775807");
    CrdFile numeric;
    // An open numeric file brings its own limit on names: 99999 plus 5 stays at 99999, and the
    // result 0 tells the caller that the step was not made in full.
    ASSERT_EQ(numeric.Open(path("o.crd").c_str(), 1, 0), 1);
    char name[kCrdNameSize] = "99999";
    EXPECT_EQ(numeric.OffsetPointName(name, 5), 0) << "clamped";
    EXPECT_STREQ(name, "99999");
}

}  // namespace
