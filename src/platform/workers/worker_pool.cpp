#include "platform/workers/worker_pool.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include "platform/interruption/interruption.hpp"
#include "platform/pages/idle_return.hpp"
#include "platform/workers/detail/thread_sanitizer.hpp"

namespace tovra::platform::workers {
namespace {

using interruption::Watch;

std::size_t processors() {
    const int count = tbb::info::default_concurrency();
    return count > 0 ? static_cast<std::size_t>(count) : 1;
}

// The calling thread never runs pool work: it waits while the workers (with their large stacks)
// do it. Work that a worker starts runs nested, inside the pool.
// The process that started the pool's threads; 0 until it does.
std::atomic<pid_t> pool_process = 0;

struct Pool {
    Pool() { pool_process.store(::getpid()); }

    // Both limits must be set before the first worker thread starts. The pool's threads are all
    // workers, so the process-wide parallelism is one more than their number.
    tbb::global_control stack_size{tbb::global_control::thread_stack_size, kWorkerStackBytes};
    tbb::global_control parallelism{tbb::global_control::max_allowed_parallelism, processors() + 1};
    tbb::task_arena arena{static_cast<int>(processors()), 0};
};

Pool& pool() {
    static Pool instance;
    return instance;
}

thread_local bool inside_pool = false;

// The address that orders every hand-over of a task to the pool before the task's start, for
// ThreadSanitizer (detail/thread_sanitizer.hpp): a task reads what its caller captured before it
// can name anything of its own.
const char enqueued = 0;

// Marks work started from outside the pool as work in progress, during which the memory that the
// module freed stays where it is (platform/pages/idle_return.hpp); nested work is inside such work.
class OutermostWork {
  public:
    OutermostWork() {
        if (!inside_pool) {
            busy_.emplace();
        }
    }

  private:
    std::optional<pages::Busy> busy_;
};

// fork() copies only the thread that called it: in a child of a process whose pool had started,
// none of the pool's threads exist, and work handed to them would wait forever. There the work
// runs in order on a thread of its own with a worker's stack.
bool pool_left_behind() {
    const pid_t owner = pool_process.load(std::memory_order_relaxed);
    return owner != 0 && owner != ::getpid();
}

thread_local bool on_stand_in = false;  // the thread running work in place of the pool

void run_on_stand_in(const std::function<void()>& work) {
    if (on_stand_in) {
        work();
        return;
    }
    struct Call {
        const std::function<void()>& work;
        Watch* watch;
        std::exception_ptr failure;
    } call{work, interruption::current(), {}};
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    pthread_t thread;
    const int started = ::pthread_create(
        &thread, &attributes,
        +[](void* argument) -> void* {
            auto& running = *static_cast<Call*>(argument);
            on_stand_in = true;
            inside_pool = true;
            const interruption::Current watched(running.watch);
            try {
                running.work();
            } catch (...) {
                running.failure = std::current_exception();
            }
            return nullptr;
        },
        &call);
    ::pthread_attr_destroy(&attributes);
    if (started != 0) {
        throw std::system_error(started, std::generic_category(), "start a worker thread");
    }
    ::pthread_join(thread, nullptr);
    if (call.failure) {
        std::rethrow_exception(call.failure);
    }
}

// Whether the items of the watched call are to stop: once it was interrupted, the items not yet
// started are skipped.
bool stopped(const Watch* watch) noexcept {
    return watch != nullptr && watch->interrupted();
}

// Ends a run of the watched call's items with Interrupted once it was interrupted: the results
// of skipped items are missing.
void end_if_interrupted(const Watch* watch) {
    if (stopped(watch)) {
        throw interruption::Interrupted();
    }
}

// Waits until `ready()`, holding the lock; on the calling thread of a watched call, it wakes now
// and then for the watch's check, with the lock let go meanwhile.
template <class Ready>
void wait_watching(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                   Watch* watch, Ready&& ready) {
    if (watch == nullptr) {
        changed.wait(lock, ready);
        return;
    }
    while (!changed.wait_for(lock, interruption::kCheckInterval, ready)) {
        lock.unlock();
        watch->look();
        lock.lock();
    }
}

void run_range(std::size_t count, const std::function<void(std::size_t)>& body, Watch* watch) {
    // Every piece's work comes before what follows the run, also when a piece threw.
    const detail::HandOver ordered(&body);
    // The pieces share one reference: what each piece copies as it splits stays one pointer.
    const struct {
        const std::function<void(std::size_t)>& body;
        Watch* watch;
    } run{body, watch};
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, count, 1),
        [&run](const tbb::blocked_range<std::size_t>& range) {
            const detail::HandOver piece(&run.body);
            const bool was_inside = inside_pool;
            inside_pool = true;
            const interruption::Current watched(run.watch);
            for (std::size_t i = range.begin(); i != range.end() && !stopped(run.watch); ++i) {
                run.body(i);
            }
            inside_pool = was_inside;
        },
        tbb::simple_partitioner());
}

