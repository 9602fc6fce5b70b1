// The sewer-network link: the network file reader and the check that follows a TIN save.
#include "cadhost/hooks.h"
#include "cadhost/windows.h"
#include "common/host_reset.h"
#include "common/test_folder.h"
#include "common/text_file.h"
#include "drawing/point_names.h"
#include "tin/sewer_link.h"
#include "tin_support.h"
#include "util/db_helpers.h"
#include "util/lisp_vars.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A structure line: x, y, z, names, symbol field, surface elevation; the other fields as given
// in extra (position -> text), "0" or "." otherwise.
std::string structure(double x, double y, const std::string& name, const std::string& name2, double surface,
                      std::vector<std::pair<int, std::string>> extra = {})
{
    // Index 0 stays unused so that an index equals the field's position in the line, counted from
    // 1 as in the reader's value and text arrays.
    std::vector<std::string> f(41, "0");
    for (int p : {8, 9, 10, 20, 21, 22, 24, 29, 37, 39, 40}) f[p] = ".";
    f[1] = std::to_string(x);
    f[2] = std::to_string(y);
    f[8] = name;
    f[9] = name2;
    f[30] = std::to_string(surface);
    // Applied last, so an entry in extra replaces any default or argument, names and elevation
    // included.
    for (auto& [p, text] : extra) f[p] = text;
    std::string line = f[1];
    for (int p = 2; p <= 40; ++p) line += "," + f[p];
    return line + "\n";
}

class SewerLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_fresh_host();
        cadhost::queued_commands().clear();
        // Points the user folder at this test's own folder, where the save test puts its
        // sewercfg.ini. The value ends in a slash.
        set_lisp_str("usrdir$", (dir.path().string() + "/").c_str());
    }
    void TearDown() override { reset_host(); }
    // A fixture object is made for each test, so no network or settings file carries over to the
    // next one.
    TestFolder dir;
};

}  // namespace

TEST_F(SewerLinkTest, StructureFieldRules)
{
    const std::string path = dir.file("net.swr");
    // Four structures in file order A, B, C, D. The first three have all 40 fields; the last stops
    // after field 9, so its remaining values have to come from defaults.
    write_text(path, "NETTYPE,0\nAREA_TYPE,7\n" + structure(1, 2, "MH10", "A", 5, {{10, "12"}, {23, "5"}, {36, "0"}, {37, "x"}}) +
                         structure(3, 4, "MH9", "B", 6, {{10, "07"}, {23, "3"}, {36, "1"}, {37, "kept"}}) +
                         structure(5, 6, "MH10", "C", 7, {{39, "MH9"}, {40, "B"}}) + "7,8,0,0,0,0,0,MH11,D\nLINKS\n");
    int areaType = 0;
    SewerNetworkHeader header;
    SewerStructure* list = ReadSewerNetwork(path.c_str(), &areaType, 0, &header);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(areaType, 1);  // outside 1..3
    // Natural order of first names; a later structure before earlier ones of its name.
    std::vector<std::string> order;
    for (SewerStructure* s = list; s; s = s->next) order.push_back(std::string(s->Name()) + s->Name2());
    EXPECT_EQ(order, (std::vector<std::string>{"MH9B", "MH10C", "MH10A", "MH11D"}));
    SewerStructure* b = list;
    SewerStructure* c = list->next;
    // These pointers lead into the list and are good only until FreeSewerNetwork.
    SewerStructure* a = list->next->next;
    // A has "12" in field 10 and 0 in field 36 and gets the prefix; B has "07" and 1 there and
    // keeps its text unchanged.
    EXPECT_STREQ(a->text[10], "SPT12");
    EXPECT_STREQ(b->text[10], "07");
    EXPECT_STREQ(c->text[10], "") << "a text of only '.' is empty";
    SewerStructure* d = a->next;
    EXPECT_STREQ(d->text[10], "SPT5") << "the defaults of missing fields";
    EXPECT_EQ(d->value[12], 0.5);
    EXPECT_EQ(d->value[15], 3);
    EXPECT_EQ(d->value[33], 50);
    // A has 0 in field 36, and its 5 in field 23 comes back as -1 and its "x" in field 37 as
    // empty. B has 1 there and keeps both its 3 and its text.
    EXPECT_EQ(a->value[23], -1);
    EXPECT_EQ(b->value[23], 3);
    EXPECT_STREQ(a->text[37], "");
    EXPECT_STREQ(b->text[37], "kept");
    EXPECT_STREQ(a->text[20], "") << "a text of only '.' is empty";
    EXPECT_EQ(a->value[12], 0.0);  // given as 0 here, not the default 0.5
    // Fields 39 and 40 of C name the structure by both names, MH9 and B, and are resolved to the
    // node in the same list.
    EXPECT_EQ(c->reference, b);
    EXPECT_EQ(a->SurfaceElevation(), 5.0);
    FreeSewerNetwork(list);
}

