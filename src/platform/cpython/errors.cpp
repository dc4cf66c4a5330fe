/*
 * Raises and amends Python exceptions on behalf of the C++ code. The raise functions all pass
 * through raise_with, which decodes the message and sets the exception; raise_fault does so with a
 * class that fault_class creates on demand. add_note works on an exception already pending and
 * puts it back afterwards. Callers must hold the interpreter lock.
 */
#include "platform/cpython/errors.hpp"

#include <string>

#include "platform/cpython/owned_ref.hpp"

namespace tovra::platform::cpython {
namespace {

constexpr std::string_view kFaultWithoutMessage = "internal fault in the native module";

void raise_with(PyObject* type, std::string_view message) noexcept {
    // Invalid UTF-8 becomes replacement characters instead of a decoding error. If the str still
    // cannot be made, the exception from that failure stays pending, so the caller's failure is
    // reported either way.
    OwnedRef text(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                       "replace"));
    if (text) {
        PyErr_SetObject(type, text.get());
    }
}

}  // namespace

PyObject* fault_class() noexcept {
    // Registration and every call run holding the interpreter lock, so plain static state is safe;
    // the class lives for the rest of the process.
    static PyObject* fault = nullptr;
    // A failed creation leaves the pointer null, so the next call tries again.
    if (fault == nullptr) {
        fault = PyErr_NewExceptionWithDoc(
            "tovra._native.InternalFault",
            "An internal fault of the native module. The call failed; the process goes on.",
            PyExc_BaseException, nullptr);
    }
    return fault;
}

void raise_fault(std::string_view message) noexcept {
    // Cleared before fault_class, which may have to create the class and should not run with an
    // exception pending.
    PyErr_Clear();
    PyObject* type = fault_class();
    if (type == nullptr) {
        return;
    }
    raise_with(type, message.empty() ? kFaultWithoutMessage : message);
}

void add_note(std::string_view note) noexcept {
    // Takes the exception out of the pending state, so that the calls below can run, and owns it
    // until it is handed back at the end.
    PyObject* raised = PyErr_GetRaisedException();
    if (raised == nullptr) {
        return;
    }
    OwnedRef text(PyUnicode_DecodeUTF8(note.data(), static_cast<Py_ssize_t>(note.size()), "replace"));
    OwnedRef name(PyUnicode_FromString("add_note"));
    if (text && name) {
        PyObject* call_args[] = {raised, text.get()};
        // The count of 2 includes the exception itself as the method's object; the flag lets the
        // call overwrite that array slot for a moment.
        OwnedRef result(PyObject_VectorcallMethod(
            name.get(), call_args, 2 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
    }
    // A failure to attach the note must not hide the original exception.
    PyErr_Clear();
    PyErr_SetRaisedException(raised);
}

void raise_type_error(std::string_view message) noexcept { raise_with(PyExc_TypeError, message); }
void raise_value_error(std::string_view message) noexcept { raise_with(PyExc_ValueError, message); }
void raise_overflow_error(std::string_view message) noexcept {
    raise_with(PyExc_OverflowError, message);
}

std::string type_name(PyObject* object) {
    OwnedRef name(PyType_GetName(Py_TYPE(object)));
    if (!name) {
        // Callers are about to raise an error of their own, so a failed lookup is dropped and a
        // general name used.
        PyErr_Clear();
        return "object";
    }
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(name.get(), &size);
    if (data == nullptr) {
        PyErr_Clear();
        return "object";
    }
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace tovra::platform::cpython
