#pragma once

#include <string_view>
#include <vector>

#include "facts/families/rule_call/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::rule_call::detail {

// The literal positional arguments of a call, in argument order; keyword arguments are not read.
// String literals are copied from `source`, the call's own text.
std::vector<LiteralArgumentRow> literal_arguments(const platform::python_syntax::Call& call,
                                                  std::string_view source);

}  // namespace tovra::facts::families::rule_call::detail
