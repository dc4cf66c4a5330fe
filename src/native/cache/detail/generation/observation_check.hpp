#pragma once

#include <optional>
#include <string>

#include "facts/snapshot/models.hpp"
#include "native/cache/models.hpp"

namespace tovra::native::cache::detail::generation {

// Asking the repository the recorded questions again.

// Whether a fresh answer (nothing when the question has none any more) agrees with the recorded
// observation: the same dependency path, and a boolean, text, list of texts (in the same order)
// or no value that the recorded answer holds in the same form.
bool state_matches(const std::optional<facts::snapshot::RepositoryObservation>& fresh,
                   const NativeDependencyObservation& stored);

// For every key of the map, whether its observation still holds, from one snapshot of what the
// questions need. Empty when the map is empty or no snapshot can be taken of `repo_root`.
FreshResults observe_dependencies(const std::string& repo_root, const ObservationMap& observations);

// Every recorded observation still holds (always so for an empty map).
bool observations_are_current(const std::string& repo_root, const ObservationMap& observations);

}  // namespace tovra::native::cache::detail::generation
