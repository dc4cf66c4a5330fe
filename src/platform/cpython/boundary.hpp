#pragma once

#include <exception>
#include <utility>

#include "platform/cpython/errors.hpp"
#include "platform/cpython/python.hpp"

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
    // for the pool.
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
    };

  private:
    PyThreadState* state_;
};

// Runs work without the interpreter lock and returns its result. The work must not touch Python.
template <class Work>
decltype(auto) without_lock(Work&& work) {
    ReleasedLock released;
    return std::forward<Work>(work)();
}

// True when a signal arrived and its Python handler raised an exception (KeyboardInterrupt, for
// Ctrl-C), which is then pending in this thread. For work that runs without the interpreter lock:
// the lock is taken for the check and given back.
inline bool signal_raised_without_lock() noexcept {
    const PyGILState_STATE state = PyGILState_Ensure();
    const bool raised = PyErr_CheckSignals() != 0;
    PyGILState_Release(state);
    return raised;
}

// The boundary of every Python-visible entry point: runs the body and turns any C++ exception
// that escapes it into the fault exception. The body returns a new reference, or null with a
// Python error set.
template <class Body>
PyObject* guarded(Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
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
    } catch (const std::exception& error) {
        raise_fault(error.what());
    } catch (...) {
        raise_fault({});
    }
    return -1;
}

}  // namespace tovra::platform::cpython
