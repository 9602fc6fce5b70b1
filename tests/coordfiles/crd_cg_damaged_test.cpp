// Damaged C&G file pairs found by the fuzz target: each input is one byte of family, the data
// file's length and both files (tests/fuzz/fuzz_cg.cpp); opened and walked they must end.
#include "crd_fixture.h"
#include "common/run_command.h"

namespace {

class CgDamaged : public CrdTest {
protected:
    // Writes the pair of the corpus input as p.crd / p.idx (or p.cgc / p.cgi); the data file's
    // path, with its length in dataSize.
    std::string unpack(const std::string& input, size_t* dataSize)
    {
        const std::vector<unsigned char> in = file_bytes(source_path("tests/fuzz/corpus/cg/" + input));
        EXPECT_GT(in.size(), 5u);
        if (in.size() <= 5) return {};
        size_t n = in[1] | in[2] << 8 | in[3] << 16 | static_cast<size_t>(in[4]) << 24;
        n = std::min(n, in.size() - 5);
        const bool alpha = in[0] & 1;
        const std::string data = path(alpha ? "p.cgc" : "p.crd");
        write_bytes(data, std::vector<unsigned char>(in.begin() + 5, in.begin() + 5 + static_cast<long>(n)));
        write_bytes(path(alpha ? "p.cgi" : "p.idx"),
                    std::vector<unsigned char>(in.begin() + 5 + static_cast<long>(n), in.end()));
        *dataSize = n;
        return data;
    }
};

TEST_F(CgDamaged, WalkEndsAtARecordThatIsNotTheOneItsKeyNames)
{
    size_t n = 0;
    const std::string data = unpack("finding-walk-on-record-not-its-key", &n);
    CrdFile f;
    ASSERT_EQ(f.Open(data.c_str(), 0, -1), 1);
    EXPECT_LT(walk_names(f, nullptr).size(), n);
    EXPECT_LT(walk_names(f, "40-1").size(), n);
}

// An index header whose entry counts do not fit its nodes: refused at the open, both files as
// they were.
TEST_F(CgDamaged, IndexWhoseEntryCountsDoNotFitItsNodesIsRefused)
{
    size_t n = 0;
    const std::string data = unpack("finding-entry-count-beyond-the-node", &n);
    const std::vector<unsigned char> dataBefore = file_bytes(data), indexBefore = file_bytes(path("p.idx"));
    CrdFile f;
    EXPECT_EQ(f.Open(data.c_str(), 0, -1), 0);
    EXPECT_TRUE(printed("Error: " + path("p.idx") + " is damaged (ISAM error 23).")) << cadhost::transcript();
    EXPECT_TRUE(printed("Could not open file: " + data)) << cadhost::transcript();
    EXPECT_EQ(file_bytes(data), dataBefore);
    EXPECT_EQ(file_bytes(path("p.idx")), indexBefore);
}

}  // namespace
