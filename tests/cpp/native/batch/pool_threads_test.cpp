#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "facts/program/program_handle.hpp"
#include "native/batch/batch_fixtures.hpp"
#include "native/batch/evaluate_execution_batch.hpp"
#include "native/batch/plan_execution_batch.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::native::batch {
namespace {

using testing::project_file;
using testing::request;

// A module of a few functions, `mark` (a character beyond ASCII, or nothing) in its strings.
std::string module_source(std::size_t number, const std::string& mark) {
    std::string source;
    for (std::size_t j = 0; j <= number % 5; ++j) {
        source += "def f" + std::to_string(j) + "(value: int) -> str:  # " + mark + "\n    return '" +
                  mark + "' + str(value + " + std::to_string(number) + ")\n";
    }
    return source;
}

// Ends the process with a message when it is not dismissed within its time: a hung thread of the
// test would otherwise hang the suite until ctest's own timeout, with nothing to say.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!changed_.wait_for(lock, limit, [this] { return dismissed_; })) {
                  std::fputs("the threads of the test hung\n", stderr);
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(mutex_);
            dismissed_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool dismissed_ = false;
    std::thread thread_;
};

// A mutex standing for the interpreter lock, used as the module's functions use that lock: held
// while a thread takes its inputs and hands its results over, never while it waits for the worker
// pool (planning, evaluating, dropping the last share of a large batch).
class StandInLock {
  public:
    template <class Work>
    auto holding(Work&& work) {
        const std::lock_guard lock(mutex_);
        return work();
    }

  private:
    std::mutex mutex_;
};

struct Shared {
    StandInLock lock;
    std::vector<std::string> wide_sources;  // beyond ASCII
    std::shared_ptr<NativeExecutionBatch> evaluated;
};

// Plans a batch of the sources, its inputs copied holding the lock; answers it made non-const, as
// the module keeps it.
std::shared_ptr<NativeExecutionBatch> plan(Shared& shared, const std::vector<std::string>& sources,
                                           std::size_t files) {
    const auto texts = shared.lock.holding([&] { return sources; });
    std::vector<RequestInput> requests;
    std::vector<ProjectFileInput> project_files;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string path = "src/pkg/m" + std::to_string(i) + ".py";
        requests.push_back(request(texts[i], {"TFH002", "TFA001", "TFS131"}, path));
        if (i < files) {
            project_files.push_back(project_file(i % 2 ? path : "src/pkg/f" + std::to_string(i),
                                                 texts[i]));
        }
    }
    auto planned = plan_execution_batch(std::move(requests), std::move(project_files), {}, 3, 13);
    return std::make_shared<NativeExecutionBatch>(std::move(planned.batch));
}

// Evaluates the batch, the finished requests handed over holding the lock.
std::size_t evaluate(Shared& shared, const NativeExecutionBatch& batch) {
    FindingTexts texts;
    std::size_t findings = 0;
    const auto outcome = evaluate_execution_batch_collected(
        batch, std::vector<rules::engine::Observations>(batch.requests.size()), texts,
        [&](std::span<const FinishedRequest> finished) {
            shared.lock.holding([&] {
                for (const FinishedRequest& request : finished) {
                    findings += request.findings.size();
                }
            });
        });
    EXPECT_TRUE(outcome);
    return findings;
}

TEST(PoolThreads, PlanningEvaluatingAndDroppingFromSeveralThreadsNeverHangs) {
    const Watchdog watchdog(std::chrono::seconds(300));
    Shared shared;
    for (std::size_t i = 0; i < 120; ++i) {
        shared.wide_sources.push_back(module_source(i, i % 2 ? "é" : "😀"));
    }
    shared.evaluated = plan(shared, shared.wide_sources, 0);
    std::vector<std::string> narrow_sources;
    for (std::size_t i = 0; i < 64; ++i) {
        narrow_sources.push_back("y = " + std::to_string(i) + "\n");
    }
    constexpr int kRounds = 16;
    const std::vector<std::function<void(int)>> jobs = {
        // Large batches planned and dropped: the last share is taken apart on the pool.
        [&](int) { release_execution_batch(plan(shared, shared.wide_sources, 40)); },
        [&](int) { release_execution_batch(plan(shared, narrow_sources, 0)); },
        // A shared batch evaluated while it is replaced, its last share dropped by whichever
        // thread lets go of it last.
        [&](int round) {
            auto batch = shared.lock.holding([&] { return shared.evaluated; });
            evaluate(shared, *batch);
            if (round % 2 == 1) {
                auto replaced = plan(shared, shared.wide_sources, 0);
                shared.lock.holding([&] { std::swap(shared.evaluated, replaced); });
                release_execution_batch(std::move(replaced));
            }
            release_execution_batch(std::move(batch));
        },
        [&](int) {
            auto batch = shared.lock.holding([&] { return shared.evaluated; });
            evaluate(shared, *batch);
            release_execution_batch(std::move(batch));
        },
        [&](int) {
            std::vector<std::string_view> views(shared.wide_sources.begin(),
                                                shared.wide_sources.end());
            const auto programs = facts::program::ProgramHandle::parse_many(views, 3, 12);
            shared.lock.holding([&] { EXPECT_EQ(programs.size(), views.size()); });
        },
        // Calls interrupted at their first look (Ctrl-C, say) beside the others: each ends with
        // Interrupted, or whole when it ended first.
        [&](int round) {
            int looks = 0;
            const platform::interruption::Watch watch([&] { return ++looks > round % 3; });
            try {
                release_execution_batch(plan(shared, shared.wide_sources, 40));
                auto batch = shared.lock.holding([&] { return shared.evaluated; });
                evaluate(shared, *batch);
            } catch (const platform::interruption::Interrupted&) {
            }
        },
    };
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (const auto& job : jobs) {
        threads.emplace_back([&, job] {
            try {
                for (int round = 0; round < kRounds; ++round) {
                    job(round);
                }
            } catch (...) {
                ++failures;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    release_execution_batch(std::move(shared.evaluated));
}

}  // namespace
}  // namespace tovra::native::batch
