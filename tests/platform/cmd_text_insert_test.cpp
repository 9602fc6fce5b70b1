/*
 * Makes texts and block inserts through command chains and through direct calls such as
 * insert_block_command, then checks the entities, their ATTRIBs and the transcript. Blocks come
 * from the support path, from a DXF symbol file the test writes, or from BLOCK, ATTDEF and ENDBLK
 * lists made in that order. Several tests insert a block, change its definitions and insert it
 * again, so that definitions remembered from the first insert would show. Others run the same
 * insert by two routes and compare the results. ATTREQ decides whether attribute answers are asked
 * for, so tests that depend on it being 0 force it first.
 */
#include "cadhost/commands.h"
#include "cadhost/support.h"
#include "cmd_test_util.h"
#include "db_records_text.h"

#include "cadhost/dbentities.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const double kPi = 3.14159265358979323846;

class TextInsertTest : public CommandTest {
protected:
    // The ATTRIB entities that follow the last INSERT: (tag, value) in order.
    std::vector<std::pair<std::string, std::string>> attributes()
    {
        // acdbEntLast gives the last main entity, which is the INSERT and not its ATTRIBs, while
        // acdbEntNext does step into them. The walk stops at the first other type, such as SEQEND.
        // The result is empty if the drawing is empty or the last entity has no ATTRIBs.
        std::vector<std::pair<std::string, std::string>> out;
        ads_name e, n;
        if (acdbEntLast(e) != RTNORM) return out;
        while (acdbEntNext(e, n) == RTNORM) {
            Chain d(acdbEntGet(n));
            if (d.str(0) != "ATTRIB") break;
            out.push_back({d.str(2), d.str(1)});
            e[0] = n[0];
            e[1] = n[1];
        }
        return out;
    }
};

// A symbol drawing of the test's own in a folder of its own.
std::string write_symbol(const std::string& test, const std::string& name)
{
    // The test's name keeps the folders of different tests apart. The caller removes the folder
    // when it is done.
    fs::path dir = fs::temp_directory_path() / ("cmd_text_insert_" + test);
    fs::create_directories(dir);
    std::ofstream f(dir / (name + ".dxf"), std::ios::binary);
    // The base point is (1, 0) and the file brings a nested block INNER. Its six entities are an
    // arc with a linetype the file does not define, an insert of INNER, and four ATTDEFs. Group 70
    // sets those apart: KIND is constant (2), P is preset (8), and A and B are asked for (0).
    f << "0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$INSBASE\r\n10\r\n1.0\r\n20\r\n0.0\r\n30\r\n0.0\r\n0\r\nENDSEC\r\n"
         "0\r\nSECTION\r\n2\r\nBLOCKS\r\n0\r\nBLOCK\r\n2\r\nINNER\r\n70\r\n0\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n"
         "0\r\nLINE\r\n5\r\n2A\r\n330\r\n1F\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbLine\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n"
         "11\r\n1\r\n21\r\n0\r\n31\r\n0\r\n0\r\nENDBLK\r\n0\r\nENDSEC\r\n"
         "0\r\nSECTION\r\n2\r\nENTITIES\r\n"
         "0\r\nARC\r\n8\r\nSYM\r\n6\r\nNOSUCHLT\r\n10\r\n1\r\n20\r\n0\r\n30\r\n0\r\n40\r\n1\r\n50\r\n0\r\n51\r\n90\r\n"
         "0\r\nINSERT\r\n8\r\n0\r\n2\r\nINNER\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n"
         "0\r\nATTDEF\r\n8\r\n0\r\n10\r\n2\r\n20\r\n0\r\n30\r\n0\r\n40\r\n0.5\r\n1\r\nC\r\n3\r\nconst\r\n2\r\nKIND\r\n70\r\n2\r\n"
         "0\r\nATTDEF\r\n8\r\n0\r\n10\r\n2\r\n20\r\n1\r\n30\r\n0\r\n40\r\n0.5\r\n1\r\nfirst\r\n3\r\nA\r\n2\r\nA\r\n70\r\n0\r\n"
         "0\r\nATTDEF\r\n8\r\n0\r\n10\r\n2\r\n20\r\n2\r\n30\r\n0\r\n40\r\n0.5\r\n1\r\npre\r\n3\r\nP\r\n2\r\nP\r\n70\r\n8\r\n"
         "0\r\nATTDEF\r\n8\r\n0\r\n10\r\n2\r\n20\r\n3\r\n30\r\n0\r\n40\r\n0.5\r\n1\r\nsecond\r\n3\r\nB\r\n2\r\nB\r\n70\r\n0\r\n"
         "0\r\nENDSEC\r\n0\r\nEOF\r\n";
    // The folder is returned, not the file: callers ask for the name with .dwg, and the .dxf file
    // written here has to answer for it.
    return dir.string();
}

}  // namespace

