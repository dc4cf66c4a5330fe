/*
 * Turns the read time limit into a deadline counted from this call and leaves the counting to the
 * overview reader.
 */
#include "memory/engine/main/memory_overview.hpp"

#include "memory/engine/detail/querying/overviews.hpp"

namespace tovra::memory::engine::main {

namespace querying = detail::querying;

Result<MemoryOverview> memory_overview(const std::string& database_path) {
    return querying::overviews::read(database_path,
                                     querying::Clock::now() + querying::kReadTimeLimit);
}

}  // namespace tovra::memory::engine::main
