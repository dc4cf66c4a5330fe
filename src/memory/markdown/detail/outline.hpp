#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "memory/markdown/detail/line_index.hpp"
#include "memory/markdown/models.hpp"

namespace tovra::memory::markdown::detail {

// Bytes [start, end) of a document.
struct ByteSpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// How the headings divide a document.
struct Outline {
    std::optional<std::size_t> title_heading;  // index of the first level-1 heading
    ByteSpan preamble;  // from the title heading's end to the next heading of level 2 or deeper
    std::vector<MarkdownSection> sections;  // every heading but the title heading; no plain text
};

// The title heading, the preamble and the sections of a document whose headings are listed in
// document order. A section runs from its heading to the next heading of any level, so sections
// never nest; the title heading opens none.
Outline build_outline(const std::vector<MarkdownHeading>& headings, std::string_view text,
                      const LineIndex& index);

// The document's title: the first level-1 heading's text, when there is one and it is not empty.
std::optional<std::string> title_of(const std::vector<MarkdownHeading>& headings,
                                    const Outline& outline);

// The section ordinal of every list item: the section whose range holds the item's first byte,
// else 0 when the preamble does, else none. Sections are in document order and disjoint.
void assign_item_sections(std::vector<MarkdownListItem>& items,
                          const std::vector<MarkdownSection>& sections, ByteSpan preamble);

}  // namespace tovra::memory::markdown::detail
