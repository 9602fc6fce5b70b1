/*
 * Pins down the handle rules of MtList: handles start at 1, 0 stands for no element, and count
 * bounds the handles, while Count() gives the elements present. The Counted elements raise a
 * counter held by the test when destroyed, which shows what the list deleted and when. Typical
 * tests append elements, open gaps with Remove, then look at the handle that Add or Append gives
 * next. That handle depends on whether EnsureQueue was called before the removals. Others cross
 * the boundary between two pages or add up what MemoryUsage reports.
 */
#include "tin_support.h"

#include "tin/mt_list.h"

#include <gtest/gtest.h>

namespace {

// Counts its destructions; a name for FindByName.
struct Counted : MtObject {
    explicit Counted(int* deaths, const char* objectName = nullptr) : deaths(deaths), name(objectName) {}
    ~Counted() override { ++*deaths; }
    const char* Name() override { return name; }
    // Not owned. The destructor writes through it, so the int must outlive the element; the tests
    // declare deaths before the list, which is then destroyed first.
    int* deaths;
    const char* name;
};

}  // namespace

TEST(MtList, OutOfRangeHandlesGiveNothing)
{
    int deaths = 0;
    MtList list(3);
    list.Append(new Counted(&deaths));
    list.Append(new Counted(&deaths));
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.Get(list.count + 1), nullptr);
    EXPECT_EQ(list.Next(list.count), 0);
    EXPECT_EQ(list.Next(-1), 0);
    // 0 both starts and ends a walk: Next(0) gives the first handle, and Next of the last one
    // gives 0 again.
    EXPECT_EQ(list.Next(0), 1);
    EXPECT_EQ(list.Prev(1), 0);
    EXPECT_EQ(list.Prev(2), 1);
}

TEST(MtList, QueueHandsRemovedHandlesOutInRemovalOrder)
{
    int deaths = 0;
    MtList list(3);
    list.EnsureQueue(2);
    for (int i = 0; i < 5; ++i) list.Append(new Counted(&deaths));
    // The 0 lets the list delete the element; a 1 here would leave it to the caller.
    list.Remove(4, 0);
    list.Remove(2, 0);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(list.count, 5);
    EXPECT_EQ(list.Count(), 3);
    // Handles come back in the order 4, 2, not lowest first. The third Add finds the queue used up
    // and extends the list to 5 + 1 = 6.
    EXPECT_EQ(list.Add(new Counted(&deaths)), 4);
    EXPECT_EQ(list.Add(new Counted(&deaths)), 2);
    EXPECT_EQ(list.Add(new Counted(&deaths)), 6);
}

TEST(MtList, QueuedHandleFilledMeanwhileIsDropped)
{
    int deaths = 0;
    MtList list(3);
    list.EnsureQueue(2);
    list.Append(new Counted(&deaths));
    list.Append(new Counted(&deaths));
    list.Remove(1, 0);
    list.Swap(1, 2);  // handle 1 is occupied again, handle 2 empty
    // Only handle 1 was queued. Add must discard it because the swap filled it, and handle 2 was
    // emptied by the swap without being queued, so the element goes to 3.
    EXPECT_EQ(list.Add(new Counted(&deaths)), 3);
}

TEST(MtList, WithoutQueueAddFillsTheLowestEmptySlotAndAppendAlwaysExtends)
{
    int deaths = 0;
    MtList list(3);
    for (int i = 0; i < 4; ++i) list.Append(new Counted(&deaths));
    list.Remove(3, 0);
    list.Remove(2, 0);
    // Append ignores the gaps at 2 and 3. The Adds then take 2 before 3, although 3 was freed
    // first, and extend to 6 once no gap is left.
    EXPECT_EQ(list.Append(new Counted(&deaths)), 5);
    EXPECT_EQ(list.Add(new Counted(&deaths)), 2);
    EXPECT_EQ(list.Add(new Counted(&deaths)), 3);
    EXPECT_EQ(list.Add(new Counted(&deaths)), 6);
}

TEST(MtList, KeepHandsTheElementBack)
{
    int deaths = 0;
    MtList list(3);
    auto* kept = new Counted(&deaths);
    list.Append(kept);
    list.Remove(1, 1);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(list.Get(1), nullptr);
    delete kept;
}

TEST(MtList, RemoveAllStartsAgainAtHandleOne)
{
    int deaths = 0;
    MtList list(3);
    list.EnsureQueue(2);
    for (int i = 0; i < 3; ++i) list.Append(new Counted(&deaths));
    list.Remove(2, 0);
    // Handle 2 is still queued here. The next Add must give 1, so neither that queued handle nor
    // the old count may survive.
    list.RemoveAll(0);
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.Add(new Counted(&deaths)), 1);
}

TEST(MtList, SecondPageStartsAtHandle65537)
{
    int deaths = 0;
    {
        MtList list(3);
        for (int i = 0; i < 65537; ++i) list.Append(new Counted(&deaths));
        // A page holds 65536 slots, so this is the last handle of the first page and the next one
        // opens the second.
        EXPECT_NE(list.Get(65536), nullptr);
        EXPECT_NE(list.Get(65537), nullptr);
        EXPECT_EQ(list.Next(65536), 65537);
        EXPECT_EQ(list.Prev(65537), 65536);
        list.Remove(65536, 0);
        // The walk has to skip the emptied last slot and carry on in the next page.
        EXPECT_EQ(list.Next(65535), 65537);
    }
    EXPECT_EQ(deaths, 65537);
}

