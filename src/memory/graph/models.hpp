#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/graph/large_pages.hpp"
#include "memory/graph/types.hpp"
#include "memory/markdown/models.hpp"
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

// One authored link as packed links give it back (`PackedLinks`): the values of the link, with
// its texts as views into the packed texts, and the section that holds its start.
struct LinkView {
    std::optional<std::uint64_t> list_item_ordinal;
    std::optional<std::uint64_t> section;  // 0 for the preamble; nothing outside both
    std::string_view target;
    std::string_view raw_source;
    std::optional<std::string_view> alias;
    std::optional<std::string_view> display_text;
    std::optional<std::string_view> heading_fragment;
    std::uint64_t ordinal = 0;
    std::uint64_t source_line = 1;
    markdown::SourceRange range;
    markdown::LinkSyntaxKind syntax_kind = markdown::LinkSyntaxKind::markdown;
    markdown::RelationshipKind relationship_kind = markdown::RelationshipKind::none;
};

// What link resolution reads of an authored link (`PackedLinks::Cursor::next_target`): the
// values of `LinkView` that tell where it leads, with the same views.
struct LinkTargetView {
    std::string_view target;
    std::optional<std::string_view> heading_fragment;
    std::uint64_t ordinal = 0;
    markdown::LinkSyntaxKind syntax_kind = markdown::LinkSyntaxKind::markdown;
    markdown::RelationshipKind relationship_kind = markdown::RelationshipKind::none;
};

// One heading as link resolution reads it: its text and slug as views into the packed texts, and
// the section it opens (nothing for the title).
struct HeadingView {
    std::string_view text;
    std::string_view slug;
    std::optional<std::uint64_t> section;
};

// One problem of the graph as the index build keeps it: its kind and where it lies, by position;
// its message is the fixed one of its kind (`message_of`) and its lists are left out.
struct GraphProblem {
    std::size_t document = 0;  // corpus position of the linking document, or for a cycle of the
                               // first document with the identity of its smallest member
    std::uint64_t link_ordinal = 0;  // of the link; unused for a cycle
    GraphDiagnosticKind kind = GraphDiagnosticKind::unresolved_document_target;

    friend bool operator==(const GraphProblem&, const GraphProblem&) = default;
};

// The graph as the index build reads it: one outcome per authored link of every document with
// parsed content, documents in corpus order and links in link order within a document, and the
// problems of the graph in no particular order. The outcomes point into the corpus, which must
// outlive them unchanged.
struct LinkTable {
    Array<LinkOutcome> outcomes;
    Array<GraphProblem> problems;
};

}  // namespace tovra::memory::graph
