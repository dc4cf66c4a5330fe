#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "platform/cpython/python.hpp"

namespace tovra::platform::cpython {

// How a call that does not fit the parameter list is reported.
enum class ArgumentMessages {
    // "f() missing required argument 'b' (pos 2)", "f() takes at most 2 arguments (3 given)"
    builtin,
    // as the interpreter reports calls of a function written in Python:
    // "f() missing 1 required positional argument: 'b'",
    // "f() takes 2 positional arguments but 3 were given"
    interpreter,
};

// Binds the arguments of a call made with the fast calling convention with keywords to the
// function's parameters, all of them required and positional-or-keyword. Fills `bound` with
// borrowed references in parameter order. Missing, surplus, doubled and unknown arguments raise
// TypeError (and the result is false) before any argument is looked at.
bool bind_arguments(const char* function, std::span<const char* const> parameters,
                    PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    std::span<PyObject*> bound,
                    ArgumentMessages messages = ArgumentMessages::builtin) noexcept;

// The parameter list of one function, for binding its calls.
template <std::size_t N>
struct Signature {
    const char* function;
    std::array<const char*, N> parameters;
    ArgumentMessages messages = ArgumentMessages::builtin;

    // The bound arguments (borrowed, in parameter order), or nothing with TypeError set.
    std::optional<std::array<PyObject*, N>> bind(PyObject* const* args, Py_ssize_t nargs,
                                                 PyObject* kwnames) const noexcept {
        std::array<PyObject*, N> bound{};
        if (!bind_arguments(function, parameters, args, nargs, kwnames, bound, messages)) {
            return std::nullopt;
        }
        return bound;
    }
};

}  // namespace tovra::platform::cpython
