#pragma once

#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/graph/detail/document_targets.hpp"
#include "memory/graph/models.hpp"

namespace tovra::memory::graph::detail {

// The outcomes of the links and the link problems (unresolved and ambiguous document and heading
// targets) of a corpus.
struct LinkResolution {
    std::vector<LinkOutcome> outcomes;         // corpus order, then link order within a document
    std::vector<GraphDiagnostic> diagnostics;  // link order
};

// Resolves every authored link of every document with parsed content to the document it names
// and, when it gives a heading fragment, to the heading and the section that heading opens.
// The candidate lists of the link problems are filled only when they are kept.
LinkResolution resolve_links(const corpus::MemoryCorpus& corpus, const DocumentTargets& targets,
                             CandidateLists candidates);

// The resolved links that the outcomes of `resolve_links` stand for, in the same order.
std::vector<ResolvedLink> resolved_links(const corpus::MemoryCorpus& corpus,
                                         const std::vector<LinkOutcome>& outcomes);

// The fixed message of a diagnostic kind.
std::string_view message_of(GraphDiagnosticKind kind);

}  // namespace tovra::memory::graph::detail
