#pragma once

#include <cstdint>
#include <string_view>

namespace tovra::platform::commonmark::detail {

// Byte classes of the markdown syntax. Everything here is ASCII; Unicode classes live in
// unicode.hpp.

constexpr bool is_space_or_tab(char c) {
    return c == ' ' || c == '\t';
}
constexpr bool is_line_ending(char c) {
    return c == '\n' || c == '\r';
}
constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_ascii_alphanumeric(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c);
}
constexpr bool is_ascii_hex_digit(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Whitespace as inline syntax sees it: space, tab, line feed, line tabulation, form feed,
// carriage return.
constexpr bool is_ascii_whitespace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool is_ascii_punctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

// Control characters and space end a bare link destination.
constexpr bool is_ascii_control_or_space(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
}

// Length of the line ending at `pos` (0 when there is none).
inline std::uint32_t line_ending_length(std::string_view text, std::uint32_t pos) {
    if (pos >= text.size()) {
        return 0;
    }
    if (text[pos] == '\n') {
        return 1;
    }
    if (text[pos] == '\r') {
        return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    }
    return 0;
}

inline bool contains_line_ending(std::string_view text) {
    for (char c : text) {
        if (is_line_ending(c)) {
            return true;
        }
    }
    return false;
}

// True when `text` holds nothing but spaces and tabs.
inline bool is_blank(std::string_view text) {
    for (char c : text) {
        if (!is_space_or_tab(c)) {
            return false;
        }
    }
    return true;
}

inline bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (ascii_lower(text[i]) != ascii_lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

inline bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && starts_with_ignoring_case(a, b);
}

}  // namespace tovra::platform::commonmark::detail
