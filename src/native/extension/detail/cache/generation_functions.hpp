#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::native::extension::detail::cache {

// cache_replay_generation(repo_root, global_fingerprint, targets, maximum_decoded_bytes)
//   -> (None | (targets, plain_output, color_output, exit_code, index_fingerprint), metrics)
PyObject* cache_replay_generation(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames);

// cache_plan_generation(repo_root, global_fingerprint, targets, allow_edit, maximum_decoded_bytes)
//   -> (None | (mode, index_fingerprint, retained_entries, cached_payloads, contributions,
//               to_evaluate, reused_count, uncached_count, invalidated_count), metrics)
PyObject* cache_plan_generation(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                PyObject* kwnames);

}  // namespace tovra::native::extension::detail::cache
