#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"

namespace tovra::memory::engine::main {

// Runs the caller's SQL read-only against the index at `database_path` and returns at most
// `limit` (1 to 1000) rows with their column names and types. The SQL must be one query (a
// SELECT, VALUES or WITH statement) of at most 65536 bytes; it sees the tables and views of the
// index, as `documents` or `memory.documents`, and nothing else. The result may hold at most
// 256 columns and about 8 MiB of values, and the query must end within 10 seconds.
Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit);

}  // namespace tovra::memory::engine::main
