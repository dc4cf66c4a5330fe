#include "memory/graph/detail/link_resolution.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "memory/graph/detail/heading_targets.hpp"

namespace tovra::memory::graph::detail {
namespace {

using corpus::CorpusDocument;
using markdown::LinkSyntaxKind;
using markdown::MarkdownLink;

constexpr std::array<std::string_view, 6> kMessages = {
    "UnresolvedDocumentTarget for authored document target",
    "AmbiguousDocumentTarget for authored document target",
    "UnresolvedHeadingTarget for authored heading target",
    "AmbiguousHeadingTarget for authored heading target",
    "task depends on itself",
    "resolved task dependencies form a directed cycle",
};

// What a link came to: its status and, when one document was found, that document and the
// section of the one heading found.
struct Outcome {
    ResolutionStatus status = ResolutionStatus::unresolved;
    const CorpusDocument* document = nullptr;
    std::optional<std::uint64_t> section;
};

ResolvedLink resolved_link(const CorpusDocument& linking, const MarkdownLink& link,
                           const Outcome& outcome) {
    ResolvedLink resolved;
    resolved.source_identity = linking.document.identity;
    resolved.link_ordinal = link.ordinal;
    resolved.target = link.target;
    resolved.heading_fragment = link.heading_fragment;
    resolved.status = outcome.status;
    if (outcome.document != nullptr) {
        resolved.resolved_identity = outcome.document->document.identity;
    }
    resolved.resolved_section_ordinal = outcome.section;
    resolved.relationship_kind = link.relationship_kind;
    return resolved;
}

GraphDiagnostic link_diagnostic(const CorpusDocument& linking, const MarkdownLink& link,
                                GraphDiagnosticKind kind) {
    GraphDiagnostic diagnostic;
    diagnostic.source_identity = linking.document.identity;
    diagnostic.link_ordinal = link.ordinal;
    diagnostic.kind = kind;
    diagnostic.target = link.target;
    diagnostic.heading_fragment = link.heading_fragment;
    diagnostic.message = std::string(message_of(kind));
    return diagnostic;
}

// Resolves the links of one document after another, building the heading index of a target
// document the first time a fragment names one of its headings.
class Resolver {
  public:
    Resolver(const corpus::MemoryCorpus& corpus, const DocumentTargets& targets)
        : corpus_(corpus), targets_(targets), headings_(corpus.documents.size()) {}

    void resolve_document(std::size_t linking, LinkResolution& into) {
        const CorpusDocument& document = corpus_.documents[linking];
        for (const MarkdownLink& link : document.parsed->links) {
            const Outcome outcome = resolve_link(linking, link, into.diagnostics);
            into.links.push_back(resolved_link(document, link, outcome));
        }
    }

  private:
    Outcome resolve_link(std::size_t linking, const MarkdownLink& link,
                         std::vector<GraphDiagnostic>& diagnostics) {
        if (link.syntax_kind == LinkSyntaxKind::external_url) {
            return {ResolutionStatus::external, nullptr, std::nullopt};
        }
        const CorpusDocument& document = corpus_.documents[linking];
        const std::size_t self[] = {linking};
        const std::span<const std::size_t> candidates =
            link.target.empty() && link.heading_fragment
                ? std::span<const std::size_t>(self)
                : targets_.resolve(linking, link.target).documents;
        if (candidates.empty()) {
            diagnostics.push_back(
                link_diagnostic(document, link, GraphDiagnosticKind::unresolved_document_target));
            return {};
        }
        if (candidates.size() > 1) {
            GraphDiagnostic& diagnostic = diagnostics.emplace_back(
                link_diagnostic(document, link, GraphDiagnosticKind::ambiguous_document_target));
            for (const std::size_t candidate : candidates) {
                diagnostic.candidate_identities.push_back(
                    corpus_.documents[candidate].document.identity);
            }
            return {ResolutionStatus::ambiguous, nullptr, std::nullopt};
        }
        const CorpusDocument& target = corpus_.documents[candidates.front()];
        if (!link.heading_fragment) {
            return {ResolutionStatus::resolved, &target, std::nullopt};
        }
        return resolve_heading(document, link, candidates.front(), diagnostics);
    }

    Outcome resolve_heading(const CorpusDocument& document, const MarkdownLink& link,
                            std::size_t target_position,
                            std::vector<GraphDiagnostic>& diagnostics) {
        const CorpusDocument& target = corpus_.documents[target_position];
        const std::string& fragment = *link.heading_fragment;
        const HeadingTargets* headings =
            target.parsed && !fragment.starts_with('^') ? &headings_of(target_position) : nullptr;
        const std::span<const std::size_t> matches =
            headings != nullptr ? headings->resolve(fragment) : std::span<const std::size_t>();
        if (matches.size() == 1) {
            return {ResolutionStatus::resolved, &target, headings->section_of(matches.front())};
        }
        const bool ambiguous = matches.size() > 1;
        GraphDiagnostic& diagnostic = diagnostics.emplace_back(
            link_diagnostic(document, link,
                            ambiguous ? GraphDiagnosticKind::ambiguous_heading_target
                                      : GraphDiagnosticKind::unresolved_heading_target));
        diagnostic.candidate_identities.push_back(target.document.identity);
        for (const std::size_t match : matches) {
            diagnostic.candidate_section_ordinals.push_back(headings->section_of(match));
        }
        return {ambiguous ? ResolutionStatus::ambiguous : ResolutionStatus::unresolved, &target,
                std::nullopt};
    }

    const HeadingTargets& headings_of(std::size_t position) {
        std::unique_ptr<HeadingTargets>& headings = headings_[position];
        if (!headings) {
            headings = std::make_unique<HeadingTargets>(*corpus_.documents[position].parsed);
        }
        return *headings;
    }

    const corpus::MemoryCorpus& corpus_;
    const DocumentTargets& targets_;
    std::vector<std::unique_ptr<HeadingTargets>> headings_;  // by corpus position
};

}  // namespace

std::string_view message_of(GraphDiagnosticKind kind) {
    return kMessages[static_cast<std::size_t>(kind)];
}

LinkResolution resolve_links(const corpus::MemoryCorpus& corpus, const DocumentTargets& targets) {
    LinkResolution resolution;
    Resolver resolver(corpus, targets);
    for (std::size_t i = 0; i < corpus.documents.size(); ++i) {
        if (corpus.documents[i].parsed) {
            resolver.resolve_document(i, resolution);
        }
    }
    return resolution;
}

}  // namespace tovra::memory::graph::detail
