// Mutexes and semaphores of the process (cadhost/sync.h).
//
// State: the name registry (objects by name while open) and the open handles, both behind one
// lock; the wait clock; the creation-failure counter.
#include "cadhost/sync.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

// Implements mutexes and semaphores as reference-counted objects whose address is the handle.
// Creating or opening a name that is already registered for the same kind returns the same address
// with one more reference. Entry points take the registry lock and check a handle against the live
// set before reading through it. A wait loops over try_take and sleeps on one shared condition
// variable, which releases and the final close notify.
struct SyncObject {
    bool isMutex = true;
    std::string name;
    int handles = 0;
    // mutex
    std::thread::id owner;
    // Zero means the mutex is free; owner counts only while this is above zero.
    int recursion = 0;
    // semaphore
    long count = 0;
    long maximum = 0;
};

struct Registry {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, SyncObject*> byName;
    std::set<SyncObject*> live;
    // Sum of the handles counts of all live objects, so create, open and close must change both
    // together.
    int openHandles = 0;
    int failCreations = 0;
    // Empty means the steady clock.
    std::function<uint64_t()> clock;
};

Registry& registry()
{
    static Registry* r = new Registry;  // outlives every static object that closes a handle
    return *r;
}

uint64_t steady_ms()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The caller must hold the registry lock. A name registered for the other kind gives null, just
// like an unknown name.
SyncObject* open_existing(Registry& r, const char* name, bool isMutex)
{
    if (!name || !*name) return nullptr;
    auto it = r.byName.find(name);
    if (it == r.byName.end() || it->second->isMutex != isMutex) return nullptr;
    ++it->second->handles;
    ++r.openHandles;
    return it->second;
}

SyncObject* create(Registry& r, const char* name, bool isMutex)
{
    // The counter is used up before the name lookup, so a create call that would only have opened
    // an existing object fails too.
    if (r.failCreations > 0) {
        --r.failCreations;
        return nullptr;
    }
    if (SyncObject* existing = open_existing(r, name, isMutex)) return existing;
    if (name && *name && r.byName.count(name)) return nullptr;  // the name holds the other kind
    auto* o = new SyncObject;
    o->isMutex = isMutex;
    if (name) o->name = name;
    o->handles = 1;
    ++r.openHandles;
    r.live.insert(o);
    if (!o->name.empty()) r.byName[o->name] = o;
    return o;
}

// Only compares the address with the live set, so a closed or foreign handle is rejected without
// being dereferenced.
SyncObject* object_of(Registry& r, HANDLE h)
{
    auto* o = static_cast<SyncObject*>(h);
    return r.live.count(o) ? o : nullptr;
}

// Takes the object for the calling thread when it is free; true when taken.
bool try_take(SyncObject* o)
{
    if (o->isMutex) {
        if (o->recursion > 0 && o->owner != std::this_thread::get_id()) return false;
        o->owner = std::this_thread::get_id();
        ++o->recursion;
        return true;
    }
    if (o->count <= 0) return false;
    --o->count;
    return true;
}

}  // namespace

HANDLE CreateMutexA(void*, BOOL initialOwner, const char* name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    SyncObject* o = create(r, name, true);
    // A count of 1 marks a new object, since reopening an existing one makes it at least 2. A
    // mutex that already existed is therefore not taken here, whatever initialOwner says.
    if (o && initialOwner && o->handles == 1) try_take(o);
    return o;
}

HANDLE OpenMutexA(DWORD, BOOL, const char* name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return open_existing(r, name, true);
}

BOOL ReleaseMutex(HANDLE h)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    SyncObject* o = object_of(r, h);
    if (!o || !o->isMutex || o->recursion == 0 || o->owner != std::this_thread::get_id()) return FALSE;
    // A mutex taken twice by its thread needs two releases before another thread can get it.
    if (--o->recursion == 0) o->owner = std::thread::id();
    r.changed.notify_all();
    return TRUE;
}

HANDLE CreateSemaphoreA(void*, LONG initialCount, LONG maximumCount, const char* name)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    SyncObject* o = create(r, name, false);
    // An existing semaphore keeps its count and maximum; the arguments apply to a new one only.
    if (o && o->handles == 1) {
        o->count = initialCount;
        o->maximum = maximumCount;
    }
    return o;
}

HANDLE OpenSemaphoreA(DWORD, BOOL, const char* name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return open_existing(r, name, false);
}

BOOL ReleaseSemaphore(HANDLE h, LONG count, LONG* previous)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    SyncObject* o = object_of(r, h);
    // The release is all or nothing: with count 2 and maximum 3, releasing 2 fails, and neither
    // the count nor previous changes.
    if (!o || o->isMutex || count <= 0 || o->count + count > o->maximum) return FALSE;
    if (previous) *previous = o->count;
    o->count += count;
    r.changed.notify_all();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds)
{
    Registry& r = registry();
    std::unique_lock<std::mutex> g(r.lock);
    SyncObject* o = object_of(r, h);
    if (!o) return WAIT_FAILED;
    // Decided once, so start and the later readings come from the same clock. A replaced clock
    // runs under the registry lock and must not call back into these functions.
    const bool replacedClock = static_cast<bool>(r.clock);
    auto now = [&r, replacedClock] { return replacedClock ? r.clock() : steady_ms(); };
    const uint64_t start = now();
    for (;;) {
        // Trying before looking at the time makes a timeout of 0 a poll: a free object is taken, a
        // busy one gives WAIT_TIMEOUT at once.
        if (try_take(o)) return WAIT_OBJECT_0;
        if (milliseconds != INFINITE && now() - start >= milliseconds) return WAIT_TIMEOUT;
        if (replacedClock) continue;
        if (milliseconds == INFINITE)
            r.changed.wait(g);
        else
            r.changed.wait_for(g, std::chrono::milliseconds(1));
        // The wait gave up the lock, so another thread may have closed the last handle and deleted
        // the object; try_take must not touch it before this check.
        if (!object_of(r, h)) return WAIT_FAILED;
    }
}

BOOL CloseHandle(HANDLE h)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    SyncObject* o = object_of(r, h);
    if (!o) return FALSE;
    --r.openHandles;
    if (--o->handles > 0) return TRUE;
    if (!o->name.empty()) r.byName.erase(o->name);
    r.live.erase(o);
    delete o;
    // Wakes waiting threads so that they find the object gone and return WAIT_FAILED.
    r.changed.notify_all();
    return TRUE;
}

namespace cadhost {

void set_wait_clock(std::function<uint64_t()> milliseconds)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.clock = std::move(milliseconds);
}

// Sets the number of coming create calls that fail, replacing what was left; 0 ends the failures.
void fail_sync_creation(int count)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.failCreations = count;
}

int open_sync_handles()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return r.openHandles;
}

}  // namespace cadhost
