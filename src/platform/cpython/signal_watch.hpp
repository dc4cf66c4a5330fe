#pragma once

#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::platform::cpython {

// The watch of a long call for Python's signals (platform::interruption::Watch): while the call
// runs without the interpreter lock, its calling thread asks Python every
// interruption::kCheckInterval, taking the lock for a moment, whether a signal handler raised
// (KeyboardInterrupt, for Ctrl-C); the call's work then stops, and the exception is raised again
// once the lock is back. Python runs signal handlers on its main thread only: a call made on
// another thread is never interrupted. Made and ended holding the lock.
class SignalWatch {
  public:
    SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;
    // With the handler's exception kept and not raised yet (the call ended with another C++
    // exception, say), it is set as the pending error.
    ~SignalWatch();

    // Holding the lock: when the call was interrupted, sets the handler's exception as the
    // pending error and throws interruption::Interrupted, which the boundary of every entry point
    // turns into a return with that error.
    void settle();

  private:
    // Without the lock, on the calling thread.
    bool signal_raised() noexcept;

    bool main_thread_;
    OwnedRef raised_;
    interruption::Watch watch_;
};

}  // namespace tovra::platform::cpython
