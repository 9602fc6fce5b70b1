/*
 * Checks the code table from the single record up: defaults, copying and built names, then the
 * list at rooter with its sorted index, then the helpers that judge and parse codes. The list
 * tests append records by hand, so build_def_index() has to run before num_defs, def_index or the
 * consistency check mean anything. Table, changed flag, sort order and coding toggles are globals,
 * which is why the tests that change them free or restore them afterwards.
 */
#include "engine/codetable.h"

#include "cadhost/console.h"
#include "cadhost/sysvar.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "host/pending.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns the pairs into "TAG=value" texts in list order, so that one comparison covers tags,
// values, count and order.
std::vector<std::string> attribute_texts(const FieldCodeDef& d)
{
    std::vector<std::string> out;
    for (const AttributePair* p = d.attributes; p; p = p->next)
        out.push_back(std::string(p->tag.buffer) + "=" + p->value.buffer);
    return out;
}

TEST(FieldCodeDefRecord, FixedWidthsAndDefaults)
{
    FieldCodeDef d;
    // The widths include the terminating zero, so a code holds at most 255 characters.
    // sequenceCodes is one block of 12 slots of 256 bytes each.
    EXPECT_EQ(sizeof d.code, 256u);
    EXPECT_EQ(sizeof d.symbol, 260u);
    EXPECT_EQ(sizeof d.templateFile, 260u);
    EXPECT_EQ(sizeof d.layer, 140u);
    EXPECT_EQ(sizeof d.linetype, 80u);
    EXPECT_EQ(sizeof d.elevPrefix, 12u);
    EXPECT_EQ(sizeof d.pointDesc1, 32u);
    EXPECT_EQ(sizeof d.pointGroups, 64u);
    EXPECT_EQ(sizeof d.sequenceCodes, 12u * 256u);
    EXPECT_EQ(sizeof d.hardBreakline, 2u);
    EXPECT_EQ(sizeof d.attributeBlock, 4u);

    EXPECT_STREQ(d.code, "");
    EXPECT_DOUBLE_EQ(d.symbolSize, 0.1);
    EXPECT_DOUBLE_EQ(d.lineSpacing, 0.3);
    EXPECT_EQ(d.attributeBlock, 1);
    EXPECT_DOUBLE_EQ(d.placeX1, 0.0);
    EXPECT_DOUBLE_EQ(d.placeY3, 98765432.1);
    EXPECT_EQ(d.color, 256);
    EXPECT_EQ(d.processingOn, 1);
    EXPECT_EQ(d.tie, 1);
    EXPECT_STREQ(d.templateFile, "NONE");
    EXPECT_STREQ(d.linetype, "BYLAYER");
    EXPECT_STREQ(d.numberPrefix, "PN#=");
    EXPECT_STREQ(d.elevTextPrefix, "Z=");
    EXPECT_STREQ(d.descTextLayer, "PNTTXT");
    EXPECT_STREQ(d.mtextLayer, "PNTTXT");
    EXPECT_EQ(d.showDesc, 1);
    EXPECT_EQ(d.textPosition, 1);
    EXPECT_EQ(d.attributes, nullptr);
    EXPECT_EQ(d.next, nullptr);
}

