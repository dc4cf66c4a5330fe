#pragma once

#include "platform/cpython/python.hpp"

// Python functions that list and fingerprint the Python sources of a repository.
namespace tovra::facts::extension::detail::gateway {

// walk_python_files(roots) -> one list per root of (Path, Path | None, list[str] | None)
PyObject* walk_python_files(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames);

// hash_source_files(paths) -> one 64-digit SHA-256 str (or None) per path
PyObject* hash_source_files(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames);

}  // namespace tovra::facts::extension::detail::gateway
