#pragma once

#include <string>

#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::platform::cpython::testing {

// Evaluates a Python expression in the namespace (builtins available); null on error.
inline OwnedRef evaluate_in(const char* expression, PyObject* globals) {
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    OwnedRef code(Py_CompileString(expression, "<test>", Py_eval_input));
    if (!code) {
        return OwnedRef();
    }
    return OwnedRef(PyEval_EvalCode(code.get(), globals, globals));
}

inline OwnedRef evaluate(const std::string& expression) {
    OwnedRef globals(PyDict_New());
    return evaluate_in(expression.c_str(), globals.get());
}

// The pending exception's type name, message and notes as "Type: message [note; note]", and
// clears it. Empty when nothing is pending.
inline std::string take_error() {
    OwnedRef raised(PyErr_GetRaisedException());
    if (!raised) {
        return {};
    }
    OwnedRef globals(PyDict_New());
    PyDict_SetItemString(globals.get(), "e", raised.get());
    OwnedRef text = evaluate_in(
        "type(e).__name__ + ': ' + str(e) + "
        "''.join(' [' + n + ']' for n in getattr(e, '__notes__', []))",
        globals.get());
    Py_ssize_t size = 0;
    const char* data = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr;
    if (data == nullptr) {
        PyErr_Clear();
        return "<unprintable>";
    }
    return std::string(data, static_cast<std::size_t>(size));
}

// The object's repr(), or "error: " and the pending exception (cleared) for a null object.
inline std::string repr(const OwnedRef& object) {
    if (!object) {
        return "error: " + take_error();
    }
    OwnedRef text(PyObject_Repr(object.get()));
    Py_ssize_t size = 0;
    const char* data = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr;
    if (data == nullptr) {
        return "error: " + take_error();
    }
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace tovra::platform::cpython::testing
