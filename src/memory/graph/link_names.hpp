#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "memory/graph/models.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::graph {

namespace detail {
class DocumentTargets;
}

// Where a link leads as far as the names of the documents tell: its status and the corpus
// position of the one document it names (kNoDocument when it names none or several).
struct NamedOutcome {
    static constexpr std::uint32_t kNoDocument = UINT32_MAX;

    ResolutionStatus status = ResolutionStatus::unresolved;
    std::uint32_t document = kNoDocument;

    friend bool operator==(const NamedOutcome&, const NamedOutcome&) = default;
};

// The names every document of a corpus answers to, taken from discovery before any document is
// loaded, so that links can be resolved to documents while the corpus is still being loaded.
// The names are read as link resolution reads them (`resolve_link_table`), and positions are the
// corpus positions the documents will have when they load in the order given. A link with a
// heading fragment resolves here to the document alone: only its heading, read once the target
// is loaded, tells whether it resolves to a section, or not at all.
class LinkNames {
  public:
    // Copies the names: the documents may go before these.
    explicit LinkNames(std::span<const source::DiscoveredDocument> documents);
    LinkNames(LinkNames&&) noexcept;
    LinkNames& operator=(LinkNames&&) noexcept;
    ~LinkNames();

    std::size_t documents() const;
    // The identity of the document at `position`.
    std::string_view identity(std::size_t position) const;

    // The outcome of `link`, written in the document at `linking`, by names.
    NamedOutcome resolve(std::size_t linking, const LinkView& link) const;

  private:
    std::unique_ptr<const detail::DocumentTargets> targets_;
};

}  // namespace tovra::memory::graph