TEST_F(TextInsertTest, TextAsTheModuleSendsIt)
{
    // The rotation point lies straight above the insertion point, so the direction is 90 degrees,
    // stored as pi / 2.
    double ins[3] = {10, 5, 0}, rot[3] = {10, 6, 0};
    // Height asked: the current style has none.
    ASSERT_EQ(acedCommand(RTSTR, "_.TEXT", RTSTR, "_BL", RTPOINT, ins, RTREAL, 0.8, RTPOINT, rot, RTSTR, "A-1", 0), RTNORM);
    Chain t(last());
    EXPECT_EQ(t.str(0), "TEXT");
    EXPECT_EQ(t.str(1), "A-1");
    EXPECT_DOUBLE_EQ(real(t, 40), 0.8);
    EXPECT_NEAR(real(t, 50), kPi / 2, 1e-12) << "the angle toward the rotation point";
    EXPECT_EQ(integer(t, 72), 0);
    EXPECT_EQ(integer(t, 73), 1);
    // The rotation may also be a number, which is read in degrees and stored in radians. For a
    // justification such as _MC the given point goes into group 11, the alignment point.
    ASSERT_EQ(acedCommand(RTSTR, "_.TEXT", RTSTR, "Justify", RTSTR, "_MC", RTPOINT, ins, RTREAL, 1.0, RTREAL, 90.0,
                          RTSTR, "mid", 0),
              RTNORM);
    Chain m(last());
    EXPECT_EQ(integer(m, 72), 1);
    EXPECT_EQ(integer(m, 73), 2);
    EXPECT_NEAR(real(m, 50), kPi / 2, 1e-12) << "degrees";
    EXPECT_DOUBLE_EQ(pt(m, 11)[0], 10);
    // A style with a fixed height: no height is asked.
    ASSERT_TRUE(cadhost::ensure_text_style("FIXED", "romans", 2.5));
    // Since the height question is left out, the 0.0 after the point is the rotation. Were a
    // height still asked for, the 0.0 would be taken for it and the rest would shift by one.
    ASSERT_EQ(acedCommand(RTSTR, "_.TEXT", RTSTR, "_S", RTSTR, "FIXED", RTPOINT, ins, RTREAL, 0.0, RTSTR, "fx", 0), RTNORM);
    Chain f(last());
    EXPECT_DOUBLE_EQ(real(f, 40), 2.5);
    EXPECT_EQ(f.str(7), "FIXED");
    // An empty text ends the command with nothing drawn.
    size_t before = count();
    ASSERT_EQ(acedCommand(RTSTR, "_.TEXT", RTSTR, "_BL", RTPOINT, ins, RTREAL, 1.0, RTPOINT, rot, RTSTR, "", 0), RTNORM);
    EXPECT_EQ(count(), before);
    // Here the text answer is missing altogether, which is an error, unlike the empty answer above
    // that ends the command normally.
    EXPECT_EQ(acedCommand(RTSTR, "_.TEXT", RTSTR, "_BL", RTPOINT, ins, RTREAL, 1.0, RTPOINT, rot, 0), RTERROR);
    EXPECT_EQ(count(), before);
}

TEST_F(TextInsertTest, InsertLoadsASymbolFromTheSupportPath)
{
    EXPECT_FALSE(cadhost::block_exists("MH"));
    double at[3] = {100, 200, 0}, toward[3] = {100, 201, 0};
    // The block takes its name from the file name without folder and extension, so the path gives
    // MH. The drawing did not have it before, as the first check shows, so the insert has to load
    // it.
    ASSERT_EQ(acedCommand(RTSTR, "_.INSERT", RTSTR, "C:\\symbols\\MH.dwg", RT3DPOINT, at, RTREAL, 2.0, RTREAL, 2.0,
                          RT3DPOINT, toward, 0),
              RTNORM)
        << cadhost::transcript();
    EXPECT_TRUE(cadhost::block_exists("MH"));
    EXPECT_EQ(cadhost::block_entity_count("MH"), 3);
    Chain i(last());
    EXPECT_EQ(i.str(0), "INSERT");
    EXPECT_EQ(i.str(2), "MH");
    EXPECT_DOUBLE_EQ(real(i, 41), 2);
    EXPECT_NEAR(real(i, 50), kPi / 2, 1e-12);
    EXPECT_EQ(i.find(66), nullptr) << "no attributes";
    // A name without extension is looked for with .dwg added, and the message shows it that way.
    EXPECT_EQ(acedCommand(RTSTR, "_.INSERT", RTSTR, "NOSUCHSYMBOL", RT3DPOINT, at, 0), RTERROR);
    EXPECT_TRUE(has("\"NOSUCHSYMBOL.dwg\": Can't find file in search path."));
}

