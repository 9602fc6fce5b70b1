#include "../../platform/lib/db/drawing.h"
#include "db_test_util.h"

#include "cadhost/dxf.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using cadhost::db::Record;
using cadhost::db::RecordStore;

struct Step {
    bool put;  // else erase
    uint64_t handle;
};
struct StoreCase {
    const char* what;
    std::vector<Step> steps;  // in order; a later put of a handle replaces the record
};

std::unique_ptr<Record> record(uint64_t h, int mark)
{
    auto r = std::make_unique<Record>();
    r->handle = h;
    r->owner = static_cast<uint64_t>(mark);
    return r;
}

// How the records of a case are put: made apart (the store keeps them where they are), moved into
// the store's own room, or each way in turn.
enum class PutBy { Pointer, Value, Turns };

// Every record put is found (the last one of its handle, where put returned it) until erased, and
// handles() gives the handles held in ascending order, whether they are dense, far (as a read file
// brings them), or far ones that the dense ones later reach; records put by value or by pointer alike.
TEST(RecordStore, FindsWhatWasPutAndListsTheHandlesAscendingWhereverTheyLie)
{
    const uint64_t far = 0x7FFFFFFFull;
    auto puts = [](std::vector<uint64_t> hs) {
        std::vector<Step> steps;
        for (uint64_t h : hs) steps.push_back({true, h});
        return steps;
    };
    const std::vector<StoreCase> cases = {
        {"dense from 1", puts({1, 2, 3, 4})},
        {"put again", puts({5, 6, 5})},
        {"far ones before near ones", puts({far * 16, far, 2, 1})},
        {"far ones the dense ones reach", puts({3000, 5000, 1, 2000, 4000, 6000, 2500})},
        {"a far one put again once near", puts({9000, 1, 5000, 9000})},
        {"erased, and put again", {{true, 7}, {true, 8}, {true, far}, {false, 7}, {false, far}, {false, 9},
                                   {true, 7}, {false, 3000}}},
        {"reached after erased far", {{true, 3000}, {false, 3000}, {true, 1}, {true, 2000}, {true, 2999}}},
        {"many, half erased and put again", [] {
             std::vector<Step> steps;
             for (uint64_t h = 1; h <= 1500; ++h) steps.push_back({true, h});
             for (uint64_t h = 1; h <= 1500; h += 2) steps.push_back({false, h});
             for (uint64_t h = 1; h <= 1500; h += 4) steps.push_back({true, h});
             for (uint64_t h = 2; h <= 1500; h += 6) steps.push_back({true, h});
             return steps;
         }()},
    };
    for (PutBy by : {PutBy::Pointer, PutBy::Value, PutBy::Turns})
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(by == PutBy::Pointer ? "put by pointer" : by == PutBy::Value ? "put by value" : "put each way in turn");
        RecordStore store;
        std::map<uint64_t, std::pair<int, const Record*>> expected;  // handle -> mark and place of the last put
        int mark = 0;
        for (const Step& s : c.steps) {
            if (!s.put) {
                EXPECT_EQ(store.erase(s.handle), expected.erase(s.handle)) << c.what << ": erase " << s.handle;
                continue;
            }
            std::unique_ptr<Record> made = record(s.handle, ++mark);
            const Record* apart = made.get();
            const bool byValue = by == PutBy::Value || (by == PutBy::Turns && mark % 2 == 0);
            Record* r = byValue ? store.put(std::move(*made)) : store.put(std::move(made));
            EXPECT_EQ(r->handle, s.handle) << c.what;
            if (!byValue) {
                EXPECT_EQ(r, apart) << c.what << ": kept where it was made";
            }
            expected[s.handle] = {mark, r};
        }
        std::vector<uint64_t> handles;
        for (const auto& [h, m] : expected) {
            handles.push_back(h);
            const Record* r = store.find(h);
            ASSERT_NE(r, nullptr) << c.what << ": handle " << h;
            EXPECT_EQ(r, m.second) << c.what << ": handle " << h << " where put returned it";
            EXPECT_EQ(r->owner, static_cast<uint64_t>(m.first)) << c.what << ": handle " << h;
        }
        EXPECT_EQ(store.handles(), handles) << c.what;
        EXPECT_EQ(store.size(), expected.size()) << c.what;
        for (uint64_t h : {uint64_t{0}, uint64_t{3}, uint64_t{2600}, far + 1}) {
            if (!expected.count(h)) {
                EXPECT_EQ(store.find(h), nullptr) << c.what << ": handle " << h;
            }
        }
    }
}

class RecordStoreDxfTest : public DrawingTest {};

