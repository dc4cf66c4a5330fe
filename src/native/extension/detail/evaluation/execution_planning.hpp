#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::native::extension::detail::evaluation {

// The three planning functions of a check: which discovered files it evaluates, which target
// owns each rule, and which targets belong to the current work. They hold the interpreter lock
// throughout (the work is small) and raise only for bad arguments and, in the selection, for
// patterns that select nothing.

// select_native_execution_files(paths, includes, excludes) -> (None, 0) when both pattern lists
// are empty, else ([selected indices], count not selected).
PyObject* select_native_execution_files(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames);

// plan_native_execution_owners(targets, rules) -> [([codes], [(code, owner key)])], one per target.
PyObject* plan_native_execution_owners(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                       PyObject* kwnames);

// partition_native_execution_targets(ordered_paths, work_paths) -> [indices of ordered paths].
PyObject* partition_native_execution_targets(PyObject* module, PyObject* const* args,
                                             Py_ssize_t nargs, PyObject* kwnames);

}  // namespace tovra::native::extension::detail::evaluation
