// MtEdgeIndex: the edge joining two points, looked up by the pair of point handles in constant
// time (open addressing with linear probing; removal shifts the run back, so no tombstones).
#pragma once

#include <cstdint>
#include <vector>

class MtEdgeIndex {
public:
    int Find(int a, int b) const;          // the edge handle, 0 when the pair is not indexed
    bool Add(int a, int b, int edge);      // false (index unchanged) when the pair is indexed already
    void Remove(int a, int b, int edge);   // only when the pair names this edge
    void Clear();
    int MemoryUsage() const;

private:
    struct Slot {
        uint32_t low = 0, high = 0;        // low 0: empty
        int32_t edge = 0;
    };
    std::vector<Slot> slots;
    std::size_t used = 0;
    std::size_t HomeOf(uint32_t low, uint32_t high) const;
    void Grow();
};
