/*
 * Tests the int containers, which use handles from 1 and treat the value 0 as an empty position.
 * The lists are filled, given gaps by Remove and read back to see which handle comes next and when
 * count falls. The queue and the stack are checked for their order and for growth up to a bound.
 * The set stores distinct values under handles and keeps a second index ordered by value;
 * expectAscendingIndex walks that index after mixed inserts and removals, and Find must agree with
 * it.
 */
#include "tin/mt_list_long.h"
#include "tin/mt_list_long_ex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The assist's positions, read in order, give ascending values with gaps only.
void expectAscendingIndex(MtSetLongEx& set)
{
    MtSetLongExAssist& index = set.Index();
    // Below every int, so the first value passes whatever it is; this is why last is wider than
    // int.
    long long last = -(1LL << 40);
    int seen = 0;
    for (int p = 1; p <= index.count; ++p) {
        int v = index.Get(p);
        if (v == 0) continue;
        EXPECT_GT(v, last) << "position " << p;
        last = v;
        ++seen;
    }
    // Order alone would not reveal a value missing from the index, so the number of values has to
    // match too.
    EXPECT_EQ(seen, set.Count());
}

}  // namespace

TEST(MtListLong, GrowsByHalfAtLeastThreeAndShrinksOnlyAtTheEnd)
{
    MtListLong list(2);
    EXPECT_EQ(list.Append(10), 1);
    EXPECT_EQ(list.capacity, 2);
    EXPECT_EQ(list.Append(20), 2);
    // Half of 2 is 1, below the least step of 3, so the capacity goes from 2 to 5.
    EXPECT_EQ(list.capacity, 5);
    list.Append(30);
    list.Remove(1);
    // Removing position 1 leaves a gap and count stays. Removing the last position does lower
    // count, to 2, where 20 is still stored.
    EXPECT_EQ(list.count, 3);
    list.Remove(3);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Add(40), 1);  // the first empty position
    EXPECT_EQ(list.Find(40), 1);
    EXPECT_EQ(list.Find(0), 0);
}

TEST(MtListLong, OutOfRangeReadsZero)
{
    MtListLong list(4);
    list.Append(7);
    // Handle 2 lies within the capacity of 4 but past count, so reads must be bounded by count.
    for (int h : {-1, 0, 2, 100}) EXPECT_EQ(list.Get(h), 0) << h;
    EXPECT_EQ(list.Next(-1), 0);
    EXPECT_EQ(list.Next(0), 1);
    EXPECT_EQ(list.Prev(1), 0);
}

TEST(MtListFixedGrowLong, NinthValueGoesToTheOverflowAndRemovalsAreRefilled)
{
    MtListFixedGrowLong list;
    // The first 8 values sit inside the object itself; heap memory is reported once the ninth
    // needs the overflow.
    EXPECT_EQ(list.MemoryUsage(), 0);
    for (int v = 1; v <= 8; ++v) EXPECT_EQ(list.Append(v * 10), v);
    EXPECT_EQ(list.Append(90), 9);
    EXPECT_EQ(list.Get(9), 90);
    EXPECT_GT(list.MemoryUsage(), 0);
    list.Remove(2);
    EXPECT_EQ(list.Get(2), 0);
    EXPECT_EQ(list.count, 9);
    EXPECT_EQ(list.Add(25), 2);
    list.Remove(9);
    EXPECT_EQ(list.Add(95), 9);  // into the overflow's empty position
    EXPECT_EQ(list.Find(95), 9);
    EXPECT_EQ(list.Count(), 9);
}

TEST(MtListFixedGrowLong, CountAgreesWithTheValuesReadThroughGet)
{
    // Removals inline and in the overflow, the overflow's last handle (its count falls while the
    // list's does not) and a count set from outside, above or below the values.
    struct Case {
        int values;
        std::vector<int> removed;
        int setCount;  // 0: left alone
    };
    const Case cases[] = {
        {0, {}, 0}, {5, {1, 5}, 0}, {8, {8}, 0}, {9, {9}, 0}, {12, {3, 12, 11}, 0},
        {20, {1, 9, 20}, 0}, {12, {12}, 15}, {6, {}, 9}, {12, {}, 10},
    };
    for (const Case& c : cases) {
        MtListFixedGrowLong list;
        for (int v = 1; v <= c.values; ++v) list.Append(v);
        for (int h : c.removed) list.Remove(h);
        // Raised to 15 after 12 values and the removal of handle 12, the handles 12 to 15 read 0
        // and Count must be 11. Lowered to 10 with 12 values stored, the last two no longer count.
        if (c.setCount != 0) list.count = c.setCount;
        int expected = 0;
        for (int h = 1; h <= list.count; ++h) expected += list.Get(h) != 0;
        EXPECT_EQ(list.Count(), expected) << c.values << " values, count " << list.count;
    }
}

