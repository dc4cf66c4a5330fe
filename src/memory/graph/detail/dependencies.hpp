#pragma once

#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/graph/detail/document_targets.hpp"
#include "memory/graph/detail/link_resolution.hpp"
#include "memory/graph/models.hpp"

namespace tovra::memory::graph::detail {

// The dependency edges of the tasks and the dependency problems (tasks that depend on
// themselves, then groups of tasks whose dependencies form a directed cycle).
struct DependencyAnalysis {
    std::vector<DependencyEdge> edges;  // by source identity, then link ordinal; with diagnostics
    std::vector<GraphDiagnostic> diagnostics;  // with Detail::diagnostics
    Array<GraphProblem> problems;              // with Detail::problems
};

// Turns the "depends-on" links of tasks, as resolved, into dependency edges with the state of
// the task each one waits for, and finds self-dependencies and dependency cycles.
// `resolution` is that of `resolve_links`.
DependencyAnalysis analyze(const corpus::MemoryCorpus& corpus, const LinkResolution& resolution,
                           const DocumentTargets& targets, Detail detail);

}  // namespace tovra::memory::graph::detail
