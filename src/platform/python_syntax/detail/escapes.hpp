#pragma once

#include <cstddef>
#include <string_view>

namespace tovra::platform::python_syntax::detail {

// What a backslash in a non-raw literal stands for. One reading serves both the tokenizer (which
// checks every escape while it scans) and the decoding of values.
enum class EscapeKind : unsigned char {
    character,          // `value` is a code point (str) or a byte (bytes)
    line_continuation,  // backslash and line break vanish from the value
    kept,               // not an escape: the backslash stays, the next character is read normally
    error,              // a malformed escape; `message` tells why
};

struct Escape {
    EscapeKind kind = EscapeKind::kept;
    std::size_t length = 1;  // bytes read from the backslash on
    char32_t value = 0;
    std::string_view message;
};

// Reads the escape at `position` (a backslash) of `text`. Bytes literals know no \u, \U or \N.
Escape read_escape(std::string_view text, std::size_t position, bool bytes);

}  // namespace tovra::platform::python_syntax::detail
