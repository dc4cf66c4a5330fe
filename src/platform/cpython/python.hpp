#pragma once

// The one way this project includes the Python/C API. The build defines Py_LIMITED_API (the 3.12
// stable ABI) and PY_SSIZE_T_CLEAN for every target that reaches this header.
#if !defined(Py_LIMITED_API) || !defined(PY_SSIZE_T_CLEAN)
#error "Python bindings must be built through the tovra_python_api target"
#endif
#include <Python.h>
