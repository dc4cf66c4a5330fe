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

// The arcs from a task to each task it depends on, as identities that live in the corpus.
using Arc = std::pair<std::string_view, std::string_view>;

bool is_task(const CorpusDocument* document) {
    return document != nullptr && document->document.artifact_kind == ArtifactKind::task;
}

// The task a resolved link waits for: the first document with the resolved identity, when it
// is a task.
const CorpusDocument* target_task(const LinkOutcome& outcome, const DocumentTargets& targets) {
    if (outcome.status != ResolutionStatus::resolved || outcome.document == nullptr) {
        return nullptr;
    }
    const CorpusDocument* target = targets.first_with_identity_of(*outcome.document);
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

GraphDiagnostic self_dependency(const std::string& identity, const DependsOnLink& link) {
    GraphDiagnostic diagnostic;
    diagnostic.source_identity = identity;
    diagnostic.link_ordinal = link.ordinal;
    diagnostic.kind = GraphDiagnosticKind::self_dependency;
    diagnostic.target.emplace(link.target);
    if (link.heading_fragment) {
        diagnostic.heading_fragment.emplace(*link.heading_fragment);
    }
    diagnostic.candidate_identities.push_back(identity);
    diagnostic.message = std::string(message_of(GraphDiagnosticKind::self_dependency));
    return diagnostic;
}

// The edge of one "depends-on" link of the task at `linking` (when diagnostics are made), and its
// arc when it waits for a task.
void add_dependency(std::size_t linking, const std::string& identity, const DependsOnLink& link,
                    const LinkOutcome& outcome, const DocumentTargets& targets, Detail detail,
                    DependencyAnalysis& analysis, std::vector<Arc>& arcs) {
    const CorpusDocument* task = target_task(outcome, targets);
    if (detail == Detail::diagnostics) {
        std::optional<DocumentIdentity> target;
        if (outcome.document != nullptr) {
            target = outcome.document->document.identity;
        }
        analysis.edges.push_back(
            DependencyEdge{identity, std::move(target), link.ordinal, dependency_state(task)});
    }
    if (task == nullptr) {
        return;
    }
    arcs.emplace_back(identity, task->document.identity);
    if (task->document.identity != identity) {
        return;
    }
    if (detail == Detail::diagnostics) {
        analysis.diagnostics.push_back(self_dependency(identity, link));
    } else {
        analysis.problems.push_back({linking, link.ordinal, GraphDiagnosticKind::self_dependency});
    }
}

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

DependencyAnalysis analyze(const corpus::MemoryCorpus& corpus, const LinkResolution& resolution,
                           const DocumentTargets& targets, Detail detail) {
    DependencyAnalysis analysis;
    std::vector<Arc> arcs;
    for (const DependsOnLink& depends_on : resolution.depends_on) {
        const CorpusDocument& linking = corpus.documents[depends_on.document];
        const std::string& identity = linking.document.identity;
        if (is_task(targets.first_with_identity_of(linking))) {
            add_dependency(depends_on.document, identity, depends_on,
                           resolution.outcomes[depends_on.outcome], targets, detail, analysis,
                           arcs);
        }
    }
    const DependencyGraph graph = dependency_graph(arcs);
    for (const std::vector<std::size_t>& members : cycles(graph.arcs)) {
        if (detail == Detail::diagnostics) {
            analysis.diagnostics.push_back(dependency_cycle(graph, members));
        } else {
            // Every member is a task of the corpus, so a document has its identity.
            const CorpusDocument* smallest =
                targets.first_with_identity(graph.tasks[members.front()]);
            analysis.problems.push_back(
                {static_cast<std::size_t>(smallest - corpus.documents.data()), 0,
                 GraphDiagnosticKind::dependency_cycle});
        }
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
