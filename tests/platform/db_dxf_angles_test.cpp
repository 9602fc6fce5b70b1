// Angles in DXF files: degrees where the file format keeps degrees, radians in the drawing.
#include "db_test_util.h"

#include "cadhost/dxf.h"
#include "common/text_file.h"

#include <cfloat>
#include <cmath>
#include <map>
#include <random>
#include <sstream>

namespace {

// Makes entities with known angles, saves them as DXF, and checks both the degree text in the file
// and the radians after loading it again. The helpers look at the two sides separately: one scans
// the raw text of the file for a record type and group code, the other walks the open drawing
// through acdbEntNext. Because the file text is checked on its own, a writer and reader that both
// left out the conversion would not pass. The last test brings in files written and read by ezdxf,
// so that cadhost is not judged by its own reader alone.
double rad(double degrees) { return degrees * (M_PI / 180.0); }

// The value texts of every group `code` of records of `type`, in file order.
std::vector<std::string> file_values(const std::string& text, const std::string& type, int code)
{
    std::istringstream in(text);
    std::string c, v, current;
    std::vector<std::string> out;
    auto strip = [](std::string& s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
        // For an empty string find_first_not_of gives npos, and erase(0, npos) leaves it empty.
        s.erase(0, s.find_first_not_of(' '));
    };
    // DXF text is pairs of lines, a group code and then its value, so both are read in one step to
    // keep codes and values from changing places.
    while (std::getline(in, c) && std::getline(in, v)) {
        strip(c), strip(v);
        // Group 0 starts a new record, and the groups after it belong to that type until the next
        // 0.
        if (c == "0") current = v;
        else if (current == type && c == std::to_string(code)) out.push_back(v);
    }
    return out;
}

// Real group `code` of the first entity of `type` (model space first, then block contents).
double drawing_value(const std::string& type, int code)
{
    ads_name e;
    for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e)) {
        if (cadhost::entity_type(e) != type) continue;
        Chain d(acdbEntGet(e));
        const resbuf* g = d.find(code);
        // The first entity of the type decides, even when it lacks the group. NAN equals nothing,
        // itself included, so a missing value fails the caller's comparison.
        return g ? g->resval.rreal : NAN;
    }
    return NAN;
}

// The file value is kept as text, not as a number, so its form is checked too: 30 degrees must
// read "30.0", not "30".
struct AngleCase {
    const char* type;
    int code;
    double drawing;    // radians in the data list
    const char* file;  // the value text in the file
};

class DxfAngleTest : public DrawingTest {};

