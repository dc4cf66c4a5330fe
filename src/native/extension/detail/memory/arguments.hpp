#pragma once

#include <string>

#include "platform/cpython/python.hpp"

namespace tovra::native::extension::detail::memory {

// Argument conversions of the memory functions. Each copies the value out of the object and
// returns false with the Python exception set when the object cannot be taken.

// A path: a str, or a path-like object whose file-system path is a str (bytes are refused),
// encoded with the interpreter's file-system encoding and error handler.
bool to_path(PyObject* object, std::string& out) noexcept;

// A str (subclasses included) as UTF-8; lone surrogates raise UnicodeEncodeError.
bool to_text(PyObject* object, std::string& out) noexcept;

}  // namespace tovra::native::extension::detail::memory
