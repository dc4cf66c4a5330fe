/*
 * Hands the discovered sources to publish_discovery and reduces its outcome to a check result.
 */
#include "memory/engine/publication/check_memory.hpp"

#include "memory/engine/publication/publishing.hpp"
#include "memory/source/collect_memory_sources.hpp"

namespace tovra::memory::engine::publication {

Result<MemoryCheckResult> check_memory(const std::string& repository_root,
                                       const std::string& database_path) {
    auto published =
        publish_discovery(source::discover_memory_sources(repository_root), database_path, true);
    if (!published) {
        return failure(std::move(published).error());
    }
    PublicationResult& result = published.value();
    MemoryCheckResult check;
    // Without a publication the summary keeps its default value, so callers should look at the
    // diagnostics before they trust the counters.
    if (result.published) {
        check.summary = result.summary;
    }
    check.diagnostics = std::move(result.diagnostics);
    return check;
}

}  // namespace tovra::memory::engine::publication