TEST(FieldCodeDefRecord, CopyTakesEverythingButLinkAndMark)
{
    FieldCodeDef src;
    std::strcpy(src.code, "FENCE");
    // Slot 11 is the last of the 12, so finding it in the copy shows that the array was copied to
    // its end.
    std::strcpy(src.sequenceCodes[11], "LAST");
    src.descAngle = 45.0;
    src.multiMark = 3;
    src.AddAttribute("OWNER", "city");
    // A pair without a tag is not stored, so two pairs are left of the three added.
    src.AddAttribute("", "dropped");
    src.AddAttribute("HEIGHT", "1.2");
    FieldCodeDef other;
    src.next = &other;

    FieldCodeDef copy(src);
    EXPECT_STREQ(copy.code, "FENCE");
    EXPECT_STREQ(copy.sequenceCodes[11], "LAST");
    EXPECT_DOUBLE_EQ(copy.descAngle, 45.0);
    EXPECT_EQ(copy.multiMark, 0);
    EXPECT_EQ(copy.next, nullptr);
    EXPECT_EQ(attribute_texts(copy), (std::vector<std::string>{"OWNER=city", "HEIGHT=1.2"}));
    // Each record needs its own pairs, or clearing the attributes of one would also take them from
    // the other.
    EXPECT_NE(copy.attributes, src.attributes) << "pairs are copied, not shared";

    FieldCodeDef target;
    // Assignment goes into a record that already has a mark, a link and a pair. Mark and link
    // belong to the record's place in a list and stay, so a linked record can be overwritten
    // without losing the rows behind it; the old pair is replaced.
    target.multiMark = 7;
    target.AddAttribute("OLD", "x");
    target.next = &other;
    target = src;
    EXPECT_EQ(target.multiMark, 7);
    EXPECT_EQ(target.next, &other);
    EXPECT_EQ(attribute_texts(target), attribute_texts(src));
    // An assignment that dropped its own pairs before copying would find nothing left to copy
    // here.
    FieldCodeDef& alias = target;
    target = alias;  // self-assignment keeps the list
    EXPECT_EQ(attribute_texts(target).size(), 2u);

    target.ClearAttributes();
    EXPECT_EQ(target.attributes, nullptr);
}

TEST(FieldCodeDefRecord, SymbolScale)
{
    struct Case {
        int unit;
        double size;
        double scale;
        double expected;
    };
    // The scale is size times drawing scale, 0.1 * 40 = 4, unless unitSymbol is set, which gives
    // 1. A size of zero, below zero or NaN also falls back to 1. NaN needs its own row because it
    // fails every ordered comparison, so a test for size <= 0 lets it through.
    const Case cases[] = {{0, 0.1, 40.0, 4.0}, {1, 0.1, 40.0, 1.0}, {0, 0.0, 40.0, 1.0},
                          {0, -2.0, 40.0, 1.0}, {0, NAN, 40.0, 1.0}};
    for (const Case& c : cases) {
        FieldCodeDef d;
        d.unitSymbol = c.unit;
        d.symbolSize = c.size;
        EXPECT_DOUBLE_EQ(d.SymbolScale(c.scale), c.expected) << c.size;
    }
}

TEST(FieldCodeDefRecord, PointAndLineLayers)
{
    char out[kDefLayerSize];
    FieldCodeDef d;
    std::strcpy(d.layer, "FENCE");
    d.PointLayerName(out, "V-", "CUR");
    EXPECT_STREQ(out, "V-FENCE");
    // The layer name "clayer", in either case, stands for the current layer, which the caller
    // passes in. It still gets the prefix, and a null current layer becomes "0".
    std::strcpy(d.layer, "clayer");
    d.PointLayerName(out, "V-", "CUR");
    EXPECT_STREQ(out, "V-CUR");
    d.PointLayerName(out, "", nullptr);
    EXPECT_STREQ(out, "0");
    // With distinct point layers on, points go to the definition's layer plus "_PNTS" until
    // distinctPointLayer names one itself. The prefix is added in both cases.
    d.distinctLayerOn = 1;
    std::strcpy(d.layer, "FENCE");
    d.PointLayerName(out, "V-", "CUR");
    EXPECT_STREQ(out, "V-FENCE_PNTS");
    std::strcpy(d.distinctPointLayer, "FENCEPTS");
    d.PointLayerName(out, "V-", "CUR");
    EXPECT_STREQ(out, "V-FENCEPTS");

    FieldCodeDef l;
    std::strcpy(l.layer, "CLAYER");
    std::strcpy(l.add3DLayer, "TOPO3D");
    // Type 7 draws a 3D and a 2D line, and the second argument picks between them: 0 gives the 3D
    // layer, 1 the ordinary one. Type 2 has a single line, so add3DLayer is ignored even with 0.
    l.entityType = 7;
    l.LineLayerName(out, 0, "P", "CUR");
    EXPECT_STREQ(out, "PTOPO3D");
    l.LineLayerName(out, 1, "P", "CUR");
    EXPECT_STREQ(out, "PCUR");
    l.entityType = 2;
    l.LineLayerName(out, 0, "P", nullptr);
    EXPECT_STREQ(out, "P0");
}

