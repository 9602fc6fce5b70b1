// Work cut into slices that worker threads make into texts while the calling thread takes the
// texts in slice order, so that the result is the same as making them one after another.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace cadhost::db {

struct OrderedSlices {
    size_t slices = 0;
    unsigned workers = 1;  // threads making texts, besides the calling one
    size_t ahead = 2;      // texts made ahead of the one taken, per worker
    // Makes the text of a slice (appended to text, which is empty) on a worker thread.
    std::function<void(unsigned worker, size_t slice, std::string& text)> make;
    // Takes the text of the next slice on the calling thread; false stops the work.
    std::function<bool(const std::string& text)> take;
};

// Runs the work; false when take stopped it. An exception of make is thrown again here, once
// every worker has stopped.
bool run_ordered_slices(const OrderedSlices& work);

// Calls make(worker, slice) for every slice, on so many worker threads (0: on this one). An
// exception of make is thrown again here, once every worker has stopped.
void run_slices(size_t slices, unsigned workers, const std::function<void(unsigned worker, size_t slice)>& make);

// The workers worth starting on this machine for many slices (0: none, make them on the calling
// thread).
unsigned slice_workers();

}  // namespace cadhost::db
