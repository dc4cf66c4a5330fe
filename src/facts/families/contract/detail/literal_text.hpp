#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/python_syntax/tree.hpp"

// Literal values written back as source text, for annotations.
namespace tovra::facts::families::contract::detail {

// A string value between quotes: double quotes when it holds a single quote and no double
// quote, else single quotes; tab, line feed, carriage return, backslash and the quote escaped,
// other control characters and DEL as `\xhh`. None when it holds anything beyond ASCII.
std::optional<std::string> quoted_string(std::string_view value);

// A number literal: an integer in decimal, or as written when it does not fit in 64 bits; a
// float in the shortest positional form that reads back to it, with ".0" when it has no point;
// an imaginary number as its imaginary part in that form without ".0", then "j". Floats and
// imaginary parts give none unless finite and 0 or of magnitude in [0.0001, 1e16).
std::optional<std::string> number_text(const platform::python_syntax::NumberLiteral& number);

}  // namespace tovra::facts::families::contract::detail
