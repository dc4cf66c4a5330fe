/*
 * Collects the repository's memory sources afresh on each call and passes them straight to the
 * synchronisation with the database path, returning its summary or error unchanged.
 */
#include "memory/engine/main/sync_memory_index.hpp"

#include "memory/engine/detail/reporting/synchronization/synchronization.hpp"
#include "memory/source/main/collect_memory_sources.hpp"

namespace tovra::memory::engine::main {

Result<SyncSummary> sync_memory_index(const std::string& repository_root,
                                      const std::string& database_path) {
    return detail::reporting::synchronization::sync(source::collect_memory_sources(repository_root),
                                                    database_path);
}

}  // namespace tovra::memory::engine::main
