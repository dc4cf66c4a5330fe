/*
 * Assembles a ParsedMarkdown without running the parser, so that tests of row writers choose
 * exactly which records they get. The constructor fixes the raw text and its line index; each
 * record method then finds its substring in that text through range(), numbers the record by its
 * place in its list and appends it. Calls chain, and their order sets the ordinals. Nothing checks
 * that the records agree with each other or with what a parser would produce.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "memory/markdown/models.hpp"
#include "platform/text/line_index.hpp"

namespace tovra::memory::engine::testing {

// Builds a parsed document by hand: records placed on the text by the substrings they cover.
class ParsedBuilder {
  public:
    // The index is built in the initialiser list, before the body moves the text away.
    explicit ParsedBuilder(std::string raw) : index_(raw) { parsed_.raw_markdown = std::move(raw); }

    // The range of the `occurrence`-th appearance of `text` (through `until` when given).
    markdown::SourceRange range(std::string_view text, std::string_view until = {},
                                int occurrence = 1) const {
        // Each search starts one byte after the previous match, so overlapping matches count. The
        // text must appear at least `occurrence` times, and `occurrence` starts at 1.
        std::size_t start = std::string::npos;
        for (int i = 0; i < occurrence; ++i) {
            start = parsed_.raw_markdown.find(text, start == std::string::npos ? 0 : start + 1);
        }
        std::size_t end = start + text.size();
        // The range stops where `until` begins, leaving it out, and "$" stands for the end of the
        // text. In "# A\nx\n# B\n", from "# A" until "# B" covers bytes 0 to 6. An `until` must
        // occur after the start.
        if (!until.empty()) {
            end = until == "$" ? parsed_.raw_markdown.size()
                               : parsed_.raw_markdown.find(until, start + 1);
        }
        return index_.source_range(start, end);
    }

    ParsedBuilder& heading(std::uint8_t level, std::string text, std::uint64_t parent_ordinal,
                           std::string_view source,
                           markdown::SemanticKind kind = markdown::SemanticKind::none) {
        markdown::MarkdownHeading heading;
        heading.text = std::move(text);
        // Copied from the field because the parameter has been moved from. The slug is the text
        // unchanged, not a lowercased or hyphenated form.
        heading.slug = heading.text;
        heading.parent_ordinal = parent_ordinal;
        heading.raw_markdown = std::string(source);
        // Ordinals count from 1: the size is read before the record is appended.
        heading.ordinal = parsed_.headings.size() + 1;
        heading.range = range(source);
        heading.semantic_kind = kind;
        heading.level = level;
        parsed_.headings.push_back(std::move(heading));
        return *this;
    }

    ParsedBuilder& section(std::uint64_t heading_ordinal, std::string_view from,
                           std::string_view until) {
        markdown::MarkdownSection section;
        section.range = range(from, until);
        section.raw_markdown = parsed_.raw_markdown.substr(
            section.range.start_byte, section.range.end_byte - section.range.start_byte);
        // A marker instead of real plain text: heading ordinal 2 gives "plain 2", which tells a
        // test whose section a row came from.
        section.plain_text = "plain " + std::to_string(heading_ordinal);
        section.ordinal = parsed_.sections.size() + 1;
        section.heading_ordinal = heading_ordinal;
        parsed_.sections.push_back(std::move(section));
        return *this;
    }

    ParsedBuilder& tag(std::string name, int occurrence = 1) {
        markdown::MarkdownTag tag;
        // Built before the name is moved below. The search is by substring, so "#a" also matches
        // the start of "#ab"; `occurrence` picks the right one.
        tag.raw_source = "#" + name;
        tag.range = range(tag.raw_source, {}, occurrence);
        tag.name = std::move(name);
        tag.ordinal = parsed_.tags.size() + 1;
        tag.source_line = tag.range.start_line;
        parsed_.tags.push_back(std::move(tag));
        return *this;
    }

    ParsedBuilder& item(std::string_view source, std::string_view until = {}) {
        markdown::MarkdownListItem item;
        item.range = range(source, until);
        item.raw_markdown = std::string(source);
        // Drops a two-byte marker such as "- "; a source shorter than two bytes throws. With
        // `until`, only the range grows, while both texts still come from `source`.
        item.plain_text = std::string(source.substr(2));
        item.ordinal = parsed_.list_items.size() + 1;
        item.source_line = item.range.start_line;
        parsed_.list_items.push_back(std::move(item));
        return *this;
    }

    ParsedBuilder& preamble(std::string markdown, std::string plain) {
        parsed_.preamble_markdown = std::move(markdown);
        parsed_.preamble_plain_text = std::move(plain);
        return *this;
    }

    // Mutable, so that a test can add records that have no method here, such as links.
    markdown::ParsedMarkdown& parsed() { return parsed_; }

  private:
    platform::text::LineIndex index_;
    markdown::ParsedMarkdown parsed_;
};

}  // namespace tovra::memory::engine::testing
