#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::native::extension::detail::evaluation {

// The Python class `NativeExecutionBatch`: opaque, no docstring, not instantiable from Python,
// not subclassable. Created once per process on first use; returns a borrowed reference, or
// null with a Python error set.
PyObject* execution_batch_type() noexcept;

}  // namespace tovra::native::extension::detail::evaluation
