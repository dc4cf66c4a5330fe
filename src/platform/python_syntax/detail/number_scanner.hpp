#pragma once

#include <cstddef>
#include <string_view>

#include "platform/python_syntax/token_types.hpp"

namespace tovra::platform::python_syntax::detail {

// The result of reading a number literal: its end and flags, or an error with its range.
struct ScannedNumber {
    std::size_t end = 0;
    TokenFlags flags = 0;
    std::string_view error;  // empty when the literal is well formed
    std::size_t error_start = 0;
    std::size_t error_end = 0;
};

// Reads the number literal that starts at `start` (a digit, or a point followed by a digit): all
// forms of integers, floats and imaginary numbers with single underscores between digits. A
// literal directly followed by a letter, digit or underscore is an error, except where the text
// goes on with a keyword that may follow a number (`1if x else 2`, `0x1for`).
ScannedNumber scan_number(std::string_view text, std::size_t start);

}  // namespace tovra::platform::python_syntax::detail