TEST(FieldCodeDefRecord, LabelAndSymbolLayers)
{
    char out[kDefLayerSize];
    FieldCodeDef d;
    std::strcpy(d.layer, "TREE");
    d.ElevLayerName(out, "X-");
    // Without separate layers the label goes to a fixed common layer, and the prefix is not
    // applied.
    EXPECT_STREQ(out, "PNTELEV");
    // Mode 1 builds each name from prefix, definition layer and a suffix for the kind of label.
    d.separateLayers = 1;
    d.ElevLayerName(out, "X-");
    EXPECT_STREQ(out, "X-TREEELEV");
    d.DescLayerName(out, "X-");
    EXPECT_STREQ(out, "X-TREEDESC");
    d.NumberLayerName(out, "X-");
    EXPECT_STREQ(out, "X-TREENO");
    std::strcpy(d.elevLayer, "ELEVS");
    // Mode 3 takes the layer named in the definition as it is. Where that field is empty, as
    // symbolLayer is at first, a name is built instead: X- and TREE and MARK.
    d.separateLayers = 3;
    d.ElevLayerName(out, "X-");
    EXPECT_STREQ(out, "ELEVS") << "a layer of the definition gets no prefix";
    d.SymbolLayerName(out, "X-", "CUR");
    EXPECT_STREQ(out, "X-TREEMARK");
    std::strcpy(d.symbolLayer, "SYMS");
    d.SymbolLayerName(out, "X-", "CUR");
    EXPECT_STREQ(out, "SYMS");
    // Back in mode 1 the symbol follows the definition's layer, although symbolLayer is still
    // filled in.
    d.separateLayers = 1;
    d.SymbolLayerName(out, "X-", "CUR");
    EXPECT_STREQ(out, "X-TREE");
    d.separateLayers = 2;
    d.DescLayerName(out, "X-");
    EXPECT_STREQ(out, "PNTDESC");
}

TEST(FieldCodeDefRecord, LayerNamesAreCutToTheirBuffer)
{
    FieldCodeDef d;
    // The last byte stays untouched as the terminator. With 139 letters here and 30 in the prefix,
    // the full name would need 169 characters, more than the output takes.
    std::memset(d.layer, 'L', sizeof d.layer - 1);
    const std::string prefix(30, 'P');
    // The 8 spare bytes filled with '#' make a write past the stated size show up instead of
    // landing in other memory.
    char out[kDefLayerSize + 8];
    std::memset(out, '#', sizeof out);
    d.PointLayerName(out, prefix.c_str(), "CUR");
    EXPECT_EQ(std::strlen(out), size_t(kDefLayerSize - 1));
    EXPECT_EQ(out[kDefLayerSize], '#') << "nothing written past the buffer";
    // "PNTNO" needs 6 bytes with its terminator. Size 1 leaves an empty string, size 5 gives
    // "PNTN" and size 6 the whole name; the byte after each size has to stay '#'.
    for (size_t size : {size_t(1), size_t(5), size_t(6)}) {
        char small[8];
        std::memset(small, '#', sizeof small);
        d.NumberLayerName(small, "", size);  // "PNTNO"
        EXPECT_EQ(std::strlen(small), std::min<size_t>(size - 1, 5)) << size;
        EXPECT_EQ(small[size], '#');
    }
}