TEST_F(TextInsertTest, AttributesAreAnsweredInDefinitionOrder)
{
    double at[3] = {10, 10, 0}, toward[3] = {11, 10, 0};
    // With ATTREQ at 1 the chain must hold an answer for each definition that is asked for. The
    // same resbuf is used again below with the value 0.
    resbuf one;
    one.restype = RTSHORT;
    one.resval.rint = 1;
    cadhost::force_sysvar("ATTREQ", one);
    ASSERT_EQ(acedCommand(RTSTR, "_.INSERT", RTSTR, "SRVPNO0", RT3DPOINT, at, RTREAL, 1.0, RTREAL, 1.0, RT3DPOINT,
                          toward, RTSTR, "101", RTSTR, "12.35", RTSTR, "MH", 0),
              RTNORM);
    EXPECT_EQ(attributes(), (std::vector<std::pair<std::string, std::string>>{{"PT#", "101"}, {"ELEV2", "12.35"}, {"DESC2", "MH"}}));
    // A missing answer: nothing is made.
    size_t before = count();
    // One answer is given where three are needed. The INSERT must not stay behind with part of its
    // attributes, so the entity count is compared as well.
    EXPECT_EQ(acedCommand(RTSTR, "_.INSERT", RTSTR, "SRVPNO0", RT3DPOINT, at, RTREAL, 1.0, RTREAL, 1.0, RT3DPOINT,
                          toward, RTSTR, "102", 0),
              RTERROR);
    EXPECT_EQ(count(), before);
    // ATTREQ 0: the defaults, and no answers taken.
    one.resval.rint = 0;
    cadhost::force_sysvar("ATTREQ", one);
    ASSERT_EQ(acedCommand(RTSTR, "_.INSERT", RTSTR, "SRVPNO0", RT3DPOINT, at, RTREAL, 1.0, RTREAL, 1.0, RT3DPOINT, toward, 0),
              RTNORM);
    EXPECT_EQ(attributes(), (std::vector<std::pair<std::string, std::string>>{{"PT#", ""}, {"ELEV2", ""}, {"DESC2", ""}}));
}

TEST_F(TextInsertTest, ConstantPresetAndNestedBlocksOfASymbolFile)
{
    // The file's own definitions cover the cases in one insert: A and B take answers, P and KIND
    // do not.
    std::string folder = write_symbol(::testing::UnitTest::GetInstance()->current_test_info()->name(), "SIGN");
    double at[3] = {5, 5, 0};
    // Scale 2 and rotation 90: the attribute at (2,1) of base (1,0) lands at (5,5) + 2 * (-1, 1).
    ASSERT_EQ(acedCommand(RTSTR, "_.INSERT", RTSTR, (folder + "/SIGN.dwg").c_str(), RT3DPOINT, at, RTSTR, "2",
                          RTSTR, "", RTREAL, 90.0, RTSTR, "", RTSTR, "two", 0),
              RTNORM);
    EXPECT_TRUE(cadhost::block_exists("INNER")) << "a nested block of the file";
    // The block keeps its constant definition, so the count is the arc, the nested insert and four
    // ATTDEFs. The insert itself gets three ATTRIBs.
    EXPECT_EQ(cadhost::block_entity_count("SIGN"), 6);
    EXPECT_EQ(attributes(), (std::vector<std::pair<std::string, std::string>>{{"A", "first"}, {"P", "pre"}, {"B", "two"}}))
        << "constant attributes stay in the block, preset ones take no answer, Enter keeps the default";
    ads_name e, a;
    acdbEntLast(e);
    // The entity right after the INSERT is its first ATTRIB, A. Its definition lies (1, 1) from
    // the base point; a quarter turn makes that (-1, 1), the scale makes it (-2, 2), and from (5,
    // 5) it lands at (3, 7).
    acdbEntNext(e, a);
    Chain first(acdbEntGet(a));
    EXPECT_NEAR(pt(first, 10)[0], 3, 1e-12);
    EXPECT_NEAR(pt(first, 10)[1], 7, 1e-12);
    // The definition's height 0.5 times the scale 2 gives 1.0.
    EXPECT_DOUBLE_EQ(real(first, 40), 1.0) << "the height follows the scale";
    Chain block(acdbTblSearch("BLOCK", "SIGN", 0));
    EXPECT_DOUBLE_EQ(pt(block, 10)[0], 1) << "the base point of the drawing";
    fs::remove_all(folder);
}

namespace {

// Makes the block TAGGED with one attribute definition at its origin. The three lists must come in
// this order, because acdbEntMake gathers a block from BLOCK up to ENDBLK. A second call with the
// same name defines the block again. acdbEntMake leaves the lists with the caller, so each is
// released.
void define_tag_block(const char* tag, const char* value)
{
    double origin[3] = {0, 0, 0};
    resbuf* b = acutBuildList(RTDXF0, "BLOCK", 2, "TAGGED", 70, 2, 10, origin, 0);
    ASSERT_EQ(acdbEntMake(b), RTNORM);
    acutRelRb(b);
    resbuf* a = acutBuildList(RTDXF0, "ATTDEF", 8, "0", 10, origin, 40, 0.5, 1, value, 3, "Prompt", 2, tag, 70, 0, 0);
    ASSERT_EQ(acdbEntMake(a), RTNORM);
    acutRelRb(a);
    resbuf* e = acutBuildList(RTDXF0, "ENDBLK", 0);
    ASSERT_EQ(acdbEntMake(e), RTNORM);
    acutRelRb(e);
}


// The first entity (the ATTDEF) of the block TAGGED.
void first_tag_definition(ads_name def)
{
    // Group -2 of a block's table entry is the name of its first entity. If the block is missing,
    // the assertion leaves def as the caller set it, so callers check for a fatal failure before
    // they use it.
    Chain block(acdbTblSearch("BLOCK", "TAGGED", 0));
    ASSERT_NE(block.find(-2), nullptr);
    def[0] = block.find(-2)->resval.rlname[0];
    def[1] = block.find(-2)->resval.rlname[1];
}

// Gives the ATTDEF of the block TAGGED the default text through acdbEntMod.
void set_tag_default(const char* text)
{
    ads_name def = {0, 0};
    ASSERT_NO_FATAL_FAILURE(first_tag_definition(def));
    // The whole list is read, changed and handed back, since acdbEntMod takes the entity's data as
    // a list.
    resbuf* data = acdbEntGet(def);
    for (resbuf* r = data; r; r = r->rbnext)
        if (r->restype == 1) {
            // The list owns its strings and acutRelRb frees them, so the old text is freed and the
            // new one is a heap copy. A pointer to the argument itself would be freed at the end.
            acad_free(r->resval.rstring);
            r->resval.rstring = acad_strdup(text);
        }
    ASSERT_EQ(acdbEntMod(data), RTNORM);
    acutRelRb(data);
}

}  // namespace

