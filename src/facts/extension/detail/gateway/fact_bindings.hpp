#pragma once

#include "platform/cpython/python.hpp"

// Python functions that hand a program's fact families to the front end as model objects. Each
// takes (handle, path): a ProgramHandle and the caller's path object, passed on unchanged into
// every location built.
namespace tovra::facts::extension::detail::gateway {

// comment_facts(handle, path) -> tuple of CommentFact(path, line, column, text)
PyObject* comment_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames);

}  // namespace tovra::facts::extension::detail::gateway
