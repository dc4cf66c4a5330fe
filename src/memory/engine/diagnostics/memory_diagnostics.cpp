/*
 * Gathers the problems of discovery, corpus and graph into one sorted list of diagnostics.
 * Discovery and corpus problems are converted first; graph problems follow, placed through a
 * lookup from document identity to document that is built only when there are any. Graph problems
 * come in two forms: full diagnostics, whose link line is looked up one by one, and compact
 * problems, whose lines are all found in one pass beforehand. Both end in the same sort.
 */
#include "memory/engine/diagnostics/memory_diagnostics.hpp"

#include <algorithm>
#include <tuple>

#include "memory/engine/diagnostics/detail/diagnostic_codes.hpp"
#include "memory/records/reserve_records.hpp"
#include "memory/records/sort_moving_once.hpp"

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

// The lookup keys are views of the identities inside `documents`, so the documents must stay alive
// and unchanged as long as this object is used.
DocumentLocations::DocumentLocations(std::span<const corpus::CorpusDocument> documents)
    : documents_(documents) {
    by_identity_.reserve(documents.size());
    for (std::size_t i = 0; i < documents.size(); ++i) {
        // The last document wins when an identity repeats: if documents 0 and 2 share one, the
        // entry ends up holding 2.
        by_identity_.insert_or_assign(std::string_view(documents[i].document.identity), i);
    }
}

const corpus::CorpusDocument* DocumentLocations::find(std::string_view identity) const {
    const auto found = by_identity_.find(identity);
    return found == by_identity_.end() ? nullptr : &documents_[found->second];
}

