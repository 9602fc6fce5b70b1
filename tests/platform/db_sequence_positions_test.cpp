#include "../../platform/lib/db/drawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace {

using cadhost::db::SequencePositions;

struct PositionsCase {
    const char* what;
    std::vector<std::pair<uint64_t, size_t>> sets;  // in order; a later set of a handle replaces
};

// Every handle set reads back its last position, and a handle never set reads none, whether the
// handles are dense, far, far ones that the dense ones later reach, or set again.
TEST(SequencePositions, ReadBackWhatWasSetWhereverTheHandlesLie)
{
    const uint64_t far = 0x7FFFFFFFull;
    const std::vector<PositionsCase> cases = {
        {"dense from 1", {{1, 0}, {2, 1}, {3, 2}, {4, 3}}},
        {"set again", {{5, 0}, {6, 1}, {5, 7}}},
        {"far ones", {{far, 0}, {far * 16, 1}, {2, 2}}},
        {"far ones the dense ones reach", {{3000, 0}, {5000, 1}, {1, 2}, {2000, 3}, {4000, 4}, {6000, 5}}},
        {"a far one set again once near", {{9000, 0}, {1, 1}, {5000, 2}, {9000, 3}}},
        {"positions too large for the vector", {{1, 0xFFFFFFFFull}, {2, 0x1FFFFFFFFull}, {1, 4}}},
    };
    for (const PositionsCase& c : cases) {
        SequencePositions p;
        std::map<uint64_t, size_t> expected;
        for (auto [h, pos] : c.sets) {
            p.set(h, pos);
            expected[h] = pos;
        }
        for (auto [h, pos] : expected) EXPECT_EQ(p.get(h), pos) << c.what << ": handle " << h;
        for (uint64_t h : {uint64_t{7}, uint64_t{2500}, far + 1}) {
            if (expected.count(h)) continue;
            EXPECT_EQ(p.get(h), SequencePositions::npos) << c.what << ": handle " << h;
        }
    }
}

// Many dense handles after a few far ones (the growth moves what it reaches).
TEST(SequencePositions, DenseHandlesGrowPastFarOnes)
{
    SequencePositions p;
    for (uint64_t h = 100000; h < 100010; ++h) p.set(h, static_cast<size_t>(h));
    for (uint64_t h = 1; h < 120000; ++h)
        if (h < 100000 || h >= 100010) p.set(h, static_cast<size_t>(h) * 2);
    for (uint64_t h = 1; h < 120000; ++h) {
        size_t want = h >= 100000 && h < 100010 ? static_cast<size_t>(h) : static_cast<size_t>(h) * 2;
        ASSERT_EQ(p.get(h), want) << h;
    }
}

}  // namespace
