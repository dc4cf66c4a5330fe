#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "memory/engine/detail/querying/read_only_connection.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::detail::querying::queries {

inline constexpr std::uint64_t kMinimumLimit = 1;
inline constexpr std::uint64_t kMaximumLimit = 1000;
inline constexpr std::uint64_t kMaximumSqlBytes = 65536;
inline constexpr std::uint64_t kMaximumColumns = 256;
inline constexpr std::uint64_t kMaximumResultBytes = 8388608;

// Runs the caller's SQL against the index at `database_path`: the request is checked, the text
// trimmed of white space and of one final ";", and run as the subquery of
// "SELECT * FROM (<sql>) AS tovra_memory_query LIMIT <limit + 1>" on a private connection to
// which the index is attached read-only. Nothing outlives the call; the index is never written.
Result<MemoryQueryResult> run(const std::string& database_path, std::string_view sql,
                              std::uint64_t limit, Clock::time_point deadline);

// Prepares the wrapped statement, checks that it holds exactly the caller's one query (`query`,
// the trimmed text), and reads at most `limit` + 1 rows of it within the limits on columns and
// result size.
Result<MemoryQueryResult> execute(platform::sqlite::Connection& connection,
                                  std::string_view wrapped, std::string_view query,
                                  std::uint64_t limit);

}  // namespace tovra::memory::engine::detail::querying::queries
