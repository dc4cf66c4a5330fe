#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "platform/cpython/python.hpp"

namespace tovra::platform::cpython {

// Binds the arguments of a call made with the fast calling convention with keywords to the
// function's parameters, all of them required and positional-or-keyword. Fills `bound` with
// borrowed references in parameter order. Missing, surplus, doubled and unknown arguments raise
// TypeError (and the result is false) before any argument is looked at, worded as the interpreter
// words them for a function written in Python.
bool bind_arguments(const char* function, std::span<const char* const> parameters,
                    PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    std::span<PyObject*> bound) noexcept;

// The parameter list of one function, for binding its calls.
template <std::size_t N>
struct Signature {
    const char* function;
    std::array<const char*, N> parameters;

    // The bound arguments (borrowed, in parameter order), or nothing with TypeError set.
    std::optional<std::array<PyObject*, N>> bind(PyObject* const* args, Py_ssize_t nargs,
                                                 PyObject* kwnames) const noexcept {
        std::array<PyObject*, N> bound{};
        if (!bind_arguments(function, parameters, args, nargs, kwnames, bound)) {
            return std::nullopt;
        }
        return bound;
    }
};

}  // namespace tovra::platform::cpython
