#pragma once

#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"

namespace tovra::memory::engine::publication {

// Discovers the memory of the repository and builds its index with the check on: the
// diagnostics of the sources, and, only when there are none, the counters of the fresh index
// then published at `database_path`. With diagnostics the file there is left as it was.
Result<MemoryCheckResult> check_memory(const std::string& repository_root,
                                       const std::string& database_path);

}  // namespace tovra::memory::engine::publication
