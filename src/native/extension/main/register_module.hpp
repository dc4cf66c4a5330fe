#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::native::extension::main {

// Registers every Python-visible function and class of the system on the module, in order:
// the fact functions and `ProgramHandle`, `NativeExecutionBatch` and the batch functions, the
// cache functions, the memory functions. Stops at the first failure (false, Python error set).
bool _native(PyObject* module) noexcept;

}  // namespace tovra::native::extension::main

// The module's only exported symbol.
PyMODINIT_FUNC PyInit__native(void);