std::optional<std::size_t> DocumentLocations::position(std::string_view identity) const {
    const auto found = by_identity_.find(identity);
    return found == by_identity_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::uint64_t> DocumentLocations::link_line(const corpus::CorpusDocument& document,
                                                          std::uint64_t ordinal) {
    // Without a parse there are no links to search, so the diagnostic gets a path but no line.
    if (!document.parsed) {
        return std::nullopt;
    }
    const auto& links = document.parsed->links;
    // Ordinals are unique and run 1..n in link order, so the link normally sits at ordinal - 1.
    if (ordinal >= 1 && ordinal <= links.size() && links[ordinal - 1].ordinal == ordinal) {
        return links[ordinal - 1].source_line;
    }
    // Reached when the link is not at its usual place. With ordinals 1, 3, 4, a request for 3 sees
    // 4 at index 2 and then finds 3 at index 1 here. The search runs from the back, so the last
    // link would win if an ordinal repeated.
    const auto found = std::find_if(links.rbegin(), links.rend(), [ordinal](const auto& link) {
        return link.ordinal == ordinal;
    });
    return found == links.rend() ? std::nullopt : std::optional(found->source_line);
}

namespace {

// The diagnostic of a graph problem without its place.
MemoryDiagnostic unplaced_graph_diagnostic(std::string_view identity,
                                           graph::GraphDiagnosticKind kind,
                                           std::string_view message) {
    // The identity fills the path field for now. `place` replaces it with the path of the
    // document, and it remains when no document has that identity.
    const detail::DiagnosticCode code = detail::graph_code(static_cast<std::uint8_t>(kind));
    return MemoryDiagnostic{std::nullopt,         std::nullopt, std::string(identity),
                            std::string(message), code.code,    code.remediation};
}

// Sets the column only together with the line, so a graph diagnostic has both or neither.
void place(MemoryDiagnostic& diagnostic, const corpus::CorpusDocument& document,
           std::optional<std::uint64_t> line) {
    diagnostic.path = document.document.repository_relative_path;
    if (line) {
        diagnostic.line = *line;
        diagnostic.column = 0;
    }
}

// The discovery and corpus diagnostics, with room for `graph` more.
std::vector<MemoryDiagnostic> source_diagnostics(const corpus::MemoryCorpus& corpus,
                                                 std::size_t graph) {
    std::vector<MemoryDiagnostic> diagnostics;
    records::reserve_records(diagnostics, corpus.discovery_diagnostics.size() +
                                              corpus.corpus_diagnostics.size() + graph);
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
    MemoryDiagnostic result =
        unplaced_graph_diagnostic(diagnostic.source_identity, diagnostic.kind, diagnostic.message);
    // A diagnostic without a link ordinal still gets the path of its document, only no line.
    if (const corpus::CorpusDocument* document = locations.find(diagnostic.source_identity)) {
        place(result, *document,
              diagnostic.link_ordinal
                  ? DocumentLocations::link_line(*document, *diagnostic.link_ordinal)
                  : std::nullopt);
    }
    return result;
}

MemoryDiagnostic graph_diagnostic(const graph::GraphProblem& problem,
                                  std::span<const corpus::CorpusDocument> documents,
                                  const DocumentLocations& locations,
                                  std::optional<std::uint64_t> line) {
    // Made at its place at once: a build with many problems makes one path per diagnostic.
    const std::string& identity = documents[problem.document].document.identity;
    // The document is looked up by identity although its position is known. With a repeated
    // identity, both forms of graph diagnostic then name the same document, the last one.
    const corpus::CorpusDocument* document = locations.find(identity);
    const detail::DiagnosticCode code = detail::graph_code(static_cast<std::uint8_t>(problem.kind));
    MemoryDiagnostic result{
        std::nullopt,
        std::nullopt,
        document != nullptr ? document->document.repository_relative_path : identity,
        std::string(graph::message_of(problem.kind)),
        code.code,
        code.remediation};
    if (document != nullptr && line) {
        result.line = *line;
        result.column = 0;
    }
    return result;
}

namespace {

// The line of each problem's link (none for a cycle, or for a document that no identity names)
// by problem. The problems are taken document by document, so that the links of each document
// are read once.
std::vector<std::optional<std::uint64_t>> problem_lines(
    std::span<const corpus::CorpusDocument> documents, const graph::PackedLinks& links,
    std::span<const graph::GraphProblem> problems, const DocumentLocations& locations) {
    // Every entry starts out empty, so the problems skipped below simply keep no line.
    std::vector<std::optional<std::uint64_t>> lines(problems.size());
    std::vector<std::pair<std::size_t, std::size_t>> placed;  // document position, problem
    placed.reserve(problems.size());
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const graph::GraphProblem& problem = problems[i];
        if (problem.kind == graph::GraphDiagnosticKind::dependency_cycle) {
            continue;
        }
        // The position found is that of the identity's last document, the same one
        // `graph_diagnostic` names. It also selects the links, so `links` must number the
        // documents in the order of `documents`.
        if (const auto position =
                locations.position(documents[problem.document].document.identity)) {
            placed.emplace_back(*position, i);
        }
    }
    // Pairs are ordered by document, then by problem. Problems 0, 1, 2 in documents 4, 1, 4 give
    // (4,0), (1,1), (4,2), sorted to (1,1), (4,0), (4,2), so that the two problems of document 4
    // stand together. Problems that already come in this order skip the sort.
    if (!std::is_sorted(placed.begin(), placed.end())) {
        std::sort(placed.begin(), placed.end());
    }
    graph::PackedLinks::LinkLines document_lines;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const auto [position, problem] = placed[i];
        // Loads the links only at the first pair of each document; the pairs that follow reuse
        // them.
        if (i == 0 || placed[i - 1].first != position) {
            document_lines = links.link_lines(position);
        }
        // Stored under the problem's own number, which undoes the sorting: `lines[i]` belongs to
        // `problems[i]`, as `collect_diagnostics` expects.
        lines[problem] = document_lines.line(problems[problem].link_ordinal);
    }
    return lines;
}

}  // namespace

std::vector<MemoryDiagnostic> collect_diagnostics(const corpus::MemoryCorpus& corpus,
                                                  const graph::MemoryGraph& graph) {
    std::vector<MemoryDiagnostic> diagnostics =
        source_diagnostics(corpus, graph.diagnostics.size());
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
                                                  const graph::PackedLinks& links,
                                                  std::span<const graph::GraphProblem> problems) {
    std::vector<MemoryDiagnostic> diagnostics = source_diagnostics(corpus, problems.size());
    if (!problems.empty()) {
        const DocumentLocations locations(corpus.documents);
        // `lines` has one entry per problem, so the loop can index both with the same `i`.
        const auto lines = problem_lines(corpus.documents, links, problems, locations);
        for (std::size_t i = 0; i < problems.size(); ++i) {
            diagnostics.push_back(
                graph_diagnostic(problems[i], corpus.documents, locations, lines[i]));
        }
    }
    sort_diagnostics(diagnostics);
    return diagnostics;
}

void sort_diagnostics(std::vector<MemoryDiagnostic>& diagnostics) {
    records::stable_sort_moving_once(
        diagnostics, [](const MemoryDiagnostic& a, const MemoryDiagnostic& b) {
            return std::tie(a.path, a.line, a.column, a.code, a.message) <
                   std::tie(b.path, b.line, b.column, b.code, b.message);
        });
}

}  // namespace tovra::memory::engine::diagnostics
