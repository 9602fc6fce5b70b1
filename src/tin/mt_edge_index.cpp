// MtEdgeIndex: open-addressing table of point pairs.
#include "tin/mt_edge_index.h"

#include <utility>

// The table size is 1024 doubled any number of times, so masking with size - 1 is the remainder.
// Callers pass the smaller handle first, which makes (5, 9) and (9, 5) one key.
std::size_t MtEdgeIndex::HomeOf(uint32_t low, uint32_t high) const
{
    // The finaliser of splitmix64: neighbouring handle pairs land far apart.
    uint64_t key = (uint64_t(low) << 32) | high;
    key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
    key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
    key ^= key >> 31;
    return std::size_t(key) & (slots.size() - 1);
}

int MtEdgeIndex::Find(int a, int b) const
{
    if (slots.empty() || a <= 0 || b <= 0) return 0;
    uint32_t low = uint32_t(a < b ? a : b), high = uint32_t(a < b ? b : a);
    std::size_t mask = slots.size() - 1;
    // low == 0 marks an empty slot, which is why handles must be positive. The probe ends because
    // Add keeps at least a quarter of the slots empty.
    for (std::size_t i = HomeOf(low, high);; i = (i + 1) & mask) {
        const Slot& s = slots[i];
        if (s.low == 0) return 0;
        if (s.low == low && s.high == high) return s.edge;
    }
}

void MtEdgeIndex::Grow()
{
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    std::size_t mask = slots.size() - 1;
    for (const Slot& s : old) {
        if (s.low == 0) continue;
        // The home depends on the table size, so each entry is placed anew instead of copied
        // across.
        std::size_t i = HomeOf(s.low, s.high);
        while (slots[i].low != 0) i = (i + 1) & mask;
        slots[i] = s;
    }
}

// A pair already present keeps its first edge and the call answers false.
bool MtEdgeIndex::Add(int a, int b, int edge)
{
    if (a <= 0 || b <= 0 || a == b) return false;
    // 1024 slots hold 768 pairs; the next Add doubles the table. An empty table grows here too,
    // before the mask is taken.
    if ((used + 1) * 4 > slots.size() * 3) Grow();
    uint32_t low = uint32_t(a < b ? a : b), high = uint32_t(a < b ? b : a);
    std::size_t mask = slots.size() - 1;
    std::size_t i = HomeOf(low, high);
    for (; slots[i].low != 0; i = (i + 1) & mask)
        if (slots[i].low == low && slots[i].high == high) return false;
    slots[i] = Slot{low, high, edge};
    ++used;
    return true;
}

void MtEdgeIndex::Remove(int a, int b, int edge)
{
    if (slots.empty() || a <= 0 || b <= 0) return;
    uint32_t low = uint32_t(a < b ? a : b), high = uint32_t(a < b ? b : a);
    std::size_t mask = slots.size() - 1;
    std::size_t i = HomeOf(low, high);
    for (; slots[i].low != 0; i = (i + 1) & mask)
        if (slots[i].low == low && slots[i].high == high) break;
    // A pair now stored with a different edge is left alone.
    if (slots[i].low == 0 || slots[i].edge != edge) return;
    // Backward shift: later entries of the run move into the gap unless their home lies after it.
    std::size_t gap = i;
    for (std::size_t j = (gap + 1) & mask; slots[j].low != 0; j = (j + 1) & mask) {
        std::size_t home = HomeOf(slots[j].low, slots[j].high);
        // Distances are taken modulo the table size, so runs that wrap work too. With the gap at
        // 10, an entry at 12 with home 9 moves (3 >= 2); one with home 11 stays (1 < 2), since a
        // probe from 11 would not reach slot 10. Simply emptying the slot would cut off entries
        // further along the run.
        if (((j - home) & mask) >= ((j - gap) & mask)) {
            slots[gap] = slots[j];
            gap = j;
        }
    }
    slots[gap] = Slot{};
    --used;
}

void MtEdgeIndex::Clear()
{
    // The vector keeps its capacity, so MemoryUsage still counts it until the next Grow swaps it
    // out.
    slots.clear();
    used = 0;
}

int MtEdgeIndex::MemoryUsage() const { return int(slots.capacity() * sizeof(Slot)); }
