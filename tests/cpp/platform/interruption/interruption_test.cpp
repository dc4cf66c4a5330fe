/*
 * Checks how an interruption reaches running code. A Watch holds a check that poll() runs on the
 * watching thread, and requested() tells whether the watch in force there is interrupted. A watch
 * counts for the thread that made it until it ends or an inner one covers it, and Current carries
 * it to another thread. Tests wait through poll_for(), as a check comes due only after some time.
 */
#include "platform/interruption/interruption.hpp"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace tovra::platform::interruption {
namespace {

using std::chrono::milliseconds;

// Polls on the calling thread until the watch interrupts or the time is up; whether it did.
bool poll_for(milliseconds limit) {
    // Success returns at once, so a generous limit costs time only when the watch fails to
    // interrupt.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (poll()) {
            return true;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
}

TEST(Interruption, TheCheckRunsOnTheCallingThreadAtMostOnceAnInterval) {
    std::atomic<int> checks = 0;
    const auto caller = std::this_thread::get_id();
    Watch watch([&] {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        return ++checks == 3;
    });
    EXPECT_FALSE(poll());  // not due yet
    std::thread other([] { EXPECT_FALSE(poll()); });  // no watch of its own
    other.join();
    EXPECT_TRUE(poll_for(milliseconds(10000)));
    EXPECT_EQ(checks.load(), 3);
    EXPECT_TRUE(requested());
    EXPECT_THROW(stop_if_requested(), Interrupted);
    EXPECT_TRUE(poll());
    EXPECT_EQ(checks.load(), 3);  // never asked again once interrupted
}

TEST(Interruption, ACheckThatThrowsInterrupts) {
    // The return type is written out because a body that only throws would be deduced as void.
    Watch watch([]() -> bool { throw std::runtime_error("no answer"); });
    EXPECT_TRUE(poll_for(milliseconds(10000)));
}

TEST(Interruption, WorkersOfTheCallSeeItsInterruptionAndNothingElseDoes) {
    std::atomic<bool> seen_by_worker = false;
    std::atomic<bool> seen_elsewhere = false;
    {
        Watch watch([] { return false; });
        watch.interrupt();
        std::thread worker([&] {
            const Current carried(&watch);
            seen_by_worker = requested();
            const Current unwatched(nullptr);
            seen_elsewhere = requested();
        });
        worker.join();
        // Or-ing in the worker's answer keeps it: the flag ends up true if either the unwatched
        // scope or the stranger saw the interruption.
        std::thread stranger([&] { seen_elsewhere = seen_elsewhere || requested(); });
        stranger.join();
    }
    EXPECT_TRUE(seen_by_worker);
    EXPECT_FALSE(seen_elsewhere);
    EXPECT_FALSE(requested());  // the watch is gone
}

TEST(Interruption, AnInnerWatchWatchesAloneUntilItEnds) {
    Watch outer([] { return false; });
    {
        Watch inner([] { return true; });
        EXPECT_EQ(current(), &inner);
        EXPECT_TRUE(poll_for(milliseconds(10000)));
    }
    EXPECT_EQ(current(), &outer);
    // The inner interruption must not pass to the outer watch.
    EXPECT_FALSE(requested());
    outer.interrupt();
    EXPECT_TRUE(requested());
}

}  // namespace
}  // namespace tovra::platform::interruption
