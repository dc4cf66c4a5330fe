#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "memory/corpus/models.hpp"
#include "memory/graph/models.hpp"
#include "memory/graph/packed_links.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::graph {

namespace detail {
class DocumentTargets;
}

// Where a link leads as far as the names of the documents, and the headings of those already
// loaded, tell: its status, the corpus position of the one document it names (kNoDocument when
// it names none or several) and the section its heading opens.
struct NamedOutcome {
    static constexpr std::uint32_t kNoDocument = UINT32_MAX;

    ResolutionStatus status = ResolutionStatus::unresolved;
    std::uint32_t document = kNoDocument;
    std::optional<std::uint64_t> section;

    friend bool operator==(const NamedOutcome&, const NamedOutcome&) = default;
};

// The names every document of a corpus answers to, taken from discovery before any document is
// loaded, so that links can be resolved while the corpus is still being loaded. Links resolve
// as `resolve_link_table` resolves them, and positions are the corpus positions the documents
// will have when they load in the order given; but a link with a heading fragment to a document
// not loaded yet resolves here to the document alone: only its heading, read once the document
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

    // The outcome of `link`, written in the document at `linking`. `loaded` holds the packed
    // links and headings of the documents loaded so far, the first of the corpus; the index of
    // a document's headings is made the first time a fragment names one of them and kept.
    NamedOutcome resolve(std::size_t linking, const LinkView& link,
                         std::span<const PackedLinks::Document> loaded = {});

    // Gives back the heading indexes made so far; later fragments make them anew.
    void release_headings();

  private:
    friend LinkTable resolve_link_table(const corpus::MemoryCorpus& corpus,
                                        const PackedLinks& links, const LinkNames* names);
    const detail::DocumentTargets& targets() const;

    struct Indexes;
    std::unique_ptr<Indexes> indexes_;
};

}  // namespace tovra::memory::graph
