// Symbol blocks: insertion with attribute answers, drawing files, attribute definitions.
#include "drawing/symbol_blocks.h"
#include "point_fixture.h"

#include "engine/codetable.h"

#include "common/test_folder.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks block insertion and the reading of attribute definitions by looking at what ends up in
// the drawing. A test either builds its block with define_block or names one that has to be found
// as a drawing file, then calls InsertBlock or get_symbol_attdefs. attributes_of_last and
// last_type start from the newest entity, so they have to run before anything else is added. The
// points at and east differ by one unit in x, which gives the inserts a direction along the x
// axis.
class PointSymbols : public PointDrawingTest {
protected:
    const double at[3] = {10, 20, 0};
    const double east[3] = {11, 20, 0};

    // Defines a block in the drawing from (tag, default, flags) attribute definitions and a circle.
    static void define_block(const char* name, const std::vector<std::tuple<const char*, const char*, int>>& defs)
    {
        const double o[3] = {0, 0, 0};
        // A block is made by a run of acdbEntMake calls: the BLOCK header, its entities, then
        // ENDBLK. The order is fixed, and the definition is complete only after ENDBLK. Bit 2 in
        // group 70 of the header says that the block carries attribute definitions.
        Chain head(acutBuildList(RTDXF0, "BLOCK", 2, name, 70, 2, 10, o, 0));
        // A failed ASSERT returns from this helper only; the calling test carries on and then
        // fails at its own checks.
        ASSERT_EQ(acdbEntMake(head.rb), RTNORM);
        Chain circle(acutBuildList(RTDXF0, "CIRCLE", 10, o, 40, 0.5, 0));
        ASSERT_EQ(acdbEntMake(circle.rb), RTNORM);
        double y = 0;
        for (const auto& [tag, value, flags] : defs) {
            // The position moves down as a side effect of the initializer: the first definition
            // lies at y = -0.2, the second at -0.4.
            const double p[3] = {0.5, y -= 0.2, 0};
            // The tag also serves as the prompt (group 3). Group 70 takes the flags of the case: 2
            // makes the definition constant, 8 makes it preset, 0 leaves it prompting.
            Chain def(acutBuildList(RTDXF0, "ATTDEF", 10, p, 40, 0.1, 1, value, 3, tag, 2, tag, 70, flags, 0));
            ASSERT_EQ(acdbEntMake(def.rb), RTNORM);
        }
        Chain end(acutBuildList(RTDXF0, "ENDBLK", 0));
        ASSERT_EQ(acdbEntMake(end.rb), RTNORM);
    }
    // Tag=value of the ATTRIBs after the last INSERT.
    static std::vector<std::string> attributes_of_last()
    {
        std::vector<std::string> out;
        ads_name ent, next;
        // An empty drawing gives the same empty result as an insert without attributes, so tests
        // that expect none should check last_type as well.
        if (acdbEntLast(ent) != RTNORM) return out;
        // acdbEntLast returns the INSERT itself, not its attributes; acdbEntNext then steps into
        // the ATTRIBs that follow it. The first entity of another type, such as the closing
        // SEQEND, ends the walk.
        while (acdbEntNext(ent, next) == RTNORM) {
            ads_name_set(next, ent);
            Chain d(acdbEntGet(ent));
            if (d.str(0) != "ATTRIB") break;
            out.push_back(d.str(2) + "=" + d.str(1));
        }
        return out;
    }
    static std::string last_type()
    {
        ads_name ent;
        if (acdbEntLast(ent) != RTNORM) return "";
        return cadhost::entity_type(ent);
    }
    static AttributePair* pairs(const std::vector<std::pair<const char*, const char*>>& items)
    {
        AttributePair* head = nullptr;
        // tail is the address of the link to fill next, first head and then the next field of the
        // newest pair. This keeps the order of items and needs no special case for the first one;
        // no items give a null list.
        AttributePair** tail = &head;
        for (const auto& [tag, value] : items) {
            auto* p = new AttributePair();
            p->tag = tag;
            p->value = value;
            *tail = p;
            tail = &p->next;
        }
        return head;
    }
};

