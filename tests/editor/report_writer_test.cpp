// The text reports: the fixed-width code table, the Leica list, the category and code filters, the
// points list with its column order and decimals, the point ranges per code and the undefined codes.
#include "report_fixture.h"

#include "common/host_values.h"

namespace {

// A column of the given width and the blank behind it.
std::string cell(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' ') + " "; }

// A line of the points list: name 9, three numbers 12, two blanks between columns.
std::string row(const std::string& name, const std::string& a, const std::string& b, const std::string& c,
                const std::string& desc)
{
    // cell already adds one blank, and the extra one makes two. A value must fit its width,
    // because the unsigned subtraction in cell would wrap round.
    return cell(name, 9) + " " + cell(a, 12) + " " + cell(b, 12) + " " + cell(c, 12) + " " + desc + "\n";
}

// Calls the report functions on tables and points made in the test and compares the text they
// return. code_report_text covers the code table; points_list_text and points_by_code_text cover
// the points. The last of these is handed the points as a list, sorted with compare_points_by_code
// where there are several codes so that equal codes stand together. The final test goes through
// write_report_file, which picks up the host's settings and writes the file.
class ReportWriter : public ReportTest {
protected:
    static ReportOptions options(int isDef)
    {
        ReportOptions o;
        o.is_def = isDef;
        return o;
    }
};

TEST_F(ReportWriter, PlainCodeTableHasFixedColumns)
{
    // CURBSTONEX is longer than its column on purpose: the code is cut to CURBSTO and the default
    // layer L_CURBSTONEX to L_CURBSTON.
    make_table({"@Roads", "EP", "CURBSTONEX", "@Trees", "TREE"});
    FieldCodeDef* ep = def_of("EP");
    bounded_copy(ep->fullName, "Edge of pavement");
    bounded_copy(ep->layer, "V-EP");
    bounded_copy(ep->linetype, "dashed");
    bounded_copy(ep->description, "Edge of pavement");
    // Type 2 prints as 2DPline, which has a width but a blank hard column.
    ep->entityType = 2;
    ep->textSize = 0.08;
    ep->lineWidth = 0.5;
    FieldCodeDef* curb = def_of("CURBSTONEX");
    // Type 7 prints as "3D & 2D", so both the width and the hard column are filled.
    curb->entityType = 7;
    curb->hardBreakline = 1;
    curb->smooth = 1;
    curb->tie = 0;
    curb->separateLayers = 3;
    curb->distinctLayerOn = 1;
    curb->lineWidth = 1.26;
    bounded_copy(curb->symbol, "CURBSYMBOL");
    // The columns: code 7, full name 15, symbol 7, sizes 5, entity 8, layer 10, tie 5, linetype 10,
    // description 11, each with a blank; then width 6, hard 5, smooth 7, separate 9, distinct.
    const std::string epLine = cell("EP", 7) + cell("Edge of pavemen", 15) + cell("", 7) + " 0.10 " + " 0.08 " +
                               cell("2DPline", 8) + cell("V-EP", 10) + cell("Open", 5) + cell("dashed", 10) +
                               cell("Edge of pav", 11) + "0.5   " + std::string(5, ' ') + "No     " + "NONE     No\n";
    // Every value set above shows here: the width 1.26 is rounded to one decimal as 1.3, tie 0
    // reads Close, and separate layers 3 reads BOTH.
    const std::string curbLine = cell("CURBSTO", 7) + cell("", 15) + cell("CURBSYM", 7) + " 0.10 " + " 0.10 " +
                                 cell("3D & 2D", 8) + cell("L_CURBSTON", 10) + cell("Close", 5) + cell("BYLAYER", 10) +
                                 cell("", 11) + "1.3   " + "Yes  " + "Yes    " + "BOTH     Yes\n";
    // TREE keeps the defaults. A point has no width, hard or smooth value, so those three columns
    // are 18 blanks.
    const std::string treeLine = cell("TREE", 7) + cell("", 15) + cell("", 7) + " 0.10 " + " 0.10 " +
                                 cell("Point", 8) + cell("L_TREE", 10) + cell("Open", 5) + cell("BYLAYER", 10) +
                                 cell("", 11) + std::string(6 + 5 + 7, ' ') + "NONE     No\n";
    EXPECT_EQ(code_report_text(options(1)),
              "Field to Tarnex Code Definitions\n"
              "Code Table: " + defFile + "\n\n"
              "Code    Full name       Symbol   Size       Entity   Layer      Tie   Linetype   Description Width Hard "
              "Smooth Separate Distinct\n"
              "--- Roads ---\n" + epLine + curbLine + "--- Trees ---\n" + treeLine);
}