TEST(FieldCodeDefRecord, DescriptionAndBlockName)
{
    FieldCodeDef d;
    char out[kCodeTextSize];
    // "Use_Code" is a keyword, not a text: it asks for the description that came with the point.
    // Any other text here, like "Tree", replaces the point's own.
    std::strcpy(d.description, "Use_Code");
    d.DescriptionOr("OAK 12", out);
    EXPECT_STREQ(out, "OAK 12");
    std::strcpy(d.description, "Tree");
    d.DescriptionOr("OAK 12", out);
    EXPECT_STREQ(out, "Tree");
    d.attributeBlock = 3;
    d.PointBlockName(out);
    EXPECT_STREQ(out, "SRVPNO3");
}

class CodeTableListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        free_code_table();
    }
    void TearDown() override
    {
        free_code_table();
        cadhost::reset_sysvars();
    }
    // Appends at the end of the list and leaves the index alone, so a test decides itself when the
    // two agree. The table owns the record; the returned pointer ends with free_code_table().
    FieldCodeDef* add(const char* code)
    {
        auto* d = new FieldCodeDef;
        std::strcpy(d->code, code);
        FieldCodeDef** tail = &rooter;
        while (*tail) tail = &(*tail)->next;
        *tail = d;
        return d;
    }
};

TEST_F(CodeTableListTest, DefaultDefinitionFromTheTable)
{
    add("TREE");
    FieldCodeDef* own = add("DEFAULT");
    int created = -1;
    // A DEFAULT row of the table is handed out itself, and created = 0 tells the caller that the
    // record is not theirs to delete.
    EXPECT_EQ(get_default_def(&created), own);
    EXPECT_EQ(created, 0);
}

TEST_F(CodeTableListTest, DefaultDefinitionMadeWhenMissing)
{
    add("TREE");
    // Starting from -1 shows that the flag is really written. With created = 1 each call makes a
    // new record outside the table, so the caller has to delete both.
    int created1 = -1, created2 = -1;
    FieldCodeDef* a = get_default_def(&created1);
    FieldCodeDef* b = get_default_def(&created2);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(created1, 1);
    EXPECT_EQ(created2, 1);
    EXPECT_EQ(rooter->next, nullptr) << "never linked into the table";
    EXPECT_STREQ(a->code, "DEFAULT");
    EXPECT_STREQ(a->layer, "0") << "the current layer of a fresh drawing";
    EXPECT_STREQ(a->symbol, default_symbol);
    EXPECT_DOUBLE_EQ(a->symbolSize, default_symbol_size);
    EXPECT_DOUBLE_EQ(a->lineTextSize, default_text_size);
    EXPECT_DOUBLE_EQ(a->lineSpacing, 3 * default_text_size);
    EXPECT_STREQ(a->linetype, "CONTINUOUS");
    EXPECT_EQ(a->tie, 1);
    EXPECT_EQ(a->color, 256);
    delete a;
    delete b;
}

TEST_F(CodeTableListTest, IndexFollowsTheListInByteOrder)
{
    add("TREE");
    add("CURB");
    add("curb");
    add("@");
    add("FEN*");
    build_def_index();
    EXPECT_EQ(num_defs, 5);
    ASSERT_NE(def_index, nullptr);
    std::vector<std::string> order;
    for (int i = 0; i < num_defs; ++i) order.push_back(def_index[i]->code);
    // Byte order puts '@' before the capital letters and those before the small ones, so "curb"
    // comes after TREE and not beside CURB.
    EXPECT_EQ(order, (std::vector<std::string>{"@", "CURB", "FEN*", "TREE", "curb"}));
    EXPECT_EQ(code_table_consistent(), 1);

    add("ZZZ");  // list changed, index not rebuilt
    // The list now has 6 records and the index still 5. Code that links or unlinks records has to
    // rebuild the index before the next lookup.
    EXPECT_EQ(code_table_consistent(), 0);
    build_def_index();
    EXPECT_EQ(code_table_consistent(), 1);
}

