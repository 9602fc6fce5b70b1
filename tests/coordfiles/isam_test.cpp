/*
 * Checks the keyed file engine in namespace isam through both its return codes and the raw bytes
 * it leaves on disk. The fixture restarts the engine for each test and works with a data file and
 * an index file in a test folder, each addressed by a file number. Tests typically add records or
 * keys, close the files, then read the bytes back or reopen them. Closing comes first because it
 * clears the update mark and frees the number. Several tests alter header bytes to see which
 * openings are refused and with which error number.
 */
#include "coordfiles/binary_fields.h"
#include "coordfiles/isam.h"

#include "common/test_folder.h"
#include "common/text_file.h"
#include "common/transcript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kData = 0, kIndex = 1;

// Reads four bytes at a file offset, least significant first. Nothing checks the range, so at + 4
// must lie within bytes.
uint32_t le32(const std::string& bytes, size_t at)
{
    return get_le32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}
uint16_t le16(const std::string& bytes, size_t at)
{
    return get_le16(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}

class IsamTest : public ::testing::Test {
protected:
    TestFolder folder;
    // Paths only: SetUp fills them in, and the files appear when make_pair runs.
    std::string data, index;

    void SetUp() override
    {
        // A second initialise without a shutdown returns 125, so an engine left running by an
        // earlier test would fail the next line.
        isam::shut_down();
        ASSERT_EQ(isam::initialise(6, 14, 8), 0);
        data = (folder.path() / "T.CRD").string();
        index = (folder.path() / "T.IDX").string();
    }
    void TearDown() override { isam::shut_down(); }

    // Leaves both files open under kData and kIndex. The 1024 and 2048 are extension sizes, which
    // is why the new files are exactly that long when closed.
    void make_pair(int recordLength, int keyLength)
    {
        ASSERT_EQ(isam::create_data_file(kData, data.c_str(), recordLength, 1024, 2), 0);
        ASSERT_EQ(isam::create_index_file(kIndex, index.c_str(), keyLength, 0, 0, 0, 2048, 2), 0);
    }
    // Right-justifies the number with spaces, so 7 becomes four spaces and "7". A space sorts
    // before the digits, so byte order equals numeric order for 0 to 99999; longer numbers would
    // be cut to five characters.
    static std::string key5(int n)
    {
        char k[6];
        std::snprintf(k, sizeof k, "%5d", n);
        return std::string(k, 5);
    }
};

TEST_F(IsamTest, NewFilesAndTheirFirstItems)
{
    make_pair(64, 5);
    uint32_t first = isam::new_record(kData);
    uint32_t second = isam::new_record(kData);
    EXPECT_EQ(first, 128u);  // 2 records of header area
    EXPECT_EQ(second, 192u);
    ASSERT_EQ(isam::add_key(kIndex, key5(1).data(), first, 1), 0);
    isam::close_file(kData);
    isam::close_file(kIndex);

    std::string d = read_text(data), x = read_text(index);
    EXPECT_EQ(d[0], 'a');
    EXPECT_EQ(le16(d, 4), 64);
    EXPECT_EQ(le16(d, 6), 1024);
    EXPECT_EQ(le32(d, 20), 2u);   // active records
    // The second record starts at 192 and is 64 bytes long, so the last used byte is 192 + 64 - 1
    // = 255.
    EXPECT_EQ(le32(d, 28), 255u); // last logical byte
    EXPECT_EQ(d.size(), 1024u);   // grown by the extension size
    EXPECT_EQ(d[16], 0) << "a closed file has no update mark";
    EXPECT_EQ(le16(x, 2), 1024);
    EXPECT_EQ(le32(x, 40), 1024u);  // the first key made a leaf root
    // With 5-byte keys a 1024-byte node is laid out for 112 entries; the damaged header cases
    // below show 113 refused.
    EXPECT_EQ(le16(x, 54), 112);
    EXPECT_EQ(le16(x, 56), 112);
    EXPECT_EQ(le16(x, 58), 5);
    EXPECT_EQ(x.size(), 2048u);
    EXPECT_EQ(static_cast<unsigned char>(x[1024 + 12]), 1u);  // leaf mark
}

TEST_F(IsamTest, DeletedRecordsAreTakenAgain)
{
    make_pair(64, 5);
    uint32_t a = isam::new_record(kData);
    uint32_t b = isam::new_record(kData);
    ASSERT_EQ(isam::delete_record(kData, a), 0);
    EXPECT_EQ(isam::delete_record(kData, a), 32);  // the chain's head already
    EXPECT_EQ(isam::active_entries(kData), 1u);
    // The freed position 128 comes back before the file grows past b.
    EXPECT_EQ(isam::new_record(kData), a);
    isam::close_file(kData);
    EXPECT_EQ(le32(read_text(data), 24), 0u) << "the chain is empty again";
    (void)b;
}

TEST_F(IsamTest, RecordErrors)
{
    make_pair(64, 5);
    unsigned char buf[64] = {1, 2, 3};
    EXPECT_EQ(isam::read_record(kData, 0, buf), 29);
    // With no records yet, 128 is the first byte after the two-record header area; the same
    // position becomes readable once new_record has handed it out.
    EXPECT_EQ(isam::read_record(kData, 128, buf), 30);  // beyond the logical end
    uint32_t p = isam::new_record(kData);
    EXPECT_EQ(isam::read_record(kData, p, nullptr), 33);
    ASSERT_EQ(isam::write_record(kData, p, buf), 0);
    unsigned char back[64] = {};
    ASSERT_EQ(isam::read_record(kData, p, back), 0);
    EXPECT_EQ(std::memcmp(buf, back, 64), 0);
    // new_record reports failure as position 0, so the reason has to be fetched with isam_error.
    EXPECT_EQ(isam::new_record(kIndex), 0u);
    EXPECT_EQ(isam::isam_error(), 48);
}

TEST_F(IsamTest, AscendingLoadSplitsAtSixSevenths)
{
    make_pair(64, 5);
    // The keys arrive in ascending order and 112 of them are just enough to split the only leaf:
    // 112 * 6 / 7 = 96 stay and 16 move to the new one.
    for (int i = 1; i <= 112; ++i) ASSERT_EQ(isam::add_key(kIndex, key5(i).data(), 128 + 64u * i, 1), 0) << i;
    isam::close_file(kIndex);
    std::string x = read_text(index);
    uint32_t root = le32(x, 40);
    ASSERT_NE(root, 1024u) << "the root split";
    EXPECT_EQ(x[root + 12], 0) << "a non-leaf root";
    EXPECT_EQ(le16(x, root + 8), 2);
    EXPECT_EQ(le16(x, 1024 + 8), 96) << "six sevenths of 112 stay left";
    // A node starts with the position of its right neighbour, then its left neighbour at offset 4
    // and its entry count at offset 8.
    uint32_t right = le32(x, 1024);
    EXPECT_EQ(le16(x, right + 8), 16);
    EXPECT_EQ(le32(x, right + 4), 1024u) << "the new leaf links back";
}

TEST_F(IsamTest, ExistingAndMissingKeys)
{
    make_pair(64, 5);
    ASSERT_EQ(isam::add_key(kIndex, key5(7).data(), 128, 0), 0);
    EXPECT_EQ(isam::add_key(kIndex, key5(7).data(), 192, 0), 2);
    // Lookups answer 0 for "no such key", so a stored position of 0 could not be told from a miss.
    EXPECT_EQ(isam::add_key(kIndex, key5(8).data(), 0, 0), 28);
    char out[5];
    EXPECT_EQ(isam::equal_key(kIndex, key5(7).data(), out), 128u);
    EXPECT_EQ(isam::equal_key(kIndex, key5(9).data(), out), 0u);
    // Deleting needs the stored position as well as the key: 192 does not match 128 and gives 3,
    // while an absent key gives 4.
    EXPECT_EQ(isam::delete_key(kIndex, key5(7).data(), 192), 3);
    EXPECT_EQ(isam::delete_key(kIndex, key5(9).data(), 128), 4);
    EXPECT_EQ(isam::delete_key(kIndex, key5(7).data(), 128), 0);
    EXPECT_EQ(isam::first_key(kIndex, out), 0u);
}

TEST_F(IsamTest, LookupsAgreeWithAScanOfThousandsOfKeys)
{
    make_pair(64, 10);
    // The fixed seed makes each run use the same keys, so a failure can be repeated.
    std::mt19937 random(7);
    std::map<std::string, uint32_t> truth;
    for (int i = 0; i < 4000; ++i) {
        std::string k(10, ' ');
        // Lengths run from 1 to 10. About 400 of the 4000 keys have a single letter, and only 26
        // such keys exist, so duplicates are certain to occur and exercise the refusal below.
        int len = 1 + static_cast<int>(random() % 10);
        for (int j = 10 - len; j < 10; ++j) k[j] = static_cast<char>('A' + random() % 26);
        uint32_t pos = 128 + 64u * static_cast<uint32_t>(i + 1);
        int r = isam::add_key(kIndex, k.data(), pos, 0);
        if (truth.count(k)) {
            EXPECT_EQ(r, 2);
        } else {
            ASSERT_EQ(r, 0) << i;
            truth[k] = pos;
        }
    }
    // Delete a third of them.
    int n = 0;
    // Removes the first, fourth, seventh and so on in sorted order, which spreads the deletions
    // over the whole tree. The index entry goes first because erase invalidates the iterator that
    // supplies its key.
    for (auto it = truth.begin(); it != truth.end();) {
        if (n++ % 3 == 0) {
            ASSERT_EQ(isam::delete_key(kIndex, it->first.data(), it->second), 0);
            it = truth.erase(it);
        } else {
            ++it;
        }
    }
    EXPECT_EQ(isam::active_entries(kIndex), truth.size());
    char out[10];
    // Walk up and down.
    std::vector<std::string> up;
    // The same buffer is both the key to search from and the place for the result, so greater_key
    // must be done with its input before it writes the output.
    for (uint32_t p = isam::first_key(kIndex, out); p; p = isam::greater_key(kIndex, out, out))
        up.push_back(std::string(out, 10));
    std::vector<std::string> expected;
    for (auto& [k, v] : truth) expected.push_back(k);
    EXPECT_EQ(up, expected);
    for (int i = 0; i < 500; ++i) {
        std::string probe(10, ' ');
        for (int j = 6; j < 10; ++j) probe[j] = static_cast<char>('A' + random() % 26);
        // Neighbours are strict: upper_bound skips an equal key, and the entry before lower_bound
        // is smaller than the probe. At either end the expected answer is 0.
        auto above = truth.upper_bound(probe);
        uint32_t g = isam::greater_key(kIndex, probe.data(), out);
        EXPECT_EQ(g, above == truth.end() ? 0u : above->second);
        auto below = truth.lower_bound(probe);
        uint32_t l = isam::less_key(kIndex, probe.data(), out);
        EXPECT_EQ(l, below == truth.begin() ? 0u : std::prev(below)->second);
        auto eq = truth.find(probe);
        EXPECT_EQ(isam::equal_key(kIndex, probe.data(), out), eq == truth.end() ? 0u : eq->second);
    }
    // Reopened, the same answers.
    isam::close_file(kIndex);
    ASSERT_EQ(isam::open_file(kIndex, index.c_str(), 2), 0);
    for (auto& [k, v] : truth) ASSERT_EQ(isam::equal_key(kIndex, k.data(), out), v);
}

TEST_F(IsamTest, OpenRefusals)
{
    make_pair(64, 5);
    // The same call is refused twice for different reasons: 46 while the file number is in use,
    // then 19 once it is free but the file exists.
    EXPECT_EQ(isam::create_data_file(kData, data.c_str(), 64, 1024, 2), 46);
    isam::close_file(kData);
    isam::close_file(kIndex);
    EXPECT_EQ(isam::create_data_file(kData, data.c_str(), 64, 1024, 2), 19);
    EXPECT_EQ(isam::create_data_file(kData, (folder.path() / "x").string().c_str(), 4, 1024, 2), 21);
    EXPECT_EQ(isam::create_index_file(kIndex, (folder.path() / "y").string().c_str(), 65, 0, 0, 0, 2048, 2), 45);
    EXPECT_EQ(isam::open_file(99, data.c_str(), 2), 22);
    EXPECT_EQ(isam::close_file(kData), 26);

    std::string bad = (folder.path() / "BAD.IDX").string();
    std::string bytes = read_text(index);
    bytes[0] = 'b';
    write_text(bad, bytes);
    EXPECT_EQ(isam::open_file(kIndex, bad.c_str(), 2), 43);
    EXPECT_EQ(isam::open_file(kIndex, (folder.path() / "none").string().c_str(), 2), 12);
}

TEST_F(IsamTest, HeaderClaimingBytesBeyondTheFileIsRefused)
{
    make_pair(64, 5);
    isam::close_file(kData);
    isam::close_file(kIndex);
    std::string bytes = read_text(data);
    // Byte 30 is the third byte of the little-endian field at 28, so this adds 0x7F0000, over
    // eight million, to a claim about a 1024-byte file.
    bytes[30] = 0x7F;  // the last logical byte far past the end of the file
    write_text(data, bytes);
    EXPECT_EQ(isam::open_file(kData, data.c_str(), 2), 23);
    EXPECT_EQ(read_text(data).size(), bytes.size()) << "nothing was written";
}

// Header sizes that do not fit a 1024-byte node would make node reads run past the node.
TEST_F(IsamTest, IndexHeaderSizesThatDoNotFitTheNodeAreRefused)
{
    make_pair(64, 5);
    ASSERT_EQ(isam::add_key(kIndex, key5(1).data(), 128, 0), 0);
    isam::close_file(kData);
    isam::close_file(kIndex);
    const std::string sound = read_text(index);
    // One damaged header: a 16-bit value written little-endian at an offset, and the error that
    // opening must return.
    struct Case {
        size_t at;
        uint16_t value;
        int error;
    };
    const Case cases[] = {
        {56, 0xFFFF, 23},  // entries per non-leaf
        {56, 113, 23},     // one more than fits
        {56, 2, 23},
        {54, 113, 23},     // entries per leaf
        {54, 111, 23},
        {58, 0, 23},       // key length
        {58, 6, 23},       // key length the entry counts were not made for
        {58, 65, 45},
        {50, 1011, 23},    // leaf bytes
        {52, 1011, 23},    // non-leaf bytes
        {2, 2048, 40},     // node size
    };
    const std::string damaged = (folder.path() / "D.IDX").string();
    for (const Case& c : cases) {
        std::string bytes = sound;
        bytes[c.at] = static_cast<char>(c.value & 0xFF);
        bytes[c.at + 1] = static_cast<char>(c.value >> 8);
        write_text(damaged, bytes);
        EXPECT_EQ(isam::open_file(kIndex, damaged.c_str(), 2), c.error) << "offset " << c.at << " value " << c.value;
        EXPECT_EQ(read_text(damaged), bytes) << "a refused file is not written";
        // Frees the number in case the opening wrongly succeeded, so one failing case does not
        // spoil the next.
        isam::close_file(kIndex);
    }
    // Smaller non-leaf counts than fit are sound: the sizes lie inside the node.
    std::string bytes = sound;
    // Changes the non-leaf count from 112 to 50; the high byte is already 0.
    bytes[56] = 50;
    write_text(damaged, bytes);
    ASSERT_EQ(isam::open_file(kIndex, damaged.c_str(), 2), 0);
    char out[5];
    EXPECT_EQ(isam::equal_key(kIndex, key5(1).data(), out), 128u);
}

TEST_F(IsamTest, FileLeftOpenIsRefusedButReadsReadOnly)
{
    make_pair(64, 5);
    uint32_t p = isam::new_record(kData);
    unsigned char rec[64] = {'X'};
    isam::write_record(kData, p, rec);
    // A crash: the file as it is on disk while open.
    std::string crashed = (folder.path() / "C.CRD").string();
    // The copy must be taken before the close below, which would clear the update mark that makes
    // the opening fail with 14.
    write_text(crashed, read_text(data));
    isam::close_file(kData);
    EXPECT_EQ(isam::open_file(kData, crashed.c_str(), 2), 14);
    ASSERT_EQ(isam::open_file(kData, crashed.c_str(), 2 | isam::kReadOnly), 0);
    EXPECT_TRUE(isam::read_only(kData));
    unsigned char back[64] = {};
    EXPECT_EQ(isam::read_record(kData, p, back), 0);
    EXPECT_NE(isam::write_record(kData, p, rec), 0) << "no writes to a read-only file";
    EXPECT_EQ(isam::new_record(kData), 0u);
}

TEST_F(IsamTest, DamagedNodeIsAFatalError)
{
    make_pair(64, 5);
    ASSERT_EQ(isam::add_key(kIndex, key5(1).data(), 128, 0), 0);
    isam::close_file(kIndex);
    std::string bytes = read_text(index);
    // Turns the root position from 1024 into 16, which lies inside the header. Opening does not
    // notice this; the first lookup does, and it returns 0 just as for a missing key, so the error
    // number tells the two apart.
    bytes[40] = 0x10;  // the root no longer points at a node
    bytes[41] = 0x00;
    write_text(index, bytes);
    ASSERT_EQ(isam::open_file(kIndex, index.c_str(), 2), 0);
    char out[5];
    EXPECT_EQ(isam::equal_key(kIndex, key5(1).data(), out), 0u);
    EXPECT_EQ(isam::isam_error(), 206);
    EXPECT_TRUE(printed("c-tree fatal error #206."));
}

TEST_F(IsamTest, InitialisedOnce)
{
    // SetUp has already initialised the engine, hence 125. The refused call with 0 leaves it
    // uninitialised, so the last call can still succeed.
    EXPECT_EQ(isam::initialise(6, 14, 8), 125);
    isam::shut_down();
    EXPECT_EQ(isam::initialise(0, 14, 8), 11);
    EXPECT_EQ(isam::initialise(6, 14, 8), 0);
}

}  // namespace