// The items of for_each_index_collected: workers take the next position of the order and report
// each finished item; the calling thread takes the reports.
class CollectedRun {
  public:
    CollectedRun(std::span<const std::size_t> order, const std::function<void(std::size_t)>& body,
                 Watch* watch)
        : order_(order), body_(body), watch_(watch) {
        finished_.reserve(order.size());
        taken_.reserve(order.size());
    }

    // Runs items until none is left to start; on every worker that joins.
    void work() {
        const bool was_inside = inside_pool;
        inside_pool = true;
        const interruption::Current watched(watch_);
        for (std::size_t k = next_.fetch_add(1); k < order_.size(); k = next_.fetch_add(1)) {
            const std::size_t index = order_[k];
            std::exception_ptr failure;
            try {
                if (stopped(watch_)) {
                    throw interruption::Interrupted();
                }
                body_(index);
            } catch (...) {
                failure = std::current_exception();
            }
            finish(index, failure);
        }
        inside_pool = was_inside;
    }

    // Waits for reports and hands them to collect until every item has finished.
    void collect_all(const std::function<void(std::span<const std::size_t>)>& collect,
                     const std::function<bool()>& idle) {
        std::exception_ptr collect_failure;
        std::size_t seen = 0;
        bool idle_work = static_cast<bool>(idle);  // whether idle may have work now
        while (seen < order_.size()) {
            if (watch_ != nullptr) {
                watch_->look();  // when due: items may keep it from ever waiting long
            }
            {
                std::unique_lock lock(mutex_);
                if (idle_work && finished_count_ == seen) {
                    lock.unlock();
                    try {
                        idle_work = idle();
                    } catch (...) {
                        collect_failure = std::current_exception();
                        idle_work = false;
                    }
                    continue;
                }
                wait_watching(lock, reported_, watch_, [&] { return finished_count_ > seen; });
                seen = finished_count_;
                taken_.swap(finished_);
                finished_.clear();
            }
            if (!taken_.empty() && !collect_failure) {
                try {
                    collect(taken_);
                } catch (...) {
                    collect_failure = std::current_exception();
                }
            }
            idle_work = idle && !collect_failure;
        }
        if (body_failure_) {
            std::rethrow_exception(body_failure_);
        }
        if (collect_failure) {
            std::rethrow_exception(collect_failure);
        }
    }

  private:
    void finish(std::size_t index, const std::exception_ptr& failure) {
        const std::lock_guard lock(mutex_);
        if (failure) {
            if (!body_failure_) {
                body_failure_ = failure;
            }
        } else {
            finished_.push_back(index);
        }
        ++finished_count_;
        reported_.notify_one();
    }

    std::span<const std::size_t> order_;
    const std::function<void(std::size_t)>& body_;
    Watch* watch_;
    std::atomic<std::size_t> next_ = 0;
    std::mutex mutex_;
    std::condition_variable reported_;
    std::vector<std::size_t> finished_;  // reported, not yet taken; guarded by mutex_
    std::vector<std::size_t> taken_;     // the calling thread's own
    std::size_t finished_count_ = 0;     // guarded by mutex_
    std::exception_ptr body_failure_;    // guarded by mutex_
};

}  // namespace

std::size_t worker_count() {
    return static_cast<std::size_t>(pool().arena.max_concurrency());
}

