#include "platform/pages/idle_return.hpp"

#include <malloc.h>
#include <pthread.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <thread>

namespace tovra::platform::pages {
namespace {

using Clock = std::chrono::steady_clock;

// Free heap memory below this is not worth the page faults of taking it back.
constexpr std::size_t kWorthReturning = std::size_t{8} << 20;

// Gives the free memory of the C heap, every arena's, back to the system.
void return_free_heap() noexcept {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    if (mallinfo2().fordblks >= kWorthReturning) {
        (void)malloc_trim(0);
    }
#endif
}

class Returner {
  public:
    Returner() {
        pthread_atfork([] { returner().mutex_.lock(); }, [] { returner().mutex_.unlock(); },
                       [] { returner().forked(); });
    }

    void begin() noexcept {
        const std::lock_guard lock(mutex_);
        ++busy_;
    }

    void end() noexcept {
        const std::lock_guard lock(mutex_);
        if (busy_ > 0 && --busy_ == 0) {
            due_locked();
        }
    }

    void freed() noexcept {
        const std::lock_guard lock(mutex_);
        due_locked();
    }

    void add(void (*give_back)() noexcept) noexcept {
        const std::lock_guard lock(mutex_);
        if (holders_count_ < holders_.size()) {
            holders_[holders_count_++] = give_back;
        }
    }

    static Returner& returner() {
        // Never destroyed: its thread may still wait on it while the process ends.
        static Returner* const shared = new Returner;
        return *shared;
    }

  private:
    // A return is due kIdleWhile from now (or from the end of the work in progress).
    void due_locked() noexcept {
        pending_ = true;
        deadline_ = Clock::now() + kIdleWhile;
        if (!started_) {
            try {
                std::thread([this] { run(); }).detach();
                started_ = true;
            } catch (...) {
                return;  // no thread: the memory stays where it is
            }
        }
        wake_.notify_one();
    }

    void run() noexcept {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!pending_ || busy_ > 0) {
                wake_.wait(lock);
            } else if (Clock::now() < deadline_) {
                wake_.wait_until(lock, deadline_);
            } else {
                pending_ = false;
                const auto holders = holders_;
                const std::size_t count = holders_count_;
                lock.unlock();
                for (std::size_t i = 0; i < count; ++i) {
                    holders[i]();
                }
                return_free_heap();
                lock.lock();
            }
        }
    }

    // In a child made by fork(), only the forking thread exists: no work runs on other threads,
    // and the returning thread is started again when a return is next due. The mutex (held by
    // this thread across the fork) and the condition (on which the parent's returning thread may
    // have been waiting, which would make signalling it wait for that thread for ever) are made
    // afresh over the old ones, whose destructors have nothing to free.
    void forked() noexcept {
        new (&mutex_) std::mutex;
        new (&wake_) std::condition_variable;
        busy_ = 0;
        started_ = false;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t busy_ = 0;
    bool pending_ = false;
    bool started_ = false;
    Clock::time_point deadline_;
    std::array<void (*)() noexcept, 4> holders_{};
    std::size_t holders_count_ = 0;
};

}  // namespace

Busy::Busy() noexcept {
    Returner::returner().begin();
}

Busy::~Busy() {
    Returner::returner().end();
}

void freed_memory() noexcept {
    Returner::returner().freed();
}

void give_back_when_idle(void (*give_back)() noexcept) noexcept {
    Returner::returner().add(give_back);
}

}  // namespace tovra::platform::pages
