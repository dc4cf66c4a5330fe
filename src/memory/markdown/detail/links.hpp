#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/markdown/detail/line_index.hpp"
#include "memory/markdown/models.hpp"
#include "platform/commonmark/models.hpp"

namespace tovra::memory::markdown::detail {

// True when a link destination leaves the memory: a network path ("//host/...") or a scheme of
// ASCII letters, digits, "+", "-" and "." before a ":" that is not the first character.
bool has_external_form(std::string_view destination);

// Collects the markdown links of a document (autolinks included, images not) from its events,
// in the order they end. Ordinals are provisional; list items are attached later.
// The copies of reference destinations stay bounded: the parser resolves references only while
// their destinations and titles fit within max(text length, 100 000) bytes in all.
// During the walk each link is a small pending record whose destination and display text sit in
// one shared text; the full records are made once, in a list of their final size, by `take`.
class MarkdownLinkPass {
  public:
    MarkdownLinkPass(std::string_view text, const LineIndex& index);

    void on(const platform::commonmark::Event& event);

    std::size_t size() const { return pending_.size(); }

    // The links, in a list with room for `more` records besides them.
    std::vector<MarkdownLink> take(std::size_t more = 0);

  private:
    struct PendingLink {
        std::size_t destination_start = 0;  // in texts_, followed by the display text
        std::uint32_t destination_size = 0;
        std::uint32_t display_offset = 0;  // after the destination, trimmed
        std::uint32_t display_size = 0;
        platform::commonmark::Range range;
        platform::commonmark::LinkType link_type = platform::commonmark::LinkType::inline_link;
    };

    void start(const platform::commonmark::Event& event);
    void finish();
    MarkdownLink make(const PendingLink& pending, std::uint64_t ordinal) const;

    std::string_view text_;
    const LineIndex& index_;
    std::string texts_;  // destinations and display texts of the links, one after the other
    std::optional<PendingLink> active_;
    std::vector<PendingLink> pending_;
};

// The markdown links of a whole text, from a parser pass of their own.
std::vector<MarkdownLink> extract_markdown_links(std::string_view text, const LineIndex& index);

}  // namespace tovra::memory::markdown::detail