void for_each_index(std::size_t count, const std::function<void(std::size_t)>& body,
                    std::size_t max_workers) {
    if (count == 0) {
        return;
    }
    const OutermostWork work;
    Watch* const watch = interruption::current();
    if (max_workers == 1) {
        for (std::size_t i = 0; i < count && !(watch != nullptr && watch->look()); ++i) {
            body(i);
        }
        end_if_interrupted(watch);
        return;
    }
    if (pool_left_behind()) {
        run_on_stand_in([&] {
            for (std::size_t i = 0; i < count && !stopped(watch); ++i) {
                body(i);
            }
        });
        end_if_interrupted(watch);
        return;
    }
    if (inside_pool) {
        // While this worker waits for its nested work it runs only that work, never an item of
        // the loops around it: such an item might wait for something this worker holds.
        tbb::this_task_arena::isolate([&] { run_range(count, body, watch); });
        end_if_interrupted(watch);
        return;
    }
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    const auto task = [&] {
        detail::taken_over(&enqueued);
        inside_pool = true;
        try {
            run_range(count, body, watch);
        } catch (...) {
            failure = std::current_exception();
        }
        inside_pool = false;
        const std::lock_guard lock(mutex);
        done = true;
        finished.notify_one();
    };
    detail::handed_over(&enqueued);
    {
        const detail::Unobserved made;
        pool().arena.enqueue(task);
    }
    std::unique_lock lock(mutex);
    wait_watching(lock, finished, watch, [&] { return done; });
    if (failure) {
        std::rethrow_exception(failure);
    }
    end_if_interrupted(watch);
}

}  // namespace tovra::platform::workers

namespace tovra::platform::workers {

namespace {

// Where the calling thread cannot run idle work beside the items (they run on it or wait for it),
// the idle work runs first, until it has no more: items may wait for what it does. Its exception
// is kept for after the items, as in the pool.
std::exception_ptr run_idle_first(const std::function<bool()>& idle) {
    try {
        while (idle && idle()) {
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace

void for_each_index_collected(std::span<const std::size_t> order,
                              const std::function<void(std::size_t)>& body,
                              const std::function<void(std::span<const std::size_t>)>& collect,
                              const std::function<bool()>& idle) {
    if (order.empty()) {
        return;
    }
    const OutermostWork work;
    Watch* const watch = interruption::current();
    if (pool_left_behind()) {
        // Every item runs first, then the finished ones are collected at once.
        const std::exception_ptr idle_failure = run_idle_first(idle);
        std::vector<std::size_t> finished;
        finished.reserve(order.size());
        std::exception_ptr failure;
        run_on_stand_in([&] {
            for (const std::size_t index : order) {
                if (stopped(watch)) {
                    break;
                }
                try {
                    body(index);
                    finished.push_back(index);
                } catch (...) {
                    if (!failure) {
                        failure = std::current_exception();
                    }
                }
            }
        });
        if (!idle_failure && !finished.empty()) {
            collect(finished);
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (idle_failure) {
            std::rethrow_exception(idle_failure);
        }
        end_if_interrupted(watch);
        return;
    }
    if (inside_pool) {
        const std::exception_ptr idle_failure = run_idle_first(idle);
        for_each_index(order.size(), [&](std::size_t k) { body(order[k]); });
        if (idle_failure) {
            std::rethrow_exception(idle_failure);
        }
        collect(order);
        return;
    }
    CollectedRun run(order, body, watch);
    // One task per worker, each taking items until none is left: the items start in the given
    // order, whichever workers join, and a worker busy elsewhere simply joins later.
    const std::size_t tasks = std::min(worker_count(), order.size());
    std::size_t running = 0;  // the tasks enqueued and not yet returned; guarded by mutex
    std::mutex mutex;
    std::condition_variable ended;
    // The tasks hold references to this frame: leave only once every one of them has returned,
    // also when collecting throws.
    struct AwaitTasks {
        std::size_t& running;
        std::mutex& mutex;
        std::condition_variable& ended;
        ~AwaitTasks() {
            std::unique_lock lock(mutex);
            ended.wait(lock, [&] { return running == 0; });
        }
    } await_tasks{running, mutex, ended};
    const auto task = [&] {
        detail::taken_over(&enqueued);
        run.work();
        const std::lock_guard lock(mutex);
        if (--running == 0) {
            ended.notify_one();
        }
    };
    for (std::size_t t = 0; t < tasks; ++t) {
        {
            const std::lock_guard lock(mutex);
            ++running;
        }
        try {
            detail::handed_over(&enqueued);
            const detail::Unobserved made;
            pool().arena.enqueue(task);
        } catch (...) {
            const std::lock_guard lock(mutex);
            --running;
            throw;
        }
    }
    run.collect_all(collect, idle);
    end_if_interrupted(watch);
}

}  // namespace tovra::platform::workers
