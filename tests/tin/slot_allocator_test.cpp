/*
 * Checks a fixed-size slot allocator at two levels: single rows, which keep a bitmap of their free
 * slots, and a pool that adds a row once its rows are full. Several tests first drain a row or a
 * pool, because only then does the next address show which freed slot was chosen, and a null or a
 * higher row count show that nothing else was left. The counts 3714 and 9594 are the capacity of
 * one row for slot sizes 88 and 34.
 */
#include "tin/mt_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

namespace {

// Drains the row and returns the slots in the order they were handed out. The loop ends only when
// Allocate returns null, so the row is full afterwards.
std::vector<unsigned char*> takeAll(AllocatorRow& row)
{
    std::vector<unsigned char*> slots;
    while (void* p = row.Allocate()) slots.push_back(static_cast<unsigned char*>(p));
    return slots;
}

}  // namespace

TEST(MtAllocator, FirstRowHandsOutConsecutiveSlotsThenASecondRow)
{
    MtAllocator pool(88);
    std::vector<unsigned char*> slots;
    for (int i = 0; i < 3714; ++i) slots.push_back(static_cast<unsigned char*>(pool.Alloc()));
    EXPECT_EQ(pool.RowCount(), 1);
    for (size_t i = 1; i < slots.size(); ++i) ASSERT_EQ(slots[i] - slots[i - 1], 88) << i;
    // Just the first slot is held to 16 bytes: 88 is 5 * 16 + 8, so the second slot starts 8 bytes
    // off such a boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slots[0]) % 16, 0u);
    void* next = pool.Alloc();
    EXPECT_NE(next, nullptr);
    EXPECT_EQ(pool.RowCount(), 2);
}

TEST(AllocatorRow, SlotCountsFollowTheArenaLayout)
{
    AllocatorRow points(88), edges(34), triangles(50);
    EXPECT_EQ(points.slotCount, 3714);
    EXPECT_EQ(edges.slotCount, 9594);
    EXPECT_EQ(static_cast<int>(takeAll(points).size()), 3714);
    EXPECT_EQ(static_cast<int>(takeAll(triangles).size()), triangles.slotCount);
}

TEST(AllocatorRow, SlotSize34SkipsTheBitsOfMissingSlots)
{
    AllocatorRow row(34);
    std::vector<unsigned char*> slots = takeAll(row);
    ASSERT_EQ(slots.size(), 9594u);
    // Free one, then search the whole bitmap: the six bits past the last slot are cleared on the way.
    ASSERT_EQ(row.FreeSlot(slots[9593]), 1);
    EXPECT_EQ(row.Allocate(), slots[9593]);
    EXPECT_EQ(row.Allocate(), nullptr);
    EXPECT_EQ(row.full, 1);
}

TEST(MtAllocator, FreedSlotOfAFullRowIsHandedOutAgain)
{
    AllocatorRow row(88);
    std::vector<unsigned char*> slots = takeAll(row);
    ASSERT_EQ(row.FreeSlot(slots[100]), 1);
    EXPECT_EQ(row.Allocate(), slots[100]);
}

TEST(MtAllocator, ThreeFreedSlotsComeBackLastFreedFirst)
{
    AllocatorRow row(88);
    std::vector<unsigned char*> slots = takeAll(row);
    ASSERT_EQ(row.FreeSlot(slots[5]), 1);
    ASSERT_EQ(row.FreeSlot(slots[500]), 1);
    ASSERT_EQ(row.FreeSlot(slots[3000]), 1);
    // The frees went 5, 500, 3000. A search from the lowest slot would return slot 5 first, so
    // this order tells the two apart.
    EXPECT_EQ(row.Allocate(), slots[3000]);
    EXPECT_EQ(row.Allocate(), slots[500]);
    EXPECT_EQ(row.Allocate(), slots[5]);
    EXPECT_EQ(row.Allocate(), nullptr);
}

TEST(MtAllocator, FreeingRefusesForeignAddressesTheBitmapAndClosedPools)
{
    MtAllocator pool(88);
    auto* slot = static_cast<unsigned char*>(pool.Alloc());
    int local = 0;
    EXPECT_EQ(pool.Free(&local), 0);
    EXPECT_EQ(pool.Free(slot - 40), 0);  // inside the row, in its bitmap
    pool.Close();
    EXPECT_EQ(pool.Free(slot), 0);
    EXPECT_NE(pool.Alloc(), slot);        // the slot stayed in use
}

TEST(MtAllocator, FreeingTwiceIsRefused)
{
    MtAllocator pool(88);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    EXPECT_EQ(pool.Free(a), 1);
    EXPECT_EQ(pool.Free(a), 0);
    // Slots of a fresh row lie 88 bytes apart, so this is the address of the third slot: a proper
    // slot start that only the bitmap can refuse.
    void* never = static_cast<unsigned char*>(b) + 88;  // not handed out yet
    EXPECT_EQ(pool.Free(never), 0);
    // The slot comes back once, not twice.
    AllocatorRow row(88);
    std::vector<unsigned char*> slots = takeAll(row);
    ASSERT_EQ(row.FreeSlot(slots[7]), 1);
    EXPECT_EQ(row.FreeSlot(slots[7]), 0);
    EXPECT_EQ(row.Allocate(), slots[7]);
    EXPECT_EQ(row.Allocate(), nullptr);
}

TEST(MtAllocator, RowsWithFreedSlotsAreUsedBeforeANewRow)
{
    MtAllocator pool(88);
    std::vector<void*> slots;
    for (int i = 0; i < 2 * 3714; ++i) slots.push_back(pool.Alloc());
    // 2 * 3714 = 7428 slots fill both rows exactly, so the slot freed next is the only one left in
    // the pool.
    ASSERT_EQ(pool.RowCount(), 2);
    ASSERT_EQ(pool.Free(slots[10]), 1);  // in the first row
    EXPECT_EQ(pool.Alloc(), slots[10]);
    EXPECT_EQ(pool.RowCount(), 2);
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.RowCount(), 3);
}

TEST(AllocatorRow, RowBuiltOverUsedMemoryHandsOutEachSlotOnce)
{
    // Rows do not clear their arena: the bitmap alone must say which slots are free.
    for (int size : {8, 34, 50, 88}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> dirty(sizeof(AllocatorRow) + 16, 0xA5);
        // Moves up to the next multiple of 16: a remainder of 8 skips 8 bytes, and a remainder of
        // 0 skips none because of the outer % 16. The 16 spare bytes cover the largest skip, 15.
        void* at = dirty.data() + (16 - reinterpret_cast<uintptr_t>(dirty.data()) % 16) % 16;
        auto* row = new (at) AllocatorRow(size);
        std::vector<unsigned char*> slots = takeAll(*row);
        ASSERT_EQ(static_cast<int>(slots.size()), row->slotCount);
        for (size_t i = 1; i < slots.size(); ++i) ASSERT_EQ(slots[i] - slots[i - 1], size);
        ASSERT_EQ(row->FreeSlot(slots[slots.size() / 2]), 1);
        ASSERT_EQ(row->FreeSlot(slots.back()), 1);
        EXPECT_EQ(row->Allocate(), slots.back());
        EXPECT_EQ(row->Allocate(), slots[slots.size() / 2]);
        EXPECT_EQ(row->Allocate(), nullptr);
        // The vector owns the memory, so the row built in place is destroyed by hand before the
        // vector goes.
        row->~AllocatorRow();
    }
}
