// The point editor stand-in "vx:crdedit" through scripts/import-points.sh and cadhost: points text
// files into coordinate files, bad lines reported by number, a failed import keeping the old file.
#include "cadhost_run.h"

#include <algorithm>
#include <cctype>

namespace {

// Runs the import script against small points files and checks three things: the exit code, the
// messages, and the points that end up in the coordinate file. Each test writes its input into the
// folder of the fixture and calls import(), which builds a one-off shell script there and runs it;
// points_of() or a byte comparison then shows what was stored. The fixture's folder already holds
// site.crd, used where an import must meet existing points. The last test skips import() and calls
// vx:crdedit from AutoLISP, with the file and the column order coming from an answers file.
class ImportPoints : public CadhostRun {
protected:
    CommandResult import(const std::string& points, const std::string& crd, const std::string& order = "",
                         const std::string& limits = "")
    {
        // The limits go on lines before the exec because resource limits and ignored signals set
        // in a shell carry over to the program it execs. The order stands unquoted, so an empty
        // one vanishes from the command line and the script gets two arguments instead of an empty
        // third.
        write_text(file("import.sh"), limits + "\nexec bash " + source_path("scripts/import-points.sh") + " '" + points +
                                          "' '" + crd + "' " + order + "\n");
        // Running from inside the test folder lets tests pass bare names such as pts.txt, and the
        // messages then quote those same bare names.
        return run_command("cd '" + folder.path().string() + "' && BIN='" + std::string(TEST_BIN_DIR) + "' bash import.sh");
    }
};

}  // namespace

TEST_F(ImportPoints, ExampleTextMakesTheExampleSite)
{
    CommandResult r = import(source_path("examples/site.txt"), "new.crd");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Imported 189 point(s) from "), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("left out"), std::string::npos) << r.output;
    const std::string made = read_text(file("new.crd"));
    const std::string bundled = read_text(source_path("examples/site.crd"));
    constexpr size_t kHeader = 104;  // date and header text differ
    // Equal sizes are asserted first, so the comparison past the header covers the same number of
    // bytes on both sides.
    ASSERT_EQ(made.size(), bundled.size());
    EXPECT_TRUE(made.compare(kHeader, std::string::npos, bundled, kHeader, std::string::npos) == 0)
        << "examples/site.txt and examples/site.crd hold different points";
}

TEST_F(ImportPoints, BadLinesAreReportedAndTheRestImported)
{
    write_text(file("pts.txt"), "Point,Northing,Easting,Elevation,Description\r\n"
                                "1,5000.5,1000.25,100.1,TREE big oak\r\n"
                                "2,north,1001,100,MH\r\n"
                                "\r\n"
                                "3,5002,1002,,IP\r\n"
                                "4,5003\r\n"
                                "TOOLONGNAME12,5004,1004,1,X\r\n"
                                "5,5005,1005,0,CP, with a comma\r\n"
                                "6,5006,1006,1,A description longer than the field keeps\r\n");
    CommandResult r = import("pts.txt", "new.crd");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* line : {"pts.txt:3: northing 'north' is not a number", "pts.txt:6: no easting",
                             "pts.txt:7: point name 'TOOLONGNAME12' cannot be stored",
                             "pts.txt:9: description of point 6 cut to 31 characters",
                             "Imported 4 point(s) from pts.txt into new.crd; 3 line(s) left out."})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    EXPECT_EQ(r.output.find("pts.txt:1:"), std::string::npos) << "the header line is skipped";
    // Point 3 has an empty elevation and is stored with 0.000, while a missing easting drops point
    // 4 altogether. In point 5 the comma belongs to the description, since the last column takes
    // the rest of the line. The description of point 6 ends at "the f", its 31st character.
    const std::vector<std::string> expected = {"1 5000.500 1000.250 100.100 TREE big oak", "3 5002.000 1002.000 0.000 IP",
                                               "5 5005.000 1005.000 0.000 CP, with a comma",
                                               "6 5006.000 1006.000 1.000 A description longer than the f"};
    EXPECT_EQ(points_of(file("new.crd")), expected);
    EXPECT_FALSE(std::filesystem::exists(file("new~import.crd")));
}

