// AllocatorRow and MtAllocator.
#include "tin/mt_allocator.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// ---- AllocatorRow ----

AllocatorRow::AllocatorRow(int size) : slotSize(static_cast<int16_t>(size))
{
    // Only the bitmap is written here: a slot's object writes the slot before anything reads it.
    int n = kAllocatorArenaBytes / slotSize;
    // One bit per slot, rounded up to a spare word. For 32-byte slots n is 10232, so there are 640
    // words; these 1280 bytes cost 40 slots and one more goes for alignment, leaving 10191.
    wordCount = n / 16 + 1;
    slotCount = n - (2 * wordCount) / slotSize - 1;
    bitmap = reinterpret_cast<uint16_t*>(arena);
    // Slot 0 follows the bitmap, aligned for the objects built in the slots.
    uintptr_t start = reinterpret_cast<uintptr_t>(arena) + 2 * wordCount + 1;
    start = (start + 15) & ~static_cast<uintptr_t>(15);
    first = reinterpret_cast<unsigned char*>(start);
    fresh = first;
    end = first + static_cast<size_t>(slotCount) * slotSize;

    int fullWords = slotCount / 16;
    for (int w = 0; w < wordCount; ++w) bitmap[w] = w < fullWords ? 0xFFFF : 0;
    if (fullWords < wordCount) {
        int rest = slotCount % 16;
        // A partial word that is not the last one is filled completely, so bits past the last slot
        // may be set. With 10191 slots, bit 15 of word 636 stands for slot 10191, which starts at
        // end; TakeFromWord discards such bits.
        bitmap[fullWords] = fullWords == wordCount - 1 ? static_cast<uint16_t>((1u << rest) - 1) : 0xFFFF;
    }
}

int AllocatorRow::SizeOf() { return sizeof(AllocatorRow); }

bool AllocatorRow::Holds(const void* address) const { return Contains(static_cast<const unsigned char*>(address)); }

void AllocatorRow::MarkUsed(void* address)
{
    auto* p = static_cast<unsigned char*>(address);
    if (!Contains(p)) return;
    int32_t index = IndexOf(p);
    bitmap[index / 16] &= static_cast<uint16_t>(~(1u << (index % 16)));
}

void* AllocatorRow::TakeFromWord(int word)
{
    for (int bit = 0; bit < 16 && bitmap[word] != 0; ++bit) {
        uint16_t mask = static_cast<uint16_t>(1u << bit);
        if ((bitmap[word] & mask) == 0) continue;
        // The bit is cleared before the slot is checked against end, so a bit with no slot behind
        // it is met only once.
        bitmap[word] &= static_cast<uint16_t>(~mask);
        unsigned char* slot = first + static_cast<size_t>(16 * word + bit) * slotSize;
        if (slot < end) return slot;
    }
    return nullptr;
}

// Unused slots go first, then the hinted word, then a scan of the whole bitmap.
void* AllocatorRow::Allocate()
{
    if (full) return nullptr;
    if (fresh < end) {
        unsigned char* slot = fresh;
        fresh += slotSize;
        // Clearing the bit marks the slot as in use, which is what lets FreeSlot accept it later.
        bitmap[freshIndex >> 4] &= static_cast<uint16_t>(~(1u << (freshIndex & 15)));
        ++freshIndex;
        return slot;
    }
    if (hint >= 0 && hint < wordCount && bitmap[hint] != 0) {
        auto* slot = static_cast<unsigned char*>(TakeFromWord(hint));
        if (slot != nullptr) {
            // FreeSlot left the previous hint in the slot, and it must be read before the caller
            // builds an object there. The test matches the slotSize > 4 in FreeSlot. The chain is
            // only a shortcut: a wrong or out-of-range hint costs a scan, not a slot.
            if (slotSize >= 5) {
                int32_t next;
                std::memcpy(&next, slot, sizeof next);
                hint = next < 0 || next >= wordCount ? 0 : next;
            }
            return slot;
        }
        hint = 0;
    }
    for (int w = 0; w < wordCount; ++w)
        if (void* slot = TakeFromWord(w)) return slot;
    // Later calls return at once until FreeSlot resets this.
    full = 1;
    return nullptr;
}