TEST(MtList, DestructionReleasesOnlyWhatTheListHolds)
{
    // A slot past count (an append taken back) keeps a pointer the list does not own.
    int deaths = 0;
    auto* taken = new Counted(&deaths);
    {
        MtList list(3);
        list.Append(new Counted(&deaths));
        list.Append(taken);
        // Takes the second append back: the destructor must stop at count, so deaths reaches 1 and
        // the test still owns the element.
        --list.count;
    }
    EXPECT_EQ(deaths, 1);
    delete taken;
    {
        MtList never(3);
        MtList emptied(3);
        emptied.Append(new Counted(&deaths));
        emptied.RemoveAll(0);
    }
    // One from the first list, one from the delete above and one from RemoveAll; destroying the
    // emptied list adds nothing.
    EXPECT_EQ(deaths, 3);
}

TEST(MtList, CountNthAndSearches)
{
    int deaths = 0;
    MtList list(3);
    auto* first = new Counted(&deaths, "Alpha");
    auto* third = new Counted(&deaths);
    third->id = 77;
    list.Append(first);
    list.Append(new Counted(&deaths));
    list.Append(third);
    list.Remove(2, 0);
    EXPECT_EQ(list.Count(), 2);
    // Nth counts elements, not handles: with handle 2 empty, the second element is the one at
    // handle 3.
    EXPECT_EQ(list.Nth(2), third);
    EXPECT_EQ(list.Nth(3), nullptr);
    EXPECT_EQ(list.FindById(77), 3);
    EXPECT_EQ(list.FindById(5), 0);
    EXPECT_EQ(list.FindByName("alpha"), 1);
    // The search also passes the unnamed element, whose Name() is null.
    EXPECT_EQ(list.FindByName("beta"), 0);
}

TEST(MtList, TopologyObjectsHaveNoName)
{
    MtList list(3);
    list.Append(new MtPoint(1, 2, 3));
    EXPECT_EQ(list.FindByName("MtPoint"), 0);
}

TEST(MtObject, BaseCloneAndCompareSayTheyAreVirtual)
{
    CapturedOutput out;
    MtObject object;
    EXPECT_EQ(object.Clone(), nullptr);
    EXPECT_EQ(object.Compare(&object), 0);
    EXPECT_EQ(out.text(), "call to virtual MtObject::Clone\ncall to virtual MtObject::Compare\n");
    EXPECT_STREQ(object.ClassName(), "MtObject");
    EXPECT_EQ(object.Name(), nullptr);
}

TEST(MtList, MemoryUsageCountsHeapElementsAndPages)
{
    MtList list(3);
    EXPECT_EQ(list.MemoryUsage(), 4);  // the one table entry
    list.Append(new MtObject);
    // One element already counts a whole step of 3 slots at 4 bytes each, plus 4 for the table
    // entry and the element itself.
    EXPECT_EQ(list.MemoryUsage(), static_cast<int>(sizeof(MtObject)) + 4 * 3 + 4);
}

TEST(MtList, HandlesSkippedByARaisedCountReadEmpty)
{
    // count is public: raised past the stored slots, the next Append leaves a gap that must read
    // as empty on the first page (grown storage) and on a later one (allocated whole).
    int deaths = 0;
    {
        MtList list(3);
        list.Append(new Counted(&deaths));
        list.Append(new Counted(&deaths));
        list.count = 40;
        EXPECT_EQ(list.Append(new Counted(&deaths)), 41);
        for (int h = 3; h <= 40; ++h) ASSERT_EQ(list.Get(h), nullptr) << h;
        EXPECT_EQ(list.Count(), 3);
        EXPECT_EQ(list.Next(2), 41);

        // The next handle is 65547, slot 11 of the second page, so the gap runs over the rest of
        // the first page and ten slots of the second.
        list.count = 65536 + 10;
        EXPECT_EQ(list.Append(new Counted(&deaths)), 65547);
        for (int h = 42; h <= 65546; ++h) ASSERT_EQ(list.Get(h), nullptr) << h;
        EXPECT_EQ(list.Count(), 4);
        EXPECT_EQ(list.Add(new Counted(&deaths)), 3);  // the lowest empty slot
    }
    EXPECT_EQ(deaths, 5);
}

TEST(MtList, MemoryUsageOverTwoPagesCountsStepsNotStorage)
{
    // Every page counts its slots in steps of 3 from the first Append on, whatever storage holds
    // them; the table counts its entries.
    MtList list(3);
    const int n = 65536 + 4465;
    // Null elements take up slots but have no size of their own, which leaves only pages and table
    // in the sum.
    for (int i = 0; i < n; ++i) list.Append(nullptr);
    const int firstPage = 65538;   // 65,536 rounded up to a step
    const int secondPage = 4467;   // 4,465 rounded up to a step
    EXPECT_EQ(list.MemoryUsage(), 4 * (firstPage + secondPage) + 4 * 2);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Get(n), nullptr);
}

TEST(MtList, RemoveAllLeavesTheQueueAsSmallAsItWasAndWorking)
{
    // The handles removed all at once do not grow the queue of freed handles.
    int deaths = 0;
    // The twin never has anything removed, so its memory use is the measure of a queue that has
    // not grown.
    MtList list(3), twin(3);
    list.EnsureQueue(2);
    twin.EnsureQueue(2);
    for (int i = 0; i < 1000; ++i) {
        list.Append(new Counted(&deaths));
        twin.Append(nullptr);
    }
    list.RemoveAll(0);
    EXPECT_EQ(deaths, 1000);
    EXPECT_EQ(list.MemoryUsage(), twin.MemoryUsage());
    for (int i = 0; i < 3; ++i) list.Append(new Counted(&deaths));
    list.Remove(2, 0);
    EXPECT_EQ(list.Add(new Counted(&deaths)), 2);
    EXPECT_EQ(list.Add(new Counted(&deaths)), 4);
}