// The definitions of a block are taken from the last insert of it only while the block is as it
// was: a changed definition and a redefined block are seen by the next insert.
TEST_F(TextInsertTest, InsertSeesChangedAttributeDefinitions)
{
    // With ATTREQ at 0 the ATTRIB values are the defaults of the definitions, so they show
    // directly which definitions the insert read.
    resbuf zero;
    zero.restype = RTSHORT;
    zero.resval.rint = 0;
    cadhost::force_sysvar("ATTREQ", zero);
    double at[3] = {10, 10, 0};
    auto insert = [&] {
        return acedCommand(RTSTR, "_.INSERT", RTSTR, "TAGGED", RT3DPOINT, at, RTREAL, 1.0, RTREAL, 1.0, RTREAL, 0.0, 0);
    };
    define_tag_block("KIND", "old");
    ASSERT_EQ(insert(), RTNORM);
    EXPECT_EQ(attributes(), (std::vector<std::pair<std::string, std::string>>{{"KIND", "old"}}));

    // Only the default text changes here. The block keeps its name and its number of entities, so
    // neither of those could reveal the change.
    ASSERT_NO_FATAL_FAILURE(set_tag_default("new"));
    ASSERT_EQ(insert(), RTNORM);
    EXPECT_EQ(attributes(), (std::vector<std::pair<std::string, std::string>>{{"KIND", "new"}}));

    // Now the block is defined again under the same name, and the tag differs as well as the
    // value.
    define_tag_block("OTHER", "x");
    ASSERT_EQ(insert(), RTNORM);
    EXPECT_EQ(attributes(), (std::vector<std::pair<std::string, std::string>>{{"OTHER", "x"}}));
}

// A definition changed in place through the object interface between two inserts is seen by the
// second: erased, or given a colour.
TEST_F(TextInsertTest, InsertSeesDefinitionsChangedThroughTheObjectInterface)
{
    // One way to change the definition, with what the next insert must then give. The function
    // gets the ATTDEF open for writing and must leave closing it to the loop.
    struct Change {
        const char* name;
        std::function<void(AcDbEntity*)> make;
        std::vector<std::pair<std::string, std::string>> attributes;
        int colour;  // of the first ATTRIB, -1 for none
    };
    // An erased definition gives no ATTRIB at all. A coloured one still gives its old value, and
    // the colour must pass on to the ATTRIB.
    const std::vector<Change> changes = {
        {"erased", [](AcDbEntity* e) { EXPECT_EQ(e->erase(), Acad::eOk); }, {}, -1},
        {"coloured", [](AcDbEntity* e) { EXPECT_EQ(e->setColorIndex(3), Acad::eOk); }, {{"KIND", "old"}}, 3},
    };
    double at[3] = {10, 10, 0}, toward[3] = {11, 10, 0};
    auto answer = [](const char*, const char*) { return ""; };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // The block is defined afresh for each case, so the erased definition of the first does
        // not carry over into the second.
        define_tag_block("KIND", "old");
        // This insert reads the definition before it is changed. Without it nothing could have
        // been remembered, and the second insert would prove nothing.
        ASSERT_EQ(cadhost::insert_block_command("TAGGED", at, 1.0, 1.0, toward, "TAGGED", answer), RTNORM);
        ASSERT_EQ(attributes(), (std::vector<std::pair<std::string, std::string>>{{"KIND", "old"}}));
        ads_name def = {0, 0};
        ASSERT_NO_FATAL_FAILURE(first_tag_definition(def));
        AcDbObjectId id;
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbGetObjectId(id, def), Acad::eOk);
        ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
        c.make(e);
        // The definition is closed before the next insert, which has to read it again.
        e->close();
        ASSERT_EQ(cadhost::insert_block_command("TAGGED", at, 1.0, 1.0, toward, "TAGGED", answer), RTNORM);
        EXPECT_EQ(attributes(), c.attributes);
        // The erased case has no ATTRIB whose colour could be read.
        if (c.colour < 0) continue;
        ads_name last, first;
        ASSERT_EQ(acdbEntLast(last), RTNORM);
        ASSERT_EQ(acdbEntNext(last, first), RTNORM);
        Chain attrib(acdbEntGet(first));
        EXPECT_EQ(integer(attrib, 62), c.colour);
    }
}

