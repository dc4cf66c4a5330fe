#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::platform::cpython {

// The entry points of Python-visible functions, in the two calling conventions the module uses.
using FastFunction = PyObject* (*)(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames);
using NoArgumentFunction = PyObject* (*)(PyObject* module, PyObject* unused);

// One row of a registration table. The docstring is the text signature alone:
// "name(p1, p2)\n--\n\n", so Python reports `__text_signature__` and a `__doc__` of None.
inline PyMethodDef fast_function(const char* name, FastFunction entry, const char* signature) {
    return PyMethodDef{name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(entry)),
                       METH_FASTCALL | METH_KEYWORDS, signature};
}
inline PyMethodDef no_argument_function(const char* name, NoArgumentFunction entry,
                                           const char* signature) {
    return PyMethodDef{name, entry, METH_NOARGS, signature};
}

// Adds one function: a built-in function object bound to the module, its name appended to the
// module's `__all__`, and the module attribute of that name set. The definition must be static.
bool add_function(PyObject* module, PyMethodDef& definition) noexcept;

// Adds a class object under its own name and appends the name to `__all__`.
bool add_class(PyObject* module, PyObject* type) noexcept;

// A class created once per process from a static description and reused by every later
// registration. Returns a borrowed reference, or null with a Python error set.
class ProcessWideType {
public:
    explicit ProcessWideType(PyType_Spec& spec) noexcept : spec_(spec) {}
    PyObject* get() noexcept;
    // The class, when it exists already (null before the first registration).
    PyObject* existing() const noexcept { return type_; }

private:
    PyType_Spec& spec_;
    PyObject* type_ = nullptr;
};

}  // namespace tovra::platform::cpython