TEST_F(DxfAngleTest, DegreeGroupsAreDegreesInTheFileAndRadiansInTheDrawing)
{
    const AngleCase cases[] = {
        {"INSERT", 50, rad(359.5), "359.5"},  // a symbol turned to 359.5 degrees
        {"TEXT", 50, rad(30), "30.0"},
        {"TEXT", 51, rad(15), "15.0"},        // oblique angle
        {"ARC", 50, rad(10), "10.0"},
        {"ARC", 51, M_PI, "180.0"},
        {"ATTDEF", 50, M_PI_2, "90.0"},
        {"ATTRIB", 50, rad(45), "45.0"},
        {"POINT", 50, rad(12.5), "12.5"},
        {"MTEXT", 50, 0.5, "0.5"},             // radians in the file too
        {"ELLIPSE", 42, M_PI, "3.141592653589793"},  // a parameter, radians
    };
    std::map<std::string, std::map<int, double>> angle;
    // The entities below take their angles from the same table the checks use, so the two cannot
    // drift apart. A type or code without a row would quietly give 0.0 here.
    for (const AngleCase& c : cases) angle[c.type][c.code] = c.drawing;
    const double o[3] = {0, 0, 0}, a[3] = {5, 5, 0}, major[3] = {2, 0, 0};
    // The block has to be complete, up to its ENDBLK, before the INSERT below can name it.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "SYM", 10, o, 70, 2, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTDEF", 10, o, 40, 1.0, 1, "", 2, "PT#", 3, "Point", 70, 0, 50,
                                 angle["ATTDEF"][50], 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    // Group 66 = 1 says that attributes follow, so the ATTRIB and the closing SEQEND must come
    // right after this.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "INSERT", 2, "SYM", 10, a, 50, angle["INSERT"][50], 66, 1, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTRIB", 10, a, 40, 1.0, 1, "101", 2, "PT#", 70, 0, 50,
                                 angle["ATTRIB"][50], 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "TEXT", 10, a, 40, 0.2, 1, "turned", 50, angle["TEXT"][50], 51,
                                 angle["TEXT"][51], 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ARC", 10, o, 40, 2.0, 50, angle["ARC"][50], 51, angle["ARC"][51], 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, a, 50, angle["POINT"][50], 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "MTEXT", 10, a, 40, 0.3, 1, "m", 50, angle["MTEXT"][50], 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ELLIPSE", 10, o, 11, major, 40, 0.5, 41, 0.0, 42, angle["ELLIPSE"][42], 0)),
              RTNORM);
    const std::string before = describe_drawing();

    const std::string path = test_file(".dxf");
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(path, &error)) << error;
    const std::string text = read_text(path);
    // Comparing whole vectors also checks that the type has exactly one such group in the file.
    for (const AngleCase& c : cases)
        EXPECT_EQ(file_values(text, c.type, c.code), std::vector<std::string>{c.file}) << c.type << " " << c.code;

    // Emptying the drawing first makes sure that what is compared below came from the file.
    cadhost::reset_drawing();
    ASSERT_TRUE(cadhost::load_dxf(path, &error)) << error;
    EXPECT_EQ(describe_drawing(), before);
    for (const AngleCase& c : cases) {
        if (std::string(c.type) == "ATTDEF") continue;  // inside the block
        EXPECT_EQ(drawing_value(c.type, c.code), c.drawing) << c.type << " " << c.code << ": exactly as made";
    }
    EXPECT_DXF_AUDIT_CLEAN(path);
    std::remove(path.c_str());
}

// Saving and opening again gives the same radians, and saving the opened drawing the same file.
TEST_F(DxfAngleTest, SavedAnglesComeBackExactly)
{
    std::mt19937_64 rng(20);
    std::uniform_real_distribution<double> turn(0.0, 2 * M_PI);
    std::vector<double> made;
    const double a[3] = {1, 2, 0};
    for (int i = 0; i < 200; ++i) {
        // The first hundred go up by 3.6 degrees: i = 10 gives 36 and i = 99 gives 356.4, the two
        // texts checked below.
        made.push_back(i < 100 ? rad(i * 36 / 10.0) : turn(rng));  // whole tenths of a turn, then any
        ASSERT_EQ(make(acutBuildList(RTDXF0, "TEXT", 10, a, 40, 0.2, 1, "t", 50, made.back(), 0)), RTNORM);
    }
    const std::string first = test_file("_1.dxf"), second = test_file("_2.dxf");
    ASSERT_TRUE(cadhost::save_dxf(first, nullptr));
    std::string error;
    ASSERT_TRUE(cadhost::load_dxf(first, &error)) << error;
    size_t i = 0;
    ads_name e;
    for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e), ++i) {
        Chain d(acdbEntGet(e));
        const double back = d.find(50)->resval.rreal;
        // Doubles between 4 and 8 lie about 8.9e-16 apart, so this allows some four steps at the
        // top of the range.
        EXPECT_NEAR(back, made[i], 4e-15) << i;
        if (i < 100) {
            EXPECT_EQ(back, made[i]) << i << ": a degree value the file holds exactly";
        }
    }
    // There was no reset before the load, so the count also shows that the file replaced the
    // drawing and was not added to it.
    EXPECT_EQ(i, made.size());
    const std::vector<std::string> degrees = file_values(read_text(first), "TEXT", 50);
    ASSERT_EQ(degrees.size(), made.size());
    EXPECT_EQ(degrees[10], "36.0");
    EXPECT_EQ(degrees[99], "356.4");
    ASSERT_TRUE(cadhost::save_dxf(second, nullptr));
    EXPECT_EQ(read_text(second), read_text(first));
    std::remove(first.c_str());
    std::remove(second.c_str());
}

