#include "memory/graph/link_names.hpp"

#include "memory/graph/detail/document_targets.hpp"

namespace tovra::memory::graph {

LinkNames::LinkNames(std::span<const source::DiscoveredDocument> documents)
    : targets_(std::make_unique<const detail::DocumentTargets>(documents)) {}

LinkNames::LinkNames(LinkNames&&) noexcept = default;
LinkNames& LinkNames::operator=(LinkNames&&) noexcept = default;
LinkNames::~LinkNames() = default;

std::size_t LinkNames::documents() const {
    return targets_->documents();
}

std::string_view LinkNames::identity(std::size_t position) const {
    return targets_->identity(position);
}

// As link resolution decides, up to the heading of a fragment.
NamedOutcome LinkNames::resolve(std::size_t linking, const LinkView& link) const {
    if (link.syntax_kind == markdown::LinkSyntaxKind::external_url) {
        return {ResolutionStatus::external, NamedOutcome::kNoDocument};
    }
    const std::span<const std::uint32_t> candidates =
        targets_->candidates(linking, link.target, link.heading_fragment.has_value());
    if (candidates.empty()) {
        return {ResolutionStatus::unresolved, NamedOutcome::kNoDocument};
    }
    if (candidates.size() > 1) {
        return {ResolutionStatus::ambiguous, NamedOutcome::kNoDocument};
    }
    return {ResolutionStatus::resolved, candidates.front()};
}

}  // namespace tovra::memory::graph
