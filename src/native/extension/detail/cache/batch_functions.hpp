#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::native::extension::detail::cache {

// cache_read_batch(repo_root, reads, maximum_decoded_bytes)
//   -> (available, [None | (kind, payload, fingerprint)], metrics)
PyObject* cache_read_batch(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames);

// cache_write_batch(repo_root, writes) -> (committed, metrics)
PyObject* cache_write_batch(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames);

// cache_mutate_batch(repo_root, reads, maximum_decoded_bytes, mutate) -> (available, mutated,
// metrics); mutate(records) answers None or (writes, prune_prefix, retained_keys, deleted_keys).
PyObject* cache_mutate_batch(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames);

}  // namespace tovra::native::extension::detail::cache