TEST_F(ImportPoints, ColumnOrdersAndSeparators)
{
    // The same position is reached from blanks, tabs and commas, and from an order in small
    // letters. An empty order means PNEZD. The third case has no description, so the expected text
    // ends in a blank; the fourth has no elevation column and gets 0.000. With commas as
    // separators, "CURB2 PT" stays one field despite its blank.
    const struct {
        const char* order;
        const char* text;
        const char* point;
    } cases[] = {
        {"", "7 5010 1020 99.5 EP1 PC\n", "7 5010.000 1020.000 99.500 EP1 PC"},
        {"PENZD", "7\t1020\t5010\t99.5\tEP1\n", "7 5010.000 1020.000 99.500 EP1"},
        {"pnez", "7, 5010 , 1020, 99.5\n", "7 5010.000 1020.000 99.500 "},
        {"DPNE", "CURB2 PT,7,5010,1020\n", "7 5010.000 1020.000 0.000 CURB2 PT"},
    };
    for (const auto& c : cases) {
        // Without this, a case whose import failed could still pass the point check on the file
        // left by the case before, as the first two differ only in the description.
        std::filesystem::remove(file("o.crd"));
        write_text(file("o.txt"), c.text);
        CommandResult r = import("o.txt", "o.crd", c.order);
        EXPECT_EQ(r.exitCode, 0) << c.order << r.output;
        EXPECT_EQ(points_of(file("o.crd")), std::vector<std::string>{c.point}) << c.order;
    }
    // One order for each kind of refusal: an unknown letter, a letter given twice, and a missing
    // easting.
    for (const char* bad : {"PNX", "PNEE", "PNZ"}) {
        CommandResult r = import("o.txt", "o.crd", bad);
        EXPECT_EQ(r.exitCode, 1) << bad;
        EXPECT_NE(r.output.find("nothing imported: column order '"), std::string::npos) << r.output;
    }
}

// Whether output shows a message about one line of points (NAME:LINE:).
bool reports_a_line(const std::string& output, const std::string& points)
{
    // A message about the whole file also holds the name and a colon, as in "does not fit m.txt:
    // the northing", so only a digit right after the colon counts as a line number. The length
    // check keeps the index inside the output when the name and colon end it.
    for (size_t at = output.find(points + ":"); at != std::string::npos; at = output.find(points + ":", at + 1))
        if (at + points.size() + 1 < output.size() && std::isdigit(static_cast<unsigned char>(output[at + points.size() + 1])))
            return true;
    return false;
}

size_t occurrences(const std::string& output, const std::string& text)
{
    size_t n = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
    return n;
}

TEST_F(ImportPoints, ColumnOrderThatDoesNotFitTheFileStopsWithOneMessage)
{
    // Each case has the misfit on at least 2 of 3 lines, unlike the single bad northing among many
    // good lines that is merely reported and left out. Columns are counted in the file, so under
    // PENZD the northing is column 3. In the fourth case the header is not counted: 2 of 2 lines,
    // not 3.
    const struct {
        const char* order;
        const char* text;
        const char* misfit;
    } cases[] = {
        {"PNEZD", "1,TREE,5000,1000,100\n2,MH,5001,1001,101\n3,5002,1002,102,IP\n",
         "the northing (column 2) is not a number on 2 of 3 lines"},
        {"PNEZD", "1,5000,oak,1000,X\n2,5001,elm,1001,Y\n", "the easting (column 3) is not a number on 2 of 2 lines"},
        {"PENZD", "1,1000,TREE,100,A\n2,1001,MH,101,B\n", "the northing (column 3) is not a number on 2 of 2 lines"},
        {"PNEZ", "Point,Northing,Easting,Elevation,Description\n7,5010,1020,99.5,EP1\n8,5011,1021,99.6,EP2\n",
         "2 of 2 lines have a fifth field, and the order has no description (D)"},
        {"PNE", "7 5010 1020 99.5\n8 5011 1021 99.6\n9 5012 1022\n",
         "2 of 3 lines have a fourth field, and the order has no description (D)"},
    };
    const std::string before = read_text(file("site.crd"));
    for (const auto& c : cases) {
        write_text(file("m.txt"), c.text);
        CommandResult r = import("m.txt", "site.crd", c.order);
        EXPECT_EQ(r.exitCode, 1) << c.order << r.output;
        const std::string message = std::string("Error: nothing imported: column order '") + c.order +
                                    "' does not fit m.txt: " + c.misfit + "; site.crd is left as it was";
        EXPECT_EQ(occurrences(r.output, message), 1u) << message << "\n" << r.output;
        EXPECT_FALSE(reports_a_line(r.output, "m.txt")) << "no message per line\n" << r.output;
        EXPECT_TRUE(read_text(file("site.crd")) == before) << c.order << ": the coordinate file changed";
        EXPECT_FALSE(std::filesystem::exists(file("site~import.crd")));
    }
}

