#include "memory/graph/detail/dependencies.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "memory/graph/detail/cycles.hpp"
#include "memory/graph/detail/link_resolution.hpp"

namespace tovra::memory::graph::detail {
namespace {

using corpus::CorpusDocument;
using source::ArtifactKind;
using source::TaskLifecycle;

bool is_task(const CorpusDocument* document) {
    return document != nullptr && document->document.artifact_kind == ArtifactKind::task;
}

// The task a resolved link waits for: the first document with the resolved identity, when it
// is a task.
const CorpusDocument* target_task(const ResolvedLink& link, const DocumentTargets& targets) {
    if (link.status != ResolutionStatus::resolved || !link.resolved_identity) {
        return nullptr;
    }
    const CorpusDocument* target = targets.first_with_identity(*link.resolved_identity);
    return is_task(target) ? target : nullptr;
}

DependencyState dependency_state(const CorpusDocument* task) {
    if (task == nullptr || !task->document.lifecycle) {
        return DependencyState::unresolved;
    }
    switch (*task->document.lifecycle) {
        case TaskLifecycle::completed:
            return DependencyState::satisfied;
        case TaskLifecycle::not_started:
        case TaskLifecycle::in_progress:
            return DependencyState::blocking;
        default:
            return DependencyState::unresolved;
    }
}

GraphDiagnostic self_dependency(const ResolvedLink& link) {
    GraphDiagnostic diagnostic;
    diagnostic.source_identity = link.source_identity;
    diagnostic.link_ordinal = link.link_ordinal;
    diagnostic.kind = GraphDiagnosticKind::self_dependency;
    diagnostic.target = link.target;
    diagnostic.heading_fragment = link.heading_fragment;
    diagnostic.candidate_identities.push_back(link.source_identity);
    diagnostic.message = std::string(message_of(GraphDiagnosticKind::self_dependency));
    return diagnostic;
}

// The arcs from a task to each task it depends on, as identities that live in the links.
using Arc = std::pair<std::string_view, std::string_view>;

// The tasks of the arcs in ascending identity order, and the arcs between their positions.
struct DependencyGraph {
    std::vector<std::string_view> tasks;
    Adjacency arcs;
};

DependencyGraph dependency_graph(const std::vector<Arc>& arcs) {
    DependencyGraph graph;
    for (const auto& [from, to] : arcs) {
        graph.tasks.push_back(from);
        graph.tasks.push_back(to);
    }
    std::sort(graph.tasks.begin(), graph.tasks.end());
    graph.tasks.erase(std::unique(graph.tasks.begin(), graph.tasks.end()), graph.tasks.end());
    const auto position = [&](std::string_view task) {
        return static_cast<std::size_t>(
            std::lower_bound(graph.tasks.begin(), graph.tasks.end(), task) - graph.tasks.begin());
    };
    graph.arcs.resize(graph.tasks.size());
    for (const auto& [from, to] : arcs) {
        graph.arcs[position(from)].push_back(position(to));
    }
    return graph;
}

GraphDiagnostic dependency_cycle(const DependencyGraph& graph,
                                 const std::vector<std::size_t>& members) {
    GraphDiagnostic diagnostic;
    diagnostic.source_identity = std::string(graph.tasks[members.front()]);
    diagnostic.kind = GraphDiagnosticKind::dependency_cycle;
    for (const std::size_t member : members) {
        diagnostic.candidate_identities.emplace_back(graph.tasks[member]);
    }
    diagnostic.message = std::string(message_of(GraphDiagnosticKind::dependency_cycle));
    return diagnostic;
}

}  // namespace

DependencyAnalysis analyze(const std::vector<ResolvedLink>& links, const DocumentTargets& targets) {
    DependencyAnalysis analysis;
    std::vector<Arc> arcs;
    for (const ResolvedLink& link : links) {
        if (link.relationship_kind != markdown::RelationshipKind::depends_on ||
            !is_task(targets.first_with_identity(link.source_identity))) {
            continue;
        }
        const CorpusDocument* task = target_task(link, targets);
        analysis.edges.push_back(DependencyEdge{link.source_identity, link.resolved_identity,
                                                link.link_ordinal, dependency_state(task)});
        if (task == nullptr) {
            continue;
        }
        arcs.emplace_back(link.source_identity, task->document.identity);
        if (task->document.identity == link.source_identity) {
            analysis.diagnostics.push_back(self_dependency(link));
        }
    }
    const DependencyGraph graph = dependency_graph(arcs);
    for (const std::vector<std::size_t>& members : cycles(graph.arcs)) {
        analysis.diagnostics.push_back(dependency_cycle(graph, members));
    }
    std::stable_sort(analysis.edges.begin(), analysis.edges.end(),
                     [](const DependencyEdge& a, const DependencyEdge& b) {
                         if (a.source_identity != b.source_identity) {
                             return a.source_identity < b.source_identity;
                         }
                         return a.link_ordinal < b.link_ordinal;
                     });
    return analysis;
}

}  // namespace tovra::memory::graph::detail
