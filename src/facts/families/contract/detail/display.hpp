#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/python_syntax/tree.hpp"

// Annotations written back as source text. Only names, attributes, subscripts and calls over
// them, binary operators, starred expressions, lists, tuples and literals are written; anything
// else (unary operators, comparisons, lambdas, displays, comprehensions, f-strings, bytes,
// slices, ...) anywhere in an expression leaves the whole text absent.
namespace tovra::facts::families::contract::detail {

namespace python_syntax = platform::python_syntax;

// The expression as source text. Binary operators bind by Python's precedences and are all read
// as left-associative: an operand is put in parentheses when it binds less tightly than
// `minimum_precedence`, and a right operand also when it binds only as tightly as its operator
// (`2 ** 3 ** 4` is written "2 ** (3 ** 4)"). Callers outside pass 0.
std::optional<std::string> render(const python_syntax::Expression& expression,
                                  std::uint8_t minimum_precedence);

// A comma list of elements, as in a tuple: one element is followed by a comma ("int,"), more are
// joined with ", ". Not for an empty list.
std::optional<std::string> elements_view(
    python_syntax::NodeList<python_syntax::Expression> elements);

}  // namespace tovra::facts::families::contract::detail
