// MtListLong, MtQueueLong, MtStackLong and MtListFixedGrowLong.
#include "tin/mt_list_long.h"

#include <algorithm>
#include <utility>

namespace {

// Walks of the containers whose values are read through Get (handles 1..count).
template <typename List>
int nextThroughGet(List& list, int h)
{
    // Handle 0 is accepted and starts the walk at 1, so a loop can begin with Next(0) and end on
    // the 0 it gets back.
    if (h < 0) return 0;
    for (int i = h + 1; i <= list.count; ++i)
        if (list.Get(i) != 0) return i;
    return 0;
}

template <typename List>
int prevThroughGet(List& list, int h)
{
    if (h >= list.count) return 0;
    for (int i = h - 1; i >= 1; --i)
        if (list.Get(i) != 0) return i;
    return 0;
}

template <typename List>
int findThroughGet(List& list, int v)
{
    // 0 marks an empty position, so a search for it reports nothing found instead of the first
    // gap.
    if (v == 0) return 0;
    for (int i = 1; i <= list.count; ++i)
        if (list.Get(i) == v) return i;
    return 0;
}

template <typename List>
int countThroughGet(List& list)
{
    int n = 0;
    for (int i = 1; i <= list.count; ++i)
        if (list.Get(i) != 0) ++n;
    return n;
}

}  // namespace

// ---- MtListLong ----

MtListLong::MtListLong(int initialCapacity) : capacity(std::max(initialCapacity, 0))
{
    // The initialiser has turned a negative capacity into 0; resize fills the new places with 0,
    // which reads as empty.
    values.resize(capacity);
}

// Keeps capacity equal to the size of values, which Append relies on when it writes by index.
// Stored values stay and the added places are 0.
void MtListLong::Grow(int newCapacity)
{
    capacity = newCapacity;
    values.resize(capacity);
}

int MtListLong::Next(int h)
{
    if (h < 0) return 0;
    for (int i = h + 1; i <= count; ++i)
        if (values[i - 1] != 0) return i;
    return 0;
}

int MtListLong::Prev(int h)
{
    if (h >= count) return 0;
    for (int i = h - 1; i >= 1; --i)
        if (values[i - 1] != 0) return i;
    return 0;
}

int MtListLong::Get(int h) { return h >= 1 && h <= count ? values[h - 1] : 0; }

int MtListLong::Append(int v)
{
    // Growth comes one place early: with capacity 8 and count 7 the array goes to 8 + 4 = 12
    // before the eighth value is written. From capacity 0 the minimum step of 3 applies.
    if (capacity <= count + 1) Grow(capacity + std::max(capacity / 2, 3));
    values[count] = v;
    return ++count;
}

int MtListLong::Add(int v)
{
    for (int i = std::max(firstFree, 1); i <= count; ++i)
        if (values[i - 1] == 0) {
            values[i - 1] = v;
            firstFree = i + 1;
            return i;
        }
    // No gap was met, so the next search can begin at the handle that Append is about to fill.
    firstFree = count + 1;
    return Append(v);
}

void MtListLong::Remove(int h)
{
    if (h < 1 || h > count) return;
    values[h - 1] = 0;
    // Without this Add would start above the freed handle and pass it over.
    firstFree = std::min(firstFree, h);
    if (h == count) --count;
}

int MtListLong::Find(int v)
{
    if (v == 0) return 0;
    for (int i = 1; i <= count; ++i)
        if (values[i - 1] == v) return i;
    return 0;
}

int MtListLong::Count()
{
    return static_cast<int>(std::count_if(values.begin(), values.begin() + count, [](int32_t v) { return v != 0; }));
}

int MtListLong::SizeOf() { return sizeof(MtListLong); }
int MtListLong::MemoryUsage() { return 4 * capacity; }

void MtListLong::Swap(int h1, int h2)
{
    if (h1 < 1 || h1 > count || h2 < 1 || h2 > count) return;
    std::swap(values[h1 - 1], values[h2 - 1]);
    // A swap can bring a 0 down to the lower handle: with firstFree 6, swapping 2 with an empty 6
    // leaves the gap at 2, so the mark has to drop to 2.
    firstFree = std::min({firstFree, h1, h2});
}

// ---- MtQueueLong ----

int MtQueueLong::SizeOf() { return sizeof(MtQueueLong); }

// Only readPos moves, and the array is reused from its start once the last value is taken. After 5
// and 6 are appended, the first Pop returns 5 with readPos 1; the second returns 6 and resets the
// queue. A stored 0 looks the same to the caller as an empty queue.
int MtQueueLong::Pop()
{
    if (readPos >= count) return 0;
    int v = values[readPos++];
    if (readPos == count) {
        count = 0;
        readPos = 0;
        firstFree = 1;
    }
    return v;
}

// ---- MtStackLong ----

int MtStackLong::PositionOf(int i) const
{
    if (i < 1 || i > count) return 0;
    // With capacity 5 and bottom 4 the third oldest value is at 4 + 3 - 1 = 6, past the end, so it
    // wraps to position 1.
    int p = bottom + i - 1;
    return p > capacity ? p - capacity : p;
}