TEST_F(ReportWriter, CategoryAndCodePatterns)
{
    // PRE stands before the first category row, so it belongs to no category.
    make_table({"PRE", "@ROADS", "EP", "@Trees", "TREE", "@ROADSIDE", "SIGN", "EPX"});
    struct Case {
        const char* cm;
        const char* fcm;
        std::vector<std::string> listed;
    };
    // PRE passes whatever the category pattern is and can be dropped only by the code pattern.
    // Headings go by the category pattern alone: with E* the Trees heading stays although TREE
    // under it is left out.
    const Case cases[] = {
        {"ROAD*", "*", {"PRE", "--- ROADS ---", "EP", "--- ROADSIDE ---", "SIGN", "EPX"}},
        {"*", "E*", {"--- ROADS ---", "EP", "--- Trees ---", "--- ROADSIDE ---", "EPX"}},
        {"Trees", "*", {"PRE", "--- Trees ---", "TREE"}},
    };
    for (const Case& c : cases) {
        ReportOptions o = options(1);
        bounded_copy(o.cm, c.cm);
        bounded_copy(o.fcm, c.fcm);
        const std::string text = code_report_text(o);
        std::vector<std::string> listed;
        // Skips the heading; "Distinct" and its line end are 9 characters.
        size_t at = text.find("Distinct\n") + 9;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            // Category rows are kept whole, while a code row is reduced to its first word.
            listed.push_back(line[0] == '-' ? line : line.substr(0, line.find(' ')));
            at = end + 1;
        }
        EXPECT_EQ(listed, c.listed) << c.cm << " " << c.fcm;
    }
}

TEST_F(ReportWriter, LeicaListAndCodesOfTheCoordinateFile)
{
    make_table({"@Roads", "FE", "EP", "TREE"});
    bounded_copy(def_of("FE")->fullName, "Fence");
    add_point("1", 0, 0, 0, "fe");
    // add_point takes the first word as the code, so this point counts for TREE. No point uses EP,
    // which is why EP falls out below.
    add_point("2", 0, 0, 0, "TREE 12");
    ReportOptions o = options(1);
    o.is_leica = 1;
    // A code without a full name repeats itself in the second field, as in EP,EP.
    EXPECT_EQ(code_report_text(o), "FE,Fence\nEP,EP\nTREE,TREE\n") << "no heading, no category rows";
    o.is_only_crd = 1;
    EXPECT_EQ(code_report_text(o), "FE,Fence\nTREE,TREE\n") << "the point code fe reports FE";
}

TEST_F(ReportWriter, PointsByCodeGiveRangesPerCode)
{
    make_table({"EP", "CL"});
    bounded_copy(def_of("EP")->fullName, "Edge of pavement");
    bounded_copy(def_of("CL")->fullName, "Center line of the road to the north");
    bounded_copy(highest_point, "5");
    // Point 4 gets another code, which breaks the run of EP: 1, 2 and 3 join as 1-3 and 5 stands
    // alone.
    for (const char* name : {"1", "2", "3", "5"}) add_point(name, 0, 0, 0, "EP");
    add_point("4", 0, 0, 0, "CL");
    std::vector<FieldPoint*> sorted;
    for (FieldPoint* p = pt_root; p; p = p->next) sorted.push_back(p);
    // Sorts an array of pointers, so the comparison function receives addresses of pointers and
    // not of points. CL comes out before EP.
    std::qsort(sorted.data(), sorted.size(), sizeof(FieldPoint*), compare_points_by_code);
    bounded_copy(CRDName, "site.crd");
    PointsReportInput in;
    in.range = "1-5";
    ReportOptions o = options(0);
    o.is_distinct = 1;
    // The full name is cut at 23 characters, which ends the long one after "road".
    EXPECT_EQ(points_by_code_text(o, in, sorted),
              "Field-to-Tarnex Report Points\n\nCode Table: " + defFile +
                  "\nCoordinate File: site.crd\nHighest point number: 5\n\n"
                  "Code  Full Name               Point Range\n"
                  "\n"
                  "CL    Center line of the road 4\n"
                  "EP    Edge of pavement        1-3,5\n"
                  "\n5 points have 2 distinct codes.\n");
}

