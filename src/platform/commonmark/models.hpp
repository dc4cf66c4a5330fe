#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/commonmark/types.hpp"

namespace tovra::platform::commonmark {

// Half-open byte range [start, end) of the parsed text.
struct Range {
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    friend bool operator==(const Range&, const Range&) = default;
};

// The syntax extensions beyond CommonMark. `memory_dialect()` switches on every one of them.
struct Options {
    bool tables = false;
    bool footnotes = false;
    bool strikethrough = false;
    bool task_lists = false;
    bool heading_attributes = false;  // `{#id .class key=value}` closing a heading
    bool alerts = false;              // block quotes opening with `[!NOTE]` and its kin
    bool definition_lists = false;

    static constexpr Options commonmark() { return {}; }
    static constexpr Options memory_dialect() { return {true, true, true, true, true, true, true}; }
};

// The attribute block of a heading, removed from the heading's text.
struct HeadingAttributes {
    std::optional<std::string_view> id;  // the last `#id`
    std::vector<std::string_view> classes;
    std::vector<std::pair<std::string_view, std::optional<std::string_view>>> attributes;
};

// One event of the stream. Which fields carry meaning depends on `kind` and `container`; the
// others hold their defaults. Every view lives as long as the parser that produced it.
//
// Ranges: a start event and its end event both carry the range of the whole element. Block
// elements cover whole lines, from their first significant byte through the line ending of
// their last line; inline elements cover their syntax exactly (a link from `[` through `)`, a
// code span with its backticks, emphasis with its delimiters). A text event covers the source
// bytes it came from (`&amp;` for "&").
struct Event {
    EventKind kind = EventKind::text;
    Container container = Container::paragraph;
    Range range;

    // text, code, html, inline_html: the content.
    std::string_view text;
    // footnote_reference and footnote_definition: the label as written.
    std::string_view label;
    // code_block: the info string of a fenced block (escapes resolved, trimmed).
    std::string_view info;
    // link, image: destination (escapes and references resolved, no percent-decoding) and title.
    std::string_view destination;
    std::string_view title;

    std::optional<std::uint64_t> list_start;        // list: present for ordered lists
    const HeadingAttributes* attributes = nullptr;  // heading: its attribute block, if any
    std::span<const Alignment> alignments;          // table: one per column

    std::uint8_t heading_level = 0;  // heading: 1 to 6
    bool tight = false;              // list, definition_list: paragraphs are not separated
    bool checked = false;            // task_list_marker
    LinkType link_type = LinkType::inline_link;
    CodeBlockKind code_block_kind = CodeBlockKind::indented;
    Alignment alignment = Alignment::none;  // table_cell
    AlertKind alert = AlertKind::none;      // block_quote
};

// How many blocks of each kind a text holds, by the container their events name (inline
// containers count none).
struct BlockCounts {
    std::array<std::size_t, static_cast<std::size_t>(Container::image) + 1> by_container{};

    std::size_t operator[](Container container) const {
        return by_container[static_cast<std::size_t>(container)];
    }
};

}  // namespace tovra::platform::commonmark
