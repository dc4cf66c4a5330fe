#include "platform/cpython/signal_watch.hpp"

#include "platform/cpython/boundary.hpp"

namespace tovra::platform::cpython {
namespace {

// Whether this thread is Python's main thread, where signal handlers run; holding the lock. The
// main thread's ident is read from the threading module's record of it, as data: running Python
// code here could run a signal handler, whose exception must not be lost. When it cannot be
// told (threading not imported, its record changed), the thread is taken to be the main one:
// its checks then only cost a moment of the lock.
bool on_main_thread() noexcept {
    const OwnedRef name(PyUnicode_FromString("threading"));
    const OwnedRef threading(name ? PyImport_GetModule(name.get()) : nullptr);
    const OwnedRef main(threading ? PyObject_GetAttrString(threading.get(), "_main_thread")
                                  : nullptr);
    const OwnedRef ident(main ? PyObject_GetAttrString(main.get(), "_ident") : nullptr);
    if (!ident || !PyLong_Check(ident.get())) {
        PyErr_Clear();
        return true;
    }
    const unsigned long value = PyLong_AsUnsignedLong(ident.get());
    if (value == static_cast<unsigned long>(-1) && PyErr_Occurred() != nullptr) {
        PyErr_Clear();
        return true;
    }
    return value == PyThread_get_thread_ident();
}

}  // namespace

SignalWatch::SignalWatch()
    : main_thread_(on_main_thread()), watch_([this] { return signal_raised(); }) {}

SignalWatch::~SignalWatch() {
    if (raised_) {
        PyErr_SetRaisedException(raised_.release());
    }
}

void SignalWatch::settle() {
    if (raised_) {
        PyErr_SetRaisedException(raised_.release());
        throw interruption::Interrupted();
    }
}

bool SignalWatch::signal_raised() noexcept {
    if (!main_thread_) {
        return false;
    }
    const TakenLock taken;
    bool raised = false;
    {
        // A handler that calls into the module makes watches of its own.
        const interruption::Current unwatched(nullptr);
        raised = PyErr_CheckSignals() != 0;
    }
    if (raised) {
        raised_.reset(PyErr_GetRaisedException());
    }
    return raised;
}

}  // namespace tovra::platform::cpython
