/*
 * Checks the text form of field code definitions in both directions: splitting a line into fields,
 * reading lines into FieldCodeDef records, formatting records back, judging whether a file is a
 * definition file at all, and saving the live table. Most tests start from one record with every
 * column away from its default, format it, change single columns and read the line back. The
 * column numbers in the code count from 0, so cols[60] is field 61. The save tests work on the
 * global table and file name, and need the index built after rooter is set.
 */
#include "engine/deffile.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "common/run_command.h"
#include "deffile_test_support.h"
#include "drawing/linetype_table.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// A plain splitter that keeps an empty last field, unlike next_field: "a||" gives three fields
// here and two there. The test can thus count the columns of a written line exactly.
std::vector<std::string> split_fields(const std::string& line)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t bar = line.find('|', start);
        out.push_back(line.substr(start, bar - start));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

// A definition with every stored field away from its default.
void fill_every_field(FieldCodeDef& d)
{
    bounded_copy(d.code, "CURB");
    bounded_copy(d.description, "Curb face");
    bounded_copy(d.fullName, "Concrete curb");
    bounded_copy(d.symbol, "MH");
    for (int i = 0; i < kSequenceCodeCount; ++i)
        std::snprintf(d.sequenceCodes[i], sizeof d.sequenceCodes[i], "SEQ%d", i + 1);
    // Flags that are on by default, such as processingOn, tie and showNumber, are set to 0 in this
    // function and the others to a value that is not their default. The round-trip test compares
    // every column with a default record, so a new column also needs a value here.
    d.zorro = 1;
    d.unitSymbol = 1;
    d.symbolSize = 0.25;
    d.textSize = 0.125;
    d.lineTextSize = 0.0625;
    d.lineSpacing = 2.5;
    d.lineWidth = 0.05;
    d.spareReal = 1.25;
    d.hardBreakline = 1;
    d.randomRotate = 1;
    d.rotateToLine = 1;
    d.isSequence = 1;
    d.attributeBlock = 4;
    d.placeX1 = 1.5;
    d.placeY1 = -2.5;
    d.placeX2 = 3.25;
    d.placeY2 = 4.75;
    d.placeX3 = -5.5;
    d.placeY3 = 6.0625;
    bounded_copy(d.pointDesc1, "left");
    bounded_copy(d.pointDesc2, "right");
    bounded_copy(d.pointDesc3, "back");
    d.decimals = 3;
    d.realZ = 0;
    d.color = 3;
    d.fixedParam1 = 2;
    d.fixedParam2 = 3;
    d.fixedParam3 = 6;
    d.smooth = 1;
    d.nonSurface = 1;
    d.processingOn = 0;
    d.separateLayers = 3;
    d.distinctLayerOn = 1;
    bounded_copy(d.templateFile, "C:\\jobs\\curb.tpl");
    bounded_copy(d.layer, "V-CURB");
    bounded_copy(d.distinctPointLayer, "V-CURB-PNTS");
    bounded_copy(d.add3DLayer, "V-CURB-3D");
    bounded_copy(d.symbolLayer, "V-CURB-SYM");
    bounded_copy(d.numberLayer, "V-CURB-NO");
    bounded_copy(d.elevLayer, "V-CURB-EL");
    bounded_copy(d.descLayer, "V-CURB-DE");
    bounded_copy(d.companionCodes, "EP GUT");
    d.entityType = 3;
    d.connection = 1;
    d.tie = 0;
    bounded_copy(d.linetype, "dashed2");
    bounded_copy(d.elevPrefix, "TC=");
    bounded_copy(d.elevSuffix, "ft");
    bounded_copy(d.pointGroups, "CURBS");
    d.showNumber = 0;
    d.showNorthing = 0;
    d.showEasting = 0;
    d.showElev = 0;
    d.showDesc = 0;
    d.mtextOn = 1;
    d.attributeFormat = 2;
    d.textPosition = 4;
    bounded_copy(d.numberPrefix, "#");
    bounded_copy(d.numberSuffix, "a");
    bounded_copy(d.northingPrefix, "N:");
    bounded_copy(d.northingSuffix, "n");
    bounded_copy(d.eastingPrefix, "E:");
    bounded_copy(d.eastingSuffix, "e");
    bounded_copy(d.elevTextPrefix, "Z:");
    bounded_copy(d.elevTextSuffix, "z");
    bounded_copy(d.descPrefix, "D:");
    bounded_copy(d.descSuffix, "d");
    d.elevDecimals = 1;
    d.neDecimals = 3;
    d.elevDigits = 2;
    bounded_copy(d.numberTextLayer, "T-NO");
    bounded_copy(d.northingTextLayer, "T-N");
    bounded_copy(d.eastingTextLayer, "T-E");
    bounded_copy(d.elevTextLayer, "T-Z");
    bounded_copy(d.descTextLayer, "T-D");
    bounded_copy(d.mtextLayer, "T-M");
    bounded_copy(d.textStyle, "ROMANS");
    d.numberAngle = 10.5;
    d.northingAngle = 20.25;
    d.eastingAngle = -30.75;
    d.elevAngle = 45.0;
    d.descAngle = 90.5;
    // Starts from an empty list, so the record ends with exactly five pairs, which is as many as a
    // line stores.
    d.ClearAttributes();
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        d.AddAttribute(("TAG" + n).c_str(), ("value " + n).c_str());
    }
}

