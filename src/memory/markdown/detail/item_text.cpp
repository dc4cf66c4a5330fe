/*
 * Reads the conventions at the front of a list item: checkbox, plain text and leading key. The
 * checkbox comes from the raw source, past the list marker, while the other two come from text
 * collected from events. ListPass::close_item calls the three in that order, because the plain
 * text depends on whether a checkbox was found and the key is read from the plain text.
 */
#include "memory/markdown/detail/item_text.hpp"

#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::markdown::detail {

namespace unicode = platform::text;

namespace {

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// Offset just past the list marker that starts at `at`, or nothing when there is none.
std::optional<std::size_t> skip_list_marker(std::string_view source, std::size_t at) {
    if (at >= source.size()) {
        return std::nullopt;
    }
    const char c = source[at];
    if (c == '*' || c == '+' || c == '-') {
        return at + 1;
    }
    if (!is_ascii_digit(c)) {
        return std::nullopt;
    }
    // The search starts after the first digit: for "12. x" at offset 0 the dot is found at 2 and
    // the result is 3.
    const std::size_t terminator = source.find_first_of(".)", at + 1);
    if (terminator == std::string_view::npos) {
        return std::nullopt;
    }
    return terminator + 1;
}

bool white_space_at(std::string_view text, std::size_t at) {
    return at < text.size() && unicode::is_white_space(unicode::decode_code_point(text, at).value);
}

std::size_t skip_white_space(std::string_view text, std::size_t at) {
    while (white_space_at(text, at)) {
        // Steps by the decoded length, so a white-space character of several bytes is skipped
        // whole.
        at += unicode::decode_code_point(text, at).length;
    }
    return at;
}

CheckboxState state_of(char32_t c) {
    switch (c) {
        case U' ':
            return CheckboxState::open;
        case U'x':
        case U'X':
            return CheckboxState::done;
        case U'/':
            return CheckboxState::skipped;
        default:
            return CheckboxState::custom;
    }
}

bool is_key_character(char32_t c) {
    return c == U'_' || c == U'-' || unicode::is_alphanumeric(c);
}

}  // namespace

std::optional<Checkbox> read_checkbox(std::string_view item_source) {
    std::size_t at = item_source.find_first_not_of(" \t");
    const std::optional<std::size_t> after_marker =
        at == std::string_view::npos ? std::nullopt : skip_list_marker(item_source, at);
    if (!after_marker || !white_space_at(item_source, *after_marker)) {
        return std::nullopt;
    }
    at = skip_white_space(item_source, *after_marker);
    if (at >= item_source.size() || item_source[at] != '[' || at + 1 >= item_source.size()) {
        return std::nullopt;
    }
    // The inner character may take several bytes, so its decoded length locates the bracket: in "-
    // [x] a" the "[" is at 2, the character at 3 and the "]" at 4. In "- []" the "]" itself is
    // read as the inner character and no closing bracket follows, so there is no checkbox.
    const unicode::DecodedCodePoint inside = unicode::decode_code_point(item_source, at + 1);
    const std::size_t close = at + 1 + inside.length;
    if (close >= item_source.size() || item_source[close] != ']') {
        return std::nullopt;
    }
    // Without this test a link such as "[x](page)" at the start of an item would pass for a
    // checkbox.
    if (close + 1 < item_source.size() && !white_space_at(item_source, close + 1)) {
        return std::nullopt;
    }
    return Checkbox{std::string(item_source.substr(at + 1, inside.length)), state_of(inside.value)};
}

std::string item_plain_text(std::string_view collected, bool has_checkbox) {
    std::string_view text = unicode::trim(collected);
    // The collected text need not show the checkbox, so only a leading "[" is cut: "[/] call"
    // becomes "call".
    if (has_checkbox && !text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string_view::npos) {
            text = unicode::trim_start(text.substr(close + 1));
        }
    }
    return std::string(text);
}

std::optional<std::string> read_leading_key(std::string_view plain_text) {
    const std::size_t colon = plain_text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view key = unicode::trim(plain_text.substr(0, colon));
    if (key.empty()) {
        return std::nullopt;
    }
    // One character outside the set rejects the whole key, so "see also: x" has none because of
    // its inner space, while "owner : x" still gives "owner" after trimming.
    for (std::size_t at = 0; at < key.size();) {
        const unicode::DecodedCodePoint character = unicode::decode_code_point(key, at);
        if (!is_key_character(character.value)) {
            return std::nullopt;
        }
        at += character.length;
    }
    return std::string(key);
}

}  // namespace tovra::memory::markdown::detail