// site.crd holds northings of 4970 to 5170 and eastings of 1000 to 1354.
TEST_F(ImportPoints, NorthingsAndEastingsThatLookSwappedAreWarnedAboutOnce)
{
    // The first case reads northings near 1100 and eastings near 5050; exchanged, they fall inside
    // the site's ranges, so it warns. The second reads the same text in the fitting order, and the
    // third has no existing points to compare with. Northing 5400 lies outside the site either way
    // round, and 5000,5000 is the same point when exchanged.
    const struct {
        const char* text;
        const char* order;
        const char* crd;
        bool warned;
    } cases[] = {
        {"900,1100,5050,98,MH\n901,1110,5060,98,MH\n902,1120,5070,98,MH\n", "PNEZD", "site.crd", true},
        {"900,1100,5050,98,MH\n901,1110,5060,98,MH\n902,1120,5070,98,MH\n", "PENZD", "site.crd", false},
        {"900,1100,5050,98,MH\n901,1110,5060,98,MH\n902,1120,5070,98,MH\n", "PNEZD", "new.crd", false},
        {"900,5400,1100,98,MH\n901,5410,1110,98,MH\n", "PNEZD", "site.crd", false},  // the next site north
        {"900,5000,5000,98,MH\n", "PNEZD", "site.crd", false},                        // swapped, no better
    };
    const std::string site = read_text(file("site.crd"));
    for (const auto& c : cases) {
        // A swapped import still succeeds and adds its points to site.crd, which would widen the
        // ranges that the next case is judged against.
        write_text(file("site.crd"), site);
        std::filesystem::remove(file("new.crd"));
        write_text(file("s.txt"), c.text);
        CommandResult r = import("s.txt", c.crd, c.order);
        EXPECT_EQ(r.exitCode, 0) << c.order << r.output;
        const std::string warning = std::string("Warning: the northings and eastings of s.txt look swapped against "
                                                "the points of ") +
                                    c.crd + ": check the column order '" + c.order + "'.";
        EXPECT_EQ(occurrences(r.output, warning), c.warned ? 1u : 0u) << c.text << c.order << "\n" << r.output;
        // The shorter text also catches a second warning that names other files or another order.
        EXPECT_EQ(occurrences(r.output, "look swapped"), c.warned ? 1u : 0u) << r.output;
        EXPECT_NE(r.output.find("Imported "), std::string::npos) << "a warning only\n" << r.output;
    }
}

TEST_F(ImportPoints, FirstLineIsTheHeaderOnlyWhenItHoldsNoCoordinates)
{
    // The northing 50x0 is no number, but the easting 1000 is, so the first line counts as data
    // and its error is reported instead of being skipped as a header.
    write_text(file("typo.txt"), "1,50x0,1000,1,A\n2,5001,1001,1,B\n");
    CommandResult r = import("typo.txt", "t.crd");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("typo.txt:1: northing '50x0' is not a number"), std::string::npos) << r.output;
    // The literal is split after the byte order mark because a hex escape takes in every hex digit
    // that follows, and the 7 would become part of it. The mark must not end up in the point name,
    // which is expected to be plain 7.
    write_text(file("bom.txt"), "\xEF\xBB\xBF" "7,5001,1001,1,B\n");
    r = import("bom.txt", "b.crd");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(points_of(file("b.crd")), std::vector<std::string>{"7 5001.000 1001.000 1.000 B"});
}

