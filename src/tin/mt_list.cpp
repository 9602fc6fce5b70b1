// MtObject's base behaviour and the paged handle list MtList.
#include "tin/mt_list.h"
#include "tin/tin_services.h"

#include <strings.h>

#include <algorithm>
#include <utility>

// ---- MtObject ----

MtObject* MtObject::Clone()
{
    tinPrintf("call to virtual MtObject::Clone\n");
    return nullptr;
}

int MtObject::Compare(MtObject*)
{
    tinPrintf("call to virtual MtObject::Compare\n");
    return 0;
}

int MtObject::SizeOf() { return sizeof(MtObject); }
int MtObject::OwnedMemory() { return 0; }
const char* MtObject::ClassName() { return "MtObject"; }
const char* MtObject::Name() { return nullptr; }

void MtObject::Release()
{
    // Without the pooled flag the object deletes itself here, so a caller must not touch it after
    // Release.
    if (pooled)
        Cleanup();
    else
        delete this;
}

void MtObject::Cleanup() {}

// ---- MtList ----

namespace {

// Index 65535 is the last slot of page 0, so handle 65537 (index 65536) is slot 0 of page 1.
// MtList::At spells out the same shift and mask as literals, so they must change together.
constexpr int kPageShift = 16;
constexpr int kPageMask = 0xFFFF;
constexpr int kReleaseAhead = 16;

}  // namespace

MtList::MtList(int hint) : pages(1), growthHint(hint) {}

MtList::~MtList() { FreeAll(); }

void MtList::EnsureQueue(int capacity)
{
    // A queue that already exists stays as it is, whatever capacity is asked for. Slots emptied
    // before the queue was made are not entered in it.
    if (!freeQueue) freeQueue = std::make_unique<MtQueueLong>(capacity);
}

MtObject* MtList::Get(int h) { return At(h); }

void MtList::Store(int h, MtObject* element)
{
    int page = (h - 1) >> kPageShift;
    int slot = (h - 1) & kPageMask;
    if (page < static_cast<int>(pages.size()) && slot < pages[page].used) pages[page].slots[slot] = element;
    // Lowering the hint here keeps every handle below it in use, which Add's scan relies on.
    if (element == nullptr && h < firstFreeHint) firstFreeHint = h;
}

// The storage of the first page doubles; later pages (the list is large by then) get all their
// slots at once. Storage is not cleared: a slot is written before it is read.
void MtList::GrowPage(int page, int slot)
{
    if (static_cast<int>(pages.size()) < page + 1) pages.resize(page + 1);
    pagesInUse = std::max(pagesInUse, page + 1);
    Page& pg = pages[page];
    if (pg.room >= slot + 1) return;
    // Page 0 gets room for 4, 8, 16 and so on up to 65536 slots.
    int room = page == 0 ? std::max({slot + 1, 2 * pg.room, 4}) : kPageMask + 1;
    room = std::min(room, kPageMask + 1);
    std::unique_ptr<MtObject*[]> slots(new MtObject*[static_cast<size_t>(room)]);
    if (pg.used > 0) std::copy(pg.slots.get(), pg.slots.get() + pg.used, slots.get());
    pg.slots = std::move(slots);
    pg.room = room;
}

int MtList::Append(MtObject* element)
{
    int index = count;
    int page = index >> kPageShift;
    int slot = index & kPageMask;
    if (page >= static_cast<int>(pages.size()) || slot >= pages[page].room) GrowPage(page, slot);
    // Looked up only after GrowPage, whose resize may move the page table and leave an earlier
    // reference dangling.
    Page& pg = pages[page];
    if (pg.capacity < slot + 1) {
        // The counted capacity grows by whole steps of a quarter of the hint, at least 3.
        if (slot + 1 < growthHint) growthHint = slot + 1;
        // This capacity feeds only MemoryUsage; the real allocation is room. With a step of 3, a
        // capacity of 3 becomes 6 when slot 3 is needed.
        int step = std::max(growthHint / 4, 3);
        do pg.capacity += step;
        while (pg.capacity < slot + 1);
    }
    // With used at 2 and count set to 5, slots 2 to 4 are cleared and used becomes 6.
    if (slot >= pg.used) {
        // Slots skipped over (count set from outside) read as empty.
        std::fill(pg.slots.get() + pg.used, pg.slots.get() + slot, nullptr);
        pg.used = slot + 1;
    }
    pg.slots[slot] = element;
    if (hintCount != count) firstFreeHint = 1;
    if (element == nullptr && index + 1 < firstFreeHint) firstFreeHint = index + 1;
    hintCount = ++count;
    return count;
}

int MtList::Add(MtObject* element)
{
    if (freeQueue) {
        int h = freeQueue->Pop();
        // A queued handle may have been filled again by Swap or lie above count, so it is taken
        // only if still empty. One handle is tried per call; otherwise the element is appended.
        if (h >= 1 && h <= count && Get(h) == nullptr) {
            Store(h, element);
            return h;
        }
        return Append(element);
    }
    if (hintCount != count) firstFreeHint = 1, hintCount = count;
    // With handles 2 and 4 of 5 empty and the hint at 2, the first Add fills 2 and moves the hint
    // to 3, and the next fills 4.
    for (int h = std::max(firstFreeHint, 1); h <= count; ++h)
        if (Get(h) == nullptr) {
            Store(h, element);
            firstFreeHint = h + 1;
            return h;
        }
    firstFreeHint = count + 1;
    return Append(element);
}