TEST_F(SewerLinkTest, LinksOfBothLayoutsAndSubareas)
{
    const std::string structures = structure(0, 0, "MH1", "A", 5, {{6, "0.5"}, {25, "100"}}) +
                                   structure(10, 0, "MH2", "A", 5, {{6, "0.25"}, {25, "90"}}) +
                                   structure(20, 0, "MH3", "A", 5, {{6, "0"}, {25, "80"}});
    const std::string older = dir.file("old.swr"), newer = dir.file("new.swr");
    // Only the first two links are good. One runs from MH1 to itself, one leads to MH9, which the
    // file does not have, and the last line is too short; these are passed over and the read still
    // succeeds.
    write_text(older, structures + "LINKS\nMH1,A,MH2,A,12,0.2,101,0,pipe,P1,0\nMH1,A,MH3,A,12,0.2,101,0,pipe,P2,0\n"
                                   "MH1,A,MH1,A,12,0.2,101,0,self,P3,0\nMH1,A,MH9,A,12\nshort\n");
    SewerStructure* list = ReadSewerNetwork(older.c_str(), nullptr, 0, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->links, nullptr);
    EXPECT_STREQ(list->links->downstream->Name(), "MH3") << "older layout: to the front";
    EXPECT_STREQ(list->links->next->downstream->Name(), "MH2");
    EXPECT_EQ(list->links->next->next, nullptr);
    // Field 25 plus field 6 of the downstream structure: 90 + 0.25.
    EXPECT_EQ(list->links->next->EndElevation(), 90.25);
    EXPECT_EQ(list->next->upstream, list);
    FreeSewerNetwork(list);

    // This layout has 16 fields to a link instead of 11, and the centerline name is the last. The
    // third link repeats the pair MH1 to MH2, and the second subarea names MH7, which is not in
    // the file.
    write_text(newer, "RAINID, storm ,1,2,3,1,4.5\n" + structures +
                          "LINKS\nMH1,A,MH2,A,0,1,12,0,0.2,101,0,pipe,P1,x,0,.\nMH1,A,MH3,A,0,1,12,0,0.2,101,0,pipe,P2,x,0,.\n"
                          "MH1,A,MH2,A,0,1,12,0,0.2,101,0,pipe,P9,x,0,.\nSUBAREAS\nMH2|A|1.5||2.5\nMH7|A|1|t|2\n");
    SewerNetworkHeader header;
    // The third argument is clearTexts. It empties structure fields after the links are made, so
    // whatever a link needs from its structures has to be worked out before.
    list = ReadSewerNetwork(newer.c_str(), nullptr, 1, &header);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->links->downstream->Name(), "MH3") << "newer layout: descending";
    EXPECT_STREQ(list->links->next->text[13], "P1") << "the second link to MH2 is dropped";
    EXPECT_EQ(list->links->next->next, nullptr);
    EXPECT_EQ(list->links->next->EndElevation(), 90.25) << "made before clearTexts";
    EXPECT_EQ(list->next->value[25], 0.0) << "cleared by clearTexts";
    ASSERT_NE(list->next->subareas, nullptr);
    EXPECT_EQ(list->next->subareas->values[0], 1.5);
    // The empty text between the two bars is stored as a single blank, and the number after it
    // still lands in its own place.
    EXPECT_STREQ(list->next->subareas->texts[2], " ");
    EXPECT_EQ(list->next->subareas->values[1], 2.5);
    FreeSewerNetwork(list);
}

