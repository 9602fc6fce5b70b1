// Linetypes in the drawing: AutoCAD's from "acad.lin", generated ones through "mttmp.lin".
#include "linework_fixture.h"

#include "drawing/linetypes.h"

#include <cstring>

namespace {

using LinetypesTest = LineworkTest;

bool has_linetype(const char* name)
{
    return cadhost::table_has("LTYPE", name);
}

// The second request uses another case, so it also shows that the check for a loaded linetype
// ignores case.
TEST_F(LinetypesTest, AutocadLinetypeIsLoadedOnceFromAcadLin)
{
    ASSERT_FALSE(has_linetype("dashed"));
    load_acad_linetype("dashed", nullptr);
    EXPECT_TRUE(has_linetype("DASHED"));
    // Echo puts the commands into the transcript; without it the missing word LINETYPE would prove
    // nothing.
    cadhost::set_echo(true);
    cadhost::clear_transcript();
    load_acad_linetype("DASHED", nullptr);
    EXPECT_EQ(cadhost::transcript().find("LINETYPE"), std::string::npos) << cadhost::transcript();
}

// Names known to the table as drawn or generated lines must not reach the LINETYPE command. An
// unknown name does reach it, but no linetype results because the file has no such entry.
TEST_F(LinetypesTest, ZeroDrawnAndGeneratedRowsLoadNothingUnknownNamesTryAcadLin)
{
    cadhost::set_echo(true);
    for (const char* name : {"0", "fence", "treeline", "Gas", "userdash10-30"}) {
        cadhost::clear_transcript();
        load_acad_linetype(name, nullptr);
        EXPECT_EQ(cadhost::transcript().find("LINETYPE"), std::string::npos) << name;
    }
    cadhost::clear_transcript();
    load_acad_linetype("nosuchtype", nullptr);
    EXPECT_NE(cadhost::transcript().find("acad.lin"), std::string::npos) << cadhost::transcript();
    EXPECT_FALSE(has_linetype("nosuchtype"));
}

// The name holds the spacing first and then the size, each as whole part, hyphen and one-decimal
// fraction. The pattern adds up to the spacing: a dash of 2 and two gaps of 1.5 around the shape
// make 5.
TEST_F(LinetypesTest, GasWritesItsDefinitionAndLoadsIt)
{
    const std::string folder = test_folder();
    char out[kGeneratedLinetypeNameSize] = "";
    ValidateLineTypeName(folder.c_str(), "Gas", 1.0, 5.0, out, nullptr, nullptr, nullptr);
    EXPECT_STREQ(out, "GAS_5-0.0_1-0.0");
    EXPECT_EQ(read_text(folder + "mttmp.lin"), "*GAS_5-0.0_1-0.0\r\nA,2.0000,-1.5000,[G,moltline.shx,S=1.0000],-1.5000");
    EXPECT_TRUE(has_linetype("GAS_5-0.0_1-0.0")) << cadhost::transcript();
}

// Two gaps of 1.5 already exceed the spacing of 2, so the dash would come out as -1. In a linetype
// definition a negative number is a gap, so the dash is held at 0.001.
TEST_F(LinetypesTest, ShortSpacingRaisesTheFirstDash)
{
    const std::string folder = test_folder();
    char out[kGeneratedLinetypeNameSize] = "";
    ValidateLineTypeName(folder.c_str(), "Gas", 1.0, 2.0, out, nullptr, nullptr, nullptr);
    EXPECT_NE(read_text(folder + "mttmp.lin").find("\r\nA,0.0010,-1.5000,"), std::string::npos);
}

// Both fractions, 0.76 and 0.79, round to 0.8, so the two spacings share one name.
TEST_F(LinetypesTest, SpacingsOfOneDecimalReuseTheLinetype)
{
    const std::string folder = test_folder();
    char first[kGeneratedLinetypeNameSize] = "", second[kGeneratedLinetypeNameSize] = "";
    ValidateLineTypeName(folder.c_str(), "Tri", 1.0, 2.76, first, nullptr, nullptr, nullptr);
    EXPECT_STREQ(first, "TRI_2-0.8_1-0.0");
    // Removed so that a file found after the second call could only have been written by it.
    std::filesystem::remove(folder + "mttmp.lin");
    ValidateLineTypeName(folder.c_str(), "Tri", 1.0, 2.79, second, nullptr, nullptr, nullptr);
    EXPECT_STREQ(second, first);
    EXPECT_FALSE(std::filesystem::exists(folder + "mttmp.lin")) << "the second request reuses the linetype";
}

TEST_F(LinetypesTest, ShortenedRowNamesAndPatternKinds)
{
    const std::string folder = test_folder();
    // For "Railroad" and "Swamp" the two dashes add up to the spacing, 2 + 2 = 4 and 1 + 1 = 2.
    // For "CMP" and "Trees" the spacing appears only in the name; the gap of 1.2 or 2 does not
    // come from it.
    struct Case {
        const char* row;
        double size, spacing;
        const char* name;
        const char* definition;
    } cases[] = {
        {"FiberOptic", 1, 5, "FO_5-0.0_1-0.0", "A,2.0000,-1.5000,[FO,moltline.shx,S=1.0000],-1.5000"},
        {"Railroad", 0.5, 4, "RAILROAD_4-0.0_0-0.5", "A,2.0000,[I,moltline.shx,S=0.5000],2.0000"},
        {"CMP", 1, 3, "CMP_3-0.0_1-0.0", "A,0.000001,[CMP,moltline.shx,S=1.0000,X=0.6000],-1.2000"},
        {"Trees", 2, 3, "TREES_3-0.0_2-0.0", "A,0.000001,[TREES,moltline.shx,S=2.0000,X=1.0000],-2.0000"},
        {"Swamp", 1, 2, "SWAMP_2-0.0_1-0.0", "A,1.0000,[SWAMP,moltline.shx,S=1.0000,Y=0.0],1.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        char out[kGeneratedLinetypeNameSize] = "";
        ValidateLineTypeName(folder.c_str(), c.row, c.size, c.spacing, out, nullptr, nullptr, nullptr);
        EXPECT_STREQ(out, c.name);
        // The whole file is compared, so each call must replace the definition of the case before
        // rather than append to it.
        EXPECT_EQ(read_text(folder + "mttmp.lin"), std::string("*") + c.name + "\r\n" + c.definition);
        EXPECT_TRUE(has_linetype(c.name));
    }
}

// The definition refers to a text style by name, and AutoCAD can load it only if that style exists
// in the drawing.
TEST_F(LinetypesTest, WingdingsRowsMakeTheTextStyle)
{
    const std::string folder = test_folder();
    char out[kGeneratedLinetypeNameSize] = "";
    ValidateLineTypeName(folder.c_str(), "Diamond", 1, 5, out, nullptr, nullptr, nullptr);
    EXPECT_STREQ(out, "DIAMOND_5-0.0_1-0.0");
    EXPECT_TRUE(cadhost::table_has("STYLE", "wingdings"));
    EXPECT_NE(read_text(folder + "mttmp.lin").find("[\"t\",WINGDINGS,S=1.0000,X=-0.3000,Y=-0.5000]"),
              std::string::npos);
}

// A null name buffer asks only for the two answers, so an empty folder will do and nothing is
// written or loaded.
TEST_F(LinetypesTest, QueryModeAnswersWithoutMakingAnything)
{
    int applies = -1, kind = -1;
    ValidateLineTypeName("", "CMP", 1, 1, nullptr, &applies, &kind, nullptr);
    EXPECT_EQ(applies, 0);
    EXPECT_EQ(kind, 7);
    ValidateLineTypeName("", "Gas", 1, 1, nullptr, &applies, &kind, nullptr);
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(kind, 0);
    EXPECT_FALSE(has_linetype("GAS_1-0.0_1-0.0"));
}

// A spacing or size of 0 would make a pattern of zero length, which a renderer steps along for ever.
TEST_F(LinetypesTest, ZeroOrNegativeSizeOrSpacingGeneratesNothing)
{
    const std::string folder = test_folder();
    for (const auto& [size, spacing] : {std::pair{1.0, 0.0}, {0.0, 5.0}, {1.0, -2.0}}) {
        // Starts with other text, so "continuous" must have been put there by the call.
        char out[kGeneratedLinetypeNameSize] = "x";
        cadhost::clear_transcript();
        ValidateLineTypeName(folder.c_str(), "Swamp", size, spacing, out, nullptr, nullptr, nullptr);
        EXPECT_STREQ(out, "continuous");
        EXPECT_NE(cadhost::transcript().find("needs a size and a spacing above 0"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "mttmp.lin"));
}

// With no file to load from, the linetype must not appear in the drawing either.
TEST_F(LinetypesTest, UnwritableFolderIsReported)
{
    char out[kGeneratedLinetypeNameSize] = "";
    ValidateLineTypeName("/nonexistent/folder/", "Gas", 1, 5, out, nullptr, nullptr, nullptr);
    EXPECT_NE(cadhost::transcript().find("cannot write the linetype file"), std::string::npos);
    EXPECT_FALSE(has_linetype("GAS_5-0.0_1-0.0"));
}

// In text a double quote becomes %%34, AutoCAD's code for that character, and spaces stay. In
// names it becomes INCH and spaces become underscores.
TEST_F(LinetypesTest, CleanersReplaceAndStayInTheirBuffer)
{
    char text[32] = "a@b\"c d";
    clean_linetype_text(text, sizeof text);
    EXPECT_STREQ(text, "a_b%%34c d");
    char name[32] = "2\" pipe";
    clean_linetype_name(name, sizeof name);
    EXPECT_STREQ(name, "2INCH_pipe");
    // Each quote grows to four characters, so three would need 13 bytes with the terminator. Size
    // 1 has room for the terminator alone, 5 for exactly one replacement, and 6 for one and a
    // spare byte.
    for (int size : {1, 5, 6}) {
        char small[8] = "\"\"\"";
        clean_linetype_text(small, size);
        EXPECT_LT(std::strlen(small), static_cast<size_t>(size));
    }
}

}  // namespace
