#include "platform/workers/worker_pool.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace tovra::platform::workers {
namespace {

TEST(WorkerPool, MapKeepsInputOrder) {
    std::vector<int> inputs(10000);
    std::iota(inputs.begin(), inputs.end(), 0);
    const auto results = parallel_map(inputs, [](int value) { return value * 3; });
    ASSERT_EQ(results.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(results[i], inputs[i] * 3);
    }
}

TEST(WorkerPool, EmptyInputGivesEmptyResult) {
    const std::vector<int> inputs;
    EXPECT_TRUE(parallel_map(inputs, [](int value) { return value; }).empty());
}

TEST(WorkerPool, OneWorkerRunsOnTheCallingThreadInOrder) {
    std::vector<int> seen;
    const auto caller = std::this_thread::get_id();
    for_each_index(
        100,
        [&](std::size_t i) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            seen.push_back(static_cast<int>(i));
        },
        1);
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(seen, expected);
}

TEST(WorkerPool, ExceptionReachesTheCaller) {
    std::atomic<int> calls = 0;
    EXPECT_THROW(for_each_index(1000,
                                [&](std::size_t i) {
                                    ++calls;
                                    if (i == 500) {
                                        throw std::runtime_error("boom");
                                    }
                                }),
                 std::runtime_error);
    // The pool stays usable after a failed map.
    std::vector<int> inputs = {1, 2, 3};
    EXPECT_EQ(parallel_map(inputs, [](int v) { return v + 1; }), (std::vector<int>{2, 3, 4}));
}

TEST(WorkerPool, ResultsNeedNoDefaultConstructor) {
    struct Boxed {
        explicit Boxed(int v) : value(v) {}
        int value;
    };
    std::vector<int> inputs = {4, 5};
    const auto results = parallel_map(inputs, [](int v) { return Boxed(v); });
    EXPECT_EQ(results[1].value, 5);
}

// Workers get a large stack: deep recursion that would overflow a small default stack succeeds.
int depth(int remaining) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(remaining);
    if (remaining == 0) {
        return 0;
    }
    const int below = depth(remaining - 1);
    // Reading the frame after the call keeps every frame alive until the deepest returns.
    return below + 1 + (frame[0] - static_cast<char>(remaining));
}

TEST(WorkerPool, WorkersHaveALargeStack) {
    std::vector<int> inputs(16, 20000);  // about 20 MiB of frames each
    const auto results = parallel_map(inputs, [](int n) { return depth(n); });
    for (int result : results) {
        EXPECT_EQ(result, 20000);
    }
}

