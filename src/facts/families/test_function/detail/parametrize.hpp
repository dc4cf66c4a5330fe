#pragma once

#include <string_view>

#include "facts/families/test_function/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::test_function::detail {

namespace python_syntax = platform::python_syntax;

// The first parametrize decorator of a test function described: its argument names, the shape of
// its values and one row per case expression.
ParametrizeRow parametrize_row(const python_syntax::Call& call, const positions::LineIndex& lines,
                               std::string_view source);

// One case expression: where it starts, the bare-name callee of a call, whether it is a dict.
ParametrizeCaseRow parametrize_case_row(const python_syntax::Expression& expression,
                                        const positions::LineIndex& lines, std::string_view source);

// `lambda case: case.description`: exactly one regular parameter, named "case", and a body that
// is exactly that attribute (other parameter groups are not counted).
bool is_description_lambda_ids(const python_syntax::Expression* value);

}  // namespace tovra::facts::families::test_function::detail
