/*
 * Checks that a drawing survives the trip through a DXF file and that a faulty file is refused as
 * a whole. The tests build entities with make, then compare describe_drawing before and after
 * save_dxf and load_dxf. All these calls work on one drawing held in memory, so the moment at
 * which a description is taken decides what is compared. Faulty input is made from a valid saved
 * file by replacing a line, cutting the text short or overwriting characters. Other tests run the
 * cadhost program, turn a file into a block and open a file written by ezdxf.
 */
#include "db_test_util.h"

#include "cadhost/dxf.h"
#include "common/text_file.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// One entity of every supported type, a block with attributes, paper space, extended data.
void make_rich_drawing()
{
    // The order of the calls below matters: the linetype comes before the layer that uses it, and
    // a polyline or block stays open until its closing entity. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    const double o[3] = {0, 0, 0}, a[3] = {10, 5, 1.5}, b[3] = {-3.25, 4.125, 0}, c[3] = {1e6, -2e6, 123.456};
    ASSERT_TRUE(cadhost::define_linetype("DASHED", "__ __ __", {0.5, -0.25, 0.0, -0.25}));
    ASSERT_TRUE(cadhost::ensure_layer("FENCE", 3, "DASHED"));
    ASSERT_TRUE(cadhost::ensure_text_style("ROMANS", "romans.shx"));
    ASSERT_EQ(acdbRegApp("TARNEX"), RTNORM);
    ASSERT_EQ(acdbRegApp("PNTNO"), RTNORM);

    // The piece has 503 bytes, 502 letters and then a control byte, so cutting long strings or
    // dropping control characters loses the end that the round-trip test searches for.
    std::string piece(502, 'p');
    piece += '\7';
    // 70000 does not fit in 16 bits, so the 1071 value is damaged if it is treated like the 16-bit
    // 1070 before it. The braces in the 1002 groups have to balance.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 8, "PNTS", 10, c, -3, 1001, "PNTNO", 1000, "101", 1070, 3, 1071,
                                 70000, 1040, 2.5, 1010, a, 1002, "{", 1000, "in braces", 1002, "}", 0)), RTNORM);
    ads_name pointName;
    acdbEntLast(pointName);
    // The line made next stores this handle in its 1005 group, so the point has to exist first,
    // and loading must keep its handle for the reference to hold.
    std::string pointHandle = cadhost::handle_text(pointName);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 8, "FENCE", 6, "DASHED", 62, 1, 10, o, 11, a, -3, 1001, "TARNEX",
                                 1000, piece.c_str(), 1000, piece.c_str(), 1000, "tail", 1005, pointHandle.c_str(), 0)),
              RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ARC", 10, b, 40, 2.0, 50, 0.25, 51, 4.0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "CIRCLE", 10, a, 40, 0.1, 0)), RTNORM);
    // The text holds a plain caret as well as a control character. Since control characters are
    // written in caret form, the plain caret must be escaped too, or it would read back as
    // something else.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "TEXT", 7, "ROMANS", 10, o, 11, a, 40, 0.2, 1, "caret ^ and \x01 text", 50,
                                 0.5, 72, 1, 73, 2, 0)), RTNORM);
    // Long MTEXT content comes as group 3 chunks followed by the rest in group 1, so the text is
    // the two joined in this order. In the C++ literal \\P stands for \P, the paragraph break.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "MTEXT", 10, b, 40, 0.3, 41, 5.0, 71, 5, 3, "first chunk ", 1,
                                 "Line one\\PLine two", 0)), RTNORM);
    // Each group 10 starts a new vertex, and the groups after it belong to that vertex: the bulge
    // 0.5 to the first, the widths 0.1 and 0.2 to the second. The third has none and must come
    // back with defaults.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LWPOLYLINE", 70, 1, 43, 0.0, 38, 2.0, 10, o, 42, 0.5, 10, a, 40, 0.1, 41,
                                 0.2, 10, b, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "3DFACE", 10, o, 11, a, 12, b, 13, c, 70, 4, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ELLIPSE", 10, o, 11, a, 40, 0.5, 41, 0.0, 42, M_PI, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "SOLID", 10, o, 11, a, 12, b, 0)), RTNORM);

    // 2D polyline with bulges and widths, 3D polyline.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POLYLINE", 8, "CURB", 70, 1, 40, 0.5, 41, 0.5, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, o, 42, -0.75, 40, 0.1, 41, 0.3, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, a, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, b, 42, 1.0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTNORM);
    // Flag 8 makes this a 3D polyline; the one above has flag 1, closed. Each VERTEX joins the
    // polyline opened last, until SEQEND ends it.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POLYLINE", 70, 8, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, a, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, c, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTNORM);

    // Block with an attribute definition; insert with an attribute.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "SYM", 10, o, 70, 2, 0)), RTNORM);
    // From BLOCK to ENDBLK the entities go into the definition of SYM and not into the drawing
    // itself, so this circle and the line after it are not met when walking the drawing.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "CIRCLE", 10, o, 40, 1.0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, b, 11, a, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTDEF", 10, o, 40, 0.2, 1, "", 2, "PT#", 3, "Point number", 70, 0, 0)),
              RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    // Group 66 with value 1 announces attributes, so the ATTRIB and the SEQEND have to follow at
    // once. The tag PT# matches the one in the block's ATTDEF.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "INSERT", 2, "SYM", 10, a, 41, 2.0, 42, 2.0, 43, 2.0, 50, 0.3, 66, 1, -3,
                                 1001, "TARNEX", 1000, "sym", 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTRIB", 10, a, 40, 0.2, 1, "101", 2, "PT#", 70, 0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTNORM);

    // Paper space, an erased entity (not saved) and a type kept as its data list.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 67, 1, 10, o, 11, b, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, o, 11, c, 0)), RTNORM);
    ads_name gone;
    acdbEntLast(gone);
    ASSERT_EQ(acdbEntDel(gone), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "AECC_CONTOUR", 100, "AcDbEntity", 8, "CONTOURS", 100, "AeccDbContour", 90,
                                 3, 40, 12.5, 0)), RTNORM);
}

