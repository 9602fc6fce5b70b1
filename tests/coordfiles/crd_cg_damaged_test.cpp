// Damaged C&G file pairs found by the fuzz target: each input is one byte of family, the data
// file's length and both files (tests/fuzz/fuzz_cg.cpp); opened and walked they must end.
#include "crd_fixture.h"
#include "common/run_command.h"

namespace {

class CgDamaged : public CrdTest {};

TEST_F(CgDamaged, WalkEndsAtARecordThatIsNotTheOneItsKeyNames)
{
    const std::vector<unsigned char> in = file_bytes(source_path("tests/fuzz/corpus/cg/finding-walk-on-record-not-its-key"));
    ASSERT_GT(in.size(), 5u);
    size_t n = in[1] | in[2] << 8 | in[3] << 16 | static_cast<size_t>(in[4]) << 24;
    n = std::min(n, in.size() - 5);
    const bool alpha = in[0] & 1;
    const std::string data = path(alpha ? "p.cgc" : "p.crd");
    write_bytes(data, std::vector<unsigned char>(in.begin() + 5, in.begin() + 5 + static_cast<long>(n)));
    write_bytes(path(alpha ? "p.cgi" : "p.idx"), std::vector<unsigned char>(in.begin() + 5 + static_cast<long>(n), in.end()));
    CrdFile f;
    ASSERT_EQ(f.Open(data.c_str(), 0, -1), 1);
    EXPECT_LT(walk_names(f, nullptr).size(), n);
    EXPECT_LT(walk_names(f, "40-1").size(), n);
}

}  // namespace
