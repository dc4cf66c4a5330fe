#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::native::extension::detail::memory {

// Adds the memory-index functions to the module, in registration order. False, with the Python
// error set, at the first failure (functions added before it stay).
bool register_memory_functions(PyObject* module) noexcept;

}  // namespace tovra::native::extension::detail::memory