TEST_F(ImportPoints, ExistingFileKeepsItsOtherPoints)
{
    write_text(file("a.txt"), "1,10,20,30,A\n2,11,21,31,B\n");
    ASSERT_EQ(import("a.txt", "s.crd").exitCode, 0);
    // Point 2 is in both files and takes the new values, point 1 is only in the old one and stays,
    // and point 3 is added.
    write_text(file("b.txt"), "2,12,22,32,B2\n3,13,23,33,C\n");
    ASSERT_EQ(import("b.txt", "s.crd").exitCode, 0);
    const std::vector<std::string> expected = {"1 10.000 20.000 30.000 A", "2 12.000 22.000 32.000 B2",
                                               "3 13.000 23.000 33.000 C"};
    EXPECT_EQ(points_of(file("s.crd")), expected);
}

// Ignoring XFSZ matters here: a write past the file size limit then fails with an error the
// importer can report, where the default action of the signal would kill the process before it
// could clean up.
TEST_F(ImportPoints, FailurePartWayKeepsTheOldFileWhole)
{
    write_text(file("a.txt"), "1,10,20,30,A\n2,11,21,31,B\n3,12,22,32,C\n");
    ASSERT_EQ(import("a.txt", "s.crd").exitCode, 0);
    const std::string before = read_text(file("s.crd"));
    // If the old file were larger than the limit, its copy would already fail and the test would
    // not reach the point writes.
    ASSERT_LT(before.size(), 1024u);
    std::string many;
    for (int i = 10; i < 60; ++i) many += std::to_string(i) + "," + std::to_string(i) + ",1,2,P\n";
    write_text(file("many.txt"), many);
    // Files may grow to 1 KiB: the copy fits, the writes of the import run out part way.
    CommandResult r = import("many.txt", "s.crd", "", "ulimit -f 1\ntrap '' XFSZ");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("nothing imported: many.txt:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("s.crd is left as it was"), std::string::npos) << r.output;
    EXPECT_TRUE(read_text(file("s.crd")) == before) << "the old coordinate file changed";
    EXPECT_FALSE(std::filesystem::exists(file("s~import.crd")));
    // With no earlier file the message differs, and neither a partial fresh.crd nor the working
    // copy may remain.
    CommandResult fresh = import("many.txt", "fresh.crd", "", "ulimit -f 1\ntrap '' XFSZ");
    EXPECT_EQ(fresh.exitCode, 1) << fresh.output;
    EXPECT_NE(fresh.output.find("fresh.crd is not made"), std::string::npos) << fresh.output;
    EXPECT_FALSE(std::filesystem::exists(file("fresh.crd")));
    EXPECT_FALSE(std::filesystem::exists(file("fresh~import.crd")));
}

TEST_F(ImportPoints, FileAndOrderFromTheAnswers)
{
    // The answer PENZD puts the easting first, so 1030 is the easting and 5020 the northing in the
    // stored point.
    write_text(file("pts.txt"), "900 1030 5020 98.25 MH\n");
    write_text(file("answers.txt"), "file \"Import points\" pts.txt\nprompt text PENZD\n");
    write_text(file("s.lsp"), "(princ (vx:crdedit \"site.crd\" \"./\"))\n");
    CommandResult r = cadhost("--answers answers.txt --strict-answers s.lsp");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("[file dialog] Import points -> pts.txt"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Column order <PNEZD>: PENZD"), std::string::npos) << r.output;
    std::vector<std::string> points = points_of(file("site.crd"));
    // The 189 points of the example plus the new point 900.
    EXPECT_EQ(points.size(), 190u);
    EXPECT_NE(std::find(points.begin(), points.end(), "900 5020.000 1030.000 98.250 MH"), points.end());
    // Cancelling the file dialog is no failure: the function returns nil, which princ prints, and
    // the run exits with 0.
    write_text(file("answers.txt"), "file \"Import points\" cancel\n");
    CommandResult cancelled = cadhost("--answers answers.txt s.lsp");
    EXPECT_EQ(cancelled.exitCode, 0) << cancelled.output;
    EXPECT_NE(cancelled.output.find("\nnil"), std::string::npos) << cancelled.output;
}
