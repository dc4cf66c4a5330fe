#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/graph/types.hpp"
#include "memory/markdown/types.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::graph {

using source::DocumentIdentity;

// The outcome of one authored link of a loaded document.
struct ResolvedLink {
    DocumentIdentity source_identity;  // the linking document
    std::uint64_t link_ordinal = 0;    // the link's ordinal within its document
    std::string target;                // as authored
    std::optional<std::string> heading_fragment;
    ResolutionStatus status = ResolutionStatus::unresolved;
    // The one target document; kept when only its heading did not resolve.
    std::optional<DocumentIdentity> resolved_identity;
    // The section the matched heading opens; only for a resolved link with a fragment.
    std::optional<std::uint64_t> resolved_section_ordinal;
    markdown::RelationshipKind relationship_kind = markdown::RelationshipKind::none;

    friend bool operator==(const ResolvedLink&, const ResolvedLink&) = default;
};

// The outcome of one authored link by position: what the index stores of a resolution, with
// the target as the corpus document itself.
struct LinkOutcome {
    ResolutionStatus status = ResolutionStatus::unresolved;
    // The one target document; kept when only its heading did not resolve.
    const corpus::CorpusDocument* document = nullptr;
    // The section the matched heading opens; only for a resolved link with a fragment.
    std::optional<std::uint64_t> section;
};

// One "depends-on" link of a task.
struct DependencyEdge {
    DocumentIdentity source_identity;                 // the waiting task
    std::optional<DocumentIdentity> target_identity;  // whenever the link named one document
    std::uint64_t link_ordinal = 0;
    DependencyState state = DependencyState::unresolved;

    friend bool operator==(const DependencyEdge&, const DependencyEdge&) = default;
};

// One problem of the graph. Diagnostics are ordered by their fields in declaration order: texts
// byte by byte (a prefix first), absent values before present ones, lists element by element.
struct GraphDiagnostic {
    DocumentIdentity source_identity;  // the linking task or document; a cycle's smallest member
    std::optional<std::uint64_t> link_ordinal;  // absent for a cycle
    GraphDiagnosticKind kind = GraphDiagnosticKind::unresolved_document_target;
    std::optional<std::string> target;  // absent for a cycle
    std::optional<std::string> heading_fragment;
    std::vector<DocumentIdentity> candidate_identities;
    std::vector<std::optional<std::uint64_t>> candidate_section_ordinals;
    std::string message;

    friend auto operator<=>(const GraphDiagnostic&, const GraphDiagnostic&) = default;
};

// The links, task dependencies and problems of a loaded corpus. Links come in corpus order and,
// within a document, by link ordinal; dependencies by source identity and link ordinal;
// diagnostics in their own order.
struct MemoryGraph {
    std::vector<ResolvedLink> links;
    std::vector<DependencyEdge> dependencies;
    std::vector<GraphDiagnostic> diagnostics;
};

// Whether the problems of unresolved and ambiguous link targets list their candidates (which a
// target naming thousands of documents makes long) or leave the lists empty.
enum class CandidateLists : std::uint8_t { kept, left_out };

// The graph with its links as outcomes: one per authored link of every document with parsed
// content, documents in corpus order and links in link order within a document. `graph.links`
// stays empty. The outcomes point into the corpus, which must outlive them unchanged.
struct LinkTable {
    MemoryGraph graph;
    std::vector<LinkOutcome> outcomes;
};

}  // namespace tovra::memory::graph
