#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "native/cache/models.hpp"

namespace tovra::native::cache::detail::publication {

// How a publication combines what the stored generation holds for the files it keeps with what
// the evaluated files report. Pure: no storage, no Python.

using DependencyKeySet = std::unordered_set<NativeDependencyKey, NativeDependencyKeyHash>;

// Adds an observation to the map. A second observation of a key must name the same dependency
// path and give an equal answer, else the merge conflicts (false, the map is then of no further
// use); when they agree, the kept observation takes the bytewise smaller requester path, so the
// outcome does not depend on the order of arrival.
bool merge_observation(ObservationMap& map, NativeDependencyObservation observation);

// The observations of the new generation: the prior ones (all of them when
// `keep_all_observations`, else those of the referenced keys), then every candidate's, merged
// by key and ordered by query path, kind, pattern (absent as empty) and recursive (false first).
// Nothing at the first conflict.
std::optional<std::vector<NativeDependencyObservation>> merged_observations(
    std::vector<NativeDependencyObservation> prior, bool keep_all_observations,
    const DependencyKeySet& referenced_keys,
    const std::vector<NativePublicationCandidate>& candidates);

// Where one contribution of the new generation comes from: the prior contribution or the
// candidate at `position` of its list.
struct ContributionSource {
    bool candidate = false;
    std::size_t position = 0;
};

// The contributions of the new generation, ascending by path: the prior contributions of the
// retained paths (those with a path; `prior_paths` gives each one's, or nothing where it has no
// text "path", and it is dropped), each replaced by the contribution of a candidate of the same
// path; every candidate's contribution, too. The paths must live until the answer.
std::vector<ContributionSource> contribution_sources(
    const std::vector<std::optional<std::string_view>>& prior_paths,
    const std::unordered_set<std::string_view>& retained_paths,
    const std::vector<NativePublicationCandidate>& candidates);

// The contributions of the new generation, as contribution_sources orders them, for prior
// contributions held as values (objects with a text "path"). The contributions are moved out of
// the candidates.
std::vector<CanonicalValue> merged_contributions(
    std::vector<CanonicalValue> prior, const std::unordered_set<std::string_view>& retained_paths,
    std::vector<NativePublicationCandidate> candidates);

// The object the index record lists for an entry: path, record_fingerprint, result_fingerprint
// and source_fingerprint, in that (sorted) order.
CanonicalValue index_entry_value(const NativeIndexEntry& entry);

}  // namespace tovra::native::cache::detail::publication