std::vector<std::string> attribute_texts(const FieldCodeDef& d)
{
    std::vector<std::string> out;
    for (const AttributePair* p = d.attributes; p; p = p->next)
        out.push_back(std::string(p->tag.buffer) + "=" + p->value.buffer);
    return out;
}

// Gives each test its own folder and fixed scale settings, and turns text into records by way of a
// real file, so the reader runs as it does on a user's file.
class DefFileTest : public ::testing::Test {
protected:
    TestFolder folder;
    double savedLtscaler = ltscaler, savedLtypeText = ltype_text, savedScale = drawing_scale,
           savedLtscale = ltscale;
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        // Pinned to known values, so that the expected sizes do not depend on what another test
        // left behind.
        ltscaler = 1.0;
        ltype_text = 0.1;
        drawing_scale = 40.0;
        ltscale = 1.0;
    }
    void TearDown() override
    {
        ltscaler = savedLtscaler;
        ltype_text = savedLtypeText;
        drawing_scale = savedScale;
        ltscale = savedLtscale;
    }
    DefList read_file_text(const std::string& text, int* count = nullptr, int* changed = nullptr)
    {
        // Each call writes over the same file, so a list read earlier must not depend on its
        // contents any more.
        const std::string path = folder.file("in.fld");
        write_text(path, text);
        return DefList(read_definition_file_at(path.c_str(), count, changed));
    }
    // One record from one line; fails the test when there is not exactly one.
    DefList read_one(const std::string& line, int* changed = nullptr)
    {
        int count = 0;
        DefList list = read_file_text(line, &count, changed);
        EXPECT_EQ(count, 1) << line;
        return list;
    }
};

TEST(DefFileSplitter, FieldsOfALine)
{
    struct Case {
        const char* line;
        int comma;
        std::vector<std::string> fields;
    };
    // With 0 as second argument the separator is '|'; with 1 it is a comma and '|' is ordinary
    // text. A separator at the very end opens no further field: "a|b|" gives two fields, "a||"
    // gives a and one empty field, and a lone '|' gives a single empty field. Empty text gives no
    // field at all.
    const Case cases[] = {
        {"a|b||c\n", 0, {"a", "b", "", "c"}},
        {"a|b|\n", 0, {"a", "b"}},
        {"a||", 0, {"a", ""}},
        {"|", 0, {""}},
        {"", 0, {}},
        {"a,b|c,,d", 1, {"a", "b|c", "", "d"}},
        {"one", 0, {"one"}},
    };
    for (const Case& c : cases) {
        std::string text = c.line;
        // The walk changes the text while it runs, so each case gets its own writable copy with a
        // terminator.
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back('\0');
        std::vector<std::string> got;
        // The first call passes the text and the later ones nullptr, which go on from a remembered
        // place. Two lines can therefore not be walked in turns.
        for (char* f = next_field(buf.data(), c.comma); f; f = next_field(nullptr, c.comma))
            got.push_back(f);
        EXPECT_EQ(got, c.fields) << c.line;
        EXPECT_EQ(next_field(nullptr, c.comma), nullptr) << "the walk stays at its end";
        std::string restored = buf.data();
        // The line end is not put back as the separators are, so it is taken off the expected text
        // too.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        EXPECT_EQ(restored, text) << "separators are put back";
    }
}