class DxfTest : public DrawingTest {};

TEST_F(DxfTest, SaveOpenGivesTheSameDrawing)
{
    make_rich_drawing();
    ASSERT_EQ(cadhost::check_drawing(), "");
    std::string before = describe_drawing();
    std::string path = test_file(".dxf");
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(path, &error)) << error;
    // Emptying the drawing first means that a load which reports success without reading anything
    // cannot pass the comparison.
    cadhost::reset_drawing();
    ASSERT_TRUE(cadhost::load_dxf(path, &error)) << error;
    EXPECT_EQ(cadhost::check_drawing(), "");
    EXPECT_EQ(describe_drawing(), before);

    // Saving the loaded drawing writes the same file.
    std::string again = test_file("_again.dxf");
    ASSERT_TRUE(cadhost::save_dxf(again, &error)) << error;
    // Equal bytes ask for more than equal descriptions: a value that the description omits would
    // show here, and the writer may not put in anything that changes from one save to the next.
    EXPECT_EQ(read_text(again), read_text(path));

    // The long pieces keep their byte 7; the erased line is gone; handles still resolve.
    ads_name e;
    int lines = 0;
    // The same name serves as input and output, so each call steps on from the entity just
    // visited. The comparison adds 1 for a LINE and 0 otherwise.
    for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e)) lines += cadhost::entity_type(e) == "LINE";
    // The two are the FENCE line and the paper-space line. The line inside block SYM is not part
    // of this walk.
    EXPECT_EQ(lines, 2);
    EXPECT_NE(describe_drawing().find(std::string(502, 'p') + '\7'), std::string::npos);
    EXPECT_EQ(read_text(path).find('\7'), std::string::npos) << "control characters are written in caret form";
    // Caret form adds 64 to the control code: byte 7 becomes ^ and the letter with code 71, which
    // is G.
    EXPECT_NE(read_text(path).find("^G"), std::string::npos);
    EXPECT_NE(read_text(path).find("AC1015"), std::string::npos);
    EXPECT_NE(read_text(path).find("\r\n"), std::string::npos);
    EXPECT_DXF_AUDIT_CLEAN(path);
    std::remove(path.c_str());
    std::remove(again.c_str());
}

