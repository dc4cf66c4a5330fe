#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/engine/models.hpp"
#include "memory/graph/models.hpp"
#include "memory/graph/packed_links.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::engine::diagnostics {

// The diagnostic of a discovery problem: its path and message, the code of its kind, no line.
MemoryDiagnostic source_diagnostic(const source::DiscoveryDiagnostic& diagnostic);

// The diagnostic of a corpus problem, reported at the top of its document (line 1, column 0).
MemoryDiagnostic corpus_diagnostic(const corpus::CorpusDiagnostic& diagnostic);

// Where the documents of a corpus are, by identity: of several documents with one identity, the
// last in corpus order.
class DocumentLocations {
  public:
    explicit DocumentLocations(std::span<const corpus::CorpusDocument> documents);

    // The document of the identity, or null.
    const corpus::CorpusDocument* find(std::string_view identity) const;
    // Its position, or nothing.
    std::optional<std::size_t> position(std::string_view identity) const;

    // The source line of the document's link with the ordinal, when it has such a link.
    static std::optional<std::uint64_t> link_line(const corpus::CorpusDocument& document,
                                                  std::uint64_t ordinal);

  private:
    std::span<const corpus::CorpusDocument> documents_;
    std::unordered_map<std::string_view, std::size_t> by_identity_;
};

// The diagnostic of a link or dependency problem, placed at its document's path and, for a link,
// at the link's line; a source identity that names no document stands as the path itself.
MemoryDiagnostic graph_diagnostic(const graph::GraphDiagnostic& diagnostic,
                                  const DocumentLocations& locations);

// The same of a problem kept by position: its document's identity, its kind's message, and
// `line`, the line of its link in the document that the identity names (which
// `graph::PackedLinks::link_lines` tells).
MemoryDiagnostic graph_diagnostic(const graph::GraphProblem& problem,
                                  std::span<const corpus::CorpusDocument> documents,
                                  const DocumentLocations& locations,
                                  std::optional<std::uint64_t> line);

// All diagnostics of a build: discovery, corpus and graph problems, in the order below.
std::vector<MemoryDiagnostic> collect_diagnostics(const corpus::MemoryCorpus& corpus,
                                                  const graph::MemoryGraph& graph);

// The same with the graph's problems kept by position (`LinkTable`), in any order (the order
// below leaves only equal diagnostics in the order they came), and the documents' links packed:
// the links of a document with problems are read once, whatever the number of its problems.
std::vector<MemoryDiagnostic> collect_diagnostics(const corpus::MemoryCorpus& corpus,
                                                  const graph::PackedLinks& links,
                                                  std::span<const graph::GraphProblem> problems);

// Sorts stably by path (bytes), line (absent first), column (absent first), code and message.
// Diagnostics equal in all five keep their order.
void sort_diagnostics(std::vector<MemoryDiagnostic>& diagnostics);

}  // namespace tovra::memory::engine::diagnostics
