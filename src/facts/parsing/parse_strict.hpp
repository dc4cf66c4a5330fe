#pragma once

#include <cstdint>
#include <string_view>

#include "facts/parsing/models.hpp"
#include "platform/python_syntax/parser.hpp"
#include "platform/result/result.hpp"

namespace tovra::facts::parsing {

template <class Parsed>
using StrictParse = platform::result::Result<Parsed, ParseFailure>;

// Parses a whole module for the target version (major, minor): the parse when it holds no error,
// else the failure of its earliest error.
StrictParse<platform::python_syntax::ParsedModule> parse_strict(std::string_view source,
                                                                std::uint8_t major,
                                                                std::uint8_t minor);

// The same for a single expression.
StrictParse<platform::python_syntax::ParsedExpression> parse_expression_strict(
    std::string_view source, std::uint8_t major, std::uint8_t minor);

}  // namespace tovra::facts::parsing