TEST_F(DxfTest, EmptyDrawingPassesTheAudit)
{
    std::string path = test_file(".dxf");
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(path, &error)) << error;
    EXPECT_DXF_AUDIT_CLEAN(path);
    cadhost::reset_drawing();
    // Taken after the reset, so the loaded file is compared with a fresh drawing and not with the
    // one that was saved.
    std::string before = describe_drawing();
    ASSERT_TRUE(cadhost::load_dxf(path, &error)) << error;
    EXPECT_EQ(describe_drawing(), before);
    std::remove(path.c_str());
}

TEST_F(DxfTest, LoadedHandlesGoOnFromTheSeed)
{
    make_rich_drawing();
    std::string path = test_file(".dxf");
    ASSERT_TRUE(cadhost::save_dxf(path, nullptr));
    ASSERT_TRUE(cadhost::load_dxf(path, nullptr));
    const double o[3] = {0, 0, 0};
    std::vector<uint64_t> old = cadhost::entity_handles();
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, o, 0)), RTNORM);
    ads_name last;
    acdbEntLast(last);
    // A new handle has to lie above every loaded one. If counting started again from a low value,
    // two objects could share a handle and references such as group 1005 would become ambiguous.
    for (uint64_t h : old) EXPECT_LT(h, cadhost::handle_of_name(last));
    EXPECT_EQ(cadhost::check_drawing(), "");
    ASSERT_TRUE(cadhost::save_dxf(path, nullptr));
    EXPECT_DXF_AUDIT_CLEAN(path);
    std::remove(path.c_str());
}

// A minimal valid file, then one fault per case.
class DxfBadInputTest : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        const double o[3] = {0, 0, 0}, a[3] = {1, 1, 0};
        ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, o, 11, a, 0)), RTNORM);
        path = test_file(".dxf");
        ASSERT_TRUE(cadhost::save_dxf(path, nullptr));
        valid = read_text(path);
        // The circle is added after the valid text was saved, so the drawing in memory differs
        // from the file. A faulty load that replaced even part of the drawing would therefore
        // change the description.
        ASSERT_EQ(make(acutBuildList(RTDXF0, "CIRCLE", 10, o, 40, 1.0, 0)), RTNORM);
        before = describe_drawing();
    }
    void TearDown() override
    {
        std::remove(path.c_str());
        DrawingTest::TearDown();
    }
    // Line number (1-based) of the first line equal to text at or after line `from`.
    size_t line_of(const std::string& text, size_t from = 1) const
    {
        std::istringstream s(valid);
        std::string l;
        for (size_t n = 1; std::getline(s, l); ++n) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            // Only a whole line counts, without its carriage return, so LINE matches neither
            // AcDbLine nor LWPOLYLINE.
            if (n >= from && l == text) return n;
        }
        // Lines are counted from 1, so 0 can mean not found; it also ends the loop that looks for
        // the last ENDSEC.
        return 0;
    }
    // Returns a changed copy and leaves the valid text as it is, so each case holds a single
    // fault. getline keeps the carriage return of the other lines, and the new line gets one to
    // match.
    std::string replace_line(size_t n, const std::string& with) const
    {
        std::istringstream s(valid);
        std::string l, out;
        for (size_t i = 1; std::getline(s, l); ++i) out += (i == n ? with + "\r" : l) + "\n";
        return out;
    }
    std::string path, valid, before;
};

