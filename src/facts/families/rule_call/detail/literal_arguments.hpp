#pragma once

#include <cstddef>
#include <string_view>

#include "facts/common/literal_expression.hpp"
#include "facts/families/rule_call/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::rule_call::detail {

// The literal positional arguments of a call, in argument order; keyword arguments are not read.
// String literals are views of `source`, the call's own text; the list and the decimal digits of
// integers are kept in `texts`.
//
// Most calls have no literal argument: they are counted here, without a call, and the list is
// made only when there are some.
LiteralArguments literal_arguments_of(const platform::python_syntax::Call& call,
                                      std::size_t literals, std::string_view source,
                                      common::ReferenceTexts& texts);
inline LiteralArguments literal_arguments(const platform::python_syntax::Call& call,
                                          std::string_view source, common::ReferenceTexts& texts) {
    std::size_t literals = 0;
    for (const platform::python_syntax::Expression* argument : call.arguments.positional) {
        literals += common::is_literal(*argument) ? 1 : 0;
    }
    return literals == 0 ? LiteralArguments() : literal_arguments_of(call, literals, source, texts);
}

}  // namespace tovra::facts::families::rule_call::detail
