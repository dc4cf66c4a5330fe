/*
 * Turns one backslash escape of a string or bytes literal into a kind, a length and a value.
 * read_escape looks at the character after the backslash, answers the fixed escapes itself and
 * passes the hexadecimal, octal and named forms to helpers. They hold no state and report a
 * malformed escape in the result, so the caller decides what to do and moves on by the returned
 * length.
 */
#include "platform/python_syntax/detail/escapes.hpp"

#include "platform/python_syntax/detail/unicode_names.hpp"

namespace tovra::platform::python_syntax::detail {
namespace {

int hex_digit(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool is_octal(char c) noexcept {
    return c >= '0' && c <= '7';
}

Escape character(std::size_t length, char32_t value) {
    return {EscapeKind::character, length, value, {}};
}

Escape failure(std::size_t length, std::string_view message) {
    return {EscapeKind::error, length, 0, message};
}

// \xhh, \uhhhh, \Uhhhhhhhh: exactly `digits` hexadecimal digits after the letter.
Escape hexadecimal(std::string_view text, std::size_t position, std::size_t digits,
                   std::string_view message) {
    // The length starts at 2 for the backslash and the letter and grows with each good digit, so a
    // failure spans just what was read: \x4g fails with length 3. Eight digits fill the 32 bits of
    // the value exactly, so the shift loses nothing.
    char32_t value = 0;
    std::size_t length = 2;
    for (std::size_t i = 0; i < digits; ++i, ++length) {
        const std::size_t at = position + length;
        const int digit = at < text.size() ? hex_digit(text[at]) : -1;
        if (digit < 0) {
            return failure(length, message);
        }
        value = (value << 4) | static_cast<char32_t>(digit);
    }
    if (value > 0x10FFFF) {
        return failure(length, "the \\U escape is beyond U+10FFFF, the last Unicode character");
    }
    return character(length, value);
}

// Takes one to three digits and cannot fail, since the caller has already seen the first. In a str
// \777 gives 511; in bytes the mask keeps the low eight bits, which gives 255.
Escape octal(std::string_view text, std::size_t position, bool bytes) {
    char32_t value = 0;
    std::size_t length = 1;
    while (length < 4 && position + length < text.size() && is_octal(text[position + length])) {
        value = value * 8 + static_cast<char32_t>(text[position + length] - '0');
        ++length;
    }
    return character(length, bytes ? (value & 0xFF) : value);
}

// Character names hold letters, digits, spaces and hyphens only, so the search for the closing
// brace never runs past the end of the literal.
bool is_name_character(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-';
}

Escape named(std::string_view text, std::size_t position) {
    constexpr std::string_view kMalformed = "a \\N escape needs a character name in braces";
    const std::size_t open = position + 2;
    if (open >= text.size() || text[open] != '{') {
        return failure(2, kMalformed);
    }
    std::size_t close = open + 1;
    while (close < text.size() && is_name_character(text[close])) {
        ++close;
    }
    // Empty braces are malformed too. The failure ends before the character that stopped the
    // search, while an unknown name is reported with its closing brace.
    if (close >= text.size() || text[close] != '}' || close == open + 1) {
        return failure(close - position, kMalformed);
    }
    const auto found = lookup_character_name(text.substr(open + 1, close - open - 1));
    if (!found) {
        return failure(close + 1 - position, "unknown character name in a \\N escape");
    }
    // The length covers both braces: for \N{BULLET} the closing brace is 9 past the backslash, so
    // 10 bytes are read.
    return character(close + 1 - position, *found);
}

}  // namespace

Escape read_escape(std::string_view text, std::size_t position, bool bytes) {
    // A backslash at the very end has nothing to escape and is returned as kept, with length 1.
    if (position + 1 >= text.size()) {
        return {};
    }
    const char c = text[position + 1];
    switch (c) {
        case '\n':
            return {EscapeKind::line_continuation, 2, 0, {}};
        case '\r': {
            // A carriage return and line feed form one line break, so the escape is 3 long and no
            // line feed is left behind in the value.
            const bool crlf = position + 2 < text.size() && text[position + 2] == '\n';
            return {EscapeKind::line_continuation, crlf ? 3u : 2u, 0, {}};
        }
        case '\\':
        case '\'':
        case '"':
            return character(2, static_cast<char32_t>(c));
        case 'a':
            return character(2, 0x07);
        case 'b':
            return character(2, 0x08);
        case 'f':
            return character(2, 0x0C);
        case 'n':
            return character(2, 0x0A);
        case 'r':
            return character(2, 0x0D);
        case 't':
            return character(2, 0x09);
        case 'v':
            return character(2, 0x0B);
        case 'x':
            return hexadecimal(text, position, 2, "a \\x escape needs two hexadecimal digits");
        default:
            break;
    }
    if (is_octal(c)) {
        return octal(text, position, bytes);
    }
    if (!bytes) {
        if (c == 'u') {
            return hexadecimal(text, position, 4, "a \\u escape needs four hexadecimal digits");
        }
        if (c == 'U') {
            return hexadecimal(text, position, 8, "a \\U escape needs eight hexadecimal digits");
        }
        if (c == 'N') {
            return named(text, position);
        }
    }
    return {};
}

}  // namespace tovra::platform::python_syntax::detail