TEST_F(DxfBadInputTest, EachFaultNamesItsLineAndLeavesTheDrawingAlone)
{
    // A DXF file alternates lines of group code and value. With the variable name on line n, its
    // group code is on n + 1 and its value on n + 2, which is why the cases below add 2.
    size_t textsize = line_of("$TEXTSIZE");
    size_t lastEndsec = 0;
    for (size_t n = line_of("ENDSEC"); n; n = line_of("ENDSEC", n + 1)) lastEndsec = n;
    size_t lineEntity = line_of("LINE");
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // An error names the line at fault: the code sits one line before its value, hence the minus 1
    // for the bad group code and for the missing ENDSEC. The cut "truncated after a code" goes
    // back 2 more characters to drop the line end as well, leaving a code with no value line. "no
    // EOF" looks for the last code 0 with padding first and without it second, so that no stray
    // blanks remain.
    Case cases[] = {
        {"bad group code", replace_line(lineEntity - 1, "x0"),
         "line " + std::to_string(lineEntity - 1) + ": expected a group code"},
        {"bad number", replace_line(textsize + 2, "0.2.1"),
         "line " + std::to_string(textsize + 2) + ": expected a number for group 40"},
        {"missing section end", replace_line(lastEndsec, "EOF"),
         "line " + std::to_string(lastEndsec - 1) + ": expected 0 ENDSEC"},
        {"short out of range", replace_line(line_of("$TILEMODE") + 2, "70000"),
         "line " + std::to_string(line_of("$TILEMODE") + 2) + ": expected a 16-bit integer for group 70"},
        {"vertex without polyline", replace_line(lineEntity, "VERTEX"), "expected a POLYLINE or INSERT before VERTEX"},
        {"truncated", valid.substr(0, valid.find("AcDbLine")), "expected"},
        {"truncated after a code", valid.substr(0, valid.find("LINE\r\n") - 2), "expected a value"},
        {"no EOF", valid.substr(0, valid.rfind("  0\r\nEOF") == std::string::npos ? valid.rfind("0\r\nEOF")
                                                                                   : valid.rfind("  0\r\nEOF")),
         "expected 0 EOF"},
        {"empty", "", "line 1: expected 0 EOF"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // The C library's strtod accepts all these spellings as numbers, in either case, so a reader
    // that relies on it alone would let them into the drawing.
    for (const char* notANumber : {"nan", "NaN", "-nan", "+NAN", "inf", "-Inf", "+INF", "infinity", "nan(1)"})
        all.push_back({notANumber, replace_line(textsize + 2, notANumber),
                       "line " + std::to_string(textsize + 2) + ": expected a number for group 40"});
    // The marker's value is on line n, group code 10 on n + 1 and x on n + 2. The blanks around
    // NaN check that padding does not hide it.
    const size_t lineX = line_of("AcDbLine") + 2;  // the x of the line's start point
    all.push_back({"nan in a point", replace_line(lineX, " NaN "),
                   "line " + std::to_string(lineX) + ": expected a number for group 10"});
    for (const Case& c : all) {
        write_text(path, c.text);
        std::string error;
        EXPECT_FALSE(cadhost::load_dxf(path, &error)) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find("line "), 0u) << c.what << ": " << error;
        // Each refused load leaves the drawing as SetUp made it, so one description serves every
        // case without building the drawing again.
        EXPECT_EQ(describe_drawing(), before) << c.what << ": nothing is half-loaded";
    }
    std::string error;
    EXPECT_FALSE(cadhost::load_dxf(path + ".missing", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST_F(DxfBadInputTest, CadhostOpenReportsOneMessageAndFails)
{
    write_text(path, replace_line(line_of("$TEXTSIZE") + 2, "abc"));
    CommandResult r = run_command(bin_path("cadhost") + " --open " + path);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("expected a number for group 40"), std::string::npos) << r.output;
    // One newline in the output means one line of message, with no follow-up errors after the
    // first.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

TEST_F(DxfTest, CadhostOpenAndSaveKeepTheDrawing)
{
    make_rich_drawing();
    std::string in = test_file("_in.dxf"), out = test_file("_out.dxf");
    ASSERT_TRUE(cadhost::save_dxf(in, nullptr));
    std::string before = describe_drawing();
    // The program runs as a separate process with a drawing of its own, so the content can reach
    // the second file only by being loaded and saved there.
    CommandResult r = run_command(bin_path("cadhost") + " --open " + in + " --save " + out);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    cadhost::reset_drawing();
    std::string error;
    ASSERT_TRUE(cadhost::load_dxf(out, &error)) << error;
    EXPECT_EQ(describe_drawing(), before);
    EXPECT_DXF_AUDIT_CLEAN(out);
    CommandResult bad = run_command(bin_path("cadhost") + " --save");
    // Exit code 2 marks wrong use of the command line: --save is given here without its file name.
    EXPECT_EQ(bad.exitCode, 2);
    std::remove(in.c_str());
    std::remove(out.c_str());
}

}  // namespace

namespace {

TEST_F(DxfTest, DrawingFileBecomesABlockWithWhatItUses)
{
    const double o[3] = {0, 0, 0}, a[3] = {1, 1, 0};
    ASSERT_TRUE(cadhost::ensure_layer("SYMLAYER", 2));
    ASSERT_EQ(acdbRegApp("SPT"), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "INNER", 10, o, 70, 0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, a, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "CIRCLE", 8, "SYMLAYER", 10, o, 40, 0.5, -3, 1001, "SPT", 1070, 1, 0)),
              RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "INSERT", 2, "INNER", 10, a, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 67, 1, 10, o, 11, a, 0)), RTNORM) << "paper space is left out";
    std::string symbol = test_file("_sym.dxf");
    ASSERT_TRUE(cadhost::save_dxf(symbol, nullptr));
    EXPECT_DXF_AUDIT_CLEAN(symbol);

    // After this the layer, the application name and the block INNER can only come from the symbol
    // file.
    cadhost::reset_drawing();
    std::string error;
    ASSERT_TRUE(cadhost::insert_dxf_as_block(symbol, "TREE", &error)) << error;
    // The two are the circle and the INSERT of INNER. The paper-space line would make it three.
    EXPECT_EQ(cadhost::block_entity_count("TREE"), 2);
    EXPECT_EQ(cadhost::block_entity_count("INNER"), 1);
    EXPECT_TRUE(cadhost::table_has("LAYER", "SYMLAYER"));
    EXPECT_TRUE(cadhost::table_has("APPID", "SPT"));
    EXPECT_TRUE(cadhost::entity_handles().empty()) << "nothing drawn";
    double at[3] = {100, 100, 0};
    ASSERT_EQ(make(acutBuildList(RTDXF0, "INSERT", 2, "TREE", 10, at, 0)), RTNORM);
    ads_name e;
    acdbEntLast(e);
    double lo[3], hi[3];
    ASSERT_TRUE(cadhost::entity_extents(e, lo, hi));
    // The circle of radius 0.5 around the insertion point reaches down to 100 - 0.5 = 99.5. The
    // upper limit comes from the nested point, at 100 + 1 + 1 = 102, beyond the circle's 100.5.
    EXPECT_DOUBLE_EQ(lo[0], 99.5);
    EXPECT_DOUBLE_EQ(hi[0], 102.0) << "the nested block's point at (1,1) inserted at (1,1)";
    // Inserting again redefines it in place.
    ASSERT_TRUE(cadhost::insert_dxf_as_block(symbol, "TREE", &error)) << error;
    EXPECT_EQ(cadhost::block_entity_count("TREE"), 2);
    // Just TREE and INNER: the second insert may not leave an old copy under another name.
    EXPECT_EQ(cadhost::block_names().size(), 2u);
    // Three refusals: a file that does not exist, the name reserved for model space, and a name
    // with a character that symbol names may not contain.
    EXPECT_FALSE(cadhost::insert_dxf_as_block(symbol + ".none", "X", &error));
    EXPECT_FALSE(cadhost::insert_dxf_as_block(symbol, "*Model_Space", &error));
    EXPECT_FALSE(cadhost::insert_dxf_as_block(symbol, "A<B", &error));

    std::string saved = test_file(".dxf");
    ASSERT_TRUE(cadhost::save_dxf(saved, nullptr));
    EXPECT_DXF_AUDIT_CLEAN(saved);
    std::remove(symbol.c_str());
    std::remove(saved.c_str());
}

}  // namespace

