#pragma once

#include <utility>

#include "platform/cpython/python.hpp"

namespace tovra::platform::cpython {

// An owned (strong) reference to a Python object; releases it on destruction.
class OwnedRef {
public:
    OwnedRef() = default;
    // Takes over a new reference (which may be null, after a failed API call).
    explicit OwnedRef(PyObject* object) noexcept : object_(object) {}
    OwnedRef(const OwnedRef&) = delete;
    OwnedRef& operator=(const OwnedRef&) = delete;
    OwnedRef(OwnedRef&& other) noexcept : object_(other.release()) {}
    OwnedRef& operator=(OwnedRef&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~OwnedRef() { Py_XDECREF(object_); }

    // A new owned reference to a borrowed object.
    static OwnedRef borrow(PyObject* object) noexcept {
        Py_XINCREF(object);
        return OwnedRef(object);
    }

    PyObject* get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    // Gives the reference away (for returning it to Python or for stealing APIs).
    PyObject* release() noexcept { return std::exchange(object_, nullptr); }

    void reset(PyObject* object = nullptr) noexcept {
        PyObject* old = std::exchange(object_, object);
        Py_XDECREF(old);
    }

private:
    PyObject* object_ = nullptr;
};

}  // namespace tovra::platform::cpython
