#pragma once

#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"

namespace tovra::memory::engine::publication {

// Discovers the memory of the repository and publishes a fresh index of it at `database_path`,
// whatever diagnostics its sources have. Returns the build's counters.
Result<IndexSummary> rebuild_memory_index(const std::string& repository_root,
                                          const std::string& database_path);

}  // namespace tovra::memory::engine::publication
