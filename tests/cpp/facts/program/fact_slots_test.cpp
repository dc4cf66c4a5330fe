// The once-only filling of a program's fact slots: many threads ask for one slot at once, with
// fills that succeed and fills that fault (also run under ThreadSanitizer).
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "at_once.hpp"
#include "facts/program/fact_row_cache.hpp"

namespace tovra::facts::program {
namespace {

using Rows = std::vector<families::comment::CommentRow>;

TEST(FactSlots, ConcurrentFirstRequestsRunOneExtraction) {
    for (int round = 0; round < 20; ++round) {
        FactRowCache cache;
        std::atomic<int> extractions = 0;
        std::vector<const Rows*> seen(8);
        testing::at_once(seen.size(), [&](std::size_t t) {
            seen[t] = &cache.comment.get([&] {
                ++extractions;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                return Rows{{"# a", 1, 0}, {"# b", 2, 4}};
            });
        });
        EXPECT_EQ(extractions, 1);
        for (const Rows* rows : seen) {
            EXPECT_EQ(rows, seen[0]);
        }
        EXPECT_EQ(seen[0]->size(), 2u);
    }
}

TEST(FactSlots, AFaultedExtractionRunsAgainForTheNextRequest) {
    for (int round = 0; round < 20; ++round) {
        FactRowCache cache;
        std::atomic<int> extractions = 0;
        std::atomic<int> faults = 0;
        std::vector<const Rows*> seen(8, nullptr);
        // The first extraction faults; whoever asks next (a waiter or a later caller) extracts
        // again, and from then on every caller reads that one result.
        testing::at_once(seen.size(), [&](std::size_t t) {
            try {
                seen[t] = &cache.comment.get([&] {
                    if (extractions++ == 0) {
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                        throw std::runtime_error("fault");
                    }
                    return Rows{{"# c", 3, 0}};
                });
            } catch (const std::runtime_error&) {
                ++faults;
            }
        });
        EXPECT_EQ(faults, 1);
        EXPECT_EQ(extractions, 2);
        EXPECT_TRUE(cache.comment.filled());
        const Rows& rows = cache.comment.get([&]() -> Rows { throw std::logic_error("filled"); });
        for (const Rows* row : seen) {
            EXPECT_TRUE(row == nullptr || row == &rows);
        }
        EXPECT_EQ(rows, (Rows{{"# c", 3, 0}}));
    }
}

}  // namespace
}  // namespace tovra::facts::program
