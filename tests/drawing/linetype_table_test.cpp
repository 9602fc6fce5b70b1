/*
 * Checks the built-in linetype table and the functions that answer questions about a linetype by
 * name: its row, pattern kind, size flags and default sizes. An unknown name is not reported in
 * the same way everywhere: the row lookup answers 0, while the pattern kind also prints a message.
 * Tests of that message read the console transcript, so they clear it before each call. The
 * default sizes are computed from a scale state that the fixture passes in, which keeps the
 * expected numbers independent of the drawing.
 */
#include "drawing/linetype_table.h"

#include "cadhost/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(LinetypeTable, RowsKeepTheirStoredOrder)
{
    // Definition files store linetypes by row number, so the order is part of the file format.
    struct Case {
        int row;
        const char* name;
        const char* label;
    };
    const Case cases[] = {
        {0, "BYLAYER", ""},     {7, "continuous", ""}, {12, "dashed2", ""},  {25, "phantomx2", ""},
        {26, "telephone1", "T"}, {32, "slash", "\\"},   {33, "slash2", "\\\\"}, {40, "fence", "X"},
        {49, "userdash", ""},   {50, "other", "other"}, {51, "Arc", ""},     {75, "Gas", ""},
        {93, "SolidDash", ""},  {107, "X", ""},        {108, "Wingdings", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_STREQ(LinetypeTable[c.row].name, c.name);
        EXPECT_STREQ(LinetypeTable[c.row].label, c.label);
    }
    for (int row = 0; row < kLinetypeRowCount; ++row) {
        // Bitmap numbers follow the rows, so row 12 has bitmap 712; inserting or moving a row
        // breaks this as well as the stored row numbers.
        EXPECT_EQ(LinetypeTable[row].bitmap, 700 + row);
        // Strictly less, to leave room for the terminator.
        EXPECT_LT(std::strlen(LinetypeTable[row].name), size_t(kLinetypeNameSize));
        EXPECT_GT(std::strlen(LinetypeTable[row].name), 0u);
        // Only the drawn lines, between these two bounds, may carry a label.
        if (row < kFirstDrawnLinetypeRow || row >= kFirstGeneratedLinetypeRow) {
            EXPECT_STREQ(LinetypeTable[row].label, "");
        }
    }
}

// Row 0 is both BYLAYER and the answer for unknown, empty and null names, so a caller cannot tell
// them apart by the result. The userdash row is found with or without dash sizes after its name,
// whereas "HEDGE5" finds nothing.
TEST(LinetypeTable, IndexOfNames)
{
    struct Case {
        const char* name;
        int row;
    };
    const Case cases[] = {
        {"userdash12-4", 49}, {"hedge2.5", 39}, {"USERDASH", 49}, {"HEDGE5", 0},
        {"no such line", 0},  {"Continuous", 7}, {"BYLAYER", 0},  {"gas", 75},
        {"Railroad", 44},  // the drawn line comes first; names compare without case
        {"x", 107},           {"", 0},           {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(linetype_index(c.name), c.row);
    }
}

TEST(LinetypeTable, EveryGeneratedRowHasAKindExceptTheSixWithoutShapes)
{
    const char* const withoutShape[] = {"Ball2", "Dash2", "Guard2", "Sanitary2", "Sewer2", "Water1"};
    for (int row = kFirstGeneratedLinetypeRow; row <= kLastLinetypeRow; ++row) {
        const char* name = LinetypeTable[row].name;
        bool expectMessage = false;
        // An exact comparison, so the list above must spell the names as the table does.
        for (const char* n : withoutShape) expectMessage |= !std::strcmp(n, name);
        cadhost::clear_transcript();
        linetype_pattern_kind(name, nullptr);
        EXPECT_EQ(cadhost::transcript().find("unknown linetype name") != std::string::npos,
                  expectMessage)
            << name;
    }
    cadhost::clear_transcript();
    // The return value 0 is also the kind of valid rows such as "Gas"; only the message marks the
    // failure.
    EXPECT_EQ(linetype_pattern_kind("Sewer2", nullptr), 0);
    EXPECT_EQ(cadhost::transcript(), "\nError: unknown linetype name SEWER2.\n");
}

TEST(LinetypeTable, PatternKindsAndShortNames)
{
    struct Case {
        const char* name;
        int kind;
        int spacingApplies;
    };
    const Case cases[] = {
        {"Gas", 0, 1},       {"FiberOptic", 0, 1}, {"SolidDash", 0, 1}, {"ROW", 0, 1},
        {"Tri", 1, 1},       {"Square", 2, 1},     {"Water2", 4, 1},    {"Railroad", 5, 1},
        {"Vee", 6, 1},       {"CMP", 7, 0},        {"Bldg", 8, 1},      {"Trees", 9, 0},
        {"Star", 10, 1},     {"Cir2", 12, 0},      {"Phihook", 13, 1},  {"BlockBdrN", 14, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that is not a valid answer, so a call that leaves the output unset
        // fails.
        int applies = -1;
        EXPECT_EQ(linetype_pattern_kind(c.name, &applies), c.kind);
        EXPECT_EQ(applies, c.spacingApplies);
    }
}

// The two answers are independent: "CMP" takes a text size but no spacing, while "userdash10-30"
// and the plain AutoCAD linetype "dashed" take neither.
TEST(LinetypeTable, SizeFlags)
{
    struct Case {
        const char* name;
        int spacing;
        int text;
    };
    const Case cases[] = {
        {"userdash10-30", 0, 0}, {"CMP", 0, 1}, {"Gas", 1, 1}, {"dashed", 0, 0}, {"curb", 1, 1},
        {"hedge10", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int text = -1;
        EXPECT_EQ(linetype_size_flags(c.name, &text, nullptr), c.spacing);
        EXPECT_EQ(text, c.text);
    }
}

class LinetypeDefaultSizes : public ::testing::Test {
protected:
    // ltscaler 2, line text 0.1, scale 40, LTSCALE 4.
    LinetypeScaleState state{2.0, 0.1, 40.0, 4.0};
    double spacing = -1, textSize = -1;
    // Results land in the members, so each call overwrites the previous ones. A change to state
    // lasts for the later calls of the same test.
    void sizes(const char* name, double text = 0.25)
    {
        linetype_default_sizes_with(state, name, text, &spacing, &textSize);
    }
};

// None of the scales plays a part here: the spacing is a fixed 0.3 and the text size is returned
// as it was passed.
TEST_F(LinetypeDefaultSizes, AutoCadAndUnknownLinetypesKeepTheDefaults)
{
    for (const char* name : {"dashed", "BYLAYER", "nothing", "userdash5-5", "hedge3"}) {
        SCOPED_TRACE(name);
        sizes(name);
        EXPECT_DOUBLE_EQ(spacing, 0.3);
        EXPECT_DOUBLE_EQ(textSize, 0.25);
    }
}

TEST_F(LinetypeDefaultSizes, DrawnLinesScaleByTheirLabel)
{
    // a = 2 * 40 = 80, b = 0.1 * 40 = 4; labels are narrow, so a stays 80.
    sizes("sewer");
    // Both results are divided by LTSCALE, which is 4: spacing 20 and text size 1.
    EXPECT_DOUBLE_EQ(spacing, 80.0 / 4.0);
    EXPECT_DOUBLE_EQ(textSize, 4.0 / 4.0);
    // A long label raises a to 2.5 times its width: "treeline", w = 4/3.5 + 2*8.
    state.ltscaler = 0.1;
    // Now a is only 0.1 * 40 = 4, below 2.5 times the label width in all three cases. For
    // "treeline" the width is about 17.14, which gives 42.86 and, after division by LTSCALE,
    // 10.71.
    sizes("treeline");
    EXPECT_DOUBLE_EQ(spacing, 2.5 * (4.0 / 3.5 + 2.0 * 8) / 4.0);
    sizes("curb");
    EXPECT_DOUBLE_EQ(spacing, 2.5 * (4.0 / 1.3) / 4.0);
    sizes("other");
    EXPECT_DOUBLE_EQ(spacing, 2.5 * (4.0 / 3.5 + 2.0) / 4.0);
}

// Compares the two results with each other, so the ratio is checked whatever the scales are.
TEST_F(LinetypeDefaultSizes, Fence4HasHalfTheSpacingOfFence3)
{
    sizes("fence3");
    const double fence3 = spacing;
    sizes("fence4");
    EXPECT_DOUBLE_EQ(spacing, fence3 / 2);
}

// A zero would otherwise be a divisor. Counted as 1, it leaves the full 2 * 40 = 80.
TEST_F(LinetypeDefaultSizes, UnreadableLtscaleCountsAsOne)
{
    state.ltscale = 0.0;
    sizes("sewer");
    EXPECT_DOUBLE_EQ(spacing, 80.0);
}

// "Railroad" is both a drawn and a generated name, and the drawn row is found first. It therefore
// gets the scaled sizes, 80 / 4 = 20 and 4 / 4 = 1, while the others keep the text size passed in.
TEST_F(LinetypeDefaultSizes, GeneratedLinetypesByKind)
{
    struct Case {
        const char* name;
        double spacing;
    };
    const Case cases[] = {{"Gas", 0.75}, {"Star", 0.75}, {"Railroad", 80.0 / 4},
                          {"Bldg", 0.1}, {"Swamp", 0.5}, {"CMP", 1.0}, {"Square", 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sizes(c.name);
        EXPECT_DOUBLE_EQ(spacing, c.spacing);
        EXPECT_DOUBLE_EQ(textSize, c.name == std::string("Railroad") ? 1.0 : 0.25);
    }
}

}  // namespace
