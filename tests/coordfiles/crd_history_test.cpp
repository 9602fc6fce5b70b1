/*
 * Checks the change history that WritePoint keeps in a .his file beside the coordinate file, both
 * as raw bytes and as the record list ReadHistory returns. The fixture turns history on through a
 * Lisp symbol and replaces the clock, so tests move time by changing fake_now. Records leave out
 * what can be carried over from earlier ones, such as time, user and note, so the order of writes
 * decides what each record holds. Lists come back newest first and are released with
 * crd_free_history.
 */
#include "coordfiles/crd_fixture.h"
#include "coordfiles/crd_history.h"

#include <pwd.h>
#include <unistd.h>

namespace {

// The tests advance this by hand; as an unsigned 32-bit value it wraps past 2^32 to 0.
uint32_t fake_now = 1000000;
uint32_t fake_clock() { return fake_now; }

class History : public CrdTest {
protected:
    // The base SetUp clears the symbols, so history can only be enabled after it has run.
    void SetUp() override
    {
        CrdTest::SetUp();
        fake_now = 1000000;
        crd_set_history_clock(fake_clock);
        resbuf* rb = acutBuildList(RTSHORT, 1, 0);
        acedPutSym("CrdHistoryEnabled", rb);
        acutRelRb(rb);
        // The name expected in the records is that of the effective user. Without a password entry
        // it stays empty, and the tests then expect other flags.
        const passwd* pw = getpwuid(geteuid());
        user = pw ? pw->pw_name : "";
    }
    void TearDown() override
    {
        // The clock is global, so it is reset here to keep later tests from running on fake_clock.
        crd_set_history_clock(nullptr);
        CrdTest::TearDown();
    }
    // Keeps x and y at 10 and 20, so successive writes of a point differ only in elevation or
    // description and the expected record stays small.
    void write(CrdFile& file, const char* name, double z, const char* desc, int type = 87, const char* note = nullptr)
    {
        CrdPoint p = make_point(name, 10, 20, z, desc);
        ASSERT_NE(file.WritePoint(&p, 1, type, note), 0);
    }
    std::vector<unsigned char> his() { return file_bytes(path("h.his")); }
    std::string user;
};

TEST_F(History, FirstWriteCreatesTheFileWithOneRecord)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 1, 1), 1);
    ASSERT_EQ(file.HistoryOn(), 1);
    write(file, "7", 5.0, "TREE");
    std::vector<unsigned char> b = his();
    ASSERT_GE(b.size(), 15u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 15), std::string("CRD HISTORY V2\0", 15));
    // After the 15-byte heading come the name with its zero (2 bytes), flags (2), type (1) and
    // time (4), then the user with its zero. A four-letter user name gives 15 + 2 + 2 + 1 + 4 + 5
    // = 29 bytes in all.
    size_t at = 15;
    EXPECT_EQ(text_at(b, at, 256), "7");
    at += 2;
    uint16_t flags = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
    EXPECT_EQ(flags, user.empty() ? 0x0301 : 0x1301);
    at += 2;
    EXPECT_EQ(b[at], 87);
    at += 1;
    EXPECT_EQ(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24), fake_now);
    at += 4;
    EXPECT_EQ(text_at(b, at, 128), user);
    at += user.size() + 1;
    EXPECT_EQ(b.size(), at) << "a created point carries no old values";
}

TEST_F(History, LaterWritesRecordOnlyWhatChanged)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 1, 1), 1);
    write(file, "7", 5.0, "TREE");
    size_t size = his().size();
    // Three seconds is within the six-second span of the first stamp, so the next record must
    // carry no time.
    fake_now += 3;
    write(file, "7", 6.5, "TREE");
    std::vector<unsigned char> b = his();
    size_t at = size;
    EXPECT_EQ(text_at(b, at, 256), "7");
    at += 2;
    uint16_t flags = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
    uint16_t expected = 0x80 | 0x200 | (user.empty() ? 0 : 0x1000 | 0x2000);
    EXPECT_EQ(flags, expected) << "no time within 6 seconds, the user not written again";
    // Steps over two bytes of flags and one of type. With no time and no user stored, the old
    // elevation follows at once and its 8 bytes end the file.
    at += 3;
    EXPECT_EQ(le_double_at(b, at), 5.0) << "the old elevation";
    EXPECT_EQ(b.size(), at + 8);

    size = b.size();
    write(file, "7", 6.5, "TREE");
    EXPECT_EQ(his().size(), size) << "an unchanged point writes nothing";
    // The elevation does change here, from 6.5 to 7.5, so it is the type alone that keeps the
    // record out.
    write(file, "7", 7.5, "TREE", kCrdHistoryTypeNone);
    EXPECT_EQ(his().size(), size) << "type 255 writes nothing";
}

