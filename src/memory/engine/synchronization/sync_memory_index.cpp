/*
 * Syncs an index with the discovered sources and pays for a rebuild only when one is needed. The
 * stored facts are read first, documents and skill files are classified against them separately,
 * and the two sets of counts are added into one summary. That summary then takes its row totals
 * either from the stored index or, after a publication, from the newly built one.
 */
#include "memory/engine/synchronization/sync_memory_index.hpp"

#include <utility>

#include "memory/engine/publication/publishing.hpp"
#include "memory/engine/reading/read_only_connection.hpp"
#include "memory/engine/synchronization/detail/classification.hpp"
#include "memory/engine/synchronization/detail/stored_index.hpp"
#include "memory/source/collect_memory_sources.hpp"

namespace tovra::memory::engine::synchronization {
namespace {

using detail::Classification;
using detail::SourceFact;
using detail::StoredIndex;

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

Result<SyncSummary> synchronize(source::DiscoveryResult discovery, const std::string& database_path,
                                const Interruption& interrupted) {
    auto inspected = detail::inspect(database_path, reading::read_control(interrupted));
    if (!inspected) {
        return failure(std::move(inspected).error());
    }
    const std::optional<StoredIndex>& stored = inspected.value();
    // An index that is present but not valid still has its facts compared, so with identical
    // sources the summary reports source_changed false and rebuilt true.
    const bool stale = !stored || !stored->valid;
    // A const lvalue like the stored lists, so the conditionals below pick a list without copying
    // it.
    static const std::vector<SourceFact> kNone;
    Classification counts = detail::classify(detail::document_facts(discovery.documents),
                                             stored ? stored->documents : kNone, false);
    counts += detail::classify(detail::skill_file_facts(discovery.skill_files),
                               stored ? stored->skill_files : kNone, true);
    SyncSummary summary = summary_of(counts);
    if (!stale && !counts.differs()) {
        // `stored` holds a value here, since not being stale implies that an index was read.
        summary.documents = stored->documents_count;
        summary.sections = stored->sections_count;
        summary.links = stored->links_count;
        return summary;
    }
    // The discovery is given away here, so both classifications have to come before this call.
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

Result<SyncSummary> sync_memory_index(const std::string& repository_root,
                                      const std::string& database_path,
                                      const Interruption& interrupted) {
    return synchronize(source::collect_memory_sources(repository_root), database_path, interrupted);
}

}  // namespace tovra::memory::engine::synchronization