void MtList::Remove(int h, int keep)
{
    MtObject* element = Get(h);
    // Returning early on an empty slot keeps a handle from being queued twice.
    if (element == nullptr) return;
    // The slot is cleared before Release, so the list never hands out an element that is being
    // destroyed.
    Store(h, nullptr);
    if (!keep) element->Release();
    if (freeQueue) freeQueue->Append(h);
}

void MtList::RemoveAll(int keep)
{
    // The queue is emptied at the end: the removed handles need not pass through it.
    std::unique_ptr<MtQueueLong> queue = std::move(freeQueue);
    // Remove is virtual, so a derived list's own removal work runs for each handle. The count must
    // stay up until the loop ends, because Get answers null above it.
    for (int h = 1; h <= count; ++h) Remove(h, keep);
    count = 0;
    freeQueue = std::move(queue);
    if (freeQueue) {
        freeQueue->count = 0;
        freeQueue->readPos = 0;
    }
}

void MtList::FreeAll()
{
    if (count > 0) {
        int lastPage = (count - 1) >> kPageShift;
        int lastSlot = (count - 1) & kPageMask;
        for (int page = 0; page <= lastPage && page < static_cast<int>(pages.size()); ++page) {
            Page& pg = pages[page];
            // With count 65540, page 0 is walked up to its used slots and page 1 up to slot 3 at
            // most; slots beyond count are not released.
            int n = page < lastPage ? pg.used : std::min(pg.used, lastSlot + 1);
            MtObject** slots = pg.slots.get();
            for (int slot = 0; slot < n; ++slot) {
                // Elements lie anywhere in memory: ask for the ones ahead while this one goes.
                if (slot + kReleaseAhead < n) __builtin_prefetch(slots[slot + kReleaseAhead]);
                MtObject* element = slots[slot];
                slots[slot] = nullptr;
                if (element != nullptr) element->Release();
            }
        }
    }
    pages.clear();
    pages.shrink_to_fit();
    count = 0;
    pagesInUse = 0;
}

int MtList::Next(int h)
{
    // Zero is accepted, so a walk starts with Next(0) and ends when 0 comes back.
    if (h < 0 || h >= count) return 0;
    for (int i = h + 1; i <= count; ++i)
        if (Get(i) != nullptr) return i;
    return 0;
}

int MtList::Prev(int h)
{
    // The search starts below h, so a backward walk must look at handle count itself before
    // calling Prev(count).
    if (h < 2 || h > count) return 0;
    for (int i = h - 1; i >= 1; --i)
        if (Get(i) != nullptr) return i;
    return 0;
}

int MtList::FindById(int32_t wanted)
{
    for (int h = 1; h <= count; ++h) {
        MtObject* e = Get(h);
        // When ids repeat, the lowest handle wins.
        if (e != nullptr && e->id == wanted) return h;
    }
    return 0;
}

int MtList::FindByName(const char* name)
{
    if (name == nullptr) return 0;
    for (int h = 1; h <= count; ++h) {
        MtObject* e = Get(h);
        const char* n = e != nullptr ? e->Name() : nullptr;
        if (n != nullptr && strcasecmp(n, name) == 0) return h;
    }
    return 0;
}

int MtList::Count()
{
    int n = 0;
    for (int h = 1; h <= count; ++h)
        if (Get(h) != nullptr) ++n;
    return n;
}

MtObject* MtList::Nth(int n)
{
    for (int h = 1; h <= count; ++h) {
        MtObject* e = Get(h);
        // n is counted down only at non-empty slots: with A, empty, B, Nth(2) gives B. Zero or a
        // negative n finds nothing.
        if (e != nullptr && --n == 0) return e;
    }
    return nullptr;
}

int MtList::SizeOf() { return sizeof(MtList); }

int MtList::MemoryUsage()
{
    int bytes = 0;
    for (int h = 1; h <= count; ++h) {
        MtObject* e = Get(h);
        if (e == nullptr) continue;
        bytes += e->OwnedMemory();
        // A pooled element's own bytes belong to its allocator, so only the heap memory it owns is
        // added.
        if (!e->pooled) bytes += e->SizeOf();
    }
    // A reporting figure of 4 bytes per counted slot, not the bytes allocated.
    for (const Page& pg : pages) bytes += 4 * pg.capacity;
    bytes += 4 * static_cast<int>(pages.capacity());
    if (freeQueue) bytes += freeQueue->MemoryUsage() + freeQueue->SizeOf();
    return bytes;
}

void MtList::Swap(int h1, int h2)
{
    if (h1 < 1 || h1 > count || h2 < 1 || h2 > count) return;
    MtObject* a = Get(h1);
    // Either slot may be empty, which moves the element to the other handle. The free queue is not
    // updated, which is why Add checks a popped handle.
    Store(h1, Get(h2));
    Store(h2, a);
}
