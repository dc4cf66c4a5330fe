/*
 * Forward scanners over byte offsets that return the content span together with the position after
 * the construct, so a caller can chain them. They step over a backslash and the ASCII punctuation
 * after it as a pair, so an escaped delimiter neither closes nor nests anything, and the backslash
 * stays in the span.
 */
#include "platform/commonmark/detail/link_syntax.hpp"

#include "platform/commonmark/detail/characters.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

constexpr std::uint32_t kMaxLabelCharacters = 999;

// The mask keeps the top two bits, which are 10 in a continuation byte. For the bytes C3 A9 only
// C3 counts, giving one character.
bool is_utf8_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::optional<ScannedPart> scan_angle_destination(std::string_view text, std::uint32_t pos) {
    std::uint32_t i = pos + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '>') {
            return ScannedPart{i + 1, {pos + 1, i}};
        }
        if (c == '<' || is_line_ending(c)) {
            return std::nullopt;
        }
        // A backslash before a line ending advances by one only, so the line ending is still seen
        // and rejected. `<a\>b>` gives the content [1, 5) and the end 6.
        i += (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) ? 2 : 1;
    }
    return std::nullopt;
}

std::optional<ScannedPart> scan_bare_destination(std::string_view text, std::uint32_t pos) {
    std::uint32_t i = pos;
    int depth = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
            i += 2;
            continue;
        }
        if (is_ascii_control_or_space(c)) {
            break;
        }
        if (c == '(') {
            if (++depth > kMaxDestinationParentheses) {
                return std::nullopt;
            }
        } else if (c == ')') {
            // A `)` without a partner belongs to the surrounding construct and is left unread:
            // `b(c))` stops at 4, before the last one.
            if (depth == 0) {
                break;
            }
            --depth;
        }
        ++i;
    }
    if (i == pos || depth != 0) {
        return std::nullopt;
    }
    return ScannedPart{i, {pos, i}};
}

}  // namespace

std::uint32_t skip_spaces_and_tabs(std::string_view text, std::uint32_t pos) {
    while (pos < text.size() && is_space_or_tab(text[pos])) {
        ++pos;
    }
    return pos;
}

std::uint32_t skip_spaces_and_one_line_ending(std::string_view text, std::uint32_t pos) {
    pos = skip_spaces_and_tabs(text, pos);
    // A second line ending stays unread, so a blank line is not crossed and the scanner called
    // next meets the line ending.
    if (const std::uint32_t ending = line_ending_length(text, pos)) {
        pos = skip_spaces_and_tabs(text, pos + ending);
    }
    return pos;
}

std::optional<ScannedPart> scan_link_label(std::string_view text, std::uint32_t pos) {
    if (pos >= text.size() || text[pos] != '[') {
        return std::nullopt;
    }
    std::uint32_t characters = 0;
    bool has_content = false;
    std::uint32_t i = pos + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ']') {
            if (!has_content) {
                return std::nullopt;
            }
            return ScannedPart{i + 1, {pos + 1, i}};
        }
        if (c == '[') {
            return std::nullopt;
        }
        if (!is_ascii_whitespace(c)) {
            has_content = true;
        }
        if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
            characters += 2;
            i += 2;
        } else {
            characters += is_utf8_continuation(c) ? 0 : 1;
            ++i;
        }
        // Tested after each step, so 999 characters pass and the 1000th fails. It also bounds the
        // scan when no bracket closes the label.
        if (characters > kMaxLabelCharacters) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<ScannedPart> scan_link_destination(std::string_view text, std::uint32_t pos) {
    if (pos >= text.size()) {
        return std::nullopt;
    }
    if (text[pos] == '<') {
        return scan_angle_destination(text, pos);
    }
    return scan_bare_destination(text, pos);
}

std::optional<ScannedPart> scan_link_title(std::string_view text, std::uint32_t pos,
                                           bool* unclosed) {
    if (pos >= text.size()) {
        return std::nullopt;
    }
    const char open = text[pos];
    char close = 0;
    if (open == '"' || open == '\'') {
        close = open;
    } else if (open == '(') {
        close = ')';
    } else {
        return std::nullopt;
    }
    std::uint32_t i = pos + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
            i += 2;
            continue;
        }
        if (c == close) {
            return ScannedPart{i + 1, {pos + 1, i}};
        }
        // Fails without setting `unclosed`, since a closing parenthesis may still follow.
        if (open == '(' && c == '(') {
            return std::nullopt;
        }
        ++i;
    }
    // Only running off the end of the text proves that no closer follows. The flag is not cleared
    // on other paths, so the caller must initialise it.
    if (unclosed != nullptr) {
        *unclosed = true;
    }
    return std::nullopt;
}

}  // namespace tovra::platform::commonmark::detail
