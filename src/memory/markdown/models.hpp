#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory/markdown/types.hpp"
#include "platform/text/source_range.hpp"

namespace tovra::memory::markdown {

// Where a record lies in its document: bytes [start_byte, end_byte) of the text and the
// half-open range [start_line, end_line) of its 1-based lines.
using platform::text::SourceRange;

// One heading of any level.
struct MarkdownHeading {
    std::string text;                        // inline text, trimmed
    std::string slug;                        // slug of `text`
    std::string raw_markdown;                // exact source; empty off character boundaries
    std::optional<std::string> phase_key;    // "2" of "Phase 2: Rollout"
    std::optional<std::string> phase_title;  // "Rollout" of "Phase 2: Rollout"
    std::uint64_t ordinal = 0;
    // The innermost enclosing heading (the last one before it of a lower level), 0 for none: the
    // path of enclosing headings' texts is its parent's path then its own text (heading_path.hpp).
    std::uint64_t parent_ordinal = 0;
    SourceRange range;
    SemanticKind semantic_kind = SemanticKind::none;
    std::uint8_t level = 1;

    friend bool operator==(const MarkdownHeading&, const MarkdownHeading&) = default;
};

// The body that a heading other than the title opens, up to the next heading of any level.
struct MarkdownSection {
    std::string raw_markdown;  // exact source; empty off character boundaries
    std::string plain_text;
    std::uint64_t ordinal = 0;  // 1-based; 0 stands for the preamble, never listed
    std::uint64_t heading_ordinal = 0;
    SourceRange range;

    friend bool operator==(const MarkdownSection&, const MarkdownSection&) = default;
};

// The checkbox at the start of a list item: "[x]" gives raw "x" and state done.
struct Checkbox {
    std::string checkbox_raw;
    CheckboxState checkbox_state = CheckboxState::open;

    friend bool operator==(const Checkbox&, const Checkbox&) = default;
};

// One item of an ordered or unordered list at any depth.
struct MarkdownListItem {
    std::optional<std::uint64_t> ordered_number;   // start number plus position; unordered: none
    std::optional<std::uint64_t> parent_ordinal;   // innermost enclosing item
    std::optional<std::uint64_t> section_ordinal;  // 0 for the preamble
    std::string raw_markdown;                      // exact source without trailing white space
    std::string plain_text;                        // own inline text, without nested items
    std::optional<Checkbox> checkbox;
    std::optional<std::string> leading_key;  // "depends-on" of "depends-on: [[x]]"
    std::uint64_t ordinal = 0;               // order in which the items open
    std::uint64_t nesting_depth = 0;         // enclosing lists minus one
    std::uint64_t source_line = 1;
    SourceRange range;  // the whole item, nested content included
    ListKind kind = ListKind::unordered;
    RelationshipKind relationship_kind = RelationshipKind::none;

    friend bool operator==(const MarkdownListItem&, const MarkdownListItem&) = default;
};

// One fenced or indented code block.
struct MarkdownCodeBlock {
    std::string code;                        // content lines, each with its line feed
    std::string raw_markdown;                // exact source, fences included
    std::optional<std::string> info_string;  // fenced blocks only, trimmed, never empty
    std::optional<std::string> language;     // first word of `info_string`
    std::uint64_t ordinal = 0;
    std::uint64_t source_line = 1;
    SourceRange range;
    bool indented = false;

    friend bool operator==(const MarkdownCodeBlock&, const MarkdownCodeBlock&) = default;
};

// One authored link of any syntax.
struct MarkdownLink {
    std::optional<std::uint64_t> list_item_ordinal;  // deepest item whose range holds the link
    std::string target;                              // without the heading fragment; may be empty
    std::string raw_source;                          // exact source; empty off character boundaries
    std::optional<std::string> alias;                // after the bar of a wiki link or embed
    std::optional<std::string> display_text;         // what a reader sees
    std::optional<std::string> heading_fragment;     // after the first "#"
    std::uint64_t ordinal = 0;
    std::uint64_t source_line = 1;
    SourceRange range;
    LinkSyntaxKind syntax_kind = LinkSyntaxKind::markdown;
    RelationshipKind relationship_kind = RelationshipKind::none;

    friend bool operator==(const MarkdownLink&, const MarkdownLink&) = default;
};

// One "#tag".
struct MarkdownTag {
    std::string name;        // without the "#"
    std::string raw_source;  // "#" followed by `name`
    std::uint64_t ordinal = 0;
    std::uint64_t source_line = 1;
    SourceRange range;  // from the "#" to the end of the name

    friend bool operator==(const MarkdownTag&, const MarkdownTag&) = default;
};

// Everything the memory side keeps of one markdown document. Owns all its texts.
struct ParsedMarkdown {
    std::string raw_markdown;       // the whole text, unchanged
    std::string plain_text;         // plain text of the whole text
    std::string preamble_markdown;  // from the title heading's end to the first deeper heading
    std::string preamble_plain_text;
    std::vector<MarkdownHeading> headings;     // document order
    std::vector<MarkdownSection> sections;     // one per heading but the title heading
    std::vector<MarkdownListItem> list_items;  // opening order: parents before children
    std::vector<MarkdownCodeBlock> code_blocks;
    std::vector<MarkdownLink> links;   // by (start_byte, end_byte), de-duplicated
    std::vector<MarkdownTag> tags;     // by start
    std::optional<std::string> title;  // text of the first level-1 heading when not empty

    friend bool operator==(const ParsedMarkdown&, const ParsedMarkdown&) = default;
};

}  // namespace tovra::memory::markdown
