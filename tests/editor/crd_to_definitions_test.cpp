// Definitions made from the codes of the field points, and the command behind "crd2def".
#include "report_fixture.h"

#include "editor/crd_to_definitions.h"

namespace {

// Feeds the command with points that differ only in number and description, since the codes come
// from the descriptions.
class CrdToDefinitions : public ReportTest {
protected:
    void points(const std::vector<std::string>& descs)
    {
        int n = 1;
        // Numbered from 1 and all placed at zero, as the position plays no part.
        for (const std::string& d : descs) add_point(std::to_string(n++).c_str(), 0, 0, 0, d.c_str());
    }
    static void make_wildcard_table(const std::vector<std::string>& codes)
    {
        make_table(codes);
        for (FieldCodeDef* d = rooter; d; d = d->next) d->layer[0] = '\0';
    }
};

// The order of after counts: new codes are appended in the order in which the points first bring
// them.
struct CodesCase {
    const char* name;
    std::vector<std::string> table;
    std::vector<std::string> descs;
    std::vector<std::string> after;  // the table's codes afterwards
};

TEST_F(CrdToDefinitions, AddsEveryUncoveredFirstCodeOnce)
{
    // The code is the first word of a description. FENCE1 loses its digits and becomes FENCE, but
    // 100 is all digits and stays whole. EP-3 and TC12 are covered by EP and TC, so only CL is
    // new. Blank descriptions and special codes such as PC share a single DEFAULT.
    const CodesCase cases[] = {
        {"trailing digits cut", {}, {"FENCE1", "FENCE2", "FENCE3"}, {"FENCE"}},
        {"digit codes stay whole", {}, {"100", "200", "100"}, {"100", "200"}},
        {"a one-letter code stays", {}, {"B", "B7"}, {"B"}},
        {"wildcard covers", {"FEN*"}, {"FENCE", "FENCE4"}, {"FEN*"}},
        {"any case covers", {"fence"}, {"FENCE2 X"}, {"fence"}},
        {"exact and stripped codes cover", {"EP", "TC"}, {"EP-3", "TC12", "CL"}, {"EP", "TC", "CL"}},
        {"no code and special codes share DEFAULT", {}, {"", "PC", "CLO", "EP"}, {"DEFAULT", "EP"}},
        {"DEFAULT exists", {"DEFAULT"}, {"", "PC"}, {"DEFAULT"}},
        {"after a trailing category row", {"EP", "@Utilities"}, {"WV", "EP"}, {"EP", "@Utilities", "WV"}},
    };
    for (const CodesCase& c : cases) {
        SCOPED_TRACE(c.name);
        free_defs_and_points();
        // Cleared along with the records, so that nothing of the previous case's table is left in
        // it.
        last = nullptr;
        defs_changed = 0;
        make_table(c.table);
        points(c.descs);
        const int added = add_point_codes_to_table();
        EXPECT_EQ(table_codes(), c.after);
        // The result counts new records, not points: three FENCE points on an empty table give 1.
        // Where nothing is added, defs_changed has to stay 0.
        EXPECT_EQ(added, static_cast<int>(c.after.size() - c.table.size()));
        EXPECT_EQ(defs_changed, added > 0 ? 1 : 0);
        EXPECT_TRUE(code_table_consistent());
        EXPECT_EQ(add_point_codes_to_table(), 0) << "a second run adds nothing";
    }
}

TEST_F(CrdToDefinitions, NewRecordTakesTheCodeAsLayerAndDescriptionWithDefaultsElsewhere)
{
    // The digits are cut from MH12, and the word "manhole" is not taken over: the description of
    // the new record is the code itself. The blank point gives DEFAULT with an empty description.
    points({"MH12 manhole", ""});
    add_point_codes_to_table();
    const FieldCodeDef* mh = def_of("MH");
    const FieldCodeDef* dflt = def_of("DEFAULT");
    ASSERT_TRUE(mh && dflt);
    EXPECT_STREQ(mh->layer, "MH");
    EXPECT_STREQ(mh->description, "MH");
    EXPECT_STREQ(mh->symbol, "SPT4");
    EXPECT_STREQ(dflt->layer, "DEFAULT");
    EXPECT_STREQ(dflt->description, "");
    EXPECT_STREQ(dflt->symbol, "SPT4");
    // Compared with a newly made record, so the test keeps holding if the defaults are changed.
    const FieldCodeDef defaults;
    EXPECT_EQ(mh->entityType, defaults.entityType);
    EXPECT_STREQ(mh->linetype, defaults.linetype);
    EXPECT_EQ(mh->symbolSize, defaults.symbolSize);
}

// The refused code of 150 characters comes first, so adding EP shows that the run goes on after a
// refusal.
TEST_F(CrdToDefinitions, ACodeTooLongForALayerIsRefusedNotCut)
{
    const std::string code(150, 'Q');
    points({code, "EP"});
    EXPECT_EQ(add_point_codes_to_table(), 1);
    EXPECT_EQ(table_codes(), std::vector<std::string>{"EP"});
    EXPECT_TRUE(printed("longer than 139 characters")) << cadhost::transcript();
}

struct CommandCase {
    const char* name;
    // Decides whether the question of appending or starting anew is asked at all.
    bool defNamed;
    std::string gestures;
    std::vector<std::string> after;
    bool renamed;  // DefName becomes new.fld
};

TEST_F(CrdToDefinitions, CommandAppendsOrStartsANewTable)
{
    const std::string chosen = "new.fld";
    // Appending keeps EP in front and adds WV. A new table starts empty and follows the points, so
    // WV from WV1 comes before EP. Cancelling either dialog leaves the old table and name.
    const CommandCase cases[] = {
        {"append", true, "dialog \"CRD To Field Code Definitions\"\nclick append\n", {"EP", "WV"}, false},
        {"new", true,
         "dialog \"CRD To Field Code Definitions\"\nclick new\nfile \"Specify Field Code Definition File\" new.fld\n",
         {"WV", "EP"}, true},
        {"cancel", true, "dialog \"CRD To Field Code Definitions\"\nclick cancel\n", {"EP"}, false},
        {"new, file dialog cancelled", true,
         "dialog \"CRD To Field Code Definitions\"\nclick new\nfile \"Specify Field Code Definition File\" cancel\n",
         {"EP"}, false},
        {"no file named: no question", false, "file \"Specify Field Code Definition File\" new.fld\n", {"EP", "WV"},
         true},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        free_defs_and_points();
        last = nullptr;
        defs_changed = 0;
        bounded_copy(DefName, c.defNamed ? defFile.c_str() : "");
        bounded_copy(CRDName, "site.crd");
        make_table({"EP"});
        points({"WV1", "EP"});
        answers(c.gestures);
        crd_to_defs(nullptr, nullptr, 0);
        expect_script_done();
        EXPECT_EQ(table_codes(), c.after);
        // Looks for the name anywhere in DefName, so a folder in front of it does not matter.
        EXPECT_EQ(std::string(DefName).find(chosen) != std::string::npos, c.renamed) << DefName;
    }
}

// A point with an uncovered code is there, so the empty table shows that it is the blank CRDName
// that stops the command. No answers are loaded, as no dialog is expected.
TEST_F(CrdToDefinitions, WithoutACoordinateFileNothingHappens)
{
    CRDName[0] = '\0';
    points({"WV"});
    crd_to_defs(nullptr, nullptr, 0);
    EXPECT_TRUE(table_codes().empty());
}

}  // namespace