int AllocatorRow::FreeSlot(void* address)
{
    auto* p = static_cast<unsigned char*>(address);
    if (!Contains(p)) return 0;
    int32_t index = IndexOf(p);
    uint16_t mask = static_cast<uint16_t>(1u << (index % 16));
    // A slot that is free already (freed twice, or never handed out) is refused: taking it
    // again would hand it out twice.
    if (p >= fresh || (bitmap[index / 16] & mask) != 0) return 0;
    bitmap[index / 16] |= mask;
    // Overwrites the first four bytes of the slot, so the object in it must be finished with
    // before the call. Freeing slot 40 stores the old hint there and sets the hint to word 2.
    if (slotSize > 4) std::memcpy(first + static_cast<size_t>(index) * slotSize, &hint, sizeof hint);
    full = 0;
    hint = index / 16;
    return 1;
}

// ---- MtAllocator ----

MtAllocator::MtAllocator(int size) : slotSize(static_cast<int16_t>(size)) {}

MtAllocator::~MtAllocator()
{
    while (!rows.empty()) rows.pop_back();
}

int MtAllocator::SizeOf() { return sizeof(MtAllocator); }

int MtAllocator::MemoryUsage()
{
    int bytes = 0;
    for (auto& row : rows) bytes += row->SizeOf();
    return bytes + freeRows.MemoryUsage();
}

AllocatorRow* MtAllocator::MakeRow()
{
    rows.push_back(std::make_unique<AllocatorRow>(slotSize));
    AllocatorRow* row = rows.back().get();
    // The id, the value in rowByStart and the position in listedFree are all the same index. It
    // stays valid because rows are removed only in the destructor, and the unique_ptr keeps each
    // arena in place when the vector grows.
    row->id = static_cast<int32_t>(rows.size()) - 1;
    rowByStart[row->Start()] = row->id;
    listedFree.push_back(0);
    current = row;
    return row;
}

// Tries the current row, then the rows known to have had a slot freed, and adds a row only when
// these give nothing. A listed row that still has room becomes current and stays listed.
void* MtAllocator::Alloc()
{
    if (current == nullptr && RowCount() < kAllocatorMaxRows) MakeRow();
    if (current == nullptr) return nullptr;
    if (void* slot = current->Allocate()) return slot;
    for (int h = freeRows.Next(0); h != 0; h = freeRows.Next(h)) {
        int number = freeRows.Get(h);
        if (number < 1 || number > RowCount()) continue;
        current = rows[number - 1].get();
        if (void* slot = current->Allocate()) return slot;
        // The row is full again; resetting its flag lets the next Free list it once more.
        freeRows.Remove(h);
        listedFree[number - 1] = 0;
    }
    freeRows.Clear();
    std::fill(listedFree.begin(), listedFree.end(), 0);
    if (RowCount() >= kAllocatorMaxRows) return nullptr;
    return MakeRow()->Allocate();
}

int MtAllocator::Free(void* address)
{
    if (closing) return 0;
    // The one row whose arena can hold the address: the last arena starting at or before it.
    auto* p = static_cast<const unsigned char*>(address);
    // With arenas at 0x10000 and 0x90000, address 0x20000 finds the second and steps back to the
    // first. Holds then turns down addresses in the bitmap or beyond the slots.
    auto it = rowByStart.upper_bound(p);
    if (it == rowByStart.begin()) return 0;
    int i = std::prev(it)->second;
    AllocatorRow* row = rows[i].get();
    if (!row->Holds(address) || !row->FreeSlot(address)) return 0;
    // The flag keeps a row from being listed twice however many of its slots are freed.
    if (!listedFree[i]) {
        freeRows.Add(i + 1);
        listedFree[i] = 1;
    }
    return 1;
}

void MtAllocator::Close() { closing = 1; }
