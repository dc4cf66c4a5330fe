#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::extension {

// Adds every Python-visible function and class of the system to the module, in the order of the
// registration table, each name appended to `__all__`. Stops at the first failure (false, with
// the Python error set; what was added before stays).
bool _native(PyObject* module) noexcept;

}  // namespace tovra::extension