TEST_F(CodeTableListTest, EmptyTableHasNoIndex)
{
    build_def_index();
    // An empty table is a valid state: count 0 and a null index agree with a null rooter.
    EXPECT_EQ(num_defs, 0);
    EXPECT_EQ(def_index, nullptr);
    EXPECT_EQ(code_table_consistent(), 1);
}

// Regression: freeing the table without saving left the changed flag set, so a later save prompt
// could write the now empty table over the definition file.
TEST_F(CodeTableListTest, FreeingTheTableClearsTheChangedFlag)
{
    add("TREE");
    build_def_index();
    defs_changed = 1;
    free_code_table();
    EXPECT_EQ(defs_changed, 0);
    EXPECT_EQ(rooter, nullptr);
    EXPECT_EQ(num_defs, 0);
    EXPECT_EQ(def_index, nullptr);
    EXPECT_EQ(code_table_consistent(), 1);
}

TEST_F(CodeTableListTest, RetiredListsAreFreedWithTheTable)
{
    add("OLD");
    // The retired records leave the table but stay allocated until free_code_table(). rooter is
    // cleared by hand afterwards, so that NEW starts a list of its own and the index counts 1.
    retire_def_list(rooter);
    rooter = nullptr;
    add("NEW");
    build_def_index();
    EXPECT_EQ(num_defs, 1);
    free_code_table();  // LeakSanitizer reports the old list if it is lost
    EXPECT_EQ(rooter, nullptr);
}

TEST_F(CodeTableListTest, SortForTheEditorByCodeOrLayer)
{
    FieldCodeDef* a = add("A");
    FieldCodeDef* b = add("B");
    std::strcpy(a->layer, "Z");
    std::strcpy(b->layer, "Y");
    // The comparison takes pointers to record pointers, the form in which qsort passes the
    // elements of an array of pointers.
    FieldCodeDef* pa = a;
    FieldCodeDef* pb = b;
    // The sort order is a global. A failed EXPECT does not leave the test, so the line that
    // restores it is reached in any case.
    const int saved = sort_by_layer;
    sort_by_layer = 0;
    EXPECT_LT(compare_defs_for_sort(&pa, &pb), 0);
    sort_by_layer = 1;
    EXPECT_GT(compare_defs_for_sort(&pa, &pb), 0);
    sort_by_layer = saved;
}

TEST(CodeTableHelpers, EntityTypeNames)
{
    struct Case {
        const char* code;
        short isSequence;
        short type;
        const char* name;
    };
    // The rows also fix the order of the checks: "@" wins over isSequence, and isSequence over the
    // type, since both first rows have type 1 and neither says Line. A type without a name, such
    // as 5, gives a visible marker text.
    const Case cases[] = {{"@", 1, 1, "Category"}, {"SEQ", 1, 1, "Sequence"}, {"P", 0, 0, "Point"},
                          {"L", 0, 1, "Line"},     {"P2", 0, 2, "2DPline"},   {"P3", 0, 3, "3DPline"},
                          {"B", 0, 7, "3D & 2D"},  {"X", 0, 5, "?bad type?"}};
    for (const Case& c : cases) {
        FieldCodeDef d;
        std::strcpy(d.code, c.code);
        d.isSequence = c.isSequence;
        d.entityType = c.type;
        char out[kEntityTypeNameSize];
        entity_type_name(&d, out);
        EXPECT_STREQ(out, c.name);
    }
}

class ValidCodeTest : public ::testing::Test {
protected:
    // Saved on construction, so the toggles return to their former values after a test has
    // switched them.
    int savedEagle = eagle_point_toggle, savedCaice = CAiCE_toggle;
    void TearDown() override
    {
        eagle_point_toggle = savedEagle;
        CAiCE_toggle = savedCaice;
    }
    void coding(int eagle, int caice)
    {
        eagle_point_toggle = eagle;
        CAiCE_toggle = caice;
    }
};

