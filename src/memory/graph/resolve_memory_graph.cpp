/*
 * Resolves a corpus in two forms that share the same steps: resolve the links from their packed
 * form, then derive the dependencies from that resolution. The table form asks both steps for
 * problems by position and returns them unsorted next to the outcomes. The graph form packs the
 * links itself, asks for full diagnostics, sorts them and expands the outcomes into resolved
 * links.
 */
#include "memory/graph/resolve_memory_graph.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

#include "memory/graph/detail/dependencies.hpp"
#include "memory/graph/detail/document_targets.hpp"
#include "memory/graph/detail/link_resolution.hpp"
#include "memory/records/sort_moving_once.hpp"

namespace tovra::memory::graph {

LinkTable resolve_link_table(const corpus::MemoryCorpus& corpus, const PackedLinks& links) {
    const detail::DocumentTargets targets(corpus);
    detail::LinkResolution resolution =
        detail::resolve_links(corpus, links, targets, detail::Detail::problems);
    detail::DependencyAnalysis dependencies =
        detail::analyze(corpus, resolution, targets, detail::Detail::problems);
    LinkTable table;
    // Moved out only now, because the dependency analysis above reads the resolution.
    table.outcomes = std::move(resolution.outcomes);
    table.problems = std::move(resolution.problems);
    table.problems.insert(table.problems.end(), dependencies.problems.begin(),
                          dependencies.problems.end());
    return table;
}

MemoryGraph resolve_memory_graph(const corpus::MemoryCorpus& corpus) {
    const PackedLinks links = PackedLinks::of(corpus.documents);
    const detail::DocumentTargets targets(corpus);
    detail::LinkResolution resolution =
        detail::resolve_links(corpus, links, targets, detail::Detail::diagnostics);
    detail::DependencyAnalysis dependencies =
        detail::analyze(corpus, resolution, targets, detail::Detail::diagnostics);
    MemoryGraph graph;
    graph.diagnostics = std::move(resolution.diagnostics);
    std::move(dependencies.diagnostics.begin(), dependencies.diagnostics.end(),
              std::back_inserter(graph.diagnostics));
    // Sorted once, after both lists are joined, so link and dependency diagnostics interleave by
    // their fields.
    records::stable_sort_moving_once(graph.diagnostics, std::less<>{});
    graph.dependencies = std::move(dependencies.edges);
    // The outcomes are still whole here, since only the diagnostics were moved out of the
    // resolution.
    graph.links = detail::resolved_links(corpus, links, resolution.outcomes);
    return graph;
}

}  // namespace tovra::memory::graph
