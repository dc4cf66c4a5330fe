#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/cache/models.hpp"

namespace tovra::native::cache {

// A replay and the counters of the two record reads it took.
struct ReplayOutcome {
    NativeReplay replay;
    CacheMetrics metrics;
};

// The stored check output, when the stored generation was made under this global fingerprint
// for exactly these targets (same paths, same order, same source fingerprints) and every
// file-system observation it recorded still holds below `repo_root`. Reads four records in two
// batch reads (metadata and index, then output and dependencies) and never writes. Nothing for
// every other case, whatever the reason: no store, a locked, foreign or damaged one, missing or
// invalid records, other targets, changed sources or observations, a negative exit code.
std::optional<ReplayOutcome> build_replay_generation(const std::string& repo_root,
                                                     std::string_view global_fingerprint,
                                                     const std::vector<GenerationTarget>& targets,
                                                     std::uint64_t maximum_decoded_bytes);

}  // namespace tovra::native::cache