// Radians beyond the largest degree value are written as that value, never as "inf" (which no
// reader takes back).
TEST_F(DxfAngleTest, HugeAnglesStillGiveAFileThatOpens)
{
    const double a[3] = {1, 2, 0};
    // 1e308 radians would be about 5.7e309 degrees, more than a double can hold.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "TEXT", 10, a, 40, 0.2, 1, "t", 50, 1e308, 0)), RTNORM);
    const std::string path = test_file(".dxf");
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(path, &error)) << error;
    EXPECT_EQ(file_values(read_text(path), "TEXT", 50), std::vector<std::string>{"1.7976931348623157e+308"});
    // The largest double in degrees is only about 3.1e306 radians, so the angle cannot come back
    // as made; just the opening is checked.
    EXPECT_TRUE(cadhost::load_dxf(path, &error)) << error;
    std::remove(path.c_str());
}

// The round trip of the issue: an independent writer's drawing, opened and saved by cadhost, reads
// the same in the independent reader; the drawing holds radians.
TEST_F(DxfAngleTest, IndependentWritersAnglesSurviveOpenAndSave)
{
    const std::string script = "/usr/bin/python3 " + source_path("tests/platform/ezdxf_angles.py");
    const std::string in = test_file("_ezdxf.dxf"), out = test_file("_out.dxf");
    CommandResult made = run_command(script + " make " + in);
    // This has to come before the check for 0, or a machine without the module would fail instead
    // of skipping.
    if (made.exitCode == 77) GTEST_SKIP() << "python3-ezdxf is not installed";
    ASSERT_EQ(made.exitCode, 0) << made.output;
    CommandResult r = run_command(bin_path("cadhost") + " --open " + in + " --save " + out);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    CommandResult before = run_command(script + " dump " + in), after = run_command(script + " dump " + out);
    ASSERT_EQ(before.exitCode, 0) << before.output;
    ASSERT_EQ(after.exitCode, 0) << after.output;
    EXPECT_EQ(after.output, before.output);
    // Two dumps that lack the same thing would still be equal, so known lines are looked for as
    // well.
    EXPECT_NE(after.output.find("INSERT name=SYM insert=20,20 rotation=90 "), std::string::npos) << after.output;
    EXPECT_NE(after.output.find("STYLE SLANTED oblique=15"), std::string::npos) << after.output;

    std::string error;
    // This loads the independent writer's file, not the one cadhost saved, so the radians depend
    // on the reader alone.
    ASSERT_TRUE(cadhost::load_dxf(in, &error)) << error;
    EXPECT_EQ(drawing_value("INSERT", 50), M_PI_2);
    EXPECT_DOUBLE_EQ(drawing_value("ATTRIB", 50), rad(100));
    EXPECT_DOUBLE_EQ(drawing_value("TEXT", 51), rad(15));
    EXPECT_DOUBLE_EQ(drawing_value("ARC", 51), rad(80));
    // The ellipse parameter is in radians in the file as well and must come through unconverted.
    EXPECT_DOUBLE_EQ(drawing_value("ELLIPSE", 42), 2.5);
    EXPECT_DOUBLE_EQ(drawing_value("POINT", 50), rad(12.5));
    EXPECT_DOUBLE_EQ(drawing_value("SHAPE", 50), rad(33));
    EXPECT_DOUBLE_EQ(drawing_value("SHAPE", 51), rad(5));
    // A style is a table record, not an entity, so drawing_value cannot reach it.
    resbuf* style = acdbTblSearch("STYLE", "SLANTED", 0);
    ASSERT_NE(style, nullptr);
    Chain s(style);
    EXPECT_DOUBLE_EQ(s.find(50)->resval.rreal, rad(15)) << "the style's oblique angle in radians";
    std::remove(in.c_str());
    std::remove(out.c_str());
}

}  // namespace
