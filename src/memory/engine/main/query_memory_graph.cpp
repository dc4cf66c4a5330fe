/*
 * Passes the graph request to the graph reader with a deadline, a fixed point in time, so all its
 * work shares one time allowance.
 */
#include "memory/engine/main/query_memory_graph.hpp"

#include "memory/engine/detail/querying/graphs.hpp"

namespace tovra::memory::engine::main {

namespace querying = detail::querying;

Result<MemoryGraphResult> query_memory_graph(const std::string& database_path,
                                             const MemoryGraphRequest& request) {
    return querying::graphs::run(database_path, request,
                                 querying::Clock::now() + querying::kReadTimeLimit);
}

}  // namespace tovra::memory::engine::main
