#pragma once

#include "platform/cpython/python.hpp"

// Python functions that give the front end direct access to the syntax layer.
namespace tovra::facts::extension::detail::gateway {

// backend_version() -> "0.1.0"
PyObject* backend_version(PyObject* module, PyObject* unused);

}  // namespace tovra::facts::extension::detail::gateway
