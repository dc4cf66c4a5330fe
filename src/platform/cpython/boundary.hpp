#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "platform/cpython/errors.hpp"
#include "platform/cpython/python.hpp"
#include "platform/cpython/signal_watch.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::platform::cpython {

// Releases the interpreter lock for its lifetime. The lock is taken back in the destructor, also
// while an exception unwinds, so the boundary below always runs holding it. Native work that uses
// the worker pool runs inside one: no code may wait for the pool while it holds the lock, and no
// pool worker may wait for anything that needs it.
class ReleasedLock {
  public:
    ReleasedLock() noexcept : state_(PyEval_SaveThread()) {}
    ReleasedLock(const ReleasedLock&) = delete;
    ReleasedLock& operator=(const ReleasedLock&) = delete;
    ~ReleasedLock() { PyEval_RestoreThread(state_); }

    // Holds the lock again for its lifetime, on the thread that released it, to hand results
    // over to Python (or ask Python) while the released work goes on. Nothing it runs may wait
    // for the pool, and it runs outside the watch of the call (it is not interrupted halfway).
    class Held {
      public:
        explicit Held(ReleasedLock& released) noexcept : released_(released) {
            PyEval_RestoreThread(released_.state_);
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() { released_.state_ = PyEval_SaveThread(); }

      private:
        ReleasedLock& released_;
        interruption::Current unwatched_{nullptr};
    };

  private:
    PyThreadState* state_;
};

// Takes the interpreter lock for its lifetime on a thread that released it (or never held it),
// as work running without the lock does for a moment to hand a value to Python or to ask it
// something. Nothing it runs may wait for the pool.
class TakenLock {
  public:
    TakenLock() noexcept : state_(PyGILState_Ensure()) {}
    TakenLock(const TakenLock&) = delete;
    TakenLock& operator=(const TakenLock&) = delete;
    ~TakenLock() { PyGILState_Release(state_); }

  private:
    PyGILState_STATE state_;
};

// Runs the work of a long call without the interpreter lock and returns its result; the work must
// not touch Python. It answers Ctrl-C: while it runs, a signal handler's exception
// (KeyboardInterrupt) interrupts it (SignalWatch), its result is dropped, and the call ends with
// that exception (Interrupted, which `guarded` turns into the Python error).
template <class Work>
std::invoke_result_t<Work> without_lock(Work&& work) {
    SignalWatch watch;
    if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
        {
            const ReleasedLock released;
            std::forward<Work>(work)();
        }
        watch.settle();
    } else {
        auto result = [&] {
            const ReleasedLock released;
            return std::forward<Work>(work)();
        }();
        watch.settle();
        return result;
    }
}

// An interrupted call ends with the signal handler's exception, which its watch set; should none
// be pending, the interruption did not come from a watch of this layer: a fault.
inline void raise_interrupted(const interruption::Interrupted& interrupted) noexcept {
    if (PyErr_Occurred() == nullptr) {
        raise_fault(interrupted.what());
    }
}

// The boundary of every Python-visible entry point: runs the body and turns any C++ exception
// that escapes it into the fault exception. The body returns a new reference, or null with a
// Python error set.
template <class Body>
PyObject* guarded(Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const interruption::Interrupted& interrupted) {
        raise_interrupted(interrupted);
    } catch (const std::exception& error) {
        raise_fault(error.what());
    } catch (...) {
        raise_fault({});
    }
    return nullptr;
}

// The same boundary for entry points that answer with a status (0 success, -1 failure).
template <class Body>
int guarded_status(Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const interruption::Interrupted& interrupted) {
        raise_interrupted(interrupted);
    } catch (const std::exception& error) {
        raise_fault(error.what());
    } catch (...) {
        raise_fault({});
    }
    return -1;
}

}  // namespace tovra::platform::cpython