// insert_block_command reads the definitions once for its answers and its INSERT; a call that failed
// before its INSERT read them leaves nothing that keeps the next call from seeing a changed one.
TEST_F(TextInsertTest, InsertWithoutAChainSeesDefinitionsChangedAfterAFailedOne)
{
    define_tag_block("KIND", "old");
    double at[3] = {10, 10, 0}, toward[3] = {11, 10, 0};
    std::vector<std::string> defaults;
    // Notes the default it is offered and answers with an empty string, which accepts that
    // default. The list thus shows which definitions a call read, even if the call fails later.
    auto answer = [&](const char*, const char* value) {
        defaults.push_back(value);
        return "";
    };
    // A zero scale makes the call fail, but only after it has read the definitions and asked for
    // an answer: defaults already holds "old" at this point.
    EXPECT_EQ(cadhost::insert_block_command("TAGGED", at, 0.0, 0.0, toward, "TAGGED", answer), RTERROR) << "scale 0";
    ASSERT_NO_FATAL_FAILURE(set_tag_default("new"));
    ASSERT_EQ(cadhost::insert_block_command("TAGGED", at, 1.0, 1.0, toward, "TAGGED", answer), RTNORM);
    // One entry comes from each call. A second "old" would mean that the failed call's reading was
    // used again.
    EXPECT_EQ(defaults, (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(attributes(), (std::vector<std::pair<std::string, std::string>>{{"KIND", "new"}}));
}

// The module's INSERT without a chain: the same entities and transcript as the chain with the same
// answers; the answers asked for exactly the prompted definitions.
TEST_F(TextInsertTest, InsertWithoutAChainIsTheChainsInsert)
{
    std::string folder = write_symbol(::testing::UnitTest::GetInstance()->current_test_info()->name(), "SIGN");
    const std::string path = folder + "/SIGN.dwg";
    // The scales differ and the direction (-0.5, 1.25) is no multiple of a right angle, so neither
    // route can agree by a special case.
    double at[3] = {5, 5, 0}, toward[3] = {4.5, 6.25, 0};
    cadhost::clear_transcript();
    ASSERT_EQ(acedCommand(RTSTR, "_.INSERT", RTSTR, path.c_str(), RT3DPOINT, at, RTREAL, 2.0, RTREAL, 3.0, RT3DPOINT,
                          toward, RTSTR, "one", RTSTR, "", 0),
              RTNORM);
    // The echo and the attributes are copied now, because the transcript is cleared and the last
    // entity changes with the next insert.
    const std::string chainEcho = cadhost::transcript();
    const auto chainAttributes = attributes();
    std::vector<std::string> asked;
    cadhost::clear_transcript();
    // The callback stands in for the end of the chain: it is given the tag and default of a
    // definition and returns the text a chain would hold there. "one" goes to A, and the empty
    // answer leaves B at "second", as in the chain above.
    ASSERT_EQ(cadhost::insert_block_command(path.c_str(), at, 2.0, 3.0, toward, "sign",
                                            [&](const char* tag, const char* value) {
                                                asked.push_back(std::string(tag) + "=" + value);
                                                return asked.size() == 1 ? "one" : "";
                                            }),
              RTNORM);
    EXPECT_EQ(cadhost::transcript(), chainEcho);
    EXPECT_EQ(attributes(), chainAttributes);
    EXPECT_EQ(asked, (std::vector<std::string>{"A=first", "B=second"})) << "neither the constant nor the preset one";
    // A block without definitions: no answers; ATTREQ 0: none asked.
    EXPECT_EQ(cadhost::insert_block_command("INNER", at, 1, 1, toward, "INNER", [&](const char*, const char*) {
                  ADD_FAILURE() << "asked";
                  return "";
              }),
              RTNORM);
    resbuf zero;
    zero.restype = RTSHORT;
    zero.resval.rint = 0;
    cadhost::force_sysvar("ATTREQ", zero);
    EXPECT_EQ(cadhost::insert_block_command("SIGN", at, 1, 1, toward, "SIGN", [&](const char*, const char*) {
                  ADD_FAILURE() << "asked";
                  return "";
              }),
              RTNORM);
    // Without questions the asked definitions take their defaults, and the preset P still gets its
    // ATTRIB.
    EXPECT_EQ(attributes(), (std::vector<std::pair<std::string, std::string>>{{"A", "first"}, {"P", "pre"}, {"B", "second"}}));
    fs::remove_all(folder);
}

TEST_F(TextInsertTest, BlockAttributesAreTheAttribsThatFollowTheInsert)
{
    double at[3] = {10, 10, 0}, toward[3] = {11, 10, 0};
    ASSERT_EQ(acedCommand(RTSTR, "_.INSERT", RTSTR, "SRVPNO0", RT3DPOINT, at, RTREAL, 1.0, RTREAL, 1.0, RT3DPOINT,
                          toward, RTSTR, "101", RTSTR, "12.35", RTSTR, "MH", 0),
              RTNORM);
    ads_name insert;
    ASSERT_EQ(acdbEntLast(insert), RTNORM);
    // The line makes the INSERT no longer the last entity. It is also the entity without ATTRIBs
    // that is tried below.
    ASSERT_EQ(acedCommand(RTSTR, "_.LINE", RT3DPOINT, at, RT3DPOINT, toward, RTSTR, "", 0), RTNORM);
    std::vector<std::string> seen, values;
    ads_name ent, next;
    // A second walk with acdbEntNext runs beside the returned list, starting at the INSERT. Each
    // returned attribute must be the next entity of that walk, which proves the order and that
    // none is left out in between.
    ads_name_set(insert, ent);
    for (const cadhost::BlockAttribute& a : cadhost::block_attributes(insert)) {
        ASSERT_EQ(acdbEntNext(ent, next), RTNORM);
        EXPECT_TRUE(ads_name_equal(a.ent, next)) << a.tag;
        // The value and layer are the entity's groups 1 and 8.
        resbuf* data = acdbEntGet(next);
        ASSERT_NE(data, nullptr);
        // Pairs a group code with the string block_attributes gave for it, so both are compared
        // with the entity's own data by the same search.
        for (const auto& [code, given] : {std::pair{1, &a.value}, std::pair{8, &a.layer}}) {
            const resbuf* rb = data;
            while (rb && rb->restype != code) rb = rb->rbnext;
            ASSERT_NE(rb, nullptr) << code;
            EXPECT_EQ(*given, rb->resval.rstring) << a.tag << " " << code;
        }
        acutRelRb(data);
        ads_name_set(next, ent);
        seen.push_back(a.tag);
        values.push_back(a.value);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"PT#", "ELEV2", "DESC2"}));
    EXPECT_EQ(values, (std::vector<std::string>{"101", "12.35", "MH"}));
    ads_name line;
    ASSERT_EQ(acdbEntLast(line), RTNORM);
    EXPECT_TRUE(cadhost::block_attributes(line).empty()) << "no ATTRIB follows";
    // Both a zero name and one with a changed second half must give an empty list and not be
    // followed.
    ads_name none = {0, 0};
    EXPECT_TRUE(cadhost::block_attributes(none).empty());
    ads_name stale = {insert[0], insert[1] + 1};
    EXPECT_TRUE(cadhost::block_attributes(stale).empty()) << "a name of another drawing";
}