namespace {

// A file of an independent writer (ezdxf) opens, keeps its contents and saves cleanly.
TEST_F(DxfTest, FileOfAnIndependentWriterOpens)
{
    std::string in = test_file("_ezdxf.dxf"), out = test_file("_out.dxf");
    CommandResult made = run_command("/usr/bin/python3 " + source_path("tests/platform/ezdxf_make.py") + " " + in);
    // This check has to come before the assertion on exit code 0; otherwise a machine without the
    // Python module would report a failure and not a skip.
    if (made.exitCode == 77) GTEST_SKIP() << "python3-ezdxf is not installed";
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::string error;
    ASSERT_TRUE(cadhost::load_dxf(in, &error)) << error;
    EXPECT_EQ(cadhost::check_drawing(), "");
    std::vector<std::string> types;
    ads_name e;
    for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e)) types.push_back(cadhost::entity_type(e));
    // The walk also visits subentities: each POLYLINE is followed by its vertices and SEQEND, and
    // the INSERT by its ATTRIB and SEQEND. The order must be that of the file.
    EXPECT_EQ(types, (std::vector<std::string>{"LINE", "CIRCLE", "ARC", "TEXT", "MTEXT", "LWPOLYLINE", "POLYLINE",
                                               "VERTEX", "VERTEX", "VERTEX", "SEQEND", "POLYLINE", "VERTEX", "VERTEX",
                                               "VERTEX", "SEQEND", "3DFACE", "POINT", "INSERT", "ATTRIB", "SEQEND"}));
    ads_name first;
    acdbEntNext(nullptr, first);
    // Extended data is returned only for the applications named in this list, so without it the
    // 1000 and 1070 groups below would be absent. The caller frees the list after the call.
    resbuf* app = acutBuildList(RTSTR, "TARNEX", 0);
    Chain line(acdbEntGetX(first, app));
    acutRelRb(app);
    EXPECT_EQ(line.str(8), "FENCE");
    EXPECT_EQ(line.str(1000, 1), "1-5");
    EXPECT_EQ(line.find(1070)->resval.rint, 7);
    EXPECT_EQ(cadhost::block_entity_count("SYM"), 2);
    EXPECT_TRUE(cadhost::table_has("LAYER", "FENCE"));
    ads_name last;
    acdbEntLast(last);
    // The walk ends on a SEQEND, but acdbEntLast gives the last main entity, which is the INSERT
    // that owns it.
    EXPECT_EQ(cadhost::entity_type(last), "INSERT");

    ASSERT_TRUE(cadhost::save_dxf(out, &error)) << error;
    EXPECT_DXF_AUDIT_CLEAN(out);
    std::string before = describe_drawing();
    ASSERT_TRUE(cadhost::load_dxf(out, &error)) << error;
    EXPECT_EQ(describe_drawing(), before);
    std::remove(in.c_str());
    std::remove(out.c_str());
}

}  // namespace

