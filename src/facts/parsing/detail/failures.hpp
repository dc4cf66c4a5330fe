#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "facts/parsing/models.hpp"
#include "platform/python_syntax/parser.hpp"

namespace tovra::facts::parsing::detail {

// The earliest error the parser reported for `source`, located; none when it reported none.
// Errors are ordered by their start offset, then by their message as bytes.
std::optional<ParseFailure> earliest_failure(std::string_view source,
                                             const platform::python_syntax::ParseResult& parsed);

// The same over the two error lists of a parse: its syntax errors and its unsupported-syntax
// errors.
std::optional<ParseFailure> earliest_failure(
    std::string_view source, std::span<const platform::python_syntax::SyntaxError> syntax_errors,
    std::span<const platform::python_syntax::SyntaxError> unsupported);

}  // namespace tovra::facts::parsing::detail
