#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

// The interruption of a long call (Ctrl-C, for the Python bindings). The thread that makes the
// call opens a Watch for it, with a check that says whether to interrupt; while the call runs,
// that thread runs the check every kCheckInterval whenever it waits for the worker pool or polls,
// and the call's work, on that thread and on the workers that run its items, asks `requested()`
// in its long loops and stops early once it is true. The work's results are then dropped: the
// watch's owner ends the call with its own error, and nothing half-done is published on the way
// (a publication checks, or is one SQLite transaction, which an interrupted statement rolls back).
// What counts as an interruption is the check's, given by the layer that knows it; the libraries
// know no Python.
namespace tovra::platform::interruption {

// How often the calling thread runs its watch's check while it waits or polls.
inline constexpr std::chrono::milliseconds kCheckInterval{25};

// Thrown where work stops because its call was interrupted: the worker pool throws it once the
// items of an interrupted call have ended, and so does stop_if_requested.
class Interrupted : public std::exception {
  public:
    const char* what() const noexcept override;
};

// The watch of one call: made on the calling thread, it is that thread's current watch for its
// lifetime (and the pool makes it current on the workers that run the call's items). Watches
// nest: one made while another is current watches alone until it ends.
class Watch {
  public:
    // `check` runs on the calling thread, at most once every kCheckInterval; true interrupts the
    // call (an exception from it counts as true).
    explicit Watch(std::function<bool()> check);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Whether the call was interrupted; any thread.
    bool interrupted() const noexcept { return interrupted_.load(std::memory_order_relaxed); }
    // Interrupts the call; any thread.
    void interrupt() noexcept;
    // On the calling thread: runs the check when it is due; whether the call was interrupted. On
    // any other thread: interrupted().
    bool look() noexcept;

  private:
    std::function<bool()> check_;
    std::thread::id caller_;
    std::chrono::steady_clock::time_point next_check_;
    std::atomic<bool> interrupted_ = false;
    Watch* outer_;
};

// The watch of the call that this thread works for, or null.
Watch* current() noexcept;

// Makes a watch current on this thread for its lifetime (null: none), as the worker pool does for
// the items of a call; the one before comes back at its end. With null, work that must not stop
// early (freeing memory, say) runs unwatched inside a watched call.
class Current {
  public:
    explicit Current(Watch* watch) noexcept;
    ~Current();
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

  private:
    Watch* outer_;
};

namespace detail {
// How many watches of the process are interrupted: read first, so that asking costs one load
// while no call is interrupted.
extern std::atomic<unsigned> interrupted_watches;
bool current_interrupted() noexcept;
}  // namespace detail

// Whether the current call was interrupted: cheap enough for any loop, on any thread.
inline bool requested() noexcept {
    return detail::interrupted_watches.load(std::memory_order_relaxed) != 0 &&
           detail::current_interrupted();
}

// Throws Interrupted when requested() is true: for loops on the workers.
inline void stop_if_requested() {
    if (requested()) {
        throw Interrupted();
    }
}

// requested(), and on the calling thread the check too when it is due: for loops that may run
// long on the calling thread (walks, writing and compressing texts, SQLite statements). It costs
// a look at the clock: call it every so many steps.
bool poll() noexcept;

// Throws Interrupted when poll() is true.
void stop_on_poll();

}  // namespace tovra::platform::interruption
