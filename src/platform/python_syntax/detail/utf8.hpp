#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovra::platform::python_syntax::detail {

// One decoded UTF-8 sequence: its code point and byte length; length 0 when the bytes at the
// position are not a well-formed sequence (overlong forms, surrogates, values past U+10FFFF,
// truncated or stray continuation bytes).
struct DecodedChar {
    char32_t code_point = 0;
    std::size_t length = 0;
};

DecodedChar decode_utf8(std::string_view text, std::size_t position) noexcept;

// Appends the UTF-8 form of any value up to U+10FFFF. Surrogates get the three-byte form their
// value would have, so lone surrogates survive inside a std::string.
void append_utf8(char32_t code_point, std::string& out);

// "U+20AC" style spelling of a code point (at least four hexadecimal digits).
std::string code_point_label(char32_t code_point);

}  // namespace tovra::platform::python_syntax::detail
