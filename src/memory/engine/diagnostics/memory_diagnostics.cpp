#include "memory/engine/diagnostics/memory_diagnostics.hpp"

#include <algorithm>
#include <tuple>

#include "memory/engine/diagnostics/detail/diagnostic_codes.hpp"

namespace tovra::memory::engine::diagnostics {

MemoryDiagnostic source_diagnostic(const source::DiscoveryDiagnostic& diagnostic) {
    const detail::DiagnosticCode code =
        detail::discovery_code(static_cast<std::uint8_t>(diagnostic.kind));
    return MemoryDiagnostic{std::nullopt,       std::nullopt, diagnostic.path,
                            diagnostic.message, code.code,    code.remediation};
}

MemoryDiagnostic corpus_diagnostic(const corpus::CorpusDiagnostic& diagnostic) {
    const detail::DiagnosticCode code =
        detail::corpus_code(static_cast<std::uint8_t>(diagnostic.kind));
    return MemoryDiagnostic{1, 0, diagnostic.path, diagnostic.message, code.code, code.remediation};
}

DocumentLocations::DocumentLocations(std::span<const corpus::CorpusDocument> documents)
    : documents_(documents) {
    by_identity_.reserve(documents.size());
    for (std::size_t i = 0; i < documents.size(); ++i) {
        by_identity_.insert_or_assign(std::string_view(documents[i].document.identity), i);
    }
}

const corpus::CorpusDocument* DocumentLocations::find(std::string_view identity) const {
    const auto found = by_identity_.find(identity);
    return found == by_identity_.end() ? nullptr : &documents_[found->second];
}

std::optional<std::uint64_t> DocumentLocations::link_line(const corpus::CorpusDocument& document,
                                                          std::uint64_t ordinal) {
    if (!document.parsed) {
        return std::nullopt;
    }
    const auto& links = document.parsed->links;
    // Ordinals are unique and run 1..n in link order, so the link normally sits at ordinal - 1.
    if (ordinal >= 1 && ordinal <= links.size() && links[ordinal - 1].ordinal == ordinal) {
        return links[ordinal - 1].source_line;
    }
    const auto found = std::find_if(links.rbegin(), links.rend(), [ordinal](const auto& link) {
        return link.ordinal == ordinal;
    });
    return found == links.rend() ? std::nullopt : std::optional(found->source_line);
}

namespace {

// The diagnostic of a graph problem of the source identity, at the link with the ordinal when
// there is one.
MemoryDiagnostic placed_graph_diagnostic(std::string_view identity,
                                         std::optional<std::uint64_t> link_ordinal,
                                         graph::GraphDiagnosticKind kind, std::string_view message,
                                         const DocumentLocations& locations) {
    const detail::DiagnosticCode code = detail::graph_code(static_cast<std::uint8_t>(kind));
    const corpus::CorpusDocument* document = locations.find(identity);
    MemoryDiagnostic result{std::nullopt,
                            std::nullopt,
                            std::string(document == nullptr
                                            ? identity
                                            : document->document.repository_relative_path),
                            std::string(message),
                            code.code,
                            code.remediation};
    if (document != nullptr && link_ordinal) {
        if (const auto line = DocumentLocations::link_line(*document, *link_ordinal)) {
            result.line = *line;
            result.column = 0;
        }
    }
    return result;
}

// The discovery and corpus diagnostics, with room for `graph` more.
std::vector<MemoryDiagnostic> source_diagnostics(const corpus::MemoryCorpus& corpus,
                                                 std::size_t graph) {
    std::vector<MemoryDiagnostic> diagnostics;
    diagnostics.reserve(corpus.discovery_diagnostics.size() + corpus.corpus_diagnostics.size() +
                        graph);
    for (const auto& diagnostic : corpus.discovery_diagnostics) {
        diagnostics.push_back(source_diagnostic(diagnostic));
    }
    for (const auto& diagnostic : corpus.corpus_diagnostics) {
        diagnostics.push_back(corpus_diagnostic(diagnostic));
    }
    return diagnostics;
}

}  // namespace

MemoryDiagnostic graph_diagnostic(const graph::GraphDiagnostic& diagnostic,
                                  const DocumentLocations& locations) {
    return placed_graph_diagnostic(diagnostic.source_identity, diagnostic.link_ordinal,
                                   diagnostic.kind, diagnostic.message, locations);
}

MemoryDiagnostic graph_diagnostic(const graph::GraphProblem& problem,
                                  std::span<const corpus::CorpusDocument> documents,
                                  const DocumentLocations& locations) {
    const bool at_link = problem.kind != graph::GraphDiagnosticKind::dependency_cycle;
    return placed_graph_diagnostic(
        documents[problem.document].document.identity,
        at_link ? std::optional(problem.link_ordinal) : std::nullopt, problem.kind,
        graph::message_of(problem.kind), locations);
}

std::vector<MemoryDiagnostic> collect_diagnostics(const corpus::MemoryCorpus& corpus,
                                                  const graph::MemoryGraph& graph) {
    std::vector<MemoryDiagnostic> diagnostics = source_diagnostics(corpus, graph.diagnostics.size());
    if (!graph.diagnostics.empty()) {
        const DocumentLocations locations(corpus.documents);
        for (const auto& diagnostic : graph.diagnostics) {
            diagnostics.push_back(graph_diagnostic(diagnostic, locations));
        }
    }
    sort_diagnostics(diagnostics);
    return diagnostics;
}

std::vector<MemoryDiagnostic> collect_diagnostics(const corpus::MemoryCorpus& corpus,
                                                  std::span<const graph::GraphProblem> problems) {
    std::vector<MemoryDiagnostic> diagnostics = source_diagnostics(corpus, problems.size());
    if (!problems.empty()) {
        const DocumentLocations locations(corpus.documents);
        for (const graph::GraphProblem& problem : problems) {
            diagnostics.push_back(graph_diagnostic(problem, corpus.documents, locations));
        }
    }
    sort_diagnostics(diagnostics);
    return diagnostics;
}

void sort_diagnostics(std::vector<MemoryDiagnostic>& diagnostics) {
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [](const MemoryDiagnostic& a, const MemoryDiagnostic& b) {
                         return std::tie(a.path, a.line, a.column, a.code, a.message) <
                                std::tie(b.path, b.line, b.column, b.code, b.message);
                     });
}

}  // namespace tovra::memory::engine::diagnostics
