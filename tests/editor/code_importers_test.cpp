// The code-list importers: one table of cases per importer, run on files written here.
#include "editor_fixture.h"

#include "common/text_file.h"
#include "editor/code_importers.h"
#include "editor/code_table_settings.h"

#include <cstring>
#include <functional>

namespace {

namespace fs = std::filesystem;

using Importer = std::function<ImportResult(const char*)>;

// One input file for run_text_cases() with the outcome of its first import.
struct TextCase {
    const char* name;
    std::string text;
    std::vector<std::string> codes;  // the table afterwards (it starts as {"TC"})
    // Counts the lines taken, not the rows gained: a Tolvik file that names EP twice gives 2 but
    // adds one row.
    int count;
};


// Provides the input files and a view of the global code table that starts at rooter. The
// importers work on that table directly, so tests free and rebuild it whenever they need a known
// starting point.
class CodeImporters : public EditorTest {
protected:
    // Takes a std::string so that the content can include zero bytes, as the binary and C&G inputs
    // do.
    std::string file(const std::string& name, const std::string& bytes)
    {
        const std::string path = (dir / name).string();
        write_text(path, bytes);
        return path;
    }
    // Compares case and all, and returns the first row with the code, or null. The pointer refers
    // to the row in the table itself and is dead after free_code_table().
    static FieldCodeDef* def_of(const char* code)
    {
        for (FieldCodeDef* d = rooter; d; d = d->next)
            if (std::strcmp(d->code, code) == 0) return d;
        return nullptr;
    }
    // A copy of every field of every row, to see that a second import changes nothing.
    static std::vector<std::string> snapshot()
    {
        std::vector<std::string> out;
        // Whole structures are copied as raw bytes, so a change in any field shows without naming
        // the fields here. Bytes behind the end of a string count too.
        for (const FieldCodeDef* d = rooter; d; d = d->next)
            out.emplace_back(reinterpret_cast<const char*>(static_cast<const FieldCodeFields*>(d)),
                             sizeof(FieldCodeFields));
        return out;
    }
    // Each case on a table {"TC"}: the count, the codes, then a second import of the same file.
    void run_text_cases(const Importer& import, const char* fileName, const std::vector<TextCase>& cases, bool updates)
    {
        for (const TextCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case starts from the single row TC, so codes left by the case before cannot
            // turn a new code into an existing one.
            free_code_table();
            make_table({"TC"});
            const std::string path = file(fileName, c.text);
            const ImportResult first = import(path.c_str());
            EXPECT_TRUE(first.failure.empty()) << first.failure;
            EXPECT_EQ(first.count, c.count);
            EXPECT_EQ(table_codes(), c.codes);
            EXPECT_TRUE(code_table_consistent());
            const std::vector<std::string> before = snapshot();
            const ImportResult second = import(path.c_str());
            // Importers that update existing rows count the same lines again, while those that
            // keep existing rows find nothing new and report 0. In both kinds the table must stay
            // the same.
            EXPECT_EQ(second.count, updates ? c.count : 0) << "the second import";
            EXPECT_EQ(snapshot(), before) << "the second import changes nothing";
        }
    }
};

// 300-byte C&G records: code at 4, layer at 104, symbol at 141, attribute layers at 206/237/268.
std::string cg_record(const std::string& code, const std::string& layer = "", const std::string& symbol = "",
                      const std::string& numberLayer = "", const std::string& descLayer = "",
                      const std::string& elevLayer = "")
{
    // Filled with zero bytes, so a field that is not given reads as an empty string.
    std::string r(300, '\0');
    // Replaces as many bytes as it inserts, which keeps the record at 300 bytes and the later
    // offsets right. A value must fit in front of the next field: a layer, for example, has the 37
    // bytes from 104 to 140.
    r.replace(4, code.size(), code);
    r.replace(104, layer.size(), layer);
    r.replace(141, symbol.size(), symbol);
    r.replace(206, numberLayer.size(), numberLayer);
    r.replace(237, descLayer.size(), descLayer);
    r.replace(268, elevLayer.size(), elevLayer);
    return r;
}

// Imports one file that mixes good and bad records and checks which survive, then imports it again
// to see that codes already present are not added twice.
TEST_F(CodeImporters, CgDescriptionTable)
{
    const std::string header = cg_record("HEADER");
    // Three of these records are taken: EP, MH and the code with a tab in it. The header, the code
    // with byte C4, the empty code, the second EP and the last record, one byte short at 299, are
    // passed over. The literal "B\xC4" "D" is split because D is a hex digit and would otherwise
    // become part of the escape.
    const std::string bytes = header + cg_record("ep  ", "EDGE   ", "SPT3") +
                              cg_record("MH", "UTIL", "", "PNO", "DSC", "ELV") + cg_record("B\xC4" "D", "X") +
                              cg_record("") + cg_record("TAB\tOK", "T") + cg_record("EP", "DUP") +
                              cg_record("SHORT").substr(0, 299);
    const std::string path = file("codes.tbl", bytes);
    make_table({"TC"});
    const ImportResult first = import_cg_table(path.c_str());
    EXPECT_TRUE(first.failure.empty());
    EXPECT_EQ(first.count, 3);
    EXPECT_EQ(table_codes(), (std::vector<std::string>{"TC", "EP", "MH", "TAB\tOK"}));
    const FieldCodeDef* ep = def_of("EP");
    ASSERT_TRUE(ep);
    // The code is put in upper case and loses its trailing blanks, while the description keeps the
    // case of the file.
    EXPECT_STREQ(ep->description, "ep");
    EXPECT_STREQ(ep->layer, "EDGE");
    EXPECT_STREQ(ep->symbol, "SPT3");
    EXPECT_EQ(ep->separateLayers, 0);
    const FieldCodeDef* mh = def_of("MH");
    EXPECT_STREQ(mh->numberLayer, "PNO");
    EXPECT_STREQ(mh->descLayer, "DSC");
    EXPECT_STREQ(mh->elevLayer, "ELV");
    // Becomes 1 for a record with attribute layers of its own; EP above has none and stays 0.
    EXPECT_EQ(mh->separateLayers, 1);
    EXPECT_TRUE(code_table_consistent());
    const ImportResult second = import_cg_table(path.c_str());
    EXPECT_EQ(second.count, 0);
    EXPECT_EQ(import_message(second), "Imported 0 codes");
}

TEST_F(CodeImporters, TdsCodeFile)
{
    // The code ends at the first blank and needs text after it, so "MH" and "MH " add nothing, nor
    // does a line that starts with a blank. Case is kept: "tc" is a new code beside "TC", whereas
    // a repeated "EP" is ignored.
    run_text_cases(import_tds_codes, "codes.txt",
                   {
                       {"code and words", "FENCE wire fence\nEP edge of pavement\r\n", {"TC", "FENCE", "EP"}, 2},
                       {"a code alone, short and blank-led lines skipped", "MH\nMH \nX\n  \n WV valve\nTC top\n",
                        {"TC"}, 0},
                       {"existing code kept, case counts", "TC top\ntc lower\n", {"TC", "tc"}, 1},
                       {"the first of two lines wins", "EP one\nEP two\n", {"TC", "EP"}, 1},
                   },
                   false);
    // The table still holds TC and EP from the last case above, so FENCE is new here.
    file("f.txt", "FENCE wire fence\n");
    import_tds_codes((dir / "f.txt").string().c_str());
    const FieldCodeDef* fence = def_of("FENCE");
    ASSERT_TRUE(fence);
    // The format has one text per code, and it fills the layer, the full name and the description
    // alike.
    EXPECT_STREQ(fence->layer, "wire fence");
    EXPECT_STREQ(fence->fullName, "wire fence");
    EXPECT_STREQ(fence->description, "wire fence");
    EXPECT_STREQ(fence->symbol, "SPT10");
}

TEST_F(CodeImporters, TolvikFieldCodeList)
{
    // A line needs at least four fields, the fourth being the layer. Existing codes are
    // overwritten, so with EP twice in the file both lines count, though the table gains one row.
    run_text_cases(import_tolvik_codes, "codes.fcl",
                   {
                       {"new codes", "EP,Y,N,EDGE,Edge of pavement\nFL,1,1,FLOW\n", {"TC", "EP", "FL"}, 2},
                       {"an existing code updated", "TC,N,N,CURB,Top of curb\n", {"TC"}, 1},
                       {"a line without a layer skipped", "EP,Y,N\nAB\n", {"TC"}, 0},
                       {"twice in the file", "EP,Y,N,E1\nEP,N,N,E2,Second\n", {"TC", "EP"}, 2},
                   },
                   true);
    free_code_table();
    // Two rows with the same code, to see that an update does not stop at the first one.
    make_table({"EP", "TC", "EP"});
    // The name is the rest of the line after the fourth comma, so "Edge, paved" stays whole. The
    // flags give the entity type: Y,N is 2 and Y,Y is 3, but 0,1 is 0, so the second flag has no
    // effect without the first. FL has no name and gets its code as full name and description.
    import_tolvik_codes(file("u.fcl", "EP,Y,N,EDGE,Edge, paved\nFL,Y,Y,FLOW\nPT,0,1,PTS,Spot\n").c_str());
    int updated = 0;
    for (FieldCodeDef* d = rooter; d; d = d->next)
        if (!std::strcmp(d->code, "EP")) {
            ++updated;
            EXPECT_STREQ(d->layer, "EDGE");
            EXPECT_STREQ(d->fullName, "Edge, paved");
            EXPECT_EQ(d->entityType, 2);
        }
    EXPECT_EQ(updated, 2) << "both rows of a code that stands twice";
    EXPECT_EQ(def_of("FL")->entityType, 3);
    EXPECT_STREQ(def_of("FL")->fullName, "FL");
    EXPECT_STREQ(def_of("FL")->description, "FL");
    EXPECT_STREQ(def_of("FL")->symbol, "SPT10");
    EXPECT_EQ(def_of("PT")->entityType, 0);
}

TEST_F(CodeImporters, EaglePointFieldCodeList)
{
    const std::string line14 = ",0,0,0,0,0,0,0,0";  // fields 7 to 14 after field 6
    // A line needs 14 fields: the MH line has 13 and is skipped, while the TC line reaches 14
    // through line14. A comma inside braces does not separate fields.
    run_text_cases(import_eagle_point_codes, "ep.txt",
                   {
                       {"braces keep a comma", "tr, {Tree, oak} ,DTREE,0.5,VEG,3,a,b,1,c,0,d,e,f\n", {"TC", "TR"}, 1},
                       {"too few fields skipped", "MH,Manhole,CIR,1,UTIL,2,0,0,0,0,0,0,0\n", {"TC"}, 0},
                       {"existing code updated", "TC, Top,X,1,CURB,1" + line14 + "\n", {"TC"}, 1},
                   },
                   true);
    // Starts from an empty table, so the rows read below come from this one file.
    free_code_table();
    import_eagle_point_codes(file("e.txt", "tr , {Tree, oak} ,DTREE,0.5,VEG ,3,a,b,1,c,7,d,e,f\n"
                                           "MH,Manhole,CIR,1,UTIL,2,0,0,0,0,0,0,0,0\n"
                                           "SP,Spot,DOT,1,U,2,0,0,0,0,0,0,0,0\nPL,P,PLUS,1,U,2,0,0,0,0,0,0,0,0\n"
                                           "XX,x,X,1,U,2,0,0,0,0,0,0,0,0\nOT,o,MYSYM,1,U,2,0,0,0,0,0,0,0,0\n")
                                 .c_str());
    const FieldCodeDef* tr = def_of("TR");
    ASSERT_TRUE(tr);
    // The comma inside the braces is replaced by a blank, which next to the blank already there
    // makes two. The braces themselves are kept.
    EXPECT_STREQ(tr->description, "{Tree  oak}");
    EXPECT_STREQ(tr->symbol, "SPT59");
    EXPECT_STREQ(tr->layer, "VEG");
    // The one size in the line, 0.5, is used for the symbol and for the text.
    EXPECT_EQ(tr->symbolSize, 0.5);
    EXPECT_EQ(tr->textSize, 0.5);
    EXPECT_EQ(tr->color, 3);
    EXPECT_EQ(tr->nonSurface, 1);
    EXPECT_EQ(tr->entityType, 2);
    EXPECT_EQ(tr->attributeBlock, 5);
    // Known symbol names are translated, such as CIR to SPT4 and DOT to SPT0, and a name without a
    // translation, like MYSYM, is taken as it stands.
    const std::pair<const char*, const char*> symbols[] = {
        {"MH", "SPT4"}, {"SP", "SPT0"}, {"PL", "SPT9"}, {"XX", "SPT10"}, {"OT", "MYSYM"}};
    for (const auto& [code, symbol] : symbols) EXPECT_STREQ(def_of(code)->symbol, symbol) << code;
    EXPECT_EQ(def_of("MH")->entityType, 0);
}

TEST_F(CodeImporters, ConvertedDescKeys)
{
    // Fields 1 code, 2 description, 3 symbol, 5 layer, 15 separate layers, 22 symbol layer.
    auto key = [](const std::string& code, const std::string& desc, const std::string& symbol, const std::string& layer) {
        // The bars set the field numbers: ten after the layer in field 5 lead to field 15, and
        // seven more to field 22.
        return code + "|" + desc + "|" + symbol + "||" + layer + "||||||||||1|||||||SYM\n";
    };
    // The lambda supplies the symbol folder, which this importer takes as a second argument, so
    // that it fits the common signature.
    run_text_cases([](const char* p) { return import_converted_desc_keys(p, "/sym/"); }, "tmp.fld",
                   {
                       {"keys", key("EP", "Edge $1", "SPT10", "EDGE") + key("MH*", "Manhole$2", "mh.dwg", "UT"),
                        {"TC", "EP", "MH*"}, 2},
                       {"comments, short and narrow lines skipped", "# EP|x\nAB|c\n" + std::string("EP|a|b|c\n"),
                        {"TC"}, 0},
                       {"existing code dropped", key("TC", "Top", "", "CURB"), {"TC"}, 0},
                   },
                   false);
    free_code_table();
    import_converted_desc_keys(file("k.fld", key("EP", "Edge $1", "SPT10", "EDGE") + key("MH*", "Manhole$2", "mh.dwg", "UT")).c_str(), "/sym/");
    const FieldCodeDef* ep = def_of("EP");
    ASSERT_TRUE(ep);
    // The description is cut at the dollar sign and the blank before it goes as well: "Edge $1"
    // becomes "Edge".
    EXPECT_STREQ(ep->description, "Edge");
    EXPECT_STREQ(ep->fullName, "Edge");
    EXPECT_STREQ(ep->symbol, "SPT10");
    EXPECT_STREQ(ep->layer, "EDGE");
    EXPECT_EQ(ep->separateLayers, 1);
    EXPECT_STREQ(ep->symbolLayer, "SYM");
    EXPECT_STREQ(def_of("MH*")->description, "Manhole");
    // A drawing file name gets the symbol folder in front, whereas SPT10 above is left without it.
    EXPECT_STREQ(def_of("MH*")->symbol, "/sym/mh.dwg");
}

// Files that cannot be read at all, and fields wider than the definition's.
TEST_F(CodeImporters, FailuresAreReportedAndLongFieldsRefusedPerLine)
{
    // The importers that read text lines share their failure messages and run through the same
    // loop; the C&G importer reads fixed records and is checked separately below.
    const Importer text_importers[] = {import_tds_codes, import_tolvik_codes, import_eagle_point_codes,
                                       [](const char* p) { return import_converted_desc_keys(p, ""); }};
    const std::string missing = (dir / "missing.txt").string();
    // The length is given because a plain literal would end at the zero byte: 7 + 1 + 8 + 1 = 17
    // bytes.
    const std::string nul = file("nul.txt", std::string("EP edge\0pavement\n", 17));
    // There is no zero byte in this one; 70000 characters without a line end are enough to be
    // reported as binary data.
    const std::string noEnds = file("long.txt", std::string(70000, 'A'));
    for (const Importer& import : text_importers) {
        const ImportResult m = import(missing.c_str());
        EXPECT_EQ(m.count, 0);
        // Searched for instead of compared whole, because the system's error text may go on after
        // "No such file".
        EXPECT_NE(import_message(m).find("Imported 0 codes\nThe file " + missing + " could not be opened: No such file"),
                  std::string::npos)
            << import_message(m);
        for (const std::string& bin : {nul, noEnds}) {
            const ImportResult b = import(bin.c_str());
            EXPECT_EQ(b.count, 0);
            EXPECT_EQ(b.failure, "The file " + bin + " is not a code list: it holds binary data.");
        }
    }
    EXPECT_NE(import_cg_table(missing.c_str()).failure.find("could not be opened"), std::string::npos);
    // The table was empty at the start, and no failed import may leave a row in it.
    EXPECT_EQ(rooter, nullptr);

    const std::string code300(300, 'C');
    const std::string layer150(150, 'L');
    // The field member is the word the refusal must use for the part that was too long.
    struct LongCase {
        const char* name;
        Importer import;
        std::string text;
        const char* field;
    };
    // Each text has one part beyond its limit. In the LDD case the file's own symbol is short, and
    // the limit is passed only when the folder of 258 characters is put in front of "s.dwg".
    const LongCase cases[] = {
        {"TDS code", import_tds_codes, code300 + " text\n", "code"},
        {"TDS layer", import_tds_codes, "C " + layer150 + "\n", "layer"},
        {"TDS line", import_tds_codes, "C " + std::string(600, 't') + "\n", "line"},
        {"Tolvik layer", import_tolvik_codes, "C,Y,N," + layer150 + "\n", "layer"},
        {"Eagle Point layer", import_eagle_point_codes, "C,d,X,1," + layer150 + ",1,0,0,0,0,0,0,0,0\n", "layer"},
        {"LDD symbol", [](const char* p) { return import_converted_desc_keys(p, std::string(258, 'f').c_str()); },
         "C|d|s.dwg||L||||||||||1|||||||S\n", "symbol"},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file("wide.txt", "OK1 fine,Y,N,L|d|SPT10||L||||||||||1|||||||S\n" + c.text);
        const ImportResult r = c.import(path.c_str());
        ASSERT_EQ(r.refused.size(), 1u);
        // Tests the beginning of the message only; the limit that follows differs from field to
        // field.
        EXPECT_EQ(r.refused[0].rfind(path + " line 2: the " + c.field + " is longer than ", 0), 0u) << r.refused[0];
        for (const FieldCodeDef* d = rooter; d; d = d->next) EXPECT_LT(std::strlen(d->code), 256u);
        // The next case writes the same first line and must find an empty table again.
        free_code_table();
    }
}

// The buttons: the chooser, the import, the message box and the table marked changed.
TEST_F(CodeImporters, ButtonsAskForTheFileAndShowTheCount)
{
    bounded_copy(tmpdir, (dir.string() + "/").c_str());
    const std::string tds = file("tds.txt", "FENCE wire fence\nEP edge\n");
    const std::string binary = file("bin.txt", std::string("EP,a\0b", 6));
    // One answer for each button press below, in the same order: a good file, a cancelled chooser
    // and a binary file.
    answers("file \"TDS Code File To Import\" " + tds + "\nfile \"TDS Code File To Import\" cancel\n" +
            "file \"Eagle Point Field Code List To Import\" " + binary + "\n");
    import_tds_cb(nullptr, nullptr, 0);
    import_tds_cb(nullptr, nullptr, 0);
    import_eagle_point_cb(nullptr, nullptr, 0);
    expect_script_done();
    // Three presses give two boxes, since a cancelled chooser ends without a message.
    ASSERT_EQ(boxes.size(), 2u) << cadhost::transcript();
    EXPECT_EQ(boxes[0], "Imported 2 codes");
    EXPECT_EQ(boxes[1], "Imported 0 codes\nThe file " + binary + " is not a code list: it holds binary data.");
    EXPECT_EQ(defs_changed, 1);
    // Only the first import added rows; the cancelled and the failed one left them alone.
    EXPECT_EQ(table_codes(), (std::vector<std::string>{"FENCE", "EP"}));
}

TEST_F(CodeImporters, ConverterFailuresShowTheirMessage)
{
    // The slash at the end is needed, as the last check expects tmp.fld inside this folder.
    bounded_copy(tmpdir, (dir.string() + "/").c_str());
    ImportResult r;
    // No converter is loaded here: the invocation itself fails.
    EXPECT_FALSE(import_desc_keys_database("keys.mdb", &r));
    // The failure is shown to the user by the function itself, and its false result tells the
    // caller that there is nothing to import.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: conversion failed to run");
    EXPECT_TRUE(fs::exists(dir / "tmp.fld")) << "tmp.fld is made empty first";
}

}  // namespace