TEST_F(History, TimeStampsEverySixSecondsOnTheUnsigned32BitClock)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 1, 1), 1);
    // Five seconds after start the clock reads 1. Unsigned subtraction still gives 1 - 0xFFFFFFFC
    // = 5, so the wrap must not cause or suppress a stamp.
    const uint32_t start = 0xFFFFFFFCu;  // the clock passes 2^32 during the writes
    // The span counts from the last stamp, not the last write: 5 is 5 seconds after 0 and gets
    // none, 6 gets one, 11 is 5 after 6 and gets none, and 12 gets one.
    const struct {
        uint32_t after;  // seconds after start
        bool stamped;
    } writes[] = {{0, true}, {5, false}, {6, true}, {11, false}, {12, true}, {30, true}};
    // The elevation rises with every write, because an unchanged point would leave no record.
    double z = 1.0;
    for (const auto& w : writes) {
        fake_now = start + w.after;
        write(file, "7", z, "TREE");
        z += 1.0;
    }
    CrdHistoryRecord* list = file.ReadHistory(nullptr, nullptr, 0);
    std::vector<CrdHistoryRecord*> records;
    // The list is newest first; inserting at the front turns it round, so records[i] belongs to
    // writes[i].
    for (CrdHistoryRecord* r = list; r; r = r->next) records.insert(records.begin(), r);
    ASSERT_EQ(records.size(), std::size(writes));
    uint32_t lastStamp = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ((records[i]->flags & kHistTime) != 0, writes[i].stamped) << i;
        // Carries the last stamp forward as the reader must: the write at 5 reads back as start +
        // 0 and the one at 11 as start + 6.
        if (writes[i].stamped) lastStamp = start + writes[i].after;
        EXPECT_EQ(records[i]->time, lastStamp) << i << ": a record without a stamp takes the last one";
    }
    crd_free_history(list);
}

TEST_F(History, RepeatedNotesAreStoredOnce)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 1, 1), 1);
    write(file, "1", 1.0, "A", 87, "moved by crew");
    write(file, "2", 1.0, "A", 87, "moved by crew");
    CrdHistoryRecord* list = file.ReadHistory(nullptr, nullptr, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->next, nullptr);
    EXPECT_STREQ(list->key.buffer, "2") << "newest first";
    // Only the later record is marked as repeating the note, yet both read back with the full
    // text, since the reader fills it in from the earlier record.
    EXPECT_TRUE(list->flags & kHistSameNote);
    EXPECT_FALSE(list->next->flags & kHistSameNote);
    EXPECT_STREQ(list->note.buffer, "moved by crew");
    EXPECT_STREQ(list->next->note.buffer, "moved by crew");
    EXPECT_EQ(list->time, fake_now) << "a record without time takes the last time read";
    crd_free_history(list);
    std::vector<unsigned char> bytes = his();
    std::string all(bytes.begin(), bytes.end());
    EXPECT_EQ(all.find("moved by crew"), all.rfind("moved by crew"));
}

TEST_F(History, StatesAreRebuiltNewestFirst)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 1, 1), 1);
    write(file, "5", 1.0, "CURB");
    fake_now += 10;
    write(file, "5", 2.0, "CURB");
    fake_now += 10;
    write(file, "5", 2.0, "EP");
    write(file, "6", 3.0, "MH");
    // The states are worked out backwards from the stored point. The newest record ends at EP with
    // elevation 2.0; its old description CURB gives the state before it, which is also the state
    // after the second record. That one holds the old elevation 1.0, which leads back to the
    // creation.
    CrdHistoryRecord* list = file.ReadHistory("5", nullptr, 1);
    ASSERT_NE(list, nullptr);
    std::vector<const CrdHistoryRecord*> recs;
    for (const CrdHistoryRecord* r = list; r; r = r->next) recs.push_back(r);
    ASSERT_EQ(recs.size(), 3u) << "only the records of the range";
    EXPECT_STREQ(recs[0]->after.description, "EP") << "the newest ends at the point as it is now";
    EXPECT_STREQ(recs[0]->before.description, "CURB");
    EXPECT_EQ(recs[0]->before.z, 2.0) << "unchanged fields filled from the after state";
    EXPECT_EQ(recs[1]->after.z, 2.0);
    EXPECT_STREQ(recs[1]->after.description, "CURB");
    EXPECT_EQ(recs[1]->before.z, 1.0);
    EXPECT_TRUE(recs[2]->flags & kHistCreated);
    EXPECT_STREQ(recs[2]->before.name, "5");
    EXPECT_STREQ(recs[2]->before.description, "") << "a created point had nothing before";
    EXPECT_EQ(recs[2]->after.z, 1.0);
    EXPECT_EQ(crd_history_change_type("5", list), 87);
    EXPECT_EQ(crd_history_change_type("9", list), 0);
    crd_free_history(list);

    // The pattern is matched against the old description. Point 6 was only created and so has
    // none, while CURB was replaced once, by EP.
    EXPECT_EQ(file.ReadHistory(nullptr, "MH*", 0), nullptr) << "a created point had no description before";
    CrdHistoryRecord* curbs = file.ReadHistory(nullptr, "CURB*", 0);
    ASSERT_NE(curbs, nullptr);
    EXPECT_STREQ(curbs->before.description, "CURB");
    EXPECT_EQ(curbs->next, nullptr) << "only the record that holds the old description";
    crd_free_history(curbs);
}