TEST_F(TextInsertTest, InsertTakesEachAnswerAsItIsGiven)
{
    std::string folder = write_symbol(::testing::UnitTest::GetInstance()->current_test_info()->name(), "SIGN");
    const std::string path = folder + "/SIGN.dwg";
    double at[3] = {5, 5, 0}, toward[3] = {6, 5, 0};
    const std::string longAnswer(300, 'x');  // longer than the room an echo line starts with
    // The first run brings the block in from its file. Its transcript is thrown away, so both runs
    // that are compared start with the block already defined.
    ASSERT_EQ(acedCommand(RTSTR, "_.INSERT", RTSTR, path.c_str(), RT3DPOINT, at, RTREAL, 1.0, RTREAL, 1.0, RT3DPOINT,
                          toward, RTSTR, longAnswer.c_str(), RTSTR, "two", 0),
              RTNORM);
    cadhost::clear_transcript();
    ASSERT_EQ(acedCommand(RTSTR, "_.INSERT", RTSTR, path.c_str(), RT3DPOINT, at, RTREAL, 1.0, RTREAL, 1.0, RT3DPOINT,
                          toward, RTSTR, longAnswer.c_str(), RTSTR, "two", 0),
              RTNORM);
    const std::string chainEcho = cadhost::transcript();
    const auto chainAttributes = attributes();
    // The answers come in one buffer the next answer overwrites.
    std::string buffer;
    // Both answers go through this one string, first the 300 characters and then "two". If
    // insert_block_command kept the returned pointer instead of using the text at once, A would no
    // longer hold its long answer.
    int asked = 0;
    cadhost::clear_transcript();
    ASSERT_EQ(cadhost::insert_block_command(path.c_str(), at, 1.0, 1.0, toward, "SIGN",
                                            [&](const char*, const char*) {
                                                buffer = ++asked == 1 ? longAnswer : "two";
                                                return buffer.c_str();
                                            }),
              RTNORM);
    EXPECT_EQ(cadhost::transcript(), chainEcho);
    EXPECT_EQ(attributes(), chainAttributes);
    // Comparing with fixed values too rules out that both routes cut or mix up the answers in the
    // same way.
    EXPECT_EQ(attributes(),
              (std::vector<std::pair<std::string, std::string>>{{"A", longAnswer}, {"P", "pre"}, {"B", "two"}}));
    fs::remove_all(folder);
}

TEST_F(TextInsertTest, LabelTextTakesTheCurrentStyle)
{
    ASSERT_TRUE(cadhost::ensure_text_style("LBL", "romans"));
    // These points have two coordinates, unlike those of the chains. The second lies to the right
    // of the first, so the text is horizontal.
    const double at[2] = {1, 2}, toward[2] = {2, 2};
    // TEXTSTYLE changed between texts: each text takes the style current when it is made.
    for (const char* style : {"LBL", "Standard", "LBL", "LBL"}) {
        // The string is not copied, only its address is put in the resbuf; the cast is needed
        // because rstring is not const.
        resbuf v{};
        v.restype = RTSTR;
        v.resval.rstring = const_cast<char*>(style);
        ASSERT_EQ(acedSetVar("TEXTSTYLE", &v), RTNORM) << style;
        ASSERT_EQ(cadhost::text_justified_command("_BL", at, 0.5, toward, "label"), RTNORM) << style;
        Chain t(last());
        EXPECT_EQ(t.str(7), style);
    }
}

