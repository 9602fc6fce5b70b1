/*
 * Worker threads make texts in parallel while the calling thread takes them in slice order,
 * through a ring of slots that bounds how far the making runs ahead. Workers claim slice numbers
 * from an atomic counter, wait until the slot for that slice is free, fill it and mark it ready;
 * the calling thread takes the text and passes the slot to a later slice. One mutex and one
 * condition variable guard the slots' hand-over and the stop flag. A simpler loop covers work
 * whose order does not matter. When no thread can be started, both run on the calling thread.
 */
#include "ordered_slices.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

namespace cadhost::db {

namespace {

// Up to n threads running f(worker): as many as the system gives.
template <class F>
std::vector<std::thread> start_workers(unsigned n, const F& f)
{
    std::vector<std::thread> threads;
    // Room is reserved before the first thread starts, so growing the vector cannot fail while
    // threads run.
    threads.reserve(n);
    for (unsigned w = 0; w < n; ++w) {
        try {
            threads.emplace_back(f, w);
        } catch (const std::system_error&) {
            break;  // no more threads: those started do the work
        }
    }
    return threads;
}

bool in_order_here(const OrderedSlices& work)
{
    std::string text;
    for (size_t s = 0; s < work.slices; ++s) {
        text.clear();
        work.make(0, s, text);
        if (!work.take(text)) return false;
    }
    return true;
}

// A text in the making or made: that of slice `slice` (ready once made); the calling thread
// hands the slot on to the slice `ahead` places further once it has taken the text.
struct Slot {
    size_t slice = 0;
    bool ready = false;
    std::string text;
};

class SliceRun {
public:
    // With 3 workers and 2 ahead there are 6 slots: slice 8 uses slot 2 and waits until slice 2 is
    // taken, which sets that slot's slice to 2 + 6 = 8.
    explicit SliceRun(const OrderedSlices& work)
        : work_(work), slots_(std::max<size_t>(1, work.workers * std::max<size_t>(1, work.ahead)))
    {
        for (size_t k = 0; k < slots_.size(); ++k) slots_[k].slice = k;
    }

    bool run()
    {
        std::vector<std::thread> threads = start_workers(work_.workers, [this](unsigned w) { make_slices(w); });
        if (threads.empty()) return in_order_here(work_);
        bool taken = false;
        try {
            taken = take_slices();
        } catch (...) {
            // The workers use this object, and destroying a joinable std::thread ends the program,
            // so they are joined before the exception leaves.
            stop_and_join(threads);
            throw;
        }
        stop_and_join(threads);
        // Read without the lock, since every worker has been joined. A failure of make wins over
        // the false that take_slices returns when stopped.
        if (failure_) std::rethrow_exception(failure_);
        return taken;
    }

private:
    void make_slices(unsigned worker)
    {
        for (;;) {
            const size_t s = next_.fetch_add(1);
            if (s >= work_.slices) return;
            Slot& slot = slots_[s % slots_.size()];
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || slot.slice == s; });
                if (stop_) return;
            }
            try {
                // Runs outside the lock: until ready is set, the slot belongs to this worker
                // alone.
                work_.make(worker, s, slot.text);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
                stop_ = true;
                changed_.notify_all();
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slot.ready = true;
            }
            // Workers waiting for different slots and the calling thread share one condition
            // variable, so waking a single waiter could wake the wrong one.
            changed_.notify_all();
        }
    }

    bool take_slices()
    {
        for (size_t s = 0; s < work_.slices; ++s) {
            Slot& slot = slots_[s % slots_.size()];
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || (slot.slice == s && slot.ready); });
                // Stop is checked before the text is used, so after a failure even slices already
                // made are not taken.
                if (stop_) return false;
            }
            const bool ok = work_.take(slot.text);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slot.text.clear();
                slot.ready = false;
                // Text and ready are reset under the same lock, so the next worker finds an empty,
                // unready slot.
                slot.slice = s + slots_.size();
                if (!ok) stop_ = true;
            }
            changed_.notify_all();
            if (!ok) return false;
        }
        return true;
    }

    void stop_and_join(std::vector<std::thread>& threads)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads) t.join();
    }

    const OrderedSlices& work_;
    std::vector<Slot> slots_;
    std::atomic<size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace

bool run_ordered_slices(const OrderedSlices& work)
{
    return work.workers == 0 ? in_order_here(work) : SliceRun(work).run();
}

void run_slices(size_t slices, unsigned workers, const std::function<void(unsigned worker, size_t slice)>& make)
{
    if (workers == 0) {
        for (size_t s = 0; s < slices; ++s) make(0, s);
        return;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::exception_ptr failure;
    const auto work = [&](unsigned worker) {
        try {
            // A failure ends the claiming of slices; those already begun on other threads run to
            // their end.
            for (size_t s; !failed && (s = next.fetch_add(1)) < slices;) make(worker, s);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> threads = start_workers(workers, work);
    if (threads.empty()) work(0);
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

unsigned slice_workers()
{
    constexpr unsigned kMostWorkers = 7;
    cpu_set_t set;
    CPU_ZERO(&set);
    int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    // Used when the affinity call fails; it may give 0 for unknown, which then means no workers.
    if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
    // One CPU is left for the calling thread: 4 CPUs give 3 workers, 16 give the limit of 7.
    return cpus <= 1 ? 0 : std::min(kMostWorkers, static_cast<unsigned>(cpus - 1));
}

}  // namespace cadhost::db