TEST_F(ValidCodeTest, ValidCodesByCodingMethod)
{
    struct Case {
        int eagle, caice;
        const char* code;
        int wildcard;
        int valid;
    };
    // PC, MULT and PT are refused although their letters are fine, so they are reserved. A '*'
    // passes just at the end and with wildcard set. The other rows depend on the coding: '.' is
    // accepted in own coding but not with the Eagle Point toggle, and "4-2" is accepted with CAiCE
    // alone but refused with both toggles set.
    const Case cases[] = {
        {0, 0, "PC", 1, 0},    {0, 0, "MULT", 0, 0},  {0, 0, "FENCE", 0, 1}, {0, 0, "AB*", 1, 1},
        {0, 0, "AB*", 0, 0},   {0, 0, "A*B", 1, 0},   {0, 0, "A B", 0, 0},   {0, 0, "A/B", 1, 0},
        {0, 0, "A.B", 0, 1},   {1, 0, "A.B", 0, 0},   {1, 0, "EP_1", 0, 1},  {1, 1, "42", 0, 1},
        {1, 1, "4-2", 0, 0},   {0, 1, "4-2", 0, 1},   {0, 1, "A-2", 0, 0},   {0, 1, "TREE_2", 0, 1},
        {1, 0, "PT", 0, 0},
    };
    for (const Case& c : cases) {
        coding(c.eagle, c.caice);
        EXPECT_EQ(is_valid_code(c.code, c.wildcard), c.valid)
            << c.code << " eagle " << c.eagle << " caice " << c.caice << " wildcard " << c.wildcard;
    }
}

TEST(CodeTableHelpers, CaiceCodes)
{
    struct Case {
        const char* text;
        int mode;
        int result, code, line;
    };
    // The text is read as code number, C, line number; a missing part gives -1. Mode 0 answers
    // whether a code was read. Modes 1 and 2 still fill in the numbers but answer whether a C or a
    // B follows the line number, so "42C7B" gives 0 in mode 1 and 1 in mode 2.
    const Case cases[] = {
        {"0042C7", 0, 1, 42, 7}, {"TREE", 0, 0, -1, -1}, {"42", 1, 0, 42, -1},
        {"42C", 1, 0, 42, -1},   {"42C7", 1, 0, 42, 7},  {"42C7 X", 1, 0, 42, 7},
        {"42C7C", 1, 1, 42, 7},  {"42C7B", 1, 0, 42, 7}, {"42C7B", 2, 1, 42, 7},
        {"42C7xC", 1, 1, 42, 7},
    };
    for (const Case& c : cases) {
        // -9 is a value the parser does not give for these texts, so an output left unwritten
        // would be noticed.
        int code = -9, line = -9;
        EXPECT_EQ(parse_caice_code(c.text, &code, &line, c.mode), c.result) << c.text << " " << c.mode;
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
    // Both outputs are optional: a caller that just wants the answer may pass null.
    EXPECT_EQ(parse_caice_code("7", nullptr, nullptr, 0), 1);
}

TEST(CodeTableHelpers, CharacterHelpers)
{
    EXPECT_EQ(is_alnum('a'), 1);
    EXPECT_EQ(is_alnum('7'), 1);
    EXPECT_EQ(is_alnum('_'), 0);
    EXPECT_EQ(is_alnum(' '), 0);
    // An array and not a pointer to a literal, because to_upper() changes the text in place.
    char s[] = "Fence 12b";
    to_upper(s);
    EXPECT_STREQ(s, "FENCE 12B");
}

TEST(CodeTableHelpers, WildcardCompare)
{
    const char* fen = "FEN*";
    const char* fence = "FENCE";
    const char* fe = "FE";
    // The wildcard may stand on either side, so the result does not depend on which argument is
    // the search key. FE against FENCE shows that without a '*' a mere beginning is not equal.
    EXPECT_EQ(compare_codes_wildcard(&fen, &fence), 0);
    EXPECT_EQ(compare_codes_wildcard(&fence, &fen), 0);
    EXPECT_NE(compare_codes_wildcard(&fe, &fence), 0);
}

}  // namespace
