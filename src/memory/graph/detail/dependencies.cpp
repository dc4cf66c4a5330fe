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

// An arc from a task to a task it depends on, as the corpus positions of the first documents
// with their identities, so that one identity is always one position.
using Arc = std::pair<std::size_t, std::size_t>;

bool is_task(const CorpusDocument& document) {
    return document.document.artifact_kind == ArtifactKind::task;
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
// arc when it waits for a task: the first document with the resolved identity, when that is a
// task. `from` is the first document with the identity of the task at `linking`.
void add_dependency(const corpus::MemoryCorpus& corpus, std::size_t linking, std::size_t from,
                    const DependsOnLink& link, const LinkOutcome& outcome,
                    const DocumentTargets& targets, Detail detail, DependencyAnalysis& analysis,
                    std::vector<Arc>& arcs) {
    const std::string& identity = corpus.documents[linking].document.identity;
    const CorpusDocument* task = nullptr;
    std::size_t to = 0;
    if (outcome.status == ResolutionStatus::resolved && outcome.document != nullptr) {
        // Outcomes point into the corpus.
        to = targets.first_with_identity_at(
            static_cast<std::size_t>(outcome.document - corpus.documents.data()));
        if (is_task(corpus.documents[to])) {
            task = &corpus.documents[to];
        }
    }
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
    arcs.emplace_back(from, to);
    if (to != from) {
        return;
    }
    if (detail == Detail::diagnostics) {
        analysis.diagnostics.push_back(self_dependency(identity, link));
    } else {
        analysis.problems.push_back({linking, link.ordinal, GraphDiagnosticKind::self_dependency});
    }
}

// The tasks of the arcs in ascending identity order (as the positions of their first
// documents), and the arcs between their places in that order.
struct DependencyGraph {
    std::vector<std::size_t> tasks;
    Adjacency arcs;
};

DependencyGraph dependency_graph(const corpus::MemoryCorpus& corpus,
                                 const std::vector<Arc>& arcs) {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    DependencyGraph graph;
    // The place of each task by corpus position; marked first, numbered once sorted.
    std::vector<std::size_t> place(arcs.empty() ? 0 : corpus.documents.size(), kNone);
    std::vector<std::pair<std::string_view, std::size_t>> tasks;  // identity, position
    for (const auto& [from, to] : arcs) {
        for (const std::size_t task : {from, to}) {
            if (place[task] == kNone) {
                place[task] = 0;
                tasks.emplace_back(corpus.documents[task].document.identity, task);
            }
        }
    }
    // Identities are distinct: one position each.
    std::sort(tasks.begin(), tasks.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    graph.tasks.reserve(tasks.size());
    for (const auto& task : tasks) {
        place[task.second] = graph.tasks.size();
        graph.tasks.push_back(task.second);
    }
    graph.arcs.resize(graph.tasks.size());
    for (const auto& [from, to] : arcs) {
        graph.arcs[place[from]].push_back(place[to]);
    }
    return graph;
}

GraphDiagnostic dependency_cycle(const corpus::MemoryCorpus& corpus, const DependencyGraph& graph,
                                 const std::vector<std::size_t>& members) {
    const auto identity = [&](std::size_t member) -> const std::string& {
        return corpus.documents[graph.tasks[member]].document.identity;
    };
    GraphDiagnostic diagnostic;
    diagnostic.source_identity = identity(members.front());
    diagnostic.kind = GraphDiagnosticKind::dependency_cycle;
    for (const std::size_t member : members) {
        diagnostic.candidate_identities.push_back(identity(member));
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
        const std::size_t from = targets.first_with_identity_at(depends_on.document);
        if (is_task(corpus.documents[from])) {
            add_dependency(corpus, depends_on.document, from, depends_on,
                           resolution.outcomes[depends_on.outcome], targets, detail, analysis,
                           arcs);
        }
    }
    const DependencyGraph graph = dependency_graph(corpus, arcs);
    for (const std::vector<std::size_t>& members : cycles(graph.arcs)) {
        if (detail == Detail::diagnostics) {
            analysis.diagnostics.push_back(dependency_cycle(corpus, graph, members));
        } else {
            analysis.problems.push_back(
                {graph.tasks[members.front()], 0, GraphDiagnosticKind::dependency_cycle});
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
