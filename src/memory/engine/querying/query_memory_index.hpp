#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/engine/interruption.hpp"
#include "memory/engine/models.hpp"
#include "memory/engine/reading/read_only_connection.hpp"

namespace tovra::memory::engine::querying {

inline constexpr std::uint64_t kMinimumLimit = 1;
inline constexpr std::uint64_t kMaximumLimit = 1000;
inline constexpr std::uint64_t kMaximumSqlBytes = 65536;
inline constexpr std::uint64_t kMaximumColumns = 256;
inline constexpr std::uint64_t kMaximumResultBytes = 8388608;

// Runs the caller's SQL read-only against the index at `database_path` and returns at most
// `limit` (1 to 1000) rows with their column names and types. The SQL must be one query (a
// SELECT, VALUES or WITH statement) of at most 65536 bytes; it sees the tables and views of the
// index, as `documents` or `memory.documents`, and nothing else. The request is checked, the text
// trimmed of white space and of one final ";", and run as the subquery of
// "SELECT * FROM (<sql>) AS tovra_memory_query LIMIT <limit + 1>" on a private connection to
// which the index is attached read-only. The result may hold at most 256 columns and about 8 MiB
// of values. Nothing outlives the call; the index is never written.
Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit,
                                             const reading::ReadControl& control);

// The same within the time limit of a read (10 seconds); the interruption check may end it
// earlier.
Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit,
                                             const Interruption& interrupted = {});

}  // namespace tovra::memory::engine::querying
