/*
 * Discovers the repository's memory sources, passes them straight to the publishing step with the
 * database path, and returns just the summary of what was published, or that step's own error when
 * it fails.
 */
#include "memory/engine/publication/rebuild_memory_index.hpp"

#include "memory/engine/publication/publishing.hpp"
#include "memory/source/collect_memory_sources.hpp"

namespace tovra::memory::engine::publication {

Result<IndexSummary> rebuild_memory_index(const std::string& repository_root,
                                          const std::string& database_path) {
    auto published =
        publish_discovery(source::discover_memory_sources(repository_root), database_path, false);
    if (!published) {
        return failure(std::move(published).error());
    }
    return published.value().summary;
}

}  // namespace tovra::memory::engine::publication