TEST_F(PointSymbols, AnswersStandardAndCustomAttributesInDefinitionOrder)
{
    define_block("ROOMS", {{"PT#", "", 0}, {"DESC2", "", 0}, {"ROOM", "0", 0}, {"FLOOR", "G", 0}});
    // The custom tag is given in lower case and still has to answer ROOM. FLOOR gets no answer and
    // keeps its default G, and the elevation 55.2 has no definition here, so it must not slip into
    // another prompt.
    AttributePair* custom = pairs({{"room", "12"}});
    ASSERT_EQ(InsertBlock("ROOMS", at, 1, 1, east, "101", "55.2", "MH", custom), 1);
    // InsertBlock leaves the custom list to its caller, which releases it after the call.
    free_attribute_list(custom);
    EXPECT_EQ(last_type(), "INSERT");
    EXPECT_EQ(attributes_of_last(), (std::vector<std::string>{"PT#=101", "DESC2=MH", "ROOM=12", "FLOOR=G"}));
    const std::string echo = cadhost::transcript();
    EXPECT_NE(echo.find("INSERT"), std::string::npos);
}

TEST_F(PointSymbols, ConstantAndPresetDefinitionsGetNoAnswer)
{
    // FIXED is constant and leaves no ATTRIB at all; PRESET leaves one with its default but never
    // prompts. Were either counted as a prompt, the answer 1.5 would land on the wrong tag instead
    // of ELEV2.
    define_block("MIXED", {{"PT#", "", 0}, {"FIXED", "K", 2}, {"PRESET", "P", 8}, {"ELEV2", "", 0}});
    ASSERT_EQ(InsertBlock("MIXED", at, 1, 1, east, "7", "1.5", nullptr, nullptr), 1);
    EXPECT_EQ(attributes_of_last(), (std::vector<std::string>{"PT#=7", "PRESET=P", "ELEV2=1.5"}));
    AttributePair* list = nullptr;
    // The same two definitions are left out of the list, since it holds only those that take an
    // answer. Passing 1 keeps standard tags such as PT# in it.
    ASSERT_EQ(get_symbol_attdefs("MIXED", &list, 1), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->tag.buffer, "PT#");
    ASSERT_NE(list->next, nullptr);
    EXPECT_STREQ(list->next->tag.buffer, "ELEV2");
    EXPECT_EQ(list->next->next, nullptr);
    free_attribute_list(list);
}

TEST_F(PointSymbols, AttreqZeroKeepsTheDefaults)
{
    define_block("DEFS", {{"PT#", "none", 0}, {"DESC2", "d", 0}});
    // With ATTREQ at 0 the INSERT command asks for no attribute values, so 9 and X must not be
    // sent as answers and both defaults stay.
    set_sysvar_short("ATTREQ", 0);
    ASSERT_EQ(InsertBlock("DEFS", at, 1, 1, east, "9", nullptr, "X", nullptr), 1);
    EXPECT_EQ(attributes_of_last(), (std::vector<std::string>{"PT#=none", "DESC2=d"}));
}

