// MtENameArray: a growable array of entity names on the host's allocator, filled from and handed
// back to selection sets. It grows to (capacity + 1) * 1.1 entries.
#pragma once
#include "cadhost/adscodes.h"

#include <cstddef>

// Reports a failed condition of the library classes; it has no effect in this module.
void EmptyFunction(const char* condition, const char* source, int line);

struct MtEName {
    ads_name name;
    void Set(const ads_name from) { ads_name_set(from, name); }
    void Get(ads_name out) const { ads_name_set(name, out); }
};

class MtENameArray {
public:
    explicit MtENameArray(int n = 0);
    explicit MtENameArray(const ads_name selectionSet);
    ~MtENameArray();
    MtENameArray(const MtENameArray&) = delete;
    MtENameArray& operator=(const MtENameArray&) = delete;

    // Empties the array and frees its entries (the destructor's work, for reuse).
    void Clear();
    void Reserve(int n);
    // 1, or 0 when the array could not grow (nothing stored).
    int Append(const ads_name ent);
    void Get(int index, ads_name out) const;
    int Count() const { return count; }
    int Capacity() const { return capacity; }
    void ToSelectionSet(ads_name ss, bool createNew) const;

    // The reallocation the array grows with (tests make it fail).
    static void* (*reallocate)(void*, size_t);

private:
    MtEName* items = nullptr;
    int count = 0;
    int capacity = 0;
};