namespace {

// The block TAGS: attribute definitions plain, coloured with a style, aligned, preset, constant,
// on a layer of their own; `second` gives it other definitions (a block defined again).
void define_tags_block(bool second)
{
    // The base point is (1, 2) and not the origin, so an insert that forgot to subtract it would
    // place the ATTRIBs wrongly.
    double base[3] = {1, 2, 0}, a[3] = {2, 2, 0}, b[3] = {3, 1.5, 0}, c[3] = {1, 4, 0}, c2[3] = {5, 4, 0};
    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "TAGS", 70, 2, 10, base, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 8, "0", 10, base, 11, a, 0)), RTNORM);
    // Defined again, the first definition has another tag and another default, A2 with "two" in
    // place of A with "one".
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTDEF", 8, "0", 10, a, 40, 0.5, 1, second ? "two" : "one", 3, "A", 2,
                                 second ? "A2" : "A", 70, 0, 0)),
              RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTDEF", 8, "0", 62, 3, 10, b, 40, 0.25, 1, "", 3, "B", 2, "B", 70, 0, 50,
                                 0.3, 41, 0.8, 7, "LBL", 0)),
              RTNORM);
    // C has an alignment point of its own in group 11. Leaving it out the second time lowers the
    // definitions asked for from four (A, B, C, O) to three (A2, B, O), which is why later cases
    // give three answers.
    if (!second) {
        ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTDEF", 8, "0", 10, c, 40, 0.5, 1, "mid", 3, "C", 2, "C", 70, 0, 72, 1,
                                     11, c2, 74, 2, 0)),
                  RTNORM);
    }
    // The preset P takes no answer but does get an ATTRIB. The constant K after it gets neither.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTDEF", 8, "0", 10, c, 40, 0.5, 1, "pre", 3, "P", 2, "P", 70, 8, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTDEF", 8, "0", 10, c, 40, 0.5, 1, "K", 3, "K", 2, "K", 70, 2, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTDEF", 8, "OWNATT", 10, b, 40, 0.5, 1, "own", 3, "O", 2, "O", 70, 0, 0)),
              RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
}

// One insert of the table: a block defined again first, a current layer that may not exist yet.
struct InsertCase {
    const char* name;
    // Cases run in order on one drawing, so what a case changes stays changed for those after it.
    // A null field therefore means the value left by earlier cases, not a default.
    bool redefine;
    const char* layer;  // CLAYER, or null to leave it
    double at[3], xs, ys, toward[3];
    // One entry for each definition asked for, in the order of the block. The number depends on
    // whether the block has been defined again by then.
    std::vector<const char*> answers;  // "" takes the default
    const char* colour = nullptr;      // CECOLOR, or null to leave it
    const char* linetype = nullptr;    // CELTYPE, or null to leave it
    bool paper = false;                // paper space made current
};

// The order matters. The redefined block holds from the fifth case on, and layer PTS stays current
// until MORE replaces it. The last case sets the colour back to BYLAYER but inherits the linetype,
// and paper space comes last because no case switches back. The fourth case has unequal scales,
// one of them negative, and an elevation of 1.
const std::vector<InsertCase>& insert_cases()
{
    static const std::vector<InsertCase> cases = {
        {"answered", false, nullptr, {10, 10, 0}, 1, 1, {11, 10, 0}, {"x1", "x2", "x3", "x4"}},
        {"defaults", false, nullptr, {12, 10, 0}, 1, 1, {12, 11, 0}, {"", "", "", ""}},
        {"new layer", false, "PTS", {14, 10, 0}, 1, 1, {15, 10, 0}, {"a", "", "c", ""}},
        {"turned and scaled", false, nullptr, {16, 10, 1}, 2.5, -0.75, {15, 9, 0}, {"t", "u", "", "w"}},
        {"redefined", true, nullptr, {18, 10, 0}, 1, 1, {19, 10, 0}, {"r", "s", "q"}},
        {"another new layer", false, "MORE", {20, 10, 0}, 0.5, 0.5, {20, 9, 0}, {"", "y", "z"}},
        {"coloured with a linetype", false, "LINED", {22, 10, 0}, 1, 1, {23, 10, 0}, {"k", "", ""}, "1", "CONTINUOUS"},
        {"in paper space", false, nullptr, {24, 10, 0}, 1, 1, {25, 10, 0}, {"p", "", ""}, "BYLAYER", nullptr, true},
    };
    return cases;
}

// A text system variable forced, unless value is null.
void force_text(const char* name, const char* value)
{
    if (!value) return;
    resbuf v{};
    v.restype = RTSTR;
    v.resval.rstring = const_cast<char*>(value);
    cadhost::force_sysvar(name, v);
}

// What a case changes before its insert: the block defined again, the current layer, colour,
// linetype and space.
void prepare_insert_case(const InsertCase& c)
{
    if (c.redefine) {
        ASSERT_NO_FATAL_FAILURE(define_tags_block(true));
    }
    force_text("CLAYER", c.layer);
    force_text("CECOLOR", c.colour);
    force_text("CELTYPE", c.linetype);
    if (c.paper) {
        // TILEMODE must be 0 before CVPORT can be 1, as paper space can be current only in a
        // layout.
        resbuf tile{}, port{};
        tile.restype = port.restype = RTSHORT;
        tile.resval.rint = 0;
        port.resval.rint = 1;
        ASSERT_EQ(acedSetVar("TILEMODE", &tile), RTNORM);
        ASSERT_EQ(acedSetVar("CVPORT", &port), RTNORM);
    }
}

