/*
 * Passes the caller's SQL and row limit unchanged to the query runner, adding a deadline that
 * starts counting before the runner does any work.
 */
#include "memory/engine/main/query_memory_index.hpp"

#include "memory/engine/detail/querying/queries.hpp"

namespace tovra::memory::engine::main {

namespace querying = detail::querying;

Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit) {
    return querying::queries::run(database_path, sql, limit,
                                  querying::Clock::now() + querying::kReadTimeLimit);
}

}  // namespace tovra::memory::engine::main
