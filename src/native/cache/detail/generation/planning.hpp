#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/cache/detail/generation/stored_generation.hpp"
#include "native/cache/models.hpp"

namespace tovra::native::cache::detail::generation {

// The three plans of a generation, built from the stored generation and the targets. Every list
// of a plan follows the order of the targets.

// The recorded observations asked again once, and only if some step needs the answers.
class FreshObservations {
  public:
    FreshObservations(const std::string& repo_root, const ObservationMap& observations)
        : repo_root_(repo_root), observations_(observations) {}

    // Whether the observation of the key still holds (false for a key that could not be asked).
    bool holds(const NativeDependencyKey& key);
    // Whether every observation of the map could be asked and still holds.
    bool all_hold();

  private:
    const FreshResults& results();

    const std::string& repo_root_;
    const ObservationMap& observations_;
    std::optional<FreshResults> results_;
};

// For each target in order that has a source fingerprint equal to the index entry of its path, a
// copy of that entry.
std::vector<NativeIndexEntry> retained_entries(const std::vector<GenerationTarget>& targets,
                                               const std::vector<NativeIndexEntry>& entries);

// Results mode is the plan when every target is retained and every indexed path is a target.
bool everything_retained(const std::vector<GenerationTarget>& targets,
                         const std::vector<NativeIndexEntry>& entries,
                         const std::vector<NativeIndexEntry>& retained);

// Nothing reused: every target is evaluated.
NativeGenerationPlan cold_plan(const std::vector<GenerationTarget>& targets);

// The stored contributions of the retained paths are reused; the other targets are evaluated.
NativeGenerationPlan edit_plan(std::vector<CanonicalValue> contributions,
                               std::string index_fingerprint,
                               const std::vector<GenerationTarget>& targets,
                               const std::vector<NativeIndexEntry>& entries,
                               std::vector<NativeIndexEntry> retained);

// The result record of each retained entry is read and reused when it is intact and every
// observation it depends on still holds; every other target is evaluated. Adds the counters of
// the read to `metrics`; nothing when the store is unavailable.
std::optional<NativeGenerationPlan> result_plan(
    const std::string& repo_root, std::string_view global_fingerprint,
    const std::vector<GenerationTarget>& targets, const StoredGeneration& stored,
    const std::vector<NativeIndexEntry>& retained, FreshObservations& fresh,
    std::uint64_t maximum_decoded_bytes, CacheMetrics& metrics);

}  // namespace tovra::native::cache::detail::generation
