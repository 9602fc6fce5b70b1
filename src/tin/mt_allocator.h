// Slot allocator: fixed-size slots carved from arenas of 327,424 bytes (rows), so that the many
// small TIN elements need no heap request each.
//
// A row's arena starts with its free bitmap (bit i of word w stands for slot 16 w + i and is 1
// while that slot is free); the slots follow, aligned for any object. Slots are handed out in
// address order until each was used once, then freed slots are found again through the chain
// of bitmap-word hints that freed slots keep in their first 4 bytes.
// The allocator owns its rows, not the objects built in their slots.
#pragma once

#include "tin/mt_list.h"
#include "tin/mt_list_long_ex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

constexpr int kAllocatorArenaBytes = 327424;
constexpr int kAllocatorMaxRows = 16300;

class AllocatorRow : public MtObject {
public:
    explicit AllocatorRow(int slotSize);
    int SizeOf() override;

    void* Allocate();                     // a free slot, or null
    int FreeSlot(void* address);          // 1 when the slot was in use and is free again, else 0
    void MarkUsed(void* address);
    bool Holds(const void* address) const;
    const unsigned char* Start() const { return arena; }

    int16_t slotSize;
    int32_t wordCount;
    int32_t slotCount;
    int32_t hint = 0;                     // bitmap word where the next search for a freed slot starts
    int32_t full = 0;                     // 1 once a search found no free slot

private:
    bool Contains(const unsigned char* p) const { return p >= first && p < end; }
    int32_t IndexOf(const unsigned char* p) const { return static_cast<int32_t>((p - first) / slotSize); }
    void* TakeFromWord(int word);         // the first set bit below end, clearing those it passes

    alignas(16) unsigned char arena[kAllocatorArenaBytes + 16];
    uint16_t* bitmap;
    unsigned char* first;
    unsigned char* fresh;
    unsigned char* end;
    int32_t freshIndex = 0;               // slot index of fresh
};

class MtAllocator {
public:
    explicit MtAllocator(int slotSize);
    MtAllocator(const MtAllocator&) = delete;
    MtAllocator& operator=(const MtAllocator&) = delete;
    virtual ~MtAllocator();
    virtual int SizeOf();
    virtual int MemoryUsage();

    void* Alloc();                        // a free slot, or null when none can be had
    int Free(void* address);              // 1 when the slot is free again; 0 otherwise
    void Close();                         // from now on Free does nothing and answers 0

    int RowCount() const { return static_cast<int>(rows.size()); }
    int16_t SlotSize() const { return slotSize; }

private:
    AllocatorRow* MakeRow();

    std::vector<std::unique_ptr<AllocatorRow>> rows;
    std::map<const unsigned char*, int> rowByStart;  // arena start -> row index, to find a slot's row
    std::vector<char> listedFree;                     // per row: its number is in freeRows
    int32_t closing = 0;
    AllocatorRow* current = nullptr;
    MtListLongEx freeRows{3};             // row numbers (index + 1) that had a slot freed
    int16_t slotSize;
};
