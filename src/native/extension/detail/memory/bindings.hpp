#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::native::extension::detail::memory {

// The Python functions of the memory index. Each converts its arguments with the interpreter
// lock held, runs one engine operation (without the lock, except for the schema functions, which
// read constant data) and converts the result. Engine errors raise RuntimeError with the error's
// text.

PyObject* memory_dependency_probe(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames);
PyObject* memory_summary(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames);
PyObject* memory_overview(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames);
PyObject* memory_rebuild(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames);
PyObject* memory_check(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kwnames);
PyObject* memory_archive(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames);
PyObject* memory_sync(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* memory_schema_sql(PyObject* module, PyObject* unused);
PyObject* memory_schema(PyObject* module, PyObject* unused);
PyObject* memory_relation_schema(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames);
PyObject* memory_query(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kwnames);
PyObject* memory_graph(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kwnames);

}  // namespace tovra::native::extension::detail::memory
