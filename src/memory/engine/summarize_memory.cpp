/*
 * Counts a repository's memory in one pass: the collected sources become a corpus, the graph is
 * resolved from that corpus, and the counters are read off the sizes of both.
 */
#include "memory/engine/summarize_memory.hpp"

#include "memory/corpus/load_discovered_memory_corpus.hpp"
#include "memory/graph/resolve_memory_graph.hpp"
#include "memory/markdown/section_locator.hpp"
#include "memory/source/collect_memory_sources.hpp"

namespace tovra::memory::engine {

MemorySummary summarize_memory(const std::string& repository_root) {
    const corpus::MemoryCorpus corpus =
        corpus::load_discovered_memory_corpus(source::collect_memory_sources(repository_root));
    const graph::MemoryGraph graph = graph::resolve_memory_graph(corpus);
    MemorySummary summary;
    summary.documents = corpus.documents.size();
    for (const corpus::CorpusDocument& document : corpus.documents) {
        // A document without a parse result is already in the document count but adds no sections,
        // list items or tags; the check also guards the dereference below.
        if (!document.parsed) {
            continue;
        }
        const markdown::ParsedMarkdown& parsed = *document.parsed;
        // The preamble counts exactly when the build would write its row.
        summary.sections +=
            parsed.sections.size() + (markdown::preamble_range(parsed).has_value() ? 1 : 0);
        summary.list_items += parsed.list_items.size();
        summary.tags += parsed.tags.size();
    }
    // Links are counted from the resolved graph, not summed per document like the tags above.
    summary.links = graph.links.size();
    summary.skill_files = corpus.skill_files.size();
    summary.source_diagnostics = corpus.discovery_diagnostics.size();
    summary.corpus_diagnostics = corpus.corpus_diagnostics.size();
    summary.graph_diagnostics = graph.diagnostics.size();
    return summary;
}

}  // namespace tovra::memory::engine