// A child made by fork() has no pool threads: its work runs in order, nested work included,
// with a worker's stack, and collected runs hand every finished item over.
TEST(WorkerPool, AChildMadeByForkDoesTheWorkWithoutThePool) {
    for_each_index(64, [](std::size_t) {});  // the pool has started in this process
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);  // a child waiting for the missing pool ends here
        std::vector<int> deep(4, 20000);
        const auto depths = parallel_map(deep, [](int n) { return depth(n); });
        std::atomic<std::size_t> sum = 0;
        for_each_index(
            100, [&](std::size_t i) { for_each_index(3, [&](std::size_t j) { sum += i + j; }); });
        std::vector<std::size_t> order(50);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::vector<std::size_t> collected;
        bool thrown = false;
        try {
            for_each_index_collected(
                order,
                [](std::size_t i) {
                    if (i == 7) {
                        throw std::runtime_error("boom");
                    }
                },
                [&](std::span<const std::size_t> items) {
                    collected.insert(collected.end(), items.begin(), items.end());
                });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        const bool ok = depths == std::vector<int>(4, 20000) && sum == 3 * 4950 + 100 * 3 &&
                        collected.size() == 49 && thrown;
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tovra::platform::workers

namespace tovra::platform::workers {
namespace {

// A value that the first caller computes while later callers wait for it, as the fact caches
// of programs do.
class FirstFills {
  public:
    template <class Fill>
    void get(Fill&& fill) {
        std::unique_lock lock(mutex_);
        if (!started_) {
            started_ = true;
            lock.unlock();
            fill();
            lock.lock();
            done_ = true;
            finished_.notify_all();
            return;
        }
        finished_.wait(lock, [this] { return done_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool started_ = false;
    bool done_ = false;
};

TEST(WorkerPool, NestedWorkNeverWaitsOnTheWorkAroundIt) {
    // Every outer item waits for one shared value whose fill runs nested parallel work. A worker
    // that picked up an outer item while waiting for its own nested work would wait for itself.
    const std::size_t workers = worker_count();
    for (const std::size_t outer : {workers / 2 + 1, workers + 1, 4 * workers}) {
        for (int round = 0; round < 30; ++round) {
            FirstFills shared;
            std::atomic<int> nested = 0;
            for_each_index(outer, [&](std::size_t) {
                shared.get([&] {
                    for_each_index(64, [&](std::size_t) {
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                        ++nested;
                    });
                });
            });
            EXPECT_EQ(nested.load(), 64);
        }
    }
}

TEST(WorkerPool, SeveralCallersShareThePool) {
    std::vector<std::thread> callers;
    std::vector<std::size_t> sums(8);
    for (std::size_t c = 0; c < sums.size(); ++c) {
        callers.emplace_back([&, c] {
            std::atomic<std::size_t> sum = 0;
            for_each_index(100, [&](std::size_t i) {
                for_each_index(10, [&](std::size_t j) { sum += i * 10 + j; });
            });
            sums[c] = sum.load();
        });
    }
    for (auto& caller : callers) {
        caller.join();
    }
    for (const std::size_t sum : sums) {
        EXPECT_EQ(sum, 999u * 1000u / 2u);
    }
}

// Runs for_each_index_collected over `order` and answers the collected indices, checking that
// collect runs on the calling thread and gets only items that have finished.
std::vector<std::size_t> collected(const std::vector<std::size_t>& order) {
    std::vector<std::atomic<bool>> ran(order.size());
    std::vector<std::size_t> seen;
    const auto caller = std::this_thread::get_id();
    for_each_index_collected(
        order, [&](std::size_t i) { ran[i] = true; },
        [&](std::span<const std::size_t> finished) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_FALSE(finished.empty());
            for (const std::size_t i : finished) {
                EXPECT_TRUE(ran[i].load());
                seen.push_back(i);
            }
        });
    return seen;
}

TEST(WorkerPool, CollectedRunsEveryItemAndHandsEachOverOnce) {
    for (const std::size_t count : {0u, 1u, 7u, 5000u}) {
        std::vector<std::size_t> order(count);
        std::iota(order.rbegin(), order.rend(), std::size_t{0});  // the last index first
        auto seen = collected(order);
        std::sort(seen.begin(), seen.end());
        std::vector<std::size_t> expected(count);
        std::iota(expected.begin(), expected.end(), std::size_t{0});
        EXPECT_EQ(seen, expected);
    }
}

TEST(WorkerPool, CollectedRethrowsOnceEveryItemFinished) {
    std::vector<std::size_t> order(2000);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::atomic<int> finished = 0;
    std::vector<std::size_t> seen;
    EXPECT_THROW(for_each_index_collected(
                     order,
                     [&](std::size_t i) {
                         if (i == 700) {
                             throw std::runtime_error("boom");
                         }
                         ++finished;
                     },
                     [&](std::span<const std::size_t> done) {
                         seen.insert(seen.end(), done.begin(), done.end());
                     }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 1999);
    EXPECT_EQ(seen.size(), 1999u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), std::size_t{700}), 0);
    // A collect that throws ends the hand-over; every item still runs before it is rethrown.
    std::atomic<int> ran = 0;
    int calls = 0;
    EXPECT_THROW(for_each_index_collected(
                     order, [&](std::size_t) { ++ran; },
                     [&](std::span<const std::size_t>) {
                         ++calls;
                         throw std::logic_error("collect");
                     }),
                 std::logic_error);
    EXPECT_EQ(ran.load(), 2000);
    EXPECT_EQ(calls, 1);
}

TEST(WorkerPool, CollectedRunsIdleWorkOnlyWhileNothingWaitsAndRethrowsItsFailure) {
    // The first item cannot end before idle has run three times; idle answers "no more" from its
    // third call on and must then be called again only after a collect.
    std::vector<std::size_t> order(400);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::atomic<int> idle_calls = 0;
    std::atomic<bool> released = false;
    int calls_at_last_collect = 0;
    bool idle_after_no_more = false;
    std::size_t handed = 0;
    const auto caller = std::this_thread::get_id();
    for_each_index_collected(
        order,
        [&](std::size_t i) {
            if (i == 0) {
                while (!released) {
                    std::this_thread::yield();
                }
            }
        },
        [&](std::span<const std::size_t> done) {
            handed += done.size();
            calls_at_last_collect = idle_calls;
        },
        [&] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            const int call = ++idle_calls;
            if (call > 3 && calls_at_last_collect < 3) {
                idle_after_no_more = true;
            }
            released = released || call >= 3;
            return call < 3;
        });
    EXPECT_EQ(handed, order.size());
    EXPECT_GE(idle_calls.load(), 3);
    EXPECT_FALSE(idle_after_no_more);
    // Idle work that throws ends the hand-over as a throwing collect does. The first item waits
    // for idle's call: items that all ended before the calling thread looked would leave it
    // nothing to wait for, and idle would not run.
    std::atomic<int> ran = 0;
    std::atomic<bool> idle_ran = false;
    EXPECT_THROW(for_each_index_collected(
                     order,
                     [&](std::size_t i) {
                         while (i == 0 && !idle_ran) {
                             std::this_thread::yield();
                         }
                         ++ran;
                     },
                     [](std::span<const std::size_t>) {},
                     [&]() -> bool {
                         idle_ran = true;
                         throw std::logic_error("idle");
                     }),
                 std::logic_error);
    EXPECT_EQ(ran.load(), 400);
}

TEST(WorkerPool, CollectedNestsInsideTheWorkOfAnotherCall) {
    std::vector<std::size_t> inner(50);
    std::iota(inner.begin(), inner.end(), std::size_t{0});
    std::atomic<std::size_t> sum = 0;
    for_each_index(16, [&](std::size_t) {
        std::size_t handed = 0;
        for_each_index_collected(
            inner, [&](std::size_t i) { sum += i; },
            [&](std::span<const std::size_t> done) { handed += done.size(); });
        EXPECT_EQ(handed, inner.size());
    });
    EXPECT_EQ(sum.load(), 16u * 49u * 50u / 2u);
}

}  // namespace
}  // namespace tovra::platform::workers
