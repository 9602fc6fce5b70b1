#include "heap_prefault.h"
#include "own_malloc.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <malloc.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

#ifndef CADHOST_OWN_MALLOC
// How much the heap grows at a time (the most that is faulted in and not yet used): a quarter of
// its size, within these bounds, so that a small drawing stays small.
constexpr size_t kLeastGrowth = 1u << 20, kMostGrowth = 8u << 20;
// Below this a block comes from the heap, above it from a mapping of its own.
constexpr size_t kOwnMapping = 32u << 20;

// The C library's own record of the heap's end (a word it writes as the heap grows): no system
// call, which would hold the process's memory map against the page faults of the work.
uintptr_t heap_end() { return reinterpret_cast<uintptr_t>(sbrk(0)); }

class Prefault {
public:
    ~Prefault() { stop(); }
    bool start()
    {
        page_ = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        if (!faults_in_without_writing()) return false;
        start_ = done_ = heap_end();
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMapping));
        set_growth(kLeastGrowth);
        thread_ = std::thread([this] { run(); });
        return true;
    }
    void stop()
    {
        if (!thread_.joinable()) return;
        stop_ = true;
        thread_.join();
    }

private:
    // The system must fault memory in without writing it: a write would race with the heap's own.
    bool faults_in_without_writing() const
    {
        void* probe = mmap(nullptr, page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (probe == MAP_FAILED) return false;
        bool can = madvise(probe, page_, MADV_POPULATE_WRITE) == 0;
        munmap(probe, page_);
        return can;
    }
    void set_growth(size_t bytes)
    {
        growth_ = bytes;
        mallopt(M_TOP_PAD, static_cast<int>(bytes));
    }
    void run()
    {
        // Looks often while the heap grows, seldom while it rests.
        constexpr long kShortestPause = 200000, kLongestPause = 10000000;  // nanoseconds
        long pause = kShortestPause;
        while (!stop_.load(std::memory_order_relaxed)) {
            uintptr_t end = heap_end();
            if (end < done_) done_ = end;  // trimmed: what grows again is fresh
            if (end > done_) {
                uintptr_t from = done_ & ~(page_ - 1);
                // Fails harmlessly when the heap is trimmed meanwhile.
                madvise(reinterpret_cast<void*>(from), end - from, MADV_POPULATE_WRITE);
                done_ = end;
                size_t quarter = (end - start_) / 4;
                while (growth_ < kMostGrowth && growth_ * 2 <= quarter) set_growth(growth_ * 2);
                pause = kShortestPause;
                continue;
            }
            const timespec wait{0, pause};
            nanosleep(&wait, nullptr);
            pause = std::min(2 * pause, kLongestPause);
        }
    }
    uintptr_t page_ = 4096, start_ = 0, done_ = 0;
    size_t growth_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

Prefault& prefault()
{
    static Prefault p;
    return p;
}
#endif

}  // namespace

void start_heap_prefault()
{
#ifndef CADHOST_OWN_MALLOC
    // Threads take their blocks from the one heap too: a heap of its own per thread (the writers
    // of a save) would each take memory, and huge pages of it, for the few blocks they need.
    mallopt(M_ARENA_MAX, 1);
    static bool started = prefault().start();
    (void)started;
#endif
}

void stop_heap_prefault()
{
#ifndef CADHOST_OWN_MALLOC
    prefault().stop();
#endif
}