TEST(MtQueueLong, PopsInOrderAndResets)
{
    MtQueueLong queue(2);
    queue.Append(5);
    queue.Append(7);
    EXPECT_EQ(queue.Pop(), 5);
    EXPECT_EQ(queue.Pop(), 7);
    // Taking the last value sets both positions back to 0, so later appends start again at the
    // front. A Pop on the empty queue gives 0.
    EXPECT_EQ(queue.count, 0);
    EXPECT_EQ(queue.readPos, 0);
    EXPECT_EQ(queue.Pop(), 0);
    queue.Append(9);
    EXPECT_EQ(queue.Pop(), 9);
}

TEST(MtStackLong, RingKeepsTheNewestValues)
{
    MtStackLong stack(2);
    stack.Append(1);
    EXPECT_EQ(stack.count, 1);
    for (int v = 2; v <= 5; ++v) stack.Append(v);
    EXPECT_EQ(stack.capacity, 5);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(stack.Get(i), i);
    stack.Append(6);  // the bound is reached: the oldest goes
    EXPECT_EQ(stack.count, 5);
    // Handles count from the oldest value kept: once 1 is gone, 2 moves to handle 1 and the new 6
    // is at handle 5.
    EXPECT_EQ(stack.Get(1), 2);
    EXPECT_EQ(stack.Get(5), 6);
    stack.Remove(1);
    EXPECT_EQ(stack.Get(1), 0);
    // Remove empties the position without moving the others, so 6 keeps handle 5.
    EXPECT_EQ(stack.count, 5);
    EXPECT_EQ(stack.Find(6), 5);
    EXPECT_EQ(stack.Get(6), 0);
}

TEST(MtStackLong, RaisedBoundGrowsAgain)
{
    MtStackLong stack(2);
    stack.maxCapacity = 6;
    for (int v = 1; v <= 8; ++v) stack.Append(v);
    // The bound decides whether to grow, not how far: 5 is below 6, so one more step of 3 is taken
    // and the capacity ends at 8.
    EXPECT_EQ(stack.capacity, 8);
    EXPECT_EQ(stack.count, 8);
    EXPECT_EQ(stack.Get(1), 1);
    EXPECT_EQ(stack.Get(8), 8);
}

TEST(MtListLongEx, PagesAndHandles)
{
    MtListLongEx list(3);
    int page, slot, h;
    // A handle is page * 65536 + slot + 1, so 65537 splits into page 1, slot 0.
    list.SplitHandle(65537, &page, &slot);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(slot, 0);
    list.MakeHandle(1, 0, &h);
    EXPECT_EQ(h, 65537);
    list.Append(0);
    list.Append(0);
    list.Append(33);
    // The appended zeros use up handles 1 and 2, but walks in both directions pass over them.
    EXPECT_EQ(list.Next(0), 3);
    EXPECT_EQ(list.Next(3), 0);
    EXPECT_EQ(list.Prev(3), 0);
    list.Remove(3);
    // Unlike MtListLong, removing the last handle leaves count as it is; only Clear starts again
    // at 1.
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.Next(0), 0);
    list.Clear();
    EXPECT_EQ(list.Append(4), 1);
}

TEST(MtListLongEx, SecondPageStartsAtHandle65537)
{
    MtListLongEx list(3);
    for (int i = 1; i <= 65537; ++i) list.Append(i);
    EXPECT_EQ(list.Get(65536), 65536);
    EXPECT_EQ(list.Get(65537), 65537);
    EXPECT_EQ(list.Find(65537), 65537);
    EXPECT_EQ(list.Count(), 65537);
}

