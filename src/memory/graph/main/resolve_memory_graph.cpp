/*
 * Builds the full graph of a corpus in one pass: links are resolved against the document names,
 * dependencies are derived from the resolved links, and the diagnostics of both steps are merged
 * into one sorted list.
 */
#include "memory/graph/main/resolve_memory_graph.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "memory/graph/detail/dependencies.hpp"
#include "memory/graph/detail/document_targets.hpp"
#include "memory/graph/detail/link_resolution.hpp"

namespace tovra::memory::graph::main {

MemoryGraph resolve_memory_graph(const corpus::MemoryCorpus& corpus) {
    const detail::DocumentTargets targets(corpus);
    detail::LinkResolution resolution = detail::resolve_links(corpus, targets);
    // Reads the resolved links, so it has to run before they are moved into the graph below.
    detail::DependencyAnalysis dependencies = detail::analyze(resolution.links, targets);

    MemoryGraph graph;
    graph.diagnostics = std::move(resolution.diagnostics);
    std::move(dependencies.diagnostics.begin(), dependencies.diagnostics.end(),
              std::back_inserter(graph.diagnostics));
    std::stable_sort(graph.diagnostics.begin(), graph.diagnostics.end());
    graph.links = std::move(resolution.links);
    graph.dependencies = std::move(dependencies.edges);
    return graph;
}

}  // namespace tovra::memory::graph::main
