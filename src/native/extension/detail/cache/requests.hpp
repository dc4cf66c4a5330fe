#pragma once

#include <vector>

#include "native/cache/models.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::native::extension::detail::cache {

// Conversions of the record batch functions' requests. Each returns false with the Python error
// set: TypeError for a wrong type (a str where a sequence is expected included), ValueError
// "expected tuple of length N, but got tuple of length M" for a tuple of the wrong size.

// A sequence of (key, kind) tuples of two str.
bool to_reads(PyObject* object, std::vector<native::cache::RecordRead>& out);

// A sequence of (key, kind, data, insert_only) tuples: str, str, bytes-like, bool.
bool prepare_writes(PyObject* object, std::vector<native::cache::EncodedWrite>& out);

// What a mutate callback answered other than None: the tuple (writes, prune_prefix or None,
// retained_keys, deleted_keys).
bool to_mutation(PyObject* object, native::cache::CacheMutation& out);

// A sequence of (path, source fingerprint or None) tuples.
bool to_targets(PyObject* object, std::vector<native::cache::GenerationTarget>& out);

// The six counters as a tuple of int.
PyObject* metrics_to_python(const native::cache::CacheMetrics& metrics);

}  // namespace tovra::native::extension::detail::cache