// A link's centerline file becomes its path when it runs from the upstream to the downstream
// structure (either way round); otherwise the link keeps no path and the file name is emptied.
TEST_F(SewerLinkTest, CenterlinePathsOfLinks)
{
    // Stations: name, station, type, northing, easting (the reader drops the last one).
    write_text(dir.file("down.cl"), "1,0,PT,0,0\n2,10,PT,0,10\n3,10,PT,0,10\n");
    write_text(dir.file("up.cl"), "1,0,PT,0,10\n2,10,PT,0,0\n3,10,PT,0,0\n");
    // Ends at northing 5, easting 10, which is no structure's position, so this line cannot match
    // a pipe in either direction.
    write_text(dir.file("off.cl"), "1,0,PT,0,0\n2,10,PT,5,10\n3,10,PT,5,10\n");
    const std::string network = dir.file("cl.swr");
    write_text(network, "RAINID,r,0,0,0,1,0\n" + structure(0, 0, "MH1", "A", 5) +
                            structure(10, 0, "MH2", "A", 5, {{6, "1"}, {25, "90"}}) +
                            structure(20, 0, "MH3", "A", 5) + "LINKS\n" +
                            "MH1,A,MH2,A,0,1,12,0,0.2,95,0,pipe,P1,x,0," + dir.file("down.cl") + "\n" +
                            "MH2,A,MH1,A,0,1,12,0,0.2,95,0,pipe,P2,x,0," + dir.file("down.cl") + "\n" +
                            "MH3,A,MH1,A,0,1,12,0,0.2,95,0,pipe,P3,x,0," + dir.file("off.cl") + "\n");
    SewerStructure* list = ReadSewerNetwork(network.c_str(), nullptr, 0, nullptr);
    ASSERT_NE(list, nullptr);
    SewerStructure* mh1 = list;
    SewerStructure* mh2 = list->next;
    SewerStructure* mh3 = list->next->next;
    ASSERT_NE(mh1->links, nullptr);
    ASSERT_NE(mh1->links->path, nullptr);
    EXPECT_EQ(mh1->links->path->x, 0.0);
    // The path starts at the elevation in the link's own field 10.
    EXPECT_EQ(mh1->links->path->z, 95.0);
    ASSERT_NE(mh1->links->path->next, nullptr);
    EXPECT_EQ(mh1->links->path->next->station, 10.0);
    EXPECT_EQ(mh1->links->path->next->z, 91.0) << "to the end elevation (25 + 6 of MH2)";
    ASSERT_NE(mh2->links, nullptr);
    ASSERT_NE(mh2->links->path, nullptr) << "reversed to start at the upstream structure";
    // The same file serves the opposite pipe: its points run from x 0 to x 10, and the path is
    // turned round to begin at MH2.
    EXPECT_EQ(mh2->links->path->x, 10.0);
    ASSERT_NE(mh3->links, nullptr);
    // A mismatch costs the link only its path. The link itself stays, and so does the rest of the
    // network.
    EXPECT_EQ(mh3->links->path, nullptr);
    EXPECT_STREQ(mh3->links->Centerline(), "");
    EXPECT_NE(cadhost::transcript().find("Error: Pipe from MH3, A to MH1, A doesn't match the centerline data"),
              std::string::npos);
    FreeSewerNetwork(list);
}

