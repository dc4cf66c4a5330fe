/*
 * Splits a document at its headings into a title, a preamble and a flat list of sections, then
 * tells list items which part they are in. The headings must be in document order: section ends
 * are taken from the next heading, and assign_item_sections searches the sections by start offset.
 */
#include "memory/markdown/detail/outline.hpp"

#include <algorithm>

#include "memory/markdown/detail/source_text.hpp"
#include "memory/records/reserve_records.hpp"

namespace tovra::memory::markdown::detail {

namespace {

std::optional<std::size_t> first_title_heading(const std::vector<MarkdownHeading>& headings) {
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (headings[i].level == 1) {
            return i;
        }
    }
    return std::nullopt;
}

ByteSpan preamble_span(const std::vector<MarkdownHeading>& headings,
                       std::optional<std::size_t> title_heading, std::uint64_t length) {
    ByteSpan preamble{title_heading ? headings[*title_heading].range.end_byte : 0, length};
    for (const MarkdownHeading& heading : headings) {
        // Headings above the title are passed over. With a title ending at byte 8 and a level 2
        // heading at 40, the preamble is 8 to 40. Without a title it starts at 0, and without such
        // a heading it runs to the end of the text.
        if (heading.level >= 2 && heading.range.start_byte >= preamble.start) {
            preamble.end = heading.range.start_byte;
            break;
        }
    }
    return preamble;
}

MarkdownSection section_of(const MarkdownHeading& heading, std::uint64_t end, std::string_view text,
                           const LineIndex& index) {
    MarkdownSection section;
    section.range = index.source_range(heading.range.start_byte, end);
    section.raw_markdown = source_text(text, section.range);
    section.heading_ordinal = heading.ordinal;
    return section;
}

}  // namespace

Outline build_outline(const std::vector<MarkdownHeading>& headings, std::string_view text,
                      const LineIndex& index) {
    Outline outline;
    outline.title_heading = first_title_heading(headings);
    outline.preamble = preamble_span(headings, outline.title_heading, index.length());
    records::reserve_records(outline.sections, headings.size());
    for (std::size_t i = 0; i < headings.size(); ++i) {
        // An empty optional equals no index, so a document without a title gets a section for
        // every heading.
        if (i == outline.title_heading) {
            continue;
        }
        // The next heading ends the section whatever its level, so a section does not contain the
        // text of its subheadings.
        const std::uint64_t end =
            i + 1 < headings.size() ? headings[i + 1].range.start_byte : index.length();
        outline.sections.push_back(section_of(headings[i], end, text, index));
        // Set after the push, so the numbering starts at 1 and leaves 0 to stand for the preamble.
        outline.sections.back().ordinal = outline.sections.size();
    }
    return outline;
}

std::optional<std::string> title_of(const std::vector<MarkdownHeading>& headings,
                                    const Outline& outline) {
    // A title heading without text gives no title, though it still has no section of its own.
    if (!outline.title_heading || headings[*outline.title_heading].text.empty()) {
        return std::nullopt;
    }
    return headings[*outline.title_heading].text;
}

void assign_item_sections(std::vector<MarkdownListItem>& items,
                          const std::vector<MarkdownSection>& sections, ByteSpan preamble) {
    for (MarkdownListItem& item : items) {
        const std::uint64_t start = item.range.start_byte;
        // The last section that starts at or before the item is the only one that can hold it.
        const auto after = std::upper_bound(sections.begin(), sections.end(), start,
                                            [](std::uint64_t offset, const MarkdownSection& s) {
                                                return offset < s.range.start_byte;
                                            });
        // Sections are tried before the preamble, so they win where the two overlap: a later level
        // 1 heading opens a section but does not end the preamble. The end is checked because a
        // section above the title stops at the title, and an item below it belongs elsewhere.
        if (after != sections.begin() && start < std::prev(after)->range.end_byte) {
            item.section_ordinal = std::prev(after)->ordinal;
        } else if (preamble.start <= start && start < preamble.end) {
            item.section_ordinal = 0;
        } else {
            // Reached, for example, by an item above the title with no section before it.
            item.section_ordinal = std::nullopt;
        }
    }
}

}  // namespace tovra::memory::markdown::detail
