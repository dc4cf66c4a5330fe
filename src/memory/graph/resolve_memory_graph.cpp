#include "memory/graph/resolve_memory_graph.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

#include "memory/graph/detail/dependencies.hpp"
#include "memory/graph/detail/document_targets.hpp"
#include "memory/graph/detail/link_resolution.hpp"

namespace tovra::memory::graph {
namespace {

// Sorts the diagnostics stably by their order, moving each diagnostic once: the sort itself
// moves positions only, and the diagnostics then follow the cycles of the permutation in place,
// so no second list of them is ever held.
void sort_diagnostics(std::vector<GraphDiagnostic>& diagnostics) {
    std::vector<std::size_t> order(diagnostics.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&diagnostics](std::size_t a, std::size_t b) {
        return diagnostics[a] < diagnostics[b];
    });
    // Position `to` takes the diagnostic at `order[to]`; a position already filled points at
    // itself.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) {
            continue;
        }
        GraphDiagnostic held = std::move(diagnostics[start]);
        std::size_t to = start;
        for (;;) {
            const std::size_t from = order[to];
            order[to] = to;
            if (from == start) {
                diagnostics[to] = std::move(held);
                break;
            }
            diagnostics[to] = std::move(diagnostics[from]);
            to = from;
        }
    }
}

}  // namespace

LinkTable resolve_link_table(const corpus::MemoryCorpus& corpus, const PackedLinks& links) {
    const detail::DocumentTargets targets(corpus);
    detail::LinkResolution resolution =
        detail::resolve_links(corpus, links, targets, detail::Detail::problems);
    detail::DependencyAnalysis dependencies =
        detail::analyze(corpus, resolution, targets, detail::Detail::problems);
    LinkTable table;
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
    sort_diagnostics(graph.diagnostics);
    graph.dependencies = std::move(dependencies.edges);
    graph.links = detail::resolved_links(corpus, links, resolution.outcomes);
    return graph;
}

}  // namespace tovra::memory::graph
