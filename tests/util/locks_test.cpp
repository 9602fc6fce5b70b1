/*
 * Tests the lock wrappers and the string helpers from the same header. Mutex and Semaphore hold
 * cadhost handles that objects with the same name share, and SingleLock pairs Lock and Unlock on a
 * LockObject over a scope. The wait clock and the creation failure switch are global to cadhost,
 * so TearDown resets both before the next test. The string tests cover capacity, replacing and the
 * decoding of entities.
 */
#include "util/locks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class LocksTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        cadhost::set_wait_clock(nullptr);
        cadhost::fail_sync_creation(0);
    }
};

// A lock object that counts its calls.
class CountingLock : public LockObject {
public:
    DWORD Lock() override { ++locks; return WAIT_OBJECT_0; }
    int Unlock() override { ++unlocks; return 1; }
    int locks = 0, unlocks = 0;
};

TEST_F(LocksTest, NamedMutexIsSharedAndRecursive)
{
    int before = cadhost::open_sync_handles();
    {
        Mutex first(false, "Global\\TestMutex");
        Mutex second(false, "Global\\TestMutex");
        EXPECT_EQ(first.Lock(), WAIT_OBJECT_0);
        EXPECT_EQ(second.Lock(), WAIT_OBJECT_0);  // the same mutex, owned by this thread already
        // Two successful locks need two unlocks, and either object may do them because both reach
        // one mutex. The third finds nothing left to release.
        EXPECT_EQ(first.Unlock(), 1);
        EXPECT_EQ(second.Unlock(), 1);
        EXPECT_EQ(first.Unlock(), 0);  // no longer owned
    }
    EXPECT_EQ(cadhost::open_sync_handles(), before);
}

TEST_F(LocksTest, SemaphoreWaitTimesOutWithoutSleeping)
{
    uint64_t now = 0;
    // Each look at the clock moves it on by 100, so a wait of 5000 runs out after about fifty
    // looks without spending real time.
    cadhost::set_wait_clock([&now] { return now += 100; });
    Semaphore s(1, 1, nullptr);
    EXPECT_EQ(s.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(s.Wait(5000), WAIT_TIMEOUT);
    EXPECT_GE(now, 5000u);
    EXPECT_EQ(s.Unlock(), 1);
    EXPECT_EQ(s.Unlock(), 0);  // past the maximum of 1
    EXPECT_EQ(s.Lock(), WAIT_OBJECT_0);
}

TEST_F(LocksTest, NamedSemaphoreKeepsItsCount)
{
    Semaphore a(1, 1, "Global\\TestSemaphore");
    Semaphore b(0, 5, "Global\\TestSemaphore");  // opens the first: one count, maximum 1
    EXPECT_EQ(b.Wait(0), WAIT_OBJECT_0);
    // The wait through b took the single shared count, so a finds none.
    EXPECT_EQ(a.Wait(0), WAIT_TIMEOUT);
}

TEST_F(LocksTest, CreationFailureThrowsSyncException)
{
    const struct {
        bool mutex;
        const char* message;
    } cases[] = {{true, "Cannot create mutex"}, {false, "Cannot create Semaphore"}};
    for (const auto& c : cases) {
        // Armed again on each pass, so that the creation in this pass is the one that fails.
        cadhost::fail_sync_creation(1);
        try {
            if (c.mutex)
                Mutex m(false, nullptr);
            else
                Semaphore s(1, 1, nullptr);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (Exception* e) {
            EXPECT_STREQ(e->Name(), "SyncException");
            EXPECT_EQ(e->Code(), 1);
            EXPECT_STREQ(e->Message(), c.message);
            // The exception is thrown as a pointer, so the handler has to dispose of it.
            e->Delete();
        }
    }
}

TEST_F(LocksTest, SingleLockUnlocksOnlyWhatItLocked)
{
    CountingLock object;
    { SingleLock idle(&object, false); }
    EXPECT_EQ(object.unlocks, 0);
    {
        // The constructor locks and the repeated Lock never reaches the object, so the destructor
        // owes exactly one Unlock.
        SingleLock held(&object, true);
        held.Lock();  // already locked: no second call
    }
    EXPECT_EQ(object.locks, 1);
    EXPECT_EQ(object.unlocks, 1);
    {
        // After the explicit Unlock the guard holds nothing, so neither the second call nor the
        // destructor unlocks again; the totals rise by one each.
        SingleLock held(&object, false);
        held.Lock();
        held.Unlock();
        held.Unlock();
    }
    EXPECT_EQ(object.locks, 2);
    EXPECT_EQ(object.unlocks, 2);
}

TEST_F(LocksTest, ProgramLocksExist)
{
    ASSERT_NE(preview_semaphore(), nullptr);
    ASSERT_NE(opengl_mutex(), nullptr);
    ASSERT_NE(opengl_timer_semaphore(), nullptr);
    // These locks serve the whole program, so the guard must give the count back when the test
    // ends.
    SingleLock held(preview_semaphore(), true);
    EXPECT_EQ(preview_semaphore()->Wait(0), WAIT_TIMEOUT);
}

TEST_F(LocksTest, StringCapacityAndReplacing)
{
    const struct {
        // The rule changes between 10 and 11: lengths 0 and 10 get six extra, 11 gets only four,
        // so the capacity drops from 16 to 15.
        int length, capacity;
    } rule[] = {{0, 6}, {10, 16}, {11, 15}, {30, 41}};
    for (const auto& r : rule) EXPECT_EQ(String::CapacityFor(r.length), r.capacity) << r.length;

    String s("aaaa");
    // Replaced text is not scanned again: the two pairs become "aa", not a single "a". With false,
    // as below, only the first match changes.
    s.ReplaceAll("aa", "a", true);
    EXPECT_STREQ(s.GetText(), "aa");
    String once("x-x-x");
    once.ReplaceAll("x", "yy", false);
    EXPECT_STREQ(once.GetText(), "yy-x-x");
    String self("abc");
    self.Assign(self.GetText() + 1);  // a text inside its own buffer
    EXPECT_STREQ(self.GetText(), "bc");
    EXPECT_EQ(self.Find("c", 0), 1);
    EXPECT_EQ(self.Find("z", 0), -1);
    String empty(nullptr);
    EXPECT_STREQ(empty.GetText(), "");
    empty.ReplaceAll("a", "b", true);
    EXPECT_STREQ(empty.GetText(), "");
}

TEST_F(LocksTest, EntitiesDecodedInTableOrder)
{
    const struct {
        const char* text;
        std::string decoded;
    } cases[] = {
        {"a&tab;b&new;", "a\tb\n"},
        {"&amp;lt;", "<"},
        {"&amp;amp;", "&amp;"},
        {"&deg;&per;&copy;", "\xB0%\xA9"},
        {"plain", "plain"},
        {"&quote;&apos;&tilde;&gt;", "\"'~>"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_entities(c.text).GetText(), c.decoded) << c.text;
}

}  // namespace