TEST_F(ReportWriter, LongRangeLinesWrapUnderTheRangeColumn)
{
    make_table({"EP"});
    std::vector<FieldPoint*> sorted;
    // Odd numbers only, so no two neighbours can join into a range. The 40 names with their commas
    // take 114 characters; with at most 47 to a line that needs three lines.
    for (int n = 1; n <= 80; n += 2) sorted.push_back(add_point(std::to_string(n).c_str(), 0, 0, 0, "EP"));
    PointsReportInput in;
    in.range = "ALL";
    ReportOptions o = options(0);
    o.is_distinct = 1;
    const std::string text = points_by_code_text(o, in, sorted);
    const size_t first = text.find("\nEP ");
    ASSERT_NE(first, std::string::npos) << text;
    std::vector<std::string> lines;
    // Stops at the blank line that comes before the total.
    for (size_t at = first + 1; text[at] != '\n';) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_GE(lines.size(), 3u) << text;
    std::string names;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The name that passes the mark still stays on the line, so a line may run a few
        // characters over 73.
        EXPECT_LE(lines[i].size(), 73u + 4u) << "a line wraps once it passes 73 characters: " << lines[i];
        if (i > 0) {
            EXPECT_EQ(lines[i].substr(0, 30), std::string(30, ' ')) << "indented under the range column";
        }
        // Each line but the last must have passed the mark, or it was wrapped too early.
        if (i + 1 < lines.size()) {
            EXPECT_GT(lines[i].size(), 73u) << lines[i];
        }
        // The code column takes 6 characters and the name column 24, so the range starts at 30.
        names += lines[i].substr(30);
    }
    std::string expected;
    for (int n = 1; n <= 79; n += 2) expected += (n > 1 ? "," : "") + std::to_string(n);
    EXPECT_EQ(names, expected) << "every name once, in order";
}

TEST_F(ReportWriter, UndefinedCodesOnlyWithCodeReferences)
{
    make_table({"EP", "TREE"});
    int created = 0;
    // created tells whether the call made a new definition; if so, the test owns it and deletes it
    // at the end.
    FieldCodeDef* dflt = get_default_def(&created);
    add_point("1", 0, 0, 0, "EP");
    add_point("2", 0, 0, 0, "XYZ");
    add_point("3", 0, 0, 0, "XYZ");
    add_point("4", 0, 0, 0, "EP", "/HYD");   // a code reference that is not defined
    add_point("5", 0, 0, 0, "EP", "/TREE");  // a code reference that is defined
    // An empty description is reported as the code "(blank)".
    add_point("6", 0, 0, 0, "");
    std::vector<FieldPoint*> sorted;
    for (FieldPoint* p = pt_root; p; p = p->next) sorted.push_back(p);
    std::qsort(sorted.data(), sorted.size(), sizeof(FieldPoint*), compare_points_by_code);
    PointsReportInput in;
    in.range = "ALL";
    in.defaultDef = dflt;
    ReportOptions o = options(0);
    o.is_distinct = 1;
    o.is_only_undef = 1;
    const std::string text = points_by_code_text(o, in, sorted);
    // "Point Range" and its line end are 12 characters.
    const std::string rows = text.substr(text.find("Point Range\n") + 12);
    // HYD comes from the reference in point 4, whose own code EP is defined. The code column
    // widens to hold "(blank)". The total line counts all 6 points but only the 3 undefined codes.
    EXPECT_EQ(rows,
              "\n"
              "(blank) <NOT DEFINED>           6\n"
              "HYD     <NOT DEFINED>           4\n"
              "XYZ     <NOT DEFINED>           2-3\n"
              "\n6 points have 3 undefined codes.\n");
    o.is_distinct = 0;
    const std::string list = points_list_text(o, in);
    // The line end and the blank around the number tie the match to the first column. Points 2, 3,
    // 4 and 6 are listed, which makes the 4 of the total.
    EXPECT_NE(list.find("\n2 "), std::string::npos);
    EXPECT_NE(list.find("\n4 "), std::string::npos);
    EXPECT_EQ(list.find("\n1 "), std::string::npos);
    EXPECT_EQ(list.find("\n5 "), std::string::npos);
    EXPECT_NE(list.find("\n4 points with undefined codes"), std::string::npos) << list;
    if (created) delete dflt;
}

