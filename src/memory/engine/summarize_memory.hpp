#pragma once

#include <string>

#include "memory/engine/models.hpp"

namespace tovra::memory::engine {

// Counts what the memory folder of the repository holds, without any index: discovers the
// sources, loads every document at once and resolves the graph. Every problem of the sources
// only shows in the diagnostic counters, so the summary never fails; no file is written.
MemorySummary summarize_memory(const std::string& repository_root);

}  // namespace tovra::memory::engine
