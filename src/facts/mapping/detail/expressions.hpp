#pragma once

#include "facts/mapping/detail/input.hpp"
#include "facts/mapping/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::mapping::detail {

// The row of an expression with the rows below it: a call's called expression, an attribute's
// object, a subscript's subscripted object. Built from the innermost up, in a loop, each link
// paid from the budget first; an empty row once the budget is spent.
MappingExpressionRow expression_row(const platform::python_syntax::Expression& expression,
                                    Input& input);

// The expression as a plain name, or null (also for no expression).
inline const platform::python_syntax::Name* plain_name(
    const platform::python_syntax::Expression* expression) noexcept {
    return expression == nullptr ? nullptr : expression->as<platform::python_syntax::Name>();
}

}  // namespace tovra::facts::mapping::detail
