#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/cache/models.hpp"

namespace tovra::native::cache::detail::records {

// Recorded file-system observations: the object that stores one, the reference a file result
// keeps to it, and the map that gathers a generation's observations by key.
//
// The shapes, by kind (pattern, recursive, answer):
//   "glob"                                 non-empty text, any,   list of relative paths
//   "directory_entries", "python_anchor"   null,           false, list of relative paths
//   "exists", "is_dir", "is_file"          null,           false, boolean
//   "source"                               null,           false, null or a fingerprint
// where a relative path may be ".". Any other kind is not accepted.

// Whether the key and the answer form one of the shapes above.
bool valid_dependency_shape(const NativeDependencyKey& key, const CanonicalValue& answer);

// The answer a reference stands for while its shape is checked: [] for the list kinds, false for
// the boolean kinds, null otherwise.
CanonicalValue reference_answer(std::string_view kind);

// An observation object: exactly answer, dependency_path, kind, pattern, query_path, recursive
// and requester_path; requester_path relative (not "."), query_path and dependency_path relative
// ("." allowed), and a valid shape.
std::optional<NativeDependencyObservation> decode_observation(const CanonicalValue& value);

// The observations of a dependencies record payload ({"observations": [...]}), all or nothing.
std::optional<std::vector<NativeDependencyObservation>> decode_observations(
    const CanonicalValue& payload);

// The observations by key, in their order. Observations of one key must name the same dependency
// path and give equal answers (else nothing); the later one is kept.
std::optional<ObservationMap> observation_map(
    std::vector<NativeDependencyObservation> observations);

// A reference object: exactly kind, pattern, query_path and recursive, forming a valid shape with
// the kind's placeholder answer. Its query path is not checked here: a reference counts only once
// its key is found among validated observations.
std::optional<NativeDependencyKey> decode_reference(const CanonicalValue& value);

// The observation object of an observation, as asked by `requester_path`; members sorted.
CanonicalValue observation_value(const NativeDependencyObservation& observation,
                                 std::string_view requester_path);

// The reference object of a key; members sorted.
CanonicalValue dependency_reference_value(const NativeDependencyKey& key);

}  // namespace tovra::native::cache::detail::records
