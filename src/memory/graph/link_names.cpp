/*
 * Resolves links by document name, and by heading once the target's headings can be read. The
 * document names are indexed once at construction; a document's headings are indexed on the first
 * fragment that needs them and kept in a slot by corpus position. The heading indexes share one
 * arena, so they are dropped together and built again on demand. Resolving can fill that cache, so
 * calls on one object share mutable state.
 */
#include "memory/graph/link_names.hpp"

#include <memory_resource>
#include <new>
#include <vector>

#include "memory/graph/detail/document_targets.hpp"
#include "memory/graph/detail/heading_targets.hpp"

namespace tovra::memory::graph {

struct LinkNames::Indexes {
    explicit Indexes(std::span<const source::DiscoveredDocument> documents)
        : targets(documents), headings(documents.size(), nullptr) {}

    // The heading indexes lie in the room, which goes after them.
    ~Indexes() { release_headings(); }

    // The arena gives back memory without destroying what lies in it, so each destructor is run by
    // hand first, while the storage still exists. Null slots make headings_of build afresh and let
    // a second call find nothing to destroy.
    void release_headings() {
        for (detail::HeadingTargets*& index : headings) {
            if (index != nullptr) {
                index->~HeadingTargets();
                index = nullptr;
            }
        }
        room.release();
        // Swapping with an empty vector gives up the capacity, which clear() would keep.
        std::vector<HeadingView>().swap(read);
    }

    Indexes(const Indexes&) = delete;
    Indexes& operator=(const Indexes&) = delete;

    detail::HeadingTargets& headings_of(std::size_t position, const PackedLinks::Document& loaded) {
        detail::HeadingTargets*& index = headings[position];
        if (index == nullptr) {
            loaded.headings(read);
            void* place = room.allocate(sizeof(detail::HeadingTargets),
                                        alignof(detail::HeadingTargets));
            // The slot is set only after the constructor returns, so one that throws leaves it
            // null and no destructor runs on a half-made index.
            index = new (place) detail::HeadingTargets(read, &room);
        }
        return *index;
    }

    const detail::DocumentTargets targets;
    std::pmr::monotonic_buffer_resource room;
    std::vector<detail::HeadingTargets*> headings;  // by position, made when first needed
    std::vector<HeadingView> read;                  // the headings of a document, read again
};

LinkNames::LinkNames(std::span<const source::DiscoveredDocument> documents)
    : indexes_(std::make_unique<Indexes>(documents)) {}

// Defaulted here, where Indexes is complete, because unique_ptr needs the full type to delete it.
// A moved-from object holds no indexes, so it must be assigned to again before its other methods
// are called.
LinkNames::LinkNames(LinkNames&&) noexcept = default;
LinkNames& LinkNames::operator=(LinkNames&&) noexcept = default;
LinkNames::~LinkNames() = default;

void LinkNames::release_headings() {
    indexes_->release_headings();
}

std::size_t LinkNames::documents() const {
    return indexes_->targets.documents();
}

const detail::DocumentTargets& LinkNames::targets() const {
    return indexes_->targets;
}

std::string_view LinkNames::identity(std::size_t position) const {
    return indexes_->targets.identity(position);
}

// As link resolution decides, but for the heading of a fragment to a document not loaded yet.
NamedOutcome LinkNames::resolve(std::size_t linking, const LinkView& link,
                                std::span<const PackedLinks::Document> loaded) {
    if (link.syntax_kind == markdown::LinkSyntaxKind::external_url) {
        return {ResolutionStatus::external, NamedOutcome::kNoDocument, std::nullopt};
    }
    const std::span<const std::uint32_t> candidates =
        indexes_->targets.candidates(linking, link.target, link.heading_fragment.has_value());
    if (candidates.empty()) {
        return {ResolutionStatus::unresolved, NamedOutcome::kNoDocument, std::nullopt};
    }
    if (candidates.size() > 1) {
        return {ResolutionStatus::ambiguous, NamedOutcome::kNoDocument, std::nullopt};
    }
    const std::uint32_t target = candidates.front();
    // With 3 documents loaded, a fragment link to position 5 resolves to that document without a
    // section.
    if (!link.heading_fragment || target >= loaded.size()) {
        return {ResolutionStatus::resolved, target, std::nullopt};
    }
    const std::string_view fragment = *link.heading_fragment;
    // The target position is kept here, so the caller can tell a failed fragment from an unknown
    // document.
    if (!loaded[target].parsed() || fragment.starts_with('^')) {
        return {ResolutionStatus::unresolved, target, std::nullopt};
    }
    detail::HeadingTargets& headings = indexes_->headings_of(target, loaded[target]);
    const auto matches = headings.resolve(fragment);
    if (matches.size() == 1) {
        return {ResolutionStatus::resolved, target, headings.section_of(matches.front().position)};
    }
    return {matches.empty() ? ResolutionStatus::unresolved : ResolutionStatus::ambiguous, target,
            std::nullopt};
}

}  // namespace tovra::memory::graph
