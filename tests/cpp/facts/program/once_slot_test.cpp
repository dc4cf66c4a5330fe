/*
 * Checks that a slot runs its fill once for many callers, and hands them one stored value by
 * reference. A fill that throws passes its exception to the caller that ran it and leaves the slot
 * empty, so a later or waiting caller runs its own fill.
 */
#include "facts/program/once_slot.hpp"
#include "at_once.hpp"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tovra::facts::program {
namespace {

TEST(OnceSlot, ConcurrentFirstRequestsShareOneFill) {
    for (int round = 0; round < 50; ++round) {
        OnceSlot<std::vector<int>> slot;
        std::atomic<int> fills = 0;
        std::vector<const std::vector<int>*> seen(8);
        testing::at_once(seen.size(), [&](std::size_t t) {
            seen[t] = &slot.get([&] {
                ++fills;
                // The sleep holds the fill open while other threads arrive, so they meet a fill in
                // progress.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return std::vector<int>{1, 2, 3};
            });
        });
        EXPECT_EQ(fills, 1);
        for (const auto* value : seen) {
            EXPECT_EQ(value, seen[0]);
        }
        EXPECT_EQ(*seen[0], (std::vector<int>{1, 2, 3}));
    }
}

TEST(OnceSlot, AFaultLeavesTheSlotEmptyAndTheNextRequestFillsIt) {
    OnceSlot<std::string> slot;
    EXPECT_THROW(slot.get([]() -> std::string { throw std::runtime_error("fault"); }),
                 std::runtime_error);
    EXPECT_FALSE(slot.filled());
    EXPECT_EQ(slot.get([] { return std::string("rows"); }), "rows");
    // Had this fill run, its logic_error would escape and fail the test.
    EXPECT_EQ(slot.get([]() -> std::string { throw std::logic_error("never run again"); }), "rows");
}

TEST(OnceSlot, AWaiterTakesOverAfterTheFillerFaults) {
    OnceSlot<int> slot;
    std::atomic<bool> filling = false;
    std::atomic<int> fills = 0;
    std::thread first([&] {
        EXPECT_THROW(slot.get([&]() -> int {
            ++fills;
            filling = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            throw std::runtime_error("fault");
        }),
                     std::runtime_error);
    });
    // Waits until the first thread is inside its fill. Without this, the main thread could store 7
    // first, and the expected fault would not happen.
    while (!filling) {
    }
    const int value = slot.get([&] {
        ++fills;
        return 7;
    });
    first.join();
    EXPECT_EQ(value, 7);
    EXPECT_EQ(fills, 2);
}

}  // namespace
}  // namespace tovra::facts::program
