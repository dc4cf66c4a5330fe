#pragma once

#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/graph/detail/document_targets.hpp"
#include "memory/graph/models.hpp"

namespace tovra::memory::graph::detail {

// The resolved links and the link problems (unresolved and ambiguous document and heading
// targets) of a corpus.
struct LinkResolution {
    std::vector<ResolvedLink> links;           // corpus order, then link order within a document
    std::vector<GraphDiagnostic> diagnostics;  // link order
};

// Resolves every authored link of every document with parsed content to the document it names
// and, when it gives a heading fragment, to the heading and the section that heading opens.
LinkResolution resolve_links(const corpus::MemoryCorpus& corpus, const DocumentTargets& targets);

// The fixed message of a diagnostic kind.
std::string_view message_of(GraphDiagnosticKind kind);

}  // namespace tovra::memory::graph::detail
