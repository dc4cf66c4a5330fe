#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::control_flow {

// The starts of the conditionals in the bodies of `definitions` (functions and classes; their
// decorators, defaults and annotations are not looked at), ascending, without duplicates. Here a
// conditional is an `if`, an `elif`, a `match`, a conditional expression, or a comprehension with
// an `if` condition that is not complex; `while` loops do not count.
std::vector<positions::LinePosition> test_conditional_rows(
    std::span<const platform::python_syntax::Statement* const> definitions,
    const positions::LineIndex& lines, std::string_view source);

}  // namespace tovra::facts::families::control_flow
