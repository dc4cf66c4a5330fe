/*
 * Builds the corpus from a discovery result: sorts the records, loads the documents in parallel,
 * then joins the results in order. Since the sort comes first and each result keeps its document's
 * position, the order does not depend on which worker finishes first. load_all moves the documents
 * out of the discovery result, so their paths must not be read there afterwards.
 */
#include "memory/corpus/load_discovered_memory_corpus.hpp"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "memory/corpus/detail/loading.hpp"
#include "memory/corpus/detail/reading.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::memory::corpus {
namespace {

template <class Record>
void sort_by_path(std::vector<Record>& records) {
    const auto by_path = [](const Record& a, const Record& b) {
        return a.repository_relative_path < b.repository_relative_path;
    };
    // The build's batches come sorted: a check of the order spares moving every record.
    if (!std::is_sorted(records.begin(), records.end(), by_path)) {
        // The stable sort keeps records with equal paths in their incoming order, so the outcome
        // is repeatable.
        std::stable_sort(records.begin(), records.end(), by_path);
    }
}

template <class Diagnostic>
void sort_by_path_and_kind(std::vector<Diagnostic>& diagnostics) {
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                         if (a.path != b.path) {
                             return a.path < b.path;
                         }
                         return a.kind < b.kind;
                     });
}

// Loads every document in parallel, each folder that holds documents opened once beforehand;
// result i belongs to document i.
std::vector<detail::LoadedDocument> load_all(std::vector<source::DiscoveredDocument>& documents,
                                             std::size_t max_workers) {
    // Built while the documents still hold their paths, since the loading below moves them away
    // one by one.
    detail::DocumentFolders folders(documents);
    platform::workers::for_each_index(
        folders.size(), [&](std::size_t folder) { folders.open(folder); }, max_workers);
    // Sized up front so that each call writes only its own element and the vector never grows
    // while workers use it.
    std::vector<detail::LoadedDocument> loaded(documents.size());
    platform::workers::for_each_index(
        documents.size(),
        [&](std::size_t i) {
            // The read must come before the move in the next statement, because it takes the paths
            // from documents[i].
            auto bytes = folders.read(i, documents[i]);
            loaded[i] = detail::load_document(std::move(documents[i]), std::move(bytes));
        },
        max_workers);
    return loaded;
}

}  // namespace

MemoryCorpus load_discovered_memory_corpus(source::DiscoveryResult discovery,
                                           std::size_t max_workers) {
    sort_by_path(discovery.documents);
    sort_by_path(discovery.skill_files);
    sort_by_path_and_kind(discovery.diagnostics);

    MemoryCorpus corpus;
    std::vector<detail::LoadedDocument> loaded = load_all(discovery.documents, max_workers);
    corpus.documents.reserve(loaded.size());
    for (detail::LoadedDocument& result : loaded) {
        corpus.documents.push_back(std::move(result.document));
        std::move(result.diagnostics.begin(), result.diagnostics.end(),
                  std::back_inserter(corpus.corpus_diagnostics));
    }
    // Orders problems of one path by enum value, so missing_title (3) precedes several_titles (5).
    sort_by_path_and_kind(corpus.corpus_diagnostics);
    corpus.skill_files = std::move(discovery.skill_files);
    corpus.discovery_diagnostics = std::move(discovery.diagnostics);
    return corpus;
}

}  // namespace tovra::memory::corpus
