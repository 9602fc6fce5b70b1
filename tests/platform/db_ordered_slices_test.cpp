/*
 * Checks that work cut into numbered slices gives the same outcome however many workers share it.
 * In the ordered runs, make fills a text for a slice and take receives the texts one after
 * another, so the tests watch what reaches take and what the run returns or throws. The last part
 * drives the plain run_slices, which has no take step, and counts how often each slice ran.
 */
#include "../../platform/lib/db/ordered_slices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cadhost::db::OrderedSlices;
using cadhost::db::run_ordered_slices;
using cadhost::db::run_slices;

// Slices of uneven work (some take far longer than their neighbours) are taken in their order,
// whatever the count of workers and slots ahead.
TEST(OrderedSlices, TextsAreTakenInSliceOrder)
{
    for (unsigned workers : {0u, 1u, 3u, 8u})
        for (size_t slices : {size_t{0}, size_t{1}, size_t{5}, size_t{200}})
            for (size_t ahead : {size_t{1}, size_t{2}}) {
                OrderedSlices work;
                work.slices = slices;
                work.workers = workers;
                work.ahead = ahead;
                work.make = [](unsigned, size_t s, std::string& text) {
                    // Each make must be handed an empty text, whatever earlier slices wrote.
                    EXPECT_TRUE(text.empty());
                    volatile size_t spin = 0;
                    // Slices 0, 7, 14 and so on spin 200000 times and the others 10, so with
                    // several workers slice 1 can be ready before slice 0. The volatile counter
                    // keeps the loop from being optimized away.
                    for (size_t i = 0; i < (s % 7 == 0 ? 200000 : 10); ++i) spin = spin + i;
                    text = std::to_string(s) + ",";
                };
                std::string taken, expected;
                work.take = [&](const std::string& text) {
                    // Appends without a lock, so this relies on calls of take never overlapping.
                    taken += text;
                    return true;
                };
                // With 0 slices the run must still return true, and taken stays empty.
                EXPECT_TRUE(run_ordered_slices(work));
                for (size_t s = 0; s < slices; ++s) expected += std::to_string(s) + ",";
                EXPECT_EQ(taken, expected) << workers << " workers, " << slices << " slices, " << ahead << " ahead";
            }
}

// A take that refuses stops the work; an exception of make or take comes out of the run once the
// workers have stopped.
TEST(OrderedSlices, RefusalsAndExceptionsStopTheWork)
{
    for (unsigned workers : {0u, 3u}) {
        OrderedSlices work;
        work.slices = 100;
        work.workers = workers;
        work.make = [](unsigned, size_t s, std::string& text) { text = std::to_string(s); };
        size_t takes = 0;
        // The tenth call makes takes 10 and returns false; a count above 10 would mean take was
        // called again after refusing.
        work.take = [&](const std::string&) { return ++takes < 10; };
        EXPECT_FALSE(run_ordered_slices(work)) << workers;
        EXPECT_EQ(takes, 10u) << workers;

        // The same work object is run again after a refusal, now with a take that accepts
        // everything, so only slice 37 can end the run.
        work.take = [](const std::string&) { return true; };
        work.make = [](unsigned, size_t s, std::string& text) {
            if (s == 37) throw std::runtime_error("made badly");
            text = "x";
        };
        EXPECT_THROW(run_ordered_slices(work), std::runtime_error) << workers;

        work.make = [](unsigned, size_t, std::string& text) { text = "x"; };
        work.take = [&](const std::string&) -> bool { throw std::runtime_error("taken badly"); };
        EXPECT_THROW(run_ordered_slices(work), std::runtime_error) << workers;

        // Atomic because several workers may count at once; sized up front since atomics can't be
        // copied or moved.
        std::vector<std::atomic<int>> done(50);
        run_slices(done.size(), workers, [&](unsigned, size_t s) { ++done[s]; });
        for (size_t s = 0; s < done.size(); ++s) EXPECT_EQ(done[s], 1) << workers << " workers, slice " << s;
        EXPECT_THROW(run_slices(50, workers, [](unsigned, size_t s) {
                         if (s == 20) throw std::runtime_error("slice 20");
                     }),
                     std::runtime_error);
    }
}

}  // namespace
