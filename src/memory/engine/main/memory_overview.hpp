#pragma once

#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"

namespace tovra::memory::engine::main {

// The headline counts of the index at `database_path`: active tasks by lifecycle, active notes,
// decisions and skills, archived tasks and other archived documents, all documents and all
// sections. The index is only read.
Result<MemoryOverview> memory_overview(const std::string& database_path);

}  // namespace tovra::memory::engine::main