TEST_F(DefFileTest, EveryFieldRoundTripsInBothSeparators)
{
    FieldCodeDef full;
    fill_every_field(full);
    const FieldCodeDef defaults;
    const std::vector<std::string> set = split_fields(format_definition_line(full));
    const std::vector<std::string> plain = split_fields(format_definition_line(defaults));
    ASSERT_EQ(set.size(), size_t(kDefFieldCount));
    ASSERT_EQ(plain.size(), size_t(kDefFieldCount));
    // Guards the test itself: a column that still had its default value would survive a round trip
    // even if the reader ignored it.
    for (int i = 0; i < kDefFieldCount; ++i)
        EXPECT_NE(set[i], plain[i]) << "column " << i + 1 << " is not exercised";

    const std::string path = folder.file("full.fld");
    ASSERT_EQ(write_definition_file_at(path.c_str(), &full), 1);
    const std::string written = read_text(path);
    EXPECT_EQ(written.substr(0, written.find('\n') + 1), std::string(kDefFileHeader) + "\r\n");

    // Drops the header and turns each '|' into a comma, which gives the same record in the other
    // separator. This works only while no text in fill_every_field contains a comma.
    std::string commas = written.substr(written.find('\n') + 1);
    for (char& c : commas)
        if (c == '|') c = ',';
    for (const std::string& text : {written, commas}) {
        // changed starts at -1, so the 0 expected below has to be written by the read.
        int count = 0, changed = -1;
        DefList back = read_file_text(text, &count, &changed);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(format_definition_line(*back), format_definition_line(full));
        EXPECT_EQ(attribute_texts(*back), attribute_texts(full));
        // A member the writer left out would be missing from both formatted lines and they would
        // still agree, so some members are also compared directly.
        EXPECT_STREQ(back->templateFile, "C:\\jobs\\curb.tpl");
        EXPECT_STREQ(back->sequenceCodes[11], "SEQ12");
        EXPECT_DOUBLE_EQ(back->placeY3, 6.0625);
        EXPECT_DOUBLE_EQ(back->descAngle, 90.5);
        EXPECT_EQ(back->fixedParam3, 6);
        EXPECT_EQ(back->showDesc, 0);
        EXPECT_STREQ(back->mtextLayer, "T-M");
        EXPECT_EQ(back->next, nullptr);
    }
}

TEST_F(DefFileTest, TableWithCategoriesWildcardsAndExtraAttributes)
{
    FieldCodeDef* cat = new FieldCodeDef;
    bounded_copy(cat->code, "@");
    bounded_copy(cat->description, "Utilities");
    FieldCodeDef* mh = new FieldCodeDef;
    fill_every_field(*mh);
    bounded_copy(mh->code, "MH*");
    // The record itself accepts a sixth pair; the limit of five applies when the line is written,
    // which the last check of this test shows.
    mh->AddAttribute("TAG6", "lost");
    cat->next = mh;
    DefList table(cat);

    const std::string path = folder.file("table.fld");
    ASSERT_EQ(write_definition_file_at(path.c_str(), table.get()), 1);
    const std::string text = read_text(path);
    // A category is written in a short form: the code, the description and nine zeros, eleven
    // columns in place of the full set.
    EXPECT_NE(text.find("\r\n@|Utilities|0|0|0|0|0|0|0|0|0\r\n"), std::string::npos);

    int count = 0;
    DefList back(read_definition_file_at(path.c_str(), &count, nullptr));
    ASSERT_EQ(count, 2);
    const FieldCodeDef& c = *back;
    EXPECT_STREQ(c.code, "@");
    EXPECT_STREQ(c.description, "Utilities");
    // The zeros are read back like ordinary columns. Symbol and layer become the text "0", the
    // linetype 0 becomes BYLAYER, and tie and processingOn end up off although a new record has
    // them on.
    EXPECT_STREQ(c.symbol, "0");
    EXPECT_STREQ(c.layer, "0");
    EXPECT_EQ(c.entityType, 0);
    EXPECT_EQ(c.tie, 0);
    EXPECT_STREQ(c.linetype, "BYLAYER");
    EXPECT_DOUBLE_EQ(c.symbolSize, 0.0);
    EXPECT_DOUBLE_EQ(c.textSize, 0.0);
    EXPECT_EQ(c.processingOn, 0);
    const FieldCodeDef& w = *back->next;
    EXPECT_STREQ(w.code, "MH*");
    EXPECT_EQ(attribute_texts(w).size(), 5u) << "pairs beyond the fifth are not stored";
}

