/*
 * Checks how parallel calls end when a watch on the calling thread asks for interruption. Items
 * count themselves in an atomic as they start, and the watch's condition reads that counter, so a
 * call is interrupted only after real work has begun. The tests then compare the counter with the
 * item count, for plain, nested and collected runs, and check that work outside the watch
 * completes.
 */
#include <atomic>
#include <chrono>
#include <numeric>
#include <span>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/interruption/interruption.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::platform::workers {
namespace {

using interruption::Interrupted;
using interruption::Watch;
using std::chrono::milliseconds;

constexpr std::size_t kItems = 4000;

// An item of a long call: a few milliseconds, or until the call is interrupted.
void long_item(std::atomic<std::size_t>& ran) {
    // Counted on entry, so the total includes items that are cut short.
    ++ran;
    // Polling between sleeps of 1 ms lets a running item return early instead of sleeping out its
    // 5 ms.
    for (int k = 0; k < 5 && !interruption::requested(); ++k) {
        std::this_thread::sleep_for(milliseconds(1));
    }
}

// A watch that interrupts once `ran` items have started.
bool after_items(const std::atomic<std::size_t>& ran, std::size_t items) {
    // At least, not equal: several workers may start items between two checks and carry the count
    // past the limit.
    return ran.load() >= items;
}

TEST(InterruptedPool, TheItemsLeftAreSkippedAndTheCallEndsWithInterrupted) {
    // The calling thread only waits: it wakes for the check while it does.
    for (const std::size_t max_workers : {std::size_t{0}, std::size_t{1}}) {
        // Declared before the watch, whose condition refers to it, so it is destroyed after the
        // watch.
        std::atomic<std::size_t> ran = 0;
        const Watch watch([&] { return after_items(ran, 20); });
        EXPECT_THROW(for_each_index(kItems, [&](std::size_t) { long_item(ran); }, max_workers),
                     Interrupted);
        EXPECT_LT(ran.load(), kItems);
    }
}

TEST(InterruptedPool, NestedAndCollectedRunsStopToo) {
    std::atomic<std::size_t> ran = 0;
    {
        const Watch watch([&] { return after_items(ran, 20); });
        EXPECT_THROW(for_each_index(64,
                                    [&](std::size_t) {
                                        for_each_index(kItems / 64,
                                                       [&](std::size_t) { long_item(ran); });
                                    }),
                     Interrupted);
    }
    EXPECT_LT(ran.load(), kItems);
    // The count is already 20 or more here; without the reset the second watch would ask for
    // interruption at once.
    ran = 0;
    std::vector<std::size_t> order(kItems);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::size_t collected = 0;
    {
        const Watch watch([&] { return after_items(ran, 20); });
        EXPECT_THROW(for_each_index_collected(
                         order, [&](std::size_t) { long_item(ran); },
                         [&](std::span<const std::size_t> finished) {
                             collected += finished.size();
                         }),
                     Interrupted);
    }
    // An item may have started without being handed over when the call ends, so the two counts
    // need not be equal.
    EXPECT_LE(collected, ran.load());
    EXPECT_LT(ran.load(), kItems);
}

TEST(InterruptedPool, OnlyTheInterruptedCallStops) {
    // Another thread's call, and work shielded inside the interrupted call, run whole.
    std::atomic<std::size_t> other_ran = 0;
    std::thread other([&] {
        const Watch watch([] { return false; });
        for_each_index(200, [&](std::size_t) {
            std::this_thread::sleep_for(milliseconds(1));
            ++other_ran;
        });
    });
    std::atomic<std::size_t> ran = 0;
    std::atomic<std::size_t> shielded = 0;
    {
        const Watch watch([&] { return after_items(ran, 20); });
        EXPECT_THROW(for_each_index(kItems, [&](std::size_t) { long_item(ran); }), Interrupted);
        // The watch above is still in scope and its condition stays true, as the count never
        // falls; setting no current watch is what lets these 100 items run.
        const interruption::Current unwatched(nullptr);
        for_each_index(100, [&](std::size_t) { ++shielded; });
    }
    // Joined before its count is read, since the other call may still be running.
    other.join();
    EXPECT_EQ(other_ran.load(), 200u);
    EXPECT_EQ(shielded.load(), 100u);
    // No watch: nothing stops.
    std::atomic<std::size_t> plain = 0;
    for_each_index(100, [&](std::size_t) { ++plain; });
    EXPECT_EQ(plain.load(), 100u);
}

}  // namespace
}  // namespace tovra::platform::workers
