#pragma once

#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/interruption.hpp"
#include "memory/engine/models.hpp"
#include "memory/engine/reading/read_only_connection.hpp"

namespace tovra::memory::engine::querying {

// The headline counts of the index at `database_path`, read with one aggregate statement: active
// tasks by lifecycle, active notes, decisions and skills, archived tasks and other archived
// documents, all documents and all sections. The index is only read.
Result<MemoryOverview> memory_overview(const std::string& database_path,
                                       const reading::ReadControl& control);

// The same within the time limit of a read; the interruption check may end it earlier.
Result<MemoryOverview> memory_overview(const std::string& database_path,
                                       const Interruption& interrupted = {});

}  // namespace tovra::memory::engine::querying