TEST_F(PointSymbols, BadScaleAndMissingBlockInsertNothing)
{
    // The zero scale is refused before the block is looked up: SPT1 can be loaded from the
    // library, yet it is still absent afterwards.
    EXPECT_EQ(InsertBlock("SPT1", at, 0, 1, east, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(printed("\nError: invalid symbol size for InsertBlock()"));
    EXPECT_FALSE(cadhost::block_exists("SPT1"));
    // The message names the bare symbol: folder and extension are taken off the path first.
    EXPECT_EQ(InsertBlock("C:\\NOWHERE\\NOSUCH.dwg", at, 1, 1, east, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(printed("\nSymbol NOSUCH failed to be inserted.\n"));
    EXPECT_TRUE(cadhost::entity_handles().empty());
}

TEST_F(PointSymbols, MissingBlockIsReadFromTheLibrary)
{
    // The block is named after the file without folder or extension, so this path gives TREE.
    ASSERT_EQ(InsertBlock("C:\\symbols\\TREE.DWG", at, 2, 2, east, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(cadhost::block_exists("TREE"));
    EXPECT_EQ(last_type(), "INSERT");
    ads_name ent;
    acdbEntLast(ent);
    Chain d(acdbEntGet(ent));
    EXPECT_EQ(d.str(2), "TREE");
    // Group 41 is the x scale of the INSERT.
    EXPECT_DOUBLE_EQ(d.find(41)->resval.rreal, 2.0);
}

TEST_F(PointSymbols, SupdirFolderIsSearchedFirst)
{
    TestFolder supdir;
    const std::string folder = supdir.path().string();
    {
        // The stream lives in its own scope so that the file is flushed and closed before
        // InsertBlock reads it.
        std::ofstream f(folder + "/SPT1.dxf", std::ios::binary);
        f << "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n11\r\n5\r\n21\r\n0\r\n31\r\n0\r\n"
             "0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n11\r\n0\r\n21\r\n5\r\n31\r\n0\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
    }
    set_lisp_text("supdir", folder.c_str());
    ASSERT_EQ(InsertBlock("SPT1", at, 1, 1, east, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(cadhost::block_entity_count("SPT1"), 2);  // the supdir copy: two lines, no circle
}

TEST_F(PointSymbols, AttributeDefinitionsOfTheLibraryBlocks)
{
    AttributePair* list = nullptr;
    // Passing 0 leaves the standard tags out, so a block with nothing else succeeds with a null
    // list. A null list is therefore no sign of failure; the return value is.
    ASSERT_EQ(get_symbol_attdefs("SRVPNO1", &list, 0), 1);
    EXPECT_EQ(list, nullptr);  // only PT#, ELEV2 and DESC2
    EXPECT_TRUE(cadhost::block_exists("SRVPNO1"));
    // Lower case and an extension still lead to the library block. CODE and NOTE are the tags
    // beyond the standard ones, in definition order.
    ASSERT_EQ(get_symbol_attdefs("srvpno7.dwg", &list, 0), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->tag.buffer, "CODE");
    ASSERT_NE(list->next, nullptr);
    EXPECT_STREQ(list->next->tag.buffer, "NOTE");
    EXPECT_STREQ(list->next->value.buffer, "-");
    free_attribute_list(list);
    ASSERT_EQ(get_symbol_attdefs("LP", &list, 1), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->tag.buffer, "HEIGHT");
    EXPECT_STREQ(list->value.buffer, "10");
    free_attribute_list(list);
    // list last pointed at the HEIGHT entry, so the null below shows that a failed lookup also
    // resets the caller's pointer.
    EXPECT_EQ(get_symbol_attdefs("NOSUCHSYMBOL", &list, 1), 0);
    EXPECT_EQ(list, nullptr);
}

TEST_F(PointSymbols, EveryLibraryBlockInserts)
{
    const char* names[] = {"SRVPNO0", "SRVPNO1", "SRVPNO2", "SRVPNO3", "SRVPNO4", "SRVPNO5", "SRVPNO6", "SRVPNO7",
                           "SRVPNO8", "SRVPNO9", "SPT1",    "SPT2",    "SPT4",    "CP",      "BM",      "HYD",
                           "UP",      "VALVE",   "CB",      "LP",      "SIGN",    "TREE",    "MH",      "IRON",
                           "BLDGCOR"};
    for (const char* name : names) {
        // EXPECT keeps the loop going, so one broken symbol does not hide the others, and the
        // streamed name tells which one failed.
        EXPECT_EQ(InsertBlock(name, at, 1, 1, east, "1", "2", "3", nullptr), 1) << name;
        EXPECT_TRUE(cadhost::block_exists(name)) << name;
        EXPECT_GT(cadhost::block_entity_count(name), 0) << name;
    }
    EXPECT_EQ(cadhost::check_drawing(), "");
}

namespace {

// The first entity of a block definition.
bool first_of_block(const char* name, ads_name out)
{
    Chain block(acdbTblSearch("BLOCK", name, 0));
    // Group -2 of a block table record holds the name of the block's first entity. It is copied
    // out because the chain goes away on return.
    const resbuf* first = block.find(-2);
    if (!first) return false;
    ads_name_set(first->resval.rlname, out);
    return true;
}

// Sets group `code` of the n-th ATTDEF of a block definition (counted from 0).
void change_attdef(const char* block, int nth, int code, const char* text, int flags)
{
    ads_name ent, next;
    ASSERT_TRUE(first_of_block(block, ent));
    for (;;) {
        Chain d(acdbEntGet(ent));
        // The && counts down at ATTDEFs only, so the circle in front is skipped. For nth = 2 in
        // CHANGING, PT# takes it to 1, DESC2 to 0, and NOTE is the match.
        if (d.str(0) == "ATTDEF" && nth-- == 0) {
            for (resbuf* r = d.rb; r; r = r->rbnext) {
                // Group 70 is stored as a number and text is ignored, so callers may pass null
                // there; other codes are taken to hold strings.
                if (r->restype == code && code == 70) r->resval.rint = static_cast<short>(flags);
                else if (r->restype == code) {
                    // The chain owns its strings, so the old one is freed and the new one comes
                    // from the matching allocator.
                    acad_free(r->resval.rstring);
                    r->resval.rstring = acad_strdup(text);
                }
            }
            ASSERT_EQ(acdbEntMod(d.rb), RTNORM);
            return;
        }
        // At the end of the block acdbEntNext fails, which ends the otherwise endless loop with a
        // message.
        ASSERT_EQ(acdbEntNext(ent, next), RTNORM) << "no such ATTDEF";
        ads_name_set(next, ent);
    }
}

}  // namespace

// The prompts of a block are answered from its definitions as they stand at each insert: a
// definition changed or the block redefined between two inserts, or a new drawing, is seen.
TEST_F(PointSymbols, InsertSeesTheBlockAsItIsNow)
{
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> second;
    };
    // Each row gives the attributes expected from the second insert. The numbers passed to
    // change_attdef count PT# as 0, DESC2 as 1 and NOTE as 2. A constant PT# vanishes from the
    // result, while a preset one stays with its empty default.
    const std::vector<Case> cases = {
        {"nothing changed", [] {}, {"PT#=7", "DESC2=X", "NOTE=n"}},
        {"a default changed", [] { change_attdef("CHANGING", 2, 1, "new", 0); }, {"PT#=7", "DESC2=X", "NOTE=new"}},
        {"a tag changed", [] { change_attdef("CHANGING", 1, 2, "ELEV2", 0); }, {"PT#=7", "ELEV2=1.5", "NOTE=n"}},
        {"a definition made constant", [] { change_attdef("CHANGING", 0, 70, nullptr, 2); }, {"DESC2=X", "NOTE=n"}},
        {"a definition made preset", [] { change_attdef("CHANGING", 0, 70, nullptr, 8); }, {"PT#=", "DESC2=X", "NOTE=n"}},
        {"the block redefined",
         [] { define_block("CHANGING", {{"NOTE", "r", 0}, {"PT#", "", 0}}); },
         {"NOTE=r", "PT#=7"}},
        {"a new drawing",
         [] {
             // The new drawing reuses the block name with other definitions, so prompts remembered
             // by name alone would give a wrong answer.
             cadhost::reset_drawing();
             define_block("CHANGING", {{"DESC2", "", 0}});
         },
         {"DESC2=X"}},
    };
    for (const Case& c : cases) {
        cadhost::reset_drawing();
        define_block("CHANGING", {{"PT#", "", 0}, {"DESC2", "", 0}, {"NOTE", "n", 0}});
        // The first insert gives InsertBlock the chance to remember the prompts; only then can the
        // second one show that nothing outdated is used.
        ASSERT_EQ(InsertBlock("CHANGING", at, 1, 1, east, "7", "1.5", "X", nullptr), 1) << c.what;
        EXPECT_EQ(attributes_of_last(), (std::vector<std::string>{"PT#=7", "DESC2=X", "NOTE=n"})) << c.what;
        c.change();
        ASSERT_EQ(InsertBlock("CHANGING", at, 1, 1, east, "7", "1.5", "X", nullptr), 1) << c.what;
        EXPECT_EQ(attributes_of_last(), c.second) << c.what;
    }
}

TEST_F(PointSymbols, BlockAlreadyInTheDrawingIsNotReadAgain)
{
    // TREE is also a library symbol, so the entity count can tell the two definitions apart.
    define_block("TREE", {{"PT#", "", 0}});
    ASSERT_EQ(InsertBlock("TREE", at, 1, 1, east, "5", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(cadhost::block_entity_count("TREE"), 2);  // our circle and one ATTDEF, not the library's
    EXPECT_EQ(attributes_of_last(), (std::vector<std::string>{"PT#=5"}));
}

}  // namespace