std::string line_entity(const char* handle, const char* layer)
{
    return std::string("0\r\nLINE\r\n5\r\n") + handle + "\r\n8\r\n" + layer +
           "\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n11\r\n1\r\n21\r\n1\r\n31\r\n0\r\n";
}

// A read file may bring handles far beyond the dense ones: its entities are found by them, the
// layers they need are made in the order of their handles (not of the file), and an entity made
// afterwards takes a handle beyond the farthest and is found by it.
TEST_F(RecordStoreDxfTest, FarHandlesOfAReadFileAreFoundAndGoInHandleOrder)
{
    const std::string path = test_file(".dxf");
    write_text(path, "0\r\nSECTION\r\n2\r\nENTITIES\r\n" + line_entity("7FFFFFF00", "FARTHER") +
                         line_entity("7FFFFFF0", "FAR") + line_entity("40", "NEAR") + "0\r\nENDSEC\r\n0\r\nEOF\r\n");
    std::string error;
    ASSERT_TRUE(cadhost::load_dxf(path, &error)) << error;
    const std::vector<std::pair<const char*, const char*>> read = {
        {"7FFFFFF00", "FARTHER"}, {"7FFFFFF0", "FAR"}, {"40", "NEAR"}};
    for (auto [handle, layer] : read) {
        ads_name e;
        ASSERT_EQ(acdbHandEnt(handle, e), RTNORM) << handle;
        Chain d(acdbEntGet(e));
        EXPECT_EQ(d.str(8), layer) << handle;
    }
    std::vector<std::string> layers;
    for (resbuf* t = acdbTblNext("LAYER", 1); t; t = acdbTblNext("LAYER", 0)) {
        Chain c(t);
        if (c.str(2) != "0") layers.push_back(c.str(2));
    }
    EXPECT_EQ(layers, (std::vector<std::string>{"NEAR", "FAR", "FARTHER"}));
    const double o[3] = {0, 0, 0};
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, o, 0)), RTNORM);
    ads_name last;
    ASSERT_EQ(acdbEntLast(last), RTNORM);
    const std::string made = Chain(acdbEntGet(last)).str(5);
    EXPECT_GT(std::stoull(made, nullptr, 16), 0x7FFFFFF00ull) << made;
    ads_name found;
    ASSERT_EQ(acdbHandEnt(made.c_str(), found), RTNORM) << made;
    EXPECT_TRUE(found[0] == last[0] && found[1] == last[1]) << made;
    std::remove(path.c_str());
}

// A record's lists are stamped anew each time they are given out to change, never with a stamp
// that other lists had: while a block record's stamp is the same, it holds the same entities.
// Reads leave the stamp; copies and moves keep the stamp of the lists they hold.
TEST(RecordLists, StampedAnewOnEveryChangeAndKeptByReadsCopiesAndMoves)
{
    std::vector<uint64_t> stamps;
    Record a, b;
    EXPECT_EQ(a.lists_version(), 0u);
    a.lists().children.push_back(5);
    stamps.push_back(a.lists_version());
    EXPECT_EQ(a.children().size(), 1u);
    EXPECT_EQ(a.entries().size(), 0u);
    EXPECT_EQ(a.lists_version(), stamps.back()) << "a read";
    b.lists().blockBegin = 7;
    stamps.push_back(b.lists_version());
    Record copy = a;
    EXPECT_EQ(copy.lists_version(), a.lists_version()) << "a copy";
    copy.lists().children.push_back(6);
    stamps.push_back(copy.lists_version());
    EXPECT_EQ(a.children().size(), 1u);
    a.lists();  // given out to change, changed or not
    stamps.push_back(a.lists_version());
    b = a;
    EXPECT_EQ(b.lists_version(), a.lists_version()) << "a copy assigned";
    Record moved = std::move(a);
    EXPECT_EQ(moved.lists_version(), stamps.back()) << "a move";
    moved.lists().children.clear();
    stamps.push_back(moved.lists_version());
    for (size_t i = 0; i < stamps.size(); ++i) {
        EXPECT_NE(stamps[i], 0u) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(stamps[i], stamps[j]) << j << " and " << i;
    }
}

class TableTextLookup : public DrawingTest {};

