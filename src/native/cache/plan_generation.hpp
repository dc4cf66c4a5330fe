#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/cache/models.hpp"

namespace tovra::native::cache {

// A plan and the counters of the record reads it took.
struct PlanOutcome {
    NativeGenerationPlan plan;
    CacheMetrics metrics;
};

// Which targets must be evaluated and what of the stored generation can be reused:
// - cold when no generation is stored for this global fingerprint (no store, a foreign one, or
//   missing, stale or invalid metadata or index): every target is evaluated;
// - results when every target is unchanged and none was removed, or edit is not possible: the
//   result record of each unchanged file is reused when it is intact and what it observed of the
//   file system still holds;
// - edit when `allow_edit` and the stored observations and contributions are usable and every
//   observation still holds: the contributions of unchanged files are reused as they are.
// Only reads: the four fixed records, then (results mode) the result records of unchanged files.
// Nothing when the store is unavailable at either read.
std::optional<PlanOutcome> plan_generation(const std::string& repo_root,
                                           std::string_view global_fingerprint,
                                           const std::vector<GenerationTarget>& targets,
                                           bool allow_edit, std::uint64_t maximum_decoded_bytes);

}  // namespace tovra::native::cache
