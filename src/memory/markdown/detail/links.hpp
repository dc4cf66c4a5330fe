#pragma once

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
class MarkdownLinkPass {
  public:
    MarkdownLinkPass(std::string_view text, const LineIndex& index);

    void on(const platform::commonmark::Event& event);

    std::vector<MarkdownLink> take() { return std::move(links_); }

  private:
    struct ActiveLink {
        std::string_view destination;  // owned by the parser, which outlives the walk
        std::string text;
        platform::commonmark::Range range;
        platform::commonmark::LinkType link_type = platform::commonmark::LinkType::inline_link;
    };

    void finish();

    std::string_view text_;
    const LineIndex& index_;
    std::optional<ActiveLink> active_;
    std::vector<MarkdownLink> links_;
};

// The markdown links of a whole text, from a parser pass of their own.
std::vector<MarkdownLink> extract_markdown_links(std::string_view text, const LineIndex& index);

}  // namespace tovra::memory::markdown::detail
