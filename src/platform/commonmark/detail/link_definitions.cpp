/*
 * Reads one link reference definition by chaining the label, destination and title scanners, each
 * starting from the position where the one before it ended. The result holds spans into the
 * caller's text, still escaped, so it means something only together with that text.
 */
#include "platform/commonmark/detail/link_definitions.hpp"

#include "platform/commonmark/detail/characters.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

// The end of the line at `pos` when only spaces and tabs remain on it.
std::optional<std::uint32_t> end_of_blank_rest(std::string_view text, std::uint32_t pos) {
    pos = skip_spaces_and_tabs(text, pos);
    if (pos >= text.size()) {
        return pos;
    }
    if (const std::uint32_t ending = line_ending_length(text, pos)) {
        return pos + ending;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ReferenceDefinition> parse_reference_definition(std::string_view text,
                                                              std::uint32_t pos) {
    const auto label = scan_link_label(text, pos);
    if (!label || label->end >= text.size() || text[label->end] != ':') {
        return std::nullopt;
    }
    const std::uint32_t destination_start = skip_spaces_and_one_line_ending(text, label->end + 1);
    const auto destination = scan_link_destination(text, destination_start);
    if (!destination) {
        return std::nullopt;
    }
    ReferenceDefinition definition{0, label->content, destination->content, std::nullopt};

    const std::uint32_t title_start = skip_spaces_and_one_line_ending(text, destination->end);
    // A title needs a gap before it: in `<a>"t"` nothing is skipped, the two positions are equal,
    // and the check below then rejects the whole definition.
    if (title_start > destination->end) {
        if (const auto title = scan_link_title(text, title_start)) {
            if (const auto end = end_of_blank_rest(text, title->end)) {
                definition.title = title->content;
                definition.end = *end;
                return definition;
            }
        }
    }
    // Reached without a usable title. In `[a]: b`, newline, `"t" x`, the text after the quote
    // spoils the title, yet the definition still ends at 7, after its first line.
    const auto end = end_of_blank_rest(text, destination->end);
    if (!end) {
        return std::nullopt;
    }
    definition.end = *end;
    return definition;
}

}  // namespace tovra::platform::commonmark::detail
