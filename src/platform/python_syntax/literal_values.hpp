#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/python_syntax/token_models.hpp"

namespace tovra::platform::python_syntax {

// The values of literal tokens. Each function takes the source and a token that the tokenizer
// produced from it without error; the values are what CPython's `ast.Constant.value` holds.

enum class NumberKind : std::uint8_t {
    integer,
    floating,
    imaginary,
};

struct NumberValue {
    NumberKind kind = NumberKind::integer;
    // integer: false when the value does not fit in 64 bits; the token's text (digits with their
    // prefix and underscores, as Python's `int(text, 0)` reads them) is then the value.
    bool fits = true;
    std::uint64_t integer = 0;  // integer that fits
    double real = 0.0;          // floating: the value; imaginary: the imaginary part
};

// The value of a number token: floats and imaginary parts correctly rounded, as Python rounds
// them (an overflowing float is infinity).
NumberValue number_value(std::string_view source, const Token& token);

// Appends the decoded value of a string token (plain string or bytes, prefix and quotes included)
// or of an fstring_middle / tstring_middle token to `out`: escapes resolved unless raw, doubled
// braces of f-string text made single, CR LF and CR made LF. A str value is UTF-8, where a lone
// surrogate (`"\ud800"`) is encoded as if it were a scalar value (three bytes ED A0 80); a bytes
// value is the bytes themselves.
void append_string_value(std::string_view source, const Token& token, std::string& out);
std::string string_value(std::string_view source, const Token& token);

// The identifier of a name token: its text, or the NFKC normal form of the text when the name holds
// non-ASCII characters (as Python stores identifiers).
std::string normalized_name(std::string_view source, const Token& token);

}  // namespace tovra::platform::python_syntax
