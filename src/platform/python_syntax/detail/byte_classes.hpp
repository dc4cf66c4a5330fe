#pragma once

#include <array>
#include <string_view>

namespace tovra::platform::python_syntax::detail {

// Tables of the bytes at which a scanning loop must stop and look closer. Non-ASCII bytes and NUL
// stop every loop, so that each of them is checked (UTF-8 form, refused NUL) exactly once.
using ByteTable = std::array<bool, 256>;

constexpr ByteTable stop_table(std::string_view stops) {
    ByteTable table{};
    table[0] = true;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        table[static_cast<std::size_t>(byte)] = true;
    }
    for (const char c : stops) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}

// Comments run to the end of the line.
inline constexpr ByteTable kCommentStops = stop_table("\n\r");
// Plain string literals: quotes, escapes and line breaks.
inline constexpr ByteTable kStringStops = stop_table("'\"\\\n\r");
// Text of f-strings and of format specs: also the braces of replacement fields.
inline constexpr ByteTable kFStringStops = stop_table("'\"\\\n\r{}");

// ASCII letters, digits and the underscore.
constexpr ByteTable identifier_table() {
    ByteTable table{};
    for (int c = 0; c < 0x80; ++c) {
        table[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                             (c >= '0' && c <= '9') || c == '_';
    }
    return table;
}
inline constexpr ByteTable kAsciiIdentifierChars = identifier_table();

inline bool is_ascii_identifier_char(unsigned char c) noexcept {
    return kAsciiIdentifierChars[c];
}

}  // namespace tovra::platform::python_syntax::detail
