#pragma once

#include "platform/cpython/python.hpp"

// Python functions that give the front end direct access to the syntax layer.
namespace tovra::facts::extension::detail::gateway {

// backend_version() -> "0.1.0"
PyObject* backend_version(PyObject* module, PyObject* unused);

// check_syntax(source, major, minor) -> None, or (line, column, message) of the earliest error
PyObject* check_syntax(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kwnames);

// parse_program(source, major, minor) -> ProgramHandle; ValueError(message) when refused
PyObject* parse_program(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames);

// parse_programs(sources, major, minor) -> [ProgramHandle | None], in input order, parsed on the
// worker pool without the interpreter lock
PyObject* parse_programs(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames);

// list_syntax_nodes(source, major, minor) -> [(kind, (line, column, end line, end column) | None)]
// breadth first; ValueError(message) when refused
PyObject* list_syntax_nodes(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames);

// locate_byte_offset(source, offset) -> (line, byte column)
PyObject* locate_byte_offset(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames);

}  // namespace tovra::facts::extension::detail::gateway
