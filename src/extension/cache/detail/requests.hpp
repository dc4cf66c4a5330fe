#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "extension/binding/function.hpp"
#include "native/cache/models.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::extension::cache::detail {

// Conversions of the record batch functions' requests. Each returns false with the Python error
// set: TypeError for a wrong type (a str where a sequence is expected included), ValueError
// "expected tuple of length N, but got tuple of length M" for a tuple of the wrong size.

// None or a str.
bool to_optional_text(PyObject* object, std::optional<std::string>& out);

// A sequence of (key, kind) tuples of two str.
bool to_reads(PyObject* object, std::vector<native::cache::RecordRead>& out);

// A sequence of (key, kind, data, insert_only) tuples: str, str, bytes-like, bool.
bool prepare_writes(PyObject* object, std::vector<native::cache::EncodedWrite>& out);

// What a mutate callback answered other than None: the tuple (writes, prune_prefix or None,
// retained_keys, deleted_keys).
bool to_mutation(PyObject* object, native::cache::CacheMutation& out);

// A sequence of (path, source fingerprint or None) tuples.
bool to_targets(PyObject* object, std::vector<native::cache::GenerationTarget>& out);

// A sequence of (path, source_fingerprint, result_fingerprint, record_fingerprint) tuples of str.
bool to_index_entries(PyObject* object, std::vector<native::cache::NativeIndexEntry>& out);

// The parameters most cache functions share: repo_root (a str path or a path-like yielding one),
// global_fingerprint (a str) and maximum_decoded_bytes (0 to 2**64-1).
inline constexpr auto kRepoRoot =
    binding::parameter("repo_root", platform::cpython::to_text_fs_path);
inline constexpr auto kGlobalFingerprint =
    binding::parameter("global_fingerprint", platform::cpython::to_utf8_copy);
inline constexpr auto kMaximumDecodedBytes =
    binding::parameter("maximum_decoded_bytes", platform::cpython::to_u64);

// The six counters as a tuple of int.
PyObject* metrics_to_python(const native::cache::CacheMetrics& metrics);

// The pair (answer, metrics); null when the answer is (building it failed).
PyObject* with_metrics(platform::cpython::OwnedRef answer,
                       const native::cache::CacheMetrics& metrics);

}  // namespace tovra::extension::cache::detail