#include <random>

namespace {

// Damaged copies of a full file: every load either fails with a line message and leaves the
// drawing as it was, or gives a sound drawing. Nothing crashes.
TEST_F(DxfTest, DamagedFilesNeverHalfLoad)
{
    make_rich_drawing();
    std::string path = test_file(".dxf");
    ASSERT_TRUE(cadhost::save_dxf(path, nullptr));
    const std::string valid = read_text(path);
    const std::string before = describe_drawing();
    // With a fixed seed this generator yields the same numbers on every platform, so a failing
    // round can be repeated by its number.
    std::mt19937 rng(12345);
    std::string damaged = test_file("_damaged.dxf");
    for (int round = 0; round < 160; ++round) {
        std::string text = valid;
        if (round < 80) {
            // The first 80 rounds cut the file at growing lengths: round 0 leaves nothing, round
            // 40 half, round 79 all but the last eightieth. Multiplying before dividing keeps the
            // steps even.
            text.resize(valid.size() * static_cast<size_t>(round) / 80);
        } else {
            for (int k = 0; k < 3; ++k) {
                size_t at = rng() % text.size();
                // The string has 17 characters, so the remainder never selects its terminating
                // zero. Digits, blanks, line ends and carets are picked because they hit the
                // structure of the file; up to three places change.
                text[at] = "0123456789 \n-.xA^"[rng() % 17];
            }
        }
        write_text(damaged, text);
        std::string error;
        // Damage can go unnoticed by the reader, for example another digit in a coordinate. The
        // result then only has to be sound, and the undamaged file is loaded again so that the
        // next round starts from the same drawing.
        if (cadhost::load_dxf(damaged, &error)) {
            EXPECT_EQ(cadhost::check_drawing(), "") << "round " << round;
            ASSERT_TRUE(cadhost::load_dxf(path, &error)) << error;
        } else {
            EXPECT_EQ(error.rfind("line ", 0), 0u) << "round " << round << ": " << error;
        }
        // Stops at the first difference, because every later round counts on this state.
        ASSERT_EQ(describe_drawing(), before) << "round " << round;
    }
    std::remove(path.c_str());
    std::remove(damaged.c_str());
}

}  // namespace
