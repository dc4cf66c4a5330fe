#include "memory/graph/detail/link_resolution.hpp"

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

using Outcome = LinkOutcome;

ResolvedLink resolved_link(const CorpusDocument& linking, const LinkView& link,
                           const Outcome& outcome) {
    ResolvedLink resolved;
    resolved.source_identity = linking.document.identity;
    resolved.link_ordinal = link.ordinal;
    resolved.target = link.target;
    if (link.heading_fragment) {
        resolved.heading_fragment.emplace(*link.heading_fragment);
    }
    resolved.status = outcome.status;
    if (outcome.document != nullptr) {
        resolved.resolved_identity = outcome.document->document.identity;
    }
    resolved.resolved_section_ordinal = outcome.section;
    resolved.relationship_kind = link.relationship_kind;
    return resolved;
}

GraphDiagnostic link_diagnostic(const CorpusDocument& linking, const LinkTargetView& link,
                                GraphDiagnosticKind kind) {
    GraphDiagnostic diagnostic;
    diagnostic.source_identity = linking.document.identity;
    diagnostic.link_ordinal = link.ordinal;
    diagnostic.kind = kind;
    diagnostic.target.emplace(link.target);
    if (link.heading_fragment) {
        diagnostic.heading_fragment.emplace(*link.heading_fragment);
    }
    diagnostic.message = std::string(message_of(kind));
    return diagnostic;
}

// Resolves the links of one document after another, building the heading index of a target
// document the first time a fragment names one of its headings.
class Resolver {
  public:
    Resolver(const corpus::MemoryCorpus& corpus, const PackedLinks& links,
             const DocumentTargets& targets, Detail detail, LinkResolution& into)
        : corpus_(corpus),
          links_(links),
          targets_(targets),
          detailed_(detail == Detail::diagnostics),
          into_(into),
          headings_(corpus.documents.size()) {}

    void resolve_document(std::size_t linking) {
        PackedLinks::Cursor links = links_.links_of(linking);
        for (LinkTargetView link; links.next_target(link);) {
            if (link.relationship_kind == markdown::RelationshipKind::depends_on) {
                into_.depends_on.push_back({linking, into_.outcomes.size(), link.ordinal,
                                            link.target, link.heading_fragment});
            }
            into_.outcomes.push_back(resolve_link(linking, link));
        }
    }

  private:
    // Records a problem of the link; gives the diagnostic to complete when diagnostics are made.
    GraphDiagnostic* report(std::size_t linking, const LinkTargetView& link,
                            GraphDiagnosticKind kind) {
        if (!detailed_) {
            into_.problems.push_back({linking, link.ordinal, kind});
            return nullptr;
        }
        return &into_.diagnostics.emplace_back(
            link_diagnostic(corpus_.documents[linking], link, kind));
    }

    Outcome resolve_link(std::size_t linking, const LinkTargetView& link) {
        if (link.syntax_kind == LinkSyntaxKind::external_url) {
            return {ResolutionStatus::external, nullptr, std::nullopt};
        }
        const std::uint32_t self[] = {static_cast<std::uint32_t>(linking)};
        const std::span<const std::uint32_t> candidates =
            link.target.empty() && link.heading_fragment
                ? std::span<const std::uint32_t>(self)
                : targets_.resolve(linking, link.target).documents;
        if (candidates.empty()) {
            report(linking, link, GraphDiagnosticKind::unresolved_document_target);
            return {};
        }
        if (candidates.size() > 1) {
            if (GraphDiagnostic* diagnostic =
                    report(linking, link, GraphDiagnosticKind::ambiguous_document_target)) {
                diagnostic->candidate_identities.reserve(candidates.size());
                for (const std::uint32_t candidate : candidates) {
                    diagnostic->candidate_identities.push_back(
                        corpus_.documents[candidate].document.identity);
                }
            }
            return {ResolutionStatus::ambiguous, nullptr, std::nullopt};
        }
        const CorpusDocument& target = corpus_.documents[candidates.front()];
        if (!link.heading_fragment) {
            return {ResolutionStatus::resolved, &target, std::nullopt};
        }
        return resolve_heading(linking, link, candidates.front());
    }

    Outcome resolve_heading(std::size_t linking, const LinkTargetView& link,
                            std::size_t target_position) {
        const CorpusDocument& target = corpus_.documents[target_position];
        const std::string_view fragment = *link.heading_fragment;
        HeadingTargets* headings =
            links_.parsed(target_position) && !fragment.starts_with('^')
                ? &headings_of(target_position)
                : nullptr;
        const std::span<const HeadingTargets::Name> matches =
            headings != nullptr ? headings->resolve(fragment)
                                : std::span<const HeadingTargets::Name>();
        if (matches.size() == 1) {
            return {ResolutionStatus::resolved, &target,
                    headings->section_of(matches.front().position)};
        }
        const bool ambiguous = matches.size() > 1;
        if (GraphDiagnostic* diagnostic =
                report(linking, link,
                       ambiguous ? GraphDiagnosticKind::ambiguous_heading_target
                                 : GraphDiagnosticKind::unresolved_heading_target)) {
            diagnostic->candidate_identities.push_back(target.document.identity);
            for (const HeadingTargets::Name& match : matches) {
                diagnostic->candidate_section_ordinals.push_back(
                    headings->section_of(match.position));
            }
        }
        return {ambiguous ? ResolutionStatus::ambiguous : ResolutionStatus::unresolved, &target,
                std::nullopt};
    }

    HeadingTargets& headings_of(std::size_t position) {
        std::unique_ptr<HeadingTargets>& headings = headings_[position];
        if (!headings) {
            headings = std::make_unique<HeadingTargets>(links_.headings_of(position));
        }
        return *headings;
    }

    const corpus::MemoryCorpus& corpus_;
    const PackedLinks& links_;
    const DocumentTargets& targets_;
    bool detailed_;
    LinkResolution& into_;
    std::vector<std::unique_ptr<HeadingTargets>> headings_;  // by corpus position
};

}  // namespace

std::vector<ResolvedLink> resolved_links(const corpus::MemoryCorpus& corpus,
                                         const PackedLinks& links,
                                         std::span<const LinkOutcome> outcomes) {
    std::vector<ResolvedLink> resolved;
    resolved.reserve(outcomes.size());
    for (std::size_t i = 0; i < links.documents(); ++i) {
        PackedLinks::Cursor cursor = links.links_of(i);
        for (LinkView link; cursor.next(link);) {
            if (resolved.size() == outcomes.size()) {
                return resolved;
            }
            resolved.push_back(resolved_link(corpus.documents[i], link, outcomes[resolved.size()]));
        }
    }
    return resolved;
}

LinkResolution resolve_links(const corpus::MemoryCorpus& corpus, const PackedLinks& links,
                             const DocumentTargets& targets, Detail detail) {
    LinkResolution resolution;
    resolution.outcomes.reserve(links.links());
    Resolver resolver(corpus, links, targets, detail, resolution);
    for (std::size_t i = 0; i < links.documents(); ++i) {
        if (links.parsed(i)) {
            resolver.resolve_document(i);
        }
    }
    return resolution;
}

}  // namespace tovra::memory::graph::detail
