#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::facts::extension::detail::gateway {

// The Python class `ProgramHandle`: opaque, not instantiable from Python, not subclassable, no
// instance dictionary and no weak references. Created once per process on first use; returns a
// borrowed reference, or null with a Python error set.
PyObject* program_handle_type() noexcept;

}  // namespace tovra::facts::extension::detail::gateway
