/*
 * Turns one evaluation into a publication candidate, giving up with nothing at the first check
 * that fails. The member set is checked first, then the path, source fingerprint and finding
 * lists, and last the dependencies, which are decoded into observations. The evaluation is then
 * edited in place, its dependencies reduced to references, and moved into the candidate, which
 * holds the full observations beside it.
 */
#include "native/cache/detail/records/publication_candidate.hpp"

#include <unordered_set>

#include "native/cache/detail/records/findings.hpp"
#include "native/cache/detail/records/generation_records.hpp"
#include "native/cache/detail/records/observations.hpp"
#include "native/cache/detail/records/schema_fields.hpp"

namespace tovra::native::cache::detail::records {
namespace {

// The observations of an evaluation's dependencies: each asked by `path`, no key twice.
std::optional<std::vector<NativeDependencyObservation>> own_observations(
    const CanonicalValue& dependencies, const std::string& path) {
    const CanonicalValue::List* items = dependencies.items();
    if (items == nullptr) {
        return std::nullopt;
    }
    std::vector<NativeDependencyObservation> observations;
    observations.reserve(items->size());
    std::unordered_set<NativeDependencyKey, NativeDependencyKeyHash> keys;
    for (const CanonicalValue& item : *items) {
        auto observation = decode_observation(item);
        // The insert copies the key, so the observation can still be moved into the list below. A
        // repeated key refuses the whole evaluation even when both answers agree, unlike
        // observation_map, which merges such a pair.
        if (!observation || observation->requester_path != path ||
            !keys.insert(observation->key).second) {
            return std::nullopt;
        }
        observations.push_back(std::move(*observation));
    }
    return observations;
}

CanonicalValue references_of(const std::vector<NativeDependencyObservation>& observations) {
    CanonicalValue::List references;
    references.reserve(observations.size());
    for (const NativeDependencyObservation& observation : observations) {
        references.push_back(dependency_reference_value(observation.key));
    }
    return CanonicalValue::list(std::move(references));
}

}  // namespace

std::optional<NativePublicationCandidate> prepare_publication_candidate(CanonicalValue evaluation) {
    if (!file_result_fields(evaluation)) {
        return std::nullopt;
    }
    const std::string* path = string_field(evaluation, "path");
    const std::string* source = string_field(evaluation, "source_fingerprint");
    if (path == nullptr || !valid_relative_path(*path, false) || source == nullptr ||
        !is_fingerprint(*source) || !valid_finding_lists(evaluation, *path)) {
        return std::nullopt;
    }
    // The dereference has no null check of its own: it relies on file_result_fields having
    // established that the member is present.
    auto observations = own_observations(*evaluation.field("dependencies"), *path);
    if (!observations) {
        return std::nullopt;
    }
    // Path and source are copied here because both pointers lead into the evaluation, which is
    // moved away below. The contribution is still absent on return.
    NativePublicationCandidate candidate{*path, *source, std::move(*observations), {}, {}};
    // Assigning to the member in place keeps the evaluation's member order. The references are
    // built from the candidate's observations, since the local list has been moved from.
    for (CanonicalValue::Member& member : *evaluation.members()) {
        if (member.first == "dependencies") {
            member.second = references_of(candidate.observations);
        }
    }
    candidate.file_payload = std::move(evaluation);
    return candidate;
}

}  // namespace tovra::native::cache::detail::records
