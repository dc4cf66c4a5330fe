/*
 * Keeps a current watch per thread in a thread-local pointer, which Watch and Current replace and
 * later put back, so their lifetimes must nest on the thread. Polling goes through that pointer to
 * look, which runs the check when due and records an interruption.
 */
#include "platform/interruption/interruption.hpp"

#include <utility>

namespace tovra::platform::interruption {
namespace {

thread_local Watch* current_watch = nullptr;

}  // namespace

namespace detail {

std::atomic<unsigned> interrupted_watches = 0;

bool current_interrupted() noexcept {
    const Watch* watch = current_watch;
    return watch != nullptr && watch->interrupted();
}

}  // namespace detail

const char* Interrupted::what() const noexcept {
    return "the call was interrupted";
}

Watch::Watch(std::function<bool()> check)
    : check_(std::move(check)),
      caller_(std::this_thread::get_id()),
      next_check_(std::chrono::steady_clock::now() + kCheckInterval),
      outer_(current_watch) {
    current_watch = this;
}

Watch::~Watch() {
    current_watch = outer_;
    if (interrupted()) {
        detail::interrupted_watches.fetch_sub(1, std::memory_order_relaxed);
    }
}

void Watch::interrupt() noexcept {
    // The exchange lets just one of several interrupting threads raise the count, matching the
    // single decrement in the destructor.
    if (!interrupted_.exchange(true)) {
        detail::interrupted_watches.fetch_add(1, std::memory_order_relaxed);
    }
}

bool Watch::look() noexcept {
    // Other threads leave here, so next_check_ needs no lock. Once interrupted, the check is not
    // run again.
    if (interrupted() || std::this_thread::get_id() != caller_) {
        return interrupted();
    }
    if (std::chrono::steady_clock::now() < next_check_) {
        return false;
    }
    bool stop = false;
    if (check_) {
        try {
            stop = check_();
        } catch (...) {
            // An exception leaving this noexcept function would terminate the process.
            stop = true;
        }
    }
    // Counted from the check's end: a check that waited long for what it needs does not run
    // again at once.
    next_check_ = std::chrono::steady_clock::now() + kCheckInterval;
    if (stop) {
        interrupt();
    }
    return interrupted();
}

Watch* current() noexcept {
    return current_watch;
}

Current::Current(Watch* watch) noexcept : outer_(current_watch) {
    // Null is stored as well, which makes poll return false until the destructor restores the
    // outer watch.
    current_watch = watch;
}

Current::~Current() {
    current_watch = outer_;
}

bool poll() noexcept {
    Watch* watch = current_watch;
    return watch != nullptr && watch->look();
}

void stop_on_poll() {
    if (poll()) {
        throw Interrupted();
    }
}

}  // namespace tovra::platform::interruption