TEST_F(ReportWriter, PointListColumnsOrderDecimalsAndFilters)
{
    make_table({"EP"});
    add_point("1", 5000.5, 1000.25, 99.126, "EP fresh");
    // The name has 11 digits and is cut to 9 in the list. It is also beyond a 32-bit number, so
    // the range up to 20000000000 has to be compared in a wider type.
    add_point("12345678901", 10, 20, 30, "TREE");
    FieldPoint* split = add_point("1", 5000.5, 1000.25, 99.126, "PC");
    // A point split from another one is not listed, so four points give a total of 3.
    split->splitFrom = pt_root;
    add_point("7", 1, 2, 3, "EP");
    PointsReportInput in;
    in.range = "1-20000000000";
    in.decimals = 2;
    ReportOptions o = options(0);
    const std::string dashes = "---------  ------------  ------------  ------------  ------------\n";
    const std::string table = points_list_text(o, in);
    EXPECT_EQ(table.substr(table.find("Point #")),
              "Point #    Northing      Easting       Elevation     Description\n" + dashes +
                  row("1", "5000.50", "1000.25", "99.13", "EP fresh") + row("123456789", "10.00", "20.00", "30.00", "TREE") +
                  row("7", "1.00", "2.00", "3.00", "EP") + "\n3 total points");
    // Swaps the two columns together with their headings: east now comes before north.
    in.neOrder = 1;
    in.decimals = 6;
    // Drops TREE and leaves points 1 and 7.
    bounded_copy(o.fcm, "EP*");
    const std::string eastFirst = points_list_text(o, in);
    EXPECT_EQ(eastFirst.substr(eastFirst.find("Point #")),
              "Point #    Easting       Northing      Elevation     Description\n" + dashes +
                  row("1", "1000.2500", "5000.5000", "99.1260", "EP fresh") + row("7", "2.0000", "1.0000", "3.0000", "EP") +
                  "\n2 total points")
        << "LUPREC 6 gives four decimals";
    // The pattern and the column order still apply. Only point 7 lies in the range, and no
    // decimals means no decimal point either.
    in.range = "2-9";
    in.decimals = 0;
    const std::string ranged = points_list_text(o, in);
    EXPECT_NE(ranged.find("\n" + row("7", "2", "1", "3", "EP")), std::string::npos) << ranged;
    EXPECT_NE(ranged.find("\n1 total points"), std::string::npos);
}

TEST_F(ReportWriter, FileTakesTheSystemVariablesAndKeepsTheOldReportOnAFailedWrite)
{
    make_table({"EP"});
    add_point("1", 10, 20, 30, "EP");
    // These two host values stand in for the neOrder and decimals that the other tests set by
    // hand: east comes first, with one decimal.
    set_lisp_short("ne_order", 1);
    set_sysvar_short("LUPREC", 1);
    ReportOptions o = options(0);
    ASSERT_EQ(write_report_file(o, "ALL"), 1);
    const std::string first = report_file();
    EXPECT_NE(first.find("Point #    Easting       Northing"), std::string::npos);
    // row ends in a bare line feed, so the carriage return is put in front of it to match the
    // file.
    std::string line = row("1", "20.0", "10.0", "30.0", "EP");
    line.insert(line.size() - 1, "\r");
    EXPECT_NE(first.find("\r\n" + line), std::string::npos) << first;
    rewrite_reset_faults();
    rewrite_fail_at_write(1);
    // Switches to the code table, so a write that went through would change the file and the
    // comparison below would notice.
    o.is_def = 1;
    EXPECT_EQ(write_report_file(o, "ALL"), 0);
    EXPECT_TRUE(printed("Error: unable to write " + dir.string() + "/moltrprt.tmp"));
    EXPECT_EQ(report_file(), first) << "the earlier report is whole";
}

}  // namespace
