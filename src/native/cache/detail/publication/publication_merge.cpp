/*
 * Combines a stored generation's observations and contributions with those of the candidates.
 * Observations pass one by one through a map that keeps a single one per key, and the first
 * disagreement abandons the whole merge. Contributions are chosen by path: contribution_sources
 * settles which list and position each comes from, looking at paths alone, and
 * merged_contributions then moves the chosen values. Both results are sorted last, so neither hash
 * order nor order of arrival decides the order of distinct keys or paths.
 */
#include "native/cache/detail/publication/publication_merge.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace tovra::native::cache::detail::publication {
namespace {

// The view points into the key, which must outlive it.
std::string_view pattern_text(const NativeDependencyKey& key) {
    return key.pattern ? std::string_view(*key.pattern) : std::string_view();
}

// The order of a generation's observations: query path, kind, pattern (absent as empty), then
// the non-recursive before the recursive. Texts compare bytewise.
bool observed_before(const NativeDependencyObservation& left,
                     const NativeDependencyObservation& right) {
    const NativeDependencyKey& a = left.key;
    const NativeDependencyKey& b = right.key;
    if (const int order = a.query_path.compare(b.query_path); order != 0) {
        return order < 0;
    }
    if (const int order = a.kind.compare(b.kind); order != 0) {
        return order < 0;
    }
    if (const int order = pattern_text(a).compare(pattern_text(b)); order != 0) {
        return order < 0;
    }
    // Equal keys give false in both directions, as the sort requires of its comparison.
    return !a.recursive && b.recursive;
}

}  // namespace

bool merge_observation(ObservationMap& map, NativeDependencyObservation observation) {
    // The position offered is the size before the append: with two observations held, a new key
    // gets 2, where push_back then puts its observation. Both containers must therefore grow
    // together.
    const auto [position, inserted] =
        map.positions.try_emplace(observation.key, map.observations.size());
    if (inserted) {
        map.observations.push_back(std::move(observation));
        return true;
    }
    NativeDependencyObservation& kept = map.observations[position->second];
    // Compared before anything is changed, so a conflict leaves the kept observation as it was.
    if (kept.dependency_path != observation.dependency_path ||
        !(kept.answer == observation.answer)) {
        return false;
    }
    if (observation.requester_path < kept.requester_path) {
        kept.requester_path = std::move(observation.requester_path);
    }
    return true;
}

std::optional<std::vector<NativeDependencyObservation>> merged_observations(
    std::vector<NativeDependencyObservation> prior, bool keep_all_observations,
    const DependencyKeySet& referenced_keys,
    const std::vector<NativePublicationCandidate>& candidates) {
    ObservationMap map;
    for (NativeDependencyObservation& observation : prior) {
        // The key filter comes first, so a prior observation that is dropped can't cause a
        // conflict.
        if ((keep_all_observations || referenced_keys.contains(observation.key)) &&
            !merge_observation(map, std::move(observation))) {
            return std::nullopt;
        }
    }
    for (const NativePublicationCandidate& candidate : candidates) {
        // The candidates are const, so their observations are copied into the map and stay with
        // the caller.
        for (const NativeDependencyObservation& observation : candidate.observations) {
            if (!merge_observation(map, observation)) {
                return std::nullopt;
            }
        }
    }
    // Sorting makes the map's positions stale, so it must follow the last merge.
    std::stable_sort(map.observations.begin(), map.observations.end(), observed_before);
    // A member of a local is not moved implicitly; without the move the whole vector would be
    // copied.
    return std::move(map.observations);
}

std::vector<ContributionSource> contribution_sources(
    const std::vector<std::optional<std::string_view>>& prior_paths,
    const std::unordered_set<std::string_view>& retained_paths,
    const std::vector<NativePublicationCandidate>& candidates) {
    std::unordered_map<std::string_view, ContributionSource> by_path;
    for (std::size_t i = 0; i < prior_paths.size(); ++i) {
        if (prior_paths[i] && retained_paths.contains(*prior_paths[i])) {
            by_path.insert_or_assign(*prior_paths[i], ContributionSource{false, i});
        }
    }
    // Runs after the prior paths so that candidates replace them. With prior a, b, c, of which a
    // and c are retained, and candidates b, c that both have contributions, the sources are prior
    // 0, candidate 0, candidate 1. A candidate without a contribution leaves a retained prior one
    // in place.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].contribution) {
            by_path.insert_or_assign(candidates[i].path, ContributionSource{true, i});
        }
    }
    std::vector<std::pair<std::string_view, ContributionSource>> ordered(by_path.begin(),
                                                                         by_path.end());
    // Paths are unique as map keys, so no ties arise and an unstable sort suffices.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<ContributionSource> sources;
    sources.reserve(ordered.size());
    for (const auto& [path, source] : ordered) {
        sources.push_back(source);
    }
    return sources;
}

std::vector<CanonicalValue> merged_contributions(
    std::vector<CanonicalValue> prior, const std::unordered_set<std::string_view>& retained_paths,
    std::vector<NativePublicationCandidate> candidates) {
    std::vector<std::optional<std::string_view>> prior_paths;
    prior_paths.reserve(prior.size());
    for (const CanonicalValue& contribution : prior) {
        const CanonicalValue* path = contribution.field("path");
        const std::string* text = path != nullptr ? path->as_str() : nullptr;
        // The empty entry keeps prior_paths aligned with prior, whose positions the sources use.
        prior_paths.push_back(text != nullptr ? std::optional<std::string_view>(*text)
                                              : std::nullopt);
    }
    const auto sources = contribution_sources(prior_paths, retained_paths, candidates);
    std::vector<CanonicalValue> contributions;
    contributions.reserve(sources.size());
    for (const ContributionSource& source : sources) {
        // Each position occurs at most once per list, so nothing is moved twice. The path views
        // may dangle from here on; only positions are still used.
        contributions.push_back(source.candidate
                                    ? std::move(*candidates[source.position].contribution)
                                    : std::move(prior[source.position]));
    }
    return contributions;
}

CanonicalValue index_entry_value(const NativeIndexEntry& entry) {
    return CanonicalValue::object({
        {"path", CanonicalValue::string(entry.path)},
        {"record_fingerprint", CanonicalValue::string(entry.record_fingerprint)},
        {"result_fingerprint", CanonicalValue::string(entry.result_fingerprint)},
        {"source_fingerprint", CanonicalValue::string(entry.source_fingerprint)},
    });
}

}  // namespace tovra::native::cache::detail::publication