TEST(MtSetLongEx, DistinctValuesAndRemoval)
{
    MtSetLongEx set(3);
    int h = set.Append(42);
    // A value already present gives back its handle, and 0 is refused because it marks an empty
    // position.
    EXPECT_EQ(set.Append(42), h);
    EXPECT_EQ(set.Append(0), 0);
    EXPECT_EQ(set.Find(42), h);
    EXPECT_EQ(set.Find(41), 0);
    set.Remove(h);
    EXPECT_EQ(set.Find(42), 0);
    int again = set.Append(42);
    // The freed handle is not given out again at once, so the index has to lead to the new one.
    EXPECT_NE(again, h);
    EXPECT_EQ(set.Find(42), again);
}

TEST(MtSetLongEx, RemovingTheSmallestKeepsTheIndexInOrder)
{
    // A gap at the first position must not swallow a larger value.
    MtSetLongEx set(3);
    set.Append(5);
    set.Append(7);
    set.Remove(set.Find(5));
    // The index now starts with a gap before 7: 9 belongs behind 7, while 6 belongs in front of
    // it.
    set.Append(9);
    set.Append(6);
    expectAscendingIndex(set);
    for (int v : {6, 7, 9}) EXPECT_NE(set.Find(v), 0) << v;
}

TEST(MtSetLongEx, AscendingValuesStayFoundAfterInsertsThatSplitPages)
{
    MtSetLongEx set(3);
    for (int i = 1; i <= 100; ++i) set.Append(i * 10);
    // Each value falls between two present ones, or before the first, so the index cannot simply
    // grow at its end.
    for (int i = 1; i <= 100; ++i) set.Append(i * 10 - 5);  // in between, filling and splitting pages
    for (int i = 1; i <= 100; ++i) {
        ASSERT_NE(set.Find(i * 10), 0) << i * 10;
        ASSERT_NE(set.Find(i * 10 - 5), 0) << i * 10 - 5;
        EXPECT_EQ(set.ValueAt(set.Find(i * 10)), i * 10);
    }
    EXPECT_EQ(set.Find(3), 0);
    expectAscendingIndex(set);
}

TEST(MtSetLongEx, RandomInsertsRemovalsAndSwapsAgreeWithAReferenceSet)
{
    // A fixed seed keeps the sequence of operations repeatable.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> value(1, 5000);
    MtSetLongEx set(3);
    std::vector<int> reference;
    for (int round = 0; round < 6000; ++round) {
        int v = value(rng);
        if (rng() % 4 == 0 && !reference.empty()) {
            int r = reference[rng() % reference.size()];
            set.Remove(set.Find(r));
            reference.erase(std::find(reference.begin(), reference.end(), r));
        } else if (std::find(reference.begin(), reference.end(), v) == reference.end()) {
            set.Append(v);
            reference.push_back(v);
        }
        // Swap exchanges the values of two handles. The index must follow, or Find would return
        // the handle of another value, which the ValueAt check below would show.
        if (round % 500 == 0 && set.count >= 2) set.Swap(1, set.count);
    }
    expectAscendingIndex(set);
    for (int v : reference) EXPECT_EQ(set.ValueAt(set.Find(v)), v) << v;
    EXPECT_EQ(set.Count(), static_cast<int>(reference.size()));
}

TEST(MtSetLongEx, WideValuesAreLocatedWithoutOverflow)
{
    MtSetLongEx set(3);
    std::vector<int> values;
    // Alternates between both ends of the int range: 2147480000 and -2147479989 differ by
    // 4294959989, more than an int holds, so a search that subtracts values in int would go
    // astray.
    for (int i = 0; i < 300; ++i) values.push_back(i % 2 == 0 ? 2147480000 - i * 7 : -2147480000 + i * 11);
    for (int v : values) set.Append(v);
    for (int v : values) EXPECT_EQ(set.ValueAt(set.Find(v)), v) << v;
    expectAscendingIndex(set);
}

TEST(MtSetLongEx, ClearEmptiesTheIndex)
{
    MtSetLongEx set(3);
    for (int v = 1; v <= 70; ++v) set.Append(v);
    set.Clear();
    // Clear has to empty the index along with the values, or 5 would still be found at a handle
    // that no longer holds it.
    EXPECT_EQ(set.Find(5), 0);
    EXPECT_EQ(set.Append(5), 1);
    EXPECT_EQ(set.Find(5), 1);
}