// The table made with insert_block_command; the list of each entity it made is kept in made.
void insert_the_cases(std::vector<resbuf*>* made)
{
    for (const InsertCase& c : insert_cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(prepare_insert_case(c));
        // The count starts again for each case. Questions beyond the listed answers get an empty
        // string and so the default.
        size_t asked = 0;
        auto answer = [&](const char*, const char*) { return asked < c.answers.size() ? c.answers[asked++] : ""; };
        ASSERT_EQ(cadhost::insert_block_command("TAGS", c.at, c.xs, c.ys, c.toward, "TAGS", answer), RTNORM);
    }
    ads_name e;
    // The walk starts at the first entity of the drawing and steps into ATTRIBs and SEQENDs, so
    // made holds them in the order they must be made again. The same name serves as input and
    // output. The caller owns the lists and has to release them.
    for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e)) made->push_back(acdbEntGet(e));
}

// The same table made by acdbEntMake of the lists insert_block_command made, each given its groups in
// reverse order without the subclass markers and the groups of the drawing's own.
void make_the_cases_generally(const std::vector<resbuf*>& made)
{
    // Runs on through all cases and is not reset, since made is one flat sequence.
    size_t next = 0;
    for (const InsertCase& c : insert_cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(prepare_insert_case(c));
        // Takes the lists up to and including one SEQEND, which is one insert. Before the block is
        // defined again that is seven lists: the INSERT, the ATTRIBs A, B, C, P and O, and the
        // SEQEND. Stopping there lets the next case change the layer or block at the same point as
        // in the first run.
        for (bool ended = false; !ended && next < made.size(); ++next) {
            std::vector<const resbuf*> kept;
            const resbuf* type = nullptr;
            // Group 0 is set aside because a list for acdbEntMake must begin with the type. The
            // entity name, handle, owner and subclass markers are dropped, as the drawing has to
            // supply them itself.
            for (const resbuf* r = made[next]; r; r = r->rbnext) {
                if (r->restype == 0) type = r;
                else if (r->restype != -1 && r->restype != 5 && r->restype != 330 && r->restype != 100) kept.push_back(r);
            }
            ASSERT_NE(type, nullptr);
            resbuf* list = acutBuildList(RTDXF0, type->resval.rstring, 0);
            resbuf* tail = list;
            // The reverse order shows that the resulting record does not depend on the order in
            // which the groups were given.
            for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
                tail = tail->rbnext = acutNewRb((*it)->restype);
                // A string needs its own copy, or two lists would free the same memory. Other
                // values lie in the resbuf itself and can be assigned.
                if (cadhost::value_kind((*it)->restype) == cadhost::ValueKind::String)
                    tail->resval.rstring = acad_strdup((*it)->resval.rstring);
                else
                    tail->resval = (*it)->resval;
            }
            const std::string typeName = type->resval.rstring;
            ended = typeName == "SEQEND";
            ASSERT_EQ(make(list), RTNORM) << typeName << " " << errno_value();
        }
    }
    // No list may be left over, which would mean that the first run made more entities than one
    // insert for each case.
    EXPECT_EQ(next, made.size());
}

}  // namespace

// The attribute-block INSERT made from the definitions and answers in normal form: the same records
// (groups, their order, handles, owners) and the same new layers as the general entity making of
// the same entities, for a table of inserts.
TEST_F(TextInsertTest, InsertInNormalFormIsTheGeneralEntityMaking)
{
    // Both runs must start from the same state, or handles and layers would differ for reasons
    // unrelated to the inserts. System variables are reset too, because the cases leave a current
    // layer, colour, linetype and paper space behind.
    auto prepare = [] {
        cadhost::reset_sysvars();
        cadhost::reset_drawing();
        cadhost::reset_commands();
        ASSERT_TRUE(cadhost::ensure_text_style("LBL", "romans"));
        ASSERT_NO_FATAL_FAILURE(define_tags_block(false));
    };
    ASSERT_NO_FATAL_FAILURE(prepare());
    std::vector<resbuf*> made;
    ASSERT_NO_FATAL_FAILURE(insert_the_cases(&made));
    // The records are taken as text now, since the second prepare clears the drawing. The lists in
    // made are separate from it and stay usable.
    const std::string direct = drawing_records();
    // These checks make sure the text really shows the effects of the cases. Two runs that both
    // ignored a setting would otherwise compare equal.
    ASSERT_NE(direct.find("LAYER owner"), std::string::npos);
    EXPECT_NE(direct.find(" PTS\n"), std::string::npos) << "the new layer made";
    EXPECT_NE(direct.find("  62 1 0 0 \n"), std::string::npos) << "CECOLOR taken";
    EXPECT_NE(direct.find("  6 0 0 0 CONTINUOUS\n"), std::string::npos) << "CELTYPE taken";
    EXPECT_NE(direct.find("  67 1 0 0 \n"), std::string::npos) << "paper space taken";
    ASSERT_NO_FATAL_FAILURE(prepare());
    ASSERT_NO_FATAL_FAILURE(make_the_cases_generally(made));
    EXPECT_EQ(drawing_records(), direct);
    // Kept until here because the second run read its entities from these lists.
    for (resbuf* r : made) acutRelRb(r);
}