TEST_F(DefFileTest, SkippedLines)
{
    int count = -1;
    // The length counts the line end: "ABCDE\n" and "ABCD\r\n" both have six characters and are
    // skipped, while "ABCDEF\n" below has seven and is read. A leading # skips a line of any
    // length, even one that would otherwise be a complete definition.
    DefList none = read_file_text("# a comment line, long enough\n"
                                  "ABCDE\n"
                                  "\n"
                                  "ABCD\r\n"
                                  "#TREE|Tree|TREE|0.1|TREES|0|1|BYLAYER\n",
                                  &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(none, nullptr);

    DefList note = read_one("ABCDEF\n");
    EXPECT_STREQ(note->code, "ABCDEF") << "7 characters make a record";
    EXPECT_STREQ(note->description, "");
    // A line with nothing but a code leaves the other members at their defaults, the line spacing
    // among them.
    EXPECT_DOUBLE_EQ(note->lineSpacing, 0.3);

    EXPECT_EQ(read_definition_file_at(folder.file("missing.fld").c_str(), &count, nullptr), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(DefFileTest, TrickyLines)
{
    int changed = 0;
    // The old code name is replaced while reading, and that sets the changed flag so the table can
    // be saved in its new form. The 5 in field 6 does not stay as it is: it comes back as entity
    // type 2 with smooth on. Field 8 holds 0, which stands for BYLAYER.
    DefList legacy = read_one("MT_DFLT|Default|SPT4|0.1|0|5|1|0\n", &changed);
    EXPECT_STREQ(legacy->code, "DEFAULT");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(legacy->entityType, 2);
    EXPECT_EQ(legacy->smooth, 1);
    EXPECT_STREQ(legacy->linetype, "BYLAYER");
    EXPECT_DOUBLE_EQ(legacy->textSize, 0.1) << "missing text size takes the symbol size";

    // A single blank in a text column means empty, and no blank reaches the record. The text size
    // is given here, so 0.2 is kept and the symbol size 0.5 does not replace it.
    DefList blanks = read_one("TREE| | |0.5| |0|1| |0.2|0|1|0| \n");
    EXPECT_STREQ(blanks->description, "");
    EXPECT_STREQ(blanks->symbol, "");
    EXPECT_STREQ(blanks->layer, "");
    EXPECT_STREQ(blanks->linetype, "");
    EXPECT_STREQ(blanks->fullName, "");
    EXPECT_DOUBLE_EQ(blanks->textSize, 0.2);

    // The line contains one '|' inside the description and is still split at its commas, so the
    // reader picks the separator line by line. The 7 in the linetype column becomes continuous.
    DefList commas = read_one("CURB,Curb|face,,0.2,CURB,2,1,7,0.1\r\n");
    EXPECT_STREQ(commas->description, "Curb|face") << "one '|' is no separator";
    EXPECT_STREQ(commas->linetype, "continuous");
    EXPECT_EQ(commas->entityType, 2);

    // A number in the linetype column is turned into a name: 12 gives dashed2 and 108 gives
    // Wingdings. There is no name for 109, which stays as the text "109".
    DefList row12 = read_one("A|B|C|1|L|1|1|12\n");
    EXPECT_STREQ(row12->linetype, "dashed2");
    DefList row108 = read_one("A|B|C|1|L|1|1|108\n");
    EXPECT_STREQ(row108->linetype, "Wingdings");
    DefList row109 = read_one("A|B|C|1|L|1|1|109\n");
    EXPECT_STREQ(row109->linetype, "109");
    // A linetype name that does not fit is dropped whole, unlike the descriptions and layers in a
    // later test, which are cut. A name of 79 characters still fits; one of 90 leaves the member
    // empty.
    DefList longType = read_one("A|B|C|1|L|1|1|" + std::string(90, 'x') + "\n");
    EXPECT_STREQ(longType->linetype, "");
    DefList fitType = read_one("A|B|C|1|L|1|1|" + std::string(79, 'x') + "\n");
    EXPECT_EQ(std::strlen(fitType->linetype), 79u);

    // The line ends before the layer column, so the layer and everything after it keep their
    // defaults.
    DefList noLayer = read_one("ABC|desc|sym|0.5\n");
    EXPECT_STREQ(noLayer->layer, "none");
    EXPECT_EQ(noLayer->processingOn, 1);

    // Field 11 is an on/off value: the 7 is stored as 1 and not as 7.
    DefList processing = read_one("A|B|C|1|L|1|1|dashed|0.1|0|7\n");
    EXPECT_EQ(processing->processingOn, 1);
    DefList stopped = read_one("A|B|C|1|L|1|1\n");
    EXPECT_STREQ(stopped->linetype, "BYLAYER") << "missing field 8 drops the rest";
}

TEST_F(DefFileTest, OlderLinesGetSpacingFromTheirLinetype)
{
    // Twenty columns: no line spacing, so it comes from the linetype.
    DefList old = read_one("EP|Edge|| 0.1|EP|2|1|fence3|0.2|0|1|0|Edge of pavement|0|0|0|1|5|3|1\n");
    EXPECT_EQ(old->color, 5);
    EXPECT_EQ(old->decimals, 3);
    EXPECT_EQ(old->hardBreakline, 1);
    EXPECT_STREQ(old->fullName, "Edge of pavement");
    // The expected numbers come from the linetype table's own function, called with the text size
    // 0.2 of the line, so the test follows the table when its proportions change.
    double spacing = 0, text = 0;
    linetype_default_sizes(nullptr, "fence3", 0.2, &spacing, &text, nullptr);
    EXPECT_DOUBLE_EQ(old->lineSpacing, spacing);
    EXPECT_DOUBLE_EQ(old->lineTextSize, text);
    EXPECT_STREQ(old->templateFile, "NONE");

    DefList fence4 = read_one("F|Fence||0.1|F|1|1|fence4|0.2\n");
    // With the same text size fence4 gets half the spacing of fence3.
    EXPECT_DOUBLE_EQ(fence4->lineSpacing, spacing / 2);

    DefList gas = read_one("G|Gas||0.1|G|1|1|Gas|0.2\n");
    // For Gas the spacing is three times the text size, 3 * 0.2 = 0.6, and the text in the line
    // has the text size itself.
    EXPECT_DOUBLE_EQ(gas->lineSpacing, 3 * 0.2);
    EXPECT_DOUBLE_EQ(gas->lineTextSize, 0.2);
}

TEST_F(DefFileTest, EmptySpacingLeavesTheLabelFieldsAlone)
{
    FieldCodeDef full;
    fill_every_field(full);
    std::vector<std::string> cols = split_fields(format_definition_line(full));
    cols[60] = "";  // field 61
    std::string line;
    for (size_t i = 0; i < cols.size(); ++i) line += (i ? "|" : "") + cols[i];
    DefList d = read_one(line + "\n");
    // The columns for the labels and attributes are present in the line, but an empty field 61
    // ends the reading there. Each of them keeps its default: showNumber is 1 although the line
    // says 0, and the prefix is PN#= although the line says #.
    EXPECT_EQ(d->showNumber, 1);
    EXPECT_STREQ(d->numberPrefix, "PN#=");
    EXPECT_EQ(d->attributes, nullptr);
    EXPECT_DOUBLE_EQ(d->descAngle, 0.0);
    EXPECT_DOUBLE_EQ(d->lineSpacing, 0.3) << "dashed2 is an AutoCAD linetype";
    // The line stores 0.0625 as line text size, but when the spacing is missing both sizes are
    // worked out anew, and this one becomes the text size 0.125.
    EXPECT_DOUBLE_EQ(d->lineTextSize, 0.125);
    EXPECT_DOUBLE_EQ(d->lineWidth, 0.05) << "fields before it are read";
}

TEST_F(DefFileTest, ConditionalAndTrimmedFields)
{
    FieldCodeDef full;
    fill_every_field(full);
    std::vector<std::string> cols = split_fields(format_definition_line(full));
    // Each change below tests one way a column can be empty or padded. Some columns then take the
    // empty text, others keep the default of a new record, so the two groups must not be merged
    // into one rule.
    cols[17] = "";           // color: only when not empty
    cols[20] = "";           // distinct point layer
    cols[36] = "";           // template file keeps NONE
    cols[38] = " ";          // point description: a single blank gives empty
    cols[49] = "  7 ";       // attribute block is trimmed
    cols[55] = "0";          // non-surface: only a leading '1' counts
    cols[56] = " ";          // elevation prefix: a single blank is not taken
    cols[58] = "  GRP1  ";   // point groups are trimmed
    cols[59] = "";           // line text size keeps its default
    cols[88] = "";           // first attribute pair without a tag
    std::string line;
    for (size_t i = 0; i < cols.size(); ++i) line += (i ? "|" : "") + cols[i];
    DefList d = read_one(line + "\n");
    // 256 is the default color; an empty column must not turn it into 0.
    EXPECT_EQ(d->color, 256);
    EXPECT_STREQ(d->distinctPointLayer, "");
    EXPECT_STREQ(d->templateFile, "NONE");
    EXPECT_STREQ(d->pointDesc1, "");
    EXPECT_EQ(d->attributeBlock, 7);
    EXPECT_EQ(d->nonSurface, 0);
    EXPECT_STREQ(d->elevPrefix, "");
    EXPECT_STREQ(d->pointGroups, "GRP1");
    EXPECT_DOUBLE_EQ(d->lineTextSize, 0.1);
    EXPECT_EQ(attribute_texts(*d).size(), 4u);
    // The first pair lost its tag and is left out together with its value. The later pairs do not
    // move up into the wrong halves: the list begins with TAG2 and its own value.
    EXPECT_EQ(attribute_texts(*d).front(), "TAG2=value 2");
}

TEST_F(DefFileTest, AttributePairCutByTheEndOfTheLine)
{
    FieldCodeDef full;
    fill_every_field(full);
    std::vector<std::string> cols = split_fields(format_definition_line(full));
    std::string line;
    // Columns 88 and 89 hold the first tag and value, and column 90 holds the second tag. With 91
    // columns the line stops between TAG2 and its value, so that pair is dropped instead of being
    // stored with an empty value.
    for (size_t i = 0; i < 91; ++i) line += (i ? "|" : "") + cols[i];  // up to the second tag
    DefList d = read_one(line + "\n");
    EXPECT_EQ(attribute_texts(*d), (std::vector<std::string>{"TAG1=value 1"}));
    // The record was written with 2; the 0 shows that nothing behind the cut was read.
    EXPECT_EQ(d->elevDigits, 0);
}

// Regression: text fields taken whole from a line were copied without regard to their width.
TEST_F(DefFileTest, OverlongTextsAreCutToTheirFields)
{
    FieldCodeDef full;
    fill_every_field(full);
    std::vector<std::string> cols = split_fields(format_definition_line(full));
    // Each of these texts is longer than its member. The sizes count the terminator, so a member
    // keeps size - 1 characters. The last change is the tag of the fifth pair, which has no fixed
    // width.
    cols[0] = std::string(300, 'C');
    cols[4] = std::string(200, 'L');
    cols[38] = std::string(40, 'p');
    cols[50] = std::string(500, 'n');  // number layer, taken whole
    cols[53] = std::string(300, 'c');  // companion codes
    cols[56] = std::string(20, 'e');   // elevation prefix
    cols[67] = std::string(20, 'x');   // number prefix
    cols[96] = std::string(400, 't');  // attribute tag: a qlString grows
    std::string line;
    for (size_t i = 0; i < cols.size(); ++i) line += (i ? "|" : "") + cols[i];
    DefList d = read_one(line + "\n");
    EXPECT_EQ(std::string(d->code), std::string(kCodeTextSize - 1, 'C'));
    EXPECT_EQ(std::strlen(d->layer), size_t(kDefLayerSize - 1));
    EXPECT_EQ(std::strlen(d->pointDesc1), size_t(kPointDescSize - 1));
    EXPECT_EQ(std::strlen(d->numberLayer), size_t(kDefLayerSize - 1));
    EXPECT_EQ(std::strlen(d->companionCodes), size_t(kCodeTextSize - 1));
    EXPECT_EQ(std::strlen(d->elevPrefix), size_t(kAffixSize - 1));
    EXPECT_EQ(std::strlen(d->numberPrefix), size_t(kAffixSize - 1));
    EXPECT_DOUBLE_EQ(d->descAngle, 90.5) << "the fields after them are still in place";
}

// Regression: a line longer than the reader's buffer was split into bogus records.
TEST_F(DefFileTest, LongLinesAreReadWhole)
{
    FieldCodeDef full;
    fill_every_field(full);
    std::vector<std::string> cols = split_fields(format_definition_line(full));
    // The two long columns make the line more than 8000 characters long. The description has a
    // fixed width and is cut, while the attribute value must come through complete.
    cols[1] = std::string(3000, 'd');
    cols[93] = std::string(5000, 'v');  // an attribute value
    std::string line;
    for (size_t i = 0; i < cols.size(); ++i) line += (i ? "|" : "") + cols[i];
    int count = 0;
    // The short second record follows directly, so a reader that lost track of the line end would
    // give a wrong count or a wrong second code.
    DefList d = read_file_text(line + "\r\nTREE|Tree|TREE|0.1|TREES|0|1|BYLAYER\r\n", &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::strlen(d->description), size_t(kCodeTextSize - 1));
    // Column 93 is the value of the third pair, hence index 2.
    EXPECT_EQ(attribute_texts(*d)[2], "TAG3=" + std::string(5000, 'v'));
    EXPECT_DOUBLE_EQ(d->descAngle, 90.5);
    EXPECT_STREQ(d->next->code, "TREE");
    EXPECT_STREQ(d->next->linetype, "BYLAYER") << "no carriage return reaches a value";
}

// Real definition files in every form they come in are sound; binary data and files of another
// kind are not, and the message names the file and its first bad line.
TEST_F(DefFileTest, SoundFilesHoldOnlyDefinitionLines)
{
    FieldCodeDef full;
    fill_every_field(full);
    std::string commas = format_definition_line(full);
    for (char& c : commas)
        if (c == '|') c = ',';
    // The limits lie close together. Four fields are enough for a definition and three are not;
    // the symbol size and the entity type must be numbers. Short lines are passed over beside real
    // definitions, but a file of nothing else is refused, while an empty file or a header alone is
    // accepted. Blank lines and a closing \x1a do no harm, whereas other control characters or a
    // NUL make their line bad.
    struct Case {
        const char* name;
        std::string text;
        int badLine;  // 0 sound, -1 no definition at all
    } cases[] = {
        {"the example", read_text(source_path("examples/survey.fld")), 0},
        {"empty", "", 0},
        {"header only", std::string(kDefFileHeader) + "\r\n", 0},
        {"written line", format_definition_line(full) + "\n", 0},
        {"old commas", commas + "\r\n", 0},
        {"twenty columns", "EP|Edge|| 0.1|EP|2|1|fence3|0.2|0|1|0|Edge of pavement|0|0|0|1|5|3|1\n", 0},
        {"ending early", "ABC|desc|sym|0.5\nTREE| | |0.5| |0|1| |0.2|0|1|0| \n", 0},
        {"category and note", "@|Trees|0|0|0|0|0|0|0|0|0\nnote\nB\xe4ume|Trees||0.1|TREE|0|1|0\n", 0},
        {"blank line and end mark", "EP|Edge||0.1|EP|2|1|dashed\n          \n\x1a", 0},
        {"binary", "EP|Edge||0.1|EP|2|1|dashed\n\x01\x02\x03\x04\x05\x06\x07\n", 2},
        {"NUL inside", "EP|Edge||0.1|EP|2|1|dashed\nEP|Ed" + std::string(1, '\0') + "ge||0.1|EP|2|1|dashed\n", 2},
        {"points text", "1,5000.000,1000.000,100.000,EP1\n", 1},
        {"key=value", "Field=Tarnex\nDefName=survey.fld\n", 1},
        {"three fields", "EP|Edge|dashed\n", 1},
        {"size no number", "EP|Edge||big|EP|2|1|dashed\n", 1},
        {"entity type no number", "EP|Edge||0.1|EP|line|1|dashed\n", 1},
        {"short lines only", "EP\nCURB\n", -1},
    };
    for (const Case& c : cases) {
        const std::string path = folder.file("in.fld");
        write_text(path, c.text);
        cadhost::clear_transcript();
        EXPECT_EQ(definition_file_sound(path.c_str()), c.badLine == 0 ? 1 : 0) << c.name;
        // A bad line is reported with its number, counted from 1. A file without any definition
        // has no line to name and gets the other message.
        std::string message = c.badLine > 0 ? path + " is not a field code definition file: line " +
                                                   std::to_string(c.badLine) + " is no definition line."
                                            : path + " holds no field code definition.";
        if (c.badLine != 0) {
            EXPECT_NE(cadhost::transcript().find(message), std::string::npos) << c.name << "\n" << cadhost::transcript();
        } else {
            // A sound file must pass silently, or each ordinary load would print something.
            EXPECT_EQ(cadhost::transcript(), "") << c.name;
        }
    }
}

// Adds a live table of one full record to the fixture and sends the files of a save into the test
// folder. SetUp runs the base part first and TearDown runs it last, so the folder and scales are
// there for the whole time.
class DefFileSaveTest : public DefFileTest {
protected:
    std::string savedName = DefName;
    std::string savedUsrdir = usrdir;
    int savedChanged = defs_changed;
    void SetUp() override
    {
        DefFileTest::SetUp();
        bounded_copy(usrdir, (folder.path().string() + "/").c_str());  // the settings file goes there too
        // The old list has to be freed before rooter is overwritten, and the index is built last
        // because it must match the new list.
        free_code_table();
        rooter = new FieldCodeDef;
        fill_every_field(*rooter);
        build_def_index();
    }
    void TearDown() override
    {
        free_code_table();
        bounded_copy(usrdir, savedUsrdir.c_str());
        bounded_copy(DefName, savedName.c_str());
        defs_changed = savedChanged;
        DefFileTest::TearDown();
    }
    size_t files_in_folder() const
    {
        size_t n = 0;
        // Counts regular files directly in the folder and does not go into subfolders, which the
        // last test relies on.
        for (const auto& e : std::filesystem::directory_iterator(folder.path())) n += !!e.is_regular_file();
        return n;
    }
};

TEST_F(DefFileSaveTest, SaveWritesTheTableAndClearsTheFlag)
{
    const std::string path = folder.file("codes.fld");
    // The target exists already, so the test also shows that a save replaces the old contents and
    // does not append to them.
    write_text(path, "old contents\n");
    bounded_copy(DefName, path.c_str());
    defs_changed = 1;
    EXPECT_EQ(write_definitions(nullptr), RTNORM);
    EXPECT_EQ(defs_changed, 0);
    EXPECT_EQ(read_text(path), std::string(kDefFileHeader) + "\r\n" +
                                   format_definition_line(*rooter) + "\r\n");
    EXPECT_EQ(files_in_folder(), 2u) << "the table and the settings file, no temporary file left behind";
}

// Regression: a failed save reported success and could leave a cut file behind.
TEST_F(DefFileSaveTest, FailedWriteKeepsTheOldFile)
{
    const std::string path = folder.file("codes.fld");
    const std::string old = std::string(kDefFileHeader) + "\r\nTREE|Tree|TREE|0.1|TREES|0|1|BYLAYER\r\n";
    write_text(path, old);
    bounded_copy(DefName, path.c_str());
    defs_changed = 1;

    // Makes the write fail partway without a full disk: the limit on file size lets only 64 bytes
    // through. Only the soft limit is lowered, since an ordinary process could not raise the hard
    // limit again.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 64;  // the new file cannot be written whole
    // Writing beyond the limit raises SIGXFSZ, which would end the test program. When the signal
    // is ignored the write just returns an error, which is the case to be tested.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const int rc = write_definitions(nullptr);
    // The limit applies to the whole process, so it is lifted before the checks, whose output or
    // later files could run into it as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(rc, RTERROR);
    // The flag stays set after a failure, so the unsaved changes are still known and a later save
    // can try again.
    EXPECT_EQ(defs_changed, 1);
    EXPECT_EQ(read_text(path), old);
    // The one file is the old table: no temporary file remains, and the settings file that a
    // successful save writes is absent too.
    EXPECT_EQ(files_in_folder(), 1u);
    EXPECT_NE(cadhost::transcript().find("Error: unable to open file for saving!"), std::string::npos);
}

TEST_F(DefFileSaveTest, UncreatableFileIsReported)
{
    // The parent folders do not exist and a save does not create them; it fails and keeps the
    // changed flag.
    const std::string path = folder.file("no/such/folder/codes.fld");
    bounded_copy(DefName, path.c_str());
    defs_changed = 1;
    EXPECT_EQ(write_definitions(nullptr), RTERROR);
    EXPECT_EQ(defs_changed, 1);
    EXPECT_FALSE(std::filesystem::exists(path));

    // The target name now belongs to a folder that has a file in it. The new contents can be
    // written beside it but cannot take its place, so the failure comes at the end of the save.
    std::filesystem::create_directory(folder.file("dir.fld"));
    write_text(folder.file("dir.fld/inside"), "x");
    bounded_copy(DefName, folder.file("dir.fld").c_str());
    EXPECT_EQ(write_definitions(nullptr), RTERROR) << "a folder cannot be replaced";
    // The file inside dir.fld is not counted, so 0 means that no temporary file was left next to
    // the folder.
    EXPECT_EQ(files_in_folder(), 0u);
}

}  // namespace
