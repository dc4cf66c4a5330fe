#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::native::extension::detail::cache {

// cache_publish_generation(repo_root, global_fingerprint, expected_index_fingerprint,
//                          retained_entries, evaluations, options)
//   -> ((published_count, skipped_count, not_applied, rejected, new_index_fingerprint), metrics)
// options: (keep_all_observations, maximum_decoded_bytes).
PyObject* cache_publish_generation(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames);

// cache_store_check_output(repo_root, global_fingerprint, expected_index_fingerprint, surface,
//                          maximum_decoded_bytes) -> (stored, metrics)
// surface: (targets, plain_output, color_output, exit_code).
PyObject* cache_store_check_output(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames);

}  // namespace tovra::native::extension::detail::cache
