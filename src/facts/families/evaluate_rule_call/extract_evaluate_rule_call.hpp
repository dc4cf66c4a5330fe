#pragma once

#include <string_view>

#include "facts/families/evaluate_rule_call/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::evaluate_rule_call {

namespace python_syntax = platform::python_syntax;

// Every call of the module that resolves to `tovra.evaluate_rule`, with its enclosing test
// function, its rule and the form of its test case. Never fails; nothing is kept between calls.
EvaluateRuleCallRows evaluate_rule_call_rows(const program::ParsedProgram& program);

// The value of the one keyword argument called `name`; none when no keyword, or more than one,
// has that name (`**mapping` never matches).
const python_syntax::Expression* keyword_value(
    python_syntax::NodeList<python_syntax::Keyword> keywords, std::string_view name) noexcept;

}  // namespace tovra::facts::families::evaluate_rule_call
