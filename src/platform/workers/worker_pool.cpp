#include "platform/workers/worker_pool.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

namespace tovra::platform::workers {
namespace {

std::size_t processors() {
    const int count = tbb::info::default_concurrency();
    return count > 0 ? static_cast<std::size_t>(count) : 1;
}

// The calling thread never runs pool work: it waits while the workers (with their large stacks)
// do it. Work that a worker starts runs nested, inside the pool.
struct Pool {
    // Both limits must be set before the first worker thread starts. The pool's threads are all
    // workers, so the process-wide parallelism is one more than their number.
    tbb::global_control stack_size{tbb::global_control::thread_stack_size, kWorkerStackBytes};
    tbb::global_control parallelism{tbb::global_control::max_allowed_parallelism,
                                    processors() + 1};
    tbb::task_arena arena{static_cast<int>(processors()), 0};
};

Pool& pool() {
    static Pool instance;
    return instance;
}

thread_local bool inside_pool = false;

void run_range(std::size_t count, const std::function<void(std::size_t)>& body) {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, count, 1),
        [&](const tbb::blocked_range<std::size_t>& range) {
            const bool was_inside = inside_pool;
            inside_pool = true;
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                body(i);
            }
            inside_pool = was_inside;
        },
        tbb::simple_partitioner());
}

}  // namespace

std::size_t worker_count() { return static_cast<std::size_t>(pool().arena.max_concurrency()); }

void for_each_index(std::size_t count, const std::function<void(std::size_t)>& body,
                    std::size_t max_workers) {
    if (count == 0) {
        return;
    }
    if (max_workers == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            body(i);
        }
        return;
    }
    if (inside_pool) {
        // While this worker waits for its nested work it runs only that work, never an item of
        // the loops around it: such an item might wait for something this worker holds.
        tbb::this_task_arena::isolate([&] { run_range(count, body); });
        return;
    }
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    pool().arena.enqueue([&] {
        inside_pool = true;
        try {
            run_range(count, body);
        } catch (...) {
            failure = std::current_exception();
        }
        inside_pool = false;
        const std::lock_guard lock(mutex);
        done = true;
        finished.notify_one();
    });
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace tovra::platform::workers
