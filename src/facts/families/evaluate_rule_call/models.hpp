#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facts/bindings/static_reference.hpp"
#include "facts/positions/models.hpp"

namespace tovra::facts::families::evaluate_rule_call {

using positions::LinePosition;

// How the test case of an evaluation call is given; the texts are the values of the front end's
// enumeration RuleCaseForm.
namespace rule_case_form {
inline constexpr std::string_view literal = "literal";
inline constexpr std::string_view parameter = "parameter";
inline constexpr std::string_view local = "local";
inline constexpr std::string_view dynamic = "dynamic";
inline constexpr std::string_view missing = "missing";
}  // namespace rule_case_form

// One call that resolves statically to `evaluate_rule` of the package `tovra`.
struct EvaluateRuleCallRow {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    // The enclosing test function, when the nearest enclosing function, class or lambda is one.
    std::optional<std::string> function_name;
    std::optional<LinePosition> function_position;
    // The `rule=` value: its dotted-name parts, its start, and what it resolves to.
    std::optional<std::vector<std::string>> rule_parts;
    std::optional<LinePosition> rule_position;
    std::optional<bindings::StaticReferenceRow> rule_reference;
    // The `test_case=` value: its dotted-name parts and its start.
    std::optional<std::vector<std::string>> case_parts;
    std::optional<LinePosition> case_position;
    std::string_view form = rule_case_form::missing;
    // Where the statically known rule cases are written.
    std::vector<LinePosition> rule_case_positions;
    // The test case is not statically known to be rule cases only.
    bool case_unverified = true;

    friend bool operator==(const EvaluateRuleCallRow&, const EvaluateRuleCallRow&) = default;
};

// In breadth-first order of the calls.
using EvaluateRuleCallRows = std::vector<EvaluateRuleCallRow>;

}  // namespace tovra::facts::families::evaluate_rule_call
