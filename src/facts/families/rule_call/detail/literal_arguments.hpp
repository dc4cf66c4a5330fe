#pragma once

#include <string_view>

#include "facts/families/rule_call/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::rule_call::detail {

// The literal positional arguments of a call, in argument order; keyword arguments are not read.
// String literals are views of `source`, the call's own text; the list and the decimal digits of
// integers are kept in `texts`.
LiteralArguments literal_arguments(const platform::python_syntax::Call& call,
                                   std::string_view source, common::ReferenceTexts& texts);

}  // namespace tovra::facts::families::rule_call::detail
