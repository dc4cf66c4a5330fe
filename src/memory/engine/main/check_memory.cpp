/*
 * Collects the repository's memory sources, hands them to publication and reshapes the outcome
 * into a check result, passing a failure on unchanged.
 */
#include "memory/engine/main/check_memory.hpp"

#include "memory/engine/detail/publication/publishing.hpp"
#include "memory/source/main/collect_memory_sources.hpp"

namespace tovra::memory::engine::main {

Result<MemoryCheckResult> check_memory(const std::string& repository_root,
                                       const std::string& database_path) {
    auto published = detail::publication::publish_discovery(
        source::collect_memory_sources(repository_root), database_path, true);
    if (!published) {
        return failure(std::move(published).error());
    }
    PublicationResult& result = published.value();
    MemoryCheckResult check;
    // The counters are filled in even when nothing is published, so the flag must decide whether a
    // summary appears.
    if (result.published) {
        check.summary = result.summary;
    }
    check.diagnostics = std::move(result.diagnostics);
    return check;
}

}  // namespace tovra::memory::engine::main