TEST_F(History, ChangeTypesThatCount)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 1, 1), 1);
    write(file, "1", 1.0, "A", 5);
    write(file, "1", 2.0, "A", 5);
    write(file, "2", 1.0, "A", 5);
    write(file, "2", 2.0, "A", 21);
    // Both points are created with type 5. Point 1 is changed with type 5 again, point 2 with 21,
    // and that newer record decides its result.
    CrdHistoryRecord* list = file.ReadHistory(nullptr, nullptr, 0);
    EXPECT_EQ(crd_history_change_type("1", list), 5) << "the created record counts whatever its type";
    EXPECT_EQ(crd_history_change_type("2", list), 21);
    crd_free_history(list);
}

TEST_F(History, InvalidFileIsNeitherReadNorWritten)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 1, 1), 1);
    file.Close();
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next open.
    std::ofstream(path("h.his"), std::ios::binary) << "NOT A HISTORY FILE";
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 0, -1), 1);
    EXPECT_EQ(file.ReadHistory(nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(printed("\nCRD HISTORY FAILED: "));
    // The helper still expects the point itself to be written; only the history is left alone.
    write(file, "1", 1.0, "A");
    std::vector<unsigned char> b = his();
    EXPECT_EQ(std::string(b.begin(), b.end()), "NOT A HISTORY FILE");
}

TEST_F(History, NewFileRemovesOldHistoryAndTruncatedRecordsAreDropped)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 1, 1), 1);
    write(file, "1", 1.0, "A");
    write(file, "2", 1.0, "A");
    file.Close();
    std::vector<unsigned char> b = his();
    // One missing byte makes the record of point 2 incomplete, and the reader must keep the whole
    // record before it.
    b.resize(b.size() - 1);
    write_bytes(path("h.his"), b);
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 0, -1), 1);
    CrdHistoryRecord* list = file.ReadHistory(nullptr, nullptr, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->key.buffer, "1");
    EXPECT_EQ(list->next, nullptr);
    crd_free_history(list);
    file.Close();
    // Opening with 1 as the second argument starts a new coordinate file, so a history of the
    // former points must not remain beside it.
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 1, 1), 1);
    EXPECT_FALSE(std::filesystem::exists(path("h.his")));
}

TEST_F(History, OffUnlessEnabled)
{
    // Undoes the symbol that SetUp put, before the file is opened.
    acedPutSym("CrdHistoryEnabled", nullptr);
    CrdFile file;
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 1, 1), 1);
    write(file, "1", 1.0, "A");
    EXPECT_FALSE(std::filesystem::exists(path("h.his")));
}

TEST_F(History, DamagedHistoryFiles)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 1, 1), 1);
    for (int i = 1; i <= 12; ++i) {
        char name[8];
        snprintf(name, sizeof name, "%d", i);
        write(file, name, i, "CODE", 87, i % 3 ? "note" : nullptr);
        // Seven seconds give the second write a stamp, while the next point's first write falls in
        // the same second and gets none. The good file thus mixes both kinds, with and without
        // notes.
        fake_now += 7;
        write(file, name, i + 0.5, "OTHER");
    }
    file.Close();
    std::vector<unsigned char> good = his();
    unsigned seed = 99;
    for (int round = 0; round < 200; ++round) {
        std::vector<unsigned char> bad = good;
        // The product wraps as unsigned arithmetic does, so the same 200 damaged files arise on
        // every run.
        seed = seed * 1103515245u + 12345u;
        if (round % 2) {
            // The new length runs from 15 to one byte short of the full size. The heading stays
            // whole, so the damage reaches the record reader instead of being turned away at the
            // heading.
            bad.resize(15 + seed % (good.size() - 15));
        } else {
            size_t at = 15 + seed % (good.size() - 15);
            // The remainder is taken before the shift, so the shifted bit is one of 0 to 7.
            bad[at] = static_cast<unsigned char>(bad[at] ^ (1u << (seed >> 16) % 8));
        }
        write_bytes(path("h.his"), bad);
        ASSERT_EQ(file.Open(path("h.crd").c_str(), 0, -1), 1);
        // What is read is not checked, since damage may drop any number of records; reading and
        // releasing only have to finish cleanly. The last argument 1 has the states rebuilt as
        // well.
        crd_free_history(file.ReadHistory(nullptr, nullptr, 1));
        file.Close();
    }
}

}  // namespace