TEST_F(SewerLinkTest, DamagedNetworkFilesAreRefused)
{
    const std::string path = dir.file("bad.swr");
    // A name of 32 characters does not fit. The whole file is refused, and the message gives the
    // path, line and field.
    write_text(path, structure(0, 0, std::string(32, 'N'), "A", 5));
    EXPECT_EQ(ReadSewerNetwork(path.c_str(), nullptr, 0, nullptr), nullptr);
    EXPECT_NE(cadhost::transcript().find("Error: sewer network file '" + path + "', line 1: field 8 is too long"),
              std::string::npos);
    // A line of 1500 characters is refused as a whole, just as a missing file is below.
    write_text(path, std::string(1500, '1') + "\n");
    EXPECT_EQ(ReadSewerNetwork(path.c_str(), nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(ReadSewerNetwork(dir.file("none.swr").c_str(), nullptr, 0, nullptr), nullptr);
}

// A save of the TIN re-checks the networks that use it: a structure off by more than 0.01 names
// its network and sends "(c:update_swrnet)" 50 ms later.
TEST_F(SewerLinkTest, ANetworkOffByMoreThanAHundredthIsUpdated)
{
    struct Case {
        double off;
        bool update;
    } cases[] = {{0.011, true}, {0.009, false}, {-0.011, true}};
    // Written before the first save, since the check after a save does its work only with
    // is_link_swr_ref on.
    write_text(dir.file("sewercfg.ini"), "swr_ref_link_mode=2\nis_link_swr_ref=1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        cadhost::queued_commands().clear();
        // Cleared for each case, so a name left by the case before cannot pass for a new result.
        set_lisp_str("update_swrfile", "");
        MtTIN tin;
        buildTriangulatedPlane(tin, 10, 0.5);  // z = 0.5 x
        const std::string tinPath = dir.file("ground.tin");
        const std::string network = dir.file("net.swr");
        // On the plane z = 0.5 x, MH1 at x 2 agrees exactly and MH2 at x 4 should be at 2, so only
        // MH2 is off. MH3 at (50, 50) lies outside the TIN; its 7 must not count as a difference,
        // or the 0.009 case would ask for an update.
        write_text(network, structure(2, 2, "MH1", "A", 1 + 0.0) + structure(4, 3, "MH2", "A", 2 + c.off) +
                                structure(50, 50, "MH3", "A", 7) + "LINKS\n");
        set_dictionary_string("SWRNET\\1\\swrfile", network.c_str(), nullptr);
        // Ties the network to the TIN by path; the save below has to go to this same path for the
        // network to be checked.
        set_dictionary_string("SWRNET\\1\\surfnm", tinPath.c_str(), nullptr);
        set_dictionary_string("SWRNET\\1\\cl_cnt", "0", nullptr);
        ASSERT_EQ(tin.SaveAs(tinPath.c_str(), 1, 1, 1, 1, 3), 1);
        char named[300];
        get_lisp_str(named, sizeof named, "update_swrfile");
        EXPECT_EQ(std::string(named), c.update ? network : "");
        EXPECT_EQ(cadhost::running_timers(), c.update ? 1 : 0);
        EXPECT_EQ(cadhost::run_due_timers(), 0) << "not before 50 ms";
        // Ten milliseconds more than the delay, so the timer is due when the timers are run next.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        cadhost::run_due_timers();
        EXPECT_EQ(cadhost::running_timers(), 0) << "the timer runs once";
        EXPECT_EQ(cadhost::queued_commands(),
                  c.update ? std::vector<std::string>{"(c:update_swrnet)\n"} : std::vector<std::string>{});
        if (c.update) {
            EXPECT_NE(cadhost::transcript().find("(c:update_swrnet)\n"), std::string::npos);
        }
    }
    // The link switched off: nothing is checked.
    write_text(dir.file("sewercfg.ini"), "is_link_swr_ref=0\n");
    MtTIN tin;
    buildTriangulatedPlane(tin, 10, 0.5);
    ASSERT_EQ(tin.SaveAs(dir.file("ground.tin").c_str(), 1, 1, 1, 1, 3), 1);
    EXPECT_EQ(cadhost::running_timers(), 0);
}
