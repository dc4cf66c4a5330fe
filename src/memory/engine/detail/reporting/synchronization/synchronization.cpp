/*
 * Decides whether an index still matches its sources and rebuilds it if not. The stored facts are
 * read first, documents and skill files are compared separately, and their counts are added up. A
 * valid index without differences answers from its stored totals; otherwise the discovery is
 * handed to the publication.
 */
#include "memory/engine/detail/reporting/synchronization/synchronization.hpp"

#include <utility>

#include "memory/engine/detail/publication/publishing.hpp"
#include "memory/engine/detail/reporting/synchronization/classification.hpp"
#include "memory/engine/detail/reporting/synchronization/stored_index.hpp"

namespace tovra::memory::engine::detail::reporting::synchronization {
namespace {

// Fills only the counts of the comparison. The totals are set by `sync` on both of its successful
// paths, and `rebuilt` is set there after a publication.
SyncSummary summary_of(const Classification& counts) {
    SyncSummary summary;
    summary.added = counts.added;
    summary.changed = counts.changed;
    summary.moved = counts.moved;
    summary.removed = counts.removed;
    summary.unchanged = counts.unchanged;
    summary.source_changed = counts.differs();
    return summary;
}

}  // namespace

Result<SyncSummary> sync(source::DiscoveryResult discovery, const std::string& database_path) {
    const std::optional<StoredIndex> stored = inspect(database_path);
    const bool stale = !stored || !stored->valid;
    // Stands in for the stored facts when there is no index, so the same comparison runs against
    // an empty list.
    static const std::vector<SourceFact> kNone;
    Classification counts =
        classify(document_facts(discovery.documents), stored ? stored->documents : kNone, false);
    counts += classify(skill_file_facts(discovery.skill_files),
                       stored ? stored->skill_files : kNone, true);
    SyncSummary summary = summary_of(counts);
    // Both tests are needed, since an invalid index may hold facts that match the sources. `stale`
    // is true without a stored index, so `stored` can be dereferenced here.
    if (!stale && !counts.differs()) {
        summary.documents = stored->documents_count;
        summary.sections = stored->sections_count;
        summary.links = stored->links_count;
        return summary;
    }
    // The discovery is moved away here, so its facts must be taken before this call.
    auto published = publication::publish_discovery(std::move(discovery), database_path, false);
    if (!published) {
        return failure(std::move(published).error());
    }
    const IndexSummary& built = published.value().summary;
    summary.rebuilt = true;
    summary.documents = built.documents;
    summary.sections = built.sections;
    summary.links = built.links;
    return summary;
}

}  // namespace tovra::memory::engine::detail::reporting::synchronization
