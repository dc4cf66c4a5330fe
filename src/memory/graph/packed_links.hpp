#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/graph/models.hpp"
#include "memory/markdown/models.hpp"

namespace tovra::memory::graph {

// The links and headings of a corpus's documents as link resolution, the link rows and the
// placing of link problems read them, packed for a build that keeps them after the rest of each
// document is gone: each document's links and headings are one run of bytes (numbers in 7-bit
// groups, texts inline) in blocks that never move, so every text a view gives stays where it is
// for as long as the packed links live.
class PackedLinks {
  public:
    // Reads the links of one document, one after another.
    class Cursor {
      public:
        // Fills `link` with the next link; false after the last.
        bool next(LinkView& link);
        // The same for what resolution reads of the next link; the rest is passed over.
        bool next_target(LinkTargetView& link);

      private:
        friend class PackedLinks;
        const unsigned char* at_ = nullptr;
        std::size_t left_ = 0;  // links not yet read
    };

    // The source lines of one document's links, read in one pass over them: what places any
    // number of the document's link problems.
    class LinkLines {
      public:
        // The line of the link with the ordinal: the link at position ordinal - 1 when it has
        // that ordinal, else the last with it; nothing when no link has it.
        std::optional<std::uint64_t> line(std::uint64_t ordinal) const;

      private:
        friend class PackedLinks;
        std::vector<std::uint64_t> ordinals_;  // by position
        std::vector<std::uint64_t> lines_;
        // The last line of each ordinal: made only when some link is not at the position of its
        // ordinal (never, for links as parsing numbers them).
        std::unordered_map<std::uint64_t, std::uint64_t> last_lines_;
    };

    PackedLinks() = default;
    PackedLinks(PackedLinks&& other) noexcept { *this = std::move(other); }
    PackedLinks& operator=(PackedLinks&& other) noexcept;

    // The links and headings of the documents, in the same order.
    static PackedLinks of(std::span<const corpus::CorpusDocument> documents);

    // Adds the next document: its links, each with the section that holds its start (as
    // `markdown::SectionLocator` finds it), and its headings, each with the section it opens; a
    // document without parsed content adds only its place.
    void add(const markdown::ParsedMarkdown* parsed);
    // Adds the documents of `other` after these, taking its storage (nothing is copied: the views
    // its documents gave stay valid).
    void append(PackedLinks&& other);

    std::size_t documents() const { return documents_.size(); }
    std::size_t links() const { return links_; }  // of every document

    // Whether the document at the position came with parsed content.
    bool parsed(std::size_t document) const { return documents_[document] != nullptr; }

    // The links of the document in link order; none for a document without parsed content.
    Cursor links_of(std::size_t document) const;
    // The number of those links.
    std::size_t link_count(std::size_t document) const;

    // The headings of the document in document order.
    std::vector<HeadingView> headings_of(std::size_t document) const;
    // The same into `headings`, whose storage is reused.
    void headings_of(std::size_t document, std::vector<HeadingView>& headings) const;

    // The lines of the document's links; none for a document without parsed content.
    LinkLines link_lines(std::size_t document) const;
    // The links that `link_lines` has read, in all: what tests compare with the number of links
    // to see that placing link problems reads each document's links once.
    std::size_t lines_read() const { return lines_read_.load(std::memory_order_relaxed); }

  private:
    // Room for `size` bytes that never moves.
    unsigned char* reserve(std::size_t size);

    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    unsigned char* free_ = nullptr;  // the unused end of the last block
    std::size_t left_ = 0;
    std::vector<const unsigned char*> documents_;  // null without parsed content
    std::size_t links_ = 0;
    mutable std::atomic<std::size_t> lines_read_ = 0;
};

}  // namespace tovra::memory::graph