int MtStackLong::Get(int i)
{
    int p = PositionOf(i);
    return p != 0 ? values[p - 1] : 0;
}

int MtStackLong::Append(int v)
{
    // Growth waits until top is at the end of the array. The values then run from position 1 to
    // top without a wrap, so the new places continue the run. The step may pass maxCapacity: 4
    // with a limit of 5 becomes 7.
    if (capacity == top && capacity < maxCapacity) Grow(capacity + std::max(capacity / 3, 3));
    if (capacity <= 0) return 0;
    if (++top > capacity) top = 1;
    // With a full ring of 3 the fourth push wraps top to 1 and meets bottom, which moves to 2 and
    // so drops the oldest value; count is then 3 - 2 + 1 + 1 = 3.
    if (top == bottom) ++bottom;
    if (bottom == 0 || bottom > capacity) bottom = 1;
    values[top - 1] = v;
    count = top >= bottom ? top - bottom + 1 : capacity - bottom + top + 1;
    return top;
}

int MtStackLong::Add(int v) { return Append(v); }

void MtStackLong::Remove(int i)
{
    int p = PositionOf(i);
    if (p != 0) values[p - 1] = 0;
}

int MtStackLong::Next(int h)
{
    return nextThroughGet(*this, h);
}

int MtStackLong::Prev(int h)
{
    return prevThroughGet(*this, h);
}

int MtStackLong::Find(int v)
{
    return findThroughGet(*this, v);
}

int MtStackLong::Count()
{
    return countThroughGet(*this);
}

int MtStackLong::SizeOf() { return sizeof(MtStackLong); }

// i1 and i2 are array positions as Append returns them, checked against capacity, not the handles
// by age that Get and Remove take.
void MtStackLong::Swap(int i1, int i2)
{
    if (i1 < 1 || i1 > capacity || i2 < 1 || i2 > capacity) return;
    std::swap(values[i1 - 1], values[i2 - 1]);
}

// ---- MtListFixedGrowLong ----

int MtListFixedGrowLong::Get(int h)
{
    if (h < 1 || h > count) return 0;
    if (h <= 8) return inlineValues[h - 1];
    return overflow ? overflow->Get(h - 8) : 0;
}

int MtListFixedGrowLong::Append(int v)
{
    if (count < 8) {
        inlineValues[count] = v;
        return ++count;
    }
    if (!overflow) overflow = std::make_unique<MtListLong>(8);
    int h = overflow->Append(v);
    // Taken from the overflow, not incremented, because Remove can shorten the overflow while
    // count stays. With count 10, removing 10 and then 9 empties the overflow, and the next Append
    // returns handle 9 and sets count to 9.
    count = overflow->count + 8;
    return h + 8;
}

int MtListFixedGrowLong::Add(int v)
{
    int inlineUsed = std::min(count, 8);
    for (int i = 0; i < inlineUsed; ++i)
        if (inlineValues[i] == 0) {
            inlineValues[i] = v;
            return i + 1;
        }
    if (overflow) {
        int h = overflow->Add(v);
        count = overflow->count + 8;
        return h + 8;
    }
    // Reached only without an overflow: the value takes the next inline place or, with count 8,
    // opens the overflow at handle 9.
    return Append(v);
}

void MtListFixedGrowLong::Remove(int h)
{
    if (h < 1) return;
    if (h <= 8) inlineValues[h - 1] = 0;
    else if (overflow) overflow->Remove(h - 8);
}

int MtListFixedGrowLong::Next(int h)
{
    return nextThroughGet(*this, h);
}

int MtListFixedGrowLong::Prev(int h)
{
    return prevThroughGet(*this, h);
}

int MtListFixedGrowLong::Find(int v)
{
    if (v == 0) return 0;
    int inlineUsed = std::min(count, 8);
    for (int i = 0; i < inlineUsed; ++i)
        if (inlineValues[i] == v) return i + 1;
    if (!overflow) return 0;
    int at = overflow->MtListLong::Find(v);
    // A match past count is rejected so that Find agrees with Get, which reads such handles as 0.
    return at != 0 && at + 8 <= count ? at + 8 : 0;
}

int MtListFixedGrowLong::Count()
{
    int n = 0;
    for (int i = 0, inlineUsed = std::min(count, 8); i < inlineUsed; ++i) n += inlineValues[i] != 0;
    if (count <= 8 || !overflow) return n;
    // Handles past the overflow's count read as 0.
    if (count - 8 >= overflow->count) return n + overflow->MtListLong::Count();
    // Needed only if count was lowered from outside: Append and Add set it to the overflow's count
    // plus 8, and Remove can only lower the overflow's.
    for (int h = 9; h <= count; ++h) n += Get(h) != 0;
    return n;
}

int MtListFixedGrowLong::SizeOf() { return sizeof(MtListFixedGrowLong); }

int MtListFixedGrowLong::MemoryUsage() { return overflow ? overflow->SizeOf() + overflow->MemoryUsage() : 0; }
