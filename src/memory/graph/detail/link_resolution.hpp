#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/graph/detail/document_targets.hpp"
#include "memory/graph/models.hpp"
#include "memory/graph/packed_links.hpp"

namespace tovra::memory::graph::detail {

// How the problems of a graph are reported: as diagnostics with their texts and candidate lists,
// or as problems (kinds and positions) alone; dependency edges are made only for diagnostics.
enum class Detail : std::uint8_t { diagnostics, problems };

// The outcomes of the links and the link problems (unresolved and ambiguous document and heading
// targets) of a corpus.
// One "depends-on" link: its document's corpus position, the position of its outcome, and what
// a problem of the link tells of it (texts as views into the packed links).
struct DependsOnLink {
    std::size_t document = 0;
    std::size_t outcome = 0;
    std::uint64_t ordinal = 0;
    std::string_view target;
    std::optional<std::string_view> heading_fragment;
};

struct LinkResolution {
    Array<LinkOutcome> outcomes;  // corpus order, then link order within a document
    Array<DependsOnLink> depends_on;  // the same order
    std::vector<GraphDiagnostic> diagnostics;  // link order; with Detail::diagnostics
    // Link order; with Detail::problems, and with room for the dependency problems after them.
    Array<GraphProblem> problems;
};

// Resolves every authored link of every document with parsed content to the document it names
// and, when it gives a heading fragment, to the heading and the section that heading opens.
// `links` holds the links and headings of the corpus's documents. Many links are resolved in runs
// on the worker pool, the same whatever the number of threads; `max_workers` of 1 resolves them
// on the calling thread.
LinkResolution resolve_links(const corpus::MemoryCorpus& corpus, const PackedLinks& links,
                             const DocumentTargets& targets, Detail detail,
                             std::size_t max_workers = 0);

// The resolved links that the outcomes of `resolve_links` stand for, in the same order.
std::vector<ResolvedLink> resolved_links(const corpus::MemoryCorpus& corpus,
                                         const PackedLinks& links,
                                         std::span<const LinkOutcome> outcomes);

}  // namespace tovra::memory::graph::detail