// table_record_of_text gives what table_record gives, whatever the order the names and tables are
// asked in: the same text in two tables, more names than lookups are kept, and a record renamed
// or erased (counted in recordEdits) after its lookup was kept.
TEST_F(TableTextLookup, GivesWhatTheTableHoldsWhateverTheOrderOfAsking)
{
    using cadhost::db::GroupText;
    using cadhost::db::make_str;
    cadhost::db::Drawing& d = cadhost::db::drawing();
    struct Made {
        const char* tbl;
        const char* name;
    };
    const Made made[] = {{"LAYER", "A"}, {"STYLE", "A"}, {"LAYER", "B"}, {"LAYER", "C"},
                         {"LAYER", "D"}, {"LAYER", "E"}, {"STYLE", "B"}};
    for (const Made& m : made) ASSERT_NE(d.add_table_record(m.tbl, m.tbl, {make_str(2, m.name)}), nullptr) << m.name;
    struct Ask {
        const char* tbl;
        const char* name;
    };
    const std::vector<std::vector<Ask>> rounds = {
        {{"LAYER", "A"}, {"STYLE", "A"}, {"LAYER", "A"}, {"STYLE", "A"}},
        {{"LAYER", "A"}, {"LAYER", "B"}, {"LAYER", "C"}, {"LAYER", "D"}, {"LAYER", "E"}, {"STYLE", "A"},
         {"LAYER", "A"}, {"STYLE", "B"}, {"LAYER", "E"}, {"LAYER", "E"}, {"STYLE", "E"}, {"LAYER", "Z"}},
        {{"STYLE", "B"}, {"LAYER", "B"}, {"STYLE", "B"}, {"LAYER", "B"}, {"LTYPE", "B"}, {"LAYER", "b"}},
    };
    auto ask_all = [&](const char* when) {
        for (const std::vector<Ask>& round : rounds)
            for (const Ask& a : round)
                EXPECT_EQ(d.table_record_of_text(a.tbl, GroupText(a.name)), d.table_record(a.tbl, a.name))
                    << when << ": " << a.tbl << " " << a.name;
    };
    ask_all("as made");
    ask_all("asked again");
    cadhost::db::Record* layerA = d.table_record("LAYER", "A");
    ASSERT_NE(layerA, nullptr);
    layerA->data.edit()[0] = make_str(2, "Z");  // renamed
    ++d.recordEdits;
    EXPECT_EQ(d.table_record_of_text("LAYER", GroupText("A")), nullptr);
    EXPECT_EQ(d.table_record_of_text("LAYER", GroupText("Z")), layerA);
    ask_all("after a rename");
    cadhost::db::Record* styleB = d.table_record("STYLE", "B");
    ASSERT_NE(styleB, nullptr);
    styleB->erased = true;
    ++d.recordEdits;
    EXPECT_EQ(d.table_record_of_text("STYLE", GroupText("B")), nullptr);
    ask_all("after an erasure");
    styleB->erased = false;  // as it was, for the drawing's check
    ++d.recordEdits;
    layerA->data.edit()[0] = make_str(2, "A");
    ++d.recordEdits;
}


// A record's handle and owner hold every value, those from 2^32 - 1 on held apart, through
// copies, moves, assignments from near to far and back, and a vector of records that grows.
TEST(RecordStore, HandleFieldsHoldEveryValueThroughCopiesAndMoves)
{
    const std::vector<uint64_t> values = {0, 1, 0xFFFFFFFEull, 0xFFFFFFFFull, 0x100000000ull, 0x123456789ABCDEF0ull,
                                          UINT64_MAX};
    std::vector<Record> records;
    for (uint64_t h : values)
        for (uint64_t o : values) {
            Record r;
            r.handle = h;
            r.owner = o;
            const Record copy = r;
            EXPECT_EQ(copy.handle, h);
            EXPECT_EQ(copy.owner, o);
            records.push_back(std::move(r));  // grows: the records before are moved too
            EXPECT_EQ(records.back().handle, h);
            EXPECT_EQ(records.back().owner, o);
        }
    size_t at = 0;
    for (uint64_t h : values)
        for (uint64_t o : values) {
            Record& r = records[at++];
            EXPECT_EQ(r.handle, h) << at;
            EXPECT_EQ(r.owner, o) << at;
            r.owner = h;  // near to far, far to near, or the same kind
            EXPECT_EQ(r.owner, h) << at;
            Record moved;
            moved = std::move(r);
            EXPECT_EQ(moved.handle, h) << at;
            EXPECT_EQ(moved.owner, h) << at;
            r = moved;
            EXPECT_EQ(r.owner, h) << at;
        }
    RecordStore store;
    for (uint64_t h : {uint64_t{0x1FFFFFFFFull}, uint64_t{UINT64_MAX - 1}}) {
        Record r;
        r.handle = h;
        r.owner = h + 1;
        const Record* kept = store.put(std::move(r));
        ASSERT_EQ(store.find(h), kept);
        EXPECT_EQ(kept->owner, h + 1);
    }
}

}  // namespace
