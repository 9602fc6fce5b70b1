/*
 * Keeps entity names in one block that grows through a replaceable reallocation function. The
 * constructors and Append get their room from Reserve, which returns no result, so Append compares
 * the capacity again and stores nothing if growth failed. A failed growth leaves the earlier
 * entries in place.
 */
#include "util/ename_array.h"

#include "cadhost/console.h"
#include "cadhost/selection.h"

void EmptyFunction(const char*, const char*, int) {}

void* (*MtENameArray::reallocate)(void*, size_t) = acad_realloc;

MtENameArray::MtENameArray(int n) { Reserve(n); }

MtENameArray::MtENameArray(const ads_name selectionSet)
{
    long length = 0;
    if (acedSSLength(selectionSet, &length) != RTNORM) return;
    Reserve(static_cast<int>(length));
    for (long i = 0; i < length; ++i) {
        ads_name ent;
        if (acedSSName(selectionSet, i, ent) == RTNORM) Append(ent);
    }
}

MtENameArray::~MtENameArray() { Clear(); }

void MtENameArray::Clear()
{
    acad_free(items);
    items = nullptr;
    count = capacity = 0;
}

void MtENameArray::Reserve(int n)
{
    if (n < 0) {
        EmptyFunction("s >= 0", "MTTOPO", 2594);
        return;
    }
    if (n <= capacity) return;
    // The new pointer is kept apart until checked: after a failed reallocation the old block is
    // still valid and still owned by items.
    void* grown = reallocate(items, static_cast<size_t>(n) * sizeof(MtEName));
    if (!grown) {
        acutPrintf("\nError: unable to reserve %d MtEName objects, aborting!", n);
        return;
    }
    items = static_cast<MtEName*>(grown);
    capacity = n;
}

int MtENameArray::Append(const ads_name ent)
{
    // A capacity of 0 grows to 1, a capacity of 10 to 12.
    if (count + 1 > capacity) Reserve(static_cast<int>((capacity + 1) * 1.1));
    if (count + 1 > capacity) return 0;
    items[count++].Set(ent);
    return 1;
}

void MtENameArray::Get(int index, ads_name out) const
{
    if (index < 0 || index >= count) {
        EmptyFunction("index >= 0 && index < items", "MTTOPO", 2613);
        return;
    }
    items[index].Get(out);
}

void MtENameArray::ToSelectionSet(ads_name ss, bool createNew) const
{
    // Two null arguments make acedSSAdd create an empty set; without createNew, ss must already
    // hold one.
    if (createNew) acedSSAdd(nullptr, nullptr, ss);
    for (int i = 0; i < count; ++i) acedSSAdd(items[i].name, ss, ss);
}
