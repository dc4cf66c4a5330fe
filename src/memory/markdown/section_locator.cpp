/*
 * Maps byte offsets of a parsed document to section ordinals, and works out which bytes and lines
 * the preamble covers. The preamble's byte range comes from the headings alone; the line numbers
 * are then counted from the raw text. The locator checks the order of the sections once, when it
 * is built, and that result picks bisection or a linear scan for each lookup. It keeps a reference
 * to the parsed document, which must outlive it and whose sections must not change meanwhile.
 */
#include "memory/markdown/section_locator.hpp"

#include <algorithm>

#include "platform/text/unicode.hpp"

namespace tovra::memory::markdown {
namespace {

// The range is half-open: the byte at `end_byte` is outside, so an empty range holds nothing.
bool holds(const MarkdownSection& section, std::uint64_t offset) {
    return section.range.start_byte <= offset && offset < section.range.end_byte;
}

bool sorted_and_disjoint(const std::vector<MarkdownSection>& sections) {
    for (std::size_t i = 1; i < sections.size(); ++i) {
        // Touching ranges pass, such as 0-10 and 10-20; a nested pair such as 0-30 and 10-20
        // fails. The second test matters only when the previous range ends before it starts.
        if (sections[i].range.start_byte < sections[i - 1].range.end_byte ||
            sections[i].range.start_byte < sections[i - 1].range.start_byte) {
            return false;
        }
    }
    return true;
}

// 1 + the number of line feeds in the first `count` bytes of the text (clamped to its length).
std::uint64_t line_of(const std::string& text, std::uint64_t count) {
    const auto end =
        text.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(count, text.size()));
    return 1 + static_cast<std::uint64_t>(std::count(text.begin(), end, '\n'));
}

}  // namespace

PreambleBounds preamble_bounds(const ParsedMarkdown& parsed) {
    PreambleBounds bounds{0, parsed.raw_markdown.size()};
    const auto& headings = parsed.headings;
    const auto title = std::find_if(headings.begin(), headings.end(),
                                    [](const auto& heading) { return heading.level == 1; });
    if (title != headings.end()) {
        bounds.start = title->range.end_byte;
    }
    // Headings before the title are passed over: with a level-2 heading at 0, the title at 10-18
    // and another level-2 heading at 40, the preamble is 18-40.
    const auto next = std::find_if(headings.begin(), headings.end(), [&](const auto& heading) {
        return heading.range.start_byte >= bounds.start && heading.level >= 2;
    });
    if (next != headings.end()) {
        bounds.end = next->range.start_byte;
    }
    return bounds;
}

std::optional<SourceRange> preamble_range(const ParsedMarkdown& parsed) {
    if (platform::text::trim(parsed.preamble_plain_text).empty()) {
        return std::nullopt;
    }
    const PreambleBounds bounds = preamble_bounds(parsed);
    const std::string& text = parsed.raw_markdown;
    const std::uint64_t start_line = line_of(text, bounds.start);
    const std::uint64_t end_line =
        bounds.end == bounds.start ? start_line : line_of(text, bounds.end - 1) + 1;
    return SourceRange{bounds.start, bounds.end, start_line, end_line};
}

SectionLocator::SectionLocator(const ParsedMarkdown& parsed)
    : parsed_(parsed),
      preamble_(preamble_bounds(parsed)),
      ordered_(sorted_and_disjoint(parsed.sections)) {}

std::optional<std::uint64_t> SectionLocator::locate(std::uint64_t offset) const {
    const auto& sections = parsed_.sections;
    if (ordered_) {
        // The only candidate is the last section that starts at or before the offset.
        const auto after = std::upper_bound(sections.begin(), sections.end(), offset,
                                            [](std::uint64_t value, const MarkdownSection& s) {
                                                return value < s.range.start_byte;
                                            });
        // `after` is the first section starting beyond the offset, so with starts 0, 10 and 20,
        // offset 15 tests the section at 10. When `after` is the beginning there is no section
        // before it to look at. An offset in a gap between sections falls through to the preamble
        // test.
        if (after != sections.begin() && holds(*std::prev(after), offset)) {
            return std::prev(after)->ordinal;
        }
    } else {
        const auto found = std::find_if(sections.begin(), sections.end(), [&](const auto& section) {
            return holds(section, offset);
        });
        if (found != sections.end()) {
            return found->ordinal;
        }
    }
    if (preamble_.start <= offset && offset < preamble_.end) {
        return 0;
    }
    return std::nullopt;
}

}  // namespace tovra::memory::markdown
