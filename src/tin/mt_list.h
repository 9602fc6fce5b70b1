// MtObject, the root of the TIN object model, and MtList, the paged list of object pointers.
//
// Handles: h >= 1 names index h - 1, page (h - 1) >> 16, slot (h - 1) & 0xFFFF; 0 means none.
// Handles stay stable while other elements come and go; a list with a free-handle queue hands
// removed handles out again in the order they were removed.
// Ownership: elements added to a list belong to it and are disposed of only through Release;
// Remove with keep hands an element back to the caller instead.
#pragma once

#include "tin/mt_list_long.h"

#include <cstdint>
#include <memory>
#include <vector>

class MtDiagnosticSink;

class MtObject {
public:
    explicit MtObject(int32_t objectId = 0) : id(objectId) {}
    virtual MtObject* Clone();                 // prints "call to virtual MtObject::Clone\n", null
    virtual int Compare(MtObject* other);      // prints "call to virtual MtObject::Compare\n", 0
    virtual int SizeOf();                      // bytes of the object itself
    virtual int OwnedMemory();                 // heap bytes owned besides the object
    virtual const char* ClassName();
    virtual const char* Name();                // null
    // Pooled: Cleanup in place, the storage stays for its owner to return to the pool;
    // otherwise deleted.
    virtual void Release();
    virtual void Cleanup();
    virtual ~MtObject() = default;

    int32_t id;
    uint8_t pooled = 0;                        // 1: the storage is a slot of an MtAllocator
};

class MtList {
public:
    explicit MtList(int growthHint);
    MtList(const MtList&) = delete;
    MtList& operator=(const MtList&) = delete;
    virtual ~MtList();

    virtual int Next(int h);                   // 0 when h < 0 or h >= count
    virtual int Prev(int h);                   // 0 when h < 2 or h > count
    virtual MtObject* Get(int h);
    virtual int Append(MtObject* element);     // count + 1, even when empty slots exist
    virtual int Add(MtObject* element);        // a freed handle when there is one, else Append
    virtual void Remove(int h, int keep);      // count unchanged; h queued for reuse
    virtual void RemoveAll(int keep);          // count 0, queue emptied
    virtual int FindById(int32_t id);
    virtual int FindByName(const char* name);  // ignoring case
    virtual int Count();                       // non-empty slots
    virtual MtObject* Nth(int n);              // the n-th non-empty slot's element
    virtual int SizeOf();
    virtual int MemoryUsage();
    virtual void Swap(int h1, int h2);

    // Get without the virtual call, for the library's own hot paths (derived lists do not
    // override Get).
    MtObject* At(int h) const
    {
        if (h < 1 || h > count) return nullptr;
        const Page& pg = pages[(h - 1) >> 16];
        int slot = (h - 1) & 0xFFFF;
        return slot < pg.used ? pg.slots[slot] : nullptr;
    }

    // Creates the free-handle queue when there is none.
    void EnsureQueue(int capacity);
    bool HasQueue() const { return freeQueue != nullptr; }
    void DropQueue() { freeQueue.reset(); }

    int count = 0;                             // highest handle issued; never shrinks on Remove
    MtDiagnosticSink* diagnostics = nullptr;   // not owned; used by derived lists

protected:
    // Releases the elements of handles 1..count (only the used slots of each page), frees all
    // pages and the table; count 0.
    void FreeAll();
    void Store(int h, MtObject* element);      // h within 1..count

private:
    struct Page {
        std::unique_ptr<MtObject*[]> slots;    // room for `room` slots; slots from used on are never read
        int used = 0;                          // one more than the highest slot ever stored
        int capacity = 0;                      // slots as the memory report counts them
        int room = 0;                          // slots allocated
    };

    void GrowPage(int page, int slot);         // storage for slot of page
    std::vector<Page> pages;                   // the page table
    // Add's search for the first empty slot starts here: handles below it are all in use. Valid
    // while count is the count it was made for (count is public and may be set from outside).
    int firstFreeHint = 1;
    int hintCount = 0;
    int pagesInUse = 1;
    int growthHint;
    std::unique_ptr<MtQueueLong> freeQueue;
};
