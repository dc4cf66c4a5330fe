#pragma once

#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"

namespace tovra::memory::engine::main {

// Discovers the memory of the repository and brings the index at `database_path` up to date
// with it, publishing a fresh index only when something differs or the stored one is not valid.
// Tells what differed.
Result<SyncSummary> sync_memory_index(const std::string& repository_root,
                                      const std::string& database_path);

}  // namespace tovra::memory::engine::main
